/*
 * Implements an owner-drawn list box control and the string list that fronts its rows.
 * TListBoxStrings reads and writes the rows through messages, converting between narrow strings
 * and the control's wide text, and throws on bad indexes. TCustomDrawListBox creates the window
 * from its settings and subclasses it so keys, context menus, sizing and paint-into-DC requests go
 * through HandleMessage. It draws rows through OnDrawItem or a plain text fallback. Settings the
 * window cannot take in place rebuild it through RecreateWnd, which saves the rows and lets
 * SetUpWindow restore them. TDrawBox adds tracking that moves the current row with the mouse.
 */
#include "DrawListBox.h"

#include <commctrl.h>

#include <algorithm>

#include "WinText.h"

namespace zcontrols {
namespace {

// The subclass id used when hooking and unhooking SubclassProc; it must match in every call.
constexpr UINT_PTR kSubclassId = 1;

// Throws the list's error type naming the index: index 7 gives "List index out of bounds (7)".
[[noreturn]] void ListIndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(hwnd, msg, wp, lp); }

// LBS_HASSTRINGS is always set, so the control keeps each row's text even when owner-drawn; Get
// and the default drawing rely on that.
DWORD StyleOf(TListBoxStyle style, bool multi, bool extended, bool integral, bool sorted, int columns, int tabWidth) {
    DWORD s = WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
    if (style == lbOwnerDrawFixed) s |= LBS_OWNERDRAWFIXED;
    if (style == lbOwnerDrawVariable) s |= LBS_OWNERDRAWVARIABLE;
    if (sorted) s |= LBS_SORT;
    // The extended choice matters only when multi is set.
    if (multi) s |= extended ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (!integral) s |= LBS_NOINTEGRALHEIGHT;
    if (columns != 0) s |= LBS_MULTICOLUMN;
    if (tabWidth != 0) s |= LBS_USETABSTOPS;
    return s;
}

// Only a single border gives the sunken client edge; any other style has none.
DWORD ExStyleOf(TBorderStyle border) { return border == bsSingle ? WS_EX_CLIENTEDGE : 0; }

// The control's font and the window colours on a device context for one
// drawing; everything is put back when it ends.
class TCanvasScope {
public:
    // SaveDC runs before anything is selected, so RestoreDC in the destructor undoes the font,
    // brush, colours and mode in one step. canvas_ points at the DC only for the scope's lifetime,
    // so drawing through it belongs inside the scope.
    TCanvasScope(HDC dc, HWND control, HDC& canvas) : dc_(dc), canvas_(canvas), saved_(SaveDC(dc)) {
        if (auto font = reinterpret_cast<HFONT>(Send(control, WM_GETFONT))) SelectObject(dc, font);
        SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetBkMode(dc, OPAQUE);
        canvas_ = dc;
    }
    ~TCanvasScope() {
        canvas_ = nullptr;
        RestoreDC(dc_, saved_);
    }
    TCanvasScope(const TCanvasScope&) = delete;
    TCanvasScope& operator=(const TCanvasScope&) = delete;

private:
    HDC dc_;
    HDC& canvas_;
    int saved_;
};

// Shift and Ctrl come from the current key state, whose high bit, and so a negative value, means
// down. Alt comes from bit 29 of the key message's data.
TShiftState ShiftOf(LPARAM keyData) {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    if (keyData & (1 << 29)) s |= ssAlt;
    return s;
}

} // namespace

// ---- items ----

HWND TListBoxStrings::Hwnd() const { return box_.Handle(); }

int TListBoxStrings::Count() const { return static_cast<int>(Send(Hwnd(), LB_GETCOUNT)); }

