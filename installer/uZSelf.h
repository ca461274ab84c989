#pragma once
// TfmSelf: the installer's main window. It owns the package record and the
// model for the whole run, shows the package, the destination and the space
// figures, and drives the installation from "&Instalar".
#include <memory>
#include <string>

#include "CopyEngine.h"
#include "DirTree.h"
#include "Forms.h"
#include "InstallRecord.h"
#include "Model.h"
#include "RunAndWait.h"
#include "Switches.h"
#include "TextLog.h"
#include "WinEnviro.h"
#include "WinInstallFiles.h"
#include "WinRegistry.h"

namespace zinst {

class TfmSelf : public zforms::TForm {
public:
    TfmSelf(zforms::TApplication& app, const zpkg::TSwitches& switches = {});
    ~TfmSelf() override;

    // False when the description could not be read (message 6 was shown).
    bool PackageRead() const { return packageRead_; }

    void FormCreate();
    void FullTreeSelectItem(const std::wstring& fullPath);
    void btExtractClick();
    void btForgetItClick();
    // Whether the window may close now; may first remove what a
    // demonstration unpacked.
    bool FormClose();
    void FormDestroy();

    // The steps after a complete copy.
    void CheckPreviousInstall();
    void PlaceUninstaller();
    // The uninstall entry and the log; false when the log could not be
    // written (message 40 was shown and the installer must end).
    bool RegisterUninstall();
    // The package's start file as installed; "" without one.
    std::string StartFilePath() const;
    // Starts the start file when `run` (the completion form's box, or "/RUN").
    void RunStartFile(bool run);
    // "/SILENT", "/VERYSILENT": the whole installation without questions;
    // returns the exit code.
    int RunUnattended();
    void CloseAfterDemo();
    // Removes what this run made, the post-copy steps' work included.
    void DeleteUnpacked();

    zpkg::TPackageRecord Package;
    zpkg::TGroupList Groups;
    zpkg::TLinkList Links;
    zwin::TEnvironment Env;
    // What this press of "&Instalar" made after the copy.
    zpkg::TInstallRecord Made;
    std::string DestRoot;
    // The demonstration program has ended and the window closes on that account.
    bool DemoFinished = false;
    zpkg::TSwitches Switches;
    zwin::TTextLog TextLog;
    // How the last press of "&Instalar" ended.
    zpkg::TRunOutcome LastOutcome = zpkg::TRunOutcome::Declined;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    class TCopyUi;
    void ShowDriveSpace(std::int64_t freeBytes);

    void Completion();

    bool packageRead_ = false;
    // The start file was started: closing the window then asks first.
    bool startFileStarted_ = false;
    zforms::TLabel lbDemoName;
    zforms::TLabel Label2;
    std::unique_ptr<zcontrols::TFullTree> FullTree;
    zforms::TStaticText stLockedFolder;
    zforms::TLabel lbReqSpace;
    zforms::TLabel lbDriveSpace;
    zforms::TLabel lbedSel;
    zforms::TEdit edSel;
    zforms::TBevel Bevel1;
    zforms::TButton btExtract;
    zforms::TButton btForgetIt;
    zwin::TWinInstallFiles files_;
    zwin::TWinRegistry registry_;
    zwin::TWinUninstallerFiles uninstallerFiles_;
    // Last member: destroyed first, so a running wait ends before the rest.
    zwin::TRunAndWait Waiter;
};

} // namespace zinst
