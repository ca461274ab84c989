/*
 * Checks the package description reader against installer images, some written byte by byte and
 * some produced by BuildDescription. ReadPackageData fills a TPackageRecord and a group list with
 * folders resolved through kQueries. ReadLinkBlock must come after it, because it resolves each
 * shortcut's group, folder and file indices against that record and those groups. ParseDescription
 * and ParseLinkBlock return the raw TDescription with placeholders left unresolved. The tests
 * cover the model contents, repeated reads, every truncation and byte flip, paths that leave their
 * folder, reserved device names and texts longer than a byte.
 */
#include <gtest/gtest.h>

#include "PackageFormat.h"
#include "ReadPackage.h"

using namespace zpkg;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first query stands in for "<Arquiv>" and the second, with kind 0, for "<WinDir>", as the
// expected base folders show: "<Arquiv>+Marvolent\\Exemplo" becomes "C:\\Program
// Files\\Marvolent\\Exemplo\\". Any other kind gets an empty string.
const TFolderQueries kQueries{[] { return std::string("C:\\Program Files\\"); },
                              [](int kind) { return kind == 0 ? std::string("C:\\WINDOWS") : std::string(); }};

// Little-endian, low byte first, so 15 is written as 0F 00 00 00.
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutStr(Bytes& b, const std::string& s) {
    // A single length byte: a string of 256 or more characters would not read back whole, so the
    // strings written here stay short.
    b.push_back(static_cast<std::uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// A small description written byte by byte behind a 6-byte "image": no
// registry keys (so no value-count byte), one shortcut, one group with a
// root folder (the authoring path), a subfolder without a trailing backslash,
// an empty folder, and an unknown tag.
Bytes LiteralInstaller() {
    // The description starts at offset 6, and its offset is written as the last four bytes of the
    // file.
    Bytes b = {'M', 'Z', 0, 0, 0, 0};
    const std::uint32_t start = 6;
    Put32(b, 0);   // records end, patched below
    b.push_back(2);  // revision
    b.push_back(0);  // demo
    b.push_back(0);  // K = 0: the required bytes follow at once
    Put32(b, 15);    // required bytes
    PutStr(b, "0,1,0");
    PutStr(b, "");
    PutStr(b, "Purgex.exe");
    b.push_back(1);  // desktop shortcut offered
    b.push_back(0);  // its index
    // The display name comes first, then the group name "nono", which the reader replaces with the
    // display name.
    PutStr(b, "Exemplo");
    PutStr(b, "nono");
    Bytes link;
    Put32(link, 0);
    // The three numbers select group 0, folder 1 ("dados") and file 0 ("app.exe"). A "nono" name
    // then becomes "app", the file name without its last four characters, and a "nono" subfolder
    // becomes empty.
    Put32(link, 1);
    Put32(link, 0);
    PutStr(link, "nono");
    PutStr(link, "nono");
    link.push_back(1);
    // The shortcut records go behind their byte length, so the reader knows where the block ends.
    Put32(b, static_cast<std::uint32_t>(link.size()));
    b.insert(b.end(), link.begin(), link.end());
    // Tag 2 opens a group, with a flag byte (read as Locked) and a base folder. Tag 1 adds a
    // folder. Tag 0 adds a file with a name and two 32-bit numbers.
    b.push_back(2);
    b.push_back(0);
    PutStr(b, "<Arquiv>+Marvolent\\Exemplo");
    b.push_back(1);
    PutStr(b, "C:\\Autor\\Exemplo");
    b.push_back(0);
    PutStr(b, "Purgex.exe");
    Put32(b, 5);
    Put32(b, 0x5A8C6000);
    b.push_back(1);
    PutStr(b, "dados");
    b.push_back(7);  // unknown tag: skipped alone
    b.push_back(0);
    PutStr(b, "app.exe");
    Put32(b, 10);
    Put32(b, 0x5A8C6001);
    b.push_back(1);
    PutStr(b, "dados\\vazio\\");
    // The records end is the offset of the trailer, which is where the final 4-byte start offset
    // goes.
    const auto end = static_cast<std::uint32_t>(b.size());
    for (int i = 0; i < 4; ++i) b[start + i] = static_cast<std::uint8_t>(end >> (8 * i));
    Put32(b, start);
    return b;
}

} // namespace

TEST(ReadPackage, LiteralDescriptionIntoTheModel) {
    const Bytes file = LiteralInstaller();
    TPackageRecord rec;
    TGroupList groups;
    ASSERT_TRUE(ReadPackageData(file, rec, groups, kQueries));
    // The records end sits just before the 4-byte trailer.
    EXPECT_EQ(rec.RecordsEnd, static_cast<std::int32_t>(file.size() - 4));
    EXPECT_EQ(rec.Revision, 2);
    EXPECT_TRUE(rec.RegKeys.empty());
    EXPECT_EQ(rec.RequiredBytes, 15);
    EXPECT_EQ(rec.StartFileRef, "0,1,0");
    EXPECT_TRUE(rec.HasStartFile);
    EXPECT_EQ(rec.UninstallerName, "Purgex.exe");
    EXPECT_EQ(rec.OfferDesktopLink, 1);
    EXPECT_EQ(rec.GroupName, "Exemplo");  // "nono" becomes the display name
    ASSERT_EQ(groups.size(), 1u);
    const TZGrupo& g = *groups[0];
    EXPECT_EQ(g.BaseFolder, "C:\\Program Files\\Marvolent\\Exemplo\\");
    // Every folder tag gives a folder, and every folder text gets a trailing backslash.
    ASSERT_EQ(g.Folders.size(), 3u);
    EXPECT_EQ(g.Folders[0].Text, "C:\\Autor\\Exemplo\\");
    EXPECT_EQ(g.Folders[1].Text, "dados\\");
    EXPECT_EQ(g.Folders[2].Text, "dados\\vazio\\");  // kept, though it has no files
    // There is one file list per folder: list 0 holds Purgex.exe, list 1 holds app.exe, and list 2
    // is empty.
    ASSERT_EQ(g.FileLists.size(), 3u);
    EXPECT_EQ(g.FileLists[1]->GetName(0), "app.exe");
    EXPECT_EQ(g.FileLists[1]->GetValue(0, 1), 0x5A8C6001);
    EXPECT_EQ(g.FileLists[2]->Count(), 0);

    TLinkList links;
    // Reuses rec and groups from the read above to turn the shortcut's indices into a file name.
    ASSERT_TRUE(ReadLinkBlock(file, rec, groups, links));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->SubFolder, "");
    EXPECT_EQ(links[0]->LinkName, "app");
    EXPECT_EQ(links[0]->StartInFolder, 1);

    // Reading again leaves one copy of everything.
    rec.RegKeys.push_back("stale");
    // A second read replaces the model instead of adding to it, so the stale key and the earlier
    // group are both gone.
    ASSERT_TRUE(ReadPackageData(file, rec, groups, kQueries));
    EXPECT_EQ(groups.size(), 1u);
    EXPECT_TRUE(rec.RegKeys.empty());
}

