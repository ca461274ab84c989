#pragma once
// The installer's environment unit on Windows: its message catalogue shown in
// a real message box, and reading its own package description.
#include <windows.h>

#include <functional>
#include <string>

#include "Forms.h"

#include "Catalogue.h"
#include "Model.h"
#include "Switches.h"
#include "TextLog.h"

namespace zinst {

// Shows installer catalogue message `number` and returns the button pressed.
// In an unattended run questions take their default answer without a box,
// and a failure is written to the text log, shown as the switches allow and
// remembered for the exit code.
int ShowMessageNo(unsigned number, const std::string& arg);

// The run's mode for its messages; nullptr switches: interactive. The log,
// when given, gets every action noted and every message of the run.
void SetUnattended(const zpkg::TSwitches* switches, zwin::TTextLog* log);
bool Unattended();
// The first failure message of the unattended run so far (0: none).
unsigned FirstFailure();
void ResetFailures();
// One line in the text log of the run, when it has one.
void Note(const std::string& line);

// Only one installer runs at a time on a machine. The guard holds the
// machine-wide name from the start of the program to its end; Taken() tells
// that another installer held it first.
class TSingleInstaller {
public:
    TSingleInstaller();
    ~TSingleInstaller();
    TSingleInstaller(const TSingleInstaller&) = delete;
    TSingleInstaller& operator=(const TSingleInstaller&) = delete;
    bool Taken() const { return taken_; }

private:
    HANDLE mutex_ = nullptr;
    bool taken_ = false;
};

// What a second installer says while another one runs (no message of the
// catalogue: its numbers outside the table keep showing the empty box).
zpkg::TMessageSpec AnotherInstallerMessage();

// Reads the description behind rec.ExeFileName into the record and the groups.
// A file that cannot be opened or a damaged description shows message 6 with
// the installer's own path and gives false; the model is then empty.
bool ReadPackage(zpkg::TPackageRecord& rec, zpkg::TGroupList& groups);

// Form arguments for a window whose outer size, frame included, is given.
zforms::TFormArgs FormArgsForOuterSize(const std::string& caption, int width, int height, DWORD style, DWORD exStyle);

// The installer's windows cannot be resized or moved by their frame: while
// the screen width is known, the tracking sizes are the window's own; the
// system menu's Move and Size are greyed; a press on a sizing border is
// answered with `borderHit` (the main window drags, the dialogs do nothing).
// Other messages go to `next`.
LRESULT FixedFrameMessage(zforms::TForm& form, int screenWidth, UINT msg, WPARAM wp, LPARAM lp, LRESULT borderHit,
                          const std::function<LRESULT(UINT, WPARAM, LPARAM)>& next);

} // namespace zinst
