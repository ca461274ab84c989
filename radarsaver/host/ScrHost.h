#pragma once
// The screen-saver host: the program entry with the system's command-line
// modes, the saver window and the settings dialog. A saver links it and
// supplies the first three functions below; the host supplies the fourth.
#include <windows.h>

extern "C" {

// The saver window's procedure. Every message it does not consume goes on to
// DefScreenSaverProc.
LRESULT WINAPI ScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The dialog procedure of the settings dialog, template kScrSettingsDialog.
BOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Called before the settings dialog is shown; the dialog is shown only when it returns TRUE.
BOOL WINAPI RegisterDialogClasses(HANDLE instance);

// Closes the full-screen saver on a key, a mouse button or a real mouse
// movement and keeps the cursor hidden there; a preview ignores input. Ends
// the program when the saver window goes.
LRESULT WINAPI DefScreenSaverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}

constexpr int kScrSettingsDialog = 2003;
constexpr wchar_t kScrWindowClass[] = L"WindowsScreenSaverClass";
