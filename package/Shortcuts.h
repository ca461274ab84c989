#pragma once
// The rules of the shortcut step that need no shell: names of shortcut files,
// what a shortcut starts, the group proposal of the folder browser and the
// creation of missing folder levels. The shell's link object and the dialog
// live in the installer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "InstallFiles.h"
#include "Model.h"

namespace zpkg {

// The shortcut dialog's line for a record: "SubFolder\Name" ("\Name" without one).
std::string LinkListLine(const TLinkData& link);

// The full path of a record's target: the group's base folder, the folder text
// and the file name ("" when the file index does not exist). nullopt when the
// group or the folder does not exist: such a record is an error of the step.
std::optional<std::string> LinkTargetPath(const TGroupList& groups, const TLinkData& link);

// A free name for a shortcut: `base` + ".lnk", else `base` + n + ".lnk" with the
// first n (from 1) for which neither that name nor the ".pif" name the shell
// may give it instead is taken. Checking both at every n keeps a ".pif" clash
// from landing on a ".lnk" that exists: saving would overwrite it, and the
// uninstaller would later remove a shortcut that was not ours.
struct TFreeLinkName {
    std::string LinkFile;  // ends in ".lnk"
    int Number = 0;        // 0 when the bare name was free
};
TFreeLinkName FindFreeLinkName(const std::string& base, const std::function<bool(const std::string&)>& exists);

// The shortcut's description: the name, and the number when one was added.
std::string LinkDescription(const std::string& linkName, int number);

// What a shortcut starts.
struct TLinkCommand {
    std::string Target;
    std::string Arguments;
    bool operator==(const TLinkCommand&) const = default;
};

// The uninstall command `"copy" "/f:log"` split where a double quote is
// directly followed by a slash: the target is the copy's bare path (blanks
// and enclosing quotes dropped), the arguments the quoted "/f:" part. A
// command without that place is all target.
TLinkCommand SplitUninstallCommand(const std::string& command);

// A group shortcut to the package's uninstaller starts the shared copy with
// the log's argument; any other starts its target with no arguments. Names
// compare without regard to case; a package without an uninstaller has none.
TLinkCommand GroupLinkCommand(const std::string& targetName, const std::string& targetPath,
                              const std::string& uninstallerName, const std::string& uninstallCommand);

// The working folder of a shortcut: its target's folder without the trailing
// backslash when the record asks for it, else "".
std::string LinkWorkingFolder(const std::string& target, std::uint8_t startInFolder);

// The group the edit box proposes after the folder browser: the picked folder
// relative to the Programs folder (which ends in a backslash), a backslash and
// the package's group. Picking the Programs folder itself, a folder outside
// it, or nothing proposes the package's group alone.
std::string BrowseProposal(const std::string& picked, const std::string& programsFolder,
                           const std::string& defaultGroup);

// Code page 1252 names compared as the file system compares them (letters
// without regard to case, accented ones included).
bool SameFileName(const std::string& a, const std::string& b);

// Creates the missing levels of a folder path (no trailing backslash). An
// existing entry of the whole path, whatever it is, needs nothing. Otherwise
// every level from the drive on that is missing, or is a file, is created;
// the first failing creation ends the walk. A path without a drive part is
// never created relative to the current folder: it fails as a whole.
struct TForceResult {
    bool Ok = true;
    std::string Failed;                // the folder whose creation failed
    std::vector<std::string> Created;  // the levels made, parents first
    int CreatedLevels() const { return static_cast<int>(Created.size()); }
};
TForceResult ForceFolders(IInstallFiles& files, const std::string& path);

// How many trailing levels of `path` (no trailing backslash) are among
// `made`: the levels the uninstaller may remove from the end of the path.
// A level made by an earlier, refused attempt counts as well.
int TrailingLevelsAmong(const std::string& path, const std::vector<std::string>& made);

} // namespace zpkg
