#pragma once
// A modal dialog over a dialog template resource. The one static dialog
// procedure forwards to the object's handlers; every handler has a default
// that does what a plain dialog does.
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace dlgapp {

class App;

// A view of a control of a dialog, attached by Dialog::BindControl; it never
// owns the window (the dialog destroys its controls).
class Control {
public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    HWND Hwnd() const { return hwnd_; }

private:
    friend class Dialog;
    HWND hwnd_ = nullptr;
};

class ProgressControl : public Control {
public:
    void SetPos(int position) const { SendMessageW(Hwnd(), PBM_SETPOS, static_cast<WPARAM>(position), 0); }
};

class Dialog {
public:
    // templateId: the dialog template in the application's module; parent:
    // the owner window, nullptr for a dialog of its own.
    Dialog(const App& app, int templateId, HWND parent);
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the dialog and returns the result it ended with, -1 when it could
    // not be shown or a handler failed.
    INT_PTR DoModal();
    HWND Hwnd() const { return hwnd_; }

protected:
    const App& Application() const { return app_; }
    void EndDialog(INT_PTR result);

    // Initialisation: binds the controls (DataExchange). The result is
    // WM_INITDIALOG's: TRUE lets the system focus the first control.
    virtual BOOL OnInitDialog();
    virtual void DataExchange() {}
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Command notifications other than IDOK and IDCANCEL; false when not handled.
    virtual bool OnCommand(int /*id*/, int /*code*/) { return false; }
    // false: the system's default handling.
    virtual bool OnSysCommand(WPARAM /*command*/, LPARAM /*lParam*/) { return false; }
    // false: the system's default painting.
    virtual bool OnPaint() { return false; }
    // The icon to drag while minimised; nullptr: the system's default.
    virtual HICON OnQueryDragIcon() { return nullptr; }

    void BindControl(int id, Control& control) const;
    HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
    void EnableItem(int id, bool enable) const { EnableWindow(Item(id), enable ? TRUE : FALSE); }
    void SetItemText(int id, const std::string& text) const;

private:
    void CenterOnOwner() const;
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    const App& app_;
    int templateId_;
    HWND parent_;
    HWND hwnd_ = nullptr;
};

} // namespace dlgapp
