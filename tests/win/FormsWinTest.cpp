// The forms layer on its own: modal results, the default and cancel buttons
// from the keyboard, labels sized to their text, owned objects of a string
// list, and a scroll box moving what it holds.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Forms.h"

namespace {

using namespace zforms;

struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Forms, StringListOwnsItsObjects) {
    {
        TStringList<Counted> list;
        list.Add("um", std::make_unique<Counted>());
        list.Add("dois");
        list.Add("tr\xEAs", std::make_unique<Counted>());
        EXPECT_EQ(Counted::alive, 2);
        EXPECT_EQ(list.Object(1), nullptr);
        list.Delete(0);
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(list.Texts(), (std::vector<std::string>{"dois", "tr\xEAs"}));
    }
    EXPECT_EQ(Counted::alive, 0);
}

class TwoButtons : public TForm {
public:
    explicit TwoButtons(TApplication& app)
        : TForm(app, {"Teste", 300, 120}),
          label(*this, 10, 10, "Texto curto"),
          ok(*this, {"&OK", 120, 80, 75, 25, true, false, mrOk}),
          cancel(*this, {"&Cancelar", 210, 80, 75, 25, false, true, mrCancel}) {}
    TLabel label;
    TButton ok;
    TButton cancel;
};

// Posts a key press to the form while its modal loop runs.
void CALLBACK PressKey(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    KillTimer(hwnd, id);
    HWND focus = GetFocus();
    const WPARAM key = id == 1 ? VK_RETURN : VK_ESCAPE;
    PostMessageW(focus ? focus : hwnd, WM_KEYDOWN, key, 0);
    PostMessageW(focus ? focus : hwnd, WM_KEYUP, key, 0);
}

TEST(Forms, EnterAndEscapePressTheDefaultAndCancelButtons) {
    TApplication app(GetModuleHandleW(nullptr));
    for (UINT_PTR key : {1u, 2u}) {
        TwoButtons form(app);
        SetFocus(form.ok.Handle());
        SetTimer(form.Handle(), key, 300, PressKey);
        EXPECT_EQ(form.ShowModal(), key == 1 ? mrOk : mrCancel);
    }
}

TEST(Forms, LabelsFitTheirText) {
    TApplication app(GetModuleHandleW(nullptr));
    TwoButtons form(app);
    const int shortWidth = form.label.Width();
    form.label.SetCaption("Um texto bem mais comprido que o primeiro");
    EXPECT_GE(form.label.Width(), form.TextWidth("Um texto bem mais comprido que o primeiro"));
    EXPECT_GT(form.label.Width(), shortWidth);
    EXPECT_EQ(form.label.Text(), "Um texto bem mais comprido que o primeiro");
}

TEST(Forms, ScrollBoxMovesItsContents) {
    TApplication app(GetModuleHandleW(nullptr));
    TForm form(app, {"Rolagem", 300, 200});
    TScrollBox box(form, 10, 10, 200, 100);
    HWND child = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD | WS_VISIBLE, 0, 150, 50, 20, box.Handle(), nullptr,
                                 nullptr, nullptr);
    box.SetContentSize(200, 400);
    form.Show();
    auto top = [&] {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(HWND_DESKTOP, box.Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r.top;
    };
    EXPECT_EQ(top(), 150);
    SendMessageW(box.Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top(), 134);
    SendMessageW(box.Handle(), WM_VSCROLL, SB_LINEUP, 0);
    SendMessageW(box.Handle(), WM_VSCROLL, SB_LINEUP, 0);  // already at the top
    EXPECT_EQ(top(), 150);
}

TEST(Forms, AFormStaysCentredOnTheScreenWhenItsWidthChanges) {
    TApplication app(GetModuleHandleW(nullptr));
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    // A dialog frame: a captioned frame of the default style is not let grow past the screen.
    TForm form(app, {"Centro", 300, 120, WS_POPUP | WS_CAPTION | DS_MODALFRAME, WS_EX_DLGMODALFRAME});
    form.Show();
    for (const int width : {600, 200, screen - 100, screen + 300}) {
        SCOPED_TRACE(width);
        form.SetClientWidth(width);
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        EXPECT_EQ(form.ClientWidth(), width);
        // Off by one at most: the odd pixel of the difference goes either way.
        if (r.right - r.left <= screen) {
            EXPECT_LE(std::abs(r.left - (screen - r.right)), 1) << r.left << ".." << r.right;
        } else {
            EXPECT_EQ(r.left, 0);
        }
    }
}

TEST(Forms, NumbersInTheUsersLocale) {
    // The test prefix runs with the en-US locale.
    EXPECT_EQ(FormatN(1234567.25, 1), "1,234,567.3");
    EXPECT_EQ(FormatN(999.95, 1), "1,000.0");
    EXPECT_EQ(FormatN(15.0 / 1024, 0), "0");
}

} // namespace
