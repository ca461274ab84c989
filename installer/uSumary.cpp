/*
 * Shows the caller's list of lines in a modal window's memo with an OK button. The list is only
 * pointed to and is read at the first show. A fixed message stands in when the list is null or
 * empty.
 */
#include "uSumary.h"

#include "PathTokens.h"

namespace zinst {

TfmSumary::TfmSumary(zforms::TApplication& app, double formScale, HWND owner, const std::vector<std::string>* failList)
    : zforms::TForm(app, {"Sum\xE1rio de impossibilidades", 301, 270, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          WS_EX_DLGMODALFRAME, -11, owner}),
      failList_(failList),
      mmText(*this, 0, 0, 301, 240, true),
      Bevel1(*this, 0, 240, 301, 30),
      btOK(*this, {"&OK", 222, 246, 75, 19, true, true, zforms::mrOk}) {
    SetFontHeight(zpkg::ScaledFontHeight(-11, formScale, zpkg::FontScaleRule::CellHeight));
    OnShow = [this] { FormShow(); };
}

void TfmSumary::FormShow() {
    // Later shows keep the memo as it was first filled.
    if (filled_) return;
    filled_ = true;
    if (!failList_ || failList_->empty())
        mmText.SetLines({"N\xE3o h\xE1 maiores informa\xE7\xF5" "es."});
    else
        mmText.SetLines(*failList_);
}

} // namespace zinst
