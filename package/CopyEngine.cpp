/*
 * Carries out one copy run of a package. Run settles and confirms the destination, creates the
 * missing levels of each group's base folder, then the package folders, then copies each listed
 * file block by block while the shared CancelFlag can stop it. An overwritten file is first
 * renamed aside, and that earlier version is deleted only when the whole run completes. A
 * cancelled run goes through DeleteUnpacked, which removes what the run copied, restores the
 * set-aside files and removes the folders it made. madeLevels_, setAside_ and each item's Copied
 * flag are the state these steps share.
 */
#include "CopyEngine.h"

#include <algorithm>
#include <set>

#include "Catalogue.h"
#include "Cp1252.h"
#include "PathTokens.h"
#include "Registration.h"
#include "Removal.h"

namespace zpkg {

// These are the section headers of the failure lists shown by DeleteUnpacked and UndoLevels. They
// use code-page-1252 escapes, like the catalogue texts.
const char* const kFailFilesHeader = "Arquivos que n\xE3o puderam ser apagados:";
const char* const kFailFoldersHeader = "Pastas que n\xE3o puderam apagadas:";
const char* const kFailLinksHeader = "Atalhos que n\xE3o puderam ser apagados:";
const char* const kFailLinkFoldersHeader = "Pastas de atalhos que n\xE3o puderam ser apagadas:";
const char* const kFailRegistryHeader = "Registros que n\xE3o puderam ser eliminados:";

namespace {

// The default copy buffer; SetBlockSize replaces it but never goes below 512 bytes.
constexpr int kBlock = 4096;

// The drive part of a path with its backslash: "C:\" or "\\server\share\".
std::string DrivePart(const std::string& path) {
    // With the drive "C:" and the path "C:\Prog", the next character is a backslash, giving "C:\".
    // A bare "C:" stays "C:". A path with no drive gives an empty root, so the whole path is split
    // into levels.
    const std::string drive = ExtractFileDrive(path);
    if (drive.empty()) return std::string();
    return path.size() > drive.size() && path[drive.size()] == '\\' ? drive + "\\" : drive;
}

} // namespace

TCopyRun::TCopyRun(TPackageRecord& rec, TGroupList& groups, IInstallFiles& files, ICopyUi& ui, std::string sourceRoot)
    : rec_(rec), groups_(groups), files_(files), ui_(ui), sourceRoot_(std::move(sourceRoot)), buffer_(kBlock) {}

// Creates each missing level in the order that LevelPaths gives. It returns the first folder that
// could not be made, or an empty string on success. Each new level is counted in created and
// appended to madeLevels_, which UndoLevels walks backwards.
std::string TCopyRun::CreateLevels(const std::string& path, std::uint8_t& created) {
    const std::string root = DrivePart(path);
    for (const std::string& folder : LevelPaths(root, path.substr(root.size()))) {
        auto entry = files_.Lookup(folder);
        if (!entry) {
            if (!files_.CreateFolder(folder)) return folder;
            madeLevels_.push_back(folder);
            ++created;
            ui_.Note("pasta criada: " + folder);
        } else if (!entry->IsFolder) {
            // A file of that name is in the way: the creation fails, as it must.
            if (!files_.CreateFolder(folder)) return folder;
        }
    }
    return std::string();
}

// Nothing has been copied yet, so only the cursor is restored.
TRunOutcome TCopyRun::Declined() {
    ui_.SetCursor(TRunCursor::Normal);
    return TRunOutcome::Declined;
}

// Uses the record-less DeleteUnpacked, so shortcuts and the registry are left alone; only files,
// set-aside files and folders are handled.
TRunOutcome TCopyRun::Cancelled() {
    ui_.SetCursor(TRunCursor::Normal);
    DeleteUnpacked();
    return TRunOutcome::Cancelled;
}

// Used when folder setup fails before any file is copied. It removes the levels in reverse
// creation order, then zeroes each group's CreatedLevels so that no later cleanup tries them
// again. It always reports Cancelled.
TRunOutcome TCopyRun::UndoLevels() {
    CancelFlag = 1;
    ui_.SetCursor(TRunCursor::HourGlass);
    TFailList fails;
    fails.Header(kFailFoldersHeader);
    for (auto level = madeLevels_.rbegin(); level != madeLevels_.rend(); ++level)
        if (!files_.RemoveFolder(*level)) fails.Item(*level);
    fails.Close();
    madeLevels_.clear();
    for (auto& group : groups_) group->CreatedLevels = 0;
    ui_.SetCursor(TRunCursor::Normal);
    if (!fails.Lines().empty()) ui_.ShowFailures(fails.Lines());
    return TRunOutcome::Cancelled;
}

// The buffer is refilled with zeros. Any size under 512, zero and negative values included,
// becomes 512.
void TCopyRun::SetBlockSize(int bytes) { buffer_.assign(static_cast<std::size_t>(bytes < 512 ? 512 : bytes), 0); }

TRunOutcome TCopyRun::Run(const std::string& text) {
    // Whatever an earlier press of the button made belongs to that run: this
    // one removes, and records in the log, only what it makes itself.
    ResetRunRecords(groups_);
    madeLevels_.clear();
    setAside_.clear();
    ui_.SetCursor(TRunCursor::AppStart);
    CancelFlag = 0;
    std::string destination = RemoveBackslash(text);

    // A. The destination questions.
    if (destination.find(':') == std::string::npos) {
        // A destination typed without a colon takes the selected drive. With "D:" selected, both
        // "Prog" and "\Prog" become "D:\Prog".
        const std::string drive = ExtractFileDrive(ui_.SelectedDrive());
        destination = (!destination.empty() && destination[0] == '\\') ? drive + destination
                                                                          : drive + "\\" + destination;
        if (destination.size() < 2 || destination[1] != ':') {
            // Completed against the current folder, whose root (a network
            // share, say) may hold what the code page cannot.
            const auto full = files_.FullPath(destination);
            // A path that FullPath cannot complete is refused with message 4.
            if (!full) {
                ui_.Ask(4, "");
                return Declined();
            }
            destination = *full;
        }
        destination = RemoveBackslash(destination);
        ui_.ShowDestination(destination);
        // Only a destination typed without a colon is shown and confirmed here. Any answer other
        // than Yes declines the run.
        if (ui_.Ask(1, "") != kAnswerYes) return Declined();
    }
    // The uninstall log keeps every base folder in a 255-byte string; those
    // of further groups are known only now that their tokens are expanded.
    bool fits = AddBackslash(destination, "").size() <= 255;
    // Group 0 takes destination as its base, so the destination's own check stands for it; this
    // loop checks the groups from index 1 on.
    for (std::size_t g = 1; g < groups_.size(); ++g)
        if (AddBackslash(groups_[g]->BaseFolder, "").size() > 255) fits = false;
    if (!fits) {
        ui_.Ask(17, "");
        return Declined();
    }
    // When free space looks short the user may still go on: message 2 shows the need in kilobytes
    // (2,048,000 bytes show as 2000), and only Yes continues.
    if (!HasRoomFor(files_.FreeBytes(DriveNumberOf(destination)), rec_.RequiredBytes)) {
        if (ui_.Ask(2, ui_.FormatKilobytes(rec_.RequiredBytes / 1024.0)) != kAnswerYes) return Declined();
    }
    // Zeroed first, so an existing destination records no levels to remove.
    if (!groups_.empty()) groups_[0]->CreatedLevels = 0;
    DestRoot = destination;

    auto entry = files_.Lookup(destination);
    // A missing destination is created only after Yes to message 12. The level count is stored in
    // group 0 even when a level fails, and UndoLevels then removes those levels.
    if (!entry) {
        if (ui_.Ask(12, destination) != kAnswerYes) return Declined();
        std::uint8_t levels = 0;
        const std::string failed = CreateLevels(destination, levels);
        if (!groups_.empty()) groups_[0]->CreatedLevels = levels;
        if (!failed.empty()) {
            ui_.Ask(13, failed);
            return UndoLevels();
        }
    } else if (entry->IsFolder && entry->FoundName != "." && entry->FoundName != "..") {
        // An existing folder is confirmed with message 5; an entry found as "." or ".." skips the
        // question.
        if (ui_.Ask(5, destination) != kAnswerYes) return Declined();
    }
    // Group 0's base is always the chosen destination with its backslash, whatever it held before.
    if (!groups_.empty()) groups_[0]->BaseFolder = AddBackslash(DestRoot, "");
    for (std::size_t g = 1; g < groups_.size(); ++g) {
        TZGrupo& group = *groups_[g];
        group.CreatedLevels = 0;
        // A group without a base folder is skipped if it has no folders. Otherwise the run stops
        // with message 44, which names the group's index.
        if (group.BaseFolder.empty()) {
            if (group.Folders.empty()) continue;
            ui_.Ask(44, std::to_string(g));
            return UndoLevels();
        }
        // Levels made for a further group's base are counted in that group's CreatedLevels and are
        // also added to madeLevels_.
        const std::string failed = CreateLevels(group.BaseFolder, group.CreatedLevels);
        if (!failed.empty()) {
            ui_.Ask(13, failed);
            return UndoLevels();
        }
    }

    // C. The package folders.
    if (!PrepareFolders()) {
        // PrepareFolders has already shown message 13; the flag is set before the cleanup runs.
        CancelFlag = 1;
        return Cancelled();
    }

    // D, E. Progress and the copy loop.
    ui_.OpenProgress(rec_.RequiredBytes);
    // CopyFiles returns false only when it sees CancelFlag before an item. A cancel on the last
    // item still returns true, so the flag is read again after the progress window closes.
    if (!CopyFiles()) {
        ui_.CloseProgress(false);
        return Cancelled();
    }
    ui_.CloseProgress(CancelFlag == 0);
    if (CancelFlag) return Cancelled();
    // Only a completed run discards the earlier versions that were set aside.
    DropSetAside();
    ui_.SetCursor(TRunCursor::Normal);
    ui_.Ask(33, rec_.DisplayName);
    return TRunOutcome::Completed;
}

// Folder 0 of each group is emptied, so its files land in the base folder itself. The other
// folders are joined to the base and created when missing, and Data->Created marks the ones this
// run made. A folder that exists, or whose joined path is empty, is skipped. The function returns
// false at the first folder that cannot be created.
bool TCopyRun::PrepareFolders() {
    for (auto& group : groups_) {
        if (group->Folders.empty()) continue;
        group->Folders[0].Text.clear();
        for (std::size_t f = 1; f < group->Folders.size(); ++f) {
            const std::string path = RemoveBackslash(group->BaseFolder + group->Folders[f].Text);
            if (path.empty() || files_.Exists(path)) continue;
            if (!files_.CreateFolder(path)) {
                ui_.Ask(13, path);
                return false;
            }
            if (group->Folders[f].Data) group->Folders[f].Data->Created = 1;
            ui_.Note("pasta criada: " + path);
        }
    }
    return true;
}

bool TCopyRun::CopyFiles() {
    // The folder-wide answer flags are cleared at each new folder, unless their to-end twin is
    // set.
    bool yesInFolder = false, yesToEnd = false, noInFolder = false, noToEnd = false;
    double done = 0;
    for (auto& group : groups_) {
        // Folders and FileLists are paired by index, and the loop stops at the shorter of the two.
        for (std::size_t f = 0; f < group->Folders.size() && f < group->FileLists.size(); ++f) {
            if (!yesToEnd) yesInFolder = false;
            if (!noToEnd) noInFolder = false;
            TZDataList& list = *group->FileLists[f];
            for (auto& item : list.Items) {
                if (!item) continue;
                TZData& entry = *item;
                const std::string& folderText = group->Folders[f].Text;
                const std::string destination = group->BaseFolder + folderText + entry.Name;
                const std::string source = sourceRoot_ + folderText + entry.Name;
                // When the source can be stamped, its real size and date replace the recorded
                // ones, so the copy and the progress both use what is on disk.
                if (auto stamp = files_.Stamp(source)) {
                    entry.Size = static_cast<std::int32_t>(stamp->Size);
                    entry.FileDate = stamp->DosDate;
                }
                // Pending window messages, such as a Cancel click, are handled before CancelFlag
                // is read.
                ui_.LetMessagesRun();
                if (CancelFlag) return false;
                ui_.Progress(entry.Name, AddBackslash(DestRoot, "") + folderText, done);

                bool copy = false;
                const bool exists = files_.Exists(destination);
                // Yes-for-folder copies every file without asking, while No-for-folder still
                // copies files that are new. AskOverwrite answers: 0 copies this file, 1 skips it,
                // 2 and 3 do the same for the rest of the folder, 4 and 5 for the rest of the run,
                // and 6 cancels.
                if (yesInFolder) {
                    copy = true;
                } else if (noInFolder) {
                    copy = !exists;
                } else if (exists) {
                    switch (ui_.AskOverwrite(destination, entry.Name, entry.FileDate)) {
                    case 0: copy = true; break;
                    case 1: break;
                    case 2: copy = yesInFolder = true; break;
                    case 3: noInFolder = true; break;
                    case 4: copy = yesInFolder = yesToEnd = true; break;
                    case 5: noInFolder = noToEnd = true; break;
                    case 6: CancelFlag = 1; break;
                    default: break;
                    }
                } else {
                    copy = true;
                }
                if (copy) {
                    // CopyOne returns false only after No to message 15; the note is written only
                    // when Copied is 1.
                    if (!CopyOne(entry, destination, source, exists)) CancelFlag = 1;
                    if (entry.Copied == 1) ui_.Note((exists ? "substitu\xED" "do: " : "copiado: ") + destination);
                } else {
                    // A Copied value of 0 keeps a skipped file out of DeleteUnpacked's removal.
                    entry.Copied = 0;
                    if (!CancelFlag) ui_.Note("mantido (j\xE1 existe, n\xE3o substitu\xED" "do): " + destination);
                }
                // done grows by each item's size, copied or not, so the bar reaches the total when
                // the loop ends.
                done += entry.Size;
                ui_.Progress(entry.Name, AddBackslash(DestRoot, "") + folderText, done);
            }
        }
    }
    return true;
}

// Renames an existing file to name.~zold, or to name.~zold1 through name.~zold999 when earlier
// names are taken. For example, with a.dll.~zold present, a.dll becomes a.dll.~zold1. It returns
// an empty string when nothing is there, the path is a folder, every name is taken or the rename
// fails; the file is then overwritten in place.
std::string TCopyRun::SetAside(const std::string& path) {
    // A folder in the way is no earlier version of the file: it stays where it is.
    const auto entry = files_.Lookup(path);
    if (!entry || entry->IsFolder) return std::string();
    std::string aside = path + ".~zold";
    for (int n = 1; files_.Exists(aside) && n < 1000; ++n) aside = path + ".~zold" + std::to_string(n);
    if (files_.Exists(aside) || !files_.Rename(path, aside)) return std::string();
    return aside;
}

void TCopyRun::RestoreSetAside() {
    // Works from the last entry to the first. If the name is still occupied and cannot be cleared,
    // the earlier version stays under its aside name.
    for (auto it = setAside_.rbegin(); it != setAside_.rend(); ++it) {
        // Whatever this run left under the name (a copy the removal kept)
        // gives way to the earlier version.
        if (files_.Exists(it->first) && (!files_.ClearReadOnly(it->first) || !files_.RemoveFile(it->first))) continue;
        files_.Rename(it->second, it->first);
    }
    setAside_.clear();
}

void TCopyRun::DropSetAside() {
    // An aside copy whose read-only mark cannot be cleared stays on disk.
    for (const auto& [name, aside] : setAside_)
        if (files_.ClearReadOnly(aside)) files_.RemoveFile(aside);
    setAside_.clear();
}

// Returns false only when the copy failed and the user answers No to message 15. A cancel returns
// true, and the caller reads CancelFlag.
bool TCopyRun::CopyOne(TZData& entry, const std::string& destination, const std::string& source, bool exists) {
    bool failed = false;
    // The earlier version is kept aside until the run has succeeded.
    const std::string aside = exists ? SetAside(destination) : std::string();
    // Once the file is set aside its name is free, so the read-only clearing below applies only to
    // a file overwritten in place.
    if (!aside.empty()) exists = false;
    if (exists && !files_.ClearReadOnly(destination)) {
        failed = true;
    } else {
        auto out = files_.Create(destination);
        if (!out) {
            failed = true;
        } else {
            auto in = files_.OpenRead(source);
            // If the source cannot be opened, failed stops the loop before in is ever used.
            if (!in) failed = true;
            std::int64_t remaining = entry.Size;
            while (!failed && remaining > 0 && !CancelFlag) {
                // Reads at most one buffer at a time: 10000 bytes with the 4096-byte buffer go as
                // 4096, 4096 and 1808.
                const int want = static_cast<int>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(buffer_.size())));
                const int got = in->Read(buffer_.data(), want);
                // A source shorter than its recorded size is damaged.
                if (got <= 0 || !out->Write(buffer_.data(), got)) {
                    failed = true;
                    break;
                }
                remaining -= got;
            }
            if (!failed && !CancelFlag) out->SetDate(entry.FileDate);
            // Both handles are closed before the destination may be removed below.
            in.reset();
            out.reset();
            // A cancelled copy, or a failed one with an earlier version to restore, is deleted. A
            // failed copy with nothing set aside stays and is marked Copied 1, so DeleteUnpacked
            // removes it if the run is undone.
            if (CancelFlag || (failed && !aside.empty())) {
                files_.RemoveFile(destination);
                entry.Copied = 0;
            } else {
                entry.Copied = 1;
            }
        }
    }
    if (!aside.empty()) {
        // A copy that did not complete leaves the earlier version in place.
        if (failed || CancelFlag) files_.Rename(aside, destination);
        else setAside_.emplace_back(destination, aside);
    }
    if (failed) return ui_.Ask(15, destination) != kAnswerNo;
    return true;
}

