/*
 * Builds and maintains a lazily read tree of drives, folders and optionally files on a tree-view
 * control. Reload fills the window with the top node and one node per drive. TImpl owns a heap
 * record for every node, keyed in nodes_ and freed only when the tree reports the deletion, so
 * OnNotify must keep forwarding TVN_DELETEITEMW to Forget. Opening a node reaches CanExpand
 * through OnNotify; it reads the next level from disk and adds placeholder children so unread
 * folders still show a button, and closing reaches Collapsed, which drops the contents again.
 * Icons are supplied on request from the system image list, and a subclass procedure watches mouse
 * presses to raise OnSelectItem.
 */
#include "DirTree.h"

#include <shlobj.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cwchar>
#include <unordered_map>
#include <vector>

namespace zcontrols {
namespace {

// Identifies the subclass that TImpl installs. The procedure and id pair must match in
// SetWindowSubclass, in the WM_NCDESTROY removal and in the destructor's removal.
constexpr UINT_PTR kSubclassId = 1;
// The action bits of a tree's expansion notification (TVE_COLLAPSE, TVE_EXPAND).
constexpr UINT kExpandActionBits = 0x3;
// Caption of the single top node added by Reload. PathOf gives this node an empty path, so the
// caption never becomes part of a path.
constexpr wchar_t kTopCaption[] = L"Computador";
// Entries that carry one of these attributes come back from a search only
// when the search mask names it (0x8 is the volume-label attribute).
constexpr DWORD kSearchFiltered = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x8 | FILE_ATTRIBUTE_DIRECTORY;

// join(dir, name): one backslash between them.
std::wstring Join(const std::wstring& dir, const std::wstring& name) {
    // An empty dir gets a leading backslash, so Join(L"", L"x") is "\x". A trailing backslash is
    // not doubled: Join("c:\", "*.*") is "c:\*.*". Join(path, L"") yields the path with exactly
    // one final backslash, which AddFolders uses as its prefix.
    if (!dir.empty() && dir.back() == L'\\') return dir + name;
    return dir + L'\\' + name;
}

// The root of a drive as the volume and search calls take it: 'c' gives "c:\". The letter keeps
// its case.
std::wstring DriveRoot(wchar_t letter) { return std::wstring{letter, L':', L'\\'}; }

// These are the two pseudo-entries that a directory search returns. They must be skipped so a
// folder is not counted as having contents and is not listed as its own child.
bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// The locale's case-insensitive comparison: <0, 0, >0.
int CompareText(const std::wstring& a, const std::wstring& b) {
    // Subtracting CSTR_EQUAL turns the 1/2/3 result into -1/0/1. A failed call returns 0 and so
    // reads as less (-2).
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                          static_cast<int>(b.size())) -
           CSTR_EQUAL;
}

// Takes its argument by value, so the caller's caption is left unchanged. Only the sort uses it.
std::wstring Lower(std::wstring text) {
    if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// Owns a search handle so that FindClose runs on every exit from Search, including the early
// return when the callback stops the walk. Copying is deleted so the handle is closed exactly
// once.
class TFindHandle {
public:
    explicit TFindHandle(HANDLE h) : h_(h) {}
    ~TFindHandle() {
        if (h_ != INVALID_HANDLE_VALUE) FindClose(h_);
    }
    TFindHandle(const TFindHandle&) = delete;
    TFindHandle& operator=(const TFindHandle&) = delete;
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return h_; }

private:
    HANDLE h_;
};

// A directory search with an attribute mask. The system's search takes no
// mask, so the rule is applied here: an entry comes back unless it carries
// hidden, system, volume-label or directory outside the mask. `each` returns
// false to stop.
template <typename F>
void Search(const std::wstring& pattern, DWORD mask, F each) {
    WIN32_FIND_DATAW fd;
    TFindHandle find(FindFirstFileW(pattern.c_str(), &fd));
    // A pattern that matches nothing, or a folder that cannot be read, gives an invalid handle and
    // no callbacks.
    if (!find.Valid()) return;
    do {
        // Example: with mask 0x10 (directories only), a hidden folder with attributes 0x12 gives
        // 0x12 & ~0x10 & filtered = 0x2 and is skipped. With mask 0x12 the result is 0 and the
        // folder is passed on. `continue` jumps to the loop condition, so the next entry is still
        // fetched.
        if ((fd.dwFileAttributes & ~mask & kSearchFiltered) != 0) continue;
        if (!each(fd)) return;
    } while (FindNextFileW(find.Get(), &fd));
}

// Reading a label must never put up the system's "insert a disk" box.
class TQuietErrors {
public:
    // Saves the previous process error mode and restores it in the destructor, so the flag holds
    // only for the block around GetVolumeInformationW.
    TQuietErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~TQuietErrors() { SetErrorMode(old_); }
    TQuietErrors(const TQuietErrors&) = delete;
    TQuietErrors& operator=(const TQuietErrors&) = delete;

private:
    UINT old_;
};

// "[label]": lower case for the letters the tree uses, empty when unreadable.
std::wstring DriveLabel(wchar_t letter) {
    // The buffer starts zeroed and is cleared again on failure, so a volume that cannot be read
    // (an empty drive, for instance) gives "[]".
    wchar_t label[261] = {};
    {
        TQuietErrors quiet;
        if (!GetVolumeInformationW(DriveRoot(letter).c_str(), label, 261, nullptr, nullptr, nullptr, nullptr, 0))
            label[0] = L'\0';
    }
    std::wstring text(label);
    if (!text.empty()) {
        // The label takes the case of the drive letter. Reload passes lower-case letters, so the
        // label "DATA" on drive c shows as "c: [data]".
        if (letter >= L'a') CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
        else CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return L"[" + text + L"]";
}

// Caption of a drive node, for example "c: [data]". PathOf, CanExpand and Locate rely on the
// letter and colon being its first characters.
std::wstring DriveCaption(wchar_t letter) { return std::wstring{letter, L':', L' '} + DriveLabel(letter); }

// The letter and colon at the start, or "\\server\share" for a network path.
std::wstring DriveOfPath(const std::wstring& path) {
    // Examples: "c:\x\y" gives "c:" and "\\srv\share\dir" gives "\\srv\share". For "\\srv\share"
    // there is no third backslash, so substr runs to npos and returns the whole string. "\\srv" is
    // returned unchanged. A relative path gives "", which makes Locate stop.
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        std::size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos) return path;
        return path.substr(0, path.find(L'\\', server + 1));
    }
    return std::wstring();
}

