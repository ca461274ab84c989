/*
 * Answers installer messages for unattended runs and maps how a run ended to its exit code.
 */
#include "Unattended.h"

#include "Catalogue.h"
#include "CopyEngine.h"

namespace zpkg {

TUnattendedAnswer AnswerUnattended(unsigned number, const TSwitches& switches) {
    switch (number) {
    case 1:
    case 5:
    // These questions get their default answer and let the run go on, with nothing shown.
    case 12: return {kAnswerYes, false, false};
    case 30: return {kAnswerNo, false, false};
    case 33: return {kAnswerOk, false, false};
    default: break;
    }
    // Every other message stops the run. The catalogue's buttons pick the answer that stops it: No
    // for Yes/No or Yes/No/Cancel, Cancel for OK/Cancel, else OK.
    const TMessageSpec spec = InstallerMessage(number, "");
    const bool yesNo = spec.Buttons == TButtons::YesNo || spec.Buttons == TButtons::YesNoCancel;
    return {yesNo ? kAnswerNo : (spec.Buttons == TButtons::OkCancel ? kAnswerCancel : kAnswerOk), true,
            switches.ShowsFailures()};
}

int ExitCodeOf(TRunOutcome outcome, unsigned firstFailure) {
    // A completed run that still met a failure gives 5, not 0.
    if (outcome == TRunOutcome::Completed) return firstFailure == 0 ? kExitInstalled : kExitCopyFailed;
    switch (firstFailure) {
    case 2:
    case 4:
    case 13:
    case 17:
    case 44: return kExitRefused;
    case 0: return outcome == TRunOutcome::Declined ? kExitDeclined : kExitCopyFailed;
    default: return kExitCopyFailed;
    }
}

} // namespace zpkg
