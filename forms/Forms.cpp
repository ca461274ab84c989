/*
 * Wraps Win32 windows in a small set of form and control classes that trade UTF-8 text, widened at
 * each call. TApplication owns the message loop and passes keyboard messages for root windows of
 * the form class through IsDialogMessageW, so Tab, Enter and Esc work as in a dialog. TForm
 * creates one top-level window, keeps its own pointer in the window's user data and installs its
 * own window procedure. It also holds a map from child window handles to the TControl objects that
 * register themselves on construction. WM_COMMAND, WM_NOTIFY and owner-draw messages reach a
 * control through that map. ShowModal disables the thread's other windows and runs a nested loop
 * until a modal result is set or the application terminates.
 */
#include "Forms.h"

#include <algorithm>
#include <exception>

#include "Formats.h"
#include "WinText.h"

namespace zforms {
namespace {

// The one class name used by RegisterFormClass, by every TForm window and by IsOurForm, which uses
// it to tell forms apart from other top-level windows.
constexpr wchar_t kFormClass[] = L"ZFormWindow";

// Dispatch calls this so that dialog-style key handling applies only to root windows of the form
// class.
bool IsOurForm(HWND hwnd) {
    wchar_t name[32] = {};
    GetClassNameW(hwnd, name, 32);
    return wcscmp(name, kFormClass) == 0;
}

// Any other value, Default included, gives the arrow.
HCURSOR CursorHandle(TCursor c) {
    switch (c) {
    case TCursor::AppStart: return LoadCursorW(nullptr, IDC_APPSTARTING);
    case TCursor::HourGlass: return LoadCursorW(nullptr, IDC_WAIT);
    default: return LoadCursorW(nullptr, IDC_ARROW);
    }
}

void RegisterFormClass(HINSTANCE instance) {
    static bool done = false;
    // Every TApplication constructor calls this; the static flag keeps it to one registration per
    // process.
    if (done) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The Win32 convention for a system colour used as a class brush: the colour index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    // Icon resource 1 of the program when it exists, otherwise the stock application icon.
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    RegisterClassExW(&wc);
    done = true;
}

// The origin that centres `size` on `screen`; 0 when it does not fit.
int CentredOrigin(int size, int screen) { return std::max(0, (screen - size) / 2); }

} // namespace

// Every text that crosses into or out of a window goes through these two conversions.
std::wstring Wide(const std::string& text) { return zwin::Widen(text); }
std::string Narrow(const std::wstring& text) { return zwin::NarrowLossy(text); }

namespace {
// A result of 0 (failure, which includes a value too long for the 16-character buffer) or 1 (only
// the terminator, so an empty value) gives the fallback.
std::string LocaleText(LCTYPE type, const char* fallback) {
    wchar_t buffer[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 16) <= 1) return fallback;
    return Narrow(buffer);
}
} // namespace

std::string FormatN(double value, int decimals) {
    // Built from the locale's separators: the system's own number formatting
    // under Wine mis-groups long numbers. They are read once per program.
    static const std::string thousands = LocaleText(LOCALE_STHOUSAND, ",");
    static const std::string decimal = LocaleText(LOCALE_SDECIMAL, ".");
    return zpkg::FormatNumber(value, decimals, thousands, decimal);
}

// ---- application ----

TApplication::TApplication(HINSTANCE instance) : instance_(instance) {
    // The common control classes must be registered before any progress bar or similar control
    // window is created, so this happens before any form exists.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterFormClass(instance);
}

// Returns false only for WM_QUIT, which it records in terminated_ without dispatching.
bool TApplication::Dispatch(MSG& msg) {
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return false;
    }
    // Tab, Enter and Esc move and press as in a dialog.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // When IsDialogMessageW handles a navigation key it has consumed the message, so it is neither
    // translated nor dispatched again.
    if (root && IsOurForm(root) && IsDialogMessageW(root, &msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

// GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop, so Dispatch never sees
// WM_QUIT here.
void TApplication::Run() {
    MSG msg;
    while (!terminated_) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            terminated_ = true;
            break;
        }
        Dispatch(msg);
    }
}

