#pragma once
// TDrawBox: the list box of the shortcut dialog and of the failure summary.
// A system list box behaves as usual except in four points: rows that the
// program draws get no highlight or focus frame from us (the program shows
// selection from the state bits), an early key-down event (OverKeyDown),
// showing and hiding without repainting (TotalCtrlOverDraw), and the current
// row following the pointer with its own event (MoveSense, OnMouseRun).
// The strings live in the window; a change of a window style re-creates the
// window and carries the items, the top row and the current row across.
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Forms.h"

namespace zcontrols {

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TBorderStyle { bsNone, bsSingle };
// The low byte of the system's item-state bits (ODS_SELECTED, ODS_FOCUS, ...).
using TOwnerDrawState = unsigned char;
// Bits of the shift state handed to key events.
enum TShiftBits : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

// An index the window rejects: "List index out of bounds (%d)".
class EListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The window refused a new line: "Unable to insert a line".
class EOutOfResources : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCustomDrawListBox;

// The items of a list box: a view of its window, which holds the strings and
// each item's data word (an object the list does not own).
class TListBoxStrings {
public:
    explicit TListBoxStrings(TCustomDrawListBox& box) : box_(box) {}
    TListBoxStrings(const TListBoxStrings&) = delete;
    TListBoxStrings& operator=(const TListBoxStrings&) = delete;

    int Count() const;
    std::string Get(int index) const;
    void* Object(int index) const;
    // Replaces the text and keeps the item's data word and the current row.
    void Put(int index, const std::string& text);
    void PutObject(int index, void* object);
    // Both return the new item's index (a sorted list places it by its text).
    int Add(const std::string& text, void* object = nullptr);
    int Insert(int index, const std::string& text, void* object = nullptr);
    void Delete(int index);
    void Clear();
    // Redrawing is off between the two; the end refreshes the control.
    void BeginUpdate();
    void EndUpdate();
    void Assign(const std::vector<std::string>& lines);
    std::vector<std::string> Texts() const;

private:
    HWND Hwnd() const;
    TCustomDrawListBox& box_;
};

class TCustomDrawListBox : public zforms::TControl {
public:
    struct TArgs {
        int Left = 0, Top = 0, Width = 121, Height = 97;
        TListBoxStyle Style = lbStandard;
        int ItemHeight = 16;
        bool MultiSelect = false;
        bool ExtendedSelect = true;
        bool IntegralHeight = false;
        bool Sorted = false;
        int Columns = 0;
        int TabWidth = 0;
        TBorderStyle BorderStyle = bsSingle;
        bool TotalCtrlOverDraw = true;
        bool OverKeyDown = true;
        bool MoveSense = true;  // used by TDrawBox
        bool Visible = true;
    };
    TCustomDrawListBox(zforms::TForm& parent, const TArgs& args);
    ~TCustomDrawListBox() override;

    TListBoxStrings& Items() { return items_; }
    const TListBoxStrings& Items() const { return items_; }

    // Each setter of a window style re-creates the window when the value changes.
    TListBoxStyle Style() const { return style_; }
    void SetStyle(TListBoxStyle style);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool on);
    bool ExtendedSelect() const { return extendedSelect_; }
    void SetExtendedSelect(bool on);
    bool IntegralHeight() const { return integralHeight_; }
    void SetIntegralHeight(bool on);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    // Values of 0 or below are ignored.
    int ItemHeight() const { return itemHeight_; }
    void SetItemHeight(int height);
    // Negative values become 0.
    int TabWidth() const { return tabWidth_; }
    void SetTabWidth(int width);
    // Between two non-zero values only the column width changes.
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    // The row height the window uses: a standard list measures its own rows.
    int ActualItemHeight() const;

    // With it on, showing and hiding leave the screen as it is.
    bool TotalCtrlOverDraw = true;
    bool OverKeyDown = true;
    void SetVisible(bool visible) override;

    // The current row; -1 for none. Setting it on a multiple-selection list
    // changes nothing (the window ignores the request).
    int CurrentIndex() const;
    void SetCurrentIndex(int index);
    int FirstVisibleIndex() const;
    void SetFirstVisibleIndex(int index);
    bool IsSelected(int index) const;
    void SetSelected(int index, bool selected);
    // The number of selected rows of a multiple-selection list (a single-selection
    // list answers -1, as its window does).
    int SelectedCount() const;
    // -1 outside the client area; the row under the point; below the last row
    // -1 when existingOnly, else the item count.
    int ItemAtPoint(POINT point, bool existingOnly) const;

    // The device context of the row being drawn, with the control's font and
    // the window colours; valid only inside OnDrawItem.
    HDC Canvas() const { return canvas_; }

    std::function<void(TCustomDrawListBox& sender, int index, const RECT& rect, TOwnerDrawState state)> OnDrawItem;
    std::function<void(TCustomDrawListBox& sender, int index, int& height)> OnMeasureItem;
    std::function<void(TCustomDrawListBox& sender)> OnClick;
    std::function<void(TCustomDrawListBox& sender)> OnDblClick;
    // A handler that sets the key to 0 consumes it.
    std::function<void(TCustomDrawListBox& sender, WORD& key, TShiftState shift)> OnKeyDown;
    std::function<void(TCustomDrawListBox& sender, WORD& key, TShiftState shift)> OnKeyUp;
    // Opened by a right click or the menu key.
    zforms::TPopupMenu* PopupMenu = nullptr;

    void OnCommand(WORD code) override;
    bool OnOwnerItem(UINT msg, LPARAM lp, LRESULT& result) override;

protected:
    virtual void DrawItem(int index, const RECT& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    // The subclass's message switch; returns true when the message was handled.
    virtual bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    DWORD WindowStyle() const;
    DWORD WindowExStyle() const;
    void SetUpWindow();
    void RecreateWnd();
    void UpdateColumnWidth();
    void PaintInto(HDC dc);
    bool KeyDown(WPARAM wp, LPARAM lp, LRESULT& result);

    TListBoxStrings items_;
    TListBoxStyle style_;
    int itemHeight_;
    bool multiSelect_, extendedSelect_, integralHeight_, sorted_;
    int columns_, tabWidth_;
    TBorderStyle borderStyle_;
    HDC canvas_ = nullptr;
    // Carried across a re-creation of the window.
    struct TSavedItem {
        std::string Text;
        LRESULT Data;
    };
    std::vector<TSavedItem> saved_;
    bool hasSaved_ = false;
    int savedTop_ = 0, savedCurrent_ = -1;
};

class TDrawBox : public TCustomDrawListBox {
public:
    TDrawBox(zforms::TForm& parent, const TArgs& args);
    // The current row follows the pointer; off, the pointer changes nothing.
    bool MoveSense = true;
    // Raised for every move to a new position over an item.
    std::function<void(TDrawBox& sender)> OnMouseRun;

protected:
    bool HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;

private:
    int lastX_ = 0, lastY_ = 0;
};

} // namespace zcontrols
