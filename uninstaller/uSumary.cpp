/*
 * Shows the rows of a fail list in an owner-drawn, multi-select list inside a scroll box, and lets
 * the person retry removing them. The constructor wires the popup menu's one item and the Delete
 * key to miApagarClick, and the first OnShow to FormShow. miApagarClick hands the selected rows to
 * zpkg::RetryFailLines, with an ask callback that shows a catalogue message. It then calls
 * FormShow again, so the list and its scrollable size follow the changed fail list. The form holds
 * a reference to the caller's fail list, so whatever the retry changes is seen by the caller too.
 */
#include "uSumary.h"

#include <algorithm>

#include "Catalogue.h"
#include "Enviro.h"
#include "PathTokens.h"

namespace zunins {

namespace {

// The list starts at the scroll box's 554 by 266; FormShow later grows it to fit its content.
zcontrols::TDrawBox::TArgs DBoxArgs() {
    zcontrols::TDrawBox::TArgs a;
    a.Width = 554;
    a.Height = 266;
    a.ItemHeight = 13;
    a.MultiSelect = true;
    a.ExtendedSelect = true;
    a.IntegralHeight = true;
    a.TotalCtrlOverDraw = false;
    a.BorderStyle = zcontrols::bsNone;
    return a;
}

constexpr int kDelete = 0;  // "&Apagar", the menu's only item

} // namespace

TfmSumary::TfmSumary(zforms::TApplication& app, double formScale, HWND owner, std::vector<zpkg::TFailLine>& failList,
                     zpkg::IInstallFiles& files, zpkg::IFolderListing& listing)
    : zforms::TForm(app, {"Sum\xE1rio de impossibilidades", 554, 308, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          WS_EX_DLGMODALFRAME, -11, owner}),
      failList_(failList),
      files_(files),
      listing_(listing),
      ScrollBox(*this, 0, 0, 554, 266),
      DBox(*this, DBoxArgs()),
      Bevel1(*this, 0, 266, 554, 42),
      Label1(*this, 4, 272,
             "Clique com o bot\xE3o esquerdo sobre os itens de interesse para tomar alguma atitude."),
      Label2(*this, 4, 288, "Pode-se selecionar m\xFAltiplos itens utilizando Ctrl ou Shift mais cliques."),
      btOK(*this, {"&Deixar como est\xE1", 426, 278, 115, 19, true, true, zforms::mrOk}) {
    SetFontHeight(zpkg::ScaledFontHeight(-11, formScale, zpkg::FontScaleRule::CellHeight));
    // The list lives in the scroll box, which scrolls it when it is larger
    // than the window; it still reports to this form.
    SetParent(DBox.Handle(), ScrollBox.Handle());
    // This is set again after reparenting, so the coordinates are taken inside the scroll box and
    // the list sits at its origin.
    DBox.SetBounds(0, 0, 554, 266);
    PopupMenu.Add("&Apagar", [this] { miApagarClick(); });
    PopupMenu.OnPopup = [this] { PopupMenuPopup(); };
    DBox.PopupMenu = &PopupMenu;
    DBox.OnKeyUp = [this](zcontrols::TCustomDrawListBox&, WORD& key, zcontrols::TShiftState) { DBoxKeyUp(key); };
    // The flag is captured by value in a mutable lambda, so it lives inside the handler. The list
    // is filled on the first show only; later shows keep it as miApagarClick left it.
    bool shown = false;
    OnShow = [this, shown]() mutable {
        if (shown) return;
        shown = true;
        FormShow();
    };
}

void TfmSumary::FormShow() {
    int width = 0;
    DBox.Items().BeginUpdate();
    DBox.Items().Clear();
    for (const auto& line : failList_) {
        DBox.Items().Add(line.Text);
        // The widest row plus 50 pixels of margin sets the content width.
        width = std::max(width, TextWidth(line.Text) + 50);
    }
    DBox.Items().EndUpdate();
    // Content height is one text line's height times the row count: 15-pixel lines and 20 rows
    // give 300, taller than the box's 266, so the box scrolls.
    int height = MeasureText("\xC1\xC7").cy * static_cast<int>(failList_.size());
    RECT client{};
    GetClientRect(ScrollBox.Handle(), &client);
    // The content is never smaller than the scroll box's client area, so a short list still fills
    // it.
    width = std::max(width, static_cast<int>(client.right));
    height = std::max(height, static_cast<int>(client.bottom));
    // The list's origin moves with the box's scrolling.
    DBox.SetBounds(-GetScrollPos(ScrollBox.Handle(), SB_HORZ), -GetScrollPos(ScrollBox.Handle(), SB_VERT), width,
                   height);
    ScrollBox.SetContentSize(width, height);
}

// The item is enabled only while at least one row is selected.
void TfmSumary::PopupMenuPopup() { PopupMenu.SetEnabled(kDelete, DBox.SelectedCount() > 0); }

void TfmSumary::DBoxKeyUp(WORD key) {
    if (key == VK_DELETE && DBox.SelectedCount() > 0) miApagarClick();
}

void TfmSumary::miApagarClick() {
    const auto ask = [](unsigned number, const std::string& path) {
        return ShowMessageNo(number, path) == zpkg::kAnswerYes;
    };
    // Row indexes match fail-list indexes because FormShow adds the lines in order. The ask
    // callback counts only a Yes answer as consent.
    zpkg::RetryFailLines(
        failList_, [this](std::size_t row) { return DBox.IsSelected(static_cast<int>(row)); }, files_, listing_, ask);
    // The list is rebuilt from the changed fail list, which keeps the content size in step.
    FormShow();
}

} // namespace zunins
