#pragma once
// The list of what a removal could not remove: headers, then the items under
// them. Files and folders carry what the summary needs to try them again;
// shortcut files and registry keys cannot be retried and carry nothing.
#include <optional>
#include <string>
#include <vector>

namespace zpkg {

constexpr int kFailFile = 0;
constexpr int kFailFolder = 1;

struct TFailData {
    int Kind = kFailFile;  // kFailFile or kFailFolder
    std::string Path;      // full path, a folder without its trailing backslash
};

struct TFailLine {
    std::string Text;
    std::optional<TFailData> Data;
};

// A header with nothing under it is dropped when the next one comes.
class TFailList {
public:
    void Header(const std::string& text);
    // Four blanks and the path, nothing to retry.
    void Item(const std::string& path) { Add("    " + path, std::nullopt); }
    // Four blanks and the path, retried as a file or a folder.
    void Item(const std::string& path, int kind) { Add("    " + path, TFailData{kind, path}); }
    // An item line exactly as given (the registry's lines have one blank).
    void Line(const std::string& text) { Add(text, std::nullopt); }
    // Drops a trailing header with nothing under it.
    void Close();
    std::vector<std::string> Lines() const;
    const std::vector<TFailLine>& Entries() const { return lines_; }

private:
    void Add(std::string text, std::optional<TFailData> data) {
        lines_.push_back(TFailLine{std::move(text), std::move(data)});
        lastIsHeader_ = false;
    }
    std::vector<TFailLine> lines_;
    bool lastIsHeader_ = false;
};

} // namespace zpkg