// Returns an index into the system small-icon list that SetUpIcons hands the tree; SHGFI_OPENICON
// asks for the opened-folder look. If the call fails, info stays zero-initialised and index 0 is
// used.
int SmallIconIndex(const std::wstring& path, bool open) {
    SHFILEINFOW info{};
    SHGetFileInfoW(path.c_str(), 0, &info, sizeof info,
                   SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (open ? SHGFI_OPENICON : 0));
    return info.iIcon;
}

// A deleter that lets unique_ptr hold a COM interface: it drops one reference instead of deleting
// the object.
struct TRelease {
    void operator()(IUnknown* p) const { p->Release(); }
};

} // namespace

// Holds everything behind TFullTree: the window handle, ownership of every node record, the redraw
// nesting and the mouse state. The tree keeps only a raw pointer to each record in the item's
// lParam. The record stays alive in nodes_ until TVN_DELETEITEMW reaches Forget.
struct TFullTree::TImpl {
    // The record hung on a node; the caption is kept beside it because the
    // sort callback sees only the records.
    struct TNode {
        TNodeData Data;
        std::wstring Caption;
    };

    // With a null window nothing is attached and SetUpIcons is skipped. The subclass stores this
    // pointer, so the TImpl has to stay at its heap address for the window's lifetime.
    TImpl(TFullTree& owner, HWND tree) : owner_(owner), tree_(tree) {
        if (!tree_) return;
        SetWindowSubclass(tree_, TreeProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
        // The Unicode format makes the tree send the W notifications and item structures that
        // OnNotify and NodeOf expect.
        SendMessageW(tree_, TVM_SETUNICODEFORMAT, TRUE, 0);
        SetUpIcons();
    }
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    // ---- begin-update / end-update ----

    // Drawing is held back while the node list changes. Not for a hidden
    // tree: WM_SETREDRAW TRUE, passed on to the default window procedure,
    // would make it visible.
    class TBracket {
    public:
        // Nested brackets share updateDepth_. Only the outermost bracket turns redraw off, and
        // only when it did so does drawing resume. A second bracket opened inside the first raises
        // the depth to 2; its destructor only lowers it to 1, and drawing resumes when the first
        // one closes.
        explicit TBracket(TImpl& impl) : impl_(impl) {
            if (impl_.updateDepth_++ == 0 && impl_.tree_ && IsWindowVisible(impl_.tree_)) {
                SendMessageW(impl_.tree_, WM_SETREDRAW, FALSE, 0);
                impl_.redrawOff_ = true;
            }
        }
        ~TBracket() {
            if (--impl_.updateDepth_ == 0 && impl_.redrawOff_) {
                impl_.redrawOff_ = false;
                SendMessageW(impl_.tree_, WM_SETREDRAW, TRUE, 0);
            }
        }
        TBracket(const TBracket&) = delete;
        TBracket& operator=(const TBracket&) = delete;

    private:
        TImpl& impl_;
    };

    // ---- the node list ----

    HTREEITEM Next(HTREEITEM item, UINT how) const {
        // Each navigation helper is one TVM_GETNEXTITEM query and returns null when there is no
        // such node; that null ends the loops built on these helpers.
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM Top() const { return Next(nullptr, TVGN_ROOT); }
    HTREEITEM FirstChild(HTREEITEM item) const { return Next(item, TVGN_CHILD); }
    HTREEITEM NextSibling(HTREEITEM item) const { return Next(item, TVGN_NEXT); }
    HTREEITEM Parent(HTREEITEM item) const { return Next(item, TVGN_PARENT); }
    HTREEITEM Selected() const { return Next(nullptr, TVGN_CARET); }

    // Returns a snapshot of the direct children in display order, taken before the caller starts
    // changing the level.
    std::vector<HTREEITEM> Children(HTREEITEM item) const {
        std::vector<HTREEITEM> out;
        for (HTREEITEM c = FirstChild(item); c; c = NextSibling(c)) out.push_back(c);
        return out;
    }

    // Walks index siblings from the first child and returns null when there are too few. For index
    // 3 on a node with two children, the walk runs off the end after the second child.
    HTREEITEM ChildAt(HTREEITEM item, int index) const {
        HTREEITEM c = FirstChild(item);
        while (c && index-- > 0) c = NextSibling(c);
        return c;
    }

    // Reads the record pointer back from the item's lParam. A null handle and a failed query both
    // give null, and callers treat both as "no record".
    TNode* NodeOf(HTREEITEM item) const {
        if (!item) return nullptr;
        TVITEMW tvi{};
        tvi.mask = TVIF_HANDLE | TVIF_PARAM;
        tvi.hItem = item;
        if (!SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi))) return nullptr;
        return reinterpret_cast<TNode*>(tvi.lParam);
    }

