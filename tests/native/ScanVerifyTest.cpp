// empacotar scan and verify: a staged folder scanned into a manifest, the
// manifest built into a disc and read back, and discs checked against their
// descriptions, good and damaged, all through the commands the program runs.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <functional>

#include "Cli.h"
#include "EmpacotarScratch.h"
#include "DosTime.h"
#include "Manifest.h"
#include "Model.h"
#include "PackageFormat.h"
#include "ProgramImages.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The fixture runs the command-line program with its scratch folder as the working folder, so
// cases can pass relative paths as an author would; the tests read each run's output from out_ and
// err_.
class ScanVerifyTest : public TEmpacotarScratch {
public:
    void SetUp() override {
        TEmpacotarScratch::SetUp();
        // Relative folders are what an author types: "scan app".
        previous_ = fs::current_path();
        fs::current_path(root_);
    }
    void TearDown() override {
        // The previous working folder comes back before the base teardown runs, so the process
        // does not stay inside the scratch folder.
        fs::current_path(previous_);
        TEmpacotarScratch::TearDown();
    }

    // The package of the round trip: two programs at the top, a file that
    // only looks like one, a 64-bit program this build's installer cannot
    // start, a readme, and a nested folder with an accent.
    void StageApp() {
        // 0x14C and 0x8664 are the PE machine codes for 32-bit x86 and x64; notas.exe has an .exe
        // name but no image.
        Write("app/Editor.exe", MakePeImage(0x14C, 2, "Editor"));
        Write("app/calc.exe", MakePeImage(0x14C, 3));
        Write("app/notas.exe", "just text");
        Write("app/Ferramenta64.exe", MakePeImage(0x8664, 2));
        Write("app/Leia-me.txt", "leia!");
        // Names are written in UTF-8 here; the disc stores them in code page 1252, where each
        // two-byte sequence becomes one byte, as the expectations below compare.
        Write("app/dados/a\xC3\xA7\xC3\xA3o/notas.txt", "0123456789");
        // Every staged file gets the same fixed time, so built discs carry known dates.
        for (const char* rel : {"app/Editor.exe", "app/calc.exe", "app/notas.exe", "app/Ferramenta64.exe",
                                "app/Leia-me.txt", "app/dados/a\xC3\xA7\xC3\xA3o/notas.txt"})
            Touch(rel, kStaged);
    }

    // The seconds value is even, so it survives the two-second resolution of DOS times unchanged.
    static constexpr zpkg::TCalendarTime kStaged{2020, 1, 2, 3, 4, 6};

    fs::path previous_;
};

// The file a file reference or a shortcut record names, as its disc path.
std::string DiscPathOf(const zpkg::TDescription& d, int g, int f, int i) {
    const auto& folder = d.Groups.at(g).Folders.at(f);
    return folder.Text + folder.Files.at(i).Name;
}

