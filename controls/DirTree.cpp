#include "DirTree.h"

namespace zcontrols {

struct TFullTree::TImpl {};

TFullTree::TFullTree(zforms::TForm& parent, const TArgs& a)
    : zforms::TControl(parent, {WC_TREEVIEWW, "", a.Left, a.Top, a.Width, a.Height,
                                static_cast<DWORD>(WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                                   TVS_SHOWSELALWAYS),
                                WS_EX_CLIENTEDGE}),
      impl_(new TImpl), mask_(a.Mask), fileType_(a.FileType), readFiles_(a.ReadFiles) {
    SelAtaTouch = a.SelAtaTouch;
    SelOnlyFolders = a.SelOnlyFolders;
    SelOnlyFiles = a.SelOnlyFiles;
    SetVisible(a.Visible);
    Reload();
}

TFullTree::~TFullTree() { delete impl_; }
void TFullTree::SetMask(const std::string& mask) { mask_ = mask; }
void TFullTree::SetFileType(TFileType type) { fileType_ = type; }
void TFullTree::SetReadFiles(bool read) { readFiles_ = read; }
void TFullTree::Reload() {}
std::string TFullTree::GetSelectedPath() const { return std::string(); }
void TFullTree::SelectPath(const std::string&) {}
bool TFullTree::OnNotify(NMHDR*, LRESULT&) { return false; }

} // namespace zcontrols