    // The record is created before the insert so its caption buffer can be given to the tree. It
    // enters nodes_ only if the insert succeeds; otherwise unique_ptr frees it on return. The map
    // key is the same pointer stored in lParam, which is how Forget finds it.
    HTREEITEM Add(HTREEITEM parent, TNodeKind kind, std::int32_t attr, const std::wstring& caption) {
        auto node = std::make_unique<TNode>();
        node->Data.NodeKind = kind;
        node->Data.Attr = attr;
        node->Caption = caption;
        TVINSERTSTRUCTW ins{};
        // A null parent makes a top-level node; Reload uses this for the computer node.
        ins.hParent = parent ? parent : TVI_ROOT;
        // Rows are appended unsorted; ReadInto sorts the level afterwards.
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        ins.item.pszText = node->Caption.data();
        ins.item.lParam = reinterpret_cast<LPARAM>(node.get());
        // Icons are asked for at display time; a placeholder is never shown.
        ins.item.iImage = ins.item.iSelectedImage = kind == nkPlaceholder ? I_IMAGENONE : I_IMAGECALLBACK;
        auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
        if (item) {
            const TNode* key = node.get();
            nodes_.emplace(key, std::move(node));
        }
        return item;
    }

    // Adds an empty child whose only role is to give a node an expand button before its contents
    // are read. CanExpand and Collapsed replace it.
    void AddPlaceholder(HTREEITEM parent) { Add(parent, nkPlaceholder, 0, std::wstring()); }

