// A program for the installer's tests to start as a package's start file or
// as an earlier installation's uninstaller: it writes how it was started
// (process id, working folder, command line, code page 1252) to
// C:\ZTeste\sonda.txt, then shows a window "Sonda" and ends when that window
// is closed, as a person closes a program.
#include <windows.h>

#include <string>

namespace {

std::string Cp1252(const std::wstring& text) {
    int n = WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    const std::string text =
        std::to_string(GetCurrentProcessId()) + "\n" + Cp1252(folder) + "\n" + Cp1252(GetCommandLineW()) + "\n";
    // Written under another name and renamed: a reader never sees half of it.
    HANDLE file = CreateFileW(L"C:\\ZTeste\\sonda.part", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
        MoveFileExW(L"C:\\ZTeste\\sonda.part", L"C:\\ZTeste\\sonda.txt", MOVEFILE_REPLACE_EXISTING);
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = instance;
    wc.lpszClassName = L"ZSonda";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"ZSonda", L"Sonda", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                nullptr, instance, nullptr);
    if (!hwnd) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
