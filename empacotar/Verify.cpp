/*
 * Checks a built disc folder against the package description embedded in its installer. RunVerify
 * locates the installer, parses the description and its shortcut block, and hands both to a
 * TVerifier. Run first checks internal consistency: the byte total, the file references, where the
 * uninstaller sits and what each shortcut points to. It then checks each folder and file on disc
 * for presence, size and DOS date, and finally walks the disc for entries the description does not
 * name. CheckFolder fills the expected sets that NoteExtras reads, so it must run first.
 * Differences make the result 1; notes are only printed.
 */
#include "Verify.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <vector>

#include "Cp1252.h"
#include "DiscBuilder.h"
#include "Dump.h"
#include "Manifest.h"
#include "Model.h"
#include "PackageFormat.h"
#include "Platform.h"

namespace zemp {
namespace {

namespace fs = std::filesystem;

// Description strings are code page 1252, while messages and paths are built from UTF-8.
std::string Utf8(const std::string& cp1252) { return zpkg::Cp1252ToUtf8(cp1252); }

// A disc path of the description ("dados\x.txt", code page 1252) under the disc root.
fs::path OnDisc(const fs::path& root, const std::string& cp1252) {
    fs::path p = root;
    const std::string utf8 = Utf8(cp1252);
    for (std::size_t start = 0; start < utf8.size();) {
        const auto cut = std::min(utf8.find('\\', start), utf8.size());
        if (cut > start) p /= PathFromUtf8(utf8.substr(start, cut - start));
        start = cut + 1;
    }
    return p;
}

// Keeps a reference to the description, which must outlive the verifier; RunVerify's local `d`
// does.
class TVerifier {
public:
    TVerifier(const fs::path& root, const zpkg::TDescription& d) : root_(root), d_(d) {}

    void Run(const std::string& installerName) {
        // Adds the installer to the expected files so NoteExtras does not list it. If its name did
        // not convert, an empty key is added, which matches nothing, and the installer shows as a
        // note.
        expectedFiles_.insert(FoldCase(installerName));
        std::int64_t sum = 0;
        for (const auto& g : d_.Groups)
            for (const auto& f : g.Folders)
                for (const auto& file : f.Files) sum += file.Size;
        if (sum != d_.RequiredBytes)
            Differs("required bytes differ: description " + std::to_string(d_.RequiredBytes) +
                    ", its file records add up to " + std::to_string(sum));
        CheckRef(d_.StartFileRef, "start file");
        CheckRef(d_.PreRemovalRef, "before-removal program");
        CheckUninstaller();
        // DesktopLinkIndex counts from 0; messages number shortcuts from 1.
        if (d_.OfferDesktopLink && d_.DesktopLinkIndex >= d_.Links.size())
            Differs("desktop shortcut " + std::to_string(d_.DesktopLinkIndex + 1) + " is not among the " +
                    std::to_string(d_.Links.size()) + " shortcuts");
        for (std::size_t i = 0; i < d_.Links.size(); ++i) {
            const auto& l = d_.Links[i];
            if (!FileOfRef(d_, zpkg::TFileRef{l.GroupIndex, l.FolderIndex, l.FileIndex}))
                Differs("shortcut " + std::to_string(i + 1) + " (\"" + Utf8(l.LinkName) +
                        "\") names no file of the package: " +
                        zpkg::FormatFileRef({l.GroupIndex, l.FolderIndex, l.FileIndex}));
        }
        for (const auto& g : d_.Groups)
            for (std::size_t f = 0; f < g.Folders.size(); ++f) CheckFolder(g.Folders[f], f == 0);
        NoteExtras();
    }

    // These are public results; RunVerify prints Differences, then Notes, then the totals in Files
    // and Bytes.
    std::vector<std::string> Differences, Notes;
    std::size_t Files = 0;
    std::uint64_t Bytes = 0;

private:
    void Differs(const std::string& line) { Differences.push_back(line); }

    void CheckRef(const std::string& ref, const char* what) {
        // An empty reference means "none" and is not checked.
        if (ref.empty()) return;
        zpkg::TFileRef r;
        if (!zpkg::ParseFileRef(ref, r) || !FileOfRef(d_, r))
            Differs(std::string(what) + " \"" + Utf8(ref) + "\" names no file of the package");
    }

    // The installer finds the uninstaller among the files it copied into the
    // first group's base folder.
    void CheckUninstaller() {
        const std::string& name = d_.UninstallerName;
        if (name.empty()) return;
        bool found = false;
        if (!d_.Groups.empty() && !d_.Groups.front().Folders.empty())
            for (const auto& file : d_.Groups.front().Folders.front().Files)
                found |= FoldCase(file.Name) == FoldCase(name);
        if (!found) Differs("uninstaller \"" + Utf8(name) + "\" is not a file of the first group's root folder");
    }

