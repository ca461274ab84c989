/*
 * The installer's main dialog copies the seven saver files into the Windows directory or deletes
 * them there, moving the progress bar one seventh per file. OnInitDialog sets installed_ and
 * enables either OK or Remove to match. installed_ then decides whether each of those buttons acts
 * or ends the dialog. A failed copy shows its cause and ends the dialog as cancelled.
 */
#include "SaverSetupDlg.h"

#include "AboutDlg.h"
#include "App.h"
#include "SaverFiles.h"
#include "WinText.h"
#include "resource.h"

namespace {

const char* CopyFailureText(TCopyResult result) {
    switch (result) {
    case TCopyResult::SourceOpenFailed: return "Error opening source file.";
    case TCopyResult::DestinationCreateFailed: return "Error creating destination file.";
    case TCopyResult::ReadFailed: return "Error reading in source file.";
    case TCopyResult::WriteFailed: return "Error writing out dest file.";
    case TCopyResult::Copied: break;
    }
    // Copied has no failure text, so it falls through to the empty string.
    return "";
}

HICON LoadAppIcon(HINSTANCE instance) {
    return static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
}

} // namespace

CSaverSetupDlg::CSaverSetupDlg(const dlgapp::App& app)
    : Dialog(app, IDD_LUMISETTER_DIALOG, nullptr), icon_(LoadAppIcon(app.Instance())) {}

void CSaverSetupDlg::DataExchange() { BindControl(IDC_PROGRESS, progress_); }

void CSaverSetupDlg::AddAboutItem() {
    const HMENU systemMenu = GetSystemMenu(Hwnd(), FALSE);
    if (!systemMenu) return;
    wchar_t text[256] = {};
    // Without the string, neither the separator nor the item is added.
    if (LoadStringW(Application().Instance(), IDS_ABOUTBOX, text, 256) <= 0) return;
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, text);
}

BOOL CSaverSetupDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    AddAboutItem();
    SendMessageW(Hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
    SendMessageW(Hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_.Get()));

    // With no Windows directory every path is empty and fails to open, so the saver counts as not
    // installed.
    installed_ = SaverInstalled(WindowsDirectory());
    EnableItem(IDOK, !installed_);
    EnableItem(IDC_REMOVE, installed_);
    return TRUE;
}

void CSaverSetupDlg::OnOK() {
    // After an installation this button is Finish.
    if (installed_) {
        EndDialog(IDOK);
        return;
    }
    progress_.SetPos(0);
    float progress = 0.0f;
    const std::string windowsDir = WindowsDirectory();
    for (const char* name : kSaverFiles) {
        // The source is the bare name: the file of that name in the current directory.
        const TCopyResult result = CopySaverFile(name, WindowsDirPath(windowsDir, name));
        if (result != TCopyResult::Copied) {
            // When the source is missing, its name is shown first and the cause second.
            if (result == TCopyResult::SourceOpenFailed) Application().ShowMessage(name);
            Application().ShowMessage(CopyFailureText(result), MB_OK | MB_ICONSTOP);
            // What was copied stays; the program ends as cancelled.
            EndDialog(IDCANCEL);
            return;
        }
        // The bar takes the truncated sum, so after two steps 28.571428 shows as 28.
        progress = AddProgressStep(progress);
        progress_.SetPos(static_cast<int>(progress));
    }
    installed_ = true;
    SetItemText(IDOK, "Finish");
}

void CSaverSetupDlg::OnRemove() {
    // After a removal this button is Finish.
    if (!installed_) {
        EndDialog(IDCANCEL);
        return;
    }
    progress_.SetPos(0);
    float progress = 0.0f;
    const std::string windowsDir = WindowsDirectory();
    for (const char* name : kSaverFiles) {
        const std::string path = WindowsDirPath(windowsDir, name);
        // A name that is not there, or will not go, is passed over.
        if (!path.empty()) DeleteFileW(zwin::Widen(path).c_str());
        progress = AddProgressStep(progress);
        progress_.SetPos(static_cast<int>(progress));
    }
    SetItemText(IDC_REMOVE, "Finish");
    installed_ = false;
}

bool CSaverSetupDlg::OnCommand(int id, int code) {
    // Only a click on Remove is taken; any other command returns false.
    if (id == IDC_REMOVE && code == BN_CLICKED) {
        OnRemove();
        return true;
    }
    return false;
}

bool CSaverSetupDlg::OnSysCommand(WPARAM command, LPARAM) {
    // The system uses the low four bits of the command, so they are masked off before comparing.
    if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
    CAboutDlg about(Application(), Hwnd());
    about.DoModal();
    return true;
}

bool CSaverSetupDlg::OnPaint() {
    // Only a minimized dialog draws its icon here; otherwise it returns false.
    if (!IsIconic(Hwnd())) return false;
    zwin::PaintDc dc(Hwnd());
    SendMessageW(Hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.Get()), 0);
    RECT client{};
    GetClientRect(Hwnd(), &client);
    // Centres the icon, and the +1 rounds an odd leftover up: a client 37 wide with a 32-wide icon
    // gives (37-32+1)/2 = 3.
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc.Get(), x, y, icon_.Get());
    return true;
}
