#pragma once
// The command-line switches of unattended runs, in the form administrators
// know from the common installer builders: "/SILENT" (no questions, the
// progress shown), "/VERYSILENT" (no window at all), "/SUPPRESSMSGBOXES",
// "/LOG=file", and for the installer "/DIR=path", "/GROUP=name", "/NOICONS",
// "/NODESKTOP", "/RUN". Switch names are compared without regard to case;
// every other argument is kept, in order, for the program's own reading.
#include <optional>
#include <string>
#include <vector>

namespace zpkg {

enum class TRunMode { Interactive, Silent, VerySilent };

struct TSwitches {
    TRunMode Mode = TRunMode::Interactive;
    bool SuppressMessageBoxes = false;
    std::optional<std::string> LogFile;
    std::optional<std::string> Dir;
    std::optional<std::string> Group;
    bool NoIcons = false;
    bool NoDesktop = false;
    bool Run = false;
    // The arguments that are no switch of the list above.
    std::vector<std::string> Others;

    bool Unattended() const { return Mode != TRunMode::Interactive; }
    // Whether a failure is told in a message box: always in an interactive
    // run, under "/SILENT" unless "/SUPPRESSMSGBOXES", never under "/VERYSILENT".
    bool ShowsFailures() const {
        return Mode == TRunMode::Interactive || (Mode == TRunMode::Silent && !SuppressMessageBoxes);
    }
};

// Arguments as the system splits them (quotes already taken off).
TSwitches ParseSwitches(const std::vector<std::string>& args);

} // namespace zpkg
