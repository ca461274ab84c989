#pragma once
// TfmLinks: the program-group dialog, and the shortcut step of an
// installation that shows it and makes the group's and the desktop's shortcuts.
#include <string>
#include <vector>

#include "DrawListBox.h"
#include "Forms.h"
#include "InstallFiles.h"
#include "InstallRecord.h"
#include "Model.h"

namespace zinst {

class TfmLinks : public zforms::TForm {
public:
    // `made` receives the levels of the group folder the dialog creates.
    TfmLinks(zforms::TApplication& app, double formScale, int screenWidth, zpkg::IInstallFiles& files,
             zpkg::TInstallRecord& made);

    // The Programs folder with a trailing backslash; "" when the system has none.
    std::string ProgramsFolder;
    // The group the package proposes.
    std::string DefaultGroup;
    // The group, relative to the Programs folder, that "&Prosseguir" accepted.
    std::string AcceptedGroup;

    void FormCreate();
    void btBrowseClick();
    void btNextClick();
    void btForgetItClick();

    zforms::TBevel Bevel1;
    zforms::TLabel Label1;
    zforms::TLabel Label2;
    zforms::TButton btNext;
    zforms::TButton btForgetIt;
    zforms::TStaticText StaticText;
    zforms::TEdit edProgGroup;
    zforms::TButton btBrowse;
    zforms::TCheckBox ckDesktopLnk;
    zcontrols::TDrawBox DrawBox;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    double formScale_;
    int screenWidth_;
    zpkg::IInstallFiles& files_;
    zpkg::TInstallRecord& made_;
    // Every folder this dialog made, refused attempts included.
    std::vector<std::string> madeFolders_;
};

// The shortcut step of an installation, after the copy and the placing of the
// uninstaller: reads the package's shortcut records into `links`, asks for the
// program group (the main window is hidden and stays so), and makes the
// group's shortcuts and the desktop shortcut. What it made is recorded in
// `made` (GroupFolder, GroupCreatedLevels, CreatedLinks); every failure is
// told through the catalogue.
// The choices an unattended run makes in place of the dialog.
struct TLinkChoice {
    std::string Group;  // "" for no program group
    bool Desktop = true;  // the desktop shortcut, when the package offers one
};

void MakeShortcuts(zforms::TApplication& app, zforms::TForm& mainForm, double formScale, int screenWidth,
                   const zpkg::TPackageRecord& rec, const zpkg::TGroupList& groups, zpkg::TLinkList& links,
                   zpkg::TInstallRecord& made, zpkg::IInstallFiles& files, const TLinkChoice* unattended = nullptr);

} // namespace zinst
