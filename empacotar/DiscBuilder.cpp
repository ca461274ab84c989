/*
 * Turns a manifest into a disc plan and writes that plan as a disc folder. PlanDisc resolves each
 * setting's path, has TPlanner walk every group's staged folder into folder records (in
 * plan.Description) and disc files (in plan.Files), adds the uninstaller, checks the installer
 * program and the disc layout, and resolves the programs and shortcut targets into file
 * references. Only when that run adds no error does it append the built description to the
 * installer image and read it back. WriteDisc uses that plan: it builds the disc in a temporary
 * sibling folder and then swaps it into place. DiscInstaller recognises a previous disc by an .exe
 * that carries a description.
 */
#include "DiscBuilder.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "Cp1252.h"
#include "Model.h"
#include "Platform.h"
#include "ProgramImage.h"

namespace zemp {
namespace {

std::string Quoted(const fs::path& p) { return "\"" + Utf8FromPath(p) + "\""; }

// Folder text "dados\imagens\" or "" for the root, as a disc path without the
// trailing backslash.
std::string ShownFolder(const std::string& text) {
    // Non-empty text always ends in a backslash, which substr drops: "dados\imagens\" is shown as
    // "dados\imagens" in quotes, and "" is shown as the disc root.
    return text.empty() ? "the disc root" : "\"" + zpkg::Cp1252ToUtf8(text.substr(0, text.size() - 1)) + "\"";
}

// A leading "{dist}", in any case, is replaced by dist; any other relative path is taken from the
// manifest's folder, and an absolute one is kept as written. Fails, with an error, only when
// {dist} is used and dist is empty. Example: "{DIST}\Instalar.exe" becomes dist / "Instalar.exe".
bool ResolvePath(const TSetting& s, const fs::path& manifestFolder, const fs::path& dist, fs::path& out,
                 TDiagnostics& diag) {
    std::string text = s.Value;
    fs::path base = manifestFolder;
    if (FoldCase(text.substr(0, 6)) == "{dist}") {
        if (dist.empty()) return diag.Error(s.Line, "the folder of empacotar is unknown, so {dist} cannot be used");
        base = dist;
        // Skips every separator after "{dist}", so "{dist}//x" cannot turn into the absolute path
        // "/x". A bare "{dist}" leaves the text empty, so the result names the dist folder itself.
        const auto rest = text.find_first_not_of("/\\", 6);
        text = rest == std::string::npos ? std::string() : text.substr(rest);
    }
#ifndef _WIN32
    // Manifests write Windows paths; elsewhere a backslash would otherwise stay part of a file
    // name.
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    const fs::path p = PathFromUtf8(text);
    out = p.is_absolute() ? p : base / p;
    return true;
}

// One entry of a staged folder, collected so that all entries can be sorted before any record is
// made.
struct TEntry {
    std::string Name;  // code page 1252
    fs::path Path;
    bool Folder = false;
    bool Link = false;
};

// Folders and files of version control that a package never means to ship.
bool IsVersionControl(const std::string& folded, bool folder) {
    // The first list is matched only for folders; ".git" is in both lists, so a file of that name
    // counts as well.
    if (folder)
        for (const char* name : {".git", ".svn", ".hg", ".bzr", "cvs", "_darcs"})
            if (folded == name) return true;
    for (const char* name : {".git", ".gitignore", ".gitattributes", ".gitmodules", ".hgignore", ".hgtags"})
        if (folded == name) return true;
    return false;
}

// Files that an operating system or an editor leaves beside the real ones.
bool IsLitter(const std::string& folded) {
    // A trailing '~' marks a backup copy left by an editor.
    return folded == "thumbs.db" || folded == ".ds_store" || (!folded.empty() && folded.back() == '~');
}

// Declared here because Walk uses it and its definition comes after TPlanner.
bool Inside(const fs::path& child, const fs::path& parent);

// Fills plan_.Description and plan_.Files together, so that each file record has a disc file.
// incomplete_ starts from the manifest's own flag and is set when a group or the uninstaller
// cannot be read; while it is set, Resolve stays quiet about targets it cannot find.
class TPlanner {
public:
    TPlanner(TDiscPlan& plan, TDiagnostics& diag, bool incomplete)
        : plan_(plan), diag_(diag), incomplete_(incomplete) {}

