/*
 * Implements the Platform.h functions twice, chosen by _WIN32: once through Win32 calls with
 * UTF-16 paths, once through stat, /proc and POSIX signals; whole-file reading and writing are
 * shared. The interruption handlers only set the shared flag that Interrupted reads, so the build
 * has to poll it. QueryFile on both sides packs the local modification time into a DOS date-time
 * through PackDosDateTime.
 */
#include "Platform.h"

#include <csignal>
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

#include <cerrno>
#include <cstdio>
#include <ctime>
#endif

namespace zemp {

namespace {
// Set from a signal handler or the console's control thread.
volatile std::sig_atomic_t interrupted = 0;
} // namespace

bool Interrupted() { return interrupted != 0; }

#ifdef _WIN32

fs::path PathFromUtf8(std::string_view utf8) { return fs::path(zwin::WidenUtf8(utf8)); }

std::string Utf8FromPath(const fs::path& path) { return zwin::NarrowUtf8(path.native()); }

bool QueryFile(const fs::path& path, TFileFacts& out) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    // The size comes in two 32-bit halves: high 1 and low 0x10 give 0x100000010.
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
    // When the path does not fit, GetModuleFileNameW truncates it and returns the buffer size, so
    // n equal to the size means double the buffer (260, 520, …) and retry.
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

bool ProcessRuns(unsigned long pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    // A process that exists but belongs to another user refuses to open with access denied, so it
    // counts as running; any other failure counts as gone.
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    // A process handle is signalled once the process has ended, so a zero-timeout wait that times
    // out means it still runs.
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return runs;
}

namespace {
BOOL WINAPI OnConsoleControl(DWORD event) {
    interrupted = 1;
    // Closing the console, logging off or shutting down end the process when
    // this returns: give the build the time to remove its temporary folder
    // (the process ends as soon as it is done).
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(4000);
    return TRUE;
}
} // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void WriteOutput(int which, const std::string& utf8) {
    HANDLE h = GetStdHandle(which == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode;
    // GetConsoleMode succeeds only on a console handle; redirected output falls through to the
    // byte write below.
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
    // localtime_r applies the zone rules of that moment; tm counts years from 1900 and months from
    // 0, hence the offsets below.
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

bool ProcessRuns(unsigned long pid) {
    // pid_t is signed: larger numbers would turn negative, and kill with 0 or a negative pid
    // addresses a process group instead of one process.
    if (pid == 0 || pid > 0x7FFFFFFF) return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but may not be
    // signalled.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

namespace {
void OnSignal(int) { interrupted = 1; }
} // namespace

void CatchInterruptions() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends the program at once, as the person insists.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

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
    // A short final chunk makes read fail, but gcount still holds its bytes, so they are appended
    // before the loop stops.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    // bad() tells a read error apart from the plain end of file that also ended the loop.
    if (in.bad()) return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes; a failed write, flush or close leaves the stream failed,
    // so its state reports whether everything reached the file.
    out.close();
    return static_cast<bool>(out);
}

} // namespace zemp
