// The two settings as the saver reads them from the registry, stored with
// every type and size a person or another program might leave there.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <vector>

#include "RegistrySettings.h"

using namespace vektora;

namespace {

constexpr wchar_t kSettingsKey[] = L"Software\\Ferrowick Software";

void ClearSettings() { RegDeleteKeyW(HKEY_CURRENT_USER, kSettingsKey); }

// Both values with the same type and bytes, or the key without them.
void StoreBoth(std::optional<DWORD> type, const std::vector<unsigned char>& bytes) {
    struct Key {
        HKEY h = nullptr;
        ~Key() {
            if (h) RegCloseKey(h);
        }
    } key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.h, nullptr),
              ERROR_SUCCESS);
    if (!type) return;
    for (const wchar_t* name : {L"Planes", L"Audio"})
        EXPECT_EQ(RegSetValueExW(key.h, name, 0, *type, bytes.data(), static_cast<DWORD>(bytes.size())), ERROR_SUCCESS);
}

TEST(VektoraSettings, ValuesAreReadIntoFourBytesWhateverTheirType) {
    struct Case {
        const char* what;
        std::optional<DWORD> type;  // nullopt: the key holds neither value
        std::vector<unsigned char> bytes;
        std::optional<std::int32_t> want;  // nullopt: the default stays
    };
    const Case cases[] = {
        {"dword", REG_DWORD, {44, 0, 0, 0}, 44},
        {"negative dword", REG_DWORD, {0xF6, 0xFF, 0xFF, 0xFF}, -10},
        {"binary of 4 bytes", REG_BINARY, {7, 0, 0, 0}, 7},
        // One character and its terminator, in the registry's UTF-16: "7" is 0x37.
        {"string that fits", REG_SZ, {'7', 0, 0, 0}, 0x37},
        {"shorter binary fills the low bytes", REG_BINARY, {0x2C, 0x01}, 300},
        {"empty binary reads nothing", REG_BINARY, {}, std::nullopt},
        {"binary of 5 bytes", REG_BINARY, {7, 0, 0, 0, 0}, std::nullopt},
        {"string too long", REG_SZ, {'4', 0, '4', 0, 0, 0}, std::nullopt},
        {"qword", REG_QWORD, {44, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"values missing", std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearSettings();
        StoreBoth(c.type, c.bytes);
        const StoredSettings stored = ReadStoredSettings();
        EXPECT_EQ(stored.planes, c.want);
        EXPECT_EQ(stored.audio, c.want);
    }
    ClearSettings();
    const StoredSettings none = ReadStoredSettings();
    EXPECT_FALSE(none.planes);
    EXPECT_FALSE(none.audio);
}

} // namespace
