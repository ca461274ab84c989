#pragma once
// TfmSumary: what the removal could not remove, with a retry. The person
// selects rows (Ctrl and Shift clicks) and deletes the files and folders
// among them again with "&Apagar" or the Delete key; a folder goes with its
// content, asking about each entry first. Deleted rows become empty.
#include <string>
#include <vector>

#include "DrawListBox.h"
#include "FailList.h"
#include "Forms.h"
#include "InstallFiles.h"
#include "Uninstall.h"

namespace zunins {

class TfmSumary : public zforms::TForm {
public:
    TfmSumary(zforms::TApplication& app, double formScale, HWND owner, std::vector<zpkg::TFailLine>& failList,
              zpkg::IInstallFiles& files, zpkg::IFolderListing& listing);

    void FormShow();
    void PopupMenuPopup();
    void DBoxKeyUp(WORD key);
    void miApagarClick();

private:
    std::vector<zpkg::TFailLine>& failList_;
    zpkg::IInstallFiles& files_;
    zpkg::IFolderListing& listing_;
    zforms::TScrollBox ScrollBox;
    zcontrols::TDrawBox DBox;
    zforms::TBevel Bevel1;
    zforms::TLabel Label1;
    zforms::TLabel Label2;
    zforms::TButton btOK;
    zforms::TPopupMenu PopupMenu;
};

} // namespace zunins
