// empacotar end to end: manifests written into a scratch folder, built with
// the same command the program runs, and the disc read back with the strict
// parser the installer uses.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <csignal>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>

#include "Cli.h"
#include "EmpacotarScratch.h"
#include "DosTime.h"
#include "ProgramImages.h"
#include "PackageFormat.h"
#include "ReadPackage.h"
#include "UninstallLog.h"

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Copies the bytes one for one into a string, so program images can be written with Write and
// compared against what Bytes reads back.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A 32-bit Windows program with windows that names itself as our installer.
const std::string kImage = Text(progimg::MakePeImage(0x14C, 2, "Instalador Marvolent"));
// A DOS program.
const std::string kProgram = Text(MakeDosImage());

// Adds to the scratch fixture what the table-driven cases need: restaging the inputs between
// cases, building from a manifest text, and two views of the scratch folder used to prove that a
// refused build wrote nothing.
class EmpacotarTest : public TEmpacotarScratch {
public:
    // The staged folders of a table's case: app/ with leia.txt, sys/ with a
    // subfolder, the installer as built, and what the case stages itself.
    void Restage(const std::function<void(EmpacotarTest&)>& stage) {
        // app/ and sys/ are removed first so files staged by one case cannot leak into the next;
        // the installer is rewritten as well because some cases delete it or replace it with
        // another program.
        fs::remove_all(P("app"));
        fs::remove_all(P("sys"));
        Write("dist/Instalar.exe", kImage);
        Write("app/leia.txt", "leia");
        Write("sys/s/x.txt", "x");
        if (stage) stage(*this);
    }

    // The manifest is always written to m.manifest at the scratch root, beside the app/, sys/ and
    // dist/ folders its relative paths name; error messages therefore begin with that path. out_
    // and err_ are cleared by Run, so they hold only this build's output.
    int Build(const std::string& manifest, const std::string& outDir = "OUT") {
        Write("m.manifest", manifest);
        return Run({"build", P("m.manifest").string(), P(outDir).string()});
    }

    // Names in the scratch folder besides the ones the test made.
    std::vector<std::string> Leftovers() const {
        // Only the top level is listed: a temporary build folder such as OUT.tmp-<pid> would show
        // up here beside the five names the tests create themselves.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_)) {
            const std::string n = e.path().filename().string();
            if (n != "dist" && n != "app" && n != "sys" && n != "m.manifest" && n != "OUT") names.push_back(n);
        }
        return names;
    }

    // Every path under the scratch folder with the content of its files.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Snapshot() const {
        // Directories get an empty byte vector, so the listing still records that they exist;
        // regular files get their full content, read through Bytes with the path relative to the
        // root.
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> all;
        for (const auto& e : fs::recursive_directory_iterator(root_)) {
            const std::string rel = e.path().lexically_relative(root_).string();
            all.emplace_back(rel, e.is_regular_file() ? Bytes(rel) : std::vector<std::uint8_t>{});
        }
        // Directory iteration order is unspecified, so sorting lets two snapshots compare equal
        // whenever the tree and its contents are the same.
        std::sort(all.begin(), all.end());
        return all;
    }
};

// Group 0: root files (one with an accent), a nested subfolder and an empty
// folder; group 1 only a subfolder, so the two groups share no disc folder.
constexpr const char* kFullManifest =
    "\xEF\xBB\xBF; a full package\r\n"
    "[Package]\r\n"
    "DisplayName=A\xC3\xA7\xC3\xA3o Marvolent\r\n"
    "Installer={dist}/Instalar.exe\r\n"
    "Uninstaller={dist}\\Purgex.exe\r\n"
    "StartFile=A.exe\n"
    "BeforeRemoval=sistema/limpa.com\n"
    "[Group]\n"
    "BaseFolder=<Arquiv>+Marvolent\\A\xC3\xA7\xC3\xA3o\n"
    "Source=app\n"
    "[Group]\n"
    "BaseFolder=<SysDir>\n"
    "Locked=yes\n"
    "Source=sys\n"
    "[Registry]\n"
    "Key=HKCU\\Software\\Marvolent\n"
    "Value=|<DstPath>\n"
    "Key=HKEY_LOCAL_MACHINE\\Software\\M\n"
    "Value=N|<int>$10\n"
    "[Shortcut]\n"
    "Target=dados\\imagens\\x.bmp\n"
    "[Shortcut]\n"
    "Target=a\xC3\xA7\xC3\xA3o.txt\n"
    "SubFolder=Doc\\Extra\n"
    "Name=Leia\n"
    "StartIn=yes\n"
    "Desktop=yes\n";

