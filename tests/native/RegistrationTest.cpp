/*
 * Tests the registration side of an installation against a FakeRegistry and an in-memory file set.
 * It covers the "/root path" key lines, writing a package's registry values while counting the key
 * levels each line created, and the numbered entries under the Uninstall key. It also covers
 * placing and counting the shared uninstaller copy, climbing back up created levels on removal,
 * and carrying these results through the uninstall log. The install-side calls record their
 * results in a TInstallRecord, the same kind of record the log test then turns into a log.
 */
#include <gtest/gtest.h>

#include <map>

#include "FakeRegistry.h"
#include "Registration.h"

using namespace zpkg;

namespace {

// In key lines the root is a number: "/1" lines are read back below under HKCU and "/2" lines
// under HKLM.
constexpr int HKCU = kRootCurrentUser;
constexpr int HKLM = kRootLocalMachine;
// Paths in the fake start with a backslash, so kUninstall plus a name is an entry's full key path.
const std::string kUninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TEST(Registration, KeyLinesRootNamesAndParents) {
    // RootKeyName takes indices 0 to 6; 7 and negatives give an empty name rather than failing.
    EXPECT_EQ(RootKeyName(0), "HKEY_CLASSES_ROOT");
    EXPECT_EQ(RootKeyName(2), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(RootKeyName(6), "HKEY_DYN_DATA");
    EXPECT_EQ(RootKeyName(7), "");
    EXPECT_EQ(RootKeyName(-1), "");

    int root = -1;
    std::string path;
    // A key line is a slash, the root number, one space and the path; the path keeps its leading
    // backslash.
    ASSERT_TRUE(SplitKeyLine("/1 \\Software\\Marvolent\\KVX5", root, path));
    EXPECT_EQ(root, 1);
    EXPECT_EQ(path, "\\Software\\Marvolent\\KVX5");
    // Without the slash, with a root that is not a digit, or when empty, the line is refused.
    EXPECT_FALSE(SplitKeyLine("1 \\Software", root, path));
    EXPECT_FALSE(SplitKeyLine("/x \\Software", root, path));
    EXPECT_FALSE(SplitKeyLine("", root, path));

    EXPECT_EQ(ParentKeyPath("\\Software\\Marvolent\\KVX5"), "\\Software\\Marvolent");
    // A trailing backslash is dropped before the last part is cut, so "\\Software\\Marvolent\\"
    // climbs to "\\Software"; a single part, with or without its leading backslash, has no parent.
    EXPECT_EQ(ParentKeyPath("\\Software\\Marvolent\\"), "\\Software");
    EXPECT_EQ(ParentKeyPath("\\Software"), "");
    EXPECT_EQ(ParentKeyPath("Software"), "");
}

// Package keys and values as the description carries them.
struct Package {
    TPackageRecord rec;
    void Key(const std::string& line) { rec.RegKeys.push_back(line); }
    // Values are three parallel vectors: entry i of each describes one value, and key is an index
    // into RegKeys, not a root number.
    void Value(int key, const std::string& name, const std::string& data) {
        rec.RegValueKeys.push_back(key);
        rec.RegValueNames.push_back(name);
        rec.RegValueData.push_back(data);
    }
};

// Levels are counted per key line before any key is made. KVX5 needs Marvolent and KVX5 under the
// existing HKCU Software, so 2. Velha exists, so 0. Outra's Marvolent is still missing at counting
// time, so Outra also gets 2, even though KVX5's line creates Marvolent first.
TEST(Registration, LevelsCountWhatDidNotExistAndAKeyThatCannotBeMadeCountsNone) {
    FakeRegistry reg;
    reg.Make(HKCU, "\\Software\\Velha");
    reg.Make(HKLM, "\\Software");
    // refuseCreate makes creating this key fail; its line ends with a count of 0 although two
    // levels were missing.
    reg.refuseCreate.insert(FakeRegistry::K(HKLM, "\\Software\\Trancada"));
    Package p;
    p.Key("/1 \\Software\\Marvolent\\KVX5");   // Software exists: two new levels
    p.Key("/1 \\Software\\Velha");             // exists as a whole
    p.Key("/2 \\Software\\Trancada\\Dentro");  // cannot be made
    p.Key("/1 \\Software\\Marvolent\\Outra");  // same new parent, counted before anything is made
    p.Value(0, "Nome", "um");
    // The value for the key that could not be made is dropped, and writing goes on with the next
    // value, as "Depois" and "Velho" show.
    p.Value(2, "Perdido", "dois");
    p.Value(3, "Depois", "tres");
    p.Value(1, "Velho", "quatro");
    TInstallRecord made;
    // The two paths after the registry are the one whose drive feeds <HostDrive> and the
    // destination folder used by <DstPath>.
    WriteRegistryValues(p.rec, reg, "D:\\disco\\", "C:\\Jogos", made);

    EXPECT_EQ(made.RegKeyLevels, (std::vector<int>{2, 0, 0, 2}));
    // RegistryWritten is set although one key could not be made.
    EXPECT_TRUE(made.RegistryWritten);
    EXPECT_EQ(reg.Get(HKCU, "\\Software\\Marvolent\\KVX5", "Nome"), FakeRegistry::Value(std::string("um")));
    EXPECT_EQ(reg.Get(HKCU, "\\Software\\Marvolent\\Outra", "Depois"), FakeRegistry::Value(std::string("tres")));
    EXPECT_EQ(reg.Get(HKCU, "\\Software\\Velha", "Velho"), FakeRegistry::Value(std::string("quatro")));
    // The refused level is not left behind either.
    EXPECT_FALSE(reg.Has(HKLM, "\\Software\\Trancada"));
}

// Each case writes one value into a fresh registry and compares the stored type and data. Tokens
// are recognised only in exact case, and <HostDrive> only as the whole text. <DstPath> gains a
// trailing backslash and the text after "+" is appended, so "<DstPath>+Dados\\" with "C:\\Jogos"
// gives "C:\\Jogos\\Dados\\".
TEST(Registration, DataTokens) {
    struct Case {
        std::string data;
        FakeRegistry::Value expected;
    };
    // <int> stores a signed 32-bit integer, and <bol> stores 1 only for "true" in any case and 0
    // for anything else, including nothing; any other text, empty or with high bytes, is stored
    // unchanged as a string.
    const Case cases[] = {
        {"<HostDrive>", std::string("D:\\")},
        {"<hostdrive>", std::string("<hostdrive>")},      // exact case only
        {"x<HostDrive>", std::string("x<HostDrive>")},    // only the whole text
        {"<HostDrive>\\", std::string("<HostDrive>\\")},
        {"<DstPath>", std::string("C:\\Jogos\\")},
        {"<DstPath>+Dados\\", std::string("C:\\Jogos\\Dados\\")},
        {"<DstPath>+", std::string("C:\\Jogos\\")},
        {"<dstpath>+Dados", std::string("<dstpath>+Dados")},
        {"<int>42", std::int32_t{42}},
        {"<int>-7", std::int32_t{-7}},
        {"<bol>TRUE", std::int32_t{1}},
        {"<bol>true", std::int32_t{1}},
        {"<bol>yes", std::int32_t{0}},
        {"<bol>", std::int32_t{0}},
        {"<BOL>true", std::string("<BOL>true")},
        {"", std::string("")},
        {"Marvolent S\xE3o Paulo", std::string("Marvolent S\xE3o Paulo")},
    };
    for (const auto& c : cases) {
        // A failing expectation is labelled with the case's data text.
        SCOPED_TRACE(c.data);
        FakeRegistry reg;
        Package p;
        p.Key("/1 \\Software\\Marvolent");
        p.Value(0, "V", c.data);
        TInstallRecord made;
        // "D:\\disco\\" yields "D:\\" for <HostDrive>: the drive with its backslash, not the whole
        // folder.
        WriteRegistryValues(p.rec, reg, "D:\\disco\\", "C:\\Jogos", made);
        EXPECT_EQ(reg.Get(HKCU, "\\Software\\Marvolent", "V"), c.expected);
    }
}

// There are two ways to stop the value pass: "<int>doze" is no number, or \Software\A exists but
// refuses opening. Either way "depois" on A and "outra" on B\C are never written and B is never
// created. The function still returns normally, with RegistryWritten set.
TEST(Registration, ABadIntegerOrAFailedWriteSkipsTheRestSilently) {
    for (const bool badInteger : {true, false}) {
        SCOPED_TRACE(badInteger ? "bad <int>" : "failed write");
        FakeRegistry reg;
        reg.Make(HKCU, "\\Software");
        Package p;
        p.Key("/1 \\Software\\A");
        p.Key("/1 \\Software\\B\\C");
        p.Value(0, "antes", "1");
        if (badInteger) {
            p.Value(0, "ruim", "<int>doze");
        } else {
            // Making A beforehand gives it a count of 0 in this variant, against 1 when the
            // bad-integer variant leaves it to be created.
            reg.Make(HKCU, "\\Software\\A");
            reg.refuseOpen.insert(FakeRegistry::K(HKCU, "\\Software\\A"));
        }
        p.Value(0, "depois", "2");
        p.Value(1, "outra", "3");
        TInstallRecord made;
        WriteRegistryValues(p.rec, reg, "D:\\", "C:\\Jogos", made);
        EXPECT_EQ(reg.Get(HKCU, "\\Software\\A", "depois"), std::nullopt);
        EXPECT_FALSE(reg.Has(HKCU, "\\Software\\B"));
        // The keys the second pass never reached keep the first pass's count.
        EXPECT_EQ(made.RegKeyLevels, (std::vector<int>{badInteger ? 1 : 0, 2}));
        EXPECT_TRUE(made.RegistryWritten);
        if (badInteger) {
            // Only in the integer variant does the value before the failure land; in the other, A
            // could not be opened at all.
            EXPECT_EQ(reg.Get(HKCU, "\\Software\\A", "antes"), FakeRegistry::Value(std::string("1")));
        }
    }
}

// Entries go under HKLM's Uninstall key. The first registration uses the display name itself, and
// later ones with the same name take " 2", " 3" and so on. The chosen name goes both to
// UninstallKeyName and to the entry's DisplayName.
TEST(Registration, UninstallEntriesAreNumberedAfterTheDisplayName) {
    FakeRegistry reg;
    TInstallRecord made;
    made.LogPath = "C:\\Jogos\\Purgex.und";
    made.UninstallCommand = "\"C:\\WINDOWS\\Purgex.exe\" \"/f:C:\\Jogos\\Purgex.und\"";
    // FindPreviousUninstall returns an empty text when no entry of that name exists, and the
    // entry's uninstall command once one does.
    EXPECT_EQ(FindPreviousUninstall(reg, "Exemplo"), "");

    // The details carry location, icon, size in bytes and the install date text. The 2049 bytes
    // become an EstimatedSize of 3: 2049 / 1024 is just over 2, and kilobytes are rounded up.
    TEntryDetails details{"C:\\Jogos", "C:\\Jogos\\jogo.exe", 2049, InstallDateText(2026, 3, 7)};
    ASSERT_TRUE(RegisterUninstallEntry(reg, "Exemplo", made, details));
    EXPECT_EQ(made.UninstallKeyName, "Exemplo");
    EXPECT_EQ(reg.Get(HKLM, kUninstall + "Exemplo", "DisplayName"), FakeRegistry::Value(std::string("Exemplo")));
    // What the list of programs and management tools read.
    const std::vector<std::pair<std::string, FakeRegistry::Value>> shown = {
        {"QuietUninstallString", std::string(made.UninstallCommand + " /VERYSILENT")},
        {"InstallLocation", std::string("C:\\Jogos")},
        {"DisplayIcon", std::string("C:\\Jogos\\jogo.exe")},
        {"EstimatedSize", std::int32_t{3}},
        {"InstallDate", std::string("20260307")},
        {"Publisher", std::string("Marvolent")},
        {"NoModify", std::int32_t{1}},
        {"NoRepair", std::int32_t{1}}};
    // The quiet command is the uninstall command plus " /VERYSILENT", and the install date is
    // stored as eight digits of year, month and day.
    for (const auto& [value, data] : shown) EXPECT_EQ(reg.Get(HKLM, kUninstall + "Exemplo", value), data) << value;
    // Zero stays zero and exactly 1024 bytes is one kilobyte, so rounding adds one only for a
    // remainder.
    EXPECT_EQ(EstimatedSizeKb(0), 0);
    EXPECT_EQ(EstimatedSizeKb(1024), 1);
    EXPECT_EQ(FindPreviousUninstall(reg, "Exemplo"), made.UninstallCommand);

    // The copy keeps LogPath, so only the command differs; this call uses the overload without
    // details.
    TInstallRecord second = made;
    second.UninstallCommand = "segundo";
    ASSERT_TRUE(RegisterUninstallEntry(reg, "Exemplo", second));
    EXPECT_EQ(second.UninstallKeyName, "Exemplo 2");
    EXPECT_EQ(reg.Get(HKLM, kUninstall + "Exemplo 2", "DisplayName"), FakeRegistry::Value(std::string("Exemplo 2")));
    EXPECT_EQ(reg.Get(HKLM, kUninstall + "Exemplo 2", "UninstallString"),
              FakeRegistry::Value(std::string("segundo")));
    // A third registration skips both taken names.
    ASSERT_TRUE(RegisterUninstallEntry(reg, "Exemplo", second));
    EXPECT_EQ(second.UninstallKeyName, "Exemplo 3");

    // Refused: the name chosen is still recorded, for the log.
    reg.refuseCreate.insert(FakeRegistry::K(HKLM, kUninstall + "Exemplo 4"));
    // Creating the fourth name is refused: the call returns false, but the name it tried stays in
    // the record.
    EXPECT_FALSE(RegisterUninstallEntry(reg, "Exemplo", second));
    EXPECT_EQ(second.UninstallKeyName, "Exemplo 4");

    // No uninstaller, no log: no entry.
    TInstallRecord none;
    // A record with neither uninstall command nor log path makes no entry, returns true and leaves
    // the name empty.
    EXPECT_TRUE(RegisterUninstallEntry(reg, "Nada", none));
    EXPECT_EQ(none.UninstallKeyName, "");
    EXPECT_FALSE(reg.Has(HKLM, kUninstall + "Nada"));
}

// Files by full path, each with an optional version.
class FakeUninstallerFiles : public IUninstallerFiles {
public:
    // Each path maps to its version, or to nullopt for a file without a version resource; a path
    // absent from the map does not exist.
    std::map<std::string, std::optional<std::array<std::uint16_t, 4>>> files;
    bool failCopy = false;
    bool Exists(const std::string& p) override { return files.count(p) > 0; }
    // A copy carries the source's version to the target and replaces any file there; failCopy
    // makes every copy fail.
    bool CopyReplacing(const std::string& s, const std::string& t) override {
        if (failCopy || !files.count(s)) return false;
        files[t] = files[s];
        return true;
    }
    bool Remove(const std::string& p) override { return files.erase(p) > 0; }
    std::optional<std::array<std::uint16_t, 4>> FileVersion(const std::string& p) override {
        auto it = files.find(p);
        return it == files.end() ? std::nullopt : it->second;
    }
};

// The shared copy's bookkeeping key ends in the uninstaller's dotted version, here that of kV1206.
const std::string kShared = "\\Software\\Marvolent\\Purgexs\\1.2.0.6";
constexpr std::array<std::uint16_t, 4> kV1206{1, 2, 0, 6};

struct Placement {
    FakeRegistry reg;
    FakeUninstallerFiles fs;
    TPackageRecord rec;
    Placement() { rec.UninstallerName = "Purgex.exe"; }
    // The Windows folder defaults to "C:\\WINDOWS"; PlacementEdges passes an empty one.
    TPlacement Place(const std::string& dest, TInstallRecord& made, const std::string& windows = "C:\\WINDOWS") {
        return PlaceUninstaller(rec, dest, windows, reg, fs, made);
    }
    std::optional<FakeRegistry::Value> Served() const { return reg.Get(HKLM, kShared, "AppsServed"); }
};

// A first package copies its uninstaller into the Windows folder and registers it with AppsServed
// 1. A second package with the same version finds the registered copy present. It only raises the
// count and leaves its own file where it is.
TEST(Registration, TheSharedCopyIsMadeOnceAndCounted) {
    Placement t;
    t.fs.files["C:\\Jogos\\Purgex.exe"] = kV1206;
    // The plain log name is taken in this folder, so the log gets the suffix 1.
    t.fs.files["C:\\Jogos\\Purgex.und"] = std::nullopt;  // an earlier log in the same folder
    TInstallRecord first;
    TPlacement p = t.Place("C:\\Jogos", first);
    EXPECT_FALSE(p.CopyFailed);
    EXPECT_EQ(p.Target, "C:\\WINDOWS\\Purgex.exe");
    EXPECT_EQ(first.LogPath, "C:\\Jogos\\Purgex1.und");
    // The command gives the shared copy's path and a "/f:" switch with the log path as two
    // separately quoted arguments.
    EXPECT_EQ(first.UninstallCommand, "\"C:\\WINDOWS\\Purgex.exe\" \"/f:C:\\Jogos\\Purgex1.und\"");
    // After a successful copy into the Windows folder the package's own file is removed.
    EXPECT_FALSE(t.fs.Exists("C:\\Jogos\\Purgex.exe"));
    EXPECT_EQ(t.reg.Get(HKLM, kShared, "AppPath"), FakeRegistry::Value(std::string("C:\\WINDOWS\\Purgex.exe")));
    EXPECT_EQ(t.Served(), FakeRegistry::Value(std::int32_t{1}));

    // A second package with the same version counts the copy and keeps its own.
    t.fs.files["C:\\Outro\\Purgex.exe"] = kV1206;
    TInstallRecord second;
    p = t.Place("C:\\Outro", second);
    EXPECT_EQ(p.Target, "C:\\WINDOWS\\Purgex.exe");
    // This folder holds no earlier log, so the plain log name is used.
    EXPECT_EQ(second.UninstallCommand, "\"C:\\WINDOWS\\Purgex.exe\" \"/f:C:\\Outro\\Purgex.und\"");
    EXPECT_TRUE(t.fs.Exists("C:\\Outro\\Purgex.exe"));
    EXPECT_EQ(t.Served(), FakeRegistry::Value(std::int32_t{2}));
}

// The registered AppPath names a file that no longer exists, so a new copy is made and the count
// starts again at 1 instead of rising from 5. The plain name holds another version's copy and the
// 0-suffixed name is taken, so the new copy lands under suffix 1. The other version's file keeps
// its version.
TEST(Registration, ACopyThatIsGoneIsMadeAfreshBesideAnotherOfTheSameName) {
    Placement t;
    t.reg.Make(HKLM, kShared);
    t.reg.WriteString(HKLM, kShared, "AppPath", "C:\\WINDOWS\\Purgex3.exe");  // deleted by hand
    t.reg.WriteInteger(HKLM, kShared, "AppsServed", 5);
    t.fs.files["C:\\WINDOWS\\Purgex.exe"] = std::array<std::uint16_t, 4>{1, 1, 0, 0};  // another version's copy
    t.fs.files["C:\\WINDOWS\\Purgex0.exe"] = std::nullopt;
    t.fs.files["C:\\Jogos\\Purgex.exe"] = kV1206;
    TInstallRecord made;
    TPlacement p = t.Place("C:\\Jogos", made);
    EXPECT_FALSE(p.CopyFailed);
    EXPECT_EQ(p.Target, "C:\\WINDOWS\\Purgex1.exe");
    EXPECT_EQ(t.fs.FileVersion("C:\\WINDOWS\\Purgex1.exe"), kV1206);
    EXPECT_EQ(t.fs.FileVersion("C:\\WINDOWS\\Purgex.exe"), (std::array<std::uint16_t, 4>{1, 1, 0, 0}));
    EXPECT_EQ(t.reg.Get(HKLM, kShared, "AppPath"), FakeRegistry::Value(std::string("C:\\WINDOWS\\Purgex1.exe")));
    EXPECT_EQ(t.Served(), FakeRegistry::Value(std::int32_t{1}));
}

// CopyFailed is set, the target is still reported and the command still points at it, but the
// package's file stays and no shared key is written.
TEST(Registration, AFailedCopyRegistersNothingAndStillNamesItsTarget) {
    Placement t;
    t.fs.files["C:\\Jogos\\Purgex.exe"] = kV1206;
    t.fs.failCopy = true;
    TInstallRecord made;
    TPlacement p = t.Place("C:\\Jogos", made);
    EXPECT_TRUE(p.CopyFailed);
    EXPECT_EQ(p.Target, "C:\\WINDOWS\\Purgex.exe");
    EXPECT_TRUE(t.fs.Exists("C:\\Jogos\\Purgex.exe"));
    EXPECT_FALSE(t.reg.Has(HKLM, kShared));
    EXPECT_EQ(made.UninstallCommand, "\"C:\\WINDOWS\\Purgex.exe\" \"/f:C:\\Jogos\\Purgex.und\"");
}

TEST(Registration, PlacementEdges) {
    {
        SCOPED_TRACE("no version resource");
        Placement t;
        t.fs.files["C:\\Jogos\\Purgex.exe"] = std::nullopt;
        TInstallRecord made;
        t.Place("C:\\Jogos", made);
        EXPECT_EQ(t.reg.Get(HKLM, "\\Software\\Marvolent\\Purgexs\\0.0.0.0", "AppsServed"),
                  FakeRegistry::Value(std::int32_t{1}));
    }
    {
        SCOPED_TRACE("no Windows folder: the package's copy is the shared one");
        Placement t;
        t.fs.files["C:\\Jogos\\Purgex.exe"] = kV1206;
        TInstallRecord made;
        TPlacement p = t.Place("C:\\Jogos", made, "");
        EXPECT_FALSE(p.CopyFailed);
        EXPECT_EQ(p.Target, "C:\\Jogos\\Purgex.exe");
        EXPECT_TRUE(t.fs.Exists("C:\\Jogos\\Purgex.exe"));
        EXPECT_EQ(t.reg.Get(HKLM, kShared, "AppPath"), FakeRegistry::Value(std::string("C:\\Jogos\\Purgex.exe")));
    }
    {
        SCOPED_TRACE("no uninstaller");
        Placement t;
        t.rec.UninstallerName.clear();
        TInstallRecord made;
        TPlacement p = t.Place("C:\\Jogos", made);
        EXPECT_EQ(p.Target, "");
        EXPECT_EQ(made.LogPath, "");
        EXPECT_EQ(made.UninstallCommand, "");
        EXPECT_TRUE(t.reg.keys.empty());
    }
}

// RemoveKeyLevels deletes up to the given number of levels from the deepest up, removing a level
// only while it has no subkeys. Values do not protect a level: variant 0 removes \A with "fica". A
// level that cannot be opened or deleted goes to the fail list as a leading space and its full
// root name. A failed open ends the climb; a failed delete does not.
TEST(Registration, TheClimbRemovesOnlyEmptyCreatedLevels) {
    const std::string refused = " HKEY_CURRENT_USER\\A\\B";
    for (int variant = 0; variant < 5; ++variant) {
        FakeRegistry reg;
        reg.Make(HKCU, "\\A\\B\\C");
        reg.Make(HKCU, "\\Z");
        reg.WriteString(HKCU, "\\A", "fica", "sim");
        std::vector<std::string> expectLines;
        std::vector<std::string> expectKeys;
        // Three levels cover \A\B\C, \A\B and \A; two stop at \A\B.
        int levels = 3;
        switch (variant) {
        case 0:  // all three made by the installation
            expectKeys = {};
            break;
        case 1:  // two made; \A held values before
            levels = 2;
            expectKeys = {"a"};
            break;
        case 2:  // someone added a key beside C: B and A stay, unlisted
            reg.Make(HKCU, "\\A\\B\\Outra");
            expectKeys = {"a", "a\\b", "a\\b\\outra"};
            break;
        case 3:  // B cannot be opened: listed, A not tried
            reg.refuseOpen.insert(FakeRegistry::K(HKCU, "\\A\\B"));
            expectLines = {refused};
            expectKeys = {"a", "a\\b"};
            break;
        case 4:  // C removed by hand, B refuses deletion: listed, the climb goes on (A has B)
            reg.keys.erase(FakeRegistry::K(HKCU, "\\A\\B\\C"));
            reg.refuseDelete.insert(FakeRegistry::K(HKCU, "\\A\\B"));
            expectLines = {refused};
            expectKeys = {"a", "a\\b"};
            break;
        }
        SCOPED_TRACE(variant);
        TFailList fails;
        // The header is the first line whenever there are lines, and it is stripped below so only
        // failure lines are compared.
        fails.Header("h");
        std::vector<std::string> heard;
        // The callback hears each level's full name as the climb reaches it, from the deepest up.
        RemoveKeyLevels(reg, "/1 \\A\\B\\C", levels, fails, [&heard](const std::string& k) { heard.push_back(k); });
        if (variant == 4) {
            // Every level is announced, the one already gone too.
            EXPECT_EQ(heard, (std::vector<std::string>{"HKEY_CURRENT_USER\\A\\B\\C", "HKEY_CURRENT_USER\\A\\B",
                                                       "HKEY_CURRENT_USER\\A"}));
        }
        fails.Close();
        std::vector<std::string> lines = fails.Lines();
        if (!lines.empty()) lines.erase(lines.begin());
        EXPECT_EQ(lines, expectLines);
        std::vector<std::string> keys;
        // The fake stores key paths lowercased and without the leading backslash; the unrelated \Z
        // is left out.
        for (auto& [k, v] : reg.keys)
            if (k.second != "z") keys.push_back(k.second);
        EXPECT_EQ(keys, expectKeys);
        // Where \A survives, its value is untouched.
        if (reg.Has(HKCU, "\\A")) {
            EXPECT_EQ(reg.Get(HKCU, "\\A", "fica"), FakeRegistry::Value(std::string("sim")));
        }
    }
    // Count 0 leaves even a key without subkeys alone.
    FakeRegistry reg;
    reg.Make(HKCU, "\\A");
    TFailList fails;
    RemoveKeyLevels(reg, "/1 \\A", 0, fails);
    EXPECT_TRUE(reg.Has(HKCU, "\\A"));
}

// The log built from a package record, an install record and the file groups parses back with the
// same key lines, level counts, sizes, uninstall key name, group folder, shortcuts and file names.
// FantaName carries the display name, and GroupLevels the count of group folder levels created.
TEST(Registration, TheLogRecordsWhatTheRunMade) {
    TPackageRecord rec;
    rec.DisplayName = "Exemplo";
    rec.RegKeys = {"/1 \\Software\\Marvolent\\KVX5", "/2 \\Software\\X"};
    rec.RequiredBytes = 5005;
    rec.PreRemovalRef = "0,0,1";
    TGroupList groups;
    groups.push_back(std::make_unique<TZGrupo>());
    groups[0]->BaseFolder = "C:\\Jogos\\";
    groups[0]->AddFolder("");
    groups[0]->FileLists[0]->AddFile("a.txt", 3, 0x5A8C6001);
    TInstallRecord made;
    made.RegKeyLevels = {2, 0};
    made.UninstallKeyName = "Exemplo 2";
    made.GroupFolder = "C:\\Menu\\Exemplo\\";
    made.GroupCreatedLevels = 1;
    made.CreatedLinks = std::vector<std::string>{"C:\\Menu\\Exemplo\\A.lnk"};

    // BuildUninstallLog returns an optional byte buffer; parsing goes on only when building
    // succeeded.
    auto bytes = BuildUninstallLog(LogSourceFor(rec, made, groups));
    ASSERT_TRUE(bytes);
    TLoadedLog log;
    ASSERT_TRUE(ParseUninstallLog(*bytes, log));
    EXPECT_EQ(log.Header.FantaName, "Exemplo");
    EXPECT_EQ(log.Header.GroupLevels, 1);
    EXPECT_EQ(log.KeySpecs, rec.RegKeys);
    EXPECT_EQ(log.KeyLevels, made.RegKeyLevels);
    EXPECT_EQ(log.Header.TotalBytes, 5005);
    EXPECT_EQ(log.Header.PreRemovalRef, "0,0,1");
    EXPECT_EQ(log.Header.UninstallKey, "Exemplo 2");
    EXPECT_EQ(log.Header.GroupFolder, "C:\\Menu\\Exemplo\\");
    EXPECT_EQ(log.LinkList, made.CreatedLinks);
    ASSERT_EQ(log.Groups.size(), 1u);
    EXPECT_EQ(log.Groups[0]->FileLists[0]->GetName(0), "a.txt");
}

} // namespace
