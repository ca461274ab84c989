// What the two readers accept must be writable again: the installer writes
// the uninstall log from the model its description gave, and the log holds
// every text in a 255-byte string. The readers add a trailing backslash to
// folder texts, so a text that fits on disc can pass 255 bytes in the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "PackageFormat.h"
#include "PathTokens.h"
#include "ReadPackage.h"
#include "UninstallLog.h"

using namespace zpkg;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first query gives what "<Arquiv>" expands to and the second the system folders: kind 0 gives
// "C:\WINDOWS" and any other kind gives "C:\WINDOWS\SYSTEM". Fixed answers make every reader
// expand tokens alike, and the length checks below count "C:\Program Files\" as 17 bytes.
const TFolderQueries kQueries{[] { return std::string("C:\\Program Files\\"); }, [](int kind) {
                                  return kind == 0 ? std::string("C:\\WINDOWS") : std::string("C:\\WINDOWS\\SYSTEM");
                              }};

// The groups as text, so that a difference shows where it lies. Locked has
// no place in the log and is compared apart.
std::string Show(const TGroupList& groups) {
    std::ostringstream s;
    for (const auto& g : groups) {
        // Each text is printed in brackets, so a trailing backslash or space shows in a failure
        // message and takes part in the comparison.
        s << "group " << int(g->CreatedLevels) << " [" << g->BaseFolder << "]\n";
        for (std::size_t f = 0; f < g->Folders.size(); ++f) {
            // A folder without Data prints -1, so a missing record differs from one with Created
            // 0.
            s << "  folder " << (g->Folders[f].Data ? int(g->Folders[f].Data->Created) : -1) << " ["
              << g->Folders[f].Text << "]\n";
            // Folders past the end of FileLists print without files instead of indexing beyond the
            // list.
            if (f >= g->FileLists.size()) continue;
            for (const auto& item : g->FileLists[f]->Items)
                s << "    file [" << item->Name << "] " << item->Size << " " << item->FileDate << " "
                  << int(item->Copied) << "\n";
        }
    }
    return s.str();
}

// Prints the header, then each registry key with its level, then the links, then the groups. A log
// compared with its own rewrite must match in all of these, not only in the groups.
std::string Show(const TLoadedLog& log) {
    std::ostringstream s;
    const auto& h = log.Header;
    // The writer names an application without a name; the format byte is always written as 1.
    s << "name [" << (h.FantaName.empty() ? std::string(kUnknownApplication) : h.FantaName) << "] levels "
      << int(h.GroupLevels) << " total " << h.TotalBytes << " before [" << h.PreRemovalRef << "] key ["
      << h.UninstallKey << "] group [" << h.GroupFolder << "]\n";
    // KeyLevels is indexed with the KeySpecs index, so the two lists are expected to have the same
    // length.
    for (std::size_t i = 0; i < log.KeySpecs.size(); ++i)
        s << "reg " << log.KeyLevels[i] << " [" << log.KeySpecs[i] << "]\n";
    // LinkList is a pointer; when it is null the log prints no link lines.
    if (log.LinkList)
        for (const auto& l : *log.LinkList) s << "link [" << l << "]\n";
    return s.str() + Show(log.Groups);
}

// What the installer hands the log writer from a freshly read description.
TLogSource SourceOf(const TPackageRecord& rec, const TGroupList& groups) {
    // Only the name, keys, size and pre-removal reference are copied. The groups go in by address,
    // so `groups` must outlive the returned source.
    TLogSource s;
    s.DisplayName = rec.DisplayName;
    s.RegKeys = rec.RegKeys;
    s.RequiredBytes = rec.RequiredBytes;
    s.PreRemovalRef = rec.PreRemovalRef;
    s.Groups = &groups;
    return s;
}

// n bytes of folder-like text ending in `last`.
std::string Text(std::size_t n, char last, const std::string& head = "") {
    // The text grows from `head` by "pasta\" pieces and is cut to n bytes; then its last byte
    // becomes `last`, but only when n is longer than the head, so a head is never altered.
    // Example: Text(10, 'd') gives "pasta\pasta\", cut to "pasta\past", and ends as "pasta\pasd".
    std::string s = head;
    while (s.size() < n) s += "pasta\\";
    s.resize(n);
    if (n > head.size()) s.back() = last;
    return s;
}