// The full manifest exercises both path spellings, a BOM, CRLF and LF line ends, UTF-8 text, both
// registry root spellings and two shortcuts; the test then checks every field of the stored
// description and every file the disc holds.
TEST_F(EmpacotarTest, BuildsTheDescriptionAndTheDiscLayout) {
    Write("app/A.exe", kProgram);
    Write("app/a\xC3\xA7\xC3\xA3o.txt", "abc");
    Write("app/dados/imagens/x.bmp", "BMxx");
    fs::create_directories(P("app/vazio"));
    // A DOS program without a header.
    Write("sys/sistema/limpa.com", "\xB4\x4C\xCD\x21!!");
    // The seconds are odd on purpose: the stored date must come out at 6, not 7.
    Touch("app/A.exe", {2001, 2, 3, 4, 5, 7});

    // The build must succeed and, with this manifest, print neither errors nor warnings.
    ASSERT_EQ(Build(kFullManifest), 0) << err_;
    EXPECT_EQ(err_, "");
    const zpkg::TDescription d = ReadDisc();

    // The manifest gives no Revision, so 2 is what the build stores when none is given; the next
    // test sets it to 7.
    EXPECT_EQ(d.Revision, 2);
    EXPECT_EQ(d.DemoMode, 0);
    // Text is stored in code page 1252: the two UTF-8 pairs of the manifest become the single
    // bytes E7 and E3.
    EXPECT_EQ(d.DisplayName, "A\xE7\xE3o Marvolent");
    // No ProgramGroup was given; this is the text the description then holds, and the same text
    // appears as a shortcut's SubFolder and LinkName when those are left out.
    EXPECT_EQ(d.GroupName, "nono");
    // HKCU and HKEY_LOCAL_MACHINE both name a root; the root becomes the prefix "/1 " or "/2 " and
    // the rest of the key keeps its leading backslash.
    EXPECT_EQ(d.RegKeys, (std::vector<std::string>{"/1 \\Software\\Marvolent", "/2 \\Software\\M"}));
    ASSERT_EQ(d.RegValues.size(), 2u);
    // Each Value belongs to the last Key written before it; "|<DstPath>" has an empty name before
    // the bar, so the name stored is empty.
    EXPECT_EQ(d.RegValues[0].KeyIndex, 0);
    EXPECT_EQ(d.RegValues[0].Name, "");
    EXPECT_EQ(d.RegValues[0].Data, "<DstPath>");
    EXPECT_EQ(d.RegValues[1].KeyIndex, 1);
    EXPECT_EQ(d.RegValues[1].Data, "<int>$10");
    // The sum of every file the package installs: A.exe, 3 bytes of "abc", 11 bytes of the
    // uninstaller's "uninstaller", 4 bytes of "BMxx" and the 6-byte limpa.com.
    EXPECT_EQ(d.RequiredBytes, static_cast<std::int32_t>(kProgram.size()) + 3 + 11 + 4 + 6);
    // References are group,folder,file: A.exe is group 0, the root folder 0, and file 0 in the
    // sorted root list.
    EXPECT_EQ(d.StartFileRef, "0,0,0");
    // limpa.com lies in group 1, folder 1 ("sistema\\"), as that folder's only file.
    EXPECT_EQ(d.PreRemovalRef, "1,1,0");
    EXPECT_EQ(d.UninstallerName, "Purgex.exe");
    // The second shortcut asks for the desktop, so the offer is on and the index is 1, the
    // position of that shortcut in Links.
    EXPECT_EQ(d.OfferDesktopLink, 1);
    EXPECT_EQ(d.DesktopLinkIndex, 1);

    ASSERT_EQ(d.Links.size(), 2u);
    // x.bmp lies in folder 2, "dados\\imagens\\", of group 0, and is that folder's first file.
    EXPECT_EQ((std::vector<int>{d.Links[0].GroupIndex, d.Links[0].FolderIndex, d.Links[0].FileIndex}),
              (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(d.Links[0].SubFolder, "nono");
    EXPECT_EQ(d.Links[0].LinkName, "nono");
    // Without StartIn the flag is 0 and the stored defaults fill SubFolder and LinkName.
    EXPECT_EQ(d.Links[0].StartInFolder, 0);
    EXPECT_EQ((std::vector<int>{d.Links[1].GroupIndex, d.Links[1].FolderIndex, d.Links[1].FileIndex}),
              (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(d.Links[1].SubFolder, "Doc\\Extra");
    EXPECT_EQ(d.Links[1].LinkName, "Leia");
    EXPECT_EQ(d.Links[1].StartInFolder, 1);

    ASSERT_EQ(d.Groups.size(), 2u);
    const auto& g0 = d.Groups[0];
    EXPECT_EQ(g0.Locked, 0);
    EXPECT_EQ(g0.BaseFolder, "<Arquiv>+Marvolent\\A\xE7\xE3o");
    std::vector<std::string> texts;
    for (const auto& f : g0.Folders) texts.push_back(f.Text);
    // The root folder comes first with empty text, then each subfolder ending in a backslash;
    // "dados\\" is listed even though it holds only a folder, and the empty "vazio\\" is kept.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "dados\\", "dados\\imagens\\", "vazio\\"}));
    std::vector<std::string> rootNames;
    for (const auto& f : g0.Folders[0].Files) rootNames.push_back(f.Name);
    // Sorted without regard to case; the uninstaller comes last.
    EXPECT_EQ(rootNames, (std::vector<std::string>{"A.exe", "a\xE7\xE3o.txt", "Purgex.exe"}));
    EXPECT_EQ(g0.Folders[0].Files[0].Size, static_cast<std::int32_t>(kProgram.size()));
    // Local time, seconds rounded down to even.
    EXPECT_EQ(g0.Folders[0].Files[0].FileDate, zpkg::PackDosDateTime({2001, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(g0.Folders[3].Files.empty());
    const auto& g1 = d.Groups[1];
    EXPECT_EQ(g1.Locked, 1);
    EXPECT_EQ(g1.BaseFolder, "<SysDir>");
    // sys/ holds only the sistema folder, yet group 1 still has a root folder entry, with no
    // files.
    ASSERT_EQ(g1.Folders.size(), 2u);
    EXPECT_EQ(g1.Folders[0].Text, "");
    EXPECT_TRUE(g1.Folders[0].Files.empty());
    EXPECT_EQ(g1.Folders[1].Text, "sistema\\");

    // The installer image comes first, unchanged.
    const auto installer = Bytes("OUT/Instalar.exe");
    // The disc's installer is the staged image with the description appended; its first
    // kImage.size() bytes must be the image untouched.
    EXPECT_EQ(std::string(installer.begin(), installer.begin() + kImage.size()), kImage);
    // Every file where the installer looks for it: its folder + folder text + name.
    for (const auto& [disc, staged] : std::vector<std::pair<std::string, std::string>>{
             {"A.exe", "app/A.exe"},
             {"a\xC3\xA7\xC3\xA3o.txt", "app/a\xC3\xA7\xC3\xA3o.txt"},
             {"Purgex.exe", "dist/Purgex.exe"},
             {"dados/imagens/x.bmp", "app/dados/imagens/x.bmp"},
             {"sistema/limpa.com", "sys/sistema/limpa.com"}})
        EXPECT_EQ(Bytes("OUT/" + disc), Bytes(staged)) << disc;
    // An empty staged folder still appears on the disc, and stays empty.
    EXPECT_TRUE(fs::is_directory(P("OUT/vazio")));
    EXPECT_TRUE(fs::is_empty(P("OUT/vazio")));
    // The disc file keeps the staged file's modification time.
    EXPECT_EQ(fs::last_write_time(P("OUT/A.exe")), fs::last_write_time(P("app/A.exe")));
    // No temporary folder may remain after a successful build.
    EXPECT_TRUE(Leftovers().empty());
}

// Section names, keys and yes/no values are read without regard to case, spaces around "=" are
// dropped and "#" starts a comment too. There is no Installer line, yet the disc's installer is
// still written.
TEST_F(EmpacotarTest, DefaultsAndADemonstration) {
    Write("app/Leia-me.txt", "x");
    ASSERT_EQ(Build("[package]\n"
                    "displayname = Demo\n"
                    "demo = YES\n"
                    "programgroup = Marvolent\\Demo\n"
                    "revision = 7\n"
                    "# comments of both kinds\n"
                    "[GROUP]\n"
                    "basefolder = C:\\Demo\n"
                    "source = app\n"
                    "[shortcut]\n"
                    "target = leia-me.txt\n"),
              0)
        << err_;
    const zpkg::TDescription d = ReadDisc();
    EXPECT_EQ(d.DemoMode, 1);
    EXPECT_EQ(d.Revision, 7);
    EXPECT_EQ(d.GroupName, "Marvolent\\Demo");
    EXPECT_TRUE(d.RegKeys.empty());
    // Neither StartFile, BeforeRemoval nor Uninstaller is given, so their fields stay empty.
    EXPECT_EQ(d.StartFileRef, "");
    EXPECT_EQ(d.PreRemovalRef, "");
    EXPECT_EQ(d.UninstallerName, "");
    EXPECT_EQ(d.OfferDesktopLink, 0);
    EXPECT_EQ(d.DesktopLinkIndex, 0);
    ASSERT_EQ(d.Links.size(), 1u);
    // The target "leia-me.txt" is matched against the staged "Leia-me.txt" without regard to case.
    EXPECT_EQ(d.Links[0].FileIndex, 0);
    EXPECT_EQ(d.Links[0].SubFolder, "nono");
    EXPECT_EQ(d.Links[0].LinkName, "nono");
    // The only file is the one-byte Leia-me.txt; no uninstaller is added.
    EXPECT_EQ(d.RequiredBytes, 1);
}

// The installer gives folder texts and a base folder without a token their
// trailing backslash; with it they may reach 255 bytes exactly, and what the
// installer then reads still goes into the uninstall log.
TEST_F(EmpacotarTest, TextsThatJustFitWithTheirBackslash) {
    // 254 bytes of folder name plus the backslash the installer adds make exactly 255, the largest
    // length accepted.
    Write("app/" + std::string(254, 'd') + "/a.txt", "a");
    // "C:\\" is 3 bytes, so the base folder is 254, and 255 with its trailing backslash.
    const std::string base = "C:\\" + std::string(251, 'b');
    ASSERT_EQ(Build("[Package]\nDisplayName=T\nInstaller=dist/Instalar.exe\n[Group]\nBaseFolder=" + base +
                    "\nSource=app\n"),
              0)
        << err_;
    // The two callbacks answer the folder lookups ReadPackageData makes, with fixed paths so no
    // real system is asked.
    const zpkg::TFolderQueries queries{[] { return std::string("C:\\Program Files\\"); },
                                       [](int) { return std::string("C:\\WINDOWS"); }};
    zpkg::TPackageRecord rec;
    zpkg::TGroupList groups;
    // The disc is read back the way the installer reads it, then its groups are fed to the
    // uninstall log builder, which must accept the 255-byte texts too.
    ASSERT_TRUE(zpkg::ReadPackageData(Bytes("OUT/Instalar.exe"), rec, groups, queries));
    EXPECT_EQ(groups[0]->BaseFolder, base + "\\");
    EXPECT_EQ(groups[0]->Folders[1].Text, std::string(254, 'd') + "\\");
    zpkg::TLogSource source;
    source.Groups = &groups;
    EXPECT_TRUE(zpkg::BuildUninstallLog(source));
}

// Five lines before [Group]'s Source (line 6 with no extra package lines):
// the expected messages count on it.
std::string SmallManifest(const std::string& packageLines, const std::string& rest) {
    return "[Package]\nDisplayName=T\nInstaller=dist/Instalar.exe\n" + packageLines +
           "[Group]\nBaseFolder=<Arquiv>+T\nSource=app\n" + rest;
}

// One refused manifest: the lines added to it, the message expected after "m.manifest:", and an
// optional step run after Restage to change the staged files.
struct TErrorCase {
    const char* Title;
    std::string PackageLines;
    std::string Rest;
    // The line number here counts the manifest's lines as SmallManifest lays them out.
    std::string Message;  // after "m.manifest:"
    std::function<void(EmpacotarTest&)> Stage = nullptr;
};

TEST_F(EmpacotarTest, RefusesWithFileAndLineAndWritesNothing) {
    std::string manyKeys = "[Registry]\n";
    std::string manyValues = "[Registry]\nKey=HKCU\\K\n";
    for (int i = 0; i < 256; ++i) {
        manyKeys += "Key=HKCU\\K" + std::to_string(i) + "\n";
        manyValues += "Value=V" + std::to_string(i) + "|x\n";
    }
    // Each case builds a manifest that fails one check. In "text over 255 bytes", 254 x's and two
    // ç's, each one byte in code page 1252, make 256 bytes.
    const std::vector<TErrorCase> cases = {
        {"unknown key", "Foo=1\n", "", "4: unknown key \"Foo\" in [Package]"},
        {"unknown section", "", "[Files]\n", "7: unknown section [Files]"},
        {"key twice", "displayname=U\n", "", "4: \"displayname\" given twice in [Package] (first on line 2)"},
        {"bad yes/no", "Demo=maybe\n", "", "4: Demo must be yes or no"},
        {"group without source", "", "[Group]\nBaseFolder=<WinDir>\n", "7: [Group] needs Source"},
        {"relative base folder", "", "[Group]\nBaseFolder=Marvolent\nSource=app\n", "8: BaseFolder \"Marvolent\""},
        {"token inside the base folder", "", "[Group]\nBaseFolder=C:\\<WinDir>+x\nSource=app\n", "8: BaseFolder"},
        {"missing staged folder", "", "[Group]\nBaseFolder=<WinDir>+x\nSource=nowhere\n", "9: staged folder"},
        {"missing uninstaller", "Uninstaller=dist/Nada.exe\n", "", "4: file \""},
        {"missing installer", "", "", "3: installer program", [](EmpacotarTest& t) {
             fs::remove(t.P("dist/Instalar.exe"));
         }},
        {"text over 255 bytes", "ProgramGroup=" + std::string(254, 'x') + "\xC3\xA7\xC3\xA7\n", "",
         "4: ProgramGroup: the text is 256 bytes long"},
        {"text outside code page 1252", "ProgramGroup=\xE6\x97\xA5\n", "", "4: ProgramGroup: \""},
        {"base folder passing 255 bytes with the backslash the installer adds", "",
         "[Group]\nBaseFolder=C:\\" + std::string(252, 'b') + "\nSource=sys\n",
         "8: BaseFolder: with the backslash the installer adds, the text is 256 bytes long"},
        {"folder text passing 255 bytes with its backslash", "", "",
         "6: staged folder \"" + P("app/" + std::string(255, 'd')).string() + "\" is nested too deep",
         [](EmpacotarTest& t) { fs::create_directories(t.P("app/" + std::string(255, 'd'))); }},
        {"staged name outside code page 1252", "", "", "6: staged name \"", [](EmpacotarTest& t) {
             // A name the build cannot store in code page 1252; it is reported against the Source
             // line.
             t.Write("app/\xE6\x97\xA5.txt", "x");
         }},
        {"start file not in the package", "StartFile=dados\\nada.exe\n", "",
         "4: StartFile \"dados\\nada.exe\" is not a file of the package"},
        {"shortcut target not in the package", "", "[Shortcut]\nTarget=Nada.exe\n", "8: Target \"Nada.exe\""},
        {"second group in the disc root", "", "[Group]\nBaseFolder=<WinDir>\nSource=sys\n",
         "9: group 2 would share the disc root with group 1 (line 6)", [](EmpacotarTest& t) {
             t.Write("sys/b.txt", "b");
         }},
        {"second group in the same subfolder", "", "[Group]\nBaseFolder=<WinDir>\nSource=sys\n",
         "9: group 2 would share \"Dados\" with group 1 (line 6)", [](EmpacotarTest& t) {
             // app/dados and sys/Dados differ only in case, so both groups would write into the
             // same disc folder.
             t.Write("app/dados/a.txt", "a");
             fs::create_directories(t.P("sys/Dados"));
         }},
        {"file and folder at one disc path", "", "[Group]\nBaseFolder=<WinDir>\nSource=sys\n",
         "9: disc path \"dados\" is taken twice", [](EmpacotarTest& t) {
             // A file and a folder of one name, from two groups, would need the same path on the
             // disc.
             t.Write("app/dados", "a file");
             fs::create_directories(t.P("sys/dados"));
         }},
        {"names differing in case", "", "", "6: disc path \"leia.txt\" is taken twice", [](EmpacotarTest& t) {
             // LEIA.txt and the staged leia.txt differ only in case and would land on one disc
             // path.
             t.Write("app/LEIA.txt", "1");
         }},
        {"staged file named like the installer", "", "", "3: disc path \"instalar.EXE\" is taken twice",
         [](EmpacotarTest& t) { t.Write("app/instalar.EXE", "1"); }},
        {"uninstaller beside a staged namesake", "Uninstaller={dist}/Purgex.exe\n", "",
         "4: the first group's staged folder holds \"purgex.exe\"", [](EmpacotarTest& t) {
             // The uninstaller goes into the first group's root, where this staged file of the
             // same name in other case already lies.
             t.Write("app/purgex.exe", "1");
         }},
        {"subfolder leaving the group", "", "[Shortcut]\nTarget=leia.txt\nSubFolder=..\\..\\x\n",
         "9: SubFolder \"..\\..\\x\" would leave the program group"},
        {"name with a colon", "", "[Shortcut]\nTarget=leia.txt\nName=C:x\n", "9: Name \"C:x\""},
        {"name with a backslash", "", "[Shortcut]\nTarget=leia.txt\nName=a\\b\n", "9: Name \"a\\b\" must not hold"},
        {"two desktop shortcuts", "",
         "[Shortcut]\nTarget=leia.txt\nDesktop=yes\n[Shortcut]\nTarget=leia.txt\nDesktop=yes\n",
         "10: a second desktop shortcut (the first is on line 7)"},
        {"256 registry keys", "", manyKeys, "263: more than 255 registry keys"},
        {"256 registry values", "", manyValues, "264: more than 255 registry values"},
        {"bad registry root", "", "[Registry]\nKey=HKXX\\Software\n", "8: bad registry root \"HKXX\""},
        {"value before any key", "", "[Registry]\nValue=a|b\n", "8: Value before any Key"},
        {"value without a bar", "", "[Registry]\nKey=HKU\\x\nValue=ab\n", "9: Value must be written Name|Data"},
        {"int data not an integer", "", "[Registry]\nKey=HKU\\x\nValue=a|<int>12z\n",
         "9: <int> data \"12z\" is not an integer"},
        {"file over 2 GB", "", "", "6: file \"", [](EmpacotarTest& t) {
             // The file is sized to 2^31 bytes, one more than the largest 32-bit signed size the
             // description stores.
             std::ofstream(t.P("app/big.bin"));
             fs::resize_file(t.P("app/big.bin"), 0x80000000ULL);  // sparse: no disk space taken
         }},
        {"package over 2 GB", "", "", "1: the package files add up to 2147483651 bytes", [](EmpacotarTest& t) {
             std::ofstream(t.P("app/big1.bin"));
             fs::resize_file(t.P("app/big1.bin"), 0x7FFFFFFFULL);
         }},
    };
    // Every case is built from freshly staged files and must fail with exit code 1, its message
    // after the manifest path, nothing on standard output, no OUT folder and no temporary folder
    // left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        Restage(c.Stage);
        EXPECT_EQ(Build(SmallManifest(c.PackageLines, c.Rest)), 1);
        EXPECT_THAT(err_, HasSubstr(P("m.manifest").string() + ":" + c.Message));
        EXPECT_EQ(out_, "");
        EXPECT_FALSE(fs::exists(P("OUT")));
        EXPECT_TRUE(Leftovers().empty());
    }
}

// The output folder is replaced only when it is empty or already holds a disc; any other content
// must make the build refuse and touch nothing.
TEST_F(EmpacotarTest, ReplacesOnlyAnEmptyFolderOrAPreviousDisc) {
    Write("app/leia.txt", "leia");
    const std::string manifest = SmallManifest("", "");

    // An empty folder is taken.
    fs::create_directories(P("OUT"));
    // An existing but empty OUT is accepted as the output folder.
    ASSERT_EQ(Build(manifest), 0) << err_;
    // A previous disc is replaced whole: what only the old disc held goes.
    Write("OUT/stale.txt", "old");
    Write("app/novo.txt", "new");
    ASSERT_EQ(Build(manifest), 0) << err_;
    EXPECT_FALSE(fs::exists(P("OUT/stale.txt")));
    EXPECT_TRUE(fs::exists(P("OUT/novo.txt")));
    EXPECT_TRUE(Leftovers().empty());

    // Anything else stays as it was.
    struct {
        const char* Title;
        // When set, a good disc is built into OUT first and Stage then alters it.
        bool PreviousDisc;  // OUT holds a disc before Stage runs
        std::function<void()> Stage;
        std::string Manifest;
        const char* OutDir;
        std::string Message;
    } const refusals[] = {
        {"a folder of other files", false, [&] { Write("OUT/mine.txt", "keep"); }, manifest, "OUT",
         "is neither empty nor a previous disc"},
        {"a program without a description", false, [&] { Write("OUT/Instalar.exe", "MZ plain"); }, manifest, "OUT",
         "is neither empty nor a previous disc"},
        {"a file", false, [&] { Write("OUT", "keep"); }, manifest, "OUT", "exists and is not a folder"},
        {"a previous disc the manifest reads from", true, [&] { Write("OUT/Purgex.exe", "old"); },
         SmallManifest("Uninstaller=OUT/Purgex.exe\n", ""), "OUT",
         "m.manifest:4: \"" + P("OUT/Purgex.exe").string() + "\" lies inside the output folder"},
        {"a staged folder around it", false, [] {}, manifest, "app/OUT", "m.manifest:6: the output folder"},
    };
    // Each case starts from no OUT, optionally a fresh disc, then its own staging; the snapshot
    // taken just before the run must equal the one after, so nothing in the scratch folder, OUT
    // included, was changed.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.Title);
        fs::remove_all(P("OUT"));
        if (r.PreviousDisc) {
            ASSERT_EQ(Build(manifest), 0) << err_;
        }
        r.Stage();
        // The manifest is rewritten here rather than through Build, so the snapshot is taken after
        // it exists and before the refused run.
        Write("m.manifest", r.Manifest);
        const auto before = Snapshot();
        EXPECT_EQ(Run({"build", P("m.manifest").string(), P(r.OutDir).string()}), 1);
        EXPECT_THAT(err_, HasSubstr(r.Message));
        EXPECT_EQ(Snapshot(), before);
    }
}

// Builds a disc, writes an uninstall log by hand, and checks that both dump commands print JSON
// and reject a file cut short.
TEST_F(EmpacotarTest, DumpsADiscAndALogAndRefusesDamage) {
    Write("app/A\xC3\xA7\xC3\xA3o.txt", "\"q\"");
    // The data after the bar is a\"b, so the JSON dump must escape both the backslash and the
    // quote.
    ASSERT_EQ(Build(SmallManifest("", "[Registry]\nKey=HKCU\\S\nValue=Tab|a\\\"b\n")), 0) << err_;
    ASSERT_EQ(Run({"dump", P("OUT/Instalar.exe").string()}), 0) << err_;
    EXPECT_THAT(out_, HasSubstr("\n  \"DisplayName\": \"T\",\n"));
    EXPECT_THAT(out_, HasSubstr("\"GroupName\": \"nono\""));
    // The name is stored in code page 1252 but the dump prints it as UTF-8.
    EXPECT_THAT(out_, HasSubstr("\"Name\": \"A\xC3\xA7\xC3\xA3o.txt\""));
    EXPECT_THAT(out_, HasSubstr("\"Data\": \"a\\\\\\\"b\""));
    EXPECT_THAT(out_, HasSubstr("\"RegKeys\": [\n    \"/1 \\\\S\"\n  ],"));

    zpkg::TZGrupo group;
    // The base folder is given already in code page 1252 bytes, as a read disc would hold it; the
    // dump prints it back in UTF-8.
    group.BaseFolder = "C:\\A\xE7\xE3o\\";
    group.AddFolder("", 1);
    // The file's packed date is checked below as the readable text the dump prints beside it.
    group.FileLists[0]->AddFile("x.txt", 3, 0x5A8C6000);
    zpkg::TGroupList groups;
    groups.push_back(std::make_unique<zpkg::TZGrupo>(std::move(group)));
    zpkg::TLogSource source;
    source.DisplayName = "A\xE7\xE3o";
    source.RegKeys = {"/1 \\S"};
    source.RegKeyLevels = {1};
    // "0,0,0" points at x.txt, the first file of the one folder of the one group, so the dump
    // resolves it to the base folder plus that name.
    source.PreRemovalRef = "0,0,0";
    source.Groups = &groups;
    // The result is tested for truth and then dereferenced for data() and size(), so an empty
    // result means the log could not be built.
    const auto log = zpkg::BuildUninstallLog(source);
    ASSERT_TRUE(log);
    std::ofstream(P("x.und"), std::ios::binary).write(reinterpret_cast<const char*>(log->data()),
                                                      static_cast<std::streamsize>(log->size()));
    ASSERT_EQ(Run({"dump-log", P("x.und").string()}), 0) << err_;
    EXPECT_THAT(out_, HasSubstr("\"FantaName\": \"A\xC3\xA7\xC3\xA3o\""));
    // The dump keeps the stored key line and adds its readable form, with "/1 " spelt out as
    // HKEY_CURRENT_USER.
    EXPECT_THAT(out_, HasSubstr("{\n      \"Levels\": 1,\n      \"Line\": \"/1 \\\\S\",\n      \"KeyName\": "
                                "\"HKEY_CURRENT_USER\\\\S\"\n    }"));
    EXPECT_THAT(out_, HasSubstr("\"FileDateText\": \"2025-04-12 12:00:00\""));
    EXPECT_THAT(out_, HasSubstr("\"PreRemovalRef\": \"0,0,0\",\n  \"PreRemovalPath\": \"C:\\\\A\xC3\xA7\xC3\xA3o\\\\x.txt\""));
    EXPECT_THAT(out_, HasSubstr("\"BaseFolder\": \"C:\\\\A\xC3\xA7\xC3\xA3o\\\\\""));
    EXPECT_THAT(out_, HasSubstr("\"Created\": 1"));

    // One byte short: the trailer no longer points at a description, the log ends inside a field.
    for (const auto& [command, file] : std::vector<std::pair<std::string, std::string>>{
             {"dump", "OUT/Instalar.exe"}, {"dump-log", "x.und"}}) {
        SCOPED_TRACE(command);
        // Dropping one byte breaks both files: the disc's trailer no longer leads to its
        // description and the log ends inside a field. Each dump must then fail with exit code 1,
        // print nothing on standard output, and name the file in its error.
        fs::resize_file(P(file), fs::file_size(P(file)) - 1);
        EXPECT_EQ(Run({command, P(file).string()}), 1);
        EXPECT_EQ(out_, "");
        EXPECT_THAT(err_, HasSubstr(P(file).string() + ": "));
    }
    // A file that does not exist gives exit code 1 and a "cannot read" message.
    EXPECT_EQ(Run({"dump", P("nothing.exe").string()}), 1);
    EXPECT_THAT(err_, HasSubstr("cannot read"));
}

// Each argument list is wrong in a different way: none at all, a missing OUTDIR, a missing file,
// an unknown command and an extra argument; each must exit with code 2 and print the usage.
TEST_F(EmpacotarTest, WrongCommandLinePrintsUsage) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"build", "m.manifest"}, {"dump"}, {"pack", "a", "b"}, {"dump-log", "a", "b"}}) {
        EXPECT_EQ(Run(args), 2);
        EXPECT_THAT(err_, HasSubstr("usage: empacotar build MANIFEST OUTDIR"));
    }
}

} // namespace

