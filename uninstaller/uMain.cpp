#include "uMain.h"

#include <shellapi.h>

#include <vector>

#include "Catalogue.h"
#include "CommandLine.h"
#include "Enviro.h"
#include "PathTokens.h"
#include "SharedUninstaller.h"
#include "WinText.h"
#include "uSumary.h"

namespace zunins {

namespace {

constexpr UINT kActivateWork = WM_APP + 1;



std::string EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    if (n == 0 || n >= 1024) return std::string();
    return zwin::Narrow(std::wstring(buffer, n)).value_or(std::string());
}

} // namespace

TfmMain::TfmMain(zforms::TApplication& app)
    : zforms::TForm(app, {"Desinstalador Marvolent v1.2", 394, 190, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                          0, -11, nullptr}),
      lbFantaName(*this, 6, 8, ""),
      StaticText(*this, 4, 40, 381, 23),
      stObject(*this, 10, 78, 375, 47),
      lbJobDone(*this, 2, 144, "%d bytes processados de %d bytes a processar"),
      ProgressBar(*this, 10, 172, 371, 12),
      Bevel1(*this, 0, 165, 394, 2) {
    // Closing waits for the run's end: a removal is never cut in half.
    OnCloseQuery = [this] { return !running_; };
    FormCreate();
}

TfmMain::~TfmMain() { FormDestroy(); }

void TfmMain::End(int exitCode) {
    ended_ = true;
    exitCode_ = exitCode;
    App().Terminate();
}

void TfmMain::FormCreate() {
    Env = zwin::InitEnvironment(zwin::ScreenPixelsPerInch());
    SetFontHeight(zpkg::ScaledFontHeight(-11, Env.FormScale, zpkg::FontScaleRule::CharacterHeight));
    // The frame of the progress bar: the raised line along the top of the
    // bottom band, which is all a top-line bevel draws; it does not cover the bar.
    Bevel1.SetBounds(0, ClientHeight() - 25, ClientWidth(), 2);
    lbFantaName.SetCaption("");
    StaticText.SetText("");
    stObject.SetText("");
    lbJobDone.SetCaption("");

    // The switches of an unattended run may come anywhere; the first other
    // argument is the one the uninstaller reads.
    std::vector<std::string> texts;
    std::wstring argument;
    bool found = false;
    for (const std::wstring& arg : zwin::CommandLineArguments()) {
        texts.push_back(zwin::NarrowLossy(arg));
        if (!found && !zpkg::ParseSwitches({texts.back()}).Others.empty()) {
            argument = arg;
            found = true;
        }
    }
    Switches = zpkg::ParseSwitches(texts);
    if (Switches.LogFile) textLog_.Open(*Switches.LogFile);
    const auto text = zwin::Narrow(argument);
    // A log path the code page cannot hold names no log this system wrote;
    // its text is only shown in the message that says so.
    const TCommand command = ParseFirstArgument(text ? *text : zwin::NarrowLossy(argument));
    if (command.FinalCleanup) {
        ScheduleSelfDelete();
        End(0);
        return;
    }
    LogPath = command.LogPath;
    Log.Header.LogFolder = zpkg::ExtractFilePath(LogPath);
    if (LogPath.empty()) {
        Fail(0, "");
        End(1);
        return;
    }
    if (!text || !files_.Exists(LogPath)) {
        Fail(3, LogPath);
        End(1);
    }
}

void TfmMain::Fail(unsigned number, const std::string& arg) {
    textLog_.Line("falha: " + zwin::TTextLog::OneLine(zpkg::UninstallerMessage(number, arg).Text));
    if (Switches.ShowsFailures()) ShowMessageNo(number, arg);
}

bool TfmMain::LoadLog() {
    zpkg::TLoadedLog loaded;
    auto data = zwin::ReadWholeFile(LogPath);
    if (!data || !zpkg::ParseUninstallLog(*data, loaded)) return false;
    loaded.Header.LogFolder = zpkg::ExtractFilePath(LogPath);
    Log = std::move(loaded);
    return true;
}