// The record-less form: no shortcut or registry entry is touched.
void TCopyRun::DeleteUnpacked() { DeleteUnpacked(TInstallRecord{}, nullptr); }

// Removes, in order, the copied files, then restores the earlier versions, then removes the
// package folders, base levels, shortcuts, shortcut folders, group-folder levels and registry
// entries. Each failure is collected under its section header, and the list is shown only when it
// is not empty.
void TCopyRun::DeleteUnpacked(const TInstallRecord& made, IRegistry* registry) {
    ui_.SetCursor(TRunCursor::HourGlass);
    TFailList fails;
    fails.Header(kFailFilesHeader);
    for (auto& group : groups_) {
        for (std::size_t f = 0; f < group->Folders.size() && f < group->FileLists.size(); ++f) {
            for (auto& item : group->FileLists[f]->Items) {
                if (!item || item->Copied != 1) continue;
                const std::string path = group->BaseFolder + group->Folders[f].Text + item->Name;
                // Only files this run copied are tried. RemoveUnchangedFile gets the recorded
                // date, and a file it keeps is listed.
                if (RemoveUnchangedFile(files_, path, item->FileDate) == TFileRemoval::Kept) fails.Item(path);
            }
        }
    }
    // The files this run overwrote come back before their folders are tried.
    RestoreSetAside();
    fails.Header(kFailFoldersHeader);
    for (auto& group : groups_) {
        // Package folders are tried from the last index down to 1. Folder 0 is the base itself,
        // which the level walk handles.
        for (std::size_t f = group->Folders.size(); f-- > 1;) {
            const std::string path = RemoveBackslash(group->BaseFolder + group->Folders[f].Text);
            if (files_.Exists(path) && !files_.RemoveFolder(path)) fails.Item(path);
        }
        std::string level = RemoveBackslash(group->BaseFolder);
        for (int i = 0; i < group->CreatedLevels && !level.empty(); ++i) {
            if (!files_.RemoveFolder(level)) fails.Item(level);
            level = ParentFolder(level);
        }
    }

    fails.Header(kFailLinksHeader);
    if (made.CreatedLinks) {
        for (const auto& link : *made.CreatedLinks)
            if (files_.Exists(link) && (!files_.ClearReadOnly(link) || !files_.RemoveFile(link))) fails.Item(link);
    }
    fails.Header(kFailLinkFoldersHeader);
    if (made.CreatedLinks && !made.GroupFolder.empty()) {
        std::set<std::string> tried;
        for (auto link = made.CreatedLinks->rbegin(); link != made.CreatedLinks->rend(); ++link) {
            // Only the shortcut's own folder below the group folder; the
            // levels of the group folder itself follow.
            const auto inside = ShortcutFolderInGroup(made.GroupFolder, *link);
            if (!inside || inside->empty()) continue;
            // Shortcuts that share a folder name it more than once: it is
            // tried, and listed, once.
            if (!tried.insert(*inside).second) continue;
            const std::string folder = RemoveBackslash(made.GroupFolder + *inside);
            if (files_.Exists(folder) && !files_.RemoveFolder(folder)) fails.Item(folder);
        }
    }
    std::string level = RemoveBackslash(made.GroupFolder);
    // The group folder's own created levels, walked upward in the same way as the base levels.
    for (int i = 0; i < made.GroupCreatedLevels && !level.empty(); ++i) {
        if (!files_.RemoveFolder(level)) fails.Item(level);
        level = ParentFolder(level);
    }

    fails.Header(kFailRegistryHeader);
    if (registry) {
        // Only what this run wrote: a cancelled copy has written nothing.
        RemoveUninstallEntry(*registry, made.UninstallKeyName, fails);
        if (made.RegistryWritten) {
            // The levels for each key come from the record by index, and are 0 when the record
            // lists fewer entries than rec_.RegKeys.
            for (std::size_t i = 0; i < rec_.RegKeys.size(); ++i)
                RemoveKeyLevels(*registry, rec_.RegKeys[i], i < made.RegKeyLevels.size() ? made.RegKeyLevels[i] : 0,
                                fails);
        }
    }
    fails.Close();
    ui_.SetCursor(TRunCursor::Normal);
    if (!fails.Lines().empty()) ui_.ShowFailures(fails.Lines());
}

} // namespace zpkg