namespace {

// What would build and then fail on the installing machine is refused at
// build time, with the line and what to write instead.
TEST_F(EmpacotarTest, RefusesWhatWouldFailWhenInstalling) {
    const std::string group2 = "[Group]\nSource=sys\nBaseFolder=";  // BaseFolder on line 9
    // Each case would build a disc that fails only on the installing machine; the messages name
    // the manifest line and, where one exists, the text to write instead.
    const std::vector<TErrorCase> cases = {
        {"base folder with slashes", "", group2 + "C:/Programas/App\n",
         "9: BaseFolder \"C:/Programas/App\" uses \"/\"; folders on the installing machine are separated by "
         "backslashes: write \"C:\\Programas\\App\""},
        {"base folder with a character Windows refuses", "", group2 + "<Arquiv>+Meu*App\n",
         "9: BaseFolder \"<Arquiv>+Meu*App\" holds \"*\""},
        {"base folder through a device", "", group2 + "C:\\App\\con.txt\\x\n",
         "9: BaseFolder \"C:\\App\\con.txt\\x\" holds a name Windows keeps for a device"},
        {"staged device name", "", "", "6: staged name \"" + P("app/Aux.txt").string() + "\" is a name Windows keeps",
         [](EmpacotarTest& t) { t.Write("app/Aux.txt", "x"); }},
        {"staged device folder", "", "", "6: staged name \"" + P("app/LPT9").string() + "\" is a name Windows keeps",
         [](EmpacotarTest& t) { t.Write("app/LPT9/x.txt", "x"); }},
        {"subfolder with slashes", "", "[Shortcut]\nTarget=leia.txt\nSubFolder=Docs/Mais\n",
         "9: SubFolder \"Docs/Mais\" uses \"/\""},
        {"program group with slashes", "ProgramGroup=Marvolent/App\n", "", "4: ProgramGroup \"Marvolent/App\" uses"},
        {"shortcut named like a device", "", "[Shortcut]\nTarget=leia.txt\nName=prn\n",
         "9: Name \"prn\" holds a name Windows keeps for a device"},
        {"data token in the wrong case", "", "[Registry]\nKey=HKCU\\x\nValue=a|<Int>5\n",
         "9: \"<Int>\" is not a data token; the tokens are <HostDrive>, <DstPath>"},
        {"misspelt data token", "", "[Registry]\nKey=HKCU\\x\nValue=a|<dword>5\n", "9: \"<dword>\" is not a data token"},
        {"token in lower case", "", "[Registry]\nKey=HKCU\\x\nValue=a|<hostdrive>\n", "9: \"<hostdrive>\" is not"},
        {"escaped text that is still a token", "", "[Registry]\nKey=HKCU\\x\nValue=a|<<int>5\n",
         "9: \"<<int>5\" would still be read as the token <int>"},
        {"text as installer", "", "", "3: installer program \"" + P("dist/Instalar.exe").string() + "\" is not the installer",
         [](EmpacotarTest& t) { t.Write("dist/Instalar.exe", "MZ but only text"); }},
        {"another program as installer", "", "", "3: installer program", [](EmpacotarTest& t) {
             // Same machine and program kind as the real installer, but naming itself differently.
             t.Write("dist/Instalar.exe", Text(progimg::MakePeImage(0x14C, 2, "Editor Marvolent")));
         }},
        {"console installer", "", "", "3: installer program", [](EmpacotarTest& t) {
             // As the title says, a console program rather than a windowed one.
             t.Write("dist/Instalar.exe", Text(progimg::MakePeImage(0x14C, 3, "Instalador Marvolent")));
         }},
        {"64-bit installer", "", "", "3: installer program", [](EmpacotarTest& t) {
             // A 64-bit image with the installer's own name.
             t.Write("dist/Instalar.exe", Text(progimg::MakePeImage(0x8664, 2, "Instalador Marvolent")));
         }},
        {"text as start file", "StartFile=leia.txt\n", "",
         "4: StartFile \"leia.txt\" is not a program Windows can start: it is not a .exe or .com file"},
        {"text named .exe as start file", "StartFile=leia.exe\n", "", "4: StartFile \"leia.exe\" is not a program",
         [](EmpacotarTest& t) { t.Write("app/leia.exe", "leia"); }},
        {"64-bit start file", "StartFile=x64.exe\n", "", "4: StartFile \"x64.exe\" is not a program",
         [](EmpacotarTest& t) { t.Write("app/x64.exe", Text(progimg::MakePeImage(0x8664))); }},
        {"library before removal", "BeforeRemoval=lib.dll\n", "", "4: BeforeRemoval \"lib.dll\" is not a program",
         [](EmpacotarTest& t) { t.Write("app/lib.dll", Text(progimg::MakePeImage())); }},
        {"uninstaller and another group at the disc root", "Uninstaller={dist}/Purgex.exe\n", group2 + "<WinDir>\n",
         "9: group 2 has files at the disc root, where the uninstaller (line 4) lies as a file of the first group",
         [](EmpacotarTest& t) {
             // leia.txt moves into docs/, so the first group's root holds only the uninstaller,
             // while b.txt gives group 2 files at that same root.
             fs::remove(t.P("app/leia.txt"));
             t.Write("app/docs/leia.txt", "leia");
             t.Write("sys/b.txt", "b");
         }},
    };
    // Besides the message, every refusal must end with the summary of one error and no warnings,
    // and leave no OUT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        Restage(c.Stage);
        EXPECT_EQ(Build(SmallManifest(c.PackageLines, c.Rest)), 1);
        EXPECT_THAT(err_, HasSubstr(P("m.manifest").string() + ":" + c.Message));
        EXPECT_THAT(err_, HasSubstr("1 error, 0 warnings; nothing was written"));
        EXPECT_FALSE(fs::exists(P("OUT")));
    }
}