// Posts only on the first call, so repeated calls do not queue several WM_QUIT messages. The flag
// is set at once, so Run and ShowModal stop at their next check.
void TApplication::Terminate() {
    if (!terminated_) PostQuitMessage(0);
    terminated_ = true;
}

// Drains the queue without blocking. A WM_QUIT found here is posted again so that the outer
// GetMessageW loop sees it too and stops.
void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            PostQuitMessage(0);
            break;
        }
        Dispatch(msg);
    }
}

// Pumps messages until `signal` is set and returns true then, or false if the wait ends any other
// way. A WM_QUIT is held back, keeping its exit code, and is posted again only after the loop
// ends.
bool TApplication::ProcessMessagesUntil(HANDLE signal) {
    bool quit = false;
    WPARAM quitCode = 0;
    bool signalled = false;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Posting it again at once would wake the wait below at once, for ever.
            if (msg.message == WM_QUIT) {
                terminated_ = true;
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            Dispatch(msg);
        }
        // MWMO_INPUTAVAILABLE: wake for anything queued, not only for what
        // arrived since the last look (MsgWaitForMultipleObjectsEx).
        DWORD r = MsgWaitForMultipleObjectsEx(1, &signal, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // WAIT_OBJECT_0 + 1 means input is waiting: go round and drain it.
        if (r == WAIT_OBJECT_0) {
            signalled = true;
            break;
        }
        // WAIT_FAILED or any other result ends the wait with false.
        if (r != WAIT_OBJECT_0 + 1) break;
    }
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    return signalled;
}

// cursor_ is kept so that the form's WM_SETCURSOR handling goes on showing it over the client area
// after the mouse moves.
void TApplication::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    ::SetCursor(CursorHandle(cursor));
}

// ---- controls ----

TControl::TControl(TForm& parent, const TCreateArgs& a) : form_(parent) {
    // The form's id becomes the child's control id. DM_GETDEFID and the WM_MEASUREITEM lookup both
    // rely on it.
    id_ = parent.NextControlId();
    hwnd_ = CreateWindowExW(a.ExStyle, a.ClassName, Wide(a.Text).c_str(), WS_CHILD | WS_VISIBLE | a.Style, a.Left,
                            a.Top, a.Width, a.Height, parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                            parent.App().Instance(), nullptr);
    // No redraw is requested, since the window has only just been created.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(parent.Font()), FALSE);
    // After registering, the form routes this window's commands and notifications to the control.
    parent.Register(this);
}

// Only unregisters. The child window stays until Destroy is called or the form's window is
// destroyed, which destroys its children.
TControl::~TControl() { form_.Unregister(this); }

void TControl::SetBounds(int left, int top, int width, int height) {
    MoveWindow(hwnd_, left, top, width, height, TRUE);
}

