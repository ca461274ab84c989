#pragma once
// Code page 1252 is the text of the description, the uninstall log and the
// catalogues. These conversions serve the portable tools (UTF-8 manifests and
// JSON); the Win32 programs convert to UTF-16 at their own edge.
#include <optional>
#include <string>
#include <string_view>

namespace zpkg {

// The Unicode code point of one code page 1252 byte. The five bytes the code
// page leaves undefined map to the C1 control of the same value, as Windows does.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The code page 1252 byte for a code point, or nullopt when the code page has none.
std::optional<unsigned char> CodePointToCp1252(char32_t cp);

std::string Cp1252ToUtf8(std::string_view text);

// nullopt when the UTF-8 is malformed or holds a character code page 1252 lacks.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// Upper case of code page 1252 text, accented letters included, as the
// file system compares names.
std::string UpperCp1252(std::string text);

// For text literals known to be representable (the catalogues): asserts.
std::string Cp(std::string_view utf8);

} // namespace zpkg
