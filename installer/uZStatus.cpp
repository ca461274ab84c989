/*
 * Keeps a progress window for a copy run up to date: the caller sets the file, folder and byte
 * fields and calls Refresh. The cancel button writes 1 into the run's flag, which is borrowed by
 * reference.
 */
#include "uZStatus.h"

#include <cmath>

#include "PathTokens.h"

namespace zinst {

TfmZStatus::TfmZStatus(zforms::TApplication& app, double formScale, std::uint8_t& cancelFlag)
    : zforms::TForm(app, {"Andamento da compress\xE3o/descompress\xE3o", 465, 176, WS_POPUP | WS_CAPTION,
                          WS_EX_TOOLWINDOW | WS_EX_TOPMOST, -11, nullptr}),
      cancelFlag_(cancelFlag),
      Label1(*this, 8, 6, "Arquivo em processo:"),
      lbFileNow(*this, 30, 24, ""),
      Label2(*this, 8, 46, "Pasta:"),
      lbFolderNow(*this, 30, 64, ""),
      lbJobDone(*this, 14, 92, 100, 13),
      ProgressBar(*this, 158, 118, 150, 12),
      btStopNow(*this, {"&Cancelar", 372, 142, 75, 23}) {
    SetFontHeight(zpkg::ScaledFontHeight(-11, formScale, zpkg::FontScaleRule::CellHeight));
    // Centres the count text by adding the static style after creation.
    SetWindowLongW(lbJobDone.Handle(), GWL_STYLE, GetWindowLongW(lbJobDone.Handle(), GWL_STYLE) | SS_CENTER);
    lbJobDone.SetBounds(10, 92, ClientWidth() - 20, 16);
    ProgressBar.SetBounds(10, 118, ClientWidth() - 20, 12);
    btStopNow.OnClick = [this] { btStopNowClick(); };
    OnShow = [this] { FormShow(); };
}

void TfmZStatus::FormShow() {
    SetCaption(CaptionText);
    Refresh();
}

void TfmZStatus::Refresh() {
    lbJobDone.SetTextOnce(zforms::FormatN(BytesDone, 0) + " bytes processados de " + zforms::FormatN(BytesToDo, 0) +
                      " bytes a processar");
    lbFileNow.SetCaption(FileNow);
    lbFolderNow.SetCaption(FolderNow);
    // A zero total leaves the bar where it is instead of dividing by zero; 512 of 2048 bytes gives
    // 25.
    if (BytesToDo > 0) {
        const int position = static_cast<int>(std::lround(BytesDone / BytesToDo * 100));
        if (position != ProgressBar.Position()) ProgressBar.SetPosition(position);
    }
}

void TfmZStatus::btStopNowClick() {
    // Disabled after the first press, which is all the flag needs.
    btStopNow.SetEnabled(false);
    cancelFlag_ = 1;
    App().SetCursor(zforms::TCursor::HourGlass);
}

} // namespace zinst