    // The group's staging folder, walked into folder records: the folder
    // itself first (the disc root), then every subfolder before its own
    // subfolders. A group whose folder is missing stays as an empty group,
    // so that the indices of the others hold.
    void AddGroup(const TManifestGroup& mg, const fs::path& source) {
        // The group record is pushed before the folder check, so group g of the description is
        // always group g of the manifest.
        zpkg::TRawGroup g;
        g.Locked = mg.Locked;
        g.BaseFolder = mg.BaseFolder.Value;
        plan_.Description.Groups.push_back(std::move(g));
        std::error_code ec;
        if (!fs::is_directory(source, ec)) {
            diag_.Error(mg.Source.Line, "staged folder " + Quoted(source) + " does not exist");
            incomplete_ = true;
            return;
        }
        // Read by Excluded and by Walk's check of links for as long as this group is walked.
        group_ = &mg;
        source_ = source;
        // Starts with an empty relative path and empty folder text, so the first record is the
        // group's disc root.
        Walk(mg.Source.Line, source, fs::path(), std::string());
        const auto& folders = plan_.Description.Groups.back().Folders;
        // all_of is also true when there are no records at all, e.g. when Walk stopped on a folder
        // text that was too long or on an interrupt.
        if (std::all_of(folders.begin(), folders.end(), [](const zpkg::TRawFolder& f) { return f.Files.empty(); }))
            diag_.Warn(mg.Line, "the group has no files (staged folder " + Quoted(source) + ")");
    }

    // A single file in the first folder of group 0 (the uninstaller).
    void AddRootFile(int line, const fs::path& path) {
        // Precondition: the description has a group 0; PlanDisc calls this only when the manifest
        // has groups.
        TDiscFile file;
        std::string name;
        if (!CheckFile(line, path, file) || !CheckName(line, path, path.filename(), name)) {
            incomplete_ = true;
            return;
        }
        // Only the file name, so the uninstaller lies at the disc root.
        file.DiscPath = path.filename();
        auto& root = plan_.Description.Groups.front().Folders;
        // Group 0's walk may have failed and left no records, so its root record is made here.
        if (root.empty()) root.push_back(zpkg::TRawFolder{});
        // A clash of case-folded names is reported without setting incomplete_, and the
        // uninstaller is then neither added nor named.
        for (const auto& staged : root.front().Files)
            if (FoldCase(staged.Name) == FoldCase(name)) {
                diag_.Error(line, "the first group's staged folder holds \"" + zpkg::Cp1252ToUtf8(staged.Name) +
                                      "\" already; the uninstaller would take its place on the disc");
                return;
            }
        // The cast is exact because CheckFile refused sizes above 0x7FFFFFFF.
        root.front().Files.push_back(zpkg::TRawFile{name, static_cast<std::int32_t>(file.Size), file.DosDateTime});
        plan_.Files.push_back(std::move(file));
        // Recorded so that OnlyTheUninstallerAtRoot can tell the uninstaller from staged files.
        plan_.Description.UninstallerName = name;
        uninstallerLine_ = line;
    }

    // Each group claims the disc folders of its folder records (the root only
    // when it holds files); one disc folder serves one group, and one disc
    // path holds one thing.
    void CheckLayout(const std::vector<int>& groupLines, const std::string& installerName, int installerLine) {
        // claims maps case-folded folder text to the first group that uses it; paths maps each
        // case-folded disc path to a description of what holds it.
        std::map<std::string, std::size_t> claims;
        std::map<std::string, std::string> paths;
        // Registered first, so that a staged file of the same name is reported on the manifest's
        // Installer line.
        if (!installerName.empty()) paths.emplace(FoldCase(installerName), "the installer program");
        const auto& groups = plan_.Description.Groups;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Precondition: groupLines has one line for each group; PlanDisc pushes one for each
            // manifest group, and AddGroup adds exactly one group record per call.
            const int line = groupLines[g];
            for (std::size_t f = 0; f < groups[g].Folders.size(); ++f) {
                const auto& folder = groups[g].Folders[f];
                // Every group has a root record, so the root counts as a claim only when it holds
                // files; subfolders always count.
                if (f > 0 || !folder.Files.empty()) {
                    // The first claimant keeps the folder. Example: if groups 1 and 2 both stage
                    // "dados\", group 2 gets the error naming group 1 and its line.
                    auto [it, fresh] = claims.emplace(FoldCase(folder.Text), g);
                    if (!fresh && it->second != g) {
                        const std::size_t other = it->second;
                        // A clash at the root with group 0 whose only root file is the uninstaller
                        // gets its own message, since group 0 may have staged no root files at
                        // all.
                        if (f == 0 && other == 0 && OnlyTheUninstallerAtRoot())
                            diag_.Error(line, "group " + std::to_string(g + 1) +
                                                  " has files at the disc root, where the uninstaller (line " +
                                                  std::to_string(uninstallerLine_) +
                                                  ") lies as a file of the first group; only one group may have "
                                                  "files there: stage this group's files in a subfolder, or make "
                                                  "it the first group");
                        else
                            diag_.Error(line, "group " + std::to_string(g + 1) + " would share " +
                                                  ShownFolder(folder.Text) + " with group " +
                                                  std::to_string(other + 1) + " (line " +
                                                  std::to_string(groupLines[other]) +
                                                  "); the installer reads every group's first folder from the disc "
                                                  "root and its subfolders from the disc folders of the same name");
                    }
                }
                // The disc paths this record puts on the disc: the folder itself, without its
                // trailing backslash, for a subfolder, and each of its files.
                std::vector<std::pair<std::string, std::string>> here;
                if (f > 0)
                    here.emplace_back(folder.Text.substr(0, folder.Text.size() - 1),
                                      "folder of group " + std::to_string(g + 1));
                for (const auto& file : folder.Files)
                    here.emplace_back(folder.Text + file.Name, "file of group " + std::to_string(g + 1));
                for (auto& [path, what] : here) {
                    // The first holder stays; each later one is an error. Example: "Setup.exe"
                    // staged beside an installer "SETUP.EXE" is reported on the Installer line.
                    auto [it, fresh] = paths.emplace(FoldCase(path), what);
                    if (!fresh) {
                        const bool installer = it->second == "the installer program";
                        diag_.Error(installer ? installerLine : line,
                                    "disc path \"" + zpkg::Cp1252ToUtf8(path) + "\" is taken twice: by a " + what +
                                        " and by " + (installer ? "" : "a ") + it->second +
                                        " (names differing only in case are the same on Windows)");
                    }
                }
            }
        }
    }

