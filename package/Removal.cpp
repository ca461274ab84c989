/*
 * Holds deletion helpers that both the installer and the uninstaller use. RemoveUnchangedFile
 * compares a file's DOS date stamp with the one recorded at install, and ShortcutFolderInGroup
 * locates a shortcut below the group folder by comparing code page 1252 capitals.
 */
#include "Removal.h"

#include "Cp1252.h"

namespace zpkg {

TFileRemoval RemoveUnchangedFile(IInstallFiles& files, const std::string& path, std::uint32_t expectedDate) {
    const auto stamp = files.Stamp(path);
    if (!stamp) return TFileRemoval::Absent;
    // A file changed since installation is someone else's now.
    if (stamp->DosDate != expectedDate) return TFileRemoval::Kept;
    // Read-only is cleared first because deleting a read-only file fails; if either step fails,
    // the file is kept.
    if (!files.ClearReadOnly(path) || !files.RemoveFile(path)) return TFileRemoval::Kept;
    return TFileRemoval::Removed;
}

std::string ParentFolder(const std::string& path) {
    const std::size_t cut = path.find_last_of('\\');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::optional<std::string> ShortcutFolderInGroup(const std::string& groupFolder, const std::string& linkPath) {
    const std::string group = UpperCp1252(groupFolder);
    std::string inside = UpperCp1252(linkPath);
    const std::size_t at = inside.find(group);
    if (group.empty() || at == std::string::npos) return std::nullopt;
    inside.erase(at, group.size());
    const std::size_t cut = inside.find_last_of('\\');
    // With group "C:\G\" and link "C:\G\SUB\X.LNK", the remainder "SUB\X.LNK" gives "SUB\". A
    // remainder "X.LNK" has no backslash and gives "".
    return cut == std::string::npos ? std::string() : inside.substr(0, cut + 1);
}

} // namespace zpkg