// Scan writes the manifest to standard output and nothing to standard error; the start file
// suggestion and the notes on programs without a shortcut stay as ';' comment lines.
TEST_F(ScanVerifyTest, ScanBuildAndDumpMakeTheDiscOfAFolder) {
    StageApp();
    ASSERT_EQ(Run({"scan", "app", "--name", "Editor A\xC3\xA7\xC3\xA3o"}), 0) << err_;
    EXPECT_EQ(err_, "");
    const std::string manifest = out_;
    // What the author is told, and the suggestions left to take up.
    EXPECT_THAT(manifest, HasSubstr("keep the manifest in the current\n; folder, or edit Source."));
    EXPECT_THAT(manifest, HasSubstr("\n;StartFile=calc.exe\n"));
    EXPECT_THAT(manifest, HasSubstr("\n; No shortcut for Ferramenta64.exe: "));
    EXPECT_THAT(manifest, HasSubstr("\n; No shortcut for notas.exe: "));
    Write("app.manifest", manifest);

    // No warning either: a strict build takes it as written.
    ASSERT_EQ(Run({"build", "app.manifest", "OUT", "--strict"}), 0) << err_;
    EXPECT_EQ(err_, "");
    const zpkg::TDescription d = ReadDisc("OUT/Instalar.exe");
    EXPECT_EQ(d.DisplayName, "Editor A\xE7\xE3o");
    EXPECT_EQ(d.GroupName, "Editor A\xE7\xE3o");
    EXPECT_EQ(d.UninstallerName, "Purgex.exe");
    // The start file line is still commented out, so no start file is stored.
    EXPECT_EQ(d.StartFileRef, "");
    ASSERT_EQ(d.Groups.size(), 1u);
    // Without --base, the base folder is "<Arquiv>+" followed by the package name.
    EXPECT_EQ(d.Groups[0].BaseFolder, "<Arquiv>+Editor A\xE7\xE3o");
    std::vector<std::string> texts;
    for (const auto& f : d.Groups[0].Folders) texts.push_back(f.Text);
    // The base folder has empty Text, and each subfolder's Text ends in a backslash.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "dados\\", "dados\\a\xE7\xE3o\\"}));

    // The programs in the order of their names without regard to case, then the uninstaller.
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& l : d.Links)
        links.emplace_back(DiscPathOf(d, l.GroupIndex, l.FolderIndex, l.FileIndex), l.LinkName);
    using TLinks = std::vector<std::pair<std::string, std::string>>;
    // Link names drop ".exe", and the uninstaller's link is "Desinstalar " plus the package name,
    // placed last; the 64-bit program and the text file with an .exe name get none.
    EXPECT_EQ(links, (TLinks{{"calc.exe", "calc"},
                             {"Editor.exe", "Editor"},
                             {"Purgex.exe", "Desinstalar Editor A\xE7\xE3o"}}));

    // dump prints the description as JSON, with names back in UTF-8 and backslashes escaped.
    ASSERT_EQ(Run({"dump", "OUT/Instalar.exe"}), 0) << err_;
    EXPECT_THAT(out_, HasSubstr("\"DisplayName\": \"Editor A\xC3\xA7\xC3\xA3o\""));
    EXPECT_THAT(out_, HasSubstr("\"Text\": \"dados\\\\a\xC3\xA7\xC3\xA3o\\\\\""));

    // Taking up the suggestion is all it takes to offer the start file.
    std::string edited = manifest;
    // Removing the single ';' turns the suggestion into a real StartFile entry.
    edited.replace(edited.find(";StartFile="), 1, "");
    Write("app.manifest", edited);
    ASSERT_EQ(Run({"build", "app.manifest", "OUT", "--strict"}), 0) << err_;
    const zpkg::TDescription started = ReadDisc("OUT/Instalar.exe");
    zpkg::TFileRef ref;
    // The stored reference parses into group, folder and file indices that lead back to calc.exe.
    ASSERT_TRUE(zpkg::ParseFileRef(started.StartFileRef, ref));
    EXPECT_EQ(DiscPathOf(started, ref.Group, ref.Folder, ref.File), "calc.exe");
}

struct TScanCase {
    std::vector<std::string> Args;
    // An expected ProgramGroup of "nono" means the group should equal DisplayName.
    std::string DisplayName, ProgramGroup, BaseFolder, Source;  // code page 1252 as stored
};

// The name comes from the folder's last part even when it is typed with a trailing "/" or "/.", or
// as an absolute path, while Source keeps the text exactly as typed. Options take both the "--opt
// value" and the "--opt=value" form.
TEST_F(ScanVerifyTest, NamesGroupAndBaseFolderFromTheOptionsOrTheFolder) {
    Write("app/Leia-me.txt", "x");
    fs::create_directories(P("Jogos Antigos"));
    const std::vector<TScanCase> cases = {
        {{"app"}, "app", "nono", "<Arquiv>+app", "app"},
        {{"app/"}, "app", "nono", "<Arquiv>+app", "app/"},
        {{"app/."}, "app", "nono", "<Arquiv>+app", "app/."},
        {{"Jogos Antigos"}, "Jogos Antigos", "nono", "<Arquiv>+Jogos Antigos", "Jogos Antigos"},
        {{"--name=Meu Jogo", "app"}, "Meu Jogo", "nono", "<Arquiv>+Meu Jogo", "app"},
        {{"app", "--name", "Meu Jogo", "--group", "Marvolent\\Jogos", "--base", "C:\\Jogos\\Meu"},
         "Meu Jogo", "Marvolent\\Jogos", "C:\\Jogos\\Meu", "app"},
        {{"app", "--group=Marvolent\\App", "--base=<WinDir>+App"}, "app", "Marvolent\\App", "<WinDir>+App", "app"},
        {{P("app").string()}, "app", "nono", "<Arquiv>+app", P("app").string()},
    };
    // Each scan must parse, offer no start file because the folder holds only a text file, and
    // carry exactly one shortcut, to the uninstaller.
    for (const auto& c : cases) {
        std::vector<std::string> args{"scan"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const std::string shown = ::testing::PrintToString(c.Args);
        ASSERT_EQ(Run(args), 0) << shown << ": " << err_;
        zemp::TManifest m;
        std::string error;
        ASSERT_TRUE(zemp::ParseManifest(out_, "scan", m, error)) << shown << ": " << error;
        EXPECT_EQ(m.Package.DisplayName.Value, c.DisplayName) << shown;
        // A program group equal to the name is written out, and stored as written.
        EXPECT_EQ(m.Package.ProgramGroup.Value, c.ProgramGroup == "nono" ? c.DisplayName : c.ProgramGroup) << shown;
        ASSERT_EQ(m.Groups.size(), 1u) << shown;
        EXPECT_EQ(m.Groups[0].BaseFolder.Value, c.BaseFolder) << shown;
        EXPECT_EQ(m.Groups[0].Source.Value, c.Source) << shown;
        EXPECT_THAT(out_, Not(HasSubstr("StartFile"))) << shown;
        ASSERT_EQ(m.Shortcuts.size(), 1u) << shown;
        EXPECT_EQ(m.Shortcuts[0].Target.Value, "Purgex.exe");
        EXPECT_EQ(m.Shortcuts[0].LinkName, "Desinstalar " + c.DisplayName);
    }
}

// Command-line mistakes exit with status 2, print the reason and the usage line on standard error,
// and print nothing on standard output.
TEST_F(ScanVerifyTest, WrongCommandLinesShowTheUsage) {
    fs::create_directories(P("app"));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"scan"}, "FOLDER is missing"},
        {{"scan", "--name", "X"}, "FOLDER is missing"},
        {{"scan", "app", "--name"}, "--name needs a value"},
        {{"scan", "app", "--name="}, "--name needs a value"},
        {{"scan", "app", "--name", "A", "--name=B"}, "--name given twice"},
        {{"scan", "app", "--icon", "x"}, "unknown option \"--icon\""},
        {{"scan", "app", "outra"}, "\"outra\" is a second"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(Run(args), 2) << message;
        EXPECT_THAT(err_, HasSubstr(message));
        EXPECT_THAT(err_, HasSubstr("usage: empacotar scan FOLDER [--name NAME] [--group GROUP] [--base BASEFOLDER]"));
        EXPECT_EQ(out_, "");
    }
}