    // The installer reads the first folder of every group from the disc root.
    void CheckFolder(const zpkg::TRawFolder& folder, bool first) {
        const std::string text = first ? std::string() : folder.Text;
        if (!first) {
            // Trailing backslashes are stripped because the keys NoteExtras builds for folders
            // carry none: "dados\" is stored as "dados".
            std::string bare = text;
            while (!bare.empty() && bare.back() == '\\') bare.pop_back();
            expectedFolders_.insert(FoldCase(bare));
            std::error_code ec;
            const auto status = fs::status(OnDisc(root_, text), ec);
            if (!fs::exists(status)) Differs("missing folder: " + Utf8(text));
            else if (!fs::is_directory(status)) Differs("not a folder: " + Utf8(text));
        }
        for (const auto& file : folder.Files) {
            const std::string path = text + file.Name;
            const std::string shown = Utf8(path);
            expectedFiles_.insert(FoldCase(path));
            ++Files;
            // Negative sizes add 0 to the byte total.
            Bytes += static_cast<std::uint64_t>(std::max<std::int32_t>(file.Size, 0));
            const fs::path onDisc = OnDisc(root_, path);
            std::error_code ec;
            const auto status = fs::status(onDisc, ec);
            TFileFacts facts;
            if (!fs::exists(status)) {
                Differs("missing: " + shown);
            } else if (!fs::is_regular_file(status)) {
                Differs("not a file: " + shown);
            } else if (!QueryFile(onDisc, facts)) {
                Differs("cannot be read: " + shown);
            } else {
                if (facts.Size != static_cast<std::uint64_t>(static_cast<std::int64_t>(file.Size)))
                    Differs("size differs: " + shown + " (description " + std::to_string(file.Size) +
                            " bytes, disc " + std::to_string(facts.Size) + ")");
                // The comparison uses DOS date and time, so the check works at that format's
                // resolution.
                if (facts.DosDateTime != file.FileDate)
                    Differs("date differs: " + shown + " (description " + DosDateText(file.FileDate) + ", disc " +
                            DosDateText(facts.DosDateTime) + ")");
            }
        }
    }

    // What lies on the disc beside the package: not wrong, but worth a look.
    void NoteExtras() {
        std::error_code ec;
        // The walk stops quietly at its first error; what it has noted so far is kept.
        fs::recursive_directory_iterator it(root_, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string rel = Utf8FromPath(it->path().lexically_relative(root_));
            // Separators become "\" so the keys match the description's disc paths.
            std::replace(rel.begin(), rel.end(), '/', '\\');
            const auto cp = zpkg::Utf8ToCp1252(rel);
            // A name with no code page 1252 form gets no key and is always noted.
            const std::string key = cp ? FoldCase(*cp) : std::string();
            std::error_code kind;
            if (it->is_directory(kind)) {
                if (cp && expectedFolders_.count(key)) continue;
                // A folder in a file's place is a difference already.
                if (!cp || !expectedFiles_.count(key)) Notes.push_back("not in the description: " + rel + "\\");
                // An unexpected folder is noted once, and its contents are not listed; a folder in
                // a file's place is not entered either.
                it.disable_recursion_pending();
            } else if (!cp || !expectedFiles_.count(key)) {
                Notes.push_back("not in the description: " + rel);
            }
        }
        // Sorted so the output does not depend on directory order.
        std::sort(Notes.begin(), Notes.end());
    }

    const fs::path root_;
    const zpkg::TDescription& d_;
    std::set<std::string> expectedFiles_, expectedFolders_;  // folded code page 1252 disc paths
};

} // namespace

int RunVerify(const std::string& discName, std::string& out, std::string& err) {
    const fs::path disc = PathFromUtf8(discName);
    std::error_code ec;
    if (!fs::is_directory(disc, ec)) {
        err = "empacotar verify: disc folder \"" + discName + "\" does not exist\n";
        return 1;
    }
    const fs::path installer = DiscInstaller(disc);
    if (installer.empty()) {
        err = "empacotar verify: \"" + discName +
              "\" holds no installer carrying a package description in its root; it is not a disc\n";
        return 1;
    }
    const auto bytes = ReadWholeFile(installer);
    zpkg::TDescription d;
    std::string error;
    if (!bytes || !zpkg::ParseDescription(*bytes, d, error)) {
        err = "empacotar verify: \"" + Utf8FromPath(installer) + "\" cannot be read: " + error + "\n";
        return 1;
    }
    TVerifier v(disc, d);
    // A damaged shortcut block is recorded as a difference, but verification still goes on with
    // the rest.
    if (!zpkg::ParseLinkBlock(*bytes, d, error)) v.Differences.push_back("shortcut records damaged: " + error);
    v.Run(zpkg::Utf8ToCp1252(Utf8FromPath(installer.filename())).value_or(std::string()));

    for (const auto& line : v.Differences) out += line + "\n";
    for (const auto& line : v.Notes) out += "note: " + line + "\n";
    // The lines go to `out` in every case; with differences, `err` carries their count and the
    // result is 1.
    if (!v.Differences.empty()) {
        const std::size_t n = v.Differences.size();
        err = "disc " + discName + " differs from its description: " + std::to_string(n) +
              (n == 1 ? " difference\n" : " differences\n");
        return 1;
    }
    out += "disc " + discName + " verified: " + std::to_string(v.Files) + " files, " + std::to_string(v.Bytes) +
           " bytes\n";
    return 0;
}

} // namespace zemp
