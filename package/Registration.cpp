/*
 * Turns a package record into registry state and back. WriteRegistryValues counts each key line's
 * missing levels before creating keys and writing values, and RemoveKeyLevels later climbs that
 * many levels to undo them. PlaceUninstaller picks the log name and either reuses the shared
 * uninstaller copy registered for the file's version, raising its AppsServed count, or copies the
 * package's uninstaller into place and registers it. It fills made.LogPath and
 * made.UninstallCommand, which RegisterUninstallEntry reads, so placement must run first. All
 * registry access goes through IRegistry and all file access through IUninstallerFiles, so either
 * can be replaced by a fake.
 */
#include "Registration.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "PathTokens.h"

namespace zpkg {

namespace {

// Strips every trailing backslash, so "\A\B\\" becomes "\A\B" and "\\" becomes "", which the level
// climbs treat as the root itself.
std::string WithoutTrailingBackslashes(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    return path;
}

std::string SharedKey(const std::string& version) { return std::string(kSharedUninstallerKeyRoot) + version; }

// Stem and extension of a program name, the extension with its dot
// ("Purgex.exe": "Purgex" and ".exe"); a name without a dot has no extension.
void SplitExtension(const std::string& name, std::string& stem, std::string& extension) {
    // The last dot, backslash or colon decides, so a dot inside a folder name such as
    // "C:\v1.0\tool" is followed by a backslash and the name counts as having no extension.
    const std::size_t dot = name.find_last_of(".\\:");
    if (dot == std::string::npos || name[dot] != '.') {
        stem = name;
        extension.clear();
    } else {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
}

} // namespace

std::string RootKeyName(int digit) {
    static const char* const kNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",   "HKEY_LOCAL_MACHINE",
                                         "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                                         "HKEY_DYN_DATA"};
    // Digits 7 to 9, which SplitKeyLine accepts, give "" here rather than indexing past the table.
    if (digit < 0 || digit > 6) return std::string();
    return kNames[digit];
}

bool SplitKeyLine(const std::string& line, int& root, std::string& path) {
    // The root is a single digit, and the character at index 2 is skipped without being checked.
    // For example, "/2 \Software\X" gives root 2 and path "\Software\X", while a line of two or
    // three characters yields an empty path.
    if (line.size() < 2 || line[0] != '/' || line[1] < '0' || line[1] > '9') return false;
    root = line[1] - '0';
    path = line.size() > 3 ? line.substr(3) : std::string();
    return true;
}

std::string ParentKeyPath(const std::string& path) {
    const std::string key = WithoutTrailingBackslashes(path);
    // Trailing backslashes go first, so "\A\B\" climbs to "\A" and not to "\A\B". "\A" cuts at
    // index 0 and gives "", which ends the callers' loops.
    const std::size_t cut = key.find_last_of('\\');
    if (cut == std::string::npos) return std::string();
    return WithoutTrailingBackslashes(key.substr(0, cut));
}

void WriteRegistryValues(const TPackageRecord& rec, IRegistry& reg, const std::string& sourceRoot,
                         const std::string& destRoot, TInstallRecord& made) {
    made.RegKeyLevels.clear();
    // Set before anything is written: keys made before a failure belong to
    // this run all the same.
    made.RegistryWritten = true;
    const std::size_t lines = rec.RegKeys.size();

    // The levels are counted before any key is created, so that two lines
    // below one new parent both count it; the removal climbs stop at a key
    // with subkeys, so the parent goes with the last of them.
    bool ok = true;
    for (std::size_t i = 0; i < lines && ok; ++i) {
        int root = 0;
        std::string path;
        if (!SplitKeyLine(rec.RegKeys[i], root, path)) {
            ok = false;
            break;
        }
        int created = 0;
        // Climbs from the key up to its first level: "\A\B\C" checks "\A\B\C", "\A\B" and "\A".
        // When only "\A" exists, created is 2.
        for (path = WithoutTrailingBackslashes(path); !path.empty(); path = ParentKeyPath(path))
            if (!reg.KeyExists(root, path)) ++created;
        made.RegKeyLevels.push_back(created);
    }
    // Lines a failure left uncounted made nothing and count 0.
    made.RegKeyLevels.resize(lines, 0);

    // If the counting pass met a malformed line, ok is already false and this pass creates no key
    // at all.
    for (std::size_t i = 0; i < lines && ok; ++i) {
        int root = 0;
        std::string path;
        if (!SplitKeyLine(rec.RegKeys[i], root, path)) break;
        // A key that cannot be created made nothing for the removal to climb, so its count drops
        // to 0; later lines still run.
        if (!reg.CreateKey(root, path)) {
            made.RegKeyLevels[i] = 0;
            continue;
        }
        for (std::size_t v = 0; v < rec.RegValueKeys.size() && ok; ++v) {
            // Each value names its key line by index in RegValueKeys. A name or data text missing
            // for an index defaults to an empty string.
            if (rec.RegValueKeys[v] != static_cast<int>(i)) continue;
            const std::string name = v < rec.RegValueNames.size() ? rec.RegValueNames[v] : std::string();
            const std::string data = v < rec.RegValueData.size() ? rec.RegValueData[v] : std::string();
            // InterpretRegData gets the data text and both roots and chooses between a number and
            // a text. An empty result ends the step.
            const auto value = InterpretRegData(data, sourceRoot, destRoot);
            if (!value) {
                ok = false;
            } else if (value->Type == TRegValue::Kind::DWord) {
                // The number is narrowed to the 32-bit integer that WriteInteger takes.
                ok = reg.WriteInteger(root, path, name, static_cast<std::int32_t>(value->Number));
            } else {
                ok = reg.WriteString(root, path, name, value->Text);
            }
        }
    }
}

// Looks under HKEY_LOCAL_MACHINE for the exact display name only, so an entry that
// RegisterUninstallEntry renamed to "name 2" is not found.
std::string FindPreviousUninstall(IRegistry& reg, const std::string& displayName) {
    const std::string key = kUninstallKeyRoot + displayName;
    if (!reg.KeyExists(kRootLocalMachine, key)) return std::string();
    return reg.ReadString(kRootLocalMachine, key, "UninstallString").value_or(std::string());
}

std::string InstallDateText(int year, int month, int day) {
    char text[16];
    // Each field is zero-padded, so month 3 is written as "03" and day 7 as "07".
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

std::int32_t EstimatedSizeKb(std::int64_t bytes) {
    if (bytes <= 0) return 0;
    // Rounds up: 1 byte gives 1 KB and 1025 bytes give 2 KB. Larger sizes are held at INT32_MAX
    // rather than wrapping.
    const std::int64_t kb = (bytes + 1023) / 1024;
    return kb > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(kb);
}

std::string QuietUninstallCommand(const std::string& command) { return command + " /VERYSILENT"; }

bool RegisterUninstallEntry(IRegistry& reg, const std::string& displayName, TInstallRecord& made,
                            const TEntryDetails& details) {
    // Without a log name there is no uninstall command to register, and the call counts as a
    // success.
    if (made.LogPath.empty()) return true;
    std::string name = displayName;
    // Probes "name", then "name 2", "name 3" and so on until one is free, so a leftover entry gets
    // a sibling instead of being overwritten.
    for (int counter = 2; reg.KeyExists(kRootLocalMachine, kUninstallKeyRoot + name); ++counter)
        name = displayName + " " + std::to_string(counter);
    made.UninstallKeyName = name;
    const std::string key = kUninstallKeyRoot + name;
    const auto text = [&](const char* value, const std::string& data) {
        return reg.WriteString(kRootLocalMachine, key, value, data);
    };
    const auto number = [&](const char* value, std::int32_t data) {
        return reg.WriteInteger(kRootLocalMachine, key, value, data);
    };
    // The && chain stops at the first failed call and leaves the later values unwritten;
    // made.UninstallKeyName is already set by then.
    return reg.CreateKey(kRootLocalMachine, key) && text("DisplayName", name) &&
           text("UninstallString", made.UninstallCommand) &&
           text("QuietUninstallString", QuietUninstallCommand(made.UninstallCommand)) &&
           text("InstallLocation", details.InstallLocation) && text("DisplayIcon", details.DisplayIcon) &&
           number("EstimatedSize", EstimatedSizeKb(details.InstalledBytes)) &&
           text("InstallDate", details.InstallDate) && text("Publisher", kPublisher) && number("NoModify", 1) &&
           number("NoRepair", 1);
}

std::string VersionText(const std::array<std::uint16_t, 4>& v) {
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
           std::to_string(v[3]);
}

std::string FindSharedUninstaller(IRegistry& reg, IUninstallerFiles& files, const std::string& version) {
    const std::string key = SharedKey(version);
    if (!reg.KeyExists(kRootLocalMachine, key)) return std::string();
    const auto path = reg.ReadString(kRootLocalMachine, key, "AppPath");
    // Any missing link counts as no shared copy: the key, the AppPath value, an empty path or the
    // file itself. A deleted file therefore leads to a fresh copy being placed and the key being
    // rewritten.
    if (!path || path->empty() || !files.Exists(*path)) return std::string();
    return *path;
}

void AddServedApp(IRegistry& reg, const std::string& version) {
    const std::string key = SharedKey(version);
    if (!reg.KeyExists(kRootLocalMachine, key)) return;
    const auto served = reg.ReadInteger(kRootLocalMachine, key, "AppsServed");
    // A key without a readable count is left alone rather than started at 1.
    if (!served) return;
    // The count wraps as the 32-bit value it is stored as.
    reg.WriteInteger(kRootLocalMachine, key, "AppsServed",
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(*served) + 1u));
}

void RegisterSharedUninstaller(IRegistry& reg, const std::string& version, const std::string& path) {
    const std::string key = SharedKey(version);
    // Overwrites any old AppPath and resets the count to 1 for this installation; both write
    // results are ignored.
    if (!reg.CreateKey(kRootLocalMachine, key)) return;
    reg.WriteString(kRootLocalMachine, key, "AppPath", path);
    reg.WriteInteger(kRootLocalMachine, key, "AppsServed", 1);
}

TPlacement PlaceUninstaller(const TPackageRecord& rec, const std::string& destRoot, const std::string& windowsFolder,
                            IRegistry& reg, IUninstallerFiles& files, TInstallRecord& made) {
    TPlacement placement;
    const std::string& name = rec.UninstallerName;
    if (name.empty()) return placement;
    // The log name is chosen first, because the command built at the end must name it.
    made.LogPath = ChooseLogName(destRoot, name, [&files](const std::string& p) { return files.Exists(p); });

    const std::string packageCopy = AddBackslash(destRoot, name);
    // A program without a version resource is filed under 0.0.0.0, the
    // version its missing resource reads as; such copies then share one key.
    const std::string version =
        VersionText(files.FileVersion(packageCopy).value_or(std::array<std::uint16_t, 4>{0, 0, 0, 0}));

    // A registered copy of the same version is reused, and the package's own copy then stays in
    // the destination.
    placement.Target = FindSharedUninstaller(reg, files, version);
    if (!placement.Target.empty()) {
        AddServedApp(reg, version);
    } else {
        // Without a Windows folder, a fresh copy goes beside the package files.
        const std::string folder = windowsFolder.empty() ? destRoot : windowsFolder;
        placement.Target = AddBackslash(folder, name);
        if (placement.Target != packageCopy && files.Exists(placement.Target)) {
            // Another program of that name lies there (perhaps another
            // version of the uninstaller, still serving its installations).
            std::string stem, extension;
            SplitExtension(name, stem, extension);
            // Numbers the stem until a name is free: "U.exe" tries "U0.exe", then "U1.exe", and so
            // on. The loop ends only when Exists reports a free name.
            for (unsigned n = 0;; ++n) {
                placement.Target = AddBackslash(folder, stem + std::to_string(n) + extension);
                if (!files.Exists(placement.Target)) break;
            }
        }
        if (placement.Target == packageCopy) {
            // The package's own copy already lies where the shared copy goes:
            // copying a file onto itself fails, and deleting the source then
            // would leave no uninstaller at all.
            RegisterSharedUninstaller(reg, version, placement.Target);
        } else if (files.CopyReplacing(packageCopy, placement.Target)) {
            // The package's copy is removed only after the copy succeeded, so a failed copy leaves
            // it in place as the uninstaller.
            files.Remove(packageCopy);
            RegisterSharedUninstaller(reg, version, placement.Target);
        } else {
            // Nothing is registered in this case; the command below still names Target, and the
            // caller reports the failure.
            placement.CopyFailed = true;
        }
    }
    // Builds the form "<target>" "/f:<log>", both parts quoted. SplitUninstallCommand later splits
    // it at the quote that precedes the slash.
    made.UninstallCommand = "\"" + placement.Target + "\" \"/f:" + made.LogPath + "\"";
    made.UninstallerCopy = placement.Target;
    return placement;
}

TLogSource LogSourceFor(const TPackageRecord& rec, const TInstallRecord& made, const TGroupList& groups) {
    TLogSource s;
    s.DisplayName = rec.DisplayName;
    s.GroupCreatedLevels = made.GroupCreatedLevels;
    s.RegKeys = rec.RegKeys;
    s.RegKeyLevels = made.RegKeyLevels;
    s.RequiredBytes = rec.RequiredBytes;
    s.PreRemovalRef = rec.PreRemovalRef;
    s.UninstallKeyName = made.UninstallKeyName;
    s.GroupFolder = made.GroupFolder;
    // Stores pointers, not copies, so made and groups must outlive the returned source.
    s.CreatedLinks = made.CreatedLinks ? &*made.CreatedLinks : nullptr;
    s.Groups = &groups;
    return s;
}

std::string UninstallEntryText(const std::string& keyName) {
    return RootKeyName(kRootLocalMachine) + "\\" + kUninstallKeyRoot + keyName;
}

void RemoveUninstallEntry(IRegistry& reg, const std::string& keyName, TFailList& fails) {
    if (keyName.empty()) return;
    const std::string key = kUninstallKeyRoot + keyName;
    // An entry that is already gone is no failure; only a failed deletion is listed.
    if (reg.KeyExists(kRootLocalMachine, key) && !reg.DeleteKey(kRootLocalMachine, key))
        fails.Line(" " + UninstallEntryText(keyName));
}

void RemoveKeyLevels(IRegistry& reg, const std::string& keyLine, int levels, TFailList& fails,
                     const std::function<void(const std::string&)>& onLevel) {
    int root = 0;
    std::string path;
    if (!SplitKeyLine(keyLine, root, path)) return;
    path = WithoutTrailingBackslashes(path);
    // An empty path is the root key itself, never a level anybody created.
    for (int i = 0; i < levels && !path.empty(); ++i, path = ParentKeyPath(path)) {
        // Reported before the existence check, so the progress display also shows levels that are
        // already gone.
        if (onLevel) onLevel(RootKeyName(root) + path);
        if (!reg.KeyExists(root, path)) continue;
        const auto hasSubKeys = reg.HasSubKeys(root, path);
        // A key that cannot be opened is listed and ends the climb. A key with subkeys ends the
        // climb silently, since its parents then contain it too.
        if (!hasSubKeys) {
            fails.Line(" " + RootKeyName(root) + path);
            return;
        }
        if (*hasSubKeys) return;
        // A failed deletion is listed and the climb goes on; at the parent, the undeleted child
        // makes HasSubKeys true, which stops the climb.
        if (!reg.DeleteKey(root, path)) fails.Line(" " + RootKeyName(root) + path);
    }
}

} // namespace zpkg