// Every built file starts with these bytes, and their count is the offset handed to
// BuildDescription.
const Bytes kImage = {'M', 'Z', 1, 2, 3, 4, 5, 6};

// If building fails, a non-fatal expectation records the error and the image is returned alone, so
// a later read of it fails.
Bytes Installer(const TDescription& d) {
    std::string error;
    auto tail = BuildDescription(d, static_cast<std::int64_t>(kImage.size()), error);
    EXPECT_TRUE(tail) << error;
    Bytes file = kImage;
    if (tail) file.insert(file.end(), tail->begin(), tail->end());
    return file;
}

// --- The fuzzing generator ---------------------------------------------------

// splitmix64: the same sequence with every compiler and library.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}
    // Each call adds the constant to the state and mixes the sum. A fixed seed therefore replays
    // the same mutations, and a failure can be found again by its iteration number.
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Returns a value in [0, n); n == 0 gives 0 instead of dividing by zero.
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
    // True with a chance of one in n; OneIn(2) is a coin toss.
    bool OneIn(std::size_t n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

// A text at one of the lengths where the limits lie, or a small change of the old one.
std::string MutatedText(TRandom& r, const std::string& old) {
    // The lengths sit on both sides of 255, including 254, where the reader's added backslash
    // gives exactly 255.
    static const std::size_t kLengths[] = {0, 1, 4, 9, 10, 245, 246, 247, 253, 254, 255, 256};
    // The empty head appears twice, so 2 picks in 11 give no head. The others are tokens, a drive,
    // a network share, a relative start and "nono".
    static const char* const kHeads[] = {"",         "",          "C:\\",      "\\\\srv\\share\\", "<Arquiv>+",
                                         "<WinDir>", "<WinDir>+\\", "<SysDir>", "<SysDir>+\\",      "..\\",
                                         "nono"};
    // Cases 0 and 1 are each taken one time in four; the default is taken half of the time.
    switch (r.Below(4)) {
    case 0:  // toggle the trailing backslash
        // Adding or removing one backslash moves a text across the point where the reader appends
        // its own.
        if (!old.empty() && old.back() == '\\') return old.substr(0, old.size() - 1);
        return old + "\\";
    // The old text (or "x" if it is empty) is doubled until it is long enough, then cut. Example:
    // "dados" with n = 9 becomes "dadosdados" and then "dadosdado".
    case 1: {  // the old text stretched to a limit
        const std::size_t n = kLengths[r.Below(std::size(kLengths))];
        std::string s = old.empty() ? std::string("x") : old;
        while (s.size() < n) s += s;
        s.resize(n);
        return s;
    }
    default: {
        const std::size_t n = kLengths[r.Below(std::size(kLengths))];
        // The text ends in a backslash half of the time, otherwise in one of the three characters
        // of the literal.
        return Text(n, r.OneIn(2) ? '\\' : "x\xE7."[r.Below(3)], kHeads[r.Below(std::size(kHeads))]);
    }
    }
}

// An empty list gives 0.
std::size_t LongestText(const std::vector<std::string*>& texts) {
    std::size_t longest = 0;
    for (const auto* t : texts) longest = std::max(longest, t->size());
    return longest;
}

// The pointers point into d and are valid only while its vectors keep their size, so every
// mutation takes a fresh list.
std::vector<std::string*> TextsOf(TDescription& d) {
    std::vector<std::string*> t = {&d.StartFileRef, &d.PreRemovalRef, &d.UninstallerName, &d.DisplayName,
                                   &d.GroupName};
    for (auto& k : d.RegKeys) t.push_back(&k);
    for (auto& v : d.RegValues) t.insert(t.end(), {&v.Name, &v.Data});
    for (auto& l : d.Links) t.insert(t.end(), {&l.SubFolder, &l.LinkName});
    for (auto& g : d.Groups) {
        t.push_back(&g.BaseFolder);
        for (auto& f : g.Folders) {
            t.push_back(&f.Text);
            for (auto& file : f.Files) t.push_back(&file.Name);
        }
    }
    return t;
}

// Folder texts and base folders are where the readers add to the text, so
// they are picked more often than the other texts.
std::vector<std::string*> FolderTextsOf(TDescription& d) {
    // Only group base folders and folder texts are collected, so mutations aimed here hit the
    // texts the readers extend.
    std::vector<std::string*> t;
    for (auto& g : d.Groups) {
        t.push_back(&g.BaseFolder);
        for (auto& f : g.Folders) t.push_back(&f.Text);
    }
    return t;
}

// The seed has three groups. The first has a token base and three folders: an absolute one, a
// relative one, and an empty one with a trailing backslash. The second has a WinDir base and a
// root folder. The third has a drive base and two folders.
TDescription DescriptionSeed() {
    TDescription d;
    d.RegKeys = {"/1 \\Software\\Marvolent\\Exemplo", "/2 \\Software\\Marvolent"};
    d.RegValues = {{0, "Pasta", "<DstPath>"}, {1, "N", "<int>5"}};
    d.RequiredBytes = 33;
    d.StartFileRef = "0,1,0";
    d.PreRemovalRef = "0,0,0";
    d.UninstallerName = "Purgex.exe";
    d.DisplayName = "Exemplo \xC0";
    d.GroupName = "nono";
    d.Links = {{0, 1, 0, "nono", "nono", 1}};
    d.Groups.push_back({1,
                        "<Arquiv>+Marvolent\\Exemplo",
                        {{"C:\\Autor\\Exemplo", {{"Purgex.exe", 5, 0x5A8C6000}}},
                         {"dados", {{"app.exe", 10, 0x5A8C6001}, {"leia.txt", 3, 0x5A8C6002}}},
                         {"dados\\vazio\\", {}}}});
    d.Groups.push_back({0, "<WinDir>+\\Fontes", {{"", {{"a.ttf", 7, 1}}}}});
    d.Groups.push_back({0, "D:\\Jogos", {{"", {}}, {"sub\\", {{"b", 8, 2}}}}});
    return d;
}

void MutateStructure(TRandom& r, TDescription& d) {
    // One case in five changes any text, two in five change a folder text, one adds a group or
    // folder, and one removes one.
    switch (r.Below(5)) {
    case 0: {
        auto texts = TextsOf(d);
        // The list is never empty, because the five header texts are always in it.
        std::string* t = texts[r.Below(texts.size())];
        *t = MutatedText(r, *t);
        break;
    }
    case 1:
    case 2: {
        auto texts = FolderTextsOf(d);
        // Never empty: the removing case erases a group only while more than one is left, so at
        // least one base folder remains.
        std::string* t = texts[r.Below(texts.size())];
        *t = MutatedText(r, *t);
        break;
    }
    case 3: {  // a group or a folder more, copied from one there is
        auto& g = d.Groups[r.Below(d.Groups.size())];
        if (r.OneIn(2)) d.Groups.push_back(g);
        else if (!g.Folders.empty()) g.Folders.push_back(g.Folders[r.Below(g.Folders.size())]);
        break;
    }
    default: {  // one less
        auto& g = d.Groups[r.Below(d.Groups.size())];
        if (!g.Folders.empty())
            g.Folders.erase(g.Folders.begin() + static_cast<std::ptrdiff_t>(r.Below(g.Folders.size())));
        else if (d.Groups.size() > 1) d.Groups.erase(d.Groups.begin());
        break;
    }
    }
}

// Bytes flipped, inserted, dropped or cut, between `from` and the end.
void MutateBytes(TRandom& r, Bytes& b, std::size_t from) {
    // Nothing at or after `from` means nothing to change.
    if (b.size() <= from) return;
    // The position lies in [from, size), so the bytes before `from` stay untouched.
    const std::size_t at = from + r.Below(b.size() - from);
    switch (r.Below(5)) {
    // XOR with 1..255 always changes the byte.
    case 0: b[at] ^= static_cast<std::uint8_t>(1 + r.Below(255)); break;
    // 0xFF is the largest value a length byte can hold; 0 to 2 are small counts or tags.
    case 1: b[at] = r.OneIn(2) ? 0xFF : static_cast<std::uint8_t>(r.Below(3)); break;  // a length or a tag
    case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(r.Below(256))); break;
    case 3: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
    // Cuts the file at `at`, which is never below `from`.
    default: b.resize(at); break;
    }
}