// "<<" at the start of data stores a single "<" and is not read as a token, while "<" elsewhere is
// kept as is. Each of the four program kinds is accepted as StartFile, each build replacing the
// previous disc in OUT.
TEST_F(EmpacotarTest, AcceptsEscapedTextAndEveryKindOfStartableProgram) {
    Write("app/dos.exe", Text(MakeDosImage()));
    Write("app/win16.exe", Text(MakeNeImage()));
    Write("app/win32.EXE", Text(progimg::MakePeImage(0x14C, 3)));
    // A .com file with no header is accepted as a startable program.
    Write("app/plain.com", "\xB4\x4C\xCD\x21");
    for (const std::string program : {"dos.exe", "win16.exe", "win32.EXE", "plain.com"}) {
        SCOPED_TRACE(program);
        ASSERT_EQ(Build(SmallManifest("StartFile=" + program + "\nBeforeRemoval=dos.exe\n",
                                      "[Registry]\nKey=HKCU\\x\nValue=Nota|<<b>negrito</b>\nValue=Lt|a<b\n")),
                  0)
            << err_;
        const auto d = ReadDisc();
        EXPECT_EQ(d.RegValues[0].Data, "<b>negrito</b>");
        EXPECT_EQ(d.RegValues[1].Data, "a<b");
    }
}

