#pragma once
// The steps the installer's clean-up and the uninstaller's removal run share:
// a package file goes only while its date is still the one the installer
// gave it, and a shortcut's folder is found below the program group folder.
#include <cstdint>
#include <optional>
#include <string>

#include "InstallFiles.h"

namespace zpkg {

enum class TFileRemoval {
    Absent,   // no file of that path: nothing to do, nothing to report
    Removed,
    Kept,     // changed since installation, or the deletion failed
};

// Deletes a package file when its date equals `expectedDate`, clearing its
// read-only attribute first.
TFileRemoval RemoveUnchangedFile(IInstallFiles& files, const std::string& path, std::uint32_t expectedDate);

// The path one level up: the last component and its backslash dropped.
std::string ParentFolder(const std::string& path);

// The folder of a shortcut inside the program group folder, in capitals and
// with its trailing backslash ("SUB\" for "...\Grupo\Sub\x.lnk"); "" for a
// shortcut right in the group folder; nullopt for one outside it (the
// desktop's). The comparison ignores case as the file system does.
std::optional<std::string> ShortcutFolderInGroup(const std::string& groupFolder, const std::string& linkPath);

} // namespace zpkg
