/*
 * Builds the About box from its template, owned by the given parent.
 */
#include "AboutDlg.h"

#include "resource.h"

CAboutDlg::CAboutDlg(const dlgapp::App& app, HWND parent) : Dialog(app, IDD_ABOUTBOX, parent) {}
