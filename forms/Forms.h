#pragma once
// Our small forms layer: an application object, forms with their controls,
// modal showing, cursors and the form font. Message handling is one static
// window procedure per form that forwards to a member switch; control
// notifications are routed from the form to the control that sent them.
// It knows nothing about installing.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WinHandle.h"

namespace zforms {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
enum class TCursor { Default, AppStart, HourGlass };

class TForm;

class TApplication {
public:
    explicit TApplication(HINSTANCE instance);
    HINSTANCE Instance() const { return instance_; }
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }
    // Runs the message loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Lets the pending messages run (the Cancel button of a long task acts here).
    void ProcessMessages();
    // Lets messages run until the handle is signalled, asleep while there are
    // none. A quit request that arrives meanwhile is kept until the end and
    // then posted again. False when the handle cannot be waited on.
    bool ProcessMessagesUntil(HANDLE signal);
    // The cursor shown over every window of the program.
    void SetCursor(TCursor cursor);
    TCursor Cursor() const { return cursor_; }
    void SetMainForm(TForm* form) { mainForm_ = form; }
    TForm* MainForm() const { return mainForm_; }

private:
    friend class TForm;
    bool Dispatch(MSG& msg);
    HINSTANCE instance_;
    std::string title_;
    bool terminated_ = false;
    TCursor cursor_ = TCursor::Default;
    TForm* mainForm_ = nullptr;
};

// A child control: a view of its window, which its form destroys.
class TControl {
public:
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    // The form forgets the control; its window goes with the form's.
    virtual ~TControl();

    HWND Handle() const { return hwnd_; }
    int Id() const { return id_; }
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    virtual void SetVisible(bool visible);
    bool Visible() const;
    void SetEnabled(bool enabled);
    bool Enabled() const;
    // Text in code page 1252.
    void SetText(const std::string& text);
    // Sets the text only when it differs from what was last set this way.
    void SetTextOnce(const std::string& text);
    // For display: what the code page cannot hold reads as '?'.
    std::string Text() const;
    void Destroy();

    // A WM_COMMAND or WM_NOTIFY from this control, forwarded by its form.
    virtual void OnCommand(WORD) {}
    virtual bool OnNotify(NMHDR*, LRESULT&) { return false; }
    // A WM_DRAWITEM or WM_MEASUREITEM for this control's items.
    virtual bool OnOwnerItem(UINT, LPARAM, LRESULT&) { return false; }

protected:
    struct TCreateArgs {
        const wchar_t* ClassName = L"STATIC";
        std::string Text;
        int Left = 0, Top = 0, Width = 0, Height = 0;
        DWORD Style = 0;
        DWORD ExStyle = 0;
    };
    TControl(TForm& parent, const TCreateArgs& args);
    TForm& form_;
    HWND hwnd_ = nullptr;
    int id_ = 0;
    std::string lastText_;
    bool hasLastText_ = false;
};

class TLabel : public TControl {
public:
    // A label sizes itself to its text.
    TLabel(TForm& parent, int left, int top, const std::string& text, DWORD extraStyle = 0);
    // Sets the text and sizes the label to it; the same text again costs nothing.
    void SetCaption(const std::string& text);
    void AutoSize();

private:
    std::string caption_;
    int width_ = -1;
    int height_ = -1;
};

class TStaticText : public TControl {
public:
    // No auto-size and no accelerator characters.
    TStaticText(TForm& parent, int left, int top, int width, int height, const std::string& text = "");
};

class TButton : public TControl {
public:
    struct TArgs {
        std::string Caption;
        int Left = 0, Top = 0, Width = 75, Height = 25;
        bool Default = false;
        bool Cancel = false;
        int ModalResult = mrNone;
    };
    TButton(TForm& parent, const TArgs& args);
    std::function<void()> OnClick;
    void Click();
    void OnCommand(WORD code) override;

private:
    int modalResult_;
};

class TEdit : public TControl {
public:
    TEdit(TForm& parent, int left, int top, int width, int height);
    // The text as the user typed it, in UTF-16 (it may hold what code page 1252 cannot).
    std::wstring WideText() const;
    // A text as the file system names it, which code page 1252 may not hold.
    void SetWideText(const std::wstring& text);
};

class TCheckBox : public TControl {
public:
    TCheckBox(TForm& parent, int left, int top, int width, int height, const std::string& caption);
    bool Checked() const;
    void SetChecked(bool checked);
};

class TBevel : public TControl {
public:
    // A raised line along its top edge.
    TBevel(TForm& parent, int left, int top, int width, int height);
};

class TProgressBar : public TControl {
public:
    TProgressBar(TForm& parent, int left, int top, int width, int height);
    void SetPosition(int position);
    int Position() const;
};

class TComboBox : public TControl {
public:
    // A drop-down list.
    TComboBox(TForm& parent, int left, int top, int width, int height);
    void Add(const std::string& item);
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::function<void(WORD key)> OnKeyDown;

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
};

