#include "Platform.h"

#include <fstream>

#include "DosTime.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "WinText.h"
#include "WinTime.h"
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#endif

namespace zemp {

#ifdef _WIN32

fs::path PathFromUtf8(std::string_view utf8) { return fs::path(zwin::WidenUtf8(utf8)); }

std::string Utf8FromPath(const fs::path& path) { return zwin::NarrowUtf8(path.native()); }

bool QueryFile(const fs::path& path, TFileFacts& out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    out.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // The local time of that date by the rules of its own year, as the
    // installer writes it back and the uninstaller compares it.
    const auto local = zwin::LocalTimeOf(data.ftLastWriteTime);
    if (!local) return false;
    out.DosDateTime = zpkg::PackDosDateTime(
        zpkg::TCalendarTime{local->wYear, local->wMonth, local->wDay, local->wHour, local->wMinute, local->wSecond});
    return true;
}

fs::path ExecutableFolder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return fs::path();
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

unsigned long ProcessId() { return GetCurrentProcessId(); }

void WriteOutput(int which, const std::string& utf8) {
    HANDLE h = GetStdHandle(which == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode;
    if (h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode)) {
        const std::wstring wide = zwin::WidenUtf8(utf8);
        DWORD written;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    FILE* stream = which == 1 ? stdout : stderr;
    // The same bytes as the Linux build: no CR inserted before LF.
    _setmode(_fileno(stream), _O_BINARY);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

#else

fs::path PathFromUtf8(std::string_view utf8) { return fs::path(std::string(utf8)); }

std::string Utf8FromPath(const fs::path& path) { return path.native(); }

bool QueryFile(const fs::path& path, TFileFacts& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    struct tm local;
    if (!localtime_r(&st.st_mtime, &local)) return false;
    out.Size = static_cast<std::uint64_t>(st.st_size);
    out.DosDateTime = zpkg::PackDosDateTime(zpkg::TCalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                                local.tm_hour, local.tm_min, local.tm_sec});
    return true;
}

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

void WriteOutput(int which, const std::string& utf8) {
    FILE* stream = which == 1 ? stdout : stderr;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

#endif

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

} // namespace zemp
