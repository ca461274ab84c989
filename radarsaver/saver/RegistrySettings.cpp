#include "RegistrySettings.h"

#include <windows.h>

#include "WinHandle.h"

namespace vektora {

namespace {

constexpr wchar_t kKey[] = L"Software\\Ferrowick Software";

using RegKey = zwin::UniqueRegKey;

// Whatever the value's type, its bytes are read into a 4-byte number; only a
// value that does not fit (or is missing) gives nothing. A shorter value
// fills the low bytes; an empty one reads nothing and so leaves the default.
std::optional<std::int32_t> ReadNumber(HKEY key, const wchar_t* name) {
    unsigned char bytes[4] = {};
    DWORD size = sizeof bytes;
    if (RegQueryValueExW(key, name, nullptr, nullptr, bytes, &size) != ERROR_SUCCESS || size == 0)
        return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return static_cast<std::int32_t>(value);
}

bool WriteNumber(HKEY key, const wchar_t* name, std::int32_t value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

} // namespace

StoredSettings ReadStoredSettings() {
    StoredSettings stored;
    RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, key.Put()) == ERROR_SUCCESS) {
        stored.planes = ReadNumber(key.Get(), L"Planes");
        stored.audio = ReadNumber(key.Get(), L"Audio");
    }
    return stored;
}

bool WriteSettings(std::int32_t audio, std::int32_t planes) {
    RegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    const bool audioWritten = WriteNumber(key.Get(), L"Audio", audio);
    const bool planesWritten = WriteNumber(key.Get(), L"Planes", planes);
    return audioWritten && planesWritten;
}

} // namespace vektora
