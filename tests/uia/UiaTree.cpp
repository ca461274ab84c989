/*
 * Reads and drives a tree-view control by sending it messages, including from another process.
 * Item handles are walked with TVM_GETNEXTITEM. Captions, rectangles and hit tests go through a
 * TRemoteBlock, a buffer allocated inside the tree's own process, because those messages carry
 * pointers that the tree dereferences in its own address space. Every send passes through Send,
 * which is bounded by a timeout and turns a failure into nullopt. Clicks are either mouse messages
 * posted to the tree or real input produced by SendInput.
 */
#include "UiaTree.h"

#include <cstring>
#include <cwchar>

#include "Uia.h"

namespace uia {
namespace {

constexpr UINT kSendTimeoutMs = 10000;

// One block of memory inside the tree's process, freed with its process handle.
class TRemoteBlock {
public:
    // If OpenProcess fails, address_ stays null and Valid() reports false; callers must check
    // Valid before using At.
    TRemoteBlock(HWND tree, std::size_t size) : size_(size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(tree, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~TRemoteBlock() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    TRemoteBlock(const TRemoteBlock&) = delete;
    TRemoteBlock& operator=(const TRemoteBlock&) = delete;

    bool Valid() const { return address_ != nullptr; }
    char* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
    bool Write(const void* data, std::size_t size, std::size_t offset = 0) const {
        SIZE_T done = 0;
        // The bound against size_ keeps every copy inside the allocation, and a partial copy (done
        // != size) counts as a failure.
        return offset + size <= size_ && WriteProcessMemory(process_, At(offset), data, size, &done) && done == size;
    }
    bool Read(void* data, std::size_t size, std::size_t offset = 0) const {
        SIZE_T done = 0;
        return offset + size <= size_ && ReadProcessMemory(process_, At(offset), data, size, &done) && done == size;
    }

private:
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    std::size_t size_;
};

// SendMessage with a bound: a tree that reads a slow drive may take a while,
// a hung one must not hang the test.
std::optional<LRESULT> Send(HWND tree, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG makes a hung tree fail at once, while a busy one gets up to kSendTimeoutMs
    // (10 s) before the result is nullopt.
    if (!SendMessageTimeoutW(tree, msg, wp, lp, SMTO_ABORTIFHUNG, kSendTimeoutMs, &result)) return std::nullopt;
    return static_cast<LRESULT>(result);
}

HTREEITEM Next(HTREEITEM item, UINT how, HWND tree) {
    auto r = Send(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item));
    // A failed send yields nullptr, the same value as "no such item", so walks over siblings
    // simply stop.
    return r ? reinterpret_cast<HTREEITEM>(*r) : nullptr;
}

std::optional<POINT> LabelMiddle(HWND tree, HTREEITEM item) {
    // The tree reports no rectangle for an item that is not visible, so the item is scrolled into
    // view before its rectangle is requested.
    Send(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    auto rect = TreeItemRect(tree, item);
    if (!rect) return std::nullopt;
    return POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
}

void PostPress(HWND tree, UINT down, UINT up, WPARAM keys, POINT pt) {
    const LPARAM at = MAKELPARAM(pt.x, pt.y);
    PostMessageW(tree, WM_MOUSEMOVE, 0, at);
    PostMessageW(tree, down, keys, at);
    PostMessageW(tree, up, 0, at);
}

bool InputClick(HWND tree, POINT pt) {
    HWND top = GetAncestor(tree, GA_ROOT);
    // Input from SendInput goes to whatever window lies under the pointer, so the tree's top-level
    // window is brought to the front first.
    SetForegroundWindow(top);
    ClientToScreen(tree, &pt);
    if (!SetCursorPos(pt.x, pt.y)) return false;
    // Under Wine a pointer warp can be overtaken by an older motion report;
    // wait until the pointer is there, and move it again in the same batch as
    // the presses so that they land where it is.
    for (int i = 0; i < 50; ++i) {
        POINT now{};
        GetCursorPos(&now);
        if (now.x == pt.x && now.y == pt.y) break;
        Sleep(10);
    }
    Sleep(50);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    for (INPUT& i : in) i.type = INPUT_MOUSE;
    // Absolute coordinates are normalised to 0..65535 across the screen; for a 1024-pixel-wide
    // screen, x = 511 becomes MulDiv(511, 65535, 1023) = 32735.
    in[0].mi.dx = MulDiv(pt.x, 65535, width - 1);
    in[0].mi.dy = MulDiv(pt.y, 65535, height - 1);
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(3, in, sizeof(INPUT)) == 3;
}

bool Click(HWND tree, POINT pt, TClickBy by) {
    // The posted path always reports true; nothing checks whether the tree acted on the messages.
    if (by == TClickBy::Input) return InputClick(tree, pt);
    PostPress(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, pt);
    return true;
}

} // namespace

std::vector<HTREEITEM> TreeChildren(HWND tree, HTREEITEM parent) {
    std::vector<HTREEITEM> out;
    // With a null parent the walk starts at the first root item (TVGN_ROOT), otherwise at the
    // parent's first child.
    HTREEITEM c = parent ? Next(parent, TVGN_CHILD, tree) : Next(nullptr, TVGN_ROOT, tree);
    for (; c; c = Next(c, TVGN_NEXT, tree)) out.push_back(c);
    return out;
}

std::optional<std::wstring> TreeItemTextW(HWND tree, HTREEITEM item) {
    constexpr int kChars = 520;
    // The block holds the TVITEMW followed by a text buffer of kChars wide characters, and pszText
    // points at that remote buffer rather than at local memory.
    TRemoteBlock block(tree, sizeof(TVITEMW) + kChars * sizeof(wchar_t));
    if (!item || !block.Valid()) return std::nullopt;
    TVITEMW tvi{};
    tvi.mask = TVIF_HANDLE | TVIF_TEXT;
    tvi.hItem = item;
    tvi.pszText = reinterpret_cast<wchar_t*>(block.At(sizeof(TVITEMW)));
    tvi.cchTextMax = kChars;
    const wchar_t empty = L'\0';
    // The buffer is seeded with a terminator so it still reads as a string if the tree leaves it
    // untouched.
    if (!block.Write(&tvi, sizeof tvi) || !block.Write(&empty, sizeof empty, sizeof(TVITEMW))) return std::nullopt;
    auto ok = Send(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.At(0)));
    if (!ok || !*ok) return std::nullopt;
    std::wstring text(kChars, L'\0');
    if (!block.Read(text.data(), kChars * sizeof(wchar_t), sizeof(TVITEMW))) return std::nullopt;
    // All kChars characters are read back and then cut at the first NUL; wcsnlen caps the length
    // at 520 if no terminator is found.
    text.resize(wcsnlen(text.c_str(), kChars));
    return text;
}

std::optional<std::string> TreeItemText(HWND tree, HTREEITEM item) {
    auto text = TreeItemTextW(tree, item);
    if (!text) return std::nullopt;
    return Cp1252(*text);
}

HTREEITEM SelectedTreeItem(HWND tree) { return Next(nullptr, TVGN_CARET, tree); }

std::string SelectedTreeItemText(HWND tree) {
    HTREEITEM item = SelectedTreeItem(tree);
    // A caption that cannot be read is reported as "", just like an empty selection.
    return item ? TreeItemText(tree, item).value_or("") : std::string();
}

bool IsTreeItemExpanded(HWND tree, HTREEITEM item) {
    auto state = Send(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED);
    // A failed send counts as not expanded.
    return state && (*state & TVIS_EXPANDED);
}

bool ExpandTreeItem(HWND tree, HTREEITEM item) {
    // TVM_EXPAND's own return value is ignored; success is judged by the item's state afterwards.
    Send(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    return IsTreeItemExpanded(tree, item);
}

HTREEITEM FindTreeItem(HWND tree, const std::vector<std::string>& captions) {
    HTREEITEM parent = nullptr;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // Each parent is expanded before its children are listed, because they may not exist until
        // then. The last caption's item is never expanded, since expansion happens at the start of
        // the next round. An empty caption list returns nullptr.
        if (parent) ExpandTreeItem(tree, parent);
        HTREEITEM found = nullptr;
        for (HTREEITEM c : TreeChildren(tree, parent)) {
            // A caption that could not be read (nullopt) never matches. With duplicate captions
            // the first sibling wins.
            if (TreeItemText(tree, c) == captions[i]) {
                found = c;
                break;
            }
        }
        if (!found) return nullptr;
        parent = found;
    }
    return parent;
}

std::optional<RECT> TreeItemRect(HWND tree, HTREEITEM item) {
    TRemoteBlock block(tree, sizeof(RECT));
    if (!item || !block.Valid()) return std::nullopt;
    // The message takes the item in the rectangle's first bytes.
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);
    if (!block.Write(&rect, sizeof rect)) return std::nullopt;
    // A wParam of TRUE asks for the rectangle of the label text only, not the whole row.
    auto ok = Send(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.At(0)));
    if (!ok || !*ok || !block.Read(&rect, sizeof rect)) return std::nullopt;
    return rect;
}

