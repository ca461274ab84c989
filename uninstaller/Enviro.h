#pragma once
// The uninstaller's environment unit on Windows: its own message catalogue.
#include <string>

namespace zunins {

// Shows uninstaller catalogue message `number` and returns the button pressed.
int ShowMessageNo(unsigned number, const std::string& arg);

} // namespace zunins
