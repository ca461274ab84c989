/*
 * Builds the pieces of program group shortcuts: where a link goes, a free .lnk name, its
 * description, command and working folder, and the folders it needs. Names are compared with
 * SameFileName, which folds code page 1252 letters to capitals byte by byte, so only names of
 * equal byte length can match. ForceFolders records the folders it made, and TrailingLevelsAmong
 * later counts how many trailing levels of a path are among them.
 */
#include "Shortcuts.h"

#include "PathTokens.h"
#include "ReadPackage.h"

namespace zpkg {

namespace {

// The upper-case letter of a code page 1252 byte; other bytes stay.
unsigned char FoldCase(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
    }
}

bool StartsWithFileName(const std::string& text, const std::string& prefix) {
    // Compares only the first prefix.size() bytes, ignoring case.
    return text.size() >= prefix.size() && SameFileName(text.substr(0, prefix.size()), prefix);
}

std::string TrimBlanks(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

std::string Unquoted(const std::string& text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

} // namespace

bool SameFileName(const std::string& a, const std::string& b) {
    // Works byte by byte, so strings of different lengths never match.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string LinkListLine(const TLinkData& link) { return link.SubFolder + "\\" + link.LinkName; }

std::optional<std::string> LinkTargetPath(const TGroupList& groups, const TLinkData& link) {
    // An index out of range or an empty group slot gives no path rather than an access out of
    // bounds.
    if (link.GroupIndex < 0 || static_cast<std::size_t>(link.GroupIndex) >= groups.size()) return std::nullopt;
    const TZGrupo* group = groups[static_cast<std::size_t>(link.GroupIndex)].get();
    if (!group || link.FolderIndex < 0 || static_cast<std::size_t>(link.FolderIndex) >= group->Folders.size())
        return std::nullopt;
    return group->BaseFolder + group->Folders[static_cast<std::size_t>(link.FolderIndex)].Text +
           LinkTargetName(groups, link);
}

TFreeLinkName FindFreeLinkName(const std::string& base, const std::function<bool(const std::string&)>& exists) {
    TFreeLinkName out;
    std::string candidate = base;
    // A .pif of the same base also blocks a name. For example, with "App.lnk" taken, Number
    // becomes 1 and the file "App1.lnk".
    while (exists(candidate + ".lnk") || exists(candidate + ".pif")) {
        ++out.Number;
        candidate = base + std::to_string(out.Number);
    }
    out.LinkFile = candidate + ".lnk";
    return out;
}

std::string LinkDescription(const std::string& linkName, int number) {
    // Number 0 keeps the plain name, and 2 turns "App" into "App2", matching the numbering of
    // FindFreeLinkName.
    return number > 0 ? linkName + std::to_string(number) : linkName;
}

TLinkCommand SplitUninstallCommand(const std::string& command) {
    // Splits at the first quote followed by a slash, where the quoted "/f:" argument from
    // PlaceUninstaller begins. For example, "C:\U.exe" "/f:L" gives target C:\U.exe and arguments
    // "/f:L". Without that pair, the whole trimmed and unquoted command becomes the target.
    const std::size_t p = command.find("\"/");
    if (p == std::string::npos) return {Unquoted(TrimBlanks(command)), std::string()};
    return {Unquoted(TrimBlanks(command.substr(0, p))), command.substr(p)};
}

TLinkCommand GroupLinkCommand(const std::string& targetName, const std::string& targetPath,
                              const std::string& uninstallerName, const std::string& uninstallCommand) {
    // A shortcut to the uninstaller points at the shared copy named in the uninstall command
    // rather than at the package file, and it carries the log argument.
    if (!uninstallerName.empty() && SameFileName(targetName, uninstallerName))
        return SplitUninstallCommand(uninstallCommand);
    return {targetPath, std::string()};
}

std::string LinkWorkingFolder(const std::string& target, std::uint8_t startInFolder) {
    if (!startInFolder) return std::string();
    const std::size_t cut = target.find_last_of('\\');
    if (cut == std::string::npos) return std::string();
    const std::string folder = target.substr(0, cut + 1);
    // "C:" alone would mean the current folder of drive C, not its root.
    if (folder.size() == 3 && folder[1] == ':') return folder;
    // Other folders lose their trailing backslash, so "C:\App\x.exe" gives "C:\App".
    return RemoveBackslash(folder);
}

std::string BrowseProposal(const std::string& picked, const std::string& programsFolder,
                           const std::string& defaultGroup) {
    std::string relative;
    if (!picked.empty() && !programsFolder.empty()) {
        const std::string folder = AddBackslash(picked, "");
        // Only a pick strictly below the programs folder becomes relative; a pick equal to it or
        // outside it proposes the default group alone. For example, with programs "C:\P\" and pick
        // "C:\P\Tools", "Tools" is joined before the default group.
        if (folder.size() > programsFolder.size() && StartsWithFileName(folder, programsFolder))
            relative = picked.substr(programsFolder.size());
    }
    return AddBackslash(relative, "") + defaultGroup;
}

TForceResult ForceFolders(IInstallFiles& files, const std::string& path) {
    TForceResult result;
    // When the path already exists, as a folder or not, the default result is returned untouched.
    if (files.Lookup(path)) return result;
    const std::string drive = ExtractFileDrive(path);
    // A path without a drive cannot be built level by level, and it is reported as the failure
    // itself.
    if (drive.empty()) {
        result.Ok = false;
        result.Failed = path;
        return result;
    }
    const std::string rest = path.substr(drive.size());
    // Goes through each level from the drive down. Existing folders are skipped, so Created lists
    // only new folders, in the order they were made.
    for (const std::string& built : LevelPaths(drive, rest)) {
        const auto entry = files.Lookup(built);
        if (!entry || !entry->IsFolder) {
            // A file of that name in the way makes the creation fail, as it must.
            if (!files.CreateFolder(built)) {
                result.Ok = false;
                result.Failed = built;
                return result;
            }
            result.Created.push_back(built);
        }
    }
    return result;
}

int TrailingLevelsAmong(const std::string& path, const std::vector<std::string>& made) {
    int count = 0;
    std::string level = path;
    for (;;) {
        bool ours = false;
        for (const auto& folder : made)
            if (SameFileName(folder, level)) ours = true;
        // Counts from the deepest level up and stops at the first level this run did not make. For
        // example, made {"C:\A\B", "C:\A\B\C"} and path "C:\A\B\C" give 2, because "C:\A" is not
        // among them.
        if (!ours) return count;
        ++count;
        const std::size_t cut = level.find_last_of('\\');
        if (cut == std::string::npos) return count;
        level = level.substr(0, cut);
    }
}

} // namespace zpkg
