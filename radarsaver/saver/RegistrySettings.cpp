#include "RegistrySettings.h"

#include <windows.h>

namespace vektora {

namespace {

constexpr wchar_t kKey[] = L"Software\\Ferrowick Software";

class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (key_) RegCloseKey(key_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY Get() const { return key_; }
    HKEY* Put() { return &key_; }

private:
    HKEY key_ = nullptr;
};

// Only a whole 4-byte number counts: a shorter value would leave part of the
// number unset, and another type is not ours.
std::optional<std::int32_t> ReadNumber(HKEY key, const wchar_t* name) {
    std::int32_t value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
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
