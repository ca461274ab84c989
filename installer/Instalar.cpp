// Program entry of the installer.
#include <windows.h>

#include <exception>

#include "Model.h"
#include "WinEnviro.h"
#include "uEnviro.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        zwin::TEnvironment env = zwin::InitEnvironment(zwin::ScreenPixelsPerInch());
        zpkg::TPackageRecord rec;
        zpkg::TGroupList groups;
        rec.ExeFileName = zwin::ModuleFileName();
        // Without a sound description there is nothing to install: the
        // program ends after message 6 and never works from a partial model.
        if (!zinst::ReadPackage(rec, groups)) return 1;
        (void)env;
        return 0;
    } catch (const std::exception&) {
        zinst::ShowMessageNo(14, "");
        return 1;
    }
}
