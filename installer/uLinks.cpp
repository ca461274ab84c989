#include "uLinks.h"

#include <stdexcept>

#include "ByteWriter.h"
#include "PathTokens.h"
#include "ReadPackage.h"
#include "ShellUtl.h"
#include "Shortcuts.h"
#include "WinEnviro.h"
#include "WinText.h"
#include "uEnviro.h"

namespace zinst {

namespace {

constexpr int kProgramsFolder = 0x02;  // CSIDL_PROGRAMS
constexpr int kDesktopFolder = 0x10;   // CSIDL_DESKTOPDIRECTORY

// A shortcut record that names a group or folder the package does not have.
class EBadLinkRecord : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

zcontrols::TDrawBox::TArgs DrawBoxArgs() {
    zcontrols::TDrawBox::TArgs a;
    a.Left = 8;
    a.Top = 198;
    a.Width = 391;
    a.Height = 103;
    a.ItemHeight = 13;
    a.TotalCtrlOverDraw = false;
    return a;
}

std::string TargetOf(const zpkg::TGroupList& groups, const zpkg::TLinkData& link) {
    auto target = zpkg::LinkTargetPath(groups, link);
    if (!target) throw EBadLinkRecord("shortcut record without its group or folder");
    return *target;
}

// Makes one shortcut under a free name next to `base` and records it when the
// shell can load it back, under ".lnk" or under the ".pif" name the shell
// gives shortcuts to programs that run under MS-DOS.
void MakeOneShortcut(const std::string& base, const zpkg::TLinkCommand& command, const zpkg::TLinkData& link,
                     HWND owner, zpkg::TInstallRecord& made, zpkg::IInstallFiles& files) {
    const auto name = zpkg::FindFreeLinkName(base, [&](const std::string& path) { return files.Exists(path); });
    // The uninstall log holds each shortcut's path in a 255-byte string: a
    // shortcut it could not name would never be removed.
    if (name.LinkFile.size() > zpkg::kMaxShortString) return;
    const HRESULT hr = zwin::CreateShellLink(command.Target, command.Arguments, name.LinkFile,
                                             zpkg::LinkDescription(link.LinkName, name.Number),
                                             zpkg::LinkWorkingFolder(command.Target, link.StartInFolder));
    if (FAILED(hr)) return;
    if (!zwin::ReadShellLink(owner, name.LinkFile).empty()) {
        made.CreatedLinks->push_back(name.LinkFile);
        return;
    }
    const std::string pif = name.LinkFile.substr(0, name.LinkFile.size() - 3) + "pif";
    if (!zwin::ReadShellLink(owner, pif).empty()) made.CreatedLinks->push_back(pif);
}

// Shows the dialog until a group is accepted or the user agrees to go on
// without one. The accepted group relative to the Programs folder, or "".
std::string AskGroup(TfmLinks& dialog, const std::string& proposed) {
    for (;;) {
        dialog.edProgGroup.SetText(proposed);
        if (dialog.ShowModal() == zforms::mrOk) return dialog.AcceptedGroup;
        if (dialog.App().Terminated()) return std::string();
        const unsigned question = dialog.ckDesktopLnk.Checked() ? 9 : 8;
        if (ShowMessageNo(question, "") == IDYES) return std::string();
    }
}

} // namespace

TfmLinks::TfmLinks(zforms::TApplication& app, double formScale, int screenWidth, zpkg::IInstallFiles& files,
                   zpkg::TInstallRecord& made)
    : zforms::TForm(app, {"", 422, 419, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, -11, nullptr}),
      Bevel1(*this, 0, 0, 422, 2),
      Label1(*this, 10, 118, "Grupo selecionado:"),
      Label2(*this, 12, 180, "Atalhos que pretende-se criar:"),
      btNext(*this, {"&Prosseguir", 242, 356, 75, 25, false, false, zforms::mrOk}),
      btForgetIt(*this, {"&Cancelar", 332, 356, 75, 25, false, true, zforms::mrCancel}),
      StaticText(*this, 10, 10, 393, 85),
      edProgGroup(*this, 8, 136, 305, 21),
      btBrowse(*this, {"P&rocurar", 324, 136, 75, 25}),
      ckDesktopLnk(*this, 6, 320, 397, 17, "Criar um atalho para o programa principal na \xE1rea de trabalho"),
      DrawBox(*this, DrawBoxArgs()),
      formScale_(formScale),
      screenWidth_(screenWidth),
      files_(files),
      made_(made) {
    btNext.OnClick = [this] { btNextClick(); };
    btForgetIt.OnClick = [this] { btForgetItClick(); };
    btBrowse.OnClick = [this] { btBrowseClick(); };
    FormCreate();
}

void TfmLinks::FormCreate() {
    Bevel1.SetBounds(0, ClientHeight() - Bevel1.Height(), ClientWidth(), Bevel1.Height());
    SetFontHeight(zpkg::ScaledFontHeight(-11, formScale_, zpkg::FontScaleRule::CharacterHeight));
    StaticText.SetText("");
    edProgGroup.SetText("");
    ProgramsFolder = zpkg::AddBackslash(zwin::GetSpecialFolder(kProgramsFolder), "");
}

void TfmLinks::btBrowseClick() {
    const std::string picked = zwin::BrowseFolder(kProgramsFolder, "Selecione um grupo de programas", Handle());
    edProgGroup.SetText(zpkg::BrowseProposal(picked, ProgramsFolder, DefaultGroup));
}

void TfmLinks::btNextClick() {
    // The button has set OK already; any refusal keeps the dialog open.
    const auto text = zwin::Narrow(edProgGroup.WideText());
    if (!text) {
        SetModalResult(zforms::mrNone);
        ShowMessageNo(4, "");
        return;
    }
    if (text->empty()) {
        SetModalResult(zforms::mrNone);
        ShowMessageNo(41, "");
        edProgGroup.SetText(DefaultGroup);
        return;
    }
    const std::string path = zpkg::RemoveBackslash(ProgramsFolder + *text);
    made_.GroupCreatedLevels = 0;
    // The uninstall log keeps the group folder, as the step will name it, in
    // a 255-byte string.
    if (zpkg::AddBackslash(ProgramsFolder + *text, "").size() > zpkg::kMaxShortString) {
        SetModalResult(zforms::mrNone);
        ShowMessageNo(17, "");
        return;
    }
    const zpkg::TForceResult made = zpkg::ForceFolders(files_, path);
    madeFolders_.insert(madeFolders_.end(), made.Created.begin(), made.Created.end());
    if (!made.Ok) {
        made_.GroupCreatedLevels = static_cast<std::uint8_t>(made.CreatedLevels());
        SetModalResult(zforms::mrNone);
        ShowMessageNo(13, made.Failed);
        return;
    }
    // A level that a refused attempt made before is ours as well: counted
    // only from this attempt, it would stay behind after removal.
    made_.GroupCreatedLevels = static_cast<std::uint8_t>(zpkg::TrailingLevelsAmong(path, madeFolders_));
    AcceptedGroup = *text;
}

void TfmLinks::btForgetItClick() { edProgGroup.SetText(""); }

LRESULT TfmLinks::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Pressing on a border does nothing here.
    return FixedFrameMessage(*this, screenWidth_, msg, wp, lp, HTNOWHERE,
                             [this](UINT m, WPARAM w, LPARAM l) { return TForm::HandleMessage(m, w, l); });
}