    // The reference of the package file at a disc path, and its disc file.
    bool Resolve(const TSetting& path, const char* key, std::string& ref, const TDiscFile** disc = nullptr) {
        // Searches every file of every group for the case-folded disc path, e.g. "dados\leia.txt",
        // and formats the reference from the group, folder and file indices of the first match.
        const std::string wanted = FoldCase(path.Value);
        const auto& groups = plan_.Description.Groups;
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::size_t f = 0; f < groups[g].Folders.size(); ++f) {
                const auto& folder = groups[g].Folders[f];
                for (std::size_t i = 0; i < folder.Files.size(); ++i)
                    if (FoldCase(folder.Text + folder.Files[i].Name) == wanted) {
                        ref = zpkg::FormatFileRef(
                            zpkg::TFileRef{static_cast<int>(g), static_cast<int>(f), static_cast<int>(i)});
                        if (disc) *disc = DiscFileAt(folder.Text + folder.Files[i].Name);
                        return true;
                    }
            }
        // A group that could not be read would make every reference into it fail.
        if (incomplete_) return false;
        return diag_.Error(path.Line, std::string(key) + " \"" + zpkg::Cp1252ToUtf8(path.Value) +
                                          "\" is not a file of the package (write its path on the disc, e.g. "
                                          "dados\\leia.txt)");
    }

    bool Incomplete() const { return incomplete_; }

private:
    // Converts each disc path back to code page 1252 with backslashes so that it compares with
    // folder text. A name that fails to convert becomes "" and matches nothing; staged names
    // passed CheckName, so they convert.
    const TDiscFile* DiscFileAt(const std::string& cp1252Path) const {
        for (const auto& f : plan_.Files) {
            std::string text = zpkg::Utf8ToCp1252(Utf8FromPath(f.DiscPath)).value_or("");
            std::replace(text.begin(), text.end(), '/', '\\');
            if (FoldCase(text) == FoldCase(cp1252Path)) return &f;
        }
        return nullptr;
    }

    // Called only when group 0 claimed the root, so group 0 has at least one folder record here.
    bool OnlyTheUninstallerAtRoot() const {
        const auto& root = plan_.Description.Groups.front().Folders.front().Files;
        return !plan_.Description.UninstallerName.empty() && root.size() == 1 &&
               root.front().Name == plan_.Description.UninstallerName;
    }

