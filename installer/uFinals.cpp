/*
 * Builds the closing dialog as a fixed-frame popup with an outer size of 422 by 419. Finalizar is
 * the default button and ends modal showing with mrOk. HandleMessage sends every message through
 * FixedFrameMessage, so a press on a border does nothing.
 */
#include "uFinals.h"

#include "PathTokens.h"
#include "uEnviro.h"

namespace zinst {

namespace {
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;
} // namespace

TfmFinal::TfmFinal(zforms::TApplication& app, double formScale, int screenWidth)
    : zforms::TForm(app, FormArgsForOuterSize("", 422, 419, kStyle, kExStyle)),
      StaticText(*this, 10, 10, 393, 85),
      ckExecuteSetup(*this, 8, 190, 293, 17, "Executar arquivo de inicializa\xE7\xE3o ao finalizar."),
      Bevel1(*this, 0, 0, 422, 2),
      btNext(*this, {"&Finalizar", 242, 356, 75, 25, true, false, zforms::mrOk}),
      btForgetIt(*this, {"&Cancelar", 332, 356, 75, 25, false, true, zforms::mrCancel}),
      screenWidth_(screenWidth) {
    SetFontHeight(zpkg::ScaledFontHeight(-11, formScale, zpkg::FontScaleRule::CharacterHeight));
    // Moves the bevel to the bottom of the client area at full width, using the client size the
    // frame arguments left.
    Bevel1.SetBounds(0, ClientHeight() - Bevel1.Height(), ClientWidth(), Bevel1.Height());
    StaticText.SetText("");
    btForgetIt.SetEnabled(false);
}

LRESULT TfmFinal::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    return FixedFrameMessage(*this, screenWidth_, msg, wp, lp, HTNOWHERE,
                             [this](UINT m, WPARAM w, LPARAM l) { return TForm::HandleMessage(m, w, l); });
}

} // namespace zinst