// Writes v little-endian; the caller must leave four bytes at `at`.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Reads a (possibly damaged) installer file the way the installer does and
// checks that whatever reads can be written back.
::testing::AssertionResult DescriptionWritesBack(const Bytes& file) {
    TDescription raw;
    std::string error;
    // The raw parser and the model reader must accept and refuse the same files.
    const bool parsed = ParseDescription(file, raw, error);
    TPackageRecord rec;
    TGroupList groups;
    const bool read = ReadPackageData(file, rec, groups, kQueries);
    if (parsed != read) return ::testing::AssertionFailure() << "the parser and the reader disagree";
    if (!read) {
        // A refused file is fine as long as no partial model is left behind.
        if (!groups.empty()) return ::testing::AssertionFailure() << "a failed read left groups";
        return ::testing::AssertionSuccess();
    }

    // The description itself writes back and reads again to the same model.
    auto tail = BuildDescription(raw, static_cast<std::int64_t>(kImage.size()), error);
    if (!tail) return ::testing::AssertionFailure() << "the description does not write back: " << error;
    Bytes again = kImage;
    again.insert(again.end(), tail->begin(), tail->end());
    TPackageRecord rec2;
    TGroupList groups2;
    if (!ReadPackageData(again, rec2, groups2, kQueries))
        return ::testing::AssertionFailure() << "the written description does not read";
    if (Show(groups2) != Show(groups) || rec2.RegKeys != rec.RegKeys || rec2.RegValueData != rec.RegValueData ||
        rec2.DisplayName != rec.DisplayName || rec2.GroupName != rec.GroupName ||
        rec2.PreRemovalRef != rec.PreRemovalRef)
        return ::testing::AssertionFailure() << "the description reads back differently:\n" << Show(groups2);
    // Locked is left out of Show, so it is compared here entry by entry.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups2[i]->Locked != groups[i]->Locked) return ::testing::AssertionFailure() << "Locked changed";

    // A base folder that passes 255 bytes only through its token is refused by
    // the copy run before anything is made; nothing else may pass the limit.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Base folders that fit are skipped. The first one longer than 255 bytes ends the check
        // with success when it came from a token, before any log is built.
        if (groups[i]->BaseFolder.size() <= 255) continue;
        if (!HasFolderToken(raw.Groups[i].BaseFolder))
            return ::testing::AssertionFailure() << "base folder without a token passes 255 bytes: "
                                                 << groups[i]->BaseFolder.size();
        return ::testing::AssertionSuccess();
    }
    // Every other model must build a log that reads back to the same groups.
    auto log = BuildUninstallLog(SourceOf(rec, groups));
    if (!log) return ::testing::AssertionFailure() << "the model does not go into the log:\n" << Show(groups);
    TLoadedLog back;
    if (!ParseUninstallLog(*log, back)) return ::testing::AssertionFailure() << "the written log does not read";
    if (Show(back.Groups) != Show(groups))
        return ::testing::AssertionFailure() << "the log holds another model:\n" << Show(back.Groups);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LogWritesBack(const Bytes& data) {
    TLoadedLog log;
    // A log that fails to parse passes. One that parses must rebuild through LogSourceOf, parse
    // again, and print the same as before.
    if (!ParseUninstallLog(data, log)) return ::testing::AssertionSuccess();
    auto again = BuildUninstallLog(LogSourceOf(log));
    if (!again) return ::testing::AssertionFailure() << "a log that reads does not write back:\n" << Show(log);
    TLoadedLog back;
    if (!ParseUninstallLog(*again, back)) return ::testing::AssertionFailure() << "the written log does not read";
    if (Show(back) != Show(log))
        return ::testing::AssertionFailure() << "the log reads back differently:\n"
                                             << Show(log) << "--\n"
                                             << Show(back);
    return ::testing::AssertionSuccess();
}

