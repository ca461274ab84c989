/*
 * Runs the overwrite prompt: seven choices sit in a combo box, and the chosen index is written
 * through the caller's answer reference when confirmed. The labels show the existing file's path
 * and date beside the new name and date.
 */
#include "uToAll.h"

#include <algorithm>

#include "DosTime.h"
#include "Formats.h"
#include "PathTokens.h"
#include "WinInstallFiles.h"

namespace zinst {

TfmToAll::TfmToAll(zforms::TApplication& app, double formScale, int& answer)
    : zforms::TForm(app, {"Sobrescrever?", 416, 123, WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                          WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, -11, nullptr}),
      answer_(answer),
      Label1(*this, 54, 2, "Substituir este arquivo:"),
      lbOld(*this, 60, 20, ""),
      Label2(*this, 54, 38, "Por este?"),
      lbNew(*this, 60, 56, ""),
      Image1(*this, 10, 22, LoadIconW(nullptr, IDI_WARNING)),
      cbOption(*this, 4, 88, 231, 21),
      Button1(*this, {"&Op\xE7\xE3o da caixa ao lado", 256, 88, 143, 25}) {
    SetFontHeight(zpkg::ScaledFontHeight(-11, formScale, zpkg::FontScaleRule::CellHeight));
    // The order fixes the answer: the caller gets the list index, so 0 is the first choice.
    for (const char* choice : {"Sim", "N\xE3o", "Sim para todos nesta pasta", "N\xE3o para todos nesta pasta",
                               "Sim at\xE9 o fim", "N\xE3o at\xE9 o fim", "Cancelar processo"})
        cbOption.Add(choice);
    Button1.OnClick = [this] { Button1Click(); };
    cbOption.OnKeyDown = [this](unsigned short key) { cbOptionKeyDown(key); };
    OnShow = [this] { FormShow(); };
}

void TfmToAll::FormShow() {
    cbOption.SetItemIndex(answer_);
    std::string existingDate;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // The existing file's date is left blank when reading its attributes or converting its time to
    // DOS form fails.
    if (GetFileAttributesExW(zforms::Wide(ExistingPath).c_str(), GetFileExInfoStandard, &data))
        if (auto dos = zwin::DosDateFromFileTime(data.ftLastWriteTime))
            existingDate = zpkg::FormatDateTime(zpkg::UnpackDosDateTime(*dos));
    lbOld.SetCaption(ExistingPath + "  " + existingDate);
    lbNew.SetCaption(NewName + "  " + zpkg::FormatDateTime(zpkg::UnpackDosDateTime(NewDate)));
    const int widest = std::max(TextWidth(lbOld.Text()), TextWidth(lbNew.Text()));
    // Grows the form to fit the longer label plus a margin: widest 400, left 60 and width 416 give
    // 475, so the client width grows by 59.
    if (widest + lbNew.Left() + 15 > Width()) SetClientWidth(ClientWidth() + widest + lbNew.Left() + 15 - Width());
    SetFocus(cbOption.Handle());
}

void TfmToAll::Button1Click() {
    const int index = cbOption.ItemIndex();
    // With nothing selected the form stays open and the answer keeps its value.
    if (index < 0) return;
    answer_ = index;
    SetModalResult(zforms::mrOk);
}

void TfmToAll::cbOptionKeyDown(unsigned short key) {
    if (key == VK_RETURN) Button1Click();
}

} // namespace zinst
