// empacotar's text handling without the file system: the manifest reader and
// the JSON writer.
#include <gtest/gtest.h>

#include "Json.h"
#include "Manifest.h"

using namespace zemp;

namespace {

// Skips a leading UTF-8 byte order mark, treats lines starting with ; or # as comments, accepts
// CRLF and LF endings, trims spaces around keys and values, and matches section names without
// regard to case, as the lowercase [registry] shows.
TEST(EmpacotarManifest, ReadsSettingsAndStoresTextInCodePage1252) {
    TManifest m;
    std::string error;
    ASSERT_TRUE(ParseManifest("\xEF\xBB\xBF; comment\r\n"
                              "[Package]\r\n"
                              "  DisplayName =  A\xC3\xA7\xC3\xA3o  \r\n"
                              "# another comment\n"
                              "StartFile=dados/leia.txt\n"
                              "\n"
                              "[Group]\n"
                              "BaseFolder=\\\\servidor\\partilha\\A\xC3\xA7\xC3\xA3o\n"
                              "Source=../stage\n"
                              "[registry]\n"
                              "key=HKEY_DYN_DATA\\A\xC3\xA7\xC3\xA3o\n"
                              "value=a|b|c\n"
                              "[Shortcut]\n"
                              "Target=x.exe\n"
                              "SubFolder=\n",
                              "m.manifest", m, error))
        << error;
    EXPECT_EQ(m.Package.DisplayName.Value, "A\xE7\xE3o");
    EXPECT_EQ(m.Package.DisplayName.Line, 3);
    // ProgramGroup and Installer do not appear in the text, so they hold defaults, and "{dist}" in
    // Installer is kept unexpanded.
    EXPECT_EQ(m.Package.ProgramGroup.Value, "nono");
    EXPECT_EQ(m.Package.Installer.Value, "{dist}/Instalar.exe");
    EXPECT_EQ(m.Package.Installer.Line, 2);  // a default takes its section's line
    ASSERT_TRUE(m.Package.StartFile);
    // Forward slashes in StartFile become backslashes.
    EXPECT_EQ(m.Package.StartFile->Value, "dados\\leia.txt");
    EXPECT_FALSE(m.Package.Uninstaller);
    ASSERT_EQ(m.Groups.size(), 1u);
    EXPECT_EQ(m.Groups[0].BaseFolder.Value, "\\\\servidor\\partilha\\A\xE7\xE3o");
    EXPECT_EQ(m.Groups[0].Source.Value, "../stage");  // a path of this machine stays UTF-8
    // The root name is replaced by the "/6 " prefix, and the rest of the key is converted to code
    // page 1252.
    EXPECT_EQ(m.RegKeys, (std::vector<std::string>{"/6 \\A\xE7\xE3o"}));
    ASSERT_EQ(m.RegValues.size(), 1u);
    // Only the first bar splits, so "a|b|c" gives the name "a" and the data "b|c".
    EXPECT_EQ(m.RegValues[0].Name, "a");
    EXPECT_EQ(m.RegValues[0].Data, "b|c");
    ASSERT_EQ(m.Shortcuts.size(), 1u);
    // An empty SubFolder and an absent LinkName both take the default "nono".
    EXPECT_EQ(m.Shortcuts[0].SubFolder, "nono");
    EXPECT_EQ(m.Shortcuts[0].LinkName, "nono");
}

// Each text must fail. A message starts with the file name passed in, followed by a line number
// when the mistake sits on one line; the duplicate case shows that "[package]" counts as
// "[Package]".
TEST(EmpacotarManifest, FileLevelErrorsNameTheFile) {
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"[Group]\nBaseFolder=<WinDir>\nSource=a\n", "m.manifest: no [Package] section"},
        {"[Package]\nDisplayName=x\n", "m.manifest: no [Group] section"},
        {"DisplayName=x\n", "m.manifest:1: \"DisplayName\" before any section"},
        {"[Package]\n\xC3(\n", "m.manifest:2: the line is not valid UTF-8"},
        {"[Package]\nDisplayName\n", "m.manifest:2: expected Key=Value"},
        {"[Package]\nDisplayName=x\n[package]\n", "m.manifest:3: [Package] appears twice (first on line 1)"},
        {"[Package]\n", "m.manifest:1: [Package] needs DisplayName"},
    };
    for (const auto& c : cases) {
        TManifest m;
        std::string error;
        EXPECT_FALSE(ParseManifest(c.Text, "m.manifest", m, error)) << c.Text;
        // Every mistake is reported; this one among them.
        EXPECT_NE(error.find(c.Message), std::string::npos) << error;
    }
}

