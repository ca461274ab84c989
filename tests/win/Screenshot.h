#pragma once
// Pictures of windows for people to look at (scripts/screens, scripts/demo).
#include <windows.h>

#include <string>

namespace wintest {

// The screen area of `hwnd`, frame included, as a 24-bit BMP file
// folder\name.bmp; the scripts turn them into PNG files.
bool SaveWindow(HWND hwnd, const std::string& folder, const std::string& name);

} // namespace wintest