void MakeShortcuts(zforms::TApplication& app, zforms::TForm& mainForm, double formScale, int screenWidth,
                   const zpkg::TPackageRecord& rec, const zpkg::TGroupList& groups, zpkg::TLinkList& links,
                   zpkg::TInstallRecord& made, zpkg::IInstallFiles& files, const TLinkChoice* unattended) {
    try {
        links.clear();
        const auto file = zwin::ReadWholeFile(rec.ExeFileName);
        if (!file || !zpkg::ReadLinkBlock(*file, rec, groups, links)) ShowMessageNo(6, rec.ExeFileName);
        if (links.empty()) return;

        mainForm.Hide();
        bool desktop = rec.OfferDesktopLink != 0;
        // Without a Programs folder there is no group to offer: nothing is
        // made relative to the current folder, as if the group were declined.
        const std::string programs = zwin::GetSpecialFolder(kProgramsFolder);
        if (unattended) {
            // The group asked for, made as the dialog makes it.
            desktop = desktop && unattended->Desktop;
            if (!programs.empty() && !unattended->Group.empty()) {
                const std::string folder = zpkg::AddBackslash(zpkg::AddBackslash(programs, "") + unattended->Group, "");
                if (folder.size() > zpkg::kMaxShortString) {
                    ShowMessageNo(17, "");
                    return;
                }
                const zpkg::TForceResult forced = zpkg::ForceFolders(files, zpkg::RemoveBackslash(folder));
                made.GroupCreatedLevels = static_cast<std::uint8_t>(forced.CreatedLevels());
                if (!forced.Ok) {
                    ShowMessageNo(13, forced.Failed);
                    return;
                }
                made.GroupFolder = folder;
            }
        } else if (!programs.empty()) {
            TfmLinks dialog(app, formScale, screenWidth, files, made);
            dialog.SetCaption(mainForm.Caption());
            dialog.DefaultGroup = rec.GroupName;
            dialog.ckDesktopLnk.SetVisible(desktop);
            dialog.ckDesktopLnk.SetChecked(desktop);
            std::string text = "\xB7Selecione um grupo de programas para instalar os atalhos do programa.\r\n"
                               "\xB7" "Clique em <Cancelar> para n\xE3o criar o grupo de programas e os atalhos.";
            if (desktop) text += "\r\n\xB7" "Desmarque a caixa de checagem para n\xE3o criar um atalho na \xE1rea de trabalho.";
            dialog.StaticText.SetText(text);
            for (const auto& link : links) dialog.DrawBox.Items().Add(zpkg::LinkListLine(*link));

            const std::string group = AskGroup(dialog, rec.GroupName);
            if (!group.empty()) made.GroupFolder = zpkg::AddBackslash(dialog.ProgramsFolder + group, "");
            // A refused attempt may have counted levels; without a group there are none.
            else made.GroupCreatedLevels = 0;
            desktop = dialog.ckDesktopLnk.Checked();
            if (app.Terminated()) return;
        }

        zwin::TComInit com;
        if (!com.Ok()) {
            ShowMessageNo(37, "");
            return;
        }
        made.CreatedLinks.emplace();
        const HWND owner = mainForm.Handle();

        if (!made.GroupFolder.empty()) {
            for (const auto& link : links) {
                std::string base;
                if (link->SubFolder.empty()) {
                    base = made.GroupFolder + link->LinkName;
                } else {
                    const auto sub = zpkg::ForceFolders(files, zpkg::RemoveBackslash(made.GroupFolder + link->SubFolder));
                    if (!sub.Ok) {
                        ShowMessageNo(13, sub.Failed);
                        continue;
                    }
                    base = zpkg::AddBackslash(made.GroupFolder + link->SubFolder, "") + link->LinkName;
                }
                const std::string target = TargetOf(groups, *link);
                const auto command = zpkg::GroupLinkCommand(zpkg::LinkTargetName(groups, *link), target,
                                                            rec.UninstallerName, made.UninstallCommand);
                MakeOneShortcut(base, command, *link, owner, made, files);
            }
        }

        if (desktop) {
            const std::string folder = zpkg::AddBackslash(zwin::GetSpecialFolder(kDesktopFolder), "");
            if (!folder.empty()) {
                if (rec.DesktopLinkIndex < 0 || static_cast<std::size_t>(rec.DesktopLinkIndex) >= links.size())
                    throw EBadLinkRecord("desktop shortcut index outside the records");
                const zpkg::TLinkData& link = *links[static_cast<std::size_t>(rec.DesktopLinkIndex)];
                MakeOneShortcut(folder + link.LinkName, {TargetOf(groups, link), std::string()}, link, owner, made,
                                files);
            }
        }
    } catch (const std::exception&) {
        ShowMessageNo(38, "");
    }
}

} // namespace zinst
