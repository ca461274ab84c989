// Program entry of a screen saver: the system starts it with /s to run full
// screen, /p or /l with a window to preview inside it, /c or nothing to
// configure, and /a to change a password.
#include "ScrHost.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScrCommandLine.h"

namespace {

// The pointer may drift by this much before the saver counts it as moved:
// some mice and remote sessions report tiny movements on their own.
constexpr int kMouseSlack = 4;

// One saver window per process; its procedure is a plain function, so what it
// needs to know about the run lives here.
struct HostState {
    bool preview = false;
    POINT startCursor{};
};

HostState& Host() {
    static HostState state;
    return state;
}

// The command line's letters and digits are ASCII; anything else cannot
// matter to the parse.
std::string AsciiOf(const wchar_t* text) {
    std::string s;
    for (; text && *text; ++text) s += *text < 0x80 ? static_cast<char>(*text) : '?';
    return s;
}

std::wstring LoadText(HINSTANCE instance, UINT id) {
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands out a pointer to the resource itself.
    const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return ScreenSaverConfigureDialog(dialog, message, wParam, lParam);
}

int RunSettingsDialog(HINSTANCE instance, HWND owner) {
    if (!RegisterDialogClasses(instance)) return 1;
    const INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(kScrSettingsDialog), owner,
                                           SettingsDialogProc, 0);
    return result == -1 ? 1 : 0;
}

int RunSaver(HINSTANCE instance, HWND parent) {
    HostState& host = Host();
    host.preview = parent != nullptr;

    WNDCLASSW wc{};
    // The saver keeps its palette selected from one timer step to the next: a private device context.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = ScreenSaverProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kScrWindowClass;
    if (!RegisterClassW(&wc)) return 1;

    const std::wstring title = LoadText(instance, 1);
    HWND hwnd;
    if (host.preview) {
        RECT area{};
        GetClientRect(parent, &area);
        hwnd = CreateWindowExW(0, kScrWindowClass, title.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, area.right,
                               area.bottom, parent, nullptr, instance, nullptr);
    } else {
        GetCursorPos(&host.startCursor);
        hwnd = CreateWindowExW(WS_EX_TOPMOST, kScrWindowClass, title.c_str(), WS_POPUP | WS_VISIBLE, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                               instance, nullptr);
        if (hwnd) {
            SetForegroundWindow(hwnd);
            SetFocus(hwnd);
            ShowCursor(FALSE);
        }
    }
    if (!hwnd) return 1;

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (!host.preview) ShowCursor(TRUE);
    return 0;
}

void CloseSaver(HWND hwnd) { PostMessageW(hwnd, WM_CLOSE, 0, 0); }

} // namespace

extern "C" LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const HostState& host = Host();
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_SETCURSOR:
        if (!host.preview) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        if (!host.preview) {
            POINT now{};
            GetCursorPos(&now);
            if (std::abs(now.x - host.startCursor.x) > kMouseSlack || std::abs(now.y - host.startCursor.y) > kMouseSlack)
                CloseSaver(hwnd);
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
        if (!host.preview) CloseSaver(hwnd);
        break;
    case WM_SYSCOMMAND:
        // A running saver is not started again on top of itself.
        if (!host.preview && (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) try {
    const scrhost::ScrCommand command = scrhost::ParseScrCommandLine(AsciiOf(arguments));
    switch (command.mode) {
    case scrhost::ScrMode::Password:
        return 0;
    case scrhost::ScrMode::ConfigureOwned:
        return RunSettingsDialog(instance, GetForegroundWindow());
    case scrhost::ScrMode::Configure:
        return RunSettingsDialog(instance, nullptr);
    case scrhost::ScrMode::Run:
        return RunSaver(instance, nullptr);
    case scrhost::ScrMode::Preview: {
        HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(command.window));
        if (!IsWindow(parent)) return 1;
        return RunSaver(instance, parent);
    }
    }
    return 1;
} catch (...) {
    return 1;  // out of memory before the saver could start
}
