#pragma once
// Small helpers shared by the Windows tests.
#include <windows.h>

#include <string>
#include <vector>

namespace wintest {

// A Unix path handed over by the test runner, in the form Wine sees it (drive Z:).
inline std::string WinePath(std::string path) {
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Arguments after GoogleTest has taken its own.
inline std::vector<std::string>& Args() {
    static std::vector<std::string> args;
    return args;
}

// A fresh folder under the prefix's temporary folder, removed with its files by the destructor.
class TempFolder {
public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void RemoveTree(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadFileBytes(const std::string& path);

} // namespace wintest
