#pragma once
// The Win32 edge: text inside is code page 1252 bytes; the system is called
// with UTF-16 through the W functions.
#include <windows.h>

#include <optional>
#include <string>

namespace zwin {

std::wstring Widen(const std::string& cp1252);
// nullopt when the text holds a character code page 1252 cannot represent.
std::optional<std::string> Narrow(const std::wstring& utf16);
// Like Narrow, with '?' for what the code page cannot hold (for display only).
std::string NarrowLossy(const std::wstring& utf16);

} // namespace zwin
