#include "uZSelf.h"

#include "Catalogue.h"
#include "PathTokens.h"
#include "WinText.h"
#include "uEnviro.h"
#include "uSumary.h"
#include "uToAll.h"
#include "uZStatus.h"

namespace zinst {

namespace {
constexpr const char* kCaption = "Instalador - Marvolent";

// "c:" of a path the tree gives; "" when it names no drive. A drive letter
// is plain ASCII, whatever the folders below it are called.
std::string DriveOf(const std::wstring& path) {
    if (path.size() < 2 || path[1] != L':') return std::string();
    return zwin::Narrow(path.substr(0, 2)).value_or(std::string());
}
} // namespace

// The copy run's questions and progress, answered with the real windows.
class TfmSelf::TCopyUi : public zpkg::ICopyUi {
public:
    explicit TCopyUi(TfmSelf& form) : form_(form) {}
    void SetRun(zpkg::TCopyRun& run) { run_ = &run; }

    int Ask(unsigned number, const std::string& arg) override { return ShowMessageNo(number, arg); }

    int AskOverwrite(const std::string& existingPath, const std::string& newName, std::uint32_t newDate) override {
        int answer = 0;
        TfmToAll prompt(form_.App(), form_.Env.FormScale, answer);
        prompt.ExistingPath = existingPath;
        prompt.NewName = newName;
        prompt.NewDate = newDate;
        prompt.ShowModal();
        return answer;
    }

    std::string SelectedDrive() override {
        return form_.FullTree ? DriveOf(form_.FullTree->GetSelectedPath()) : std::string();
    }

    void ShowDestination(const std::string& destination) override {
        form_.edSel.SetText(destination);
        form_.Repaint();
        form_.App().ProcessMessages();
    }

    std::string FormatKilobytes(double kilobytes) override { return zforms::FormatN(kilobytes, 0); }

    void SetCursor(zpkg::TRunCursor cursor) override {
        switch (cursor) {
        case zpkg::TRunCursor::AppStart: form_.App().SetCursor(zforms::TCursor::AppStart); break;
        case zpkg::TRunCursor::HourGlass: form_.App().SetCursor(zforms::TCursor::HourGlass); break;
        case zpkg::TRunCursor::Normal: form_.App().SetCursor(zforms::TCursor::Default); break;
        }
    }

    void OpenProgress(std::int32_t bytesToDo) override {
        status_ = std::make_unique<TfmZStatus>(form_.App(), form_.Env.FormScale, run_->CancelFlag);
        status_->CaptionText = "Andamento da Instala\xE7\xE3o";
        status_->BytesToDo = bytesToDo;
        status_->Show();
        form_.Hide();
    }

    void Progress(const std::string& file, const std::string& folder, double bytesDone) override {
        if (!status_) return;
        status_->FileNow = file;
        status_->FolderNow = folder;
        status_->BytesDone = bytesDone;
        status_->Refresh();
        // Only what changed is painted again, at once.
        UpdateWindow(status_->Handle());
    }

    void CloseProgress(bool success) override {
        status_.reset();
        if (success) form_.FullTree.reset();
        form_.Show();
    }

    void LetMessagesRun() override { form_.App().ProcessMessages(); }

