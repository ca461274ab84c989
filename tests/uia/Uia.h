#pragma once
// A small UI-automation helper for the end-to-end tests: it finds windows by
// caption and class, reads what a person reads, and presses, types and clicks
// as a person does. Every wait is bounded.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace uia {

// Text in code page 1252 bytes, as the programs store it.
std::string Cp1252(const std::wstring& text);
std::wstring Wide(const std::string& cp1252);

struct TControl {
    HWND Hwnd = nullptr;
    int Id = 0;
    std::string ClassName;
    std::string Text;
    LONG Style = 0;
    bool Visible = false;
};

// The first top-level window of class `className` (empty = any) whose caption
// equals `caption` (nullopt = any), owned by process `pid` (0 = any), within
// `timeoutMs`. Returns nullptr on time-out.
HWND WaitForWindow(const std::optional<std::string>& caption, const std::string& className, DWORD pid,
                   int timeoutMs = 10000);
bool WaitForWindowGone(HWND hwnd, int timeoutMs = 10000);

std::string WindowText(HWND hwnd);
// The text exactly as the window holds it, also what code page 1252 cannot.
std::wstring WindowTextW(HWND hwnd);
std::string ClassOf(HWND hwnd);
std::vector<TControl> Controls(HWND parent);
std::optional<TControl> FindControl(HWND parent, const std::string& className, const std::string& text);
std::optional<TControl> FindControlById(HWND parent, int id);

// Presses a button as a click would (the button sends its notification).
void Press(HWND button);
void TypeText(HWND edit, const std::string& text);

// What a standard message box shows.
struct TMessageBox {
    HWND Hwnd = nullptr;
    std::string Caption;
    std::string Text;
    std::vector<int> ButtonIds;  // in the box's order
    int DefaultId = 0;           // the button with the default style
    HICON Icon = nullptr;        // the icon the box shows, nullptr for none
};
std::optional<TMessageBox> ReadMessageBox(HWND box);
bool PressMessageBoxButton(const TMessageBox& box, int id);

// A started program.
class TProcess {
public:
    TProcess() = default;
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    // outputFile: where the program's standard output and error go (a console program).
    bool Start(const std::string& program, const std::string& arguments = "",
               const std::string& workingFolder = "", const std::string& outputFile = "");
    // A program whose path code page 1252 may not hold.
    bool Start(const std::wstring& program);
    DWORD Pid() const { return pid_; }
    // The exit code, or nullopt when the program is still running at the time-out.
    std::optional<DWORD> Wait(int timeoutMs = 15000);
    void Kill();

private:
    bool Launch(std::wstring commandLine, const std::string& workingFolder, const std::string& outputFile);
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

} // namespace uia