    // is_regular_file follows links, so a link to a file passes with the size and date of its
    // target. The 0x7FFFFFFF limit is the int32 size field of a file record.
    bool CheckFile(int line, const fs::path& path, TDiscFile& file) {
        TFileFacts facts;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) || !QueryFile(path, facts))
            return diag_.Error(line, "file " + Quoted(path) + " does not exist or cannot be read");
        if (facts.Size > 0x7FFFFFFF)
            return diag_.Error(line, "file " + Quoted(path) + " is larger than 2 GB (2147483647 bytes), the most a "
                                     "package file may hold");
        file.Source = path;
        file.Size = facts.Size;
        file.DosDateTime = facts.DosDateTime;
        return true;
    }

    // The checks run in order and the first that fails is reported; the 255-byte limit counts
    // bytes after conversion to code page 1252.
    bool CheckName(int line, const fs::path& path, const fs::path& fileName, std::string& name) {
        auto converted = zpkg::Utf8ToCp1252(Utf8FromPath(fileName));
        if (!converted)
            return diag_.Error(line, "staged name " + Quoted(path) + " holds a character code page 1252 cannot write");
        if (!IsPortableName(*converted, false) || !zpkg::IsContainedName(*converted))
            return diag_.Error(line, "staged name " + Quoted(path) +
                                         " is not a name Windows can hold (< > : \" | ? * or a trailing dot or "
                                         "blank)");
        if (zpkg::IsReservedDeviceName(*converted))
            return diag_.Error(line, "staged name " + Quoted(path) +
                                         " is a name Windows keeps for a device (CON, PRN, AUX, NUL, COM1-COM9, "
                                         "LPT1-LPT9, with any extension); rename it");
        if (converted->size() > 255)
            return diag_.Error(line, "staged name " + Quoted(path) + " is longer than 255 bytes");
        name = std::move(*converted);
        return true;
    }

    // relText is the folder text plus the name, e.g. "dados\leia.txt", so patterns see disc paths
    // with backslashes.
    bool Excluded(const std::string& relText, const std::string& folded, bool folder) const {
        if (!group_->KeepVersionControl && IsVersionControl(folded, folder)) return true;
        for (const auto& pattern : group_->Excludes)
            if (MatchesExclusion(pattern.Value, relText)) return true;
        return false;
    }

    void Walk(int line, const fs::path& dir, const fs::path& rel, const std::string& text) {
        // The folder text includes its trailing backslash, so the limit is measured on what the
        // description holds.
        if (text.size() > 255) {
            diag_.Error(line, "staged folder " + Quoted(dir) +
                                  " is nested too deep: its folder text with its trailing backslash passes 255 bytes");
            return;
        }
        // An interrupt stops the walk quietly, without a record for this folder; CopyInto and
        // WriteDisc check for it again later.
        if (Interrupted()) return;
        // The record is pushed before any subfolder is walked, so a parent always precedes its
        // children.
        plan_.Description.Groups.back().Folders.push_back(zpkg::TRawFolder{text, {}});
        const std::size_t folderIndex = plan_.Description.Groups.back().Folders.size() - 1;
        // plan_.Folders therefore lists parents before children, which CopyInto needs, as
        // create_directory makes one level at a time.
        if (!rel.empty()) plan_.Folders.push_back(rel);

        std::vector<TEntry> entries;
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        // increment(ec) stops the loop on a read error; the error is handled after the loop.
        for (; !ec && it != end; it.increment(ec)) {
            TEntry e;
            e.Path = it->path();
            std::error_code sec;
            // status follows a link and symlink_status does not, so a link to a folder is both
            // Folder and Link; a failed status leaves the entry a file.
            const auto status = it->symlink_status(sec);
            e.Folder = fs::is_directory(it->status(sec));
            e.Link = fs::is_symlink(status);
            // A bad name is reported and the entry skipped, without marking the plan incomplete.
            if (!CheckName(line, e.Path, e.Path.filename(), e.Name)) continue;
            const std::string folded = FoldCase(e.Name);
            // Exclusion is tested first, so excluded entries produce neither errors nor warnings.
            if (Excluded(text + e.Name, folded, e.Folder)) continue;
            // A link to a folder could lead back into the staging tree.
            if (e.Folder && e.Link) {
                diag_.Error(line, "staged folder " + Quoted(e.Path) + " is a symbolic link; stage a real folder");
                continue;
            }
            // Version control files reach this warning only when the group keeps them.
            if (IsLitter(folded) || IsVersionControl(folded, e.Folder))
                diag_.Warn(line, Quoted(e.Path) + " is seldom meant to ship; leave it out of the staged folder or "
                                 "add an Exclude= line to the group");
            // Inside resolves the link, so a link pointing back into the staged folder gives no
            // warning.
            if (e.Link && !e.Folder && !Inside(e.Path, source_))
                diag_.Warn(line, Quoted(e.Path) + " is a link to a file outside the staged folder; its content "
                                 "is packaged as it is now");
            entries.push_back(std::move(e));
        }
        // On a read error the entries found so far are dropped, but the records already pushed
        // stay.
        if (ec) {
            diag_.Error(line, "staged folder " + Quoted(dir) + " cannot be read: " + ec.message());
            incomplete_ = true;
            return;
        }
        // The order of the records must not depend on the file system.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            const std::string fa = FoldCase(a.Name), fb = FoldCase(b.Name);
            return fa != fb ? fa < fb : a.Name < b.Name;
        });
        for (const auto& e : entries) {
            // Files are recorded first; subfolders are walked only after all of this folder's
            // files.
            if (e.Folder) continue;
            TDiscFile file;
            if (!CheckFile(line, e.Path, file)) continue;
            // The disc path uses the staged file name, and the record the name converted to code
            // page 1252.
            file.DiscPath = rel / e.Path.filename();
            plan_.Description.Groups.back().Folders[folderIndex].Files.push_back(
                zpkg::TRawFile{e.Name, static_cast<std::int32_t>(file.Size), file.DosDateTime});
            plan_.Files.push_back(std::move(file));
        }
        for (const auto& e : entries)
            if (e.Folder) Walk(line, e.Path, rel / e.Path.filename(), text + e.Name + "\\");
    }

    TDiscPlan& plan_;
    TDiagnostics& diag_;
    bool incomplete_;
    const TManifestGroup* group_ = nullptr;
    fs::path source_;
    int uninstallerLine_ = 0;
};