    void ShowFailures(const std::vector<std::string>& lines) override {
        TfmSumary summary(form_.App(), form_.Env.FormScale, form_.Handle(), &lines);
        summary.ShowModal();
    }

private:
    TfmSelf& form_;
    zpkg::TCopyRun* run_ = nullptr;
    std::unique_ptr<TfmZStatus> status_;
};

TfmSelf::TfmSelf(zforms::TApplication& app)
    : zforms::TForm(app, {kCaption, 422, 419, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME,
                          0, -11, nullptr}),
      lbDemoName(*this, 8, 6, ""),
      Label2(*this, 8, 26, "na seguinte pasta:"),
      stLockedFolder(*this, 8, 106, 397, 85),
      lbReqSpace(*this, 10, 262, ""),
      lbDriveSpace(*this, 10, 280, ""),
      lbedSel(*this, 10, 310, "Sele\xE7\xE3o (voc\xEA pode alter\xE1-la):"),
      edSel(*this, 8, 326, 395, 21),
      Bevel1(*this, 0, 0, 422, 2),
      btExtract(*this, {"&Instalar", 242, 362, 75, 25, true}),
      btForgetIt(*this, {"&Cancelar", 328, 362, 75, 25, false, true}) {
    stLockedFolder.SetVisible(false);
    btExtract.OnClick = [this] { btExtractClick(); };
    btForgetIt.OnClick = [this] { btForgetItClick(); };
    FormCreate();
}

TfmSelf::~TfmSelf() { FormDestroy(); }

void TfmSelf::FormCreate() {
    Env = zwin::InitEnvironment(zwin::ScreenPixelsPerInch());
    SetFontHeight(zpkg::ScaledFontHeight(-11, Env.FormScale, zpkg::FontScaleRule::CharacterHeight));
    Bevel1.SetBounds(0, ClientHeight() - Bevel1.Height(), ClientWidth(), Bevel1.Height());

    Package = zpkg::TPackageRecord{};
    Package.ExeFileName = zwin::ModuleFileName();
    packageRead_ = ReadPackage(Package, Groups);
    // Without a sound description nothing else is set up: the program ends.
    if (!packageRead_) return;

    const std::string proposed = Package.DemoMode ? zpkg::AddBackslash(zwin::GetSystemFolder(2), "")
                                                  : (Groups.empty() ? std::string() : Groups[0]->BaseFolder);
    edSel.SetText(proposed);

    if (!Groups.empty() && Groups[0]->Locked) {
        lbedSel.SetVisible(false);
        edSel.SetVisible(false);
        stLockedFolder.SetText("Pasta destino: " + proposed + "\r\n\r\n(\xE9 preciso instalar o programa nesta pasta)");
        stLockedFolder.SetVisible(true);
    } else {
        zcontrols::TFullTree::TArgs args;
        args.Left = 8;
        args.Top = 44;
        args.Width = 397;
        args.Height = 213;
        args.Indent = 19;
        args.ReadFiles = false;
        args.SelAtaTouch = true;
        FullTree = std::make_unique<zcontrols::TFullTree>(*this, args);
        FullTree->OnSelectItem = [this](zcontrols::TFullTree&, const std::wstring& path) { FullTreeSelectItem(path); };
        FullTree->SelectPath(proposed);
    }

    lbReqSpace.SetCaption("Espa\xE7o m\xEDnimo requerido: " + zforms::FormatN(Package.RequiredBytes / 1048576.0, 1) +
                          " MB");
    ShowDriveSpace(proposed.empty() ? -1 : zwin::DriveFreeBytes(zpkg::DriveNumberOf(proposed)));
    lbDemoName.SetCaption("Quero instalar \" " + Package.DisplayName + "\"");
}

void TfmSelf::ShowDriveSpace(std::int64_t freeBytes) {
    const double megabytes = freeBytes < 0 ? 0.0 : static_cast<double>(freeBytes) / 1048576.0;
    lbDriveSpace.SetCaption("Espa\xE7o dispon\xEDvel no HD selecionado: " + zforms::FormatN(megabytes, 1) + " MB");
}

void TfmSelf::FullTreeSelectItem(const std::wstring& fullPath) {
    // The folder's real name: one that code page 1252 cannot hold is then
    // refused by "&Instalar" like a typed one.
    edSel.SetWideText(fullPath);
    const std::string drive = DriveOf(fullPath);
    ShowDriveSpace(drive.empty() ? -1 : zwin::DriveFreeBytes(zpkg::DriveNumberOf(drive)));
}

void TfmSelf::btForgetItClick() { App().Terminate(); }

void TfmSelf::btExtractClick() {
    // The edit box gives UTF-16; a destination the code page cannot name
    // could never be written to the uninstall log.
    const auto text = zwin::Narrow(edSel.WideText());
    if (!text) {
        ShowMessageNo(4, "");
        return;
    }
    TCopyUi ui(*this);
    zpkg::TCopyRun run(Package, Groups, files_, ui, Env.SourceRoot);
    ui.SetRun(run);
    zpkg::TRunOutcome outcome;
    try {
        outcome = run.Run(*text);
    } catch (const std::exception&) {
        App().SetCursor(zforms::TCursor::Default);
        ShowMessageNo(14, "");
        if (run.CancelFlag) run.DeleteUnpacked();
        if (!Visible()) Show();
        return;
    }
    // The registration steps that follow a complete copy are not part of this
    // installer yet: a complete copy ends the program.
    if (outcome == zpkg::TRunOutcome::Completed) App().Terminate();
}

void TfmSelf::FormDestroy() {
    FullTree.reset();
    Groups.clear();
}

LRESULT TfmSelf::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_GETMINMAXINFO: {
        LRESULT r = Default(msg, wp, lp);
        RECT rect{};
        if (Env.ScreenWidth > 0 && Handle() && GetWindowRect(Handle(), &rect)) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = info->ptMaxTrackSize = POINT{rect.right - rect.left, rect.bottom - rect.top};
        }
        return r;
    }
    case WM_INITMENUPOPUP: {
        LRESULT r = TForm::HandleMessage(msg, wp, lp);
        if (HIWORD(lp)) {
            HMENU menu = reinterpret_cast<HMENU>(wp);
            EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | MF_GRAYED);
            EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | MF_GRAYED);
        }
        return r;
    }
    case WM_NCHITTEST: {
        LRESULT r = Default(msg, wp, lp);
        // Pressing on a border drags the window instead of sizing it.
        return (r >= HTLEFT && r <= HTBOTTOMRIGHT) ? HTCAPTION : r;
    }
    default: return TForm::HandleMessage(msg, wp, lp);
    }
}

} // namespace zinst
