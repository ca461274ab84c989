#pragma once
// What the installer writes into the registry and how an installation becomes
// removable: the package's own keys and values, the shared copy of the
// uninstaller with its bookkeeping key, and the entry in the system's list of
// installed programs. Also the climb over a package key's created levels that
// every removal uses.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "CopyEngine.h"
#include "InstallRecord.h"
#include "Model.h"
#include "Registry.h"
#include "UninstallLog.h"

namespace zpkg {

// Under HKEY_LOCAL_MACHINE; a name is appended to each.
constexpr const char* kUninstallKeyRoot = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr const char* kSharedUninstallerKeyRoot = "\\Software\\Marvolent\\Purgexs\\";

// "HKEY_CLASSES_ROOT" ... "HKEY_DYN_DATA" for 0..6; "" for any other number.
std::string RootKeyName(int digit);

// A package key line "/d \path": the root digit and the path from the fourth
// character on. False when the line does not start with a slash and a digit.
bool SplitKeyLine(const std::string& line, int& root, std::string& path);

// The key path one level up: the last component and its backslash dropped;
// "" above the first level.
std::string ParentKeyPath(const std::string& path);

// Writes the package's keys and values. First counts, for every key line, the
// levels of its path that do not exist yet; then creates each key and writes
// its values. A key that cannot be created counts 0 and its values are
// skipped; a value whose "<int>" text is no whole number, or a failed write,
// ends the whole step silently. Fills made.RegKeyLevels (one per key line)
// and sets made.RegistryWritten.
void WriteRegistryValues(const TPackageRecord& rec, IRegistry& reg, const std::string& sourceRoot,
                         const std::string& destRoot, TInstallRecord& made);

// The UninstallString of an earlier installation of the same name; "" when
// there is none or it cannot be read.
std::string FindPreviousUninstall(IRegistry& reg, const std::string& displayName);

// What the system's list of programs shows beside the name and the command,
// and what management tools read from the entry.
struct TEntryDetails {
    std::string InstallLocation;  // the destination, without its trailing backslash
    std::string DisplayIcon;      // the start file, or else the uninstaller copy
    std::int64_t InstalledBytes = 0;
    std::string InstallDate;      // "YYYYMMDD"
};

constexpr const char* kPublisher = "Marvolent";

// "YYYYMMDD" of a calendar date.
std::string InstallDateText(int year, int month, int day);
// Kilobytes of a byte count, rounded up, as "EstimatedSize" holds them.
std::int32_t EstimatedSizeKb(std::int64_t bytes);
// The uninstall command that asks nothing and shows no window.
std::string QuietUninstallCommand(const std::string& command);

// Makes this installation's entry in the list of installed programs: the
// display name, or "name 2", "name 3" ... when that entry is taken, with the
// command and the details ("InstallLocation", "DisplayIcon", "EstimatedSize",
// "InstallDate", "Publisher", "NoModify", "NoRepair", "QuietUninstallString").
// Sets made.UninstallKeyName to the name chosen even when the writes fail
// (the log still records it). False when the key or a value could not be
// written. Does nothing when no log name was chosen.
bool RegisterUninstallEntry(IRegistry& reg, const std::string& displayName, TInstallRecord& made,
                            const TEntryDetails& details = {});

// "a.b.c.d" of a file version.
std::string VersionText(const std::array<std::uint16_t, 4>& version);

// The files the uninstaller placement touches.
class IUninstallerFiles {
public:
    virtual ~IUninstallerFiles() = default;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool CopyReplacing(const std::string& source, const std::string& target) = 0;
    virtual bool Remove(const std::string& path) = 0;
    // The fixed file version; nullopt when the file has no version resource.
    virtual std::optional<std::array<std::uint16_t, 4>> FileVersion(const std::string& path) = 0;
};

// The shared copy registered for a version: its path when the key, the value
// and the file all exist; "" otherwise.
std::string FindSharedUninstaller(IRegistry& reg, IUninstallerFiles& files, const std::string& version);
// One more installation uses the copy; nothing happens when the key or the
// count is missing.
void AddServedApp(IRegistry& reg, const std::string& version);
// A fresh copy serving one installation; failures are ignored.
void RegisterSharedUninstaller(IRegistry& reg, const std::string& version, const std::string& path);

struct TPlacement {
    bool CopyFailed = false;  // the caller shows message 43 with Target
    std::string Target;
};

// Chooses the log's name, makes sure one shared copy of the package's
// uninstaller of this version exists (reusing and counting one already in
// place) and builds the uninstall command. Sets made.LogPath and
// made.UninstallCommand; does nothing when the package names no uninstaller.
// `windowsFolder` "" puts a fresh copy into the destination folder.
TPlacement PlaceUninstaller(const TPackageRecord& rec, const std::string& destRoot, const std::string& windowsFolder,
                            IRegistry& reg, IUninstallerFiles& files, TInstallRecord& made);

// What the log writer needs, taken from the package, this run's record and
// the model. Points into `made` and `groups`, which must outlive it.
TLogSource LogSourceFor(const TPackageRecord& rec, const TInstallRecord& made, const TGroupList& groups);

// Deletes the installation's entry in the list of installed programs when it
// is there; lists it when the deletion fails. Does nothing for an empty name.
void RemoveUninstallEntry(IRegistry& reg, const std::string& keyName, TFailList& fails);
// That entry as the failure list and the progress display name it: the
// root's name, then the key path with its leading backslash.
std::string UninstallEntryText(const std::string& keyName);

// Removes the `levels` levels of a package key that its installation created,
// from the key itself upward: a key that is gone is passed over, a key with
// subkeys ends the climb silently (someone else uses it, and so its parents),
// a key that cannot be opened is listed and ends the climb, a failed deletion
// is listed and the climb goes on. Lines are " " + root name + path.
// `onLevel` hears of each level before it is handled (root name + path), for
// a progress display.
void RemoveKeyLevels(IRegistry& reg, const std::string& keyLine, int levels, TFailList& fails,
                     const std::function<void(const std::string&)>& onLevel = {});

} // namespace zpkg