// A log source made of plain fields, so that Texts can hand out pointers for mutation.
struct TLogSeed {
    std::string DisplayName = "Exemplo";
    std::uint8_t GroupCreatedLevels = 2;
    std::vector<std::string> RegKeys = {"/1 \\Software\\Marvolent\\Exemplo"};
    std::vector<int> RegKeyLevels = {1};
    std::string PreRemovalRef = "0,0,0";
    std::string UninstallKeyName = "Exemplo";
    std::string GroupFolder = "C:\\Menu\\Programas\\Exemplo\\";
    std::vector<std::string> Links = {"C:\\Menu\\Programas\\Exemplo\\app.lnk"};
    std::vector<std::string> BaseFolders = {"C:\\Jogos\\Exemplo\\", "C:\\WINDOWS\\Fontes\\"};
    // FileNames runs in step with FolderTexts: entries 0 and 1 go to group 0, entry 2 to group 1.
    std::vector<std::string> FolderTexts = {"", "dados\\", ""};  // the last in the second group
    std::vector<std::string> FileNames = {"Purgex.exe", "app.exe", "a.ttf"};

    // With foldersOnly set, only the group folder, the base folders and the folder texts are
    // returned, which are the texts the log reader extends.
    std::vector<std::string*> Texts(bool foldersOnly) {
        std::vector<std::string*> t;
        if (!foldersOnly) {
            t = {&DisplayName, &PreRemovalRef, &UninstallKeyName};
            for (auto& k : RegKeys) t.push_back(&k);
            for (auto& l : Links) t.push_back(&l);
            for (auto& n : FileNames) t.push_back(&n);
        }
        t.push_back(&GroupFolder);
        for (auto& b : BaseFolders) t.push_back(&b);
        for (auto& f : FolderTexts) t.push_back(&f);
        return t;
    }

