/*
 * Wraps the registry and shell-folder calls the tests use to read and prepare system state,
 * converting names with uia::Wide and results back with uia::Cp1252. Each registry helper opens
 * its key for one call and closes it before returning. Readers report failure as false or an empty
 * optional, WriteString fails the current test, and the delete helpers ignore a key or value that
 * is not there.
 */
#include "SystemState.h"

#include <shlobj.h>

#include <cstring>

#include <gtest/gtest.h>

#include "Uia.h"

namespace wintest {

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, uia::Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::ostream& operator<<(std::ostream& out, const TValue& v) {
    return out << "type " << v.Type << " \"" << v.Text << "\" " << v.Number;
}

std::optional<TValue> ReadValue(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, uia::Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    BYTE data[2048] = {};
    // Two bytes are held back so a REG_SZ that fills the buffer still ends in a wide null; a
    // larger value makes the query fail, giving nullopt.
    DWORD size = sizeof data - 2;
    DWORD type = 0;
    const LONG r = RegQueryValueExW(key, uia::Wide(name).c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS) return std::nullopt;
    TValue v;
    v.Type = type;
    // Types other than REG_SZ and REG_DWORD keep only Type, with empty Text and Number 0.
    if (type == REG_SZ) v.Text = uia::Cp1252(reinterpret_cast<const wchar_t*>(data));
    if (type == REG_DWORD) std::memcpy(&v.Number, data, sizeof v.Number);
    return v;
}

void WriteString(HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    HKEY key = nullptr;
    // ASSERT_EQ returns from this void helper on failure, leaving the calling test failed.
    ASSERT_EQ(RegCreateKeyExW(root, uia::Wide(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring w = uia::Wide(value);
    RegSetValueExW(key, uia::Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void DeleteValue(HKEY root, const std::string& path, const std::string& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, uia::Wide(path).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueW(key, uia::Wide(name).c_str());
    RegCloseKey(key);
}

// Removes the key with all its subkeys; the result is ignored, so an absent key is no error.
void DeleteKeyTree(HKEY root, const std::string& path) { RegDeleteTreeW(root, uia::Wide(path).c_str()); }

std::string SpecialFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    // An empty string on failure, which callers assert against before building paths on it.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, path))) return "";
    return uia::Cp1252(path);
}

std::string WindowsFolder() {
    wchar_t path[MAX_PATH] = {};
    GetWindowsDirectoryW(path, MAX_PATH);
    return uia::Cp1252(path);
}

std::string TempFolderPath() {
    wchar_t path[MAX_PATH] = {};
    // The path keeps the trailing backslash GetTempPathW returns.
    GetTempPathW(MAX_PATH, path);
    return uia::Cp1252(path);
}

} // namespace wintest
