/*
 * Converts between the program's single-byte text and the UTF-16 that the W functions take, with
 * code page 1252 fixed in each call and a UTF-8 pair beside it. Each function first asks the
 * system for the output length with a null buffer, then converts into a string of exactly that
 * size. Empty input returns empty output before any system call.
 */
#include "WinText.h"

namespace zwin {

std::wstring Widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::optional<std::string> Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    BOOL lost = FALSE;
    // WC_NO_BEST_FIT_CHARS stops the system from substituting a look-alike for a character the
    // code page lacks, so lost reports it instead.
    int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, &lost);
    if (n <= 0 || lost) return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        &lost);
    if (lost) return std::nullopt;
    return out;
}

std::string NarrowLossy(const std::wstring& text) {
    if (text.empty()) return std::string();
    // Here the '?' default replaces each such character and no loss is reported, so the result is
    // never refused.
    int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                "?", nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n, "?",
                        nullptr);
    return out;
}

std::wstring WidenUtf8(std::string_view s) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string NarrowUtf8(std::wstring_view s) {
    if (s.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace zwin