    void Delete(HTREEITEM item) { SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)); }

    // Always deletes the current first child rather than iterating, because each deletion
    // invalidates that handle. The loop stops if the tree refuses a deletion, so it cannot spin
    // forever.
    void DeleteChildren(HTREEITEM item) {
        while (HTREEITEM child = FirstChild(item)) {
            if (!SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child))) break;
        }
    }

    // The tree's deletion notification: the record goes with its node.
    void Forget(LPARAM record) { nodes_.erase(reinterpret_cast<const TNode*>(record)); }

    // The record's string is updated first and its buffer passed to the tree. This keeps the
    // Caption that PathOf and the sort read equal to the text on screen.
    void SetCaption(HTREEITEM item, const std::wstring& caption) {
        TNode* node = NodeOf(item);
        if (!node) return;
        node->Caption = caption;
        TVITEMW tvi{};
        tvi.mask = TVIF_HANDLE | TVIF_TEXT;
        tvi.hItem = item;
        tvi.pszText = node->Caption.data();
        SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    }

    // TVM_EXPAND can re-enter OnNotify, and so CanExpand, before it returns.
    void Expand(HTREEITEM item) { SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }
    // Moving the caret this way does not raise OnSelectItem; only AfterPress raises it.
    void Select(HTREEITEM item) { SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

    // ---- paths ----

    // A drive "c:\", a folder with a final "\", a file without; "" otherwise.
    std::wstring PathOf(HTREEITEM item) const {
        const TNode* node = NodeOf(item);
        if (!node) return std::wstring();
        switch (node->Data.NodeKind) {
        // Only the first caption character is used: "c: [data]" gives "c:\", and an empty caption
        // gives "?:\".
        case nkDrive: return DriveRoot(node->Caption.empty() ? L'?' : node->Caption[0]);
        case nkFolder:
        case nkFile: {
            std::wstring path = node->Caption;
            if (node->Data.NodeKind == nkFolder) path += L'\\';
            HTREEITEM up = Parent(item);
            const TNode* upNode = NodeOf(up);
            // Example: file "a.txt" under folder "docs" under folder "work" under drive "c: [x]".
            // The loop prepends "docs\" and then "work\", and the drive adds "c:\", giving
            // "c:\work\docs\a.txt".
            while (upNode && upNode->Data.NodeKind == nkFolder) {
                path = upNode->Caption + L'\\' + path;
                up = Parent(up);
                upNode = NodeOf(up);
            }
            // If the walk ends at anything other than a drive with a caption, no root is prefixed.
            if (upNode && upNode->Data.NodeKind == nkDrive && !upNode->Caption.empty())
                path = DriveRoot(upNode->Caption[0]) + path;
            return path;
        }
        default: return std::wstring();
        }
    }

    // ---- reading from disk ----

    // The first six members of the set sit on the bits of the file attributes
    // they stand for; ftNormal has none.
    DWORD SearchMask() const { return owner_.fileType_ & 0x3Fu; }

    // Stops at the first real entry by returning false from the callback, so a large folder costs
    // one match. Any entry that passes the same mask counts, whether file or folder.
    bool HasEntries(const std::wstring& folder) const {
        bool found = false;
        Search(Join(folder, L"*.*"), SearchMask(), [&](const WIN32_FIND_DATAW& fd) {
            if (IsDots(fd.cFileName)) return true;
            found = true;
            return false;
        });
        return found;
    }

    // Lists only directories that pass the mask and stores each bare name, not the full path, as
    // the caption. The count it returns tells ReadInto whether to sort.
    int AddFolders(const std::wstring& path, HTREEITEM node) {
        int count = 0;
        // Computed once, so each child's path below is prefix + name + "\".
        const std::wstring prefix = Join(path, L"");
        Search(Join(path, L"*.*"), SearchMask(), [&](const WIN32_FIND_DATAW& fd) {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsDots(fd.cFileName)) return true;
            HTREEITEM child = Add(node, nkFolder, static_cast<std::int32_t>(fd.dwFileAttributes), fd.cFileName);
            ++count;
            // One search ahead decides whether the new folder gets a button.
            if (child && HasEntries(prefix + fd.cFileName + L"\\")) AddPlaceholder(child);
            return true;
        });
        return count;
    }

    // Runs one search per ';'-separated pattern in mask_ and adds every non-directory the
    // attribute rule lets through.
    int AddFiles(const std::wstring& path, HTREEITEM node) {
        int count = 0;
        const DWORD mask = SearchMask();
        // ftNormal (bit 6) lies outside the search mask; it lets in files that carry none of the
        // requested attributes.
        const bool normal = (owner_.fileType_ & (1u << ftNormal)) != 0;
        const std::wstring patterns = zforms::Wide(owner_.mask_);
        std::size_t start = 0;
        // Example: "*.txt;;*.doc" yields "*.txt", then an empty piece that is skipped, then
        // "*.doc", after which start = 13 ends the loop. The <= test still reads a last piece that
        // ends at the string's end. An empty mask gives one empty piece and no search.
        while (start <= patterns.size()) {
            std::size_t end = patterns.find(L';', start);
            if (end == std::wstring::npos) end = patterns.size();
            const std::wstring pattern = patterns.substr(start, end - start);
            start = end + 1;
            if (pattern.empty()) continue;
            // A file that two patterns match is listed twice, as each search finds it.
            Search(Join(path, pattern), mask, [&](const WIN32_FIND_DATAW& fd) {
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
                // With the default set (directory and normal, so mask 0x10), every file that
                // passes the search is listed. With only ftReadOnly, the mask is 0x1 and a file
                // must be read-only to appear.
                if (!normal && !(fd.dwFileAttributes & mask)) return true;
                Add(node, nkFile, static_cast<std::int32_t>(fd.dwFileAttributes), fd.cFileName);
                ++count;
                return true;
            });
        }
        return count;
    }

    // Reads folders first, then files when readFiles_ is set. It sorts only when something was
    // added. The count lets CanExpand tell an empty or unreadable location from one with contents.
    int ReadInto(const std::wstring& path, HTREEITEM node) {
        int count = AddFolders(path, node);
        if (owner_.readFiles_) count += AddFiles(path, node);
        if (count > 0) Sort(node);
        return count;
    }

    // ---- sorting ----

    static int CALLBACK CompareNodes(LPARAM a, LPARAM b, LPARAM) noexcept {
        // The records come straight from lParam. The placeholder kind has the highest value, so it
        // sorts after files.
        const auto* x = reinterpret_cast<const TNode*>(a);
        const auto* y = reinterpret_cast<const TNode*>(b);
        if (!x || !y) return 0;
        // Kinds in their order: folders before files.
        const int byKind = static_cast<int>(x->Data.NodeKind) - static_cast<int>(y->Data.NodeKind);
        if (byKind != 0) return byKind;
        // The substrings and lower-case copies allocate memory. The catch keeps a failure from
        // leaving this noexcept callback, which would end the program, and ranks the pair equal
        // instead.
        try {
            // Drives are ordered by their letter alone, so their labels never change the order.
            if (x->Data.NodeKind == nkDrive) return CompareText(x->Caption.substr(0, 1), y->Caption.substr(0, 1));
            return CompareText(Lower(x->Caption), Lower(y->Caption));
        } catch (...) {
            return 0;
        }
    }

    // Sorts only the direct children of node. Locate's binary searches depend on the resulting
    // order: folders by name, then files by name.
    void Sort(HTREEITEM node) {
        TVSORTCB sort{};
        sort.hParent = node;
        sort.lpfnCompare = CompareNodes;
        sort.lParam = 0;
        SendMessageW(tree_, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    }

    // ---- expansion and collapse ----

    class TCursorKeeper {
    public:
        // Remembers the application cursor at construction. The destructor puts it back only if
        // HourGlass was called, so an expansion that read nothing leaves the cursor alone.
        explicit TCursorKeeper(zforms::TApplication& app) : app_(app), old_(app.Cursor()) {}
        ~TCursorKeeper() {
            if (changed_) app_.SetCursor(old_);
        }
        TCursorKeeper(const TCursorKeeper&) = delete;
        TCursorKeeper& operator=(const TCursorKeeper&) = delete;
        // Repeated calls during one expansion set the cursor once.
        void HourGlass() {
            if (changed_) return;
            app_.SetCursor(zforms::TCursor::HourGlass);
            changed_ = true;
        }

    private:
        zforms::TApplication& app_;
        zforms::TCursor old_;
        bool changed_ = false;
    };

    // Whether the node may open; it is read (again) on the way.
    bool CanExpand(HTREEITEM item) {
        TNode* node = NodeOf(item);
        if (!node) return true;
        switch (node->Data.NodeKind) {
        case nkDrive:
            // Attr 1 is what Reload gives removable and CD drives. Each opening rereads the label
            // and, if there were contents, replaces them with one placeholder so that the loop
            // below reads the medium afresh.
            if (node->Data.Attr == 1) {
                // A medium may have been changed: label and contents again.
                SetCaption(item, DriveCaption(node->Caption[0]));
                if (FirstChild(item)) {
                    DeleteChildren(item);
                    AddPlaceholder(item);
                }
            } else {
                // A fixed drive opens at once, with no new read, when its first child already has
                // children of its own.
                HTREEITEM first = FirstChild(item);
                if (first && FirstChild(first)) return true;
            }
            break;
        case nkFolder:
            // A folder is reread on every opening. Its new children hold no placeholder, so the
            // loop below meets a folder or file first and stops.
            DeleteChildren(item);
            ReadInto(PathOf(item), item);
            break;
        case nkFile: return true;
        default: break;
        }

        bool result = true;
        TCursorKeeper cursor(owner_.form_.App());
        const int count = static_cast<int>(Children(item).size());
        // For the computer node, the loop prepares each drive. A drive that already has children
        // is skipped, and a removable or CD drive gets only a placeholder so its medium is not
        // touched. A fixed drive has its top level read now, so its button reflects real contents.
        // For a drive node, the placeholder child is swapped for the disk listing.
        for (int i = 0; i < count; ++i) {
            result = true;
            HTREEITEM child = ChildAt(item, i);
            const TNode* c = NodeOf(child);
            if (!c) break;
            if (c->Data.NodeKind == nkFolder || c->Data.NodeKind == nkFile) break;
            if (c->Data.NodeKind == nkDrive) {
                if (FirstChild(child)) continue;
                if (c->Data.Attr == 1) {
                    AddPlaceholder(child);
                } else {
                    cursor.HourGlass();
                    ReadInto(DriveRoot(c->Caption[0]), child);
                }
            } else if (c->Data.NodeKind == nkPlaceholder) {
                cursor.HourGlass();
                const std::wstring root = DriveRoot(node->Caption[0]);
                Delete(child);
                if (ReadInto(root, item) == 0) {
                    // The button stays, so the user can try again (a disc inserted).
                    result = false;
                    AddPlaceholder(item);
                }
            }
        }
        // OnNotify turns false into a cancelled expansion, so the node stays closed.
        return result;
    }

    // The node has closed: its contents are read again on the next opening.
    void Collapsed(HTREEITEM item) {
        const TNode* node = NodeOf(item);
        // The computer node keeps its drive children when it closes.
        if (!node || node->Data.NodeKind == nkComputer) return;
        // A selection inside the branch moves to the closed node, as the tree
        // itself does, rather than from sibling to sibling as they are deleted.
        for (HTREEITEM s = Selected(); s; s = Parent(s)) {
            if (Parent(s) == item) {
                Select(item);
                break;
            }
        }
        DeleteChildren(item);
        AddPlaceholder(item);
        // TVM_EXPAND notifies only while TVIS_EXPANDEDONCE is clear, and
        // SelectPath opens nodes with it.
        TVITEMW tvi{};
        tvi.mask = TVIF_HANDLE | TVIF_STATE;
        tvi.hItem = item;
        tvi.stateMask = TVIS_EXPANDEDONCE;
        tvi.state = 0;
        SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
    }

    // ---- locating a typed path ----

    // Opens the tree along `path` and selects the deepest node found; stops
    // silently at the first name that is not there.
    void Locate(const std::wstring& path) {
        const std::wstring drive = DriveOfPath(path);
        if (path.empty() || drive.empty()) return;

        HTREEITEM current = nullptr;
        // The drive prefix is compared case-insensitively with the same number of leading caption
        // characters, so "C:" finds "c: [data]".
        for (HTREEITEM d = FirstChild(Top()); d; d = NextSibling(d)) {
            const TNode* node = NodeOf(d);
            if (node && node->Data.NodeKind == nkDrive &&
                CompareText(node->Caption.substr(0, drive.size()), drive) == 0) {
                current = d;
                break;
            }
        }
        if (!current) return;
        // Skips the drive and the separator after it: "c:\work\a.txt" leaves "work\a.txt", while
        // "c:" and "c:\" leave "".
        const std::wstring rest = path.size() > drive.size() + 1 ? path.substr(drive.size() + 1) : std::wstring();
        // Expanding before selecting reads the drive through CanExpand, so its children exist for
        // the next step.
        Expand(current);
        Select(current);

        std::size_t pos = 0;
        while (pos < rest.size()) {
            // "name\" names a folder; a last name without "\" names a file.
            const std::size_t slash = rest.find(L'\\', pos);
            const bool folder = slash != std::wstring::npos;
            const std::wstring name = rest.substr(pos, folder ? slash - pos : std::wstring::npos);
            // Example: for "work\a.txt", the first pass takes "work" as a folder and moves pos to
            // 5. The second pass takes "a.txt" as a file and moves pos to the end.
            pos = folder ? slash + 1 : rest.size();

            std::vector<std::pair<HTREEITEM, const TNode*>> kids;
            // The previous step's Expand has filled current, so its children are listed now. A
            // child without a record counts as a placeholder.
            for (HTREEITEM c : Children(current)) kids.emplace_back(c, NodeOf(c));
            auto kind = [&](int i) { return kids[i].second ? kids[i].second->Data.NodeKind : nkPlaceholder; };
            const int count = static_cast<int>(kids.size());
            if (count == 0) return;
            // Quick exits: a folder name needs a folder among the children, and folders sort
            // first; a file name needs the last child to be a file.
            if (folder && kind(0) != nkFolder) return;
            if (!folder && kind(count - 1) != nkFile) return;

            // The children are sorted, folders first: find where the files begin.
            int lo = 0, hi = count - 1;
            // Narrows toward the folder/file boundary. For kinds [folder, folder, file, file] it
            // ends with lo 2 and hi 1. The adjustment below then gives the folder range [0, 1] or
            // the file range [2, 3].
            while (hi > lo) {
                const int mid = (lo + hi) / 2;
                if (kind(mid) == nkFolder) lo = mid + 1;
                else hi = mid - 1;
            }
            if (folder) {
                lo = 0;
                if (hi >= 0 && kind(hi) == nkFile) --hi;
            } else {
                if (lo < count && kind(lo) == nkFolder) ++lo;
                hi = count - 1;
            }

            int found = -1;
            while (lo <= hi) {
                const int mid = (lo + hi) / 2;
                // This is a lower-bound search. On a match it keeps moving left, so found ends at
                // the first child in range whose caption equals name, ignoring case.
                const int c = CompareText(kids[mid].second ? kids[mid].second->Caption : std::wstring(), name);
                if (c < 0) {
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                    if (c == 0) found = mid;
                }
            }
            // A name that is not there ends the walk, leaving the last matched node selected.
            if (found < 0) return;
            current = kids[found].first;
            // Each matched folder is expanded so the next name can be looked up among its freshly
            // read children. A matched file passes CanExpand without any read.
            Expand(current);
            Select(current);
        }
    }

    // ---- icons ----

    void SetUpIcons() {
        // Looks up the computer's icon through its shell item list. The same call returns the
        // system small-icon list that every SmallIconIndex result indexes. Each early return
        // leaves images_ null and the tree without images.
        IMalloc* rawMalloc = nullptr;
        if (FAILED(SHGetMalloc(&rawMalloc)) || !rawMalloc) return;
        std::unique_ptr<IMalloc, TRelease> malloc(rawMalloc);
        LPITEMIDLIST rawList = nullptr;
        if (FAILED(SHGetSpecialFolderLocation(tree_, CSIDL_DRIVES, &rawList)) || !rawList) return;
        auto freeList = [&malloc](ITEMIDLIST* p) { malloc->Free(p); };
        // The item list is freed through the shell allocator. Because list is declared after
        // malloc, it is destroyed first, before the allocator is released.
        std::unique_ptr<ITEMIDLIST, decltype(freeList)> list(rawList, freeList);
        SHFILEINFOW info{};
        images_ = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list.get()), 0, &info,
                                                              sizeof info,
                                                              SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        // If the call failed, info is still zeroed and the computer node gets index 0.
        computerIcon_ = info.iIcon;
        // The system's list is shared: the tree only borrows it.
        if (images_) SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
    }

    // Answers the tree's image request, which comes because Add stored I_IMAGECALLBACK. Every
    // answer costs a shell lookup on the node's path.
    void FillImages(NMTVDISPINFOW& di) const {
        const auto* node = reinterpret_cast<const TNode*>(di.item.lParam);
        if (!node) return;
        int index = 0;
        switch (node->Data.NodeKind) {
        case nkComputer: index = computerIcon_; break;
        case nkDrive: index = SmallIconIndex(PathOf(di.item.hItem), false); break;
        case nkFolder: {
            std::wstring path = PathOf(di.item.hItem);
            // The folder path loses its final backslash before the lookup. The open look follows
            // the expanded state, and the same index serves as both image and selected image.
            if (!path.empty() && path.back() == L'\\') path.pop_back();
            const bool open =
                (SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(di.item.hItem), TVIS_EXPANDED) &
                 TVIS_EXPANDED) != 0;
            index = SmallIconIndex(path, open);
            break;
        }
        case nkFile: index = SmallIconIndex(PathOf(di.item.hItem), false); break;
        // A placeholder's request is left unanswered.
        default: return;
        }
        if (di.item.mask & TVIF_IMAGE) di.item.iImage = index;
        if (di.item.mask & TVIF_SELECTEDIMAGE) di.item.iSelectedImage = index;
    }

    // ---- selection by mouse ----

    // After the tree has handled a press (it selects the node under the
    // pointer); `hit` was taken before, where the user pointed.
    void AfterPress(const TVHITTESTINFO& hit) {
        // The flag is taken and cleared at once, so a double click affects only this press. Right
        // presses also arrive here.
        const bool doubleClicked = doubleClicked_;
        doubleClicked_ = false;
        // With neither touch-select nor folders-only set, only a double click can raise the event.
        if (!owner_.SelAtaTouch && !owner_.SelOnlyFolders && !doubleClicked) return;
        if (!hit.hItem || !(hit.flags & TVHT_ONITEM)) return;
        // If the press did not leave the pointed node selected, nothing is raised.
        if (Selected() != hit.hItem) return;
        const TNode* node = NodeOf(hit.hItem);
        if (!node) return;
        // Example: with SelOnlyFolders, a single click on a file returns in the file case. The
        // same click on a folder raises OnSelectItem with a path ending in "\". Drives fall
        // through to the event.
        switch (node->Data.NodeKind) {
        case nkComputer: return;
        case nkFolder:
            if (owner_.SelOnlyFiles) return;
            break;
        case nkFile:
            if (owner_.SelOnlyFolders) return;
            if (!owner_.SelAtaTouch && !doubleClicked) return;
            break;
        default: break;
        }
        if (owner_.OnSelectItem) owner_.OnSelectItem(owner_, owner_.GetSelectedPath());
    }

    static LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
        auto* self = reinterpret_cast<TImpl*>(data);
        switch (msg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // The second press of a double click arrives as WM_LBUTTONDBLCLK.
            if (msg == WM_LBUTTONDBLCLK) self->doubleClicked_ = true;
            TVHITTESTINFO hit{};
            hit.pt = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            // The hit test ran before the default handling, so hit records where the press landed.
            // AfterPress runs after it, when the tree has updated the selection.
            const LRESULT result = DefSubclassProc(hwnd, msg, wp, lp);
            // No exception may cross the window procedure. The flag is reset so the next press
            // starts clean.
            try {
                self->AfterPress(hit);
            } catch (...) {
                self->doubleClicked_ = false;
            }
            return result;
        }
        // When the window goes first, the subclass is removed and the fact recorded, so the
        // destructor neither removes the subclass again nor destroys the window.
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, TreeProc, kSubclassId);
            self->windowGone_ = true;
            break;
        default: break;
        }
        return DefSubclassProc(hwnd, msg, wp, lp);
    }

    TFullTree& owner_;
    HWND tree_;
    // Owns every record. Key and value hold the same pointer, so Forget can erase by the raw
    // lParam.
    std::unordered_map<const TNode*, std::unique_ptr<TNode>> nodes_;
    // A list borrowed from the system; nothing here destroys it.
    HIMAGELIST images_ = nullptr;
    int computerIcon_ = 0;
    bool doubleClicked_ = false;
    // Nesting count shared by TBracket instances.
    int updateDepth_ = 0;
    bool redrawOff_ = false;
    // Set by WM_NCDESTROY; it tells the destructor that the window no longer exists.
    bool windowGone_ = false;
};