// Asks for the length first and sizes the buffer one wider for the terminator. The text is then
// trimmed to the count actually copied. An index out of range throws from either query.
std::string TListBoxStrings::Get(int index) const {
    const LRESULT len = Send(Hwnd(), LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (len == LB_ERR) ListIndexError(index);
    std::wstring buffer(static_cast<std::size_t>(len) + 1, L'\0');
    const LRESULT got = Send(Hwnd(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    if (got == LB_ERR) ListIndexError(index);
    buffer.resize(static_cast<std::size_t>(got));
    return zwin::NarrowLossy(buffer);
}

void* TListBoxStrings::Object(int index) const {
    const LRESULT data = Send(Hwnd(), LB_GETITEMDATA, static_cast<WPARAM>(index));
    if (data == LB_ERR) ListIndexError(index);
    return reinterpret_cast<void*>(data);
}

// The list box has no message that changes a row's text, so the row is deleted and reinserted. Its
// item data is carried over and the current index put back, since the deletion can move it.
void TListBoxStrings::Put(int index, const std::string& text) {
    const int current = box_.CurrentIndex();
    void* data = Object(index);
    Delete(index);
    Insert(index, text, data);
    box_.SetCurrentIndex(current);
}

void TListBoxStrings::PutObject(int index, void* object) {
    if (Send(Hwnd(), LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object)) == LB_ERR)
        ListIndexError(index);
}

// LB_ADDSTRING returns where the row landed, which in a sorted list is not the end, so the data is
// attached to that index. LB_ERR and LB_ERRSPACE are both negative and become EOutOfResources.
int TListBoxStrings::Add(const std::string& text, void* object) {
    const LRESULT at = Send(Hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(zwin::Widen(text).c_str()));
    if (at < 0) throw EOutOfResources("Unable to insert a line");
    if (object) PutObject(static_cast<int>(at), object);
    return static_cast<int>(at);
}

// An index of -1 appends. Unlike Add, the row stays at the given index even in a sorted list.
int TListBoxStrings::Insert(int index, const std::string& text, void* object) {
    const LRESULT at = Send(Hwnd(), LB_INSERTSTRING, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(zwin::Widen(text).c_str()));
    if (at < 0) throw EOutOfResources("Unable to insert a line");
    if (object) PutObject(static_cast<int>(at), object);
    return static_cast<int>(at);
}

// The result is not checked, so a bad index throws nothing here, unlike Get or PutObject.
void TListBoxStrings::Delete(int index) { Send(Hwnd(), LB_DELETESTRING, static_cast<WPARAM>(index)); }
void TListBoxStrings::Clear() { Send(Hwnd(), LB_RESETCONTENT); }

// Calls are not counted: one EndUpdate turns drawing back on however many BeginUpdate calls came
// before.
void TListBoxStrings::BeginUpdate() { Send(Hwnd(), WM_SETREDRAW, FALSE); }

void TListBoxStrings::EndUpdate() {
    // Turning redraw back on does not repaint by itself, so the whole client area is invalidated
    // and painted at once.
    Send(Hwnd(), WM_SETREDRAW, TRUE);
    InvalidateRect(Hwnd(), nullptr, TRUE);
    UpdateWindow(Hwnd());
}

void TListBoxStrings::Assign(const std::vector<std::string>& lines) {
    BeginUpdate();
    // EndUpdate runs on both paths, so a throwing Add cannot leave the list frozen. The exception
    // still reaches the caller, and the rows added so far stay in the list.
    try {
        Clear();
        for (const std::string& line : lines) Add(line);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::vector<std::string> TListBoxStrings::Texts() const {
    std::vector<std::string> out;
    const int n = Count();
    for (int i = 0; i < n; ++i) out.push_back(Get(i));
    return out;
}

// ---- the control ----

TCustomDrawListBox::TCustomDrawListBox(zforms::TForm& parent, const TArgs& a)
    : TControl(parent, {L"LISTBOX", "", a.Left, a.Top, a.Width, a.Height,
                        StyleOf(a.Style, a.MultiSelect, a.ExtendedSelect, a.IntegralHeight, a.Sorted, a.Columns,
                                std::max(0, a.TabWidth)),
                        ExStyleOf(a.BorderStyle)}),
      TotalCtrlOverDraw(a.TotalCtrlOverDraw),
      OverKeyDown(a.OverKeyDown),
      items_(*this),
      style_(a.Style),
      itemHeight_(a.ItemHeight > 0 ? a.ItemHeight : 16),
      multiSelect_(a.MultiSelect),
      extendedSelect_(a.ExtendedSelect),
      integralHeight_(a.IntegralHeight),
      sorted_(a.Sorted),
      columns_(std::max(0, a.Columns)),
      tabWidth_(std::max(0, a.TabWidth)),
      borderStyle_(a.BorderStyle) {
    // The values above are already normalised: a non-positive item height becomes 16, and negative
    // columns or tab width become 0. SetUpWindow hooks the subclass and applies them to the
    // window.
    SetUpWindow();
    if (!a.Visible) ShowWindow(hwnd_, SW_HIDE);
}

TCustomDrawListBox::~TCustomDrawListBox() {
    // The window outlives this object until its form goes.
    if (hwnd_) RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
}

// Rebuilds the style from the stored settings, so RecreateWnd creates the new window with whatever
// a setter has just changed.
DWORD TCustomDrawListBox::WindowStyle() const {
    return StyleOf(style_, multiSelect_, extendedSelect_, integralHeight_, sorted_, columns_, tabWidth_);
}

DWORD TCustomDrawListBox::WindowExStyle() const { return ExStyleOf(borderStyle_); }

void TCustomDrawListBox::SetUpWindow() {
    // The subclass carries this pointer and is installed again on every window RecreateWnd
    // creates.
    SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    // The fixed row height is asked for while the window is being created,
    // before the form knows the control: set it now.
    if (style_ == lbOwnerDrawFixed) Send(hwnd_, LB_SETITEMHEIGHT, 0, itemHeight_);
    // A single tab stop value gives evenly spaced stops every tabWidth_ dialog units.
    if (tabWidth_ != 0) {
        INT stops = tabWidth_;
        Send(hwnd_, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stops));
    }
    UpdateColumnWidth();
    // Rows are restored only after a rebuild has saved some; an empty list saves nothing.
    if (!hasSaved_) return;
    for (const TSavedItem& item : saved_) {
        // Rows are re-added in saved order. With LBS_SORT they land sorted, and each row's data
        // follows its new index.
        const LRESULT at = Send(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(zwin::Widen(item.Text).c_str()));
        if (at >= 0) Send(hwnd_, LB_SETITEMDATA, static_cast<WPARAM>(at), item.Data);
    }
    SetFirstVisibleIndex(savedTop_);
    // A multiple-selection list ignores a current-row request; its current
    // row is the caret.
    if (multiSelect_) Send(hwnd_, LB_SETCARETINDEX, static_cast<WPARAM>(savedCurrent_), FALSE);
    else SetCurrentIndex(savedCurrent_);
    // The saved rows are dropped once they are in the window, so a later SetUpWindow cannot add
    // them twice.
    saved_.clear();
    hasSaved_ = false;
}

// Captures what the style bits cannot recreate: the position, visibility, focus, font and
// tab-order neighbour, and, when there are rows, their texts, data, top row and current row.
void TCustomDrawListBox::RecreateWnd() {
    HWND old = hwnd_;
    HWND parent = GetParent(old);
    HWND previous = GetWindow(old, GW_HWNDPREV);
    RECT r{};
    GetWindowRect(old, &r);
    // Screen coordinates of both corners are mapped into the parent's client space, where
    // CreateWindowExW places a child.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    const bool visible = (GetWindowLongPtrW(old, GWL_STYLE) & WS_VISIBLE) != 0;
    const bool focused = GetFocus() == old;
    const auto font = reinterpret_cast<HFONT>(Send(old, WM_GETFONT));

    const int count = items_.Count();
    if (count > 0) {
        saved_.clear();
        for (int i = 0; i < count; ++i) saved_.push_back({items_.Get(i), Send(old, LB_GETITEMDATA, static_cast<WPARAM>(i))});
        savedTop_ = FirstVisibleIndex();
        savedCurrent_ = CurrentIndex();
        hasSaved_ = true;
    }
    // The form stops routing to this control before the old handle dies and registers it again
    // once the new handle exists.
    form_.Unregister(this);
    DestroyWindow(old);
    // The same control id is passed, so the parent's messages from the new window carry the id it
    // had before.
    hwnd_ = CreateWindowExW(WindowExStyle(), L"LISTBOX", L"", WS_CHILD | (visible ? WS_VISIBLE : 0) | WindowStyle(),
                            r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), form_.App().Instance(), nullptr);
    // FALSE: the font is set without a repaint while the window is still being set up.
    Send(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Back to its place in the tab order.
    SetWindowPos(hwnd_, previous ? previous : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    form_.Register(this);
    // SetUpWindow hooks the new window and restores the saved rows, top row and current row.
    SetUpWindow();
    if (focused) SetFocus(hwnd_);
}

void TCustomDrawListBox::UpdateColumnWidth() {
    const int width = Width();
    // Example: width 200 and 3 columns gives (200 + 3 - 3) / 3 = 66 pixels per column; width 100
    // and 2 columns gives 49. Nothing is sent without columns or before the control has a width.
    if (columns_ > 0 && width > 0) Send(hwnd_, LB_SETCOLUMNWIDTH, static_cast<WPARAM>((width + columns_ - 3) / columns_));
}

void TCustomDrawListBox::SetStyle(TListBoxStyle style) {
    // Each setter whose change needs new style bits rebuilds the window and keeps the rows; an
    // equal value does nothing.
    if (style == style_) return;
    style_ = style;
    RecreateWnd();
}

void TCustomDrawListBox::SetMultiSelect(bool on) {
    if (on == multiSelect_) return;
    multiSelect_ = on;
    RecreateWnd();
}

void TCustomDrawListBox::SetExtendedSelect(bool on) {
    if (on == extendedSelect_) return;
    extendedSelect_ = on;
    RecreateWnd();
}

void TCustomDrawListBox::SetIntegralHeight(bool on) {
    if (on == integralHeight_) return;
    integralHeight_ = on;
    RecreateWnd();
}

void TCustomDrawListBox::SetSorted(bool on) {
    if (on == sorted_) return;
    sorted_ = on;
    RecreateWnd();
}

void TCustomDrawListBox::SetBorderStyle(TBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    RecreateWnd();
}

void TCustomDrawListBox::SetItemHeight(int height) {
    // Non-positive heights are ignored, so the stored height stays above zero.
    if (height <= 0 || height == itemHeight_) return;
    itemHeight_ = height;
    RecreateWnd();
}

void TCustomDrawListBox::SetTabWidth(int width) {
    // A negative width counts as 0, which drops LBS_USETABSTOPS on the rebuild.
    if (width < 0) width = 0;
    if (width == tabWidth_) return;
    tabWidth_ = width;
    RecreateWnd();
}

void TCustomDrawListBox::SetColumns(int columns) {
    if (columns < 0) columns = 0;
    if (columns == columns_) return;
    // Only a switch between zero and non-zero changes LBS_MULTICOLUMN and needs a new window.
    // Going from 2 to 3 columns only resizes them.
    const bool styleChanges = (columns == 0) != (columns_ == 0);
    columns_ = columns;
    if (styleChanges) RecreateWnd();
    else UpdateColumnWidth();
}

int TCustomDrawListBox::ActualItemHeight() const {
    // A standard list box picks its own row height from its font, so the control is asked. The
    // owner-drawn styles use the stored height.
    if (style_ == lbStandard && hwnd_) {
        const LRESULT h = Send(hwnd_, LB_GETITEMHEIGHT, 0);
        if (h != LB_ERR) return static_cast<int>(h);
    }
    return itemHeight_;
}

void TCustomDrawListBox::SetVisible(bool visible) {
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // With TotalCtrlOverDraw, showing or hiding does no redraw.
    if (TotalCtrlOverDraw) flags |= SWP_NOREDRAW;
    SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, flags);
}

int TCustomDrawListBox::CurrentIndex() const {
    // In a multiple-selection list the caret serves as the current row.
    return static_cast<int>(Send(hwnd_, multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL));
}

void TCustomDrawListBox::SetCurrentIndex(int index) {
    // Nothing is sent when the row is already current; -1 clears the selection.
    if (CurrentIndex() != index) Send(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index));
}

int TCustomDrawListBox::FirstVisibleIndex() const { return static_cast<int>(Send(hwnd_, LB_GETTOPINDEX)); }

void TCustomDrawListBox::SetFirstVisibleIndex(int index) {
    if (FirstVisibleIndex() != index) Send(hwnd_, LB_SETTOPINDEX, static_cast<WPARAM>(index));
}

bool TCustomDrawListBox::IsSelected(int index) const {
    const LRESULT r = Send(hwnd_, LB_GETSEL, static_cast<WPARAM>(index));
    if (r == LB_ERR) ListIndexError(index);
    return r != 0;
}

void TCustomDrawListBox::SetSelected(int index, bool selected) {
    // A single-selection list selects by making a row current. Deselecting clears the selection
    // only if that row is current; otherwise nothing changes.
    if (multiSelect_) {
        if (Send(hwnd_, LB_SETSEL, selected, static_cast<LPARAM>(index)) == LB_ERR) ListIndexError(index);
    } else if (selected) {
        SetCurrentIndex(index);
    } else if (CurrentIndex() == index) {
        SetCurrentIndex(-1);
    }
}

// A single-selection list reports LB_ERR, -1, here.
int TCustomDrawListBox::SelectedCount() const { return static_cast<int>(Send(hwnd_, LB_GETSELCOUNT)); }

// Scans rows from the top visible one until a row's rectangle holds the point. A point outside the
// client area gives -1. A point inside it but below the last row gives -1 when existingOnly is
// set, or else Count(), the index a new row would take.
int TCustomDrawListBox::ItemAtPoint(POINT point, bool existingOnly) const {
    RECT client{};
    GetClientRect(hwnd_, &client);
    if (!PtInRect(&client, point)) return -1;
    const int count = items_.Count();
    for (int i = FirstVisibleIndex(); i < count; ++i) {
        RECT r{};
        if (Send(hwnd_, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) != LB_ERR &&
            PtInRect(&r, point))
            return i;
    }
    return existingOnly ? -1 : count;
}

void TCustomDrawListBox::DrawItem(int index, const RECT& rect, TOwnerDrawState state) {
    // A handler replaces the default drawing completely. The default fills with the window colour
    // and writes the text 2 pixels in on canvas_, so it runs only inside a TCanvasScope.
    if (OnDrawItem) {
        OnDrawItem(*this, index, rect, state);
        return;
    }
    FillRect(canvas_, &rect, GetSysColorBrush(COLOR_WINDOW));
    if (index < items_.Count()) {
        const std::wstring text = zwin::Widen(items_.Get(index));
        TextOutW(canvas_, rect.left + 2, rect.top, text.c_str(), static_cast<int>(text.size()));
    }
}

void TCustomDrawListBox::MeasureItem(int index, int& height) {
    // Without a handler, the height passed in is kept.
    if (OnMeasureItem) OnMeasureItem(*this, index, height);
}

bool TCustomDrawListBox::OnOwnerItem(UINT msg, LPARAM lp, LRESULT& result) {
    // Heights are answered for every style: the stored height, or the handler's for variable rows.
    // A variable-row handler that sets 30 for row 2 makes that row 30 pixels high.
    if (msg == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        int height = itemHeight_;
        if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<int>(mis->itemID), height);
        mis->itemHeight = static_cast<UINT>(height);
        result = TRUE;
        return true;
    }
    // A standard list box draws its own rows.
    if (msg != WM_DRAWITEM || style_ == lbStandard) return false;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
    TCanvasScope scope(dis->hDC, hwnd_, canvas_);
    // No highlight and no focus frame: the program shows them from the state bits.
    if (static_cast<int>(dis->itemID) < 0) FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush(COLOR_WINDOW));
    else DrawItem(static_cast<int>(dis->itemID), dis->rcItem, static_cast<TOwnerDrawState>(dis->itemState & 0xFF));
    result = TRUE;
    return true;
}

