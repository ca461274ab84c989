/*
 * Declares the summary dialog; it keeps the caller's list pointer, so the list must outlive the
 * dialog.
 */
#pragma once
// TfmSumary: what could not be removed.
#include <string>
#include <vector>

#include "Forms.h"

namespace zinst {

class TfmSumary : public zforms::TForm {
public:
    TfmSumary(zforms::TApplication& app, double formScale, HWND owner, const std::vector<std::string>* failList);
    void FormShow();

private:
    const std::vector<std::string>* failList_;
    // Set by the first show.
    bool filled_ = false;
    zforms::TMemo mmText;
    zforms::TBevel Bevel1;
    zforms::TButton btOK;
};

} // namespace zinst
