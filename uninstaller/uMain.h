#pragma once
// TfmMain: the uninstaller's main window. It reads the command line, loads
// the uninstall log, asks before removing, runs the before-removal program,
// shows the removal run's phases and progress, and keeps the books of the
// shared copy afterwards.
#include <string>

#include "Forms.h"
#include "RunAndWait.h"
#include "Switches.h"
#include "TextLog.h"
#include "Uninstall.h"
#include "UninstallLog.h"
#include "WinEnviro.h"
#include "WinInstallFiles.h"
#include "WinRegistry.h"

namespace zunins {

class TfmMain : public zforms::TForm, private zpkg::IUninstallUi {
public:
    explicit TfmMain(zforms::TApplication& app);
    ~TfmMain() override;

    // The command line left nothing for the window to do (a message was
    // shown, or "/u" did its work): the program ends without showing it.
    bool Ended() const { return ended_; }
    // 0 when the run ended as it should; 1 when the command line or the log
    // could not be used, or (unattended) when anything stayed.
    int ExitCode() const { return exitCode_; }
    // "/VERYSILENT": the run goes without ever showing the window.
    bool Hidden() const { return Switches.Mode == zpkg::TRunMode::VerySilent; }

    void FormCreate();
    // The whole interactive run, on the first activation.
    void FormActivate();
    void FormDestroy();
    bool LoadLog();
    // False when the reference names no program of the log (message 6 was
    // shown): then nothing may be removed.
    bool RunPreRemoval();
    // False when anything stayed.
    bool Uninstall();
    void ReleaseSharedUninstaller();
    void ScheduleSelfDelete();

    std::string LogPath;
    zpkg::TLoadedLog Log;
    zpkg::TSwitches Switches;
    zwin::TEnvironment Env;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void SetStatus(const std::string& text) override;
    void ShowProgress(const std::string& currentObject, double bytesDone, double bytesToDo) override;
    void SetBusy(bool busy) override;
    void End(int exitCode);
    // A failure told as the run's mode allows it, and written to the text log.
    void Fail(unsigned number, const std::string& arg);

    zwin::TTextLog textLog_;
    bool ended_ = false;
    int exitCode_ = 0;
    bool activated_ = false;
    // From the confirmation to the end: the window does not close meanwhile.
    bool running_ = false;
    zforms::TLabel lbFantaName;
    zforms::TStaticText StaticText;
    zforms::TStaticText stObject;
    zforms::TLabel lbJobDone;
    zforms::TProgressBar ProgressBar;
    zforms::TBevel Bevel1;
    zwin::TWinInstallFiles files_;
    zwin::TWinRegistry registry_;
    zwin::TWinUninstallerFiles uninstallerFiles_;
    zwin::TWinFolderListing listing_;
    // Last member: destroyed first, so a running wait ends before the rest.
    zwin::TRunAndWait Waiter;
};

} // namespace zunins
