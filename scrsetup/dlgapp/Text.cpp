/*
 * Converts text between code page 1252 bytes and UTF-16 by calling each system function twice:
 * first to get the needed length, then to fill a string of that size.
 */
#include "Text.h"

#include <windows.h>

namespace dlgapp {

std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::optional<std::string> Narrow(const std::wstring& text) {
    // Returned early because a zero-length call would fail and yield nullopt.
    if (text.empty()) return std::string();
    BOOL lost = FALSE;
    // With best-fit off, a character that code page 1252 lacks sets lost instead of being replaced
    // by a look-alike.
    const int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr,
                                      0, nullptr, &lost);
    if (n <= 0 || lost) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

} // namespace dlgapp
