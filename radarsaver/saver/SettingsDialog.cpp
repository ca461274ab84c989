// The settings dialog: the number of aircraft on a scroll bar and sound on or
// off. OK stores both; Cancel stores nothing.
#include <windows.h>

#include "RegistrySettings.h"
#include "ScrHost.h"
#include "Settings.h"

namespace {

constexpr int IDC_AUDIO = 1000;
constexpr int IDC_PLANES = 1001;

// One dialog at a time; its procedure is a plain exported function.
struct DialogState {
    HWND scroll = nullptr;
    std::int32_t planes = vektora::kDefaultPlanes;
};

DialogState& TheDialog() {
    static DialogState state;
    return state;
}

BOOL HandleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogState& d = TheDialog();
    switch (message) {
    case WM_INITDIALOG: {
        d.scroll = GetDlgItem(dialog, IDC_PLANES);
        SetScrollRange(d.scroll, SB_CTL, vektora::kMinPlanes, vektora::kMaxPlanes, FALSE);
        const vektora::Settings s = vektora::DialogSettings(vektora::ReadStoredSettings());
        d.planes = s.planes;
        // Any non-zero value means on; the box knows only checked and unchecked.
        CheckDlgButton(dialog, IDC_AUDIO, s.audio != 0 ? BST_CHECKED : BST_UNCHECKED);
        // An out-of-range value shows at the scroll bar's nearer end.
        SetScrollPos(d.scroll, SB_CTL, d.planes, TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // A key that cannot be written loses the settings silently.
            vektora::WriteSettings(static_cast<std::int32_t>(IsDlgButtonChecked(dialog, IDC_AUDIO)),
                                   GetScrollPos(d.scroll, SB_CTL));
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_HSCROLL: {
        const auto next = vektora::ScrollPlanes(LOWORD(wParam), d.planes, HIWORD(wParam));
        if (!next) return FALSE;
        d.planes = *next;
        SetScrollPos(reinterpret_cast<HWND>(lParam), SB_CTL, d.planes, TRUE);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

extern "C" BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        return HandleDialogMessage(dialog, message, wParam, lParam);
    } catch (...) {
        return FALSE;  // nothing may cross the dialog procedure
    }
}

extern "C" BOOL WINAPI RegisterDialogClasses(HANDLE) { return TRUE; }
