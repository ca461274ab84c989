// Program entry of the installer.
#include <windows.h>

#include <exception>

#include <string>
#include <vector>

#include "Forms.h"
#include "Switches.h"
#include "Unattended.h"
#include "WinEnviro.h"
#include "WinText.h"
#include "uEnviro.h"
#include "uZSelf.h"

namespace {

// The command line's arguments after the program, for display and switches.
std::vector<std::string> Arguments() {
    std::vector<std::string> out;
    for (const std::wstring& arg : zwin::CommandLineArguments()) out.push_back(zwin::NarrowLossy(arg));
    return out;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    try {
        // One installer at a time: a second one says so and ends.
        const zinst::TSingleInstaller single;
        if (single.Taken()) {
            if (zpkg::ParseSwitches(Arguments()).ShowsFailures()) zwin::ShowMessage(zinst::AnotherInstallerMessage());
            return zpkg::kExitAnotherInstaller;
        }
        zforms::TApplication app(instance);
        app.SetTitle("Instalador - Marvolent");
        const zpkg::TSwitches switches = zpkg::ParseSwitches(Arguments());
        zinst::TfmSelf main(app, switches);
        // Without a sound description there is nothing to install: the
        // program ends after message 6 and never works from a partial model.
        if (!main.PackageRead()) return zpkg::kExitUnreadable;
        app.SetMainForm(&main);
        if (switches.Unattended()) return main.RunUnattended();
        main.Show();
        app.Run();
        return 0;
    } catch (const std::exception&) {
        zinst::ShowMessageNo(14, "");
        return 1;
    }
}
