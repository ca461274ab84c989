#pragma once
// TfmFinal: the last word of an installation, with the choice to run the
// package's start file.
#include <string>

#include "Forms.h"

namespace zinst {

class TfmFinal : public zforms::TForm {
public:
    TfmFinal(zforms::TApplication& app, double formScale, int screenWidth);

    zforms::TStaticText StaticText;
    zforms::TCheckBox ckExecuteSetup;
    zforms::TBevel Bevel1;
    zforms::TButton btNext;
    zforms::TButton btForgetIt;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    int screenWidth_;
};

} // namespace zinst