// Inputs a build could not take exit with status 1 and a reason, with nothing on standard output.
// These are names outside code page 1252, characters or device names Windows refuses, names over
// 243 bytes, and names whose default base folder would grow too long. The group may not use "/", a
// plain relative base folder is refused, and no file at the folder's top may share the
// uninstaller's name.
TEST_F(ScanVerifyTest, RefusesWhatTheBuildCouldNotTake) {
    Write("app/Leia-me.txt", "x");
    Write("antigo/Purgex.exe", "an earlier uninstaller");
    Write("arquivo.txt", "x");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"nenhures"}, "folder \"nenhures\" does not exist"},
        {{"arquivo.txt"}, "folder \"arquivo.txt\" is not a folder"},
        {{"app", "--name", "\xCE\xA9mega"}, "the package name \"\xCE\xA9mega\" holds a character code page 1252"},
        {{"app", "--name", "A: o jogo"}, "the package name \"A: o jogo\" holds a character Windows refuses"},
        {{"app", "--name", "Marvolent\\App"}, "the package name \"Marvolent\\App\" holds a character Windows"},
        {{"app", "--name", "NUL"}, "holds a name Windows keeps for a device"},
        {{"app", "--name", std::string(244, 'n')}, "is 244 bytes long in code page 1252; at most 243 fit"},
        {{"app", "--name", std::string(232, 'n')}, "too long for the base folder <Arquiv>+name"},
        {{"app", "--group", "Marvolent/App"}, "the program group \"Marvolent/App\" uses \"/\""},
        {{"app", "--base", "Arquivos\\App"}, "BaseFolder \"Arquivos\\App\" must begin with <Arquiv>+"},
        {{"antigo"}, "holds \"Purgex.exe\" at its top, where the disc puts its own uninstaller"},
    };
    for (const auto& [args, message] : cases) {
        std::vector<std::string> command{"scan"};
        command.insert(command.end(), args.begin(), args.end());
        EXPECT_EQ(Run(command), 1) << message;
        EXPECT_THAT(err_, HasSubstr(message));
        EXPECT_EQ(out_, "") << message;
    }
    // A long name is fine once the base folder is given.
    EXPECT_EQ(Run({"scan", "app", "--name", std::string(232, 'n'), "--base", "C:\\N"}), 0) << err_;
}

