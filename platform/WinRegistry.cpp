/*
 * Implements the package's registry interface, the uninstaller's file operations and a replacing
 * file write, all on the Win32 wide-character API. RootKey turns a root digit into a predefined
 * key and SubKey strips the leading backslashes from a path. Every operation then opens its own
 * key with only the access it needs, and UniqueRegKey closes that key when it goes out of scope.
 * Reads go through Query and writes through Set. Text is converted to UTF-16 with Widen on the way
 * in and back with Narrow on the way out.
 */
#include "WinRegistry.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "WinHandle.h"
#include "WinText.h"

namespace zwin {
namespace {

// Any digit outside 0..6 yields nullptr, which Open reports as ERROR_INVALID_HANDLE and CreateKey
// and DeleteKey report as false.
HKEY RootKey(int digit) {
    // The predefined keys are 0x80000000 + digit, sign-extended where handles
    // are 64 bits wide; the named constants carry that.
    switch (digit) {
    case 0: return HKEY_CLASSES_ROOT;
    case 1: return HKEY_CURRENT_USER;
    case 2: return HKEY_LOCAL_MACHINE;
    case 3: return HKEY_USERS;
    case 4: return HKEY_PERFORMANCE_DATA;
    case 5: return HKEY_CURRENT_CONFIG;
    case 6: return HKEY_DYN_DATA;
    default: return nullptr;
    }
}

// The API takes subkey paths without the leading backslash the package uses.
std::wstring SubKey(const std::string& path) {
    // For example, "\\Software\\X" becomes "Software\\X". A path made only of backslashes becomes
    // empty, and DeleteKey refuses an empty path.
    std::size_t start = 0;
    while (start < path.size() && path[start] == '\\') ++start;
    return Widen(path.substr(start));
}

// Returns the API status rather than a bool so that KeyExists can tell "access denied" apart from
// "absent".
LONG Open(int root, const std::string& path, REGSAM access, UniqueRegKey& key) {
    HKEY rootKey = RootKey(root);
    if (!rootKey) return ERROR_INVALID_HANDLE;
    return RegOpenKeyExW(rootKey, SubKey(path).c_str(), 0, access, key.Put());
}

// The first query passes no buffer and only learns the size; the second query fetches the data.
// Type is set to the value's stored type.
std::optional<std::vector<BYTE>> Query(int root, const std::string& path, const std::string& name, DWORD& type) {
    UniqueRegKey key;
    if (Open(root, path, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return std::nullopt;
    const std::wstring valueName = Widen(name);
    DWORD bytes = 0;
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // A value with zero bytes gives an empty vector, and that still counts as success.
    std::vector<BYTE> data(bytes);
    if (RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // Trims the buffer to the byte count the second query reported.
    data.resize(bytes);
    return data;
}

bool Set(int root, const std::string& path, const std::string& name, DWORD type, const void* data, DWORD bytes) {
    UniqueRegKey key;
    if (Open(root, path, KEY_SET_VALUE, key) != ERROR_SUCCESS) return false;
    return RegSetValueExW(key.Get(), Widen(name).c_str(), 0, type, static_cast<const BYTE*>(data), bytes) ==
           ERROR_SUCCESS;
}

} // namespace

bool TWinRegistry::KeyExists(int root, const std::string& path) {
    UniqueRegKey key;
    const LONG rc = Open(root, path, KEY_QUERY_VALUE, key);
    // A key this account may not read is there all the same.
    return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
}

// RegCreateKeyExW also opens a key that already exists, so an existing key counts as success.
bool TWinRegistry::CreateKey(int root, const std::string& path) {
    HKEY rootKey = RootKey(root);
    if (!rootKey) return false;
    UniqueRegKey key;
    return RegCreateKeyExW(rootKey, SubKey(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           key.Put(), nullptr) == ERROR_SUCCESS;
}

// The size includes the terminator: "abc" becomes (3 + 1) * 2 = 8 bytes.
bool TWinRegistry::WriteString(int root, const std::string& path, const std::string& name, const std::string& value) {
    const std::wstring text = Widen(value);
    return Set(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// A negative value is stored as its bit pattern, so -1 becomes 0xFFFFFFFF; ReadInteger casts it
// back to -1.
bool TWinRegistry::WriteInteger(int root, const std::string& path, const std::string& name, std::int32_t value) {
    const DWORD data = static_cast<DWORD>(value);
    return Set(root, path, name, REG_DWORD, &data, sizeof data);
}

std::optional<std::string> TWinRegistry::ReadString(int root, const std::string& path, const std::string& name) {
    DWORD type = 0;
    auto data = Query(root, path, name, type);
    // A REG_EXPAND_SZ value is returned as stored, with its variables left unexpanded.
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // The stored bytes need not end in a terminator, nor hold whole characters.
    std::wstring text(data->size() / sizeof(wchar_t), L'\0');
    if (!text.empty()) std::memcpy(text.data(), data->data(), text.size() * sizeof(wchar_t));
    // The text stops at the first null, so 8 bytes holding "ab" followed by two nulls read as
    // "ab". If Narrow cannot represent a character, the whole read fails.
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos) text.resize(end);
    return Narrow(text);
}

std::optional<std::int32_t> TWinRegistry::ReadInteger(int root, const std::string& path, const std::string& name) {
    DWORD type = 0;
    auto data = Query(root, path, name, type);
    // A value of any other type or size, such as REG_QWORD, reads as absent.
    if (!data || type != REG_DWORD || data->size() != sizeof(DWORD)) return std::nullopt;
    DWORD value = 0;
    std::memcpy(&value, data->data(), sizeof value);
    return static_cast<std::int32_t>(value);
}

std::optional<bool> TWinRegistry::HasSubKeys(int root, const std::string& path) {
    UniqueRegKey key;
    // Returns nullopt when the key cannot be opened or queried, which is different from false (a
    // key with no subkeys).
    if (Open(root, path, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, key) != ERROR_SUCCESS) return std::nullopt;
    DWORD subKeys = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    return subKeys > 0;
}

bool TWinRegistry::DeleteKey(int root, const std::string& path) {
    HKEY rootKey = RootKey(root);
    const std::wstring subKey = SubKey(path);
    // An empty path would name the root itself; and a key is never taken
    // with subkeys, which some systems would delete along with it.
    if (!rootKey || subKey.empty()) return false;
    const auto hasSubKeys = HasSubKeys(root, path);
    // A failed check blocks the deletion just as found subkeys do.
    if (!hasSubKeys || *hasSubKeys) return false;
    return RegDeleteKeyW(rootKey, subKey.c_str()) == ERROR_SUCCESS;
}

bool TWinUninstallerFiles::Exists(const std::string& path) {
    // Folders count as existing too. Any failure to read the attributes reads as absent.
    return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool TWinUninstallerFiles::CopyReplacing(const std::string& source, const std::string& target) {
    // FALSE allows an existing target to be overwritten.
    return CopyFileW(Widen(source).c_str(), Widen(target).c_str(), FALSE) != 0;
}

bool TWinUninstallerFiles::Remove(const std::string& path) {
    const std::wstring name = Widen(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // If clearing the attribute fails, DeleteFileW is still tried, and its result is returned.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(name.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    return DeleteFileW(name.c_str()) != 0;
}

std::optional<std::array<std::uint16_t, 4>> TWinUninstallerFiles::FileVersion(const std::string& path) {
    const std::wstring name = Widen(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &ignored);
    // The size is 0 when the file has no version resource or cannot be read.
    if (size == 0) return std::nullopt;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data())) return std::nullopt;
    void* found = nullptr;
    UINT length = 0;
    // VerQueryValueW takes a non-const string. "\\" names the root block, which holds the
    // VS_FIXEDFILEINFO.
    wchar_t root[] = L"\\";
    if (!VerQueryValueW(block.data(), root, &found, &length) || !found || length < sizeof(VS_FIXEDFILEINFO))
        return std::nullopt;
    VS_FIXEDFILEINFO info{};
    std::memcpy(&info, found, sizeof info);
    // 0xFEEF04BD is the signature the API puts in every VS_FIXEDFILEINFO.
    if (info.dwSignature != 0xFEEF04BD) return std::nullopt;
    // The parts are ordered most significant first: a dwFileVersionMS of 0x00050002 gives 5 and
    // then 2.
    return std::array<std::uint16_t, 4>{HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                                        HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS)};
}

bool WriteFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::wstring target = Widen(path);
    const std::size_t cut = target.find_last_of(L"\\/:");
    // The folder keeps its trailing separator, so "C:\\a\\b.log" gives "C:\\a\\". A bare file name
    // uses the current folder ".".
    std::wstring folder = cut == std::wstring::npos ? std::wstring(L".") : target.substr(0, cut + 1);
    wchar_t temporary[MAX_PATH] = {};
    // Creates an empty file of a fresh name in the target's folder (so the
    // final move stays on one volume).
    if (!GetTempFileNameW(folder.c_str(), L"und", 0, temporary)) return false;
    bool ok = false;
    {
        // The inner scope closes the handle before the move.
        UniqueFile file(CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
        if (file.Valid()) {
            ok = true;
            std::size_t done = 0;
            while (ok && done < bytes.size()) {
                // Writes in chunks of at most 1 MiB so each count fits a DWORD; for example, 2.5
                // MiB is written as 1, 1 and 0.5 MiB.
                const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
                DWORD written = 0;
                // A short write counts as a failure and ends the loop.
                ok = WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
                done += chunk;
            }
        }
    }
    if (ok)
        ok = MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    // GetTempFileNameW has already created the temporary file, so it must be deleted even when the
    // write fails.
    if (!ok) DeleteFileW(temporary);
    return ok;
}

} // namespace zwin
