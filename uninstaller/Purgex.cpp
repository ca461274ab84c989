// Program entry of the uninstaller: command line and log.
#include <windows.h>
#include <shellapi.h>

#include <exception>

#include "CommandLine.h"
#include "Enviro.h"
#include "UninstallLog.h"
#include "WinEnviro.h"
#include "WinText.h"

namespace {

std::wstring FirstArgument() {
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring first;
    if (args && count > 1) first = args[1];
    if (args) LocalFree(args);
    return first;
}

int Run() {
    const std::wstring argument = FirstArgument();
    const auto text = zwin::Narrow(argument);
    // A log path the code page cannot hold names no log this system wrote;
    // its text is only shown in the message that says so.
    const zunins::TCommand command = zunins::ParseFirstArgument(text ? *text : zwin::NarrowLossy(argument));
    if (command.FinalCleanup) return 0;
    if (command.LogPath.empty()) {
        zunins::ShowMessageNo(0, "");
        return 1;
    }
    if (!text || GetFileAttributesW(zwin::Widen(command.LogPath).c_str()) == INVALID_FILE_ATTRIBUTES) {
        zunins::ShowMessageNo(3, command.LogPath);
        return 1;
    }
    zpkg::TLoadedLog log;
    auto data = zwin::ReadWholeFile(command.LogPath);
    if (!data || !zpkg::ParseUninstallLog(*data, log)) {
        zunins::ShowMessageNo(6, command.LogPath);
        return 1;
    }
    log.Header.LogFolder = zpkg::ExtractFilePath(command.LogPath);
    return 0;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        return Run();
    } catch (const std::exception&) {
        zunins::ShowMessageNo(39, "");
        return 1;
    }
}
