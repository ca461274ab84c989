#pragma once
// The main dialog: Install, Remove and Quit over a progress bar. One
// operation runs to its end inside its button's handler; the used button
// then reads "Finish" and closes the program.
#include "Dialog.h"
#include "WinHandle.h"

class CSaverSetupDlg : public dlgapp::Dialog {
public:
    explicit CSaverSetupDlg(const dlgapp::App& app);

protected:
    BOOL OnInitDialog() override;
    void DataExchange() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;
    bool OnSysCommand(WPARAM command, LPARAM lParam) override;
    bool OnPaint() override;
    HICON OnQueryDragIcon() override { return icon_.Get(); }

private:
    void OnRemove();
    void AddAboutItem();

    zwin::UniqueIcon icon_;
    dlgapp::ProgressControl progress_;
    // Decided at start-up from the Windows directory, never stored.
    bool installed_ = false;
};