// impl_ is initialised before mask_, fileType_ and readFiles_ because of declaration order.
// TImpl's constructor reads none of them, and Reload, which does, runs last in the body.
TFullTree::TFullTree(zforms::TForm& parent, const TArgs& a)
    : zforms::TControl(parent, {WC_TREEVIEWW, "", a.Left, a.Top, a.Width, a.Height,
                                static_cast<DWORD>(WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                                   TVS_SHOWSELALWAYS),
                                WS_EX_CLIENTEDGE}),
      impl_(std::make_unique<TImpl>(*this, hwnd_)), mask_(a.Mask), fileType_(a.FileType), readFiles_(a.ReadFiles) {
    SelAtaTouch = a.SelAtaTouch;
    SelOnlyFolders = a.SelOnlyFolders;
    SelOnlyFiles = a.SelOnlyFiles;
    SendMessageW(hwnd_, TVM_SETINDENT, static_cast<WPARAM>(a.Indent), 0);
    SetVisible(a.Visible);
    Reload();
}

TFullTree::~TFullTree() {
    // While the window still exists, the subclass is removed first so that no press reaches the
    // TImpl being destroyed.
    if (hwnd_ && !impl_->windowGone_) {
        RemoveWindowSubclass(hwnd_, TImpl::TreeProc, kSubclassId);
        // Destroyed while this object still answers the deletion notifications.
        Destroy();
    }
}