// weakly_canonical resolves links and ".." parts, including paths that do not exist yet. A path
// equal to parent gives ".", which counts as inside; unrelated roots give an empty path, which
// does not; any error answers false.
bool Inside(const fs::path& child, const fs::path& parent) {
    std::error_code ec;
    const fs::path c = fs::weakly_canonical(child, ec);
    if (ec) return false;
    const fs::path p = fs::weakly_canonical(parent, ec);
    if (ec) return false;
    const fs::path rel = c.lexically_relative(p);
    return !rel.empty() && *rel.begin() != "..";
}

// "out/" and "out" name the same folder; its siblings are made by appending
// to the last component.
fs::path WithoutTrailingSeparator(const fs::path& p) {
    std::error_code ec;
    // lexically_normal keeps a trailing separator as an empty last component: "out/" becomes
    // ".../out/", and parent_path yields ".../out". A root path is kept as it is.
    fs::path clean = fs::absolute(p, ec).lexically_normal();
    if (clean.filename().empty() && clean.has_parent_path() && clean != clean.root_path()) clean = clean.parent_path();
    return clean;
}

// Used as the error text of an interrupt by both CopyInto and WriteDisc.
const char* const kInterrupted = "interrupted";

// Makes the folders, writes the installer image with its description at the root, then copies the
// files; the first failure stops the copy and sets error.
bool CopyInto(const fs::path& root, const TDiscPlan& plan, std::string& error) {
    std::error_code ec;
    for (const auto& folder : plan.Folders) {
        if (Interrupted()) return error = kInterrupted, false;
        // create_directory answers false with no error when the folder exists already, which
        // passes.
        if (!fs::create_directory(root / folder, ec) && ec)
            return error = "cannot make folder " + Quoted(root / folder) + ": " + ec.message(), false;
    }
    if (!WriteWholeFile(root / plan.InstallerName, plan.Installer))
        return error = "cannot write " + Quoted(root / plan.InstallerName), false;
    for (const auto& file : plan.Files) {
        if (Interrupted()) return error = kInterrupted, false;
        const fs::path to = root / file.DiscPath;
        if (!fs::copy_file(file.Source, to, ec))
            return error = "cannot copy " + Quoted(file.Source) + ": " + ec.message(), false;
        // The date is copied on a best-effort basis: both calls share ec and their errors are
        // ignored.
        fs::last_write_time(to, fs::last_write_time(file.Source, ec), ec);
        // The description already holds the size and date read before: the
        // disc must carry exactly that file.
        TFileFacts now, copied;
        // The source must still match the size and date recorded at planning, and the copy must
        // match the size.
        if (!QueryFile(file.Source, now) || now.Size != file.Size || now.DosDateTime != file.DosDateTime ||
            !QueryFile(to, copied) || copied.Size != file.Size)
            return error = "file " + Quoted(file.Source) + " changed while the disc was being built; build again",
                   false;
    }
    return true;
}

// Whether the last four bytes could point at a description inside the file:
// most programs fail this without being read whole.
bool HasPlausibleTrailer(const fs::path& path) {
    // The last four bytes are read as a little-endian offset that must lie before the trailer: a
    // 1000-byte file passes with offsets 0 to 995. A file that cannot be opened gives size -1 and
    // fails.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    unsigned char b[4];
    if (size < 4 || size > 0x7FFFFFFF || !in.seekg(size - 4) || !in.read(reinterpret_cast<char*>(b), 4)) return false;
    // b[3] is widened first, since shifting an int promoted from a byte of 128 or more by 24
    // overflows.
    const std::uint32_t start = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return start < static_cast<std::uint64_t>(size - 4);
}