// Lays the rows out here, from the top visible one, adding each height to y until the client
// bottom is reached. The state is always 0, so no selection or focus shows. A fresh scope per row
// resets the DC between rows.
void TCustomDrawListBox::PaintInto(HDC dc) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int count = items_.Count();
    // i >= 0 stops at once if the top-index query failed and returned LB_ERR.
    for (int i = FirstVisibleIndex(), y = 0; i >= 0 && i < count && y < client.bottom; ++i) {
        int height = itemHeight_;
        if (style_ == lbOwnerDrawVariable) MeasureItem(i, height);
        const RECT r{0, y, client.right, y + height};
        TCanvasScope scope(dc, hwnd_, canvas_);
        DrawItem(i, r, 0);
        y += height;
    }
}

void TCustomDrawListBox::OnCommand(WORD code) {
    // Selection changes raise OnClick, including changes made from the keyboard; double clicks
    // raise OnDblClick.
    if (code == LBN_SELCHANGE && OnClick) OnClick(*this);
    if (code == LBN_DBLCLK && OnDblClick) OnDblClick(*this);
}

bool TCustomDrawListBox::KeyDown(WPARAM wp, LPARAM lp, LRESULT& result) {
    // Handlers get key by reference. Setting it to 0 swallows the key, and any other value they
    // leave is what the control receives.
    WORD key = static_cast<WORD>(wp);
    const TShiftState shift = ShiftOf(lp);
    result = 0;
    // The early call comes before anything else sees the key; the ordinary
    // one follows, so a handler that leaves the key runs twice.
    if (OverKeyDown && OnKeyDown) {
        OnKeyDown(*this, key, shift);
        if (key == 0) return true;
    }
    if (OnKeyDown) {
        OnKeyDown(*this, key, shift);
        if (key == 0) return true;
    }
    result = DefaultHandler(WM_KEYDOWN, key, lp);
    return true;
}

