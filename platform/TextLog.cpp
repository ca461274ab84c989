/*
 * Writes the unattended run's log: Open creates or empties the file while letting others read it,
 * and each Line goes from code page 1252 through UTF-16 to UTF-8, ends in CRLF and is written at
 * once, a failed write being ignored.
 */
#include "TextLog.h"

#include "WinText.h"

namespace zwin {

bool TTextLog::Open(const std::string& path) {
    file_ = UniqueFile(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.Valid();
}

void TTextLog::Line(const std::string& text) {
    if (!file_.Valid()) return;
    const std::string utf8 = NarrowUtf8(Widen(text) + L"\r\n");
    DWORD written = 0;
    WriteFile(file_.Get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

std::string TTextLog::OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

} // namespace zwin