// Every mistake of one run is reported together, in the order of the
// manifest's lines whatever check finds it, and nothing is written.
TEST_F(EmpacotarTest, ReportsEveryMistakeOfARunInLineOrder) {
    Write("app/leia.txt", "leia");
    Write("app/CON.txt", "x");
    ASSERT_EQ(Build("[Package]\n"              // 1
                    "DisplayName=\"T\"\n"      // 2: a warning
                    "StartFile=nada.exe\n"     // 3: found when the files are known
                    "Installer=dist/Instalar.exe\n"
                    "Demo=talvez\n"            // 5
                    "[Group]\n"                // 6
                    "BaseFolder=C:/T\n"        // 7
                    "Source=app\n"             // 8: CON.txt
                    "[Registry]\n"             // 9
                    "Key=HKCU\\x\n"            // 10
                    "Value=a|<dword>1\n"       // 11
                    "[Shortcut]\n"             // 12
                    "Target=leia.txt\n"        // 13
                    "Name=Leia\n"              // 14
                    "[Arquivos]\n"),           // 15
              1);
    const std::string m = P("m.manifest").string();
    EXPECT_EQ(err_, m + ":2: warning: DisplayName: the quotes are kept as part of the value; write it without them\n" +
                        m + ":3: StartFile \"nada.exe\" is not a file of the package (write its path on the disc, e.g. "
                        "dados\\leia.txt)\n" +
                        m + ":5: Demo must be yes or no, not \"talvez\"\n" + m +
                        ":7: BaseFolder \"C:/T\" uses \"/\"; folders on the installing machine are separated by "
                        "backslashes: write \"C:\\T\"\n" +
                        m + ":8: staged name \"" + P("app/CON.txt").string() +
                        "\" is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any "
                        "extension); rename it\n" +
                        m + ":11: \"<dword>\" is not a data token; the tokens are <HostDrive>, <DstPath>, "
                        "<DstPath>+subfolder, <int>number and <bol>true or false, spelt exactly so (to store a text "
                        "that begins with \"<\", write \"<<\")\n" +
                        m + ":15: unknown section [Arquivos] (sections are [Package], [Group], [Registry] and "
                        "[Shortcut])\n" +
                        m + ": 6 errors, 1 warning; nothing was written\n");
    EXPECT_EQ(out_, "");
    EXPECT_FALSE(fs::exists(P("OUT")));
    EXPECT_TRUE(Leftovers().empty());
}

