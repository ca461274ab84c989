// The main dialog inside the test's own process, for what Wine does not let
// another process see: the window icons and the system menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "App.h"
#include "SaverSetupDlg.h"
#include "Uia.h"

namespace {

constexpr const char* kCaption = "Quellmark Graphworks Screen Saver Installer";

struct TSeen {
    HICON big = nullptr, small = nullptr, drag = nullptr;
    int menuItems = 0;
    UINT lastState = 0;
    std::string aboutText;
};

// Runs the dialog as the program's start-up does, while another thread of
// this process looks at it and then closes it with Quit.
class TDialogApp : public dlgapp::App {
public:
    TDialogApp() : App(GetModuleHandleW(nullptr), "Lumisetter") {}
    TSeen seen;
    INT_PTR result = 0;

protected:
    bool InitInstance() override {
        EnableControlHosting();
        CSaverSetupDlg dlg(*this);
        SetMainWindow(&dlg);
        std::thread looker([this] { Look(); });
        result = dlg.DoModal();
        looker.join();
        SetMainWindow(nullptr);
        return false;
    }

private:
    void Look() {
        HWND dialog = uia::WaitForWindow(std::string(kCaption), "#32770", GetCurrentProcessId());
        if (!dialog) return;
        seen.big = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_BIG, 0));
        seen.small = reinterpret_cast<HICON>(SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0));
        seen.drag = reinterpret_cast<HICON>(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0));
        HMENU menu = GetSystemMenu(dialog, FALSE);
        seen.menuItems = GetMenuItemCount(menu);
        if (seen.menuItems >= 2) {
            seen.lastState = GetMenuState(menu, static_cast<UINT>(seen.menuItems - 2), MF_BYPOSITION);
            wchar_t text[100] = {};
            GetMenuStringW(menu, 16, text, 100, MF_BYCOMMAND);
            seen.aboutText = uia::Cp1252(text);
        }
        uia::Press(GetDlgItem(dialog, IDCANCEL));
    }
};

TEST(SaverDialog, CarriesItsIconAndTheAboutItemOfTheSystemMenu) {
    TDialogApp app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.result, IDCANCEL);
    EXPECT_NE(app.seen.big, nullptr);
    EXPECT_EQ(app.seen.small, app.seen.big);
    EXPECT_EQ(app.seen.drag, app.seen.big);
    // A separator, then the About item, at the end of the system menu.
    EXPECT_TRUE(app.seen.lastState & MF_SEPARATOR);
    EXPECT_EQ(app.seen.aboutText, "&About Lumisetter...");
}

} // namespace
