#pragma once
// TFullTree: the folder tree in which the user picks the destination:
// "Computador", one child per drive, and below each drive its folders (and,
// when asked for, files), read from disk lazily one level ahead of what is
// on screen.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "Forms.h"

namespace zcontrols {

enum TFileAttr : unsigned char { ftReadOnly, ftHidden, ftSystem, ftVolumeID, ftDirectory, ftArchive, ftNormal };
// A set of TFileAttr as one byte: bit n stands for member n.
using TFileType = unsigned char;
constexpr TFileType FileTypeOf(std::initializer_list<TFileAttr> members) {
    TFileType t = 0;
    for (TFileAttr m : members) t = static_cast<TFileType>(t | (1u << m));
    return t;
}
constexpr TFileType kDefaultFileType = FileTypeOf({ftDirectory, ftNormal});  // 80

enum TNodeKind : unsigned char { nkComputer, nkDrive, nkFolder, nkFile, nkPlaceholder };

struct TNodeData {
    TNodeKind NodeKind = nkComputer;
    std::int32_t Attr = 0;
};

class TFullTree : public zforms::TControl {
public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 200, Height = 200;
        int Indent = 19;
        bool ReadFiles = true;
        bool SelAtaTouch = false;
        bool SelOnlyFolders = false;
        bool SelOnlyFiles = false;
        bool Visible = true;
        std::string Mask = "*.*";
        TFileType FileType = kDefaultFileType;
    };
    // Builds the tree at once (Reload).
    TFullTree(zforms::TForm& parent, const TArgs& args);
    ~TFullTree() override;

    // Setters reload the tree when the value changes.
    void SetMask(const std::string& mask);
    void SetFileType(TFileType type);
    void SetReadFiles(bool read);
    const std::string& Mask() const { return mask_; }
    TFileType FileType() const { return fileType_; }
    bool ReadFiles() const { return readFiles_; }

    bool SelAtaTouch = false;
    bool SelOnlyFolders = false;
    bool SelOnlyFiles = false;
    // Raised only from mouse input, with the full path of the picked node as
    // the file system names it (a name may hold what code page 1252 cannot).
    std::function<void(TFullTree& sender, const std::wstring& fullPath)> OnSelectItem;

    void Reload();
    // Full path of the selected node as the file system names it: a drive
    // "c:\", a folder ending in "\", a file without; "" for none, the top node
    // or a placeholder.
    std::wstring GetSelectedPath() const;
    // Opens the tree along `path` (code page 1252) and selects the deepest node found.
    void SelectPath(const std::string& path);

    bool OnNotify(NMHDR* hdr, LRESULT& result) override;

private:
    // The node records, the tree's notifications and the mouse subclass.
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
    std::string mask_;
    TFileType fileType_;
    bool readFiles_;
};

} // namespace zcontrols