// Warnings do not stop the build, unless --strict is given.
TEST_F(EmpacotarTest, WarningsStopTheBuildOnlyWhenStrict) {
    struct TCase {
        const char* Title;
        std::string PackageLines, Rest, Message;  // the message after "m.manifest:"
        std::function<void(EmpacotarTest&)> Stage = nullptr;
    };
    // Each case makes a manifest that builds with exactly one warning. The last case stages
    // sys/s/x.txt so group 2 has a file and does not add an empty-group warning.
    const std::vector<TCase> cases = {
        {"thumbnails", "", "", "6: warning: \"" + P("app/docs/Thumbs.db").string() + "\" is seldom meant to ship",
         [](EmpacotarTest& t) { t.Write("app/docs/Thumbs.db", "x"); }},
        {"finder data", "", "", "6: warning: \"" + P("app/.DS_Store").string() + "\" is seldom meant to ship",
         [](EmpacotarTest& t) { t.Write("app/.DS_Store", "x"); }},
        {"editor backup", "", "", "6: warning: \"" + P("app/leia.txt~").string() + "\" is seldom meant to ship",
         [](EmpacotarTest& t) { t.Write("app/leia.txt~", "x"); }},
        {"version control kept", "", "KeepVersionControl=yes\n",
         "6: warning: \"" + P("app/.svn").string() + "\" is seldom meant to ship",
         [](EmpacotarTest& t) { t.Write("app/.svn/entries", "x"); }},
        {"two shortcuts of one name", "", "[Shortcut]\nTarget=leia.txt\n[Shortcut]\nTarget=dados\\Leia.txt\n",
         "9: warning: this shortcut and the one on line 7 are both named \"Leia\" in the program group; the "
         "installer then names the later one \"Leia1\"",
         [](EmpacotarTest& t) { t.Write("app/dados/Leia.txt", "x"); }},
        {"a file linked from outside", "", "", "6: warning: \"" + P("app/fora.txt").string() + "\" is a link to a file outside",
         [](EmpacotarTest& t) {
             t.Write("fora.txt", "x");
             fs::create_symlink(t.P("fora.txt"), t.P("app/fora.txt"));
         }},
        {"an empty group", "", "[Group]\nBaseFolder=C:\\Vazio\nSource=sys\n", "7: warning: the group has no files",
         [](EmpacotarTest& t) { fs::create_directories(t.P("sys/vazio")); }},
        {"quotes around a value", "", "[Registry]\nKey=HKCU\\x\nValue=a|\"b\"\n",
         "9: warning: Value: the quotes are kept as part of the value"},
        {"a comment after a value", "", "[Registry]\nKey=HKCU\\x\nValue=a|b ; the default\n",
         "9: warning: Value: \";\" starts a comment only at the start of a line; here \"; the default\" is part of "
         "the value"},
        {"a folder of Windows joined to a name", "", "[Group]\nBaseFolder=<WinDir>+Fontes\nSource=sys\n",
         "8: warning: BaseFolder \"<WinDir>+Fontes\" joins \"Fontes\" to the folder's own name",
         [](EmpacotarTest& t) { t.Write("sys/s/x.txt", "x"); }},
    };
    // Each case starts from clean app/, sys/ and OUT and from no fora.txt, which only the symlink
    // case creates.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Title);
        fs::remove_all(P("app"));
        fs::remove_all(P("sys"));
        fs::remove_all(P("OUT"));
        fs::remove(P("fora.txt"));
        Write("app/leia.txt", "leia");
        if (c.Stage) c.Stage(*this);
        const std::string manifest = SmallManifest(c.PackageLines, c.Rest);
        EXPECT_EQ(Build(manifest), 0) << err_;
        EXPECT_THAT(err_, HasSubstr(P("m.manifest").string() + ":" + c.Message));
        // Exactly one line on standard error: the expected warning and nothing else.
        EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
        EXPECT_THAT(out_, HasSubstr("; 0 errors, 1 warning\n"));
        EXPECT_TRUE(fs::exists(P("OUT/Instalar.exe")));

        // OUT is removed so the strict run can be shown to write nothing at all.
        fs::remove_all(P("OUT"));
        EXPECT_EQ(Run({"build", "--strict", P("m.manifest").string(), P("OUT").string()}), 1);
        EXPECT_THAT(err_, HasSubstr(": 0 errors, 1 warning (--strict: warnings stop the build); nothing was written\n"));
        EXPECT_FALSE(fs::exists(P("OUT")));
    }
}

