/*
 * Removes what an installation log names and lets the failure summary retry what stayed.
 * TUninstallRun walks the log in four phases: files, folders with their created host levels,
 * shortcuts with their group folders, then registry entries. Each object is reported through
 * IUninstallUi, and whatever stays is collected in a TFailList whose entries become the summary's
 * lines once the run has closed it. The retry functions then work on those lines, deleting a file
 * directly or a folder tree entry by entry after asking.
 */
#include "Uninstall.h"

#include <cmath>
#include <set>

#include "CopyEngine.h"
#include "Cp1252.h"
#include "PathTokens.h"
#include "Registration.h"
#include "Removal.h"

namespace zpkg {

const char* const kUninsFoldersHeader = "Pastas que n\xE3o puderam ser apagadas:";

const char* const kStatusFiles = "Destruindo arquivos...";
const char* const kStatusFolders = "Destruindo pastas...";
const char* const kStatusHostFolders = "Destruindo pastas hospedeiras...";
const char* const kStatusLinks = "Destruindo atalhos...";
const char* const kStatusLinkFolders = "Destruindo pastas de atalhos...";
const char* const kStatusRegistry = "Destruindo registros...";

std::optional<int> ProgressPercent(double bytesDone, double bytesToDo) {
    // The negated comparison also catches NaN. Example: 3 of 8 bytes gives 37.5, which rounds to
    // 38, while 1 of 8 gives 12.5, which rounds to 12.
    if (!(bytesToDo > 0)) return std::nullopt;
    // Ties go to the even neighbour, as the window's rounding does.
    const double percent = std::nearbyint(bytesDone / bytesToDo * 100.0);
    // The entry sizes summed by the run can pass TotalBytes; the clamp keeps the bar at 100.
    return static_cast<int>(std::fmin(100.0, std::fmax(0.0, percent)));
}

std::optional<std::string> PreRemovalPath(const TLoadedLog& log) {
    TFileRef ref;
    if (!ParseFileRef(log.Header.PreRemovalRef, ref)) return std::nullopt;
    const TZData* file = ResolveFileRef(log.Groups, ref);
    if (!file) return std::nullopt;
    // The group and folder indexes are used here without their own checks, once ResolveFileRef has
    // found a file for the reference.
    const TZGrupo& group = *log.Groups[static_cast<std::size_t>(ref.Group)];
    return group.BaseFolder + group.Folders[static_cast<std::size_t>(ref.Folder)].Text + file->Name;
}

TUninstallRun::TUninstallRun(const TLoadedLog& log, IInstallFiles& files, IRegistry& registry, IUninstallUi& ui)
    : log_(log), files_(files), registry_(registry), ui_(ui) {}

void TUninstallRun::Uninstall() {
    // The normal cursor comes back however the run ends.
    struct Busy {
        IUninstallUi& ui;
        // The destructor restores the cursor however the scope is left, exceptions included.
        explicit Busy(IUninstallUi& u) : ui(u) { ui.SetBusy(true); }
        ~Busy() { ui.SetBusy(false); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    } busy(ui_);
    // Resetting the list, the lines and the byte count lets the same object run again without
    // entries from an earlier run.
    fails_ = TFailList();
    lines_.clear();
    bytesDone_ = 0;

    // Files go first so the folders that held them can be empty when their turn comes, and the
    // shortcuts go before their own folders.
    RemoveFiles();
    RemoveFolders();
    RemoveShortcuts();
    RemoveRegistry();
    fails_.Close();
    lines_ = fails_.Entries();
}

void TUninstallRun::Progress(const std::string& currentObject) {
    ui_.ShowProgress(currentObject, bytesDone_, static_cast<double>(log_.Header.TotalBytes));
}

void TUninstallRun::RemoveFolder(const std::string& path) {
    // Nothing of that name: nothing to do. A folder that is not empty or in
    // use stays and is listed.
    if (path.empty() || !files_.Exists(path)) return;
    // The kFailFolder data lets a retry from the summary delete this folder as a tree.
    if (!files_.RemoveFolder(path)) fails_.Item(path, kFailFolder);
}

void TUninstallRun::RemoveFiles() {
    ui_.SetStatus(kStatusFiles);
    fails_.Header(kFailFilesHeader);
    // Every entry of the log alike, whether or not the installer copied it:
    // the date decides.
    for (const auto& group : log_.Groups) {
        // The walk stops at the shorter of the two lists, so a folder without a file list
        // contributes nothing.
        for (std::size_t f = 0; f < group->Folders.size() && f < group->FileLists.size(); ++f) {
            for (const auto& item : group->FileLists[f]->Items) {
                if (!item) continue;
                // The size is counted before the removal is tried, so kept files still advance the
                // bar.
                bytesDone_ += item->Size;
                Progress(item->Name);
                const std::string path = group->BaseFolder + group->Folders[f].Text + item->Name;
                // Listed as kFailFile, so a retry uses DeleteOneFile, which does not check the
                // date.
                if (RemoveUnchangedFile(files_, path, item->FileDate) == TFileRemoval::Kept)
                    fails_.Item(path, kFailFile);
            }
        }
    }
}

void TUninstallRun::RemoveFolders() {
    fails_.Header(kUninsFoldersHeader);
    ui_.SetStatus(kStatusFolders);
    for (const auto& group : log_.Groups) {
        // Deepest last in the log: removed from the end, the root folder is
        // the base folder's business.
        for (std::size_t f = group->Folders.size(); f-- > 1;) {
            Progress(group->Folders[f].Text);
            RemoveFolder(RemoveBackslash(group->BaseFolder + group->Folders[f].Text));
        }
        // The status is set inside the group loop, so with several groups the phase line switches
        // back and forth.
        ui_.SetStatus(kStatusHostFolders);
        std::string level = RemoveBackslash(group->BaseFolder);
        // Removes CreatedLevels levels starting at the base folder; the next level up is computed
        // only while more levels remain.
        for (int count = group->CreatedLevels; count > 0;) {
            Progress(level);
            RemoveFolder(level);
            if (--count > 0) level = ParentFolder(level);
        }
    }
}

void TUninstallRun::RemoveShortcuts() {
    ui_.SetStatus(kStatusLinks);
    fails_.Header(kFailLinksHeader);
    const std::string& groupFolder = log_.Header.GroupFolder;
    if (log_.LinkList) {
        const auto& links = *log_.LinkList;
        for (const auto& link : links) {
            Progress(link);
            // Shortcuts cannot be retried: listed without data.
            if (files_.Exists(link) && (!files_.ClearReadOnly(link) || !files_.RemoveFile(link))) fails_.Item(link);
        }
        fails_.Header(kFailLinkFoldersHeader);
        ui_.SetStatus(kStatusLinkFolders);
        std::set<std::string> tried;
        // The list is walked from its end, and the tried set makes each folder of the group be
        // attempted once.
        for (auto link = links.rbegin(); link != links.rend(); ++link) {
            const auto inside = ShortcutFolderInGroup(groupFolder, *link);
            // A shortcut outside the group (the desktop's) has no folder of
            // the group to remove.
            Progress(inside ? *inside : UpperCp1252(ExtractFilePath(*link)));
            // Only the shortcut's own folder; shortcuts that share it try it once.
            if (!inside || inside->empty() || !tried.insert(*inside).second) continue;
            RemoveFolder(RemoveBackslash(groupFolder + *inside));
        }
    }
    // Listed under the last header added, without progress.
    std::string level = RemoveBackslash(groupFolder);
    // Failures here go under kFailLinkFoldersHeader when the log has shortcuts, else under
    // kFailLinksHeader.
    for (int count = log_.Header.GroupLevels; count > 0;) {
        RemoveFolder(level);
        if (--count > 0) level = ParentFolder(level);
    }
}

void TUninstallRun::RemoveRegistry() {
    fails_.Header(kFailRegistryHeader);
    ui_.SetStatus(kStatusRegistry);
    Progress(UninstallEntryText(log_.Header.UninstallKey));
    RemoveUninstallEntry(registry_, log_.Header.UninstallKey, fails_);
    // A line counting 0 levels names a key that existed before: untouched.
    for (std::size_t i = 0; i < log_.KeySpecs.size(); ++i)
        RemoveKeyLevels(registry_, log_.KeySpecs[i], i < log_.KeyLevels.size() ? log_.KeyLevels[i] : 0, fails_,
                        [this](const std::string& key) { Progress(key); });
}

bool DeleteOneFile(IInstallFiles& files, const std::string& path) {
    const auto entry = files.Lookup(path);
    // A missing entry, or one that is a folder, counts as gone for a file line.
    if (!entry || entry->IsFolder) return true;
    return files.ClearReadOnly(path) && files.RemoveFile(path);
}

bool DeleteFolderTree(IInstallFiles& files, IFolderListing& listing, const std::string& path, const TAskYes& ask) {
    const std::string folder = RemoveBackslash(path);
    if (!files.Exists(folder)) return true;
    const auto entries = listing.List(folder);
    // A folder that cannot be listed fails without any removal being tried.
    if (!entries) return false;
    bool result = true;
    for (const auto& entry : *entries) {
        if (entry.FoundName == "." || entry.FoundName == "..") continue;
        const std::string full = folder + "\\" + entry.FoundName;
        if (entry.IsFolder) {
            // A No leaves its entry in place; the final RemoveFolder then fails and makes the
            // result false.
            if (ask(kAskDeleteFolder, full) && !DeleteFolderTree(files, listing, full, ask)) result = false;
        } else if (ask(kAskDeleteFile, full) && !DeleteOneFile(files, full)) {
            result = false;
        }
    }
    // An entry kept by a No keeps the folder too.
    if (!files.RemoveFolder(folder)) result = false;
    return result;
}

std::vector<std::size_t> RetryFailLines(std::vector<TFailLine>& lines, const std::function<bool(std::size_t)>& isSelected,
                                        IInstallFiles& files, IFolderListing& listing, const TAskYes& ask) {
    std::vector<std::size_t> deleted;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Headers and shortcut lines carry no data and are never retried.
        if (!isSelected(i) || !lines[i].Data) continue;
        const TFailData& data = *lines[i].Data;
        const bool gone = data.Kind == kFailFolder ? DeleteFolderTree(files, listing, data.Path, ask)
                                                    : DeleteOneFile(files, data.Path);
        if (gone) deleted.push_back(i);
    }
    // Lines are emptied only after the pass, so each row is still whole while later rows are
    // tried.
    for (std::size_t i : deleted) {
        lines[i].Data.reset();
        lines[i].Text.clear();
    }
    return deleted;
}

} // namespace zpkg