namespace {
// The window rectangle is in screen coordinates; mapping both corner points gives the position in
// the parent's client area.
RECT ChildRect(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
} // namespace

// Position and size are read from the window on each call, never cached.
int TControl::Left() const { return ChildRect(hwnd_).left; }
int TControl::Top() const { return ChildRect(hwnd_).top; }
int TControl::Width() const {
    RECT r = ChildRect(hwnd_);
    return r.right - r.left;
}
int TControl::Height() const {
    RECT r = ChildRect(hwnd_);
    return r.bottom - r.top;
}
void TControl::SetVisible(bool visible) { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
bool TControl::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
void TControl::SetEnabled(bool enabled) { EnableWindow(hwnd_, enabled); }
bool TControl::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }
void TControl::SetText(const std::string& text) {
    SetWindowTextW(hwnd_, Wide(text).c_str());
    // The window text may now differ from the SetTextOnce cache, so the next SetTextOnce must
    // write even if its text is the same.
    hasLastText_ = false;
}

void TControl::SetTextOnce(const std::string& text) {
    // Skips the window call when this method last wrote this same text, as happens with a status
    // line set again and again.
    if (hasLastText_ && text == lastText_) return;
    SetWindowTextW(hwnd_, Wide(text).c_str());
    lastText_ = text;
    hasLastText_ = true;
}

std::string TControl::Text() const {
    int len = GetWindowTextLengthW(hwnd_);
    // One more character for the terminator. The resize trims to the count actually copied, which
    // can be shorter if the text changed in between.
    std::wstring buffer(static_cast<std::size_t>(len) + 1, L'\0');
    len = GetWindowTextW(hwnd_, buffer.data(), len + 1);
    buffer.resize(static_cast<std::size_t>(len));
    return Narrow(buffer);
}

void TControl::Destroy() {
    // Unregistered first, so the form no longer routes messages for this handle. hwnd_ is then
    // nulled, so a second Destroy does nothing to any window.
    form_.Unregister(this);
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

TLabel::TLabel(TForm& parent, int left, int top, const std::string& text, DWORD extraStyle)
    : TControl(parent, {L"STATIC", text, left, top, 10, 13, SS_LEFTNOWORDWRAP | extraStyle}) {
    // The 10×13 size given above is only a placeholder until this measurement.
    AutoSize();
}

void TLabel::SetCaption(const std::string& text) {
    // Empty text always passes, so AutoSize runs and shrinks the label to zero width.
    if (text == caption_ && !text.empty()) return;
    caption_ = text;
    SetText(text);
    AutoSize();
}

void TLabel::AutoSize() {
    // With no caption set yet (the constructor's text is not stored in caption_), the window's own
    // text is measured.
    const std::string text = caption_.empty() ? Text() : caption_;
    // Measured on the form's own memory DC: no round trip to the window system.
    const SIZE size = form_.MeasureText(text.empty() ? " " : text);
    // A little room to spare: the control's own drawing may need a pixel or two more.
    const int width = text.empty() ? 0 : size.cx + 2;
    // A label only grows while it is shown over and over (a progress line):
    // moving a window is dear, and the static control paints its whole area anyway.
    if (width > width_ || size.cy != height_ || text.empty()) {
        SetWindowPos(hwnd_, nullptr, 0, 0, width, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        width_ = width;
        height_ = size.cy;
    }
}

// SS_NOPREFIX shows an ampersand as itself. This control keeps its given size and is never resized
// to fit.
TStaticText::TStaticText(TForm& parent, int left, int top, int width, int height, const std::string& text)
    : TControl(parent, {L"STATIC", text, left, top, width, height, SS_LEFT | SS_NOPREFIX}) {}

TButton::TButton(TForm& parent, const TArgs& a)
    : TControl(parent, {L"BUTTON", a.Caption, a.Left, a.Top, a.Width, a.Height,
                        static_cast<DWORD>(WS_TABSTOP | (a.Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON))}),
      modalResult_(a.ModalResult) {
    // A default button makes Enter (IDOK) and DM_GETDEFID refer to it, and a cancel button makes
    // Esc (IDCANCEL) refer to it.
    if (a.Default) parent.SetDefaultButton(this);
    if (a.Cancel) parent.SetCancelButton(this);
}

void TButton::Click() {
    // A disabled button ignores IDOK and IDCANCEL routed from the form as well as real clicks.
    if (!Enabled()) return;
    // The modal result is set before OnClick runs. ShowModal tests it only after this message is
    // handled, so OnClick always runs first.
    if (modalResult_ != mrNone) form_.SetModalResult(modalResult_);
    if (OnClick) OnClick();
}

void TButton::OnCommand(WORD code) {
    if (code == BN_CLICKED) Click();
}

TEdit::TEdit(TForm& parent, int left, int top, int width, int height)
    : TControl(parent, {L"EDIT", "", left, top, width, height, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE}) {}

// Same as Text but without narrowing, so nothing is lost in conversion.
std::wstring TEdit::WideText() const {
    int len = GetWindowTextLengthW(hwnd_);
    std::wstring buffer(static_cast<std::size_t>(len) + 1, L'\0');
    len = GetWindowTextW(hwnd_, buffer.data(), len + 1);
    buffer.resize(static_cast<std::size_t>(len));
    return buffer;
}

void TEdit::SetWideText(const std::wstring& text) {
    SetWindowTextW(hwnd_, text.c_str());
    hasLastText_ = false;
}

TCheckBox::TCheckBox(TForm& parent, int left, int top, int width, int height, const std::string& caption)
    : TControl(parent, {L"BUTTON", caption, left, top, width, height, WS_TABSTOP | BS_AUTOCHECKBOX}) {}

// Only BST_CHECKED counts; an indeterminate state reads as false.
bool TCheckBox::Checked() const { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TCheckBox::SetChecked(bool checked) {
    SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

TBevel::TBevel(TForm& parent, int left, int top, int width, int height)
    : TControl(parent, {L"STATIC", "", left, top, width, height, SS_ETCHEDHORZ}) {}

TProgressBar::TProgressBar(TForm& parent, int left, int top, int width, int height)
    : TControl(parent, {PROGRESS_CLASSW, "", left, top, width, height, 0}) {
    // Positions are on a 0–100 scale with a step of 1.
    SendMessageW(hwnd_, PBM_SETRANGE32, 0, 100);
    SendMessageW(hwnd_, PBM_SETSTEP, 1, 0);
}

void TProgressBar::SetPosition(int position) { SendMessageW(hwnd_, PBM_SETPOS, position, 0); }
int TProgressBar::Position() const { return static_cast<int>(SendMessageW(hwnd_, PBM_GETPOS, 0, 0)); }

TComboBox::TComboBox(TForm& parent, int left, int top, int width, int height)
    : TControl(parent, {L"COMBOBOX", "", left, top, width, height + 160, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST}) {
    SetWindowSubclass(hwnd_, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TComboBox::Add(const std::string& item) {
    // The temporary wide string lives until the end of the full expression, which covers the
    // SendMessageW call.
    SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
}
// Gives CB_ERR (-1) when nothing is selected.
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)); }
void TComboBox::SetItemIndex(int index) { SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// Runs OnKeyDown for every key. Its exceptions are dropped, because none may return into the
// system. Enter is then swallowed instead of reaching default processing.
LRESULT CALLBACK TComboBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TComboBox*>(data);
    if (msg == WM_KEYDOWN && self->OnKeyDown) {
        try {
            self->OnKeyDown(static_cast<WORD>(wp));
        } catch (...) {
        }
        if (wp == VK_RETURN) return 0;
    }
    // Enter must reach the control itself, not the dialog navigation.
    if (msg == WM_GETDLGCODE && wp == VK_RETURN) return DLGC_WANTALLKEYS;
    // The subclass must be removed before the window goes away; the message is still passed on
    // afterwards.
    if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, SubclassProc, 1);
    return DefSubclassProc(hwnd, msg, wp, lp);
}

TMemo::TMemo(TForm& parent, int left, int top, int width, int height, bool readOnly)
    : TControl(parent, {L"EDIT", "", left, top, width, height,
                        static_cast<DWORD>(WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                           (readOnly ? ES_READONLY : 0)),
                        WS_EX_CLIENTEDGE}) {}

// Lines are joined with CRLF and no CRLF is added at the end; an empty vector gives empty text.
void TMemo::SetLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    SetText(text);
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    const std::string text = Text();
    std::size_t start = 0;
    // Empty text gives no lines at all. Example: "a\r\n" gives "a" and then, with start 3 equal to
    // the size, a final "".
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TImage::TImage(TForm& parent, int left, int top, HICON icon)
    : TControl(parent, {L"STATIC", "", left, top, 32, 32, SS_ICON}) {
    // The icon handle is shown as given; the control does not copy it.
    SendMessageW(hwnd_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

TScrollBox::TScrollBox(TForm& parent, int left, int top, int width, int height)
    : TControl(parent, {L"STATIC", "", left, top, width, height, SS_NOTIFY | WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN,
                        WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT}) {
    SetWindowSubclass(hwnd_, SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
    SetContentSize(0, 0);
}

// The range runs from 0 to size−1 and the page is the client extent. Example: content 800 high in
// a client 300 high gives nMax 799 and a page of 300.
void TScrollBox::SetContentSize(int width, int height) {
    contentWidth_ = width;
    contentHeight_ = height;
    RECT client{};
    GetClientRect(hwnd_, &client);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    si.nMax = std::max(0, width - 1);
    si.nPage = static_cast<UINT>(client.right);
    SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
    si.nMax = std::max(0, height - 1);
    si.nPage = static_cast<UINT>(client.bottom);
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
}

void TScrollBox::OnScroll(int bar, WORD code) {
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd_, bar, &si);
    int pos = si.nPos;
    switch (code) {
    // A line scroll moves 16 pixels. Other codes, such as SB_ENDSCROLL, change nothing.
    case SB_LINEUP: pos -= 16; break;
    case SB_LINEDOWN: pos += 16; break;
    case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    default: return;
    }
    // The position is kept between nMin and nMax−page+1. Example: nMax 799 and page 300 allow at
    // most 500.
    pos = std::clamp(pos, si.nMin, std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1));
    if (pos == si.nPos) return;
    // Scrolling down 16 gives a delta of −16, and ScrollWindowEx moves the child controls up by
    // 16.
    const int delta = si.nPos - pos;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd_, bar, &si, TRUE);
    ScrollWindowEx(hwnd_, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

LRESULT CALLBACK TScrollBox::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TScrollBox*>(data);
    switch (msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        try {
            self->OnScroll(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wp));
        } catch (...) {
        }
        // Scroll messages are fully handled here; the default procedure never sees them.
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // Controls placed in the box report to the form that owns them.
        return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
    case WM_NCDESTROY: RemoveWindowSubclass(hwnd, SubclassProc, 1); break;
    default: break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

TPopupMenu::TPopupMenu() : menu_(CreatePopupMenu()) {}
TPopupMenu::~TPopupMenu() {
    if (menu_) DestroyMenu(menu_);
}

// Command ids are 1-based positions. A dismissed menu returns 0, which therefore never matches a
// handler.
void TPopupMenu::Add(const std::string& caption, std::function<void()> onClick) {
    handlers_.push_back(std::move(onClick));
    AppendMenuW(menu_, MF_STRING, handlers_.size(), Wide(caption).c_str());
}

// The index is the 0-based position, in the order of Add.
void TPopupMenu::SetEnabled(int index, bool enabled) {
    EnableMenuItem(menu_, static_cast<UINT>(index), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool TPopupMenu::Enabled(int index) const {
    const UINT state = GetMenuState(menu_, static_cast<UINT>(index), MF_BYPOSITION);
    // GetMenuState returns −1 for a position with no item, which reads as disabled.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

void TPopupMenu::Popup(HWND owner, int x, int y) {
    // OnPopup runs before the menu shows, so it can still enable or grey items.
    if (OnPopup) OnPopup();
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, owner, nullptr));
    if (chosen >= 1 && chosen <= handlers_.size() && handlers_[chosen - 1]) handlers_[chosen - 1]();
}

// ---- forms ----

TForm::TForm(TApplication& app, const TFormArgs& args) : app_(app), fontHeight_(args.FontHeight) {
    RECT r{0, 0, args.ClientWidth, args.ClientHeight};
    // The client size becomes the outer size, using the same styles the window is created with
    // below.
    AdjustWindowRectEx(&r, args.Style, FALSE, args.ExStyle | WS_EX_CONTROLPARENT);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int x = CentredOrigin(w, GetSystemMetrics(SM_CXSCREEN)), y = CentredOrigin(h, GetSystemMetrics(SM_CYSCREEN));
    font_.Reset(CreateFontW(fontHeight_, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"MS Sans Serif"));
    hwnd_ = CreateWindowExW(args.ExStyle | WS_EX_CONTROLPARENT, kFormClass, Wide(args.Caption).c_str(),
                            args.Style | WS_CLIPCHILDREN, x, y, w, h, args.Owner, nullptr, app.Instance(), nullptr);
    // User data is set before the procedure is swapped in. Messages sent during CreateWindowExW
    // went to the class's DefWindowProcW, and WndProc also falls back to it while the user data is
    // 0.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForm::WndProc));
}

void TForm::Unregister(TControl* control) {
    // Erases every entry whose value is this control.
    for (auto it = controls_.begin(); it != controls_.end();)
        it = it->second == control ? controls_.erase(it) : std::next(it);
    if (defaultButton_ == control) defaultButton_ = nullptr;
    if (cancelButton_ == control) cancelButton_ = nullptr;
}

TForm::~TForm() {
    if (measureDc_) DeleteDC(measureDc_);
    if (hwnd_) {
        // Clearing the user data first makes WndProc hand every destruction message to
        // DefWindowProcW and never reach this half-destroyed object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

void TForm::SetFontHeight(int height) {
    fontHeight_ = height;
    // The old font must not stay selected in the measuring DC when it is deleted.
    if (measureDc_) {
        SelectObject(measureDc_, GetStockObject(SYSTEM_FONT));
        // Null forces MeasureText to select the new font next time.
        measureFont_ = nullptr;
    }
    font_.Reset(CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"MS Sans Serif"));
    // Every registered control gets the new font with a redraw; labels are then resized to fit it.
    for (auto& [hwnd, control] : controls_) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
    for (auto& [hwnd, control] : controls_)
        if (auto* label = dynamic_cast<TLabel*>(control)) label->AutoSize();
}

int TForm::TextWidth(const std::string& text) const { return MeasureText(text).cx; }

SIZE TForm::MeasureText(const std::string& text) const {
    // The measuring DC is created on first use and kept until the form is destroyed.
    if (!measureDc_) {
        measureDc_ = CreateCompatibleDC(nullptr);
        measureFont_ = nullptr;
    }
    if (measureFont_ != font_.Get()) {
        SelectObject(measureDc_, font_.Get());
        measureFont_ = font_.Get();
    }
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures. Starting from a zero rectangle, right and bottom become the width
    // and height.
    DrawTextW(measureDc_, Wide(text).c_str(), -1, &r, DT_CALCRECT | DT_LEFT);
    return SIZE{r.right, r.bottom};
}

void TForm::Show() {
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    // OnShow runs after the window has been painted.
    if (OnShow) OnShow();
}

void TForm::Hide() { ShowWindow(hwnd_, SW_HIDE); }
bool TForm::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

namespace {
BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM lp) {
    auto* list = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(lp);
    // Collects the thread's enabled, visible top-level windows, except the form being shown.
    if (hwnd != list->first && IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) list->second->push_back(hwnd);
    return TRUE;
}
} // namespace

int TForm::ShowModal() {
    std::vector<HWND> disabled;
    std::pair<HWND, std::vector<HWND>*> args{hwnd_, &disabled};
    // The same windows are enabled again afterwards, but only those that still exist.
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&args));
    for (HWND w : disabled) EnableWindow(w, FALSE);
    modalResult_ = mrNone;
    modal_ = true;
    Show();
    SetForegroundWindow(hwnd_);
    MSG msg;
    // The loop ends when a button or WM_CLOSE sets a modal result, or when the application
    // terminates, in which case mrNone is returned.
    while (modalResult_ == mrNone && !app_.Terminated()) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // GetMessageW consumed WM_QUIT here. terminated_ is still false, so Terminate posts it
            // again for the outer loop.
            app_.Terminate();
            break;
        }
        app_.Dispatch(msg);
    }
    modal_ = false;
    for (HWND w : disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    Hide();
    return modalResult_;
}

// Closing goes through WM_CLOSE, so OnCloseQuery and the modal handling below apply.
void TForm::Close() { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
// Repaint invalidates and erases everything before painting; Update only paints what is already
// invalid.
void TForm::Repaint() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW); }
void TForm::Update() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW); }
void TForm::SetCaption(const std::string& caption) { SetWindowTextW(hwnd_, Wide(caption).c_str()); }