void TfmMain::FormActivate() {
    activated_ = true;
    StaticText.SetText("Inicializando...");
    textLog_.Line("log: " + LogPath);
    if (!LoadLog()) {
        Fail(6, LogPath);
        End(1);
        return;
    }
    // Unattended, the confirmation is taken as given.
    if (!Switches.Unattended() && ShowMessageNo(36, Log.Header.FantaName) != zpkg::kAnswerYes) {
        End(0);
        return;
    }
    textLog_.Line("desinstalando: " + Log.Header.FantaName);
    running_ = true;
    struct TRunEnd {
        bool& running;
        ~TRunEnd() { running = false; }
    } runEnd{running_};
    if (!RunPreRemoval()) {
        End(1);
        return;
    }
    if (files_.ClearReadOnly(LogPath)) files_.RemoveFile(LogPath);
    lbFantaName.SetCaption("Desinstalando " + Log.Header.FantaName);
    Repaint();
    const bool clean = Uninstall();
    if (!Switches.Unattended()) ShowMessageNo(41, "");
    ReleaseSharedUninstaller();
    const int code = clean || !Switches.Unattended() ? 0 : 1;
    textLog_.Line("terminado: c\xF3" "digo " + std::to_string(code));
    End(code);
}

bool TfmMain::RunPreRemoval() {
    const std::string& ref = Log.Header.PreRemovalRef;
    if (ref.empty()) return true;
    const auto path = zpkg::PreRemovalPath(Log);
    if (!path) {
        Fail(6, ref);
        return false;
    }
    textLog_.Line("antes da remo\xE7\xE3o: " + *path);
    const int code = Waiter.RunAndWait(*path, "", true);
    if (code == zwin::kRunStarted)
        Waiter.Wait(App());
    else
        Fail(zpkg::StartFailureMessage(code), *path);
    return true;
}

bool TfmMain::Uninstall() {
    zpkg::TUninstallRun run(Log, files_, registry_, *this);
    run.Uninstall();
    if (run.FailList().empty()) return true;
    // Unattended, what stayed goes to the text log instead of the summary.
    for (const auto& line : run.FailList()) textLog_.Line("ficou: " + line.Text);
    if (Switches.Unattended()) return false;
    TfmSumary summary(App(), Env.FormScale, Handle(), run.FailList(), files_, listing_);
    summary.ShowModal();
    return false;
}

void TfmMain::ReleaseSharedUninstaller() {
    zpkg::ReleaseSharedUninstaller(registry_, uninstallerFiles_, zwin::ModuleFileName());
}

void TfmMain::ScheduleSelfDelete() {
    const std::string interpreter =
        zpkg::CommandInterpreter(EnvironmentValue(L"ComSpec"), zpkg::RemoveBackslash(zwin::GetSystemFolder(1)));
    zpkg::ScheduleSelfDelete(registry_, uninstallerFiles_, zwin::ModuleFileName(), interpreter);
}

void TfmMain::FormDestroy() { Waiter.Stop(); }

void TfmMain::SetStatus(const std::string& text) {
    if (!Hidden()) StaticText.SetText(text);
    textLog_.Line(text);
}

void TfmMain::ShowProgress(const std::string& currentObject, double bytesDone, double bytesToDo) {
    // Without a window there is nothing to paint and nobody to answer.
    if (Hidden()) return;
    lbJobDone.SetCaption(zforms::FormatN(bytesDone, 0) + " bytes processados de " + zforms::FormatN(bytesToDo, 0) +
                         " bytes a processar");
    stObject.SetTextOnce(currentObject);
    if (const auto percent = zpkg::ProgressPercent(bytesDone, bytesToDo))
        if (*percent != ProgressBar.Position()) ProgressBar.SetPosition(*percent);
    // What changed is painted at once; the rest of the form stays as it is.
    Update();
    App().ProcessMessages();
}

void TfmMain::SetBusy(bool busy) {
    App().SetCursor(busy ? zforms::TCursor::HourGlass : zforms::TCursor::Default);
}

LRESULT TfmMain::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ACTIVATE:
        // The run starts once the window is on the screen, outside the
        // activation itself, so that its message boxes have an owner.
        if (LOWORD(wp) != WA_INACTIVE && !activated_) {
            activated_ = true;
            PostMessageW(Handle(), kActivateWork, 0, 0);
        }
        break;
    case kActivateWork:
        FormActivate();
        return 0;
    default: break;
    }
    return TForm::HandleMessage(msg, wp, lp);
}

} // namespace zunins
