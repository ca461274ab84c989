#include "SaverSetupApp.h"

#include <windows.h>

#include "SaverSetupDlg.h"

CSaverSetupApp::CSaverSetupApp(HINSTANCE instance) : App(instance, "Lumisetter") {}

bool CSaverSetupApp::InitInstance() {
    EnableControlHosting();
    CSaverSetupDlg dlg(*this);
    SetMainWindow(&dlg);
    // The dialog's result is the program's exit code: IDOK after a finished
    // installation, IDCANCEL otherwise, -1 when the dialog could not run.
    SetExitCode(static_cast<int>(dlg.DoModal()));
    SetMainWindow(nullptr);
    return false;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    try {
        CSaverSetupApp app(instance);
        return app.Run();
    } catch (...) {
        return -1;
    }
}