LRESULT TCustomDrawListBox::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) { return DefSubclassProc(hwnd_, msg, wp, lp); }

bool TCustomDrawListBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_KEYDOWN: return KeyDown(wp, lp, result);
    case WM_KEYUP: {
        // Without a handler, the key goes down the normal path untouched; a handler that sets it
        // to 0 keeps it from the control.
        if (!OnKeyUp) return false;
        WORD key = static_cast<WORD>(wp);
        OnKeyUp(*this, key, ShiftOf(lp));
        result = key == 0 ? 0 : DefaultHandler(msg, key, lp);
        return true;
    }
    case WM_PAINT:
        // A paint request with its own device context (drawing the control
        // into another surface): the rows from the top one down, without state.
        if (!wp) return false;
        PaintInto(reinterpret_cast<HDC>(wp));
        result = 0;
        return true;
    case WM_SIZE:
        // The control resizes first, then the column width is recalculated from the new width.
        result = DefaultHandler(msg, wp, lp);
        UpdateColumnWidth();
        return true;
    case WM_CONTEXTMENU: {
        if (!PopupMenu) return false;
        // The casts keep negative coordinates, which occur on monitors to the left of or above the
        // primary one.
        POINT pt{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        // lp -1 means the menu was asked for from the keyboard; the menu then opens at the
        // control's top-left corner in screen coordinates.
        if (lp == -1) {
            pt = POINT{0, 0};
            ClientToScreen(hwnd_, &pt);
        }
        PopupMenu->Popup(hwnd_, pt.x, pt.y);
        result = 0;
        return true;
    }
    default: return false;
    }
}