// Folders "out.tmp-PID" and "out.old-PID" of builds that no longer run: a
// temporary disc is removed; a previous disc moved aside goes back into
// place when nothing took it, and is removed otherwise.
void RemoveStaleFolders(const fs::path& out) {
    // Matches only names that are the output name plus ".tmp-" or ".old-" and 1 to 9 digits; the
    // limit of 9 digits keeps stoul in range. This process and processes that still run keep their
    // folders.
    const std::string base = Utf8FromPath(out.filename());
    std::vector<std::pair<fs::path, bool>> stale;  // path, a previous disc
    std::error_code ec;
    for (fs::directory_iterator it(out.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = Utf8FromPath(it->path().filename());
        for (const char* kind : {".tmp-", ".old-"}) {
            const std::string prefix = base + kind;
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string digits = name.substr(prefix.size());
            if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            const unsigned long pid = std::stoul(digits);
            std::error_code ignored;
            if (pid != ProcessId() && !ProcessRuns(pid) && fs::is_directory(it->path(), ignored))
                stale.emplace_back(it->path(), std::string_view(kind) == ".old-");
        }
    }
    // The folders are acted on after the listing ends. Example: with "disco" missing and a stale
    // "disco.old-4312", that folder is renamed back to "disco"; when there are several, only the
    // first goes back and the rest are removed, because "disco" exists by then.
    for (const auto& [path, previous] : stale) {
        std::error_code ignored;
        if (previous && !fs::exists(out, ignored)) fs::rename(path, out, ignored);
        else fs::remove_all(path, ignored);
    }
}

} // namespace

// Returns the first .exe, by case-folded extension, whose trailer looks plausible and whose whole
// content parses as a description, or an empty path. The trailer test spares reading most programs
// whole.
fs::path DiscInstaller(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || FoldCase(Utf8FromPath(it->path().extension())) != ".exe" ||
            !HasPlausibleTrailer(it->path()))
            continue;
        const auto bytes = ReadWholeFile(it->path());
        zpkg::TDescription d;
        std::string error;
        if (bytes && zpkg::ParseDescription(*bytes, d, error)) return it->path();
    }
    return fs::path();
}

bool HoldsDisc(const fs::path& folder) { return !DiscInstaller(folder).empty(); }

