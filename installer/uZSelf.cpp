#include "uZSelf.h"

#include "Catalogue.h"
#include "PathTokens.h"
#include "Registration.h"
#include "Unattended.h"
#include "UninstallLog.h"
#include "WinText.h"
#include "uEnviro.h"
#include "uFinals.h"
#include "uLinks.h"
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
        // Unattended: the prompt's preselected "Sim".
        if (Unattended()) return 0;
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
        // "/VERYSILENT": no window at all.
        if (form_.Switches.Mode == zpkg::TRunMode::VerySilent) return;
        status_ = std::make_unique<TfmZStatus>(form_.App(), form_.Env.FormScale, run_->CancelFlag);
        status_->CaptionText = "Andamento da Instala\xE7\xE3o";
        status_->BytesToDo = bytesToDo;
        status_->Show();
        form_.Hide();
    }

    void Note(const std::string& line) override { zinst::Note(line); }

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
        if (!Unattended()) form_.Show();
    }

    void LetMessagesRun() override { form_.App().ProcessMessages(); }

    void ShowFailures(const std::vector<std::string>& lines) override {
        if (Unattended()) {
            for (const auto& line : lines) zinst::Note("ficou: " + line);
            return;
        }
        TfmSumary summary(form_.App(), form_.Env.FormScale, form_.Handle(), &lines);
        summary.ShowModal();
    }

private:
    TfmSelf& form_;
    zpkg::TCopyRun* run_ = nullptr;
    std::unique_ptr<TfmZStatus> status_;
};

TfmSelf::TfmSelf(zforms::TApplication& app, const zpkg::TSwitches& switches)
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
    OnCloseQuery = [this] { return FormClose(); };
    Switches = switches;
    if (Switches.LogFile) TextLog.Open(*Switches.LogFile);
    // Questions answered without a person from here on, when unattended.
    SetUnattended(&Switches, TextLog.IsOpen() ? &TextLog : nullptr);
    FormCreate();
}

TfmSelf::~TfmSelf() {
    FormDestroy();
    SetUnattended(nullptr, nullptr);
}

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
    CheckPreviousInstall();
}

void TfmSelf::CheckPreviousInstall() {
    const std::string command = zpkg::FindPreviousUninstall(registry_, Package.DisplayName);
    if (command.empty() || ShowMessageNo(30, Package.DisplayName) != zpkg::kAnswerYes) return;
    // An earlier uninstaller that cannot be started is passed over in silence.
    if (Waiter.RunCommandAndWait(command) == zwin::kRunStarted) Waiter.Wait(App());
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
        LastOutcome = zpkg::TRunOutcome::Declined;
        ShowMessageNo(4, "");
        return;
    }
    Note("destino: " + *text);
    TCopyUi ui(*this);
    zpkg::TCopyRun run(Package, Groups, files_, ui, Env.SourceRoot);
    ui.SetRun(run);
    // Without a window nobody presses Cancel between blocks.
    if (Switches.Mode == zpkg::TRunMode::VerySilent) run.SetBlockSize(1 << 20);
    zpkg::TRunOutcome outcome;
    // What an earlier press made after its copy is not this run's.
    Made = zpkg::TInstallRecord{};
    LastOutcome = zpkg::TRunOutcome::Cancelled;
    try {
        outcome = run.Run(*text);
    } catch (const std::exception&) {
        App().SetCursor(zforms::TCursor::Default);
        ShowMessageNo(14, "");
        if (run.CancelFlag) run.DeleteUnpacked();
        if (!Visible() && !Unattended()) Show();
        return;
    }
    LastOutcome = outcome;
    if (outcome != zpkg::TRunOutcome::Completed) return;
    DestRoot = run.DestRoot;
    Completion();
}

void TfmSelf::Completion() {
    // The package is installed: this window now only waits or closes, and a
    // second installation cannot start from inside the first one's steps.
    btExtract.SetEnabled(false);
    edSel.SetEnabled(false);
    PlaceUninstaller();
    // Unattended: the package's group unless another or none is asked for,
    // the desktop shortcut unless declined.
    const TLinkChoice choice{Switches.NoIcons ? std::string() : Switches.Group.value_or(Package.GroupName),
                             !Switches.NoDesktop};
    MakeShortcuts(App(), *this, Env.FormScale, Env.ScreenWidth, Package, Groups, Links, Made, files_,
                  Unattended() ? &choice : nullptr);
    if (Made.CreatedLinks)
        for (const auto& link : *Made.CreatedLinks) Note("atalho: " + link);
    zpkg::WriteRegistryValues(Package, registry_, Env.SourceRoot, DestRoot, Made);
    for (std::size_t i = 0; i < Package.RegKeys.size(); ++i)
        Note("registro: " + Package.RegKeys[i] + " (n\xEDveis criados: " +
             std::to_string(i < Made.RegKeyLevels.size() ? Made.RegKeyLevels[i] : 0) + ")");
    if (Made.RegistryWritten)
        for (std::size_t v = 0; v < Package.RegValueNames.size(); ++v)
            Note("valor: " + Package.RegValueNames[v]);
    if (Unattended()) {
        // No completion form: the start file runs only when asked for.
        if (!RegisterUninstall()) return;
        RunStartFile(Switches.Run);
        return;
    }

    TfmFinal final(App(), Env.FormScale, Env.ScreenWidth);
    final.SetCaption(Caption());
    final.ckExecuteSetup.SetVisible(Package.HasStartFile);
    final.ckExecuteSetup.SetChecked(Package.HasStartFile);
    final.StaticText.SetText("O processo est\xE1 quase terminado. Clique em finalizar para prosseguir.");
    final.ShowModal();
    if (!RegisterUninstall()) {
        // Without its log the installation cannot be removed: nothing is
        // started, and the program (its window hidden by now) ends.
        App().Terminate();
        return;
    }
    RunStartFile(final.ckExecuteSetup.Checked());
}

