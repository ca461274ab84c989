#pragma once
// Reading and driving a system tree-view control as a person does, from
// another process as well as from the tree's own: the messages that carry
// pointers get memory inside the tree's process. Texts are code page 1252.
#include <windows.h>
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

namespace uia {

// Children of `parent` in order; nullptr for the top level.
std::vector<HTREEITEM> TreeChildren(HWND tree, HTREEITEM parent);
std::optional<std::string> TreeItemText(HWND tree, HTREEITEM item);
// The caption exactly as the tree holds it, also what code page 1252 cannot.
std::optional<std::wstring> TreeItemTextW(HWND tree, HTREEITEM item);
HTREEITEM SelectedTreeItem(HWND tree);
// "" when nothing is selected.
std::string SelectedTreeItemText(HWND tree);
bool IsTreeItemExpanded(HWND tree, HTREEITEM item);

// Opens one level (TVM_EXPAND). Sent from code, the tree asks its owner only
// on an item's first expansion; to close and reopen, click the button.
bool ExpandTreeItem(HWND tree, HTREEITEM item);

// The item reached by following captions from the top level, e.g.
// {"Computador", "c: []", "users"}; every item on the way but the last is
// expanded so that its children exist. nullptr when a caption is missing.
HTREEITEM FindTreeItem(HWND tree, const std::vector<std::string>& captions);

// The item's label rectangle in the tree's client coordinates.
std::optional<RECT> TreeItemRect(HWND tree, HTREEITEM item);
// A point on the item's expand button, if the tree reports one there.
std::optional<POINT> TreeItemButton(HWND tree, HTREEITEM item);

enum class TClickBy {
    Post,   // mouse messages posted to the tree at the point
    Input,  // the tree's window brought to the front, the pointer moved there, SendInput
};
// A left click on the middle of the item's label, scrolled into view first
// (which opens closed parents, as a person would have to).
bool ClickTreeItem(HWND tree, HTREEITEM item, TClickBy by = TClickBy::Post);
// Both presses of a double click, posted (the second as WM_LBUTTONDBLCLK).
bool DoubleClickTreeItem(HWND tree, HTREEITEM item);
bool ClickTreeButton(HWND tree, HTREEITEM item, TClickBy by = TClickBy::Post);

} // namespace uia