LRESULT CALLBACK TCustomDrawListBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                                  DWORD_PTR data) {
    auto* self = reinterpret_cast<TCustomDrawListBox*>(data);
    // The subclass is removed on the last message the window gets, and self is not used for it.
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, SubclassProc, kSubclassId);
        return DefSubclassProc(hwnd, msg, wp, lp);
    }
    // No exception may cross back into the system.
    try {
        LRESULT result = 0;
        if (self->HandleMessage(msg, wp, lp, result)) return result;
    } catch (...) {
        // A handler exception ends handling with result 0, and the default procedure is not called
        // for that message.
        return 0;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// ---- TDrawBox ----

TDrawBox::TDrawBox(zforms::TForm& parent, const TArgs& args) : TCustomDrawListBox(parent, args), MoveSense(args.MoveSense) {}

bool TDrawBox::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    if (msg != WM_MOUSEMOVE) return TCustomDrawListBox::HandleMessage(msg, wp, lp, result);
    // The move stops here: the list box's own tracking does not see it.
    result = 0;
    // With MoveSense off, or a row height of 0, moves are swallowed without effect; the height is
    // also the divisor below.
    if (!MoveSense || ItemHeight() == 0) return true;
    const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    // A move to the last seen point changes nothing and is skipped.
    if (x == lastX_ && y == lastY_) return true;
    lastX_ = x;
    lastY_ = y;
    // The row comes from one uniform height: top row 10, row height 16 and y = 40 give row 10 + 2
    // = 12.
    const int row = FirstVisibleIndex() + y / ItemHeight();
    // Over the empty area below the last row, nothing changes.
    if (row < 0 || row >= Items().Count()) return true;
    // The current row follows the pointer and OnMouseRun reports it. LB_SETCURSEL sends no
    // selection-change notification, so OnClick does not fire.
    SetCurrentIndex(row);
    if (OnMouseRun) OnMouseRun(*this);
    return true;
}

} // namespace zcontrols