// Patterns are matched without regard to case and with either slash: *.tmp catches final.TMP and
// Notas.tmp, docs/rascunhos drops a whole folder, SRC\\*.OBJ catches src/main.obj. Version control
// files are dropped unless asked for.
TEST_F(EmpacotarTest, ExclusionsAndVersionControlChooseTheFiles) {
    for (const char* file : {"leia.txt", ".git/config", ".gitignore", "src/.svn/entries", "src/main.obj",
                             "src/main.c", "docs/rascunhos/a.txt", "docs/final.txt", "docs/final.TMP", "Notas.tmp"})
        Write(std::string("app/") + file, "x");
    ASSERT_EQ(Build(SmallManifest("", "Exclude=*.tmp\nExclude=docs/rascunhos\nExclude=SRC\\*.OBJ\n")), 0) << err_;
    EXPECT_EQ(err_, "");
    std::vector<std::string> paths;
    const auto d = ReadDisc();
    for (const auto& folder : d.Groups[0].Folders)
        for (const auto& f : folder.Files) paths.push_back(folder.Text + f.Name);
    // Folders come in order, root first, so the kept paths appear as the root file, then docs\\,
    // then src\\.
    EXPECT_EQ(paths, (std::vector<std::string>{"leia.txt", "docs\\final.txt", "src\\main.c"}));
    EXPECT_FALSE(fs::exists(P("OUT/.git")));

    // Kept on request, with a warning for each.
    ASSERT_EQ(Build(SmallManifest("", "KeepVersionControl=yes\n")), 0) << err_;
    EXPECT_TRUE(fs::exists(P("OUT/.git/config")));
    EXPECT_TRUE(fs::exists(P("OUT/src/.svn/entries")));
    EXPECT_THAT(out_, HasSubstr("0 errors, 3 warnings"));
}

