#pragma once
// The Win32 edge: text inside is code page 1252 bytes (UTF-8 in the
// authoring tool and in text logs); the system is called with UTF-16
// through the W functions.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace zwin {

std::wstring Widen(const std::string& cp1252);
// nullopt when the text holds a character code page 1252 cannot represent.
std::optional<std::string> Narrow(const std::wstring& utf16);
// Like Narrow, with '?' for what the code page cannot hold (for display only).
std::string NarrowLossy(const std::wstring& utf16);

std::wstring WidenUtf8(std::string_view utf8);
std::string NarrowUtf8(std::wstring_view utf16);

} // namespace zwin
