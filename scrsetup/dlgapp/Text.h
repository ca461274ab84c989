#pragma once
// The Win32 edge of the dialog layer: text inside is code page 1252 bytes,
// the system is called with UTF-16 through the W functions.
#include <optional>
#include <string>

namespace dlgapp {

std::wstring Widen(const std::string& cp1252);
// nullopt when the text holds a character code page 1252 cannot represent.
std::optional<std::string> Narrow(const std::wstring& utf16);

} // namespace dlgapp
