// A program for the run-and-wait tests to start: writes where it runs and
// how it was called to a marker file (code page 1252), sleeps, and ends with a given code.
// Usage: RunHelper MARKER SLEEP_MS EXIT_CODE
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Cp1252(const std::wstring& text) {
    int n = WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 4) return 99;
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::string text = std::to_string(GetCurrentProcessId()) + "\n" + Cp1252(folder) + "\n" + Cp1252(GetCommandLineW()) + "\n";
    // Written under another name and renamed, so that a reader never sees half of it.
    std::wstring marker = argv[1];
    std::wstring partial = marker + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 98;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExW(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);
    Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    int code = _wtoi(argv[3]);
    LocalFree(argv);
    return code;
}