// Each case builds the scanned manifest into its own disc folder, damages it and runs verify. Each
// difference prints one line on standard output, and the run exits with 1 and a count on standard
// error. Files and folders the description lacks are only noted. A good disc reports its file and
// byte totals with status 0.
TEST_F(ScanVerifyTest, VerifyPassesAGoodDiscAndNamesEveryDifferenceOfADamagedOne) {
    StageApp();
    ASSERT_EQ(Run({"scan", "app", "--name", "Editor"}), 0) << err_;
    Write("app.manifest", out_);
    const std::string staged = "2020-01-02 03:04:06";
    const std::string nested = "dados\\a\xC3\xA7\xC3\xA3o\\notas.txt";
    struct TCase {
        const char* Title;
        std::function<void(ScanVerifyTest&, const std::string&)> Damage;
        int Status;
        std::string Out;  // after the disc's name
        std::string Err;
    };
    // In the date case, 21 seconds show as 20 on the disc side, since DOS times keep even seconds;
    // an extra folder is noted once, with a trailing backslash, not file by file.
    const std::vector<TCase> cases = {
        {"untouched", [](ScanVerifyTest&, const std::string&) {}, 0, "", ""},
        {"a file removed",
         [](ScanVerifyTest& t, const std::string& disc) { fs::remove(t.P(disc + "/Leia-me.txt")); }, 1,
         "missing: Leia-me.txt\n", "1 difference"},
        {"a file of another size, same date",
         [](ScanVerifyTest& t, const std::string& disc) {
             t.Write(disc + "/dados/a\xC3\xA7\xC3\xA3o/notas.txt", "012345678901");
             // The time is reset to the staged one, so only the size differs.
             t.Touch(disc + "/dados/a\xC3\xA7\xC3\xA3o/notas.txt", kStaged);
         },
         1, "size differs: " + nested + " (description 10 bytes, disc 12)\n", "1 difference"},
        {"a file of another date",
         [](ScanVerifyTest& t, const std::string& disc) { t.Touch(disc + "/calc.exe", {2021, 6, 2, 15, 13, 21}); }, 1,
         "date differs: calc.exe (description " + staged + ", disc 2021-06-02 15:13:20)\n", "1 difference"},
        {"a folder removed with its file, and a folder where a file was",
         [](ScanVerifyTest& t, const std::string& disc) {
             // Removing the nested folder gives two differences, the folder and its file, and
             // putting a folder in place of Editor.exe gives a third.
             fs::remove_all(t.P(disc + "/dados/a\xC3\xA7\xC3\xA3o"));
             fs::remove(t.P(disc + "/Editor.exe"));
             fs::create_directory(t.P(disc + "/Editor.exe"));
         },
         1,
         "not a file: Editor.exe\nmissing folder: dados\\a\xC3\xA7\xC3\xA3o\\\nmissing: " + nested + "\n",
         "3 differences"},
        {"files the description does not name are only noted",
         [](ScanVerifyTest& t, const std::string& disc) {
             t.Write(disc + "/extra.txt", "x");
             t.Write(disc + "/sobras/velho.txt", "x");
         },
         0, "note: not in the description: extra.txt\nnote: not in the description: sobras\\\n", ""},
    };
    // The three programs, "just text", "leia!", "uninstaller" and "0123456789".
    const std::size_t kBytes = MakePeImage(0x14C, 2, "Editor").size() + MakePeImage(0x14C, 3).size() +
                               MakePeImage(0x8664, 2).size() + 9 + 5 + 11 + 10;
    // Seven files are the six staged ones plus the uninstaller; the byte total adds the three
    // images to 9, 5, 11 and 10 bytes of text.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::string disc = "disco" + std::to_string(i);
        ASSERT_EQ(Run({"build", "app.manifest", disc, "--quiet"}), 0) << err_;
        c.Damage(*this, disc);
        EXPECT_EQ(Run({"verify", disc}), c.Status) << c.Title;
        if (c.Status == 0) {
            // A passing disc prints any notes first, then the summary line.
            EXPECT_EQ(out_, c.Out + "disc " + disc + " verified: 7 files, " +
                                std::to_string(kBytes) +
                                " bytes\n")
                << c.Title;
            EXPECT_EQ(err_, "") << c.Title;
        } else {
            EXPECT_EQ(out_, c.Out) << c.Title;
            EXPECT_EQ(err_, "disc " + disc + " differs from its description: " + c.Err + "\n") << c.Title;
        }
    }
}

TEST_F(ScanVerifyTest, VerifyRefusesAFolderWithoutADisc) {
    // A program image without a package description is refused with status 1, and so is a folder
    // that does not exist.
    Write("vazio/Instalar.exe", MakePeImage(0x14C, 2, "Instalador Marvolent"));
    EXPECT_EQ(Run({"verify", "vazio"}), 1);
    EXPECT_THAT(err_, HasSubstr("\"vazio\" holds no installer carrying a package description"));
    EXPECT_EQ(Run({"verify", "nenhures"}), 1);
    EXPECT_THAT(err_, HasSubstr("disc folder \"nenhures\" does not exist"));
    EXPECT_EQ(out_, "");
}

} // namespace