// Each value sits in an otherwise valid manifest, so only its shape decides. Drive and UNC paths
// pass, <WinDir> and <SysDir> pass alone or with + and text, and <Arquiv> passes only with them;
// relative or root-relative paths, a token not first, text after a token without +, a second token
// and an empty value all fail.
TEST(EmpacotarManifest, BaseFolderShapes) {
    const struct {
        const char* BaseFolder;
        bool Good;
    } cases[] = {
        {"<Arquiv>+Marvolent\\Exemplo", true}, {"<WinDir>", true}, {"<WinDir>+Fontes", true},
        {"<SysDir>", true},  {"<SysDir>+x", true},  {"C:\\Jogos", true}, {"\\\\srv\\x", true},
        {"<Arquiv>", false}, {"<WinDir>x", false},  {"Jogos", false},    {"\\Jogos", false},
        {"C:\\<WinDir>", false}, {"<SysDir>+<WinDir>", false}, {"m", false}, {"", false},
    };
    for (const auto& c : cases) {
        TManifest m;
        std::string error;
        const std::string text =
            std::string("[Package]\nDisplayName=x\n[Group]\nSource=s\nBaseFolder=") + c.BaseFolder + "\n";
        EXPECT_EQ(ParseManifest(text, "m", m, error), c.Good) << c.BaseFolder << ": " << error;
    }
}

TEST(EmpacotarJson, QuotesAndEscapes) {
    // The length-3 std::string keeps its NUL, which a C string literal would cut off.
    const struct {
        std::string Text, Quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        {std::string("\x01\x1F\0", 3), "\"\\u0001\\u001f\\u0000\""},
        {"A\xC3\xA7\xC3\xA3o \xE2\x82\xAC", "\"A\xC3\xA7\xC3\xA3o \xE2\x82\xAC\""},  // UTF-8 passes through
    };
    for (const auto& c : cases) EXPECT_EQ(JsonQuote(c.Text), c.Quoted);
}

// Add and Push return the container, so calls chain. Keys keep the order they were added in, so
// "List" comes before "Empty" even though it sorts after it. Each level indents two more spaces,
// an empty object or array prints as {} or [], and the text ends in a newline.
TEST(EmpacotarJson, PrettyPrintsWithTwoSpaces) {
    TJson inner = TJson::Object();
    inner.Add("Name", TJson::String("x")).Add("Files", TJson::Array());
    TJson list = TJson::Array();
    list.Push(std::move(inner)).Push(TJson::Number(-3));
    const std::string dumped = TJson::Object().Add("List", std::move(list)).Add("Empty", TJson::Object()).Dump();
    EXPECT_EQ(dumped,
              "{\n"
              "  \"List\": [\n"
              "    {\n"
              "      \"Name\": \"x\",\n"
              "      \"Files\": []\n"
              "    },\n"
              "    -3\n"
              "  ],\n"
              "  \"Empty\": {}\n"
              "}\n");
}

} // namespace

namespace {

// A pattern without a backslash is tried against the path's last name only, while one with a
// backslash must match the whole path from its start. ? takes one character and * takes any run
// inside one name.
TEST(EmpacotarManifest, ExclusionPatterns) {
    const struct {
        const char* Pattern;
        const char* Path;
        bool Matches;
    } cases[] = {
        {"*.tmp", "a.tmp", true},
        {"*.tmp", "dados\\sub\\A.TMP", true},  // a bare name matches at any depth, in any case
        {"*.tmp", "a.tmp.txt", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"dados\\*.bak", "dados\\x.bak", true},
        {"dados\\*.bak", "dados\\sub\\x.bak", false},  // "*" stays within one name
        {"dados\\*", "outros\\dados\\x", false},      // a path is matched from the staged folder
        {"*\\x.bak", "dados\\x.bak", true},
        {"D\xC1" "DOS\\*", "d\xE1" "dos\\x", true},  // folded as Windows folds code page 1252
        {"*", "qualquer", true},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbx", false},
    };
    // "*a*b" must end at a b, so "xaxxb" matches and "xaxxbx" does not.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesExclusion(c.Pattern, c.Path), c.Matches) << c.Pattern << " / " << c.Path;
}

} // namespace
