#pragma once
// TfmSelf: the installer's main window. It owns the package record and the
// model for the whole run, shows the package, the destination and the space
// figures, and drives the installation from "&Instalar".
#include <memory>
#include <string>

#include "CopyEngine.h"
#include "DirTree.h"
#include "Forms.h"
#include "Model.h"
#include "WinEnviro.h"
#include "WinInstallFiles.h"

namespace zinst {

class TfmSelf : public zforms::TForm {
public:
    explicit TfmSelf(zforms::TApplication& app);
    ~TfmSelf() override;

    // False when the description could not be read (message 6 was shown).
    bool PackageRead() const { return packageRead_; }

    void FormCreate();
    void FullTreeSelectItem(const std::wstring& fullPath);
    void btExtractClick();
    void btForgetItClick();
    void FormDestroy();

    zpkg::TPackageRecord Package;
    zpkg::TGroupList Groups;
    zwin::TEnvironment Env;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    class TCopyUi;
    void ShowDriveSpace(std::int64_t freeBytes);

    bool packageRead_ = false;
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
};

} // namespace zinst
