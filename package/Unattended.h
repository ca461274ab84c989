#pragma once
// The installer's unattended runs ("/SILENT", "/VERYSILENT"): how every
// question is answered without a person, which messages are failures, and
// the exit code a run ends with.
#include "Switches.h"

namespace zpkg {

enum class TRunOutcome;

// Exit codes of the installer.
constexpr int kExitInstalled = 0;
constexpr int kExitUnreadable = 1;        // the package could not be read
constexpr int kExitDeclined = 2;          // cancelled before anything was made
constexpr int kExitRefused = 3;           // a destination question refused unattended
constexpr int kExitCopyFailed = 5;        // cancelled or failed during the copy; what it made is removed
constexpr int kExitAnotherInstaller = 6;  // another installation is already running

struct TUnattendedAnswer {
    int Answer = 0;        // the button the run takes (kAnswerYes, ...)
    bool Failure = false;  // the run ends, with the same clean-up as a cancel
    bool Show = false;     // the message box is shown (and waited for)
};

// Questions get their default answer: create the folder (12), go on into an
// existing one (5) or with a bare folder name (1), do not run an earlier
// uninstaller (30); the success message (33) is only written down. Every
// other message is a failure, shown as the switches allow, with the answer
// that stops the run.
TUnattendedAnswer AnswerUnattended(unsigned number, const TSwitches& switches);

// The exit code of a copy run that did not complete, from the first failure
// message of the run (0 for none): too little space, a refused or too long
// destination, a level that cannot be made give 3; anything else during the
// copy 5; a run declined without a failure 2.
int ExitCodeOf(TRunOutcome outcome, unsigned firstFailure);

} // namespace zpkg