std::optional<POINT> TreeItemButton(HWND tree, HTREEITEM item) {
    auto rect = TreeItemRect(tree, item);
    TRemoteBlock block(tree, sizeof(TVHITTESTINFO));
    if (!rect || !block.Valid()) return std::nullopt;
    // The button lies left of the icon; ask the tree rather than guess its metrics.
    const int y = (rect->top + rect->bottom) / 2;
    // Each pixel to the left of the label, on the label's middle row, is hit-tested in turn (one
    // cross-process send per pixel) until one reports this item's button.
    for (int x = rect->left - 1; x >= 0; --x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        if (!block.Write(&hit, sizeof hit)) return std::nullopt;
        Send(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(block.At(0)));
        if (!block.Read(&hit, sizeof hit)) return std::nullopt;
        if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON)) {
            // Aim at the middle of the run of button points.
            int left = x;
            // The scan keeps moving left while the points still hit the button. If the button
            // spans x = 20..28, it is first found at 28 and left ends at 20, giving a target of x
            // = 24.
            for (int x2 = x - 1; x2 >= 0; --x2) {
                TVHITTESTINFO h2{};
                h2.pt = {x2, y};
                block.Write(&h2, sizeof h2);
                Send(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(block.At(0)));
                block.Read(&h2, sizeof h2);
                if (h2.hItem != item || !(h2.flags & TVHT_ONITEMBUTTON)) break;
                left = x2;
            }
            return POINT{(left + x) / 2, y};
        }
    }
    return std::nullopt;
}

bool ClickTreeItem(HWND tree, HTREEITEM item, TClickBy by) {
    auto pt = LabelMiddle(tree, item);
    return pt && Click(tree, *pt, by);
}

bool DoubleClickTreeItem(HWND tree, HTREEITEM item) {
    auto pt = LabelMiddle(tree, item);
    if (!pt) return false;
    // Posted presses are not turned into a double click by the system.
    PostPress(tree, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, *pt);
    // The first pair of presses acts as the first click, and the second pair as the double click.
    PostPress(tree, WM_LBUTTONDBLCLK, WM_LBUTTONUP, MK_LBUTTON, *pt);
    return true;
}

bool ClickTreeButton(HWND tree, HTREEITEM item, TClickBy by) {
    auto pt = TreeItemButton(tree, item);
    return pt && Click(tree, *pt, by);
}

} // namespace uia
