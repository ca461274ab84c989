// Program entry of the installer.
#include <windows.h>

#include <exception>

#include "Forms.h"
#include "uEnviro.h"
#include "uZSelf.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    try {
        zforms::TApplication app(instance);
        app.SetTitle("Instalador - Marvolent");
        zinst::TfmSelf main(app);
        // Without a sound description there is nothing to install: the
        // program ends after message 6 and never works from a partial model.
        if (!main.PackageRead()) return 1;
        app.SetMainForm(&main);
        main.Show();
        app.Run();
        return 0;
    } catch (const std::exception&) {
        zinst::ShowMessageNo(14, "");
        return 1;
    }
}
