/*
 * Runs one command of the packaging tool and returns its exit code: 0 on success, 1 on a failure,
 * 2 on a usage mistake and 130 when the build is interrupted. RunCommand looks at the first
 * argument and hands the rest to build, scan, verify, dump or dump-log. Build reads and parses the
 * manifest, plans the disc, reports the collected diagnostics, writes the disc and then prints a
 * listing of what it will install. No command prints anything itself; the text goes into the out
 * and err strings for the caller.
 */
#include "Cli.h"

#include <algorithm>

#include "Cp1252.h"
#include "DiscBuilder.h"
#include "Dump.h"
#include "Manifest.h"
#include "Platform.h"
#include "Scan.h"
#include "Verify.h"

namespace zemp {
namespace {

constexpr const char* kVersion = "empacotar 1.2\n";

constexpr const char* kUsage =
    "usage: empacotar build MANIFEST OUTDIR [--strict] [--quiet]\n"
    "                                    write the distribution disc described by MANIFEST;\n"
    "                                    --strict: a warning stops the build too;\n"
    "                                    --quiet: only the summary line\n"
    "       empacotar scan FOLDER [--name NAME] [--group GROUP] [--base BASEFOLDER]\n"
    "                                    print a manifest for a folder of files\n"
    "       empacotar verify DISC        check that a disc holds every file of its description\n"
    "       empacotar dump FILE.EXE      print the description of a built installer as JSON\n"
    "       empacotar dump-log FILE.und  print an uninstall log as JSON\n"
    "       empacotar --version | --help\n";

// Adds an "s" to every count but one, so 1 gives "1 file" and 0 gives "0 files".
std::string Plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string Utf8(const std::string& cp1252) { return zpkg::Cp1252ToUtf8(cp1252); }

// What the disc installs, for the author to look over.
std::string FolderLabel(const zpkg::TRawFolder& folder) {
    return folder.Text.empty() ? std::string("(top folder)") : Utf8(folder.Text);
}

// Characters, not bytes, of UTF-8 text: for lining up columns.
std::size_t Width(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "ação" is 6
    // bytes but gives 4.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Makes two passes over the folders. The first finds the widest label, so that the second can pad
// each label to that column plus two spaces; the widest label gets exactly two.
std::string Listing(const TManifest& m, const TDiscPlan& plan) {
    const auto& d = plan.Description;
    std::size_t column = 0;
    for (const auto& group : d.Groups)
        for (const auto& folder : group.Folders) column = std::max(column, Width(FolderLabel(folder)));
    std::string out;
    for (std::size_t g = 0; g < d.Groups.size(); ++g) {
        const auto& group = d.Groups[g];
        // Only the first group can show the locked note.
        out += "group " + std::to_string(g + 1) + ": " + Utf8(group.BaseFolder) +
               (g == 0 && group.Locked ? " (locked: the person installing cannot change it)" : "") + "\n";
        for (const auto& folder : group.Folders) {
            std::int64_t bytes = 0;
            for (const auto& f : folder.Files) bytes += f.Size;
            const std::string label = FolderLabel(folder);
            out += "  " + label + std::string(column - Width(label) + 2, ' ') + Plural(folder.Files.size(), "file") +
                   ", " + Plural(static_cast<std::size_t>(bytes), "byte") + "\n";
        }
    }
    if (!d.Links.empty()) {
        out += "shortcuts in the program group \"" +
               Utf8(d.GroupName == zpkg::kNono ? d.DisplayName : d.GroupName) + "\":\n";
        for (std::size_t i = 0; i < d.Links.size(); ++i) {
            const auto& l = d.Links[i];
            // Link i is paired with manifest shortcut i, so the listing takes the two lists to
            // have the same order.
            const auto& sc = m.Shortcuts[i];
            std::string name = Utf8(LinkFileName(sc));
            if (sc.SubFolder != zpkg::kNono) name = Utf8(sc.SubFolder) + "\\" + name;
            out += "  " + name + " -> " +
                   ReferencedPath(d, zpkg::FormatFileRef(zpkg::TFileRef{l.GroupIndex, l.FolderIndex, l.FileIndex})) +
                   (l.StartInFolder ? ", starts in its folder" : "") +
                   (d.OfferDesktopLink && d.DesktopLinkIndex == i ? ", also on the desktop" : "") + "\n";
        }
    }
    if (!d.RegKeys.empty()) {
        out += "registry:\n";
        for (std::size_t k = 0; k < d.RegKeys.size(); ++k) {
            out += "  " + KeyLineName(d.RegKeys[k]) + "\n";
            // Each key scans all values and lists those whose KeyIndex points at it.
            for (const auto& v : d.RegValues)
                if (v.KeyIndex == k)
                    out += "    " + (v.Name.empty() ? std::string("(default)") : Utf8(v.Name)) + " = " + Utf8(v.Data) +
                           "\n";
        }
    }
    out += "start file: " + (d.StartFileRef.empty() ? std::string("none") : ReferencedPath(d, d.StartFileRef)) + "\n";
    out += "before removal: " +
           (d.PreRemovalRef.empty() ? std::string("none") : ReferencedPath(d, d.PreRemovalRef)) + "\n";
    out += "uninstaller: " +
           (d.UninstallerName.empty() ? std::string("none (the package is not registered for removal)")
                                      : Utf8(d.UninstallerName)) +
           "\n";
    return out;
}

// Options may come anywhere among the arguments. Any other word starting with "--" is a usage
// error (2), and exactly two names must remain: the manifest and the output folder.
int Build(const std::vector<std::string>& args, const fs::path& dist, std::string& out, std::string& err) {
    std::vector<std::string> names;
    bool strict = false, quiet = false;
    for (const auto& a : args) {
        if (a == "--strict") strict = true;
        else if (a == "--quiet") quiet = true;
        else if (a.rfind("--", 0) == 0) return err = "empacotar: unknown option " + a + "\n" + kUsage, 2;
        else names.push_back(a);
    }
    if (names.size() != 2) return err = kUsage, 2;
    const std::string& manifestName = names[0];
    const std::string& outName = names[1];
    const fs::path manifestPath = PathFromUtf8(manifestName);
    std::error_code ec;
    // A path that is missing or is not a regular file gives the same "cannot read" message as a
    // failed read.
    const auto text = fs::is_regular_file(manifestPath, ec) ? ReadWholeFile(manifestPath) : std::nullopt;
    if (!text) {
        err = manifestName + ": cannot read the manifest\n";
        return 1;
    }
    // Interruptions are caught from here on. They are checked after planning and again when
    // writing fails, so an interrupt always ends with "nothing was written" and code 130 instead
    // of an ordinary error.
    CatchInterruptions();
    TDiagnostics diag(manifestName);
    TManifest manifest;
    TDiscPlan plan;
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    ParseManifest(view, manifest, diag);
    // Even a manifest with mistakes is planned, so that the staged files'
    // own mistakes are reported in the same run.
    PlanDisc(manifest, manifestPath.parent_path(), dist, plan, diag);
    err = diag.Report();
    if (Interrupted()) {
        err += manifestName + ": interrupted; nothing was written\n";
        return 130;
    }
    // With --strict, warnings alone stop the build. The message then says so, because the counts
    // would show no errors.
    if (diag.Errors() > 0 || (strict && diag.Warnings() > 0)) {
        err += manifestName + ": " + diag.Counts() + (diag.Errors() > 0 ? "" : " (--strict: warnings stop the build)") +
               "; nothing was written\n";
        return 1;
    }
    std::string error;
    if (!WriteDisc(manifest, plan, PathFromUtf8(outName), error)) {
        if (Interrupted()) {
            err += manifestName + ": interrupted; nothing was written\n";
            return 130;
        }
        err += error + "\n";
        return 1;
    }
    // WriteDisc can succeed and still leave a message in error; that message is passed on as a
    // warning.
    if (!error.empty()) err += "warning: " + error + "\n";
    // The listing replaces out, and the summary line is always appended, so --quiet leaves only
    // the summary.
    if (!quiet) out = Listing(manifest, plan);
    out += "disc written to " + outName + ": " + Plural(plan.Files.size(), "file") + ", " +
           std::to_string(plan.Description.RequiredBytes) + " bytes to install; " + diag.Counts() + "\n";
    return 0;
}

// Reads the whole file and hands its bytes to the log dumper or the description dumper.
int Dump(const std::string& fileName, bool log, std::string& out, std::string& err) {
    const fs::path path = PathFromUtf8(fileName);
    std::error_code ec;
    const auto bytes = fs::is_regular_file(path, ec) ? ReadWholeFile(path) : std::nullopt;
    if (!bytes) {
        err = fileName + ": cannot read the file\n";
        return 1;
    }
    std::string error;
    if (!(log ? DumpUninstallLog(*bytes, out, error) : DumpDescription(*bytes, out, error))) {
        // A failed dump may have written part of its JSON, so out is emptied before the error is
        // reported.
        out.clear();
        err = fileName + ": " + (log ? error : "no sound package description: " + error) + "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Help and version are recognised only as the sole argument. build and scan get every argument
// after the command word, while verify, dump and dump-log need exactly one more. Anything else
// prints the usage text with code 2.
int RunCommand(const std::vector<std::string>& args, const fs::path& distFolder, std::string& out, std::string& err) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) return out = kUsage, 0;
    if (args.size() == 1 && args[0] == "--version") return out = kVersion, 0;
    if (!args.empty() && args[0] == "build")
        return Build(std::vector<std::string>(args.begin() + 1, args.end()), distFolder, out, err);
    if (!args.empty() && args[0] == "scan") return RunScan(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    if (args.size() == 2 && args[0] == "verify") return RunVerify(args[1], out, err);
    if (args.size() == 2 && args[0] == "dump") return Dump(args[1], false, out, err);
    if (args.size() == 2 && args[0] == "dump-log") return Dump(args[1], true, out, err);
    err = kUsage;
    return 2;
}

} // namespace zemp
