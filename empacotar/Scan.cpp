/*
 * Writes a first manifest for a staged folder and proves the build would accept it. RunScan parses
 * the command line with ParseArgs, checks the folder and each name it will write with
 * WhyNotStorable, and lists the folder's top entries sorted by a folded code page 1252 key. It
 * then passes each top-level file to ExamineProgram, which keeps only ".exe" and ".com" names and
 * returns either a shortcut or a comment saying why there is none. Finally it assembles the
 * manifest text and runs it through ParseManifest, so the caller gets either the whole text in
 * `out` or one error line in `err` with `out` empty.
 */
#include "Scan.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "Cp1252.h"
#include "Manifest.h"
#include "PackageFormat.h"
#include "Platform.h"
#include "ProgramImage.h"

namespace zemp {
namespace {

namespace fs = std::filesystem;

// Appended to `err` only for command-line errors, which return 2.
constexpr const char* kUsage = "usage: empacotar scan FOLDER [--name NAME] [--group GROUP] [--base BASEFOLDER]\n";

// The build puts both programs into the disc root beside the staged files,
// and the uninstaller also into the first group's root folder.
constexpr const char* kInstallerName = "Instalar.exe";
constexpr const char* kUninstallerName = "Purgex.exe";
// The trailing blank belongs to the uninstaller's shortcut name, so these 12 bytes come off the
// 255 a package name may use, leaving 243.
constexpr const char* kUninstallLink = "Desinstalar ";

// The 64-bit build ships a 64-bit installer, so its discs are for machines
// that start 64-bit programs too.
constexpr std::uint16_t kExtraMachine = ZEMP_INSTALLER_MACHINE == 0x8664 ? 0x8664 : 0;

// "<Arquiv>+rest" with "C:\Program Files (x86)\" and the trailing backslash
// leaves the rest at most 231 bytes of the 255 the installer allows.
constexpr std::size_t kDefaultBaseRestLimit = 231;

// Each option stays nullopt until given; an empty value is refused, so nullopt alone means "not
// given".
struct TScanArgs {
    std::string Folder;
    std::optional<std::string> Name, Group, Base;
};

// A word not beginning with "--" is the folder; an option takes its value after "=" or from the
// next word. For example, {"app", "--name", "Jogo"} sets Name to "Jogo" and steps `i` past that
// word, while "--name=" or a trailing "--name" fails with "needs a value".
bool ParseArgs(const std::vector<std::string>& args, TScanArgs& a, std::string& why) {
    bool haveFolder = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // rfind with position 0 tests only for the "--" prefix, so "-x" counts as a folder.
        if (word.rfind("--", 0) != 0) {
            if (haveFolder) return why = "one FOLDER only, \"" + word + "\" is a second", false;
            if (word.empty()) return why = "FOLDER is empty", false;
            a.Folder = word;
            haveFolder = true;
            continue;
        }
        const auto eq = word.find('=');
        const std::string option = word.substr(0, eq);
        std::optional<std::string>* slot = option == "--name"    ? &a.Name
                                           : option == "--group" ? &a.Group
                                           : option == "--base"  ? &a.Base
                                                                 : nullptr;
        if (!slot) return why = "unknown option \"" + word + "\"", false;
        // A repeated option is refused before its value is read, whichever of the two forms each
        // occurrence uses.
        if (*slot) return why = option + " given twice", false;
        std::string value;
        if (eq != std::string::npos) value = word.substr(eq + 1);
        else if (i + 1 < args.size()) value = args[++i];
        if (value.empty()) return why = option + " needs a value", false;
        *slot = std::move(value);
    }
    if (!haveFolder) return why = "FOLDER is missing", false;
    return true;
}

// Text fit for a message or a comment line: malformed UTF-8 and control
// characters (a line break would end the comment) become "?".
std::string Printable(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3 and 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0,
        // which is malformed. For "é" (C3 A9), n is 2 and cp = (0x03 << 6) | 0x29 = 0xE9, so it is
        // kept.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            ok = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are malformed too.
        ok = ok && !(n == 2 && cp < 0x80) && !(n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
             !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        // Only one byte is replaced, so the next byte is tried again as a lead: C3 41 gives "?A".
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        // Tab, line feed, carriage return and DEL become "?", so a name cannot break the comment
        // line it is printed in.
        if (n == 1 && (c < 0x20 || c == 0x7F)) out += '?';
        else out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

// The manifest reader drops blanks around a value.
std::string TrimBlanks(std::string s) {
    // Only spaces are trimmed, matching the manifest reader: "  Jogo " gives "Jogo", and a value
    // of blanks only gives "".
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Why a name cannot go into the description as written, or "" when it can:
// code page 1252 within `limit` bytes, and a name (or, with `separators`, a
// path of names) Windows creates as written.
std::string WhyNotStorable(const std::string& utf8, bool separators, std::size_t limit) {
    // The checks run in order and the first failure is the one reported. The length limit counts
    // code page 1252 bytes, so "é" counts 1 byte here, not its 2 in UTF-8.
    const auto cp = zpkg::Utf8ToCp1252(utf8);
    if (!cp) return "holds a character code page 1252 cannot write, and the description stores code page 1252";
    if (cp->size() > limit)
        return "is " + std::to_string(cp->size()) + " bytes long in code page 1252; at most " +
               std::to_string(limit) + " fit";
    if (separators && cp->find('/') != std::string::npos) return "uses \"/\"; separate folders with \"\\\"";
    if (!IsPortableName(*cp, separators) || !zpkg::IsContainedName(*cp))
        return separators ? "holds a character Windows refuses in names (< > : \" | ? * or a control character), "
                            "begins with \"\\\" or ends with a dot or a blank"
                          : "holds a character Windows refuses in names (\\ / < > : \" | ? * or a control "
                            "character) or ends with a dot or a blank";
    if (zpkg::HasReservedDeviceName(*cp))
        return "holds a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9)";
    return std::string();
}

// The folder's own name: "app/", "." and "dir/.." name a folder too.
std::string OwnName(const fs::path& folder) {
    std::error_code ec;
    // Making the path absolute before normalising resolves "." and "dir/..". If `absolute` fails,
    // the path is empty, the name comes out "", and RunScan reports that there is no name.
    fs::path p = fs::absolute(folder, ec).lexically_normal();
    // "app/" normalises with an empty last element; the parent gives "app". A filesystem root
    // stays nameless and leads to the same "no name" failure.
    if (p.filename().empty()) p = p.parent_path();
    return Utf8FromPath(p.filename());
}

// Key is the folded code page 1252 name, or the folded UTF-8 name when the name does not convert.
// It is used both for sorting and for comparing against the disc's reserved names.
struct TTopFile {
    std::string Name;  // UTF-8
    std::string Key;   // sort key, as the build orders the records
    fs::path Path;
    bool Folder = false;
};

// One shortcut to write, or the comment that says why a program has none.
struct TProgram {
    // When LeftOut is non-empty the entry is written as that comment line only, and Target and
    // LinkName are not used.
    std::string Target;
    std::string LinkName;
    std::string LeftOut;
};

// Returns nullopt both for files that are not ".exe" or ".com" and when reading fails; only the
// second case sets `error`, which is how RunScan tells them apart.
std::optional<TProgram> ExamineProgram(const TTopFile& f, std::string& error) {
    std::string ext = Utf8FromPath(fs::path(f.Path).extension());
    // Folding lets "JOGO.EXE" count as a program too.
    ext = FoldCase(ext);
    if (ext != ".exe" && ext != ".com") return std::nullopt;
    TProgram p;
    p.Target = f.Name;
    const auto leaveOut = [&](const std::string& why) {
        p.LeftOut = "; No shortcut for " + Printable(f.Name) + ": " + why + ".\n";
        return p;
    };
    std::string why = WhyNotStorable(f.Name, false, 255);
    if (!why.empty()) return leaveOut("its name " + why + " (the build refuses the file too: rename it)");
    // The manifest would drop the blank, and the target would name another file.
    if (f.Name.front() == ' ') return leaveOut("its name begins with a blank, which the manifest cannot keep");
    // The file is read only after its name passed the cheaper checks.
    const auto bytes = ReadWholeFile(f.Path);
    if (!bytes) {
        error = "\"" + Printable(Utf8FromPath(f.Path)) + "\" cannot be read";
        return std::nullopt;
    }
    if (!IsStartableProgram(*bytes, f.Name, kExtraMachine, why))
        return leaveOut("not a program the installing machine can start (" + why + ")");
    // The menu shows the name less its extension; Windows would drop a dot
    // or blank that then ends it.
    std::string link = f.Name.substr(0, f.Name.size() - ext.size());
    while (!link.empty() && (link.back() == '.' || link.back() == ' ')) link.pop_back();
    // "Jogo.exe" gives the shortcut "Jogo", and "Jogo. .exe" also gives "Jogo" after the loop. A
    // file named just ".exe" leaves nothing, and is commented out.
    why = link.empty() ? "nothing of its name is left for the shortcut" : WhyNotStorable(link, false, 255);
    if (!why.empty()) return leaveOut("the shortcut name \"" + Printable(link) + "\" " + why);
    p.LinkName = link;
    return p;
}

} // namespace

// Returns 2 when ParseArgs refuses the words, 1 through `fail`, and 0 with the manifest in `out`.
int RunScan(const std::vector<std::string>& args, std::string& out, std::string& err) {
    TScanArgs a;
    std::string why;
    if (!ParseArgs(args, a, why)) {
        err = "empacotar scan: " + why + "\n" + kUsage;
        return 2;
    }
    // Clearing `out` means a failure never hands out half a manifest.
    const auto fail = [&](const std::string& what) {
        out.clear();
        err = "empacotar scan: " + what + "\n";
        return 1;
    };
    const std::string shownFolder = Printable(a.Folder);
    const fs::path folder = PathFromUtf8(a.Folder);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return fail("folder \"" + shownFolder + "\" " +
                    (fs::exists(folder, ec) ? "is not a folder" : "does not exist"));
    // Source is written exactly as given. Blanks at its ends would be dropped by the manifest
    // reader, and Printable differs from the input whenever it holds control characters or
    // malformed UTF-8.
    if (TrimBlanks(a.Folder) != a.Folder || Printable(a.Folder) != a.Folder)
        return fail("folder \"" + shownFolder +
                    "\" cannot be written as Source: the manifest drops blanks at its ends and keeps no control "
                    "characters; give the folder another way or rename it");

    const bool nameGiven = a.Name.has_value();
    // Trimmed here because the manifest reader would trim it anyway, and the checks must see what
    // the build sees.
    const std::string name = TrimBlanks(nameGiven ? *a.Name : OwnName(folder));
    // The hint to use --name is offered only when the name was taken from the folder.
    const std::string suggestion = nameGiven ? "" : "; give a name with --name";
    if (name.empty()) return fail("folder \"" + shownFolder + "\" has no name to offer as the package's" + suggestion);
    // The name is also the uninstaller's shortcut name, after "Desinstalar ".
    why = WhyNotStorable(name, false, 255 - std::string(kUninstallLink).size());
    if (!why.empty()) return fail("the package name \"" + Printable(name) + "\" " + why + suggestion);
    // WhyNotStorable has already converted this name, so the conversion has a value. This check
    // applies only to the default base "<Arquiv>+name": a 240-byte name passes the 243-byte limit
    // above but fails here.
    if (!a.Base && zpkg::Utf8ToCp1252(name)->size() > kDefaultBaseRestLimit)
        return fail("the package name \"" + Printable(name) + "\" is too long for the base folder <Arquiv>+name (" +
                    std::to_string(kDefaultBaseRestLimit) +
                    " bytes at most after the program files folder); give --base or a shorter --name");
    // The group defaults to the package name and, unlike the name, may contain "\" to make
    // subfolders.
    const std::string group = a.Group ? TrimBlanks(*a.Group) : name;
    why = WhyNotStorable(group, true, 255);
    if (!why.empty()) return fail("the program group \"" + Printable(group) + "\" " + why);
    // A given base is only trimmed; the closing ParseManifest decides whether the build accepts
    // it.
    const std::string base = a.Base ? TrimBlanks(*a.Base) : "<Arquiv>+" + name;

    std::vector<TTopFile> top;
    // The loop stops at the first error, which is reported after the loop. Entries that are
    // neither a folder nor a regular file are skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        TTopFile f;
        f.Path = it->path();
        f.Name = Utf8FromPath(f.Path.filename());
        f.Key = FoldCase(zpkg::Utf8ToCp1252(f.Name).value_or(f.Name));
        std::error_code kind;
        f.Folder = it->is_directory(kind);
        if (!f.Folder && !it->is_regular_file(kind)) continue;
        top.push_back(std::move(f));
    }
    if (ec) return fail("folder \"" + shownFolder + "\" cannot be read: " + ec.message());
    // Ties on the folded key, such as "a.exe" beside "A.exe" on a case-sensitive filesystem, fall
    // back to the raw name, so the order is always the same.
    std::sort(top.begin(), top.end(),
              [](const TTopFile& x, const TTopFile& y) { return x.Key != y.Key ? x.Key < y.Key : x.Name < y.Name; });
    // The comparison uses folded keys, so "INSTALAR.EXE", or a folder of that name, is refused as
    // well.
    for (const auto& f : top)
        for (const auto& [taken, what] : {std::pair{kInstallerName, "installer"}, {kUninstallerName, "uninstaller"}})
            if (f.Key == FoldCase(taken))
                return fail("folder \"" + shownFolder + "\" holds \"" + Printable(f.Name) +
                            "\" at its top, where the disc puts its own " + what + "; rename or remove it");

    // Programs keep the sorted order, so the first startable one alphabetically is offered as the
    // StartFile.
    std::vector<TProgram> programs;
    for (const auto& f : top) {
        if (f.Folder) continue;
        std::string error;
        auto p = ExamineProgram(f, error);
        if (!error.empty()) return fail(error);
        if (p) programs.push_back(std::move(*p));
    }
    // Entries that were commented out cannot be offered as the StartFile.
    const auto firstStartable =
        std::find_if(programs.begin(), programs.end(), [](const TProgram& p) { return p.LeftOut.empty(); });

    std::string m;
    m += "; Manifest of the package \"" + name + "\", written by empacotar scan from the folder \"" + shownFolder +
         "\".\n"
         "; Make the disc with:  empacotar build THIS-MANIFEST OUTDIR\n"
         "; Lines beginning with \";\" are comments. Every text below reaches the disc\n"
         "; in code page 1252 and must fit in 255 bytes.\n"
         "\n"
         "[Package]\n"
         "; The package's name: the installer's window, its messages and the list of\n"
         "; installed programs show it to the person installing.\n"
         "DisplayName=" + name + "\n"
         "; The folder of the Programs menu that receives the shortcuts below (\"\\\"\n"
         "; makes subfolders); the person installing may choose another.\n"
         "ProgramGroup=" + group + "\n"
         "; The installer the disc starts with, and the uninstaller it leaves with the\n"
         "; installed files; {dist} is the folder of empacotar.\n"
         "Installer={dist}/" + kInstallerName + "\n"
         "Uninstaller={dist}/" + kUninstallerName + "\n";
    // The StartFile is written commented out, so nothing starts unless the author removes the ";".
    if (firstStartable != programs.end())
        m += "; The program offered to start when the installation is complete: remove\n"
             "; the \";\" to offer it.\n"
             ";StartFile=" + firstStartable->Target + "\n";
    m += "\n"
         "[Group]\n"
         "; Where the files go on the installing machine (<Arquiv>+ is its program\n"
         "; files folder); the person installing sees this folder and may choose another.\n"
         "BaseFolder=" + base + "\n"
         "; The staged folder installed there, subfolders included.";
    // A relative Source resolves against the manifest's own folder, which is why the comment tells
    // the author to keep the manifest in the current folder.
    if (!folder.is_absolute())
        m += " A relative path is\n"
             "; taken from the folder of this manifest: keep the manifest in the current\n"
             "; folder, or edit Source.";
    m += "\nSource=" + a.Folder + "\n";
    m += "\n"
         "; The shortcuts of the program group, one for each program at the top of the\n"
         "; folder. Target is the program's path on the disc, Name what the menu shows.\n"
         "; StartIn=yes starts the program in its own folder; Desktop=yes also offers\n"
         "; its shortcut on the desktop (one shortcut at most).\n";
    if (programs.empty()) m += "; No program was found at the top of the folder: add shortcuts by hand.\n";
    // Entries are separated by blank lines, and comment-only entries stand in the same sequence.
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const TProgram& p = programs[i];
        if (i > 0) m += "\n";
        m += p.LeftOut.empty() ? "[Shortcut]\nTarget=" + p.Target + "\nName=" + p.LinkName + "\n" : p.LeftOut;
    }
    // The uninstaller's shortcut is always written last, named "Desinstalar " plus the package
    // name.
    m += "\n"
         "; The shortcut that removes the package again.\n"
         "[Shortcut]\n"
         "Target=" + std::string(kUninstallerName) + "\n"
         "Name=" + kUninstallLink + name + "\n";

    // What the build will read: every value must pass its checks.
    TManifest parsed;
    std::string error;
    // The manifest is parsed exactly as the build would parse it; a refusal returns 1 with the
    // parser's message, and `out` stays empty.
    if (!ParseManifest(m, "scan", parsed, error))
        return fail("the manifest for \"" + shownFolder + "\" would be refused by the build:\n" + error);
    out = std::move(m);
    return 0;
}

} // namespace zemp