int TfmSelf::RunUnattended() {
    if (Switches.Dir) edSel.SetText(*Switches.Dir);
    btExtractClick();
    if (LastOutcome != zpkg::TRunOutcome::Completed) return zpkg::ExitCodeOf(LastOutcome, FirstFailure());
    if (FirstFailure() != 0) {
        // A failure after the copy ends the run as a cancel does: what it made goes.
        DeleteUnpacked();
        Note("instala\xE7\xE3o desfeita");
        return zpkg::kExitCopyFailed;
    }
    Note("instala\xE7\xE3o completa");
    return zpkg::kExitInstalled;
}

void TfmSelf::PlaceUninstaller() {
    const zpkg::TPlacement placed =
        zpkg::PlaceUninstaller(Package, DestRoot, zwin::GetSystemFolder(0), registry_, uninstallerFiles_, Made);
    if (placed.CopyFailed) ShowMessageNo(43, placed.Target);
}

bool TfmSelf::RegisterUninstall() {
    if (Made.LogPath.empty()) return true;
    SYSTEMTIME today{};
    GetLocalTime(&today);
    const std::string start = StartFilePath();
    const zpkg::TEntryDetails details{zpkg::RemoveBackslash(DestRoot), start.empty() ? Made.UninstallerCopy : start,
                                      Package.RequiredBytes, zpkg::InstallDateText(today.wYear, today.wMonth, today.wDay)};
    if (!zpkg::RegisterUninstallEntry(registry_, Package.DisplayName, Made, details)) ShowMessageNo(39, "");
    // Written beside its place and renamed into it: a failed write never
    // leaves half a log under the name the entry points to.
    const auto bytes = zpkg::BuildUninstallLog(zpkg::LogSourceFor(Package, Made, Groups));
    if (bytes && zwin::WriteFileReplacing(Made.LogPath, *bytes)) {
        Note("desinstalador: " + Made.UninstallerCopy);
        Note("entrada de desinstala\xE7\xE3o: " + Made.UninstallKeyName + " (log " + Made.LogPath + ")");
        return true;
    }
    ShowMessageNo(40, Made.LogPath);
    return false;
}

std::string TfmSelf::StartFilePath() const {
    // Group base folder, folder text and file name; a part the reference
    // does not name stays empty, and starting the result then fails.
    std::string path;
    zpkg::TFileRef ref;
    if (zpkg::ParseFileRef(Package.StartFileRef, ref) && ref.Group < static_cast<int>(Groups.size())) {
        const zpkg::TZGrupo& group = *Groups[static_cast<std::size_t>(ref.Group)];
        path = group.BaseFolder;
        if (ref.Folder < static_cast<int>(group.Folders.size()))
            path += group.Folders[static_cast<std::size_t>(ref.Folder)].Text;
        if (const zpkg::TZData* file = zpkg::ResolveFileRef(Groups, ref)) path += file->Name;
    }
    return path;
}

void TfmSelf::RunStartFile(bool run) {
    if (Package.StartFileRef.empty() || !run) {
        App().Terminate();
        return;
    }
    const std::string path = StartFilePath();
    const int code = Waiter.RunAndWait(path, "", true);
    if (code != zwin::kRunStarted) {
        ShowMessageNo(zpkg::StartFailureMessage(code), path);
        // The installer stays: its window is what the person closes it with.
        if (!Visible() && !Unattended()) Show();
        return;
    }
    Note("iniciado: " + path);
    startFileStarted_ = true;
    // Unattended, nobody waits for the program.
    if (!Package.DemoMode || Unattended()) {
        App().Terminate();
        return;
    }
    // The window stays usable while the demonstration runs: closing it then
    // asks first.
    if (!Visible()) Show();
    Waiter.Wait(App());
    if (Waiter.WaitDone() && !Waiter.WaitAborted()) CloseAfterDemo();
}

void TfmSelf::CloseAfterDemo() {
    DemoFinished = true;
    Close();
}

bool TfmSelf::FormClose() {
    if (startFileStarted_ && !DemoFinished && ShowMessageNo(34, "") != zpkg::kAnswerYes) return false;
    if (!DemoFinished) {
        // A wait still running ends with the window; the program goes on.
        Waiter.Stop();
        return true;
    }
    const int answer = ShowMessageNo(35, Package.DisplayName);
    if (answer == zpkg::kAnswerYes) DeleteUnpacked();
    return answer == zpkg::kAnswerYes || answer == zpkg::kAnswerNo;
}

void TfmSelf::DeleteUnpacked() {
    // The log this run wrote goes with the entry that pointed to it, before
    // its folder is removed.
    if (!Made.LogPath.empty() && files_.Exists(Made.LogPath)) files_.RemoveFile(Made.LogPath);
    TCopyUi ui(*this);
    zpkg::TCopyRun run(Package, Groups, files_, ui, Env.SourceRoot);
    ui.SetRun(run);
    run.DeleteUnpacked(Made, &registry_);
}

void TfmSelf::FormDestroy() {
    Waiter.Stop();
    FullTree.reset();
    Groups.clear();
}

LRESULT TfmSelf::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Pressing on a border drags the window instead of sizing it.
    return FixedFrameMessage(*this, Env.ScreenWidth, msg, wp, lp, HTCAPTION,
                             [this](UINT m, WPARAM w, LPARAM l) { return TForm::HandleMessage(m, w, l); });
}

} // namespace zinst
