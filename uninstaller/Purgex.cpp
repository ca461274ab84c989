// Program entry of the uninstaller.
#include <windows.h>

#include <exception>

#include "Enviro.h"
#include "Forms.h"
#include "uMain.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    try {
        zforms::TApplication app(instance);
        app.SetTitle("Desinstalador Marvolent");
        zunins::TfmMain main(app);
        // The command line may leave nothing to do: the window never shows.
        if (main.Ended()) return main.ExitCode();
        app.SetMainForm(&main);
        if (main.Hidden()) {
            // "/VERYSILENT": the whole run without a window.
            main.FormActivate();
            return main.ExitCode();
        }
        main.Show();
        app.Run();
        return main.ExitCode();
    } catch (const std::exception&) {
        zunins::ShowMessageNo(39, "");
        return 1;
    }
}
