// The registry, the shared uninstaller's files and the log's writing on the
// real system: keys and typed values through code page 1252 names, the
// created-levels climb, the version resource of the built uninstaller, and a
// replacing write that leaves nothing half-written behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "Registration.h"
#include "WinHandle.h"
#include "WinRegistry.h"
#include "WinTestUtil.h"
#include "WinText.h"

namespace {

// The root is passed as the package's own int code, not as an HKEY, which is the form TWinRegistry
// takes.
constexpr int HKCU = zpkg::kRootCurrentUser;

// A scratch key under HKEY_CURRENT_USER\Software, removed with its subtree.
class ScratchKey {
public:
    // The process id in the name keeps test processes running at once apart. Dropping on
    // construction clears a key left behind by an earlier run that had the same id. Paths start
    // with a backslash, the form TWinRegistry takes.
    ScratchKey() : path_("\\Software\\MarvolentTeste" + std::to_string(GetCurrentProcessId())) { Drop(); }
    ~ScratchKey() { Drop(); }
    const std::string& Path() const { return path_; }

private:
    // The leading backslash is cut off for the Win32 call. The result is ignored, so a key that is
    // already gone is no error.
    void Drop() { RegDeleteTreeW(HKEY_CURRENT_USER, zwin::Widen(path_.substr(1)).c_str()); }
    std::string path_;
};

// What the system itself holds: the value's type and its UTF-16 text.
DWORD RawType(const std::string& path, const std::wstring& name, std::wstring* text = nullptr) {
    // Reads through Win32 directly, past TWinRegistry, to see what was really stored.
    zwin::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, zwin::Widen(path.substr(1)).c_str(), 0, KEY_QUERY_VALUE, key.Put()) !=
        ERROR_SUCCESS)
        return REG_NONE;
    wchar_t buffer[256] = {};
    // The byte count leaves one wchar_t spare, so the zeroed buffer still ends in a terminator
    // when a stored string fills the rest without one.
    DWORD type = REG_NONE, bytes = sizeof buffer - sizeof(wchar_t);
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS)
        return REG_NONE;
    if (text) *text = buffer;
    return type;
}

TEST(WinRegistry, KeysAndValuesRoundTrip) {
    ScratchKey scratch;
    zwin::TWinRegistry reg;
    // The literal is split so that the escape \xF5 does not swallow the following 'e', which is a
    // hex digit.
    const std::string parent = scratch.Path() + "\\Execu\xE7\xF5" "es";
    const std::string leaf = parent + "\\N\xEDvel";

    EXPECT_FALSE(reg.KeyExists(HKCU, parent));
    // The leaf and its parent do not exist yet.
    EXPECT_FALSE(reg.WriteString(HKCU, leaf, "Nome", "x"));  // writes never create
    ASSERT_TRUE(reg.CreateKey(HKCU, leaf));
    EXPECT_TRUE(reg.KeyExists(HKCU, parent));
    EXPECT_TRUE(reg.KeyExists(HKCU, leaf));
    EXPECT_TRUE(reg.CreateKey(HKCU, leaf));  // opening an existing key succeeds too

    ASSERT_TRUE(reg.WriteString(HKCU, leaf, "Cidade", "S\xE3o Paulo"));
    ASSERT_TRUE(reg.WriteInteger(HKCU, leaf, "Conta", -5));
    ASSERT_TRUE(reg.WriteString(HKCU, leaf, "Vazio", ""));
    EXPECT_EQ(reg.ReadString(HKCU, leaf, "Cidade"), "S\xE3o Paulo");
    EXPECT_EQ(reg.ReadString(HKCU, leaf, "Vazio"), "");
    EXPECT_EQ(reg.ReadInteger(HKCU, leaf, "Conta"), -5);
    // Each kind reads only as itself.
    EXPECT_EQ(reg.ReadInteger(HKCU, leaf, "Cidade"), std::nullopt);
    EXPECT_EQ(reg.ReadString(HKCU, leaf, "Conta"), std::nullopt);
    EXPECT_EQ(reg.ReadString(HKCU, leaf, "Falta"), std::nullopt);
    EXPECT_EQ(reg.ReadInteger(HKCU, parent + "\\Falta", "Conta"), std::nullopt);

    std::wstring text;
    EXPECT_EQ(RawType(leaf, L"Cidade", &text), static_cast<DWORD>(REG_SZ));
    // Code page 1252 byte 0xE3 is stored as U+00E3, so the narrow name went through a real
    // conversion.
    EXPECT_EQ(text, L"S\u00E3o Paulo");
    EXPECT_EQ(RawType(leaf, L"Conta"), static_cast<DWORD>(REG_DWORD));

    // An existing key gives true or false; a key that cannot be opened gives nullopt.
    EXPECT_EQ(reg.HasSubKeys(HKCU, parent), true);
    EXPECT_EQ(reg.HasSubKeys(HKCU, leaf), false);
    EXPECT_EQ(reg.HasSubKeys(HKCU, parent + "\\Falta"), std::nullopt);

    // A key with subkeys is never deleted; without, it goes with its values.
    EXPECT_FALSE(reg.DeleteKey(HKCU, parent));
    EXPECT_TRUE(reg.KeyExists(HKCU, leaf));
    EXPECT_TRUE(reg.DeleteKey(HKCU, leaf));
    EXPECT_FALSE(reg.KeyExists(HKCU, leaf));
    EXPECT_FALSE(reg.DeleteKey(HKCU, leaf));
    EXPECT_TRUE(reg.DeleteKey(HKCU, parent));

    // Digits beyond the predefined keys name nothing.
    EXPECT_FALSE(reg.KeyExists(9, "\\Software"));
    EXPECT_FALSE(reg.CreateKey(9, scratch.Path()));
}

