#pragma once
// The screen-saver command line: what the system passes when it runs, previews
// or configures a saver. Portable so that the parsing is tested natively.
#include <cstdint>
#include <string_view>

namespace scrhost {

enum class ScrMode {
    Configure,  // no argument or an unknown one: settings dialog without an owner
    ConfigureOwned,  // /c: settings dialog owned by the foreground window
    Run,        // /s: full screen
    Preview,    // /p hwnd or /l hwnd: child of the given window
    Password,   // /a hwnd: the system manages saver passwords; nothing to do
};

struct ScrCommand {
    ScrMode mode = ScrMode::Configure;
    std::uint64_t window = 0;  // the parent of a preview, 0 when none was given
};

// `arguments` is the command line after the program name. The letter may be
// upper or lower case and follow a slash or a hyphen; a window handle follows
// after blanks or a colon (the system writes "/c:1234" too), in decimal.
ScrCommand ParseScrCommandLine(std::string_view arguments);

} // namespace scrhost
