#include "App.h"

#include <commctrl.h>

#include <cassert>

#include "Dialog.h"
#include "WinText.h"

namespace dlgapp {

App::App(HINSTANCE instance, std::string name) : instance_(instance), name_(std::move(name)) {}

int App::Run() {
    const bool keepRunning = InitInstance();
    // Only dialog programs are built on this layer: their dialog has its own
    // modal loop, so nothing is left to run once start-up returns.
    assert(!keepRunning);
    (void)keepRunning;
    return exitCode_;
}

int App::ShowMessage(const std::string& text, UINT type) const {
    const HWND owner = mainWindow_ ? mainWindow_->Hwnd() : nullptr;
    return MessageBoxW(owner, zwin::Widen(text).c_str(), zwin::Widen(name_).c_str(), type);
}

void App::EnableControlHosting() {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&icc);
}

} // namespace dlgapp
