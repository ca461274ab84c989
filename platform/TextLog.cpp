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
    const std::wstring wide = Widen(text) + L"\r\n";
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(file_.Get(), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

} // namespace zwin
