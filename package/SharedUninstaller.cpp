/*
 * Counts down the shared uninstaller's AppsServed claims and removes the copy over two logons
 * through run-once values under HKEY_LOCAL_MACHINE. When the count reaches 0,
 * ReleaseSharedUninstaller writes "ConfirmDeletion" so the copy starts again with /u. In that run,
 * ScheduleSelfDelete checks the count again, deletes the version key and writes "Delete" for the
 * command interpreter. Both act only when IsRegisteredCopy matches the running path against the
 * key's AppPath.
 */
#include "SharedUninstaller.h"

#include <array>
#include <cstdint>

#include "Cp1252.h"
#include "PathTokens.h"

namespace zpkg {

namespace {

std::string VersionKey(const std::string& version) { return std::string(kSharedUninstallerKeyRoot) + version; }

// kSharedUninstallerKeyRoot without its trailing backslash.
std::string SharedRootKey() { return RemoveBackslash(kSharedUninstallerKeyRoot); }

bool ValueExists(IRegistry& reg, const std::string& name) {
    // A name counts as taken when it reads as either a string or an integer; a value of any other
    // kind reads as neither.
    return reg.ReadString(kRootLocalMachine, kRunOnceKey, name) || reg.ReadInteger(kRootLocalMachine, kRunOnceKey, name);
}

// Writes a run-once value under the first free name; nothing when the key
// cannot be opened (it is not created).
void WriteRunOnce(IRegistry& reg, const std::string& base, const std::string& command) {
    if (!reg.KeyExists(kRootLocalMachine, kRunOnceKey)) return;
    reg.WriteString(kRootLocalMachine, kRunOnceKey, FreeRunOnceName(reg, base), command);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

} // namespace

int ReadAppsServed(IRegistry& reg, const std::string& version) {
    return reg.ReadInteger(kRootLocalMachine, VersionKey(version), "AppsServed").value_or(-1);
}

int DecrementAppsServed(IRegistry& reg, const std::string& version) {
    const std::string key = VersionKey(version);
    const auto served = reg.ReadInteger(kRootLocalMachine, key, "AppsServed");
    if (!served) return -1;
    // A count at 0 or below is written back as 0 and returned, so the caller still writes the
    // confirmation.
    const std::int32_t left = *served > 0 ? *served - 1 : 0;
    return reg.WriteInteger(kRootLocalMachine, key, "AppsServed", left) ? left : -1;
}

void RemoveSharedKey(IRegistry& reg, const std::string& version) {
    const std::string key = VersionKey(version);
    if (!reg.KeyExists(kRootLocalMachine, key) || !reg.DeleteKey(kRootLocalMachine, key)) return;
    const std::string root = SharedRootKey();
    // Compares with false, so the root is kept both when it cannot be read (nullopt) and when
    // other versions remain under it.
    if (reg.HasSubKeys(kRootLocalMachine, root) == false) reg.DeleteKey(kRootLocalMachine, root);
}

std::string FreeRunOnceName(IRegistry& reg, const std::string& base) {
    if (!ValueExists(reg, base)) return base;
    // Tries base0, base1 and so on after base itself; the loop ends only at a free name.
    for (unsigned n = 0;; ++n) {
        std::string name = base + std::to_string(n);
        if (!ValueExists(reg, name)) return name;
    }
}

std::string OwnVersion(IUninstallerFiles& files, const std::string& ownPath) {
    return VersionText(files.FileVersion(ownPath).value_or(std::array<std::uint16_t, 4>{0, 0, 0, 0}));
}

bool IsRegisteredCopy(IRegistry& reg, IUninstallerFiles& files, const std::string& ownPath) {
    const std::string registered = FindSharedUninstaller(reg, files, OwnVersion(files, ownPath));
    return !registered.empty() && UpperCp1252(registered) == UpperCp1252(ownPath);
}

void ReleaseSharedUninstaller(IRegistry& reg, IUninstallerFiles& files, const std::string& ownPath) {
    if (!IsRegisteredCopy(reg, files, ownPath)) return;
    if (DecrementAppsServed(reg, OwnVersion(files, ownPath)) != 0) return;
    WriteRunOnce(reg, "ConfirmDeletion", Quoted(ownPath) + " /u");
}

std::string CommandInterpreter(const std::string& comSpec, const std::string& systemFolder) {
    return comSpec.empty() ? AddBackslash(systemFolder, "cmd.exe") : comSpec;
}

void ScheduleSelfDelete(IRegistry& reg, IUninstallerFiles& files, const std::string& ownPath,
                        const std::string& interpreter) {
    if (!IsRegisteredCopy(reg, files, ownPath)) return;
    const std::string version = OwnVersion(files, ownPath);
    // Another installation may have started to use the copy since.
    if (ReadAppsServed(reg, version) != 0) return;
    RemoveSharedKey(reg, version);
    // A path with blanks would be cut at the first one.
    const std::string program = interpreter.find(' ') == std::string::npos ? interpreter : Quoted(interpreter);
    // del gets the quoted path so that a path containing blanks stays one argument.
    WriteRunOnce(reg, "Delete", program + " /c del " + Quoted(ownPath));
}

} // namespace zpkg
