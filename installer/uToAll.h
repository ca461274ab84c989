/*
 * Declares the overwrite prompt; callers fill the three public fields before showing it, and the
 * choice lands in the int they pass, which must outlive the form.
 */
#pragma once
// TfmToAll: the overwrite prompt with its seven choices.
#include <cstdint>
#include <string>

#include "Forms.h"

namespace zinst {

class TfmToAll : public zforms::TForm {
public:
    TfmToAll(zforms::TApplication& app, double formScale, int& answer);

    std::string ExistingPath;
    std::string NewName;
    // Packed DOS date-time.
    std::uint32_t NewDate = 0;

    void FormShow();
    void Button1Click();
    void cbOptionKeyDown(unsigned short key);

private:
    int& answer_;
    zforms::TLabel Label1;
    zforms::TLabel lbOld;
    zforms::TLabel Label2;
    zforms::TLabel lbNew;
    zforms::TImage Image1;
    zforms::TComboBox cbOption;
    zforms::TButton Button1;
};

} // namespace zinst
