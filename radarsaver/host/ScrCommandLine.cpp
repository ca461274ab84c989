/*
 * Parses the saver command line: after leading blanks there must be a slash or hyphen and one
 * letter, which picks the mode; preview and password modes also read a decimal window number.
 * Anything that does not fit keeps the default, Configure with window 0.
 */
#include "ScrCommandLine.h"

#include <cctype>
#include <limits>

namespace scrhost {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// Leading decimal digits; 0 when there are none or they overflow.
std::uint64_t ParseWindow(std::string_view s) {
    s = TrimLeft(s);
    // Accepts "1234", ":1234" and ": 1234", with blanks allowed before the colon.
    if (!s.empty() && s.front() == ':') s = TrimLeft(s.substr(1));
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Stops before value * 10 + digit would pass the 64-bit maximum, so an overlong number
        // gives 0 rather than a wrapped value.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

ScrCommand ParseScrCommandLine(std::string_view arguments) {
    std::string_view s = TrimLeft(arguments);
    ScrCommand command;
    // An empty line or one without a leading switch sign stays Configure.
    if (s.size() < 2 || (s[0] != '/' && s[0] != '-')) return command;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(s[1])));
    const std::string_view rest = s.substr(2);
    // The letter stands alone: "/s" or "/p 1234", not "/save".
    if (!rest.empty() && !IsBlank(rest.front()) && rest.front() != ':') return command;
    switch (letter) {
    case 's': command.mode = ScrMode::Run; break;
    case 'p':
    case 'l':
        command.mode = ScrMode::Preview;
        command.window = ParseWindow(rest);
        break;
    case 'c': command.mode = ScrMode::ConfigureOwned; break;
    case 'a':
        command.mode = ScrMode::Password;
        command.window = ParseWindow(rest);
        break;
    default: break;
    }
    return command;
}

} // namespace scrhost