void TFullTree::SetMask(const std::string& mask) {
    // Each setter compares first, so assigning the current value keeps the tree and its open
    // branches.
    if (mask == mask_) return;
    mask_ = mask;
    Reload();
}

void TFullTree::SetFileType(TFileType type) {
    if (type == fileType_) return;
    fileType_ = type;
    Reload();
}

void TFullTree::SetReadFiles(bool read) {
    if (read == readFiles_) return;
    readFiles_ = read;
    Reload();
}

void TFullTree::Reload() {
    TImpl& t = *impl_;
    TImpl::TBracket bracket(t);
    // Deleting TVI_ROOT removes every node. Each deletion notification frees its record through
    // Forget, so nodes_ empties along with the tree.
    SendMessageW(hwnd_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    HTREEITEM top = t.Add(nullptr, nkComputer, 0, kTopCaption);
    const DWORD drives = GetLogicalDrives();
    // Bit i of GetLogicalDrives stands for letter a+i; bit 2 set means drive c. From here on,
    // letters are lower case.
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'a' + i);
        // Drive types not listed here, such as unknown types or a drive without a root directory,
        // get no node.
        switch (GetDriveTypeW(DriveRoot(letter).c_str())) {
        case DRIVE_REMOVABLE:
            // Not even the label: that would touch the medium.
            t.Add(top, nkDrive, 1, std::wstring{letter, L':', L' ', L'[', L']'});
            break;
        // CD drives are marked Attr 1 like removable drives, but their label is read now.
        case DRIVE_CDROM: t.Add(top, nkDrive, 1, DriveCaption(letter)); break;
        case DRIVE_FIXED:
        case DRIVE_REMOTE:
        case DRIVE_RAMDISK: t.Add(top, nkDrive, 0, DriveCaption(letter)); break;
        default: break;
        }
    }
    // Opening the top node runs CanExpand on the computer, which reads the fixed drives one level
    // ahead.
    t.Expand(top);
}

