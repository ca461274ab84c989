/*
 * Keeps the run's message mode in file-level state that SetUnattended sets and the other functions
 * read. ShowMessageNo either shows a catalogue message in a box and logs it, or takes the
 * switches' unattended answer, notes it, keeps the first failure and may show an OK-only box. Call
 * SetUnattended before any message, because the switches are held by pointer, not copied. The rest
 * of the file holds the single-installer mutex guard, package reading that reports message 6, and
 * helpers that keep the installer's windows at a fixed size and place.
 */
#include "uEnviro.h"

#include "Catalogue.h"
#include "ReadPackage.h"
#include "Unattended.h"
#include "WinEnviro.h"

namespace zinst {

namespace {

const zpkg::TSwitches* g_switches = nullptr;
zwin::TTextLog* g_log = nullptr;
unsigned g_firstFailure = 0;


} // namespace

void SetUnattended(const zpkg::TSwitches* switches, zwin::TTextLog* log) {
    // Only unattended switches are stored; interactive ones become nullptr, so Unattended() and
    // ShowMessageNo test this pointer alone.
    g_switches = switches && switches->Unattended() ? switches : nullptr;
    g_log = log;
    g_firstFailure = 0;
}

bool Unattended() { return g_switches != nullptr; }
unsigned FirstFailure() { return g_firstFailure; }
void ResetFailures() { g_firstFailure = 0; }

void Note(const std::string& line) {
    if (g_log) g_log->Line(line);
}

int ShowMessageNo(unsigned number, const std::string& arg) {
    zpkg::TMessageSpec spec = zpkg::InstallerMessage(number, arg);
    if (!g_switches) {
        if (g_log) g_log->Line("mensagem " + std::to_string(number) + ": " + zwin::TTextLog::OneLine(spec.Text));
        return zwin::ShowMessage(spec);
    }
    const zpkg::TUnattendedAnswer answer = zpkg::AnswerUnattended(number, *g_switches);
    Note(std::string(answer.Failure ? "falha" : "mensagem") + " " + std::to_string(number) + ": " + zwin::TTextLog::OneLine(spec.Text));
    // Later failures never replace the first; only SetUnattended or ResetFailures set it back to
    // 0.
    if (answer.Failure && g_firstFailure == 0) g_firstFailure = number;
    if (answer.Show) {
        // Told, not asked: the run ends whatever the answer.
        spec.Buttons = zpkg::TButtons::Ok;
        spec.DefaultButton = 1;
        zwin::ShowMessage(spec);
    }
    // The caller gets the unattended answer, not the button pressed in the OK-only box.
    return answer.Answer;
}

TSingleInstaller::TSingleInstaller() {
    mutex_ = CreateMutexW(nullptr, FALSE, L"Global\\Marvolent.Instalar");
    // The mutex handle stays open until the destructor, so the name stays held for the guard's
    // whole lifetime; if creation fails, Taken stays false.
    taken_ = mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

TSingleInstaller::~TSingleInstaller() {
    if (mutex_) CloseHandle(mutex_);
}

zpkg::TMessageSpec AnotherInstallerMessage() {
    zpkg::TMessageSpec spec;
    spec.Caption = "Instalador - Marvolent";
    spec.Text = "Outra instala\xE7\xE3o j\xE1 est\xE1 em andamento.\n\rAguarde o seu t\xE9rmino e tente de novo.";
    spec.Buttons = zpkg::TButtons::Ok;
    spec.Icon = zpkg::TIcon::Warning;
    return spec;
}

bool ReadPackage(zpkg::TPackageRecord& rec, zpkg::TGroupList& groups) {
    auto file = zwin::ReadWholeFile(rec.ExeFileName);
    bool ok = false;
    if (file) {
        ok = zpkg::ReadPackageData(*file, rec, groups, zwin::SystemFolderQueries());
    } else {
        groups.clear();
    }
    if (!ok) ShowMessageNo(6, rec.ExeFileName);
    return ok;
}

} // namespace zinst

namespace zinst {

zforms::TFormArgs FormArgsForOuterSize(const std::string& caption, int width, int height, DWORD style,
                                       DWORD exStyle) {
    RECT frame{0, 0, 0, 0};
    // Applied to an empty rectangle, this gives the frame's own size: if the frame adds 6 pixels
    // across, an outer width of 422 leaves a client width of 416.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    zforms::TFormArgs args;
    args.Caption = caption;
    args.ClientWidth = width - (frame.right - frame.left);
    args.ClientHeight = height - (frame.bottom - frame.top);
    args.Style = style;
    args.ExStyle = exStyle;
    return args;
}

LRESULT FixedFrameMessage(zforms::TForm& form, int screenWidth, UINT msg, WPARAM wp, LPARAM lp, LRESULT borderHit,
                          const std::function<LRESULT(UINT, WPARAM, LPARAM)>& next) {
    const HWND hwnd = form.Handle();
    switch (msg) {
    case WM_GETMINMAXINFO: {
        const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
        RECT rect{};
        if (screenWidth > 0 && hwnd && GetWindowRect(hwnd, &rect)) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            // Setting the minimum and maximum tracking sizes to the current size leaves a frame
            // drag nothing to change.
            info->ptMinTrackSize = info->ptMaxTrackSize = POINT{rect.right - rect.left, rect.bottom - rect.top};
        }
        return r;
    }
    case WM_INITMENUPOPUP: {
        const LRESULT r = next(msg, wp, lp);
        // A nonzero high word means the popup is the window menu, and only that menu has its items
        // greyed, after the form's own handling.
        if (HIWORD(lp)) {
            HMENU menu = reinterpret_cast<HMENU>(wp);
            EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
        }
        return r;
    }
    case WM_NCHITTEST: {
        const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
        // The sizing-border hit codes are replaced, so a press there never starts a resize.
        return (r >= HTLEFT && r <= HTBOTTOMRIGHT) ? borderHit : r;
    }
    default: return next(msg, wp, lp);
    }
}

} // namespace zinst
