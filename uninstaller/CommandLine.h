#pragma once
// The uninstaller's command line: the first argument names the log ("/f:"
// and its path) or asks for the shared copy's final clean-up ("/u").
#include <string>

namespace zunins {

struct TCommand {
    bool FinalCleanup = false;
    std::string LogPath;  // empty when the argument names no log
};

// Comparisons are case-sensitive; "/f:" is expected at the start of the argument.
TCommand ParseFirstArgument(const std::string& firstArgument);

} // namespace zunins
