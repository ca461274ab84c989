/*
 * Parses command-line arguments into a TSwitches by comparing an upper-cased copy of each argument
 * with the known switch names. Values after "=" are cut from the original argument, so their case
 * is kept, and every argument that matches no switch is kept in order.
 */
#include "Switches.h"

#include "Cp1252.h"

namespace zpkg {

namespace {

// The value of "/NAME=value" when the argument is that switch.
std::optional<std::string> ValueOf(const std::string& arg, const std::string& upper, const char* name) {
    const std::string prefix = std::string(name) + "=";
    // Only the prefix is compared, so "/dir=C:\Apps" gives "C:\Apps", and "/LOG=" gives an empty
    // value rather than nullopt.
    if (upper.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return arg.substr(prefix.size());
}

} // namespace

TSwitches ParseSwitches(const std::vector<std::string>& args) {
    TSwitches s;
    for (const std::string& arg : args) {
        const std::string upper = UpperCp1252(arg);
        if (upper == "/SILENT") {
            // "/VERYSILENT" wins in either order: a "/SILENT" after it does not lower the mode.
            if (s.Mode != TRunMode::VerySilent) s.Mode = TRunMode::Silent;
        } else if (upper == "/VERYSILENT") {
            s.Mode = TRunMode::VerySilent;
        } else if (upper == "/SUPPRESSMSGBOXES") {
            s.SuppressMessageBoxes = true;
        } else if (upper == "/NOICONS") {
            s.NoIcons = true;
        } else if (upper == "/NODESKTOP") {
            s.NoDesktop = true;
        } else if (upper == "/RUN") {
            s.Run = true;
        } else if (auto log = ValueOf(arg, upper, "/LOG")) {
            s.LogFile = *log;
        } else if (auto dir = ValueOf(arg, upper, "/DIR")) {
            s.Dir = *dir;
        } else if (auto group = ValueOf(arg, upper, "/GROUP")) {
            s.Group = *group;
        } else {
            s.Others.push_back(arg);
        }
    }
    return s;
}

} // namespace zpkg
