#pragma once
// The application object of a dialog program: its start-up runs the program's
// one modal dialog, and it owns what every window of the program shares (the
// module its resources come from, its name as the title of message boxes).
#include <windows.h>

#include <string>

namespace dlgapp {

class Dialog;

class App {
public:
    App(HINSTANCE instance, std::string name);
    virtual ~App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the start-up and returns the program's exit code.
    int Run();

    HINSTANCE Instance() const { return instance_; }
    const std::string& Name() const { return name_; }

    // The program's message box: the application's name as its title, owned
    // by the main window so that the dialog waits for it.
    int ShowMessage(const std::string& text, UINT type = MB_OK) const;

protected:
    // Start-up. A dialog program runs its dialog here and returns false: there
    // is no message loop after it, so the program ends when the dialog closes.
    virtual bool InitInstance() = 0;

    // Registers the common control classes that the templates name (the
    // progress bar is not a class user32 knows by itself).
    void EnableControlHosting();
    void SetMainWindow(const Dialog* dialog) { mainWindow_ = dialog; }
    void SetExitCode(int code) { exitCode_ = code; }

private:
    HINSTANCE instance_;
    std::string name_;
    const Dialog* mainWindow_ = nullptr;
    int exitCode_ = 0;
};

} // namespace dlgapp