TEST(WinRegistry, PackageValuesAndTheirRemoval) {
    ScratchKey scratch;
    zwin::TWinRegistry reg;
    ASSERT_TRUE(reg.CreateKey(HKCU, scratch.Path()));
    ASSERT_TRUE(reg.WriteString(HKCU, scratch.Path(), "Antes", "fica"));
    zpkg::TPackageRecord rec;
    // The three-character prefix "/1 " precedes the path; substr(3) below strips it to get the key
    // itself. Each RegValueKeys entry 0 points at this single key.
    rec.RegKeys = {"/1 " + scratch.Path() + "\\Jogo\\Op\xE7\xF5" "es"};
    rec.RegValueKeys = {0, 0, 0};
    rec.RegValueNames = {"Pasta", "Som", "Vezes"};
    // Traced below: "<DstPath>+Dados" with destination C:\Jogos becomes C:\Jogos\Dados,
    // "<bol>True" reads back as 1, and "<int>12" reads back as 12.
    rec.RegValueData = {"<DstPath>+Dados", "<bol>True", "<int>12"};
    zpkg::TInstallRecord made;
    zpkg::WriteRegistryValues(rec, reg, "D:\\disco\\", "C:\\Jogos", made);
    // The scratch key already exists, so only Jogo and Opções were created: 2 levels.
    ASSERT_EQ(made.RegKeyLevels, std::vector<int>{2});
    const std::string key = rec.RegKeys[0].substr(3);
    EXPECT_EQ(reg.ReadString(HKCU, key, "Pasta"), "C:\\Jogos\\Dados");
    EXPECT_EQ(reg.ReadInteger(HKCU, key, "Som"), 1);
    EXPECT_EQ(reg.ReadInteger(HKCU, key, "Vezes"), 12);

    zpkg::TFailList fails;
    // Removes only the 2 levels it made, leaf first. Jogo goes, while the scratch key and its
    // value Antes stay.
    zpkg::RemoveKeyLevels(reg, rec.RegKeys[0], made.RegKeyLevels[0], fails);
    EXPECT_TRUE(fails.Lines().empty());
    EXPECT_FALSE(reg.KeyExists(HKCU, scratch.Path() + "\\Jogo"));
    EXPECT_EQ(reg.ReadString(HKCU, scratch.Path(), "Antes"), "fica");
}

// Returns an empty set when the folder cannot be searched.
std::set<std::wstring> Names(const std::string& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(zwin::Widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) names.insert(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

TEST(WinRegistry, TheLogIsReplacedWholeOrNotAtAll) {
    wintest::TempFolder folder("writereplacing");
    const std::string log = folder / "Purgex.und";
    ASSERT_TRUE(wintest::WriteFileBytes(log, std::vector<unsigned char>(5000, 'a')));
    const std::vector<std::uint8_t> fresh{1, 7, 'E', 'x', 'e', 'm', 'p', 'l', 'o'};
    ASSERT_TRUE(zwin::WriteFileReplacing(log, fresh));
    const auto back = wintest::ReadFileBytes(log);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.end()), fresh);
    // Only the log remains, so a successful replace leaves no temporary file beside it.
    EXPECT_EQ(Names(folder.Path()), std::set<std::wstring>{L"Purgex.und"});

    // A folder in the way: the write fails and leaves no temporary behind.
    ASSERT_TRUE(CreateDirectoryW(zwin::Widen(folder / "Pasta.und").c_str(), nullptr));
    EXPECT_FALSE(zwin::WriteFileReplacing(folder / "Pasta.und", fresh));
    // Both sets must match exactly, so the failed write created no other name.
    EXPECT_EQ(Names(folder.Path()), (std::set<std::wstring>{L"Pasta.und", L"Purgex.und"}));
    // A folder that does not exist.
    EXPECT_FALSE(zwin::WriteFileReplacing(folder / "Falta\\Purgex.und", fresh));
}

TEST(WinRegistry, TheUninstallerCarriesItsVersion) {
    ASSERT_FALSE(wintest::Args().empty());
    // The first argument names the program that is checked. WinePath turns it into a path this
    // process can open.
    const std::string purgex = wintest::WinePath(wintest::Args()[0]);
    zwin::TWinUninstallerFiles files;
    ASSERT_TRUE(files.Exists(purgex));
    const auto version = files.FileVersion(purgex);
    ASSERT_TRUE(version);
    EXPECT_EQ(zpkg::VersionText(*version), "1.2.0.6");

    wintest::TempFolder folder("uninstallerfiles");
    const std::string copy = folder / "Purgex0.exe";
    // Starts like an executable but has no version resource.
    ASSERT_TRUE(wintest::WriteFileBytes(copy, {'M', 'Z'}));
    EXPECT_EQ(files.FileVersion(copy), std::nullopt);  // no version resource
    ASSERT_TRUE(files.CopyReplacing(purgex, copy));
    EXPECT_EQ(files.FileVersion(copy), version);
    // Remove must succeed even on a read-only file. The second Remove below fails because the file
    // is gone.
    SetFileAttributesW(zwin::Widen(copy).c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(files.Remove(copy));
    EXPECT_FALSE(files.Exists(copy));
    EXPECT_FALSE(files.Remove(copy));
}

} // namespace
