#pragma once
// The About box: template 100, the plain dialog's behaviour (OK ends it).
#include "Dialog.h"

class CAboutDlg : public dlgapp::Dialog {
public:
    CAboutDlg(const dlgapp::App& app, HWND parent);
};