class TMemo : public TControl {
public:
    TMemo(TForm& parent, int left, int top, int width, int height, bool readOnly);
    void SetLines(const std::vector<std::string>& lines);
    std::vector<std::string> Lines() const;
};

class TImage : public TControl {
public:
    // Shows a system icon, transparent, sized to the picture.
    TImage(TForm& parent, int left, int top, HICON icon);
};

// A scroll box: a bordered child area whose contents scroll when they are
// larger than it. Controls are placed on its window like on a form.
class TScrollBox : public TControl {
public:
    TScrollBox(TForm& parent, int left, int top, int width, int height);
    // The extent of the contents; scroll bars appear where it exceeds the box.
    void SetContentSize(int width, int height);
    void OnScroll(int bar, WORD code);

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    int contentWidth_ = 0, contentHeight_ = 0;
};

// A popup menu of text items, each with its click handler.
class TPopupMenu {
public:
    TPopupMenu();
    ~TPopupMenu();
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;
    void Add(const std::string& caption, std::function<void()> onClick);
    // Items count from 0 in the order added; a disabled item is greyed and cannot be chosen.
    void SetEnabled(int index, bool enabled);
    bool Enabled(int index) const;
    // Runs just before the menu opens (items are enabled there).
    std::function<void()> OnPopup;
    // Shows the menu at a screen point for `owner` and runs the chosen item's handler.
    void Popup(HWND owner, int x, int y);

private:
    HMENU menu_;
    std::vector<std::function<void()>> handlers_;
};

// A list of strings, each of which may carry an object the list owns.
template <typename T>
class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    void Add(std::string text, std::unique_ptr<T> object = nullptr) {
        items_.push_back({std::move(text), std::move(object)});
    }
    const std::string& operator[](int index) const { return items_[static_cast<std::size_t>(index)].first; }
    T* Object(int index) const { return items_[static_cast<std::size_t>(index)].second.get(); }
    // Removes the line and frees its object.
    void Delete(int index) { items_.erase(items_.begin() + index); }
    void Clear() { items_.clear(); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& item : items_) out.push_back(item.first);
        return out;
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<T>>> items_;
};

struct TFormArgs {
    std::string Caption;
    int ClientWidth = 300;
    int ClientHeight = 200;
    DWORD Style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    DWORD ExStyle = 0;
    int FontHeight = -11;  // "MS Sans Serif"
    HWND Owner = nullptr;
};

// Every form of the programs is centred on the screen, and stays centred
// when the program changes its size; a form wider than the screen keeps its
// left edge on the screen's.
class TForm {
public:
    TForm(TApplication& app, const TFormArgs& args);
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return hwnd_; }
    TApplication& App() { return app_; }
    void Show();
    void Hide();
    bool Visible() const;
    // Shows the form modally (every other window of the program disabled)
    // until a modal result is set; returns it.
    int ShowModal();
    void SetModalResult(int result) { modalResult_ = result; }
    int ModalResult() const { return modalResult_; }
    // Asks the form to close, as its system menu does.
    void Close();
    void Repaint();
    // Paints at once what has changed since the last painting, children included.
    void Update();
    void SetCaption(const std::string& caption);
    std::string Caption() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // The form stays centred on the screen at its new width.
    void SetClientWidth(int width);
    int Width() const;
    HFONT Font() const { return font_.Get(); }
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);
    // Measures a text in the form's font.
    int TextWidth(const std::string& text) const;
    SIZE MeasureText(const std::string& text) const;

    // Called once the window and its controls exist (like a create event).
    std::function<void()> OnShow;
    // May keep the window open by returning false.
    std::function<bool()> OnCloseQuery;
    std::function<void()> OnClose;

    void Register(TControl* control) { controls_[control->Handle()] = control; }
    void Unregister(TControl* control);
    int NextControlId() { return nextId_++; }
    void SetDefaultButton(TButton* b) { defaultButton_ = b; }
    void SetCancelButton(TButton* b) { cancelButton_ = b; }

protected:
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd_, msg, wp, lp); }

private:
    static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
    TApplication& app_;
    HWND hwnd_ = nullptr;
    zwin::GdiObject<HFONT> font_;
    int fontHeight_ = -11;
    int modalResult_ = mrNone;
    bool modal_ = false;
    int nextId_ = 100;
    std::map<HWND, TControl*> controls_;
    TButton* defaultButton_ = nullptr;
    TButton* cancelButton_ = nullptr;
    // A memory DC with the form's font, for measuring texts.
    mutable HDC measureDc_ = nullptr;
    mutable HFONT measureFont_ = nullptr;
};

// Text conversions at the edge.
std::wstring Wide(const std::string& cp1252);
// For display only: '?' for what the code page cannot hold. A path goes
// through the checked zwin::Narrow.
std::string Narrow(const std::wstring& text);

// "%.Nn": N decimals, the user's thousands and decimal separators, groups of three.
std::string FormatN(double value, int decimals);

} // namespace zforms