// Without an explicit LinkName, the target's last component is used with its last four characters
// removed: "dados\jogo.exe" gives "jogo". Names of four characters or fewer are kept whole.
std::string LinkFileName(const TManifestShortcut& sc) {
    if (sc.LinkName != zpkg::kNono) return sc.LinkName;
    const auto slash = sc.Target.Value.rfind('\\');
    const std::string name = slash == std::string::npos ? sc.Target.Value : sc.Target.Value.substr(slash + 1);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

namespace {

// Accepts only a program of the installer's machine, of a Win32 or Win64 kind, of subsystem 2 (the
// Windows GUI subsystem), whose ProductName is kInstallerProduct. An image that already parses as
// carrying a description is refused, so a description is never appended twice.
void CheckInstaller(const TSetting& setting, const fs::path& image, const std::vector<std::uint8_t>& bytes,
                    TDiagnostics& diag) {
    const TProgramFacts facts = InspectProgram(bytes);
    const bool machineOk = facts.Machine == ZEMP_INSTALLER_MACHINE &&
                           (facts.Kind == TProgramKind::Win32 || facts.Kind == TProgramKind::Win64);
    const auto product = VersionString(bytes, "ProductName");
    if (!machineOk || facts.Subsystem != 2 || product != std::string(kInstallerProduct)) {
        diag.Error(setting.Line, "installer program " + Quoted(image) + " is not the installer: it must be a " +
                                     (ZEMP_INSTALLER_MACHINE == 0x14C ? "32-bit" : "64-bit") +
                                     " Windows program with windows whose version resource names \"" +
                                     kInstallerProduct + "\" (write Installer={dist}/Instalar.exe)");
        return;
    }
    zpkg::TDescription carried;
    std::string ignored;
    if (zpkg::ParseDescription(bytes, carried, ignored))
        diag.Error(setting.Line, "installer program " + Quoted(image) +
                                     " already carries a package description; use the program as built");
}

} // namespace

// Only errors added during this call count against the plan, so earlier diagnostics in diag do not
// block it.
bool PlanDisc(const TManifest& m, const fs::path& manifestFolder, const fs::path& dist, TDiscPlan& plan,
              TDiagnostics& diag) {
    const int errorsBefore = diag.Errors();
    plan = TDiscPlan{};
    TPlanner planner(plan, diag, m.Incomplete);
    auto& d = plan.Description;
    const auto& p = m.Package;
    d.Revision = p.Revision;
    d.DemoMode = p.DemoMode;
    d.DisplayName = p.DisplayName.Value;
    d.GroupName = p.ProgramGroup.Value;
    d.RegKeys = m.RegKeys;
    for (const auto& v : m.RegValues) d.RegValues.push_back(zpkg::TRawValue{v.KeyIndex, v.Name, v.Data});

    std::vector<int> groupLines;
    for (const auto& g : m.Groups) {
        fs::path source;
        // AddGroup runs even when the path did not resolve, so the group indices hold; the empty
        // source then fails its folder check.
        if (ResolvePath(g.Source, manifestFolder, dist, source, diag)) plan.Inputs.push_back(TDiscInput{source, g.Source.Line});
        planner.AddGroup(g, source);
        groupLines.push_back(g.Source.Line);
    }
    // The uninstaller goes into group 0's root, so it needs at least one group.
    if (p.Uninstaller && !m.Groups.empty()) {
        fs::path path;
        if (ResolvePath(*p.Uninstaller, manifestFolder, dist, path, diag)) {
            planner.AddRootFile(p.Uninstaller->Line, path);
            plan.Inputs.push_back(TDiscInput{path, p.Uninstaller->Line});
        }
    }

    fs::path image;
    std::optional<std::vector<std::uint8_t>> imageBytes;
    if (ResolvePath(p.Installer, manifestFolder, dist, image, diag)) {
        std::error_code ec;
        imageBytes = fs::is_regular_file(image, ec) ? ReadWholeFile(image) : std::nullopt;
        if (!imageBytes) diag.Error(p.Installer.Line, "installer program " + Quoted(image) + " cannot be read");
        else CheckInstaller(p.Installer, image, *imageBytes, diag);
        // The name is set even for an unreadable image, so CheckLayout still reserves it on the
        // disc.
        plan.InstallerName = image.filename();
        plan.Inputs.push_back(TDiscInput{image, p.Installer.Line});
    }
    // A name that does not convert becomes "", which CheckLayout then does not reserve.
    const std::string installerName = zpkg::Utf8ToCp1252(Utf8FromPath(plan.InstallerName)).value_or("");
    planner.CheckLayout(groupLines, installerName, p.Installer.Line);

    std::int64_t total = 0;
    // Summed as 64-bit so that many files near 2 GB cannot overflow; the installer image itself is
    // not counted.
    for (const auto& f : plan.Files) total += static_cast<std::int64_t>(f.Size);
    if (total > 0x7FFFFFFF)
        diag.Error(p.Line, "the package files add up to " + std::to_string(total) +
                               " bytes; the description holds at most 2147483647");
    // Clamped so that the cast stays defined; the overflow error is already recorded.
    d.RequiredBytes = static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7FFFFFFF));

    // The installer starts these as processes: anything but a program fails there.
    auto program = [&](const std::optional<TSetting>& setting, const char* key, std::string& ref) {
        const TDiscFile* file = nullptr;
        if (!setting || !planner.Resolve(*setting, key, ref, &file) || !file) return;
        const auto bytes = ReadWholeFile(file->Source);
        std::string why;
        const std::uint16_t extra = ZEMP_INSTALLER_MACHINE == 0x8664 ? 0x8664 : 0;
        if (!bytes || !IsStartableProgram(*bytes, Utf8FromPath(file->DiscPath.filename()), extra, why))
            diag.Error(setting->Line, std::string(key) + " \"" + zpkg::Cp1252ToUtf8(setting->Value) +
                                          "\" is not a program Windows can start: " +
                                          (bytes ? why : "it cannot be read") +
                                          " (it must be a .exe or .com file holding a DOS, 16-bit or 32-bit "
                                          "Windows program)");
    };
    program(p.StartFile, "StartFile", d.StartFileRef);
    program(p.BeforeRemoval, "BeforeRemoval", d.PreRemovalRef);

    std::map<std::string, int> linkNames;
    for (std::size_t i = 0; i < m.Shortcuts.size(); ++i) {
        const auto& sc = m.Shortcuts[i];
        std::string ref;
        zpkg::TFileRef target;
        // A Target line of 0 means the shortcut had no Target; ParseFileRef recovers the indices
        // from the reference that Resolve formatted.
        if (sc.Target.Line == 0 || !planner.Resolve(sc.Target, "Target", ref) || !zpkg::ParseFileRef(ref, target))
            continue;
        d.Links.push_back(zpkg::TRawLink{target.Group, target.Folder, target.File, sc.SubFolder, sc.LinkName,
                                         sc.StartInFolder});
        // Each desktop shortcut overwrites the index, so the last one in the manifest is the one
        // offered.
        if (sc.Desktop) {
            d.OfferDesktopLink = 1;
            d.DesktopLinkIndex = static_cast<std::uint8_t>(i);
        }
        // The name shown in the program group is the subfolder, if any, plus the link name,
        // compared case-folded against earlier shortcuts.
        const std::string folder = sc.SubFolder == zpkg::kNono ? std::string() : sc.SubFolder + "\\";
        const std::string shown = folder + LinkFileName(sc);
        auto [it, fresh] = linkNames.emplace(FoldCase(shown), sc.Line);
        if (!fresh)
            diag.Warn(sc.Line, "this shortcut and the one on line " + std::to_string(it->second) +
                                   " are both named \"" + zpkg::Cp1252ToUtf8(shown) +
                                   "\" in the program group; the installer then names the later one \"" + zpkg::Cp1252ToUtf8(shown) + "1\"");
    }

    // Any new error, or an image that could not be read, ends the plan before a description is
    // built.
    if (diag.Errors() != errorsBefore || !imageBytes) return false;
    std::string error;
    // Given the image size, since the description is appended after the image.
    auto description = zpkg::BuildDescription(d, static_cast<std::int64_t>(imageBytes->size()), error);
    if (!description) return diag.Error(p.Line, "the description cannot be written: " + error);
    plan.Installer = *imageBytes;
    plan.Installer.insert(plan.Installer.end(), description->begin(), description->end());
    // Keep what the installer will read back, RecordsEnd and the shortcut block included.
    if (!zpkg::ParseDescription(plan.Installer, d, error) || !zpkg::ParseLinkBlock(plan.Installer, d, error))
        return diag.Error(p.Line, "the written description does not read back: " + error);
    return true;
}