TEST_F(EmpacotarTest, ListsWhatTheDiscInstallsAndDumpsItReadably) {
    Write("app/A.exe", kProgram);
    Write("app/a\xC3\xA7\xC3\xA3o.txt", "abc");
    Write("app/dados/imagens/x.bmp", "BMxx");
    Write("sys/sistema/limpa.com", "\xB4\x4C\xCD\x21!!");
    Touch("app/A.exe", {2001, 2, 3, 4, 5, 7});
    ASSERT_EQ(Build(kFullManifest), 0) << err_;
    // The listing on standard output shows per folder counts, shortcuts, registry entries, the
    // start file, the file run before removal and the uninstaller. A shortcut with no Name is
    // listed under its target's name without extension, here "x".
    for (const std::string& line : std::vector<std::string>
         {"group 1: <Arquiv>+Marvolent\\A\xC3\xA7\xC3\xA3o\n", "  (top folder)    3 files, ",
          "  dados\\imagens\\  1 file, 4 bytes\n", "group 2: <SysDir>\n", "  sistema\\        1 file, 6 bytes\n",
          "shortcuts in the program group \"A\xC3\xA7\xC3\xA3o Marvolent\":\n",
          "  Doc\\Extra\\Leia -> <Arquiv>+Marvolent\\A\xC3\xA7\xC3\xA3o\\a\xC3\xA7\xC3\xA3o.txt, starts in its folder, "
          "also on the desktop\n",
          "registry:\n  HKEY_CURRENT_USER\\Software\\Marvolent\n    (default) = <DstPath>\n"
          "  HKEY_LOCAL_MACHINE\\Software\\M\n    N = <int>$10\n",
          "start file: <Arquiv>+Marvolent\\A\xC3\xA7\xC3\xA3o\\A.exe\n",
          "before removal: <SysDir>\\sistema\\limpa.com\n", "uninstaller: Purgex.exe\n",
          "  x -> <Arquiv>+Marvolent\\A\xC3\xA7\xC3\xA3o\\dados\\imagens\\x.bmp\n",
          "disc written to " + P("OUT").string() + ": 5 files, "})
        EXPECT_THAT(out_, HasSubstr(line));
    // --quiet may follow the positional arguments and leaves only the final "disc written to"
    // line.
    EXPECT_EQ(Run({"build", P("m.manifest").string(), P("OUT").string(), "--quiet"}), 0) << err_;
    EXPECT_EQ(out_.rfind("disc written to ", 0), 0u) << out_;
    EXPECT_EQ(std::count(out_.begin(), out_.end(), '\n'), 1);

    // The stored fields stay, each with a readable companion.
    ASSERT_EQ(Run({"dump", P("OUT/Instalar.exe").string()}), 0) << err_;
    // The dump keeps each stored field and places a readable companion right after it: a date
    // text, a resolved path or a full registry key name.
    for (const std::string& field : std::vector<std::string>
         {"\"FileDate\": " + std::to_string(zpkg::PackDosDateTime({2001, 2, 3, 4, 5, 6})) +
              ",\n              \"FileDateText\": \"2001-02-03 04:05:06\"",
          std::string("\"StartFileRef\": \"0,0,0\",\n  \"StartFilePath\": \"<Arquiv>+Marvolent\\\\A\xC3\xA7\xC3\xA3o\\\\A.exe\""),
          std::string("\"PreRemovalRef\": \"1,1,0\",\n  \"PreRemovalPath\": \"<SysDir>\\\\sistema\\\\limpa.com\""),
          std::string("\"RegKeyNames\": [\n    \"HKEY_CURRENT_USER\\\\Software\\\\Marvolent\",\n"
                      "    \"HKEY_LOCAL_MACHINE\\\\Software\\\\M\"\n  ]"),
          std::string("\"Key\": 1,\n      \"KeyName\": \"HKEY_LOCAL_MACHINE\\\\Software\\\\M\""),
          std::string("\"FileIndex\": 0,\n      \"TargetPath\": \"<Arquiv>+Marvolent\\\\A\xC3\xA7\xC3\xA3o\\\\dados\\\\imagens\\\\x.bmp\"")})
        EXPECT_THAT(out_, HasSubstr(field));
}

// Help and version succeed with exit code 0; an unknown option gives exit code 2.
TEST_F(EmpacotarTest, HelpAndVersionSucceed) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_THAT(out_, HasSubstr("usage: empacotar build MANIFEST OUTDIR"));
    EXPECT_EQ(err_, "");
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(out_.rfind("empacotar ", 0), 0u);
    EXPECT_EQ(Run({"build", "--fast", "m", "o"}), 2);
    EXPECT_THAT(err_, HasSubstr("unknown option --fast"));
}

#ifdef ZTEST_EMPACOTAR
// Ctrl-C while the disc is written: the real program removes its temporary
// folder and says so; the folders an earlier interrupted build left behind
// are removed by the next build.
TEST_F(EmpacotarTest, AnInterruptedBuildLeavesNothingBehind) {
    // 4000 files of 4096 bytes give the real program enough to copy that it can be interrupted
    // mid-write.
    for (int i = 0; i < 4000; ++i) Write("app/f" + std::to_string(i) + ".txt", std::string(4096, 'x'));
    Write("m.manifest", SmallManifest("", ""));
    // The child discards its output and runs the real program at the ZTEST_EMPACOTAR path; exit
    // code 127 reports that it could not be started.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(ZTEST_EMPACOTAR, ZTEST_EMPACOTAR, "build", P("m.manifest").c_str(), P("OUT").c_str(), nullptr);
        _exit(127);
    }
    // The program writes into OUT.tmp-<its pid> before the disc takes its final name, so the
    // folder's appearance means writing has begun.
    const fs::path temp = P("OUT.tmp-" + std::to_string(child));
    // Polls up to 20000 times, 500 microseconds apart, about ten seconds in all.
    for (int i = 0; i < 20000 && !fs::exists(temp); ++i) usleep(500);
    ASSERT_TRUE(fs::exists(temp)) << "the build never began to write";
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // An interrupted build exits with 130, the shell's usual code for a process ended by SIGINT,
    // and leaves neither the temporary folder nor OUT.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_FALSE(fs::exists(P("OUT")));

    // A build killed outright leaves its folders; the next one removes them,
    // and puts a previous disc that was moved aside back first.
    const pid_t gone = fork();
    // The child exits at once and is reaped, so its pid belongs to no running process, as a killed
    // build's would.
    if (gone == 0) _exit(0);
    waitpid(gone, &status, 0);
    // A half-written temporary folder under that pid stands for what a killed build leaves; the
    // next build must remove it.
    Write("OUT.tmp-" + std::to_string(gone) + "/half.txt", "x");
    ASSERT_EQ(Build(SmallManifest("", "")), 0) << err_;
    EXPECT_FALSE(fs::exists(P("OUT.tmp-" + std::to_string(gone))));
    EXPECT_TRUE(Leftovers().empty());
}
#endif

} // namespace