std::string TForm::Caption() const {
    int len = GetWindowTextLengthW(hwnd_);
    std::wstring buffer(static_cast<std::size_t>(len) + 1, L'\0');
    len = GetWindowTextW(hwnd_, buffer.data(), len + 1);
    buffer.resize(static_cast<std::size_t>(len));
    return Narrow(buffer);
}

int TForm::ClientWidth() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r.right;
}
int TForm::ClientHeight() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return r.bottom;
}
int TForm::Width() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return r.right - r.left;
}

void TForm::SetClientWidth(int width) {
    RECT outer{}, client{};
    GetWindowRect(hwnd_, &outer);
    GetClientRect(hwnd_, &client);
    // The frame width (outer minus client) and the outer height are kept. Example: outer 400,
    // client 392, width 600 gives 608.
    const int w = width + (outer.right - outer.left) - client.right, h = outer.bottom - outer.top;
    // Moved and sized in one step: a form shown already does not show itself
    // off-centre in between.
    SetWindowPos(hwnd_, nullptr, CentredOrigin(w, GetSystemMetrics(SM_CXSCREEN)),
                 CentredOrigin(h, GetSystemMetrics(SM_CYSCREEN)), w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lp);
        // A command with no control handle carries IDOK or IDCANCEL, as IsDialogMessageW sends for
        // Enter and Esc; these go to the default or cancel button.
        if (!from && LOWORD(wp) == IDCANCEL && cancelButton_) {
            cancelButton_->Click();
            return 0;
        }
        if (!from && LOWORD(wp) == IDOK && defaultButton_) {
            defaultButton_->Click();
            return 0;
        }
        auto it = controls_.find(from);
        if (it != controls_.end()) it->second->OnCommand(HIWORD(wp));
        return 0;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        auto it = controls_.find(hdr->hwndFrom);
        LRESULT result = 0;
        if (it != controls_.end() && it->second->OnNotify(hdr, result)) return result;
        return Default(msg, wp, lp);
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM: {
        // A measure request names the control only by its id (and comes
        // before the control is known, while its window is being created).
        TControl* control = nullptr;
        if (msg == WM_DRAWITEM) {
            auto it = controls_.find(reinterpret_cast<DRAWITEMSTRUCT*>(lp)->hwndItem);
            if (it != controls_.end()) control = it->second;
        } else {
            const UINT id = reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->CtlID;
            for (auto& [hwnd, c] : controls_)
                if (static_cast<UINT>(c->Id()) == id) control = c;
        }
        LRESULT result = 0;
        if (control && control->OnOwnerItem(msg, lp, result)) return result;
        return Default(msg, wp, lp);
    }
    case DM_GETDEFID:
        // Tells IsDialogMessageW which control is the default button; DC_HASDEFID marks the id as
        // valid.
        if (defaultButton_) return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
        return 0;
    case WM_SETCURSOR:
        // Only the client area is changed; the frame keeps its own cursors, such as the sizing
        // ones.
        if (app_.Cursor() != TCursor::Default && LOWORD(lp) == HTCLIENT) {
            ::SetCursor(CursorHandle(app_.Cursor()));
            return TRUE;
        }
        return Default(msg, wp, lp);
    case WM_CLOSE:
        // OnCloseQuery can refuse. A modal form is not closed here: mrCancel, unless a result is
        // already set, ends ShowModal, which then hides it.
        if (OnCloseQuery && !OnCloseQuery()) return 0;
        if (modal_) {
            if (modalResult_ == mrNone) modalResult_ = mrCancel;
            return 0;
        }
        if (OnClose) OnClose();
        // Closing the main form ends the application; any other form is only hidden and never
        // destroyed here.
        if (app_.MainForm() == this) app_.Terminate();
        else Hide();
        return 0;
    default: return Default(msg, wp, lp);
    }
}

LRESULT CALLBACK TForm::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    // Clearing the user data and hwnd_ makes the destructor skip DestroyWindow for a window that
    // is already gone.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    // No exception may cross back into the system.
    try {
        return self->HandleMessage(msg, wp, lp);
    } catch (...) {
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

} // namespace zforms
