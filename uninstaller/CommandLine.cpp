/*
 * Turns the uninstaller's first argument into a command: final clean-up or a log path.
 */
#include "CommandLine.h"

namespace zunins {

TCommand ParseFirstArgument(const std::string& arg) {
    TCommand c;
    if (arg == "/u") {
        c.FinalCleanup = true;
    } else if (arg.find("/f:") != std::string::npos && arg.size() > 3) {
        c.LogPath = arg.substr(3);
    }
    return c;
}

} // namespace zunins
