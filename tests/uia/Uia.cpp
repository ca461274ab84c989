/*
 * Implements the automation helpers with plain Win32 calls. Window searches run EnumWindows with
 * FindTopLevel, which gets its filters through a FindArgs pointer and stops at the first visible
 * match. Control lists come from EnumChildWindows with CollectChild, and FindControl,
 * FindControlById and ReadMessageBox each filter such a list. Every wait polls every 50 ms against
 * a steady-clock deadline, and text crosses to and from the windows as code page 1252 through
 * Cp1252 and Wide. TProcess holds one process handle from Launch until its destructor.
 */
#include "Uia.h"

#include <chrono>
#include <thread>

namespace uia {
namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct FindArgs {
    const std::optional<std::string>* caption;
    const std::string* className;
    DWORD pid;
    HWND found;
};

// Each filter is skipped when unset (pid 0, empty class, no caption); returning FALSE ends the
// enumeration, so the first visible match in enumeration order wins.
BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM lp) {
    auto* a = reinterpret_cast<FindArgs*>(lp);
    if (a->pid) {
        DWORD pid = 0;
        GetWindowThreadProcessId(hwnd, &pid);
        if (pid != a->pid) return TRUE;
    }
    if (!a->className->empty() && ClassOf(hwnd) != *a->className) return TRUE;
    if (*a->caption && WindowText(hwnd) != **a->caption) return TRUE;
    if (!IsWindowVisible(hwnd)) return TRUE;
    a->found = hwnd;
    return FALSE;
}

// Takes every descendant, not only direct children, and always continues; Visible lets callers
// ignore hidden controls.
BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
    auto* out = reinterpret_cast<std::vector<TControl>*>(lp);
    TControl c;
    c.Hwnd = hwnd;
    c.Id = GetDlgCtrlID(hwnd);
    c.ClassName = ClassOf(hwnd);
    c.Text = WindowText(hwnd);
    c.Style = GetWindowLongW(hwnd, GWL_STYLE);
    c.Visible = IsWindowVisible(hwnd) != FALSE;
    out->push_back(std::move(c));
    return TRUE;
}

} // namespace

// Measures first, then converts into a string of exactly that size; empty input returns before
// either call.
std::string Cp1252(const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The do-while searches at least once, so even a zero time-out finds a window that is already
// there.
HWND WaitForWindow(const std::optional<std::string>& caption, const std::string& className, DWORD pid,
                   int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        FindArgs args{&caption, &className, pid, nullptr};
        EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&args));
        if (args.found) {
            // A box is filled just after it appears; give it a moment.
            Pause(150);
            return args.found;
        }
        Pause(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return nullptr;
}

// A handle that is already invalid returns true at once.
bool WaitForWindowGone(HWND hwnd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsWindow(hwnd)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pause(50);
    }
    return true;
}

std::wstring WindowTextW(HWND hwnd) {
    // WM_GETTEXT works across processes for the text of any window.
    LRESULT len = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    // One extra place for the terminator; the result is cut back to the count WM_GETTEXT reports,
    // which leaves it out.
    std::wstring buffer(static_cast<std::size_t>(len) + 1, L'\0');
    LRESULT got = SendMessageW(hwnd, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(got));
    return buffer;
}

std::string WindowText(HWND hwnd) { return Cp1252(WindowTextW(hwnd)); }

std::string ClassOf(HWND hwnd) {
    wchar_t name[256] = {};
    // n is zero on failure, which gives an empty name.
    int n = GetClassNameW(hwnd, name, 256);
    return Cp1252(std::wstring(name, static_cast<std::size_t>(n)));
}

std::vector<TControl> Controls(HWND parent) {
    std::vector<TControl> out;
    EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
    return out;
}

// Returns the first match in enumeration order; the text must match exactly, while an empty class
// accepts any.
std::optional<TControl> FindControl(HWND parent, const std::string& className, const std::string& text) {
    for (auto& c : Controls(parent))
        if ((className.empty() || c.ClassName == className) && c.Text == text) return c;
    return std::nullopt;
}

std::optional<TControl> FindControlById(HWND parent, int id) {
    for (auto& c : Controls(parent))
        if (c.Id == id) return c;
    return std::nullopt;
}

// Posting returns at once, so a press that opens a modal box does not hold up the caller until
// that box closes.
void Press(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void TypeText(HWND edit, const std::string& text) {
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

std::optional<TMessageBox> ReadMessageBox(HWND box) {
    // Only dialog-class windows are read; anything else, null included, gives nullopt.
    if (!box || ClassOf(box) != "#32770") return std::nullopt;
    TMessageBox m;
    m.Hwnd = box;
    m.Caption = WindowText(box);
    for (const auto& c : Controls(box)) {
        // The text static has id 0xFFFF; Wine's icon static has id 1088, Windows' 20.
        if (c.ClassName == "Static" && c.Id == 0xFFFF) m.Text = c.Text;
        else if (c.ClassName == "Static" && (c.Id == 1088 || c.Id == 20) && c.Visible)
            m.Icon = reinterpret_cast<HICON>(SendMessageW(c.Hwnd, STM_GETICON, 0, 0));
        else if (c.ClassName == "Button" && c.Visible) {
            m.ButtonIds.push_back(c.Id);
            // DM_GETDEFID is not reliable under Wine; the button's own style is.
            if ((c.Style & 0x0F) == BS_DEFPUSHBUTTON) m.DefaultId = c.Id;
        }
    }
    return m;
}

// False when the box has no child with that id; otherwise the press is only posted, not awaited.
bool PressMessageBoxButton(const TMessageBox& box, int id) {
    HWND button = GetDlgItem(box.Hwnd, id);
    if (!button) return false;
    Press(button);
    return true;
}

TProcess::~TProcess() {
    if (process_) CloseHandle(process_);
}

bool TProcess::Start(const std::string& program, const std::string& arguments, const std::string& workingFolder,
                     const std::string& outputFile) {
    // The path is quoted so that spaces in it survive; the arguments follow unquoted, as given.
    std::wstring commandLine = L"\"" + Wide(program) + L"\"";
    if (!arguments.empty()) commandLine += L" " + Wide(arguments);
    return Launch(std::move(commandLine), workingFolder, outputFile);
}

bool TProcess::Start(const std::wstring& program) { return Launch(L"\"" + program + L"\"", "", ""); }

bool TProcess::Launch(std::wstring commandLine, const std::string& workingFolder, const std::string& outputFile) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    HANDLE output = INVALID_HANDLE_VALUE;
    if (!outputFile.empty()) {
        // The handle is made inheritable, and CreateProcessW inherits handles only when an output
        // file is in use, so the child writes both streams to that one file.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        output = CreateFileW(Wide(outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (output == INVALID_HANDLE_VALUE) return false;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = output;
        si.hStdError = output;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    PROCESS_INFORMATION pi{};
    std::wstring folder = Wide(workingFolder);
    const BOOL ok = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0,
                                   nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi);
    // The child holds its own copy by now, so the parent's copy is closed whether or not the
    // launch succeeded.
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    if (!ok) return false;
    // Only the process handle is kept; the thread handle is not needed.
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    return true;
}

std::optional<DWORD> TProcess::Wait(int timeoutMs) {
    // No process or a time-out both give nullopt; a process that has ended gives its exit code.
    if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

void TProcess::Kill() {
    if (!process_) return;
    // The handle stays open afterwards, for Wait and for the destructor.
    TerminateProcess(process_, 99);
    // Its files (the program itself) are free only once it has gone.
    WaitForSingleObject(process_, 10000);
}

} // namespace uia
