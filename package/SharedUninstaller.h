#pragma once
// The uninstaller's side of the shared copy's bookkeeping: every removal by
// the registered copy gives back one claim on it; when no installation uses
// it any more the copy asks the next logon to start it with "/u", and that
// run removes its key and asks the logon after to delete the file. Registry
// failures here are ignored: they only mean that no run-once entry is written.
#include <string>

#include "Registration.h"
#include "Registry.h"

namespace zpkg {

// Under HKEY_LOCAL_MACHINE.
constexpr const char* kRunOnceKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// "AppsServed" of the version's key; -1 when the key or the value cannot be read.
int ReadAppsServed(IRegistry& reg, const std::string& version);
// One claim less, never below 0, written back and returned; -1 when the key
// or the value cannot be read or written.
int DecrementAppsServed(IRegistry& reg, const std::string& version);
// Deletes the version's key when it exists and then "Purgexs" above it when
// no other version is left there; the maker's key stays.
void RemoveSharedKey(IRegistry& reg, const std::string& version);

// The first of `base`, base + "0", base + "1", ... that names no value of
// the run-once key.
std::string FreeRunOnceName(IRegistry& reg, const std::string& base);

// The version text of the running program (0.0.0.0 without version information).
std::string OwnVersion(IUninstallerFiles& files, const std::string& ownPath);

// Whether the running program is the copy registered for its version (paths
// compared without regard to case). Only that copy keeps the books: the
// package's own copy left in its folder touches nothing.
bool IsRegisteredCopy(IRegistry& reg, IUninstallerFiles& files, const std::string& ownPath);

// After a removal: one claim less; at 0, a run-once "ConfirmDeletion" value
// that starts this copy with "/u".
void ReleaseSharedUninstaller(IRegistry& reg, IUninstallerFiles& files, const std::string& ownPath);

// The command interpreter: the ComSpec value when it is set, otherwise
// cmd.exe in the system folder.
std::string CommandInterpreter(const std::string& comSpec, const std::string& systemFolder);

// "/u": when still no installation uses the copy, its key goes and a
// run-once "Delete" value has `interpreter` delete the file at the next logon.
void ScheduleSelfDelete(IRegistry& reg, IUninstallerFiles& files, const std::string& ownPath,
                        const std::string& interpreter);

} // namespace zpkg
