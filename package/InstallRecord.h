#pragma once
// What the steps after a complete copy made in this run: the registry, the
// shared uninstaller and its log, the program group and the shortcuts. The
// uninstall log records it, and the removal after a demonstration undoes
// exactly this. A new press of "&Instalar" starts from an empty record.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zpkg {

struct TInstallRecord {
    // One per line of the package's registry keys: how many trailing levels
    // of that key this run created (0: existed, or could not be opened).
    std::vector<int> RegKeyLevels;
    // The package's registry values were written in this run.
    bool RegistryWritten = false;
    // The key under "...\Uninstall" this run made; "" when none.
    std::string UninstallKeyName;
    // Full path of the uninstall log; "" when the package has no uninstaller.
    std::string LogPath;
    // "shared copy" "/f:log", the command the uninstall entry runs.
    std::string UninstallCommand;
    // The uninstaller copy that command starts.
    std::string UninstallerCopy;
    // The program group folder with a trailing backslash; "" when none.
    std::string GroupFolder;
    std::uint8_t GroupCreatedLevels = 0;
    // The shortcut files made and verified, in the order made; absent until
    // the shortcut step has started the shell's object library.
    std::optional<std::vector<std::string>> CreatedLinks;
};

} // namespace zpkg