// With no selection, Selected gives null, which PathOf turns into "".
std::wstring TFullTree::GetSelectedPath() const { return impl_->PathOf(impl_->Selected()); }

void TFullTree::SelectPath(const std::string& path) {
    // The bracket keeps the tree from drawing each intermediate expansion and selection that
    // Locate makes.
    TImpl::TBracket bracket(*impl_);
    impl_->Locate(zforms::Wide(path));
}

bool TFullTree::OnNotify(NMHDR* hdr, LRESULT& result) {
    // No exception may travel back into the tree's own code.
    try {
        switch (hdr->code) {
        case TVN_ITEMEXPANDINGW: {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
            // Only opening is vetted here; other actions are reported as not handled.
            if ((nm->action & kExpandActionBits) != TVE_EXPAND) return false;
            // TRUE in result cancels the expansion, so a refused CanExpand keeps the node closed.
            result = impl_->CanExpand(nm->itemNew.hItem) ? FALSE : TRUE;
            return true;
        }
        case TVN_ITEMEXPANDEDW: {
            auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
            // After a node has closed, its branch is emptied.
            if ((nm->action & kExpandActionBits) != TVE_COLLAPSE) return false;
            impl_->Collapsed(nm->itemNew.hItem);
            result = 0;
            return true;
        }
        case TVN_DELETEITEMW:
            // itemOld.lParam carries the record of the node being deleted.
            impl_->Forget(reinterpret_cast<NMTREEVIEWW*>(hdr)->itemOld.lParam);
            result = 0;
            return true;
        case TVN_GETDISPINFOW:
            impl_->FillImages(*reinterpret_cast<NMTVDISPINFOW*>(hdr));
            result = 0;
            return true;
        default: return false;
        }
    } catch (...) {
        // An exception reports the notification as unhandled.
        return false;
    }
}

} // namespace zcontrols