    // Group g gets CreatedLevels g. Folder f gets Created f % 2 and one file with size f and date
    // 0x5A8C6000 + f, marked as copied.
    TGroupList Groups() const {
        TGroupList groups;
        for (std::size_t g = 0; g < 2; ++g) {
            auto group = std::make_unique<TZGrupo>();
            group->BaseFolder = BaseFolders[g];
            group->CreatedLevels = static_cast<std::uint8_t>(g);
            const std::size_t first = g == 0 ? 0 : 2, count = g == 0 ? 2 : 1;
            for (std::size_t f = first; f < first + count; ++f) {
                const int index = group->AddFolder(FolderTexts[f], static_cast<std::uint8_t>(f % 2));
                group->FileLists[static_cast<std::size_t>(index)]->AddFile(FileNames[f], static_cast<std::int32_t>(f),
                                                                          0x5A8C6000 + static_cast<std::uint32_t>(f));
                group->FileLists[static_cast<std::size_t>(index)]->SetCopied(0, 1);
            }
            groups.push_back(std::move(group));
        }
        return groups;
    }
};

} // namespace

// Each case makes two identical groups. Reads says whether ReadPackageData accepts the file. Every
// file must pass DescriptionWritesBack either way, and an accepted model must build a log.
// Example: 254 bytes without a backslash reads as 255, while 255 bytes without one would need 256.
TEST(WriteBack, FolderTextsAndBaseFoldersOfADescription) {
    struct Case {
        const char* Title;
        std::string Base, First, Second;
        bool Reads;
    } cases[] = {
        {"subfolder of 254 bytes gains its backslash", "C:\\X", "", Text(254, 'd'), true},
        {"subfolder of 254 bytes with its backslash", "C:\\X", "", Text(254, '\\'), true},
        {"subfolder of 255 bytes with its backslash", "C:\\X", "", Text(255, '\\'), true},
        {"subfolder of 255 bytes without one", "C:\\X", "", Text(255, 'd'), false},
        {"first folder of 255 bytes with its backslash", "C:\\X", Text(255, '\\'), "", true},
        {"first folder of 255 bytes without one", "C:\\X", Text(255, 'd'), "", false},
        {"base folder of 254 bytes gains its backslash", Text(254, 'b', "C:\\"), "", "", true},
        {"base folder of 255 bytes with its backslash", Text(255, '\\', "C:\\"), "", "", true},
        {"base folder of 255 bytes without one", Text(255, 'b', "C:\\"), "", "", false},
        {"network base folder of 255 bytes without one", Text(255, 'b', "\\\\srv\\share\\"), "", "", false},
        {"<WinDir> drops the rest, however long", Text(255, 'b', "<WinDir>"), "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        TDescription d;
        TRawGroup g{0, c.Base, {{c.First, {{"a.txt", 1, 1}}}}};
        if (!c.Second.empty()) g.Folders.push_back({c.Second, {{"b.txt", 2, 2}}});
        // Group 0's base folder gives way to the destination; a further group's goes into the log as read.
        d.Groups = {g, g};
        const Bytes file = Installer(d);
        TPackageRecord rec;
        TGroupList groups;
        EXPECT_EQ(ReadPackageData(file, rec, groups, kQueries), c.Reads);
        EXPECT_TRUE(DescriptionWritesBack(file));
        if (c.Reads) {
            EXPECT_TRUE(BuildUninstallLog(SourceOf(rec, groups)));
        }
    }

    // A base folder with a token fits or not only on the machine that expands
    // it: the description reads, and the copy run judges the expanded folder.
    TDescription d;
    // The second base folder is "<Arquiv>+" followed by 246 bytes, which is 255 bytes in all.
    d.Groups = {{0, "C:\\X", {{"", {}}}}, {0, Text(255, 'b', "<Arquiv>+"), {{"", {}}}}};
    TPackageRecord rec;
    TGroupList groups;
    ASSERT_TRUE(ReadPackageData(Installer(d), rec, groups, kQueries));
    // 17 bytes for "C:\Program Files\" plus the 246 after the token plus the added backslash makes
    // 264. That is over 255, yet the read still succeeds.
    EXPECT_EQ(groups[1]->BaseFolder.size(), 17u + 246u + 1u);
    // With "C:\" as the root, the same folder expands to 3 + 246 + 1 = 250 bytes, so the log
    // builds.
    const TFolderQueries shortRoot{[] { return std::string("C:\\"); }, kQueries.SystemFolder};
    ASSERT_TRUE(ReadPackageData(Installer(d), rec, groups, shortRoot));
    EXPECT_EQ(groups[1]->BaseFolder.size(), 3u + 246u + 1u);
    EXPECT_TRUE(BuildUninstallLog(SourceOf(rec, groups)));
}

TEST(WriteBack, FolderTextsOfALog) {
    // Each text is written as one length byte followed by its bytes.
    auto str = [](Bytes& b, const std::string& s) {
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
    };
    // Header without keys or shortcuts, one group with one folder and one file.
    auto log = [&](const std::string& groupFolder, const std::string& base, const std::string& folder) {
        // The format byte is 1, as the writer always writes it.
        Bytes b = {1};
        str(b, "Ex");
        b.insert(b.end(), {0, 0, 0, 0, 0, 0});  // group levels, key count, total bytes
        str(b, "");
        str(b, "nono");
        str(b, groupFolder);
        b.insert(b.end(), {0, 0, 0, 0, 2, 0});
        str(b, base);
        b.push_back(1);
        str(b, folder);
        b.push_back(1);
        b.push_back(0);
        str(b, "a.txt");
        b.insert(b.end(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
        return b;
    };
    struct Case {
        const char* Title;
        std::string GroupFolder, Base, Folder;
        bool Loads;
    } cases[] = {
        {"group folder of 254 bytes gains its backslash", Text(254, 'g', "C:\\"), "C:\\X\\", "d\\", true},
        {"group folder of 255 bytes with its backslash", Text(255, '\\', "C:\\"), "C:\\X\\", "d\\", true},
        {"group folder of 255 bytes without one", Text(255, 'g', "C:\\"), "C:\\X\\", "d\\", false},
        {"no group folder", "nono", "C:\\X\\", "d\\", true},
        {"folder of 254 bytes gains its backslash", "nono", "C:\\X\\", Text(254, 'd'), true},
        {"folder of 255 bytes with its backslash", "nono", "C:\\X\\", Text(255, '\\'), true},
        {"folder of 255 bytes without one", "nono", "C:\\X\\", Text(255, 'd'), false},
        {"the root folder stays empty", "nono", "C:\\X\\", "", true},
        {"base folder of 255 bytes is taken as stored", "nono", Text(255, 'b', "C:\\"), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        // Each log must load as the case says, and any log that loads must write back.
        const Bytes data = log(c.GroupFolder, c.Base, c.Folder);
        TLoadedLog out;
        EXPECT_EQ(ParseUninstallLog(data, out), c.Loads);
        EXPECT_TRUE(LogWritesBack(data));
    }
}

// Runs 3000 iterations from a fixed seed. Each makes 0 to 3 structural changes, then builds the
// file. The writer may refuse only when a text is longer than 255 bytes. After building, 0 to 3
// byte damages hit the file, and whatever reads must write back.
TEST(WriteBack, EveryDescriptionThatReadsWritesBack) {
    TRandom r(0x5EED0001);
    const TDescription seed = DescriptionSeed();
    const Bytes seedFile = Installer(seed);
    int reads = 0, refusedByWriter = 0;
    for (int i = 0; i < 3000; ++i) {
        TDescription d = seed;
        const std::size_t structural = r.Below(4), damage = r.Below(4);
        for (std::size_t k = 0; k < structural; ++k) MutateStructure(r, d);
        auto texts = TextsOf(d);
        std::string error;
        auto tail = BuildDescription(d, static_cast<std::int64_t>(kImage.size()), error);
        if (!tail) {
            // The description writer refuses exactly the texts a length byte cannot count.
            ASSERT_GT(LongestText(texts), 255u) << "iteration " << i << ": " << error;
            ++refusedByWriter;
            continue;
        }
        ASSERT_LE(LongestText(texts), 255u) << "iteration " << i;
        Bytes file = kImage;
        file.insert(file.end(), tail->begin(), tail->end());
        // Damage starts four bytes after the image, so it never touches the word at the start of
        // the tail.
        for (std::size_t k = 0; k < damage; ++k) MutateBytes(r, file, kImage.size() + 4);
        // Mostly keep records end and trailer consistent, so the damage reaches the records.
        if (damage > 0 && file.size() >= kImage.size() + 8 && !r.OneIn(4)) {
            Put32(file, kImage.size(), static_cast<std::uint32_t>(file.size() - 4));
            Put32(file, file.size() - 4, static_cast<std::uint32_t>(kImage.size()));
        }
        TPackageRecord rec;
        TGroupList groups;
        reads += ReadPackageData(file, rec, groups, kQueries) ? 1 : 0;
        ASSERT_TRUE(DescriptionWritesBack(file)) << "iteration " << i;
    }
    ASSERT_TRUE(DescriptionWritesBack(seedFile));
    // The generator must reach both sides of the limits.
    EXPECT_GT(reads, 500);
    EXPECT_GT(refusedByWriter, 50);
}

TEST(WriteBack, EveryLogThatReadsWritesBack) {
    TRandom r(0x5EED0002);
    int loads = 0, refusedByWriter = 0;
    for (int i = 0; i < 3000; ++i) {
        TLogSeed seed;
        const std::size_t structural = r.Below(4), damage = r.Below(4);
        for (std::size_t k = 0; k < structural; ++k) {
            // Two times in three, only the folder texts are candidates.
            auto texts = seed.Texts(!r.OneIn(3));
            std::string* t = texts[r.Below(texts.size())];
            *t = MutatedText(r, *t);
        }
        const TGroupList groups = seed.Groups();
        TLogSource s;
        s.DisplayName = seed.DisplayName;
        s.GroupCreatedLevels = seed.GroupCreatedLevels;
        s.RegKeys = seed.RegKeys;
        s.RegKeyLevels = seed.RegKeyLevels;
        s.RequiredBytes = 3;
        s.PreRemovalRef = seed.PreRemovalRef;
        s.UninstallKeyName = seed.UninstallKeyName;
        s.GroupFolder = seed.GroupFolder;
        // The source holds pointers into seed and groups, and both outlive BuildUninstallLog.
        s.CreatedLinks = &seed.Links;
        s.Groups = &groups;
        auto log = BuildUninstallLog(s);
        if (!log) {
            // Texts(false) covers every text, so a refusal must be explained by one of them being
            // longer than 255 bytes.
            ASSERT_GT(LongestText(seed.Texts(false)), 255u) << "iteration " << i;
            ++refusedByWriter;
            continue;
        }
        // Damage may fall anywhere in the log, including its first byte.
        for (std::size_t k = 0; k < damage; ++k) MutateBytes(r, *log, 0);
        TLoadedLog out;
        loads += ParseUninstallLog(*log, out) ? 1 : 0;
        ASSERT_TRUE(LogWritesBack(*log)) << "iteration " << i;
    }
    EXPECT_GT(loads, 500);
    EXPECT_GT(refusedByWriter, 50);
}
