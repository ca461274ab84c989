#pragma once
// Reading and preparing what the programs leave in the system, from outside:
// registry keys and values, the shell's folders.
#include <windows.h>

#include <optional>
#include <ostream>
#include <string>

namespace wintest {

// Under HKEY_LOCAL_MACHINE: the list of installed programs (a name is
// appended) and the run-once list of the next logon.
constexpr const char* kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kRunOnce = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

bool KeyExists(HKEY root, const std::string& path);

struct TValue {
    DWORD Type = REG_NONE;
    std::string Text;
    DWORD Number = 0;
    bool operator==(const TValue& o) const { return Type == o.Type && Text == o.Text && Number == o.Number; }
};
std::ostream& operator<<(std::ostream& out, const TValue& v);

inline TValue String(const std::string& text) { return {REG_SZ, text, 0}; }
inline TValue Dword(DWORD number) { return {REG_DWORD, "", number}; }

// REG_SZ and REG_DWORD values as code page 1252 text or a number.
std::optional<TValue> ReadValue(HKEY root, const std::string& path, const std::string& name);
// Creates the key when needed; fails the test when it cannot.
void WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
void DeleteValue(HKEY root, const std::string& path, const std::string& name);
void DeleteKeyTree(HKEY root, const std::string& path);

std::string SpecialFolder(int csidl);
std::string WindowsFolder();
// The temporary folder, with its trailing backslash.
std::string TempFolderPath();

} // namespace wintest