TEST(ReadPackage, RoundTripThroughTheWriter) {
    TDescription d;
    d.DemoMode = 1;
    d.RegKeys = {"/1 \\Software\\Marvolent\\Exemplo", "/2 \\Software\\Marvolent"};
    // The first number indexes RegKeys, and it comes back as RegValueKeys.
    d.RegValues = {{0, "Pasta", "<DstPath>"}, {0, "N", "<int>5"}, {1, "", "x"}};
    d.RequiredBytes = 30;
    d.DisplayName = "Exemplo \xC0";
    d.GroupName = "";
    d.Links = {{0, 0, 0, "Utilit\xE1rios", "Leia", 0}, {0, 0, 1, "nono", "nono", 1}};
    d.Groups.push_back({1, "<WinDir>+\\Fontes", {{"", {{"a.txt", 10, 1}, {"abc", 20, 2}}}}});
    d.Groups.push_back({0, "D:\\Jogos", {{"", {}}, {"sub\\", {}}}});
    std::string error;
    // 100 is the offset at which the description will sit, and the tail is placed after 100 filler
    // bytes to match.
    auto tail = BuildDescription(d, 100, error);
    ASSERT_TRUE(tail) << error;
    Bytes file(100, 0xCC);
    file.insert(file.end(), tail->begin(), tail->end());

    TDescription back;
    // The parse gives back the raw texts, so the base folder still holds its placeholder, while
    // ReadPackageData resolves it below.
    ASSERT_TRUE(ParseDescription(file, back, error)) << error;
    ASSERT_TRUE(ParseLinkBlock(file, back, error)) << error;
    EXPECT_EQ(back.RegValues.size(), 3u);
    EXPECT_EQ(back.Links[1].LinkName, "nono");
    EXPECT_EQ(back.Groups[0].BaseFolder, "<WinDir>+\\Fontes");

    TPackageRecord rec;
    TGroupList groups;
    ASSERT_TRUE(ReadPackageData(file, rec, groups, kQueries));
    EXPECT_EQ(rec.DemoMode, 1);
    EXPECT_EQ(rec.RegValueKeys, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(rec.RegValueData[1], "<int>5");
    EXPECT_EQ(rec.GroupName, "");  // only exactly "nono" means the display name
    // "<WinDir>" resolves through the second query with kind 0, and a trailing backslash is added.
    EXPECT_EQ(groups[0]->BaseFolder, "C:\\WINDOWS\\Fontes\\");
    EXPECT_EQ(groups[0]->Locked, 1);
    EXPECT_EQ(groups[1]->BaseFolder, "D:\\Jogos\\");
    EXPECT_EQ(groups[1]->Folders[1].Text, "sub\\");
    TLinkList links;
    ASSERT_TRUE(ReadLinkBlock(file, rec, groups, links));
    EXPECT_EQ(links[0]->SubFolder, "Utilit\xE1rios");
    EXPECT_EQ(links[1]->LinkName, "abc");  // four characters or fewer: the whole name
}

TEST(ReadPackage, EveryTruncationAndEveryByteFlipIsHandled) {
    const Bytes file = LiteralInstaller();
    // Every prefix shorter than the whole file, down to an empty one, must fail and leave the
    // group list empty.
    for (std::size_t len = 0; len < file.size(); ++len) {
        Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(len));
        TPackageRecord rec;
        TGroupList groups;
        EXPECT_FALSE(ReadPackageData(cut, rec, groups, kQueries)) << len;
        EXPECT_TRUE(groups.empty()) << len;
    }
    // A flipped byte may leave a description that still reads (a name, a size),
    // but never a crash, an overrun or a half-filled model.
    for (std::size_t at = 0; at < file.size(); ++at) {
        // These masks flip the lowest bit, the highest bit, and all eight bits.
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes bad = file;
            bad[at] ^= mask;
            TPackageRecord rec;
            TGroupList groups;
            if (!ReadPackageData(bad, rec, groups, kQueries)) {
                EXPECT_TRUE(groups.empty());
            }
            TLinkList links;
            // The result is not checked: the call only has to survive whatever the description
            // read left in rec and groups.
            ReadLinkBlock(bad, rec, groups, links);
        }
    }
}