// Refuses an output that is not a folder or holds anything but a previous disc, and refuses when
// any input lies inside the output or the output inside an input. Then it builds a temporary copy
// and swaps it into place.
bool WriteDisc(const TManifest& m, const TDiscPlan& plan, const fs::path& outDir, std::string& error) {
    const std::string shown = "\"" + Utf8FromPath(outDir) + "\"";
    const fs::path out = WithoutTrailingSeparator(outDir);
    std::error_code ec;
    // symlink_status counts a link named like the output as existing and not a folder, so it is
    // refused rather than followed.
    const bool exists = fs::exists(fs::symlink_status(out, ec));
    if (exists) {
        if (!fs::is_directory(fs::symlink_status(out, ec)))
            return error = "output folder " + shown + " exists and is not a folder; nothing was written", false;
        // An empty folder passes; a non-empty one must hold a disc that DiscInstaller recognises.
        if (!fs::is_empty(out, ec) && !HoldsDisc(out))
            return error = "output folder " + shown +
                           " is neither empty nor a previous disc; nothing was written (remove it or choose another)",
                   false;
    }
    for (const auto& input : plan.Inputs) {
        if (Inside(input.Path, out))
            return error = m.At(input.Line, Quoted(input.Path) + " lies inside the output folder " + shown +
                                                ", which the build replaces"),
                   false;
        if (Inside(out, input.Path))
            return error = m.At(input.Line, "the output folder " + shown + " lies inside " + Quoted(input.Path) +
                                                ", which the build reads"),
                   false;
    }

    // Runs before this build's own folders are made, and skips them anyway, since they carry this
    // process's id.
    RemoveStaleFolders(out);
    const std::string suffix = "-" + std::to_string(ProcessId());
    // The temporary and the set-aside folder lie beside the output, so the final renames stay on
    // the same volume, and carry this process id so that another build leaves them alone while
    // this one runs.
    const fs::path temp = out.parent_path() / PathFromUtf8(Utf8FromPath(out.filename()) + ".tmp" + suffix);
    const fs::path old = out.parent_path() / PathFromUtf8(Utf8FromPath(out.filename()) + ".old" + suffix);
    // create_directory answers false without an error when the folder exists already, hence the
    // second message.
    if (!fs::create_directory(temp, ec))
        return error = "cannot make the temporary folder " + Quoted(temp) +
                       (ec ? ": " + ec.message() : std::string(": it exists already")),
               false;
    // Removes the temporary folder and returns false, so every failure after this point leaves the
    // output as it was.
    auto abandon = [&](const std::string& what) {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        error = what + "; nothing was written";
        return false;
    };
    if (!CopyInto(temp, plan, error)) return abandon(error);
    if (Interrupted()) return abandon(kInterrupted);
    // The previous disc is moved aside before the new one moves in; if that second rename fails,
    // it is moved back.
    if (exists) {
        fs::rename(out, old, ec);
        if (ec) return abandon("cannot move the previous disc " + shown + " aside: " + ec.message());
    }
    fs::rename(temp, out, ec);
    if (ec) {
        std::error_code ignored;
        if (exists) fs::rename(old, out, ignored);
        return abandon("cannot move the new disc into " + shown + ": " + ec.message());
    }
    // A failure here still returns true, with error holding a note about the previous disc left
    // behind.
    if (exists) fs::remove_all(old, ec);
    if (ec) error = "the previous disc stays in " + Quoted(old) + ": " + ec.message();
    return true;
}

} // namespace zemp