TEST(ReadPackage, MalformedDescriptions) {
    auto build = [](const TDescription& d) {
        std::string error;
        // Places the description at offset 8 behind eight zero bytes, so its records-end field
        // occupies bytes 8 to 11.
        auto tail = BuildDescription(d, 8, error);
        Bytes file(8, 0);
        file.insert(file.end(), tail->begin(), tail->end());
        return file;
    };
    auto reads = [](const Bytes& file) {
        TPackageRecord rec;
        TGroupList groups;
        return ReadPackageData(file, rec, groups, kQueries);
    };
    // Builds one group under "C:\\X" whose first folder holds the file. A second, empty folder is
    // added only when its text is non-empty.
    auto withFolder = [](const std::string& first, const std::string& second, const std::string& file) {
        TDescription d;
        TRawGroup g;
        g.BaseFolder = "C:\\X";
        g.Folders.push_back({first, {{file, 1, 1}}});
        if (!second.empty()) g.Folders.push_back({second, {}});
        d.Groups.push_back(g);
        return d;
    };
    struct Case {
        const char *first, *second, *file;
        bool ok;
    } cases[] = {
        {"C:\\Autor\\src", "dados", "a.txt", true},  // the first folder's text is replaced later
        {"", "..\\fora", "a.txt", false},
        {"", "dados\\..\\..", "a.txt", false},
        {"", "\\raiz", "a.txt", false},
        {"", "D:\\outro", "a.txt", false},
        {"", "dados\\...", "a.txt", false},
        {"", "dados\\..x", "a.txt", true},
        {"", "", "..\\a.txt", false},
        {"", "", "C:a.txt", false},
        {"", "", "\\a.txt", false},
        {"", "", "a..b.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reads(build(withFolder(c.first, c.second, c.file))), c.ok) << c.second << " " << c.file;

    // A file before any folder, a folder before any group.
    Bytes noFolder = build(TDescription{});
    Bytes noGroup = noFolder;
    // Group tag, flag 0, base "C", then a file tag, name "a" and two numbers, with no folder tag
    // between them.
    noFolder.insert(noFolder.end() - 4, {2, 0, 1, 'C', 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0});
    // A folder tag with text "d", and no group before it.
    noGroup.insert(noGroup.end() - 4, {1, 1, 'd'});
    for (Bytes* file : {&noFolder, &noGroup}) {
        // Patch the records end to the grown size.
        const auto end = static_cast<std::uint32_t>(file->size() - 4);
        for (int i = 0; i < 4; ++i) (*file)[8 + i] = static_cast<std::uint8_t>(end >> (8 * i));
        EXPECT_FALSE(reads(*file));
    }

    // Records end that does not meet the trailer, and a shortcut block past it.
    Bytes shortEnd = build(withFolder("", "", "a.txt"));
    // Changes the records-end field so that it no longer matches the trailer offset.
    shortEnd[8] -= 1;
    EXPECT_FALSE(reads(shortEnd));
}

TEST(ReadPackage, ShortcutBlockEdgeCases) {
    TDescription d;
    d.Groups.push_back({0, "C:\\X", {{"", {{"leia.txt", 1, 1}}}}});
    std::string error;
    // Offset 0, so the tail alone is the whole file.
    auto tail = BuildDescription(d, 0, error);
    ASSERT_TRUE(tail);
    TPackageRecord rec;
    TGroupList groups;
    ASSERT_TRUE(ReadPackageData(*tail, rec, groups, kQueries));
    TLinkList links;
    EXPECT_TRUE(ReadLinkBlock(*tail, rec, groups, links));  // length 0: no shortcuts
    EXPECT_TRUE(links.empty());

    // Names that would put the shortcut outside the program group, and a record cut by the block's end.
    for (auto [sub, name] : {std::pair{"..\\..\\Inicializar", "x"}, std::pair{"", "..\\fora"}, std::pair{"", "C:x"}}) {
        TDescription bad = d;
        bad.Links = {{0, 0, 0, "ok", "bom", 0}, {0, 0, 0, sub, name, 0}};
        auto file = BuildDescription(bad, 0, error);
        ASSERT_TRUE(ReadPackageData(*file, rec, groups, kQueries));
        EXPECT_FALSE(ReadLinkBlock(*file, rec, groups, links));
        ASSERT_EQ(links.size(), 1u);  // the records before it stay
        EXPECT_EQ(links[0]->LinkName, "bom");
    }
    TDescription good = d;
    // File index 5 does not exist in the group's first folder, which holds a single file.
    good.Links = {{0, 0, 0, "ok", "nono", 0}, {0, 0, 5, "", "nono", 0}};
    auto file = BuildDescription(good, 0, error);
    ASSERT_TRUE(ReadPackageData(*file, rec, groups, kQueries));
    // One byte short cuts the second record, so the read fails after keeping the first.
    rec.LinkBlockEnd -= 1;
    EXPECT_FALSE(ReadLinkBlock(*file, rec, groups, links));
    EXPECT_EQ(links.size(), 1u);
    rec.LinkBlockEnd += 1;
    ASSERT_TRUE(ReadLinkBlock(*file, rec, groups, links));
    // "leia.txt" loses its last four characters.
    EXPECT_EQ(links[0]->LinkName, "leia");
    EXPECT_EQ(links[1]->LinkName, "");  // no such target file
}

TEST(ReadPackage, WriterRefusesTextsOverAByte) {
    TDescription d;
    d.DisplayName = std::string(255, 'a');
    std::string error;
    // 255 characters is the most that one length byte can hold.
    EXPECT_TRUE(BuildDescription(d, 0, error));
    d.DisplayName = std::string(256, 'a');
    EXPECT_FALSE(BuildDescription(d, 0, error));
    d.DisplayName.clear();
    d.Groups.push_back({0, "C:\\X", {{"", {{std::string(256, 'f'), 1, 1}}}}});
    EXPECT_FALSE(BuildDescription(d, 0, error));
    d.Groups.clear();
    // Each key is short, so the refusal comes from the key count, 256, which does not fit in a
    // byte.
    d.RegKeys.assign(256, "/1 \\K");
    EXPECT_FALSE(BuildDescription(d, 0, error));
}

TEST(ReadPackage, DeviceNames) {
    struct Case {
        const char* component;
        bool device;
    } cases[] = {
        {"CON", true},        {"con", true},       {"Prn", true},      {"aux", true},       {"NUL", true},
        {"COM1", true},       {"com9", true},      {"LPT1", true},     {"lpt9", true},      {"aux.txt", true},
        {"Con.tar.gz", true}, {"nul.", true},      {"CON ", true},     {"nul .txt", true},  {"PRN. .", true},
        {"COM\xB9", true},    {"lpt\xB2.doc", true},
        {"CONSOLE", false},   {"COM0", false},     {"COM10", false},   {"LPT", false},      {"CO", false},
        {" CON", false},      {"xaux", false},     {"aux_", false},    {"NULL.txt", false}, {"", false},
        {".con", false},      {"COMA", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsReservedDeviceName(c.component), c.device) << c.component;
        // Any component of a path, whichever separator comes before it.
        EXPECT_EQ(HasReservedDeviceName(std::string("dados\\") + c.component + "\\x"), c.device) << c.component;
        EXPECT_EQ(HasReservedDeviceName(std::string("dados/") + c.component), c.device) << c.component;
    }
    EXPECT_FALSE(HasReservedDeviceName("C:\\Program Files\\Exemplo\\"));
    EXPECT_FALSE(HasReservedDeviceName(""));
}

TEST(ReadPackage, DeviceNamesInTheDescriptionAreRefused) {
    // One place at a time gets the name; everything else is a plain name.
    enum class Where { FileName, Folder, FirstFolder, BaseFolder, LinkSubFolder, LinkName };
    struct Case {
        // Each case puts its text in exactly one place, so any refusal comes from that place.
        Where where;
        const char* text;
        bool ok;
    } cases[] = {
        {Where::FileName, "aux.txt", false},
        {Where::FileName, "nul.", false},
        {Where::FileName, "CONSOLE.txt", true},
        {Where::Folder, "dados\\Com1", false},
        {Where::Folder, "LPT3.d\\x\\", false},
        {Where::Folder, "dados\\COM10", true},
        {Where::FirstFolder, "C:\\Autor\\con", true},  // replaced before copying
        {Where::BaseFolder, "C:\\Jogos\\PRN", false},
        {Where::BaseFolder, "<Arquiv>+Marvolent\\aux", false},
        {Where::BaseFolder, "<WinDir>+\\nul\\x", false},
        {Where::BaseFolder, "<Arquiv>+Marvolent\\Exemplo", true},
        {Where::BaseFolder, "C:\\", true},
        {Where::LinkSubFolder, "Utilit\xE1rios\\con", false},
        {Where::LinkSubFolder, "Utilit\xE1rios", true},
        {Where::LinkName, "Aux", false},  // the file is "Aux.lnk", still the device
        {Where::LinkName, "Auxiliar", true},
    };
    for (const auto& c : cases) {
        TDescription d;
        // The first folder holds "a.txt", and the second folder, "dados", is where folder and file
        // cases go.
        TRawGroup g{0, "C:\\X", {{"C:\\Autor", {{"a.txt", 1, 1}}}, {"dados", {}}}};
        // Points at group 0, folder 0, file 0, so "nono" yields the name "a".
        d.Links = {{0, 0, 0, "nono", "nono", 0}};
        switch (c.where) {
        case Where::FileName: g.Folders[1].Files.push_back({c.text, 1, 1}); break;
        case Where::Folder: g.Folders[1].Text = c.text; break;
        case Where::FirstFolder: g.Folders[0].Text = c.text; break;
        case Where::BaseFolder: g.BaseFolder = c.text; break;
        case Where::LinkSubFolder: d.Links[0].SubFolder = c.text; break;
        case Where::LinkName: d.Links[0].LinkName = c.text; break;
        }
        d.Groups.push_back(g);
        std::string error;
        auto tail = BuildDescription(d, 0, error);
        // The writer accepts device names, so each refusal checked here comes from the reader.
        ASSERT_TRUE(tail) << error;
        TDescription back;
        // ParseLinkBlock only runs when ParseDescription has succeeded.
        const bool read = ParseDescription(*tail, back, error) && ParseLinkBlock(*tail, back, error);
        EXPECT_EQ(read, c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find("device"), std::string::npos) << c.text << ": " << error;
        }
    }
}
