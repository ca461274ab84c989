// The list box hosted on a form in this process and used as a person does:
// clicks and keys through SendInput, pointer moves, and the window's own
// messages to read what it shows.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "DrawListBox.h"
#include "Forms.h"

namespace {

using zcontrols::TCustomDrawListBox;
using zcontrols::TDrawBox;

class TBoxHost {
public:
    // Whatever Left and Top the caller passes are overwritten with 10, so every list sits at the
    // same spot on the 320 by 240 form.
    explicit TBoxHost(TDrawBox::TArgs args = {}, int items = 30)
        : app_(GetModuleHandleW(nullptr)), form_(app_, zforms::TFormArgs{"Lista", 320, 240}) {
        args.Left = 10;
        args.Top = 10;
        box_ = std::make_unique<TDrawBox>(form_, args);
        // Each item's object is the integer 1000 + i cast to a pointer and not a real address; for
        // example, item 12 carries 1012, which the re-create test reads back.
        for (int i = 0; i < items; ++i) box_->Items().Add(Line(i), reinterpret_cast<void*>(static_cast<INT_PTR>(1000 + i)));
        form_.Show();
        // The form is brought to the front and the list is given focus so that keys sent through
        // SendInput reach the list. The pump then lets the show and paint messages run before a
        // test starts.
        SetForegroundWindow(form_.Handle());
        SetFocus(box_->Handle());
        Pump();
    }

    // Numbers below 10 get a leading zero: Line(7) is "linha 07" and Line(12) is "linha 12". For 0
    // to 99 this makes text order match index order, so a sorted list keeps its rows where they
    // were.
    static std::string Line(int i) { return std::string("linha ") + (i < 10 ? "0" : "") + std::to_string(i); }

    TDrawBox& Box() { return *box_; }
    zforms::TForm& Form() { return form_; }
    HWND Hwnd() const { return box_->Handle(); }

    // Because this is a do-while, messages are processed at least once even when ms is 0. After
    // that it keeps processing until the deadline, resting 5 ms between rounds.
    void Pump(int ms = 80) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            app_.ProcessMessages();
            Sleep(5);
        } while (std::chrono::steady_clock::now() < end);
    }

    RECT Row(int index) const {
        RECT r{};
        // The window fills r in the list's client coordinates, so the result can be passed
        // straight to ItemAtPoint or WM_MOUSEMOVE.
        SendMessageW(Hwnd(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    POINT RowPoint(int index) const {
        RECT r = Row(index);
        // Integer division gives the middle pixel; for example, a row spanning 26 to 39 gives y
        // 32.
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    // The pointer to a client point of the list, as the mouse moves it.
    void MoveTo(POINT pt) {
        ClientToScreen(Hwnd(), &pt);
        SetCursorPos(pt.x, pt.y);
        // Under Wine a warp can be overtaken by an older motion report: wait for it.
        for (int i = 0; i < 50; ++i) {
            POINT now{};
            GetCursorPos(&now);
            if (now.x == pt.x && now.y == pt.y) break;
            Sleep(10);
        }
        INPUT in{};
        in.type = INPUT_MOUSE;
        // Absolute input uses a 0 to 65535 scale across the primary screen, so a pixel is scaled
        // by screen size minus one. For example, the last column, width - 1, maps to 65535.
        in.mi.dx = MulDiv(pt.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        in.mi.dy = MulDiv(pt.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        // SetCursorPos only places the pointer. This injected move goes through the input queue
        // like a real device, so the list gets its mouse move the way it would from a person.
        SendInput(1, &in, sizeof in);
        Pump();
    }

    // A left click on a row with the modifier keys held.
    void Click(int row, std::vector<WORD> modifiers = {}) {
        MoveTo(RowPoint(row));
        std::vector<INPUT> in;
        for (WORD vk : modifiers) in.push_back(KeyInput(vk, 0));
        INPUT down{}, up{};
        down.type = up.type = INPUT_MOUSE;
        down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        in.push_back(down);
        in.push_back(up);
        for (WORD vk : modifiers) in.push_back(KeyInput(vk, KEYEVENTF_KEYUP));
        // One SendInput call carries the modifiers down, the button down and up, and the modifiers
        // up, in that order. Other input cannot slip in between them, so the list sees Ctrl or
        // Shift held during the click.
        SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
        // Under Wine injected input makes a round trip through the X server:
        // on a loaded machine it may come back later than the usual pump.
        Pump(200);
    }

    void Key(WORD vk) {
        // A full press and release, so the list gets a key down followed by its key up.
        INPUT in[2] = {KeyInput(vk, 0), KeyInput(vk, KEYEVENTF_KEYUP)};
        SendInput(2, in, sizeof(INPUT));
        Pump();
    }

    // Asks IsSelected for each index below Count; an empty list gives an empty set.
    std::set<int> Selected() {
        std::set<int> out;
        for (int i = 0; i < box_->Items().Count(); ++i)
            if (box_->IsSelected(i)) out.insert(i);
        return out;
    }

private:
    static INPUT KeyInput(WORD vk, DWORD flags) {
        // The zero start leaves the scan code and timestamp at 0, so only the virtual key is used.
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = flags;
        return in;
    }
    zforms::TApplication app_;
    zforms::TForm form_;
    std::unique_ptr<TDrawBox> box_;
};

// A multiple-selection list with 13-pixel rows and a height of 150. At most 11 full rows (143
// pixels) fit in it, so 8 or 12 items leave empty space below the last row.
TDrawBox::TArgs MultiArgs() {
    TDrawBox::TArgs a;
    a.MultiSelect = true;
    a.ItemHeight = 13;
    a.Height = 150;
    return a;
}

TEST(DrawBoxItems, TextsObjectsAndTheirErrors) {
    // Zero items, so every index below comes from the calls themselves.
    TBoxHost host({}, 0);
    auto& items = host.Box().Items();
    EXPECT_EQ(items.Add("alfa"), 0);
    EXPECT_EQ(items.Add("gama", &host), 1);
    EXPECT_EQ(items.Insert(1, "beta \xE7\xE3o"), 1);  // "ção" in code page 1252
    EXPECT_EQ(items.Texts(), (std::vector<std::string>{"alfa", "beta \xE7\xE3o", "gama"}));
    // Inserting "beta" at 1 moved "gama" to index 2, and its object moved with it.
    EXPECT_EQ(items.Object(2), &host);
    EXPECT_EQ(items.Object(0), nullptr);

    // Replacing a text keeps the item's object and the current row.
    host.Box().SetCurrentIndex(2);
    items.Put(2, "delta");
    EXPECT_EQ(items.Get(2), "delta");
    EXPECT_EQ(items.Object(2), &host);
    EXPECT_EQ(host.Box().CurrentIndex(), 2);

    // 3 equals Count and -1 is negative, so both are out of range. The error text carries the
    // index that was asked for.
    for (int bad : {3, -1}) {
        try {
            items.Get(bad);
            ADD_FAILURE() << bad;
        } catch (const zcontrols::EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
        EXPECT_THROW(items.Object(bad), zcontrols::EListError);
        EXPECT_THROW(host.Box().IsSelected(bad), zcontrols::EListError);
    }

    // After deleting index 0 the rest shift up. Assign then replaces every text, and Clear leaves
    // Count at 0.
    items.Delete(0);
    EXPECT_EQ(items.Texts(), (std::vector<std::string>{"beta \xE7\xE3o", "delta"}));
    items.Assign({"um", "dois"});
    EXPECT_EQ(items.Texts(), (std::vector<std::string>{"um", "dois"}));
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
}

TEST(DrawBoxSelection, CtrlAndShiftClicksSelectSeveralRows) {
    TBoxHost host(MultiArgs(), 10);
    EXPECT_EQ(host.Box().SelectedCount(), 0);
    struct Case {
        int row;
        std::vector<WORD> keys;
        std::set<int> selected;
    };
    // Each case clicks on top of the selection left by the one before. A Shift click spans from
    // row 3, the last Ctrl click, to row 6 and drops row 1. A plain click on 2 clears the rest.
    const Case cases[] = {
        {1, {}, {1}},
        {3, {VK_CONTROL}, {1, 3}},
        {6, {VK_SHIFT}, {3, 4, 5, 6}},  // a range from the last plain or Ctrl click
        {4, {VK_CONTROL}, {3, 5, 6}},   // Ctrl on a selected row takes it out
        {2, {}, {2}},
    };
    for (const Case& c : cases) {
        host.Click(c.row, c.keys);
        EXPECT_EQ(host.Selected(), c.selected) << "row " << c.row;
        EXPECT_EQ(host.Box().SelectedCount(), static_cast<int>(c.selected.size())) << "row " << c.row;
    }
    // Clearing the list leaves nothing selected.
    host.Box().Items().Clear();
    EXPECT_EQ(host.Box().SelectedCount(), 0);
}

TEST(DrawBoxItemAtPoint, RowsBelowTheLastRowAndOutside) {
    TBoxHost host(MultiArgs(), 12);
    TDrawBox& box = host.Box();
    // With row 5 at the top, row 11 is the seventh visible row: its top is 6 × 13 = 78 and its
    // bottom is 91.
    box.SetFirstVisibleIndex(5);
    const RECT last = host.Row(11);
    RECT client{};
    GetClientRect(host.Hwnd(), &client);
    // The case below the last row needs blank client area under row 11. Otherwise that point would
    // hit a row or fall outside the list.
    ASSERT_LT(last.bottom + 2, client.bottom) << "the rows must end above the bottom of the list";
    struct Case {
        POINT pt;
        int existing, any;
    };
    // With true, a point under the last row gives -1. With false it gives 12, the index one past
    // the last item. Points outside the client area give -1 either way.
    const Case cases[] = {
        {host.RowPoint(5), 5, 5},                             // the top row after scrolling
        {host.RowPoint(7), 7, 7},
        {{2, host.Row(11).top}, 11, 11},                      // a row's first pixel line
        {{2, last.bottom + 1}, -1, 12},                       // below the last row
        {{client.right + 3, host.RowPoint(6).y}, -1, -1},     // outside the client area
        {{5, -4}, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.ItemAtPoint(c.pt, true), c.existing) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(box.ItemAtPoint(c.pt, false), c.any) << c.pt.x << "," << c.pt.y;
    }
}

// An owner-draw fixed list whose handler only fills each row rectangle. It records which rows were
// drawn and with which state bits.
TEST(DrawBoxDrawing, TheProgramDrawsEachVisibleRowAndSeesTheStateBits) {
    TDrawBox::TArgs a;
    a.Style = zcontrols::lbOwnerDrawFixed;
    TBoxHost host(a, 20);
    std::vector<std::pair<int, int>> drawn;  // index, state
    std::vector<RECT> rects;
    host.Box().OnDrawItem = [&](TCustomDrawListBox& sender, int index, const RECT& rect, zcontrols::TOwnerDrawState state) {
        EXPECT_EQ(&sender, &host.Box());
        EXPECT_NE(sender.Canvas(), nullptr);
        drawn.push_back({index, state});
        rects.push_back(rect);
        FillRect(sender.Canvas(), &rect, GetSysColorBrush(COLOR_WINDOW));
    };
    // With the item height left at its default, this owner-draw style reports 16 pixels per row,
    // and the counts below rely on it.
    EXPECT_EQ(host.Box().ActualItemHeight(), 16);
    host.Box().SetCurrentIndex(2);
    host.Pump();
    // The first pump's drawing is discarded so that only the forced repaint below is counted.
    drawn.clear();
    InvalidateRect(host.Hwnd(), nullptr, TRUE);
    UpdateWindow(host.Hwnd());

    RECT client{};
    GetClientRect(host.Hwnd(), &client);
    // Rounding up counts a partly shown last row; for example, a 100-pixel client area gives 115 /
    // 16 = 7, so rows 0 to 6.
    const int visible = (client.bottom + 15) / 16;
    std::set<int> indices;
    for (auto& [index, state] : drawn) {
        indices.insert(index);
        // Only the current row, 2, should carry ODS_SELECTED.
        EXPECT_EQ((state & ODS_SELECTED) != 0, index == 2) << index;
    }
    std::set<int> expected;
    for (int i = 0; i < visible; ++i) expected.insert(i);
    EXPECT_EQ(indices, expected);

    // Drawn into a surface of the caller's: from the top row down, without state.
    host.Box().SetFirstVisibleIndex(4);
    drawn.clear();
    rects.clear();
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The paint message is sent with a memory DC in wParam. The list then draws into that surface,
    // starting at the top visible row, 4. Each rectangle starts from the top of the surface, and
    // every state is 0.
    SendMessageW(host.Hwnd(), WM_PAINT, reinterpret_cast<WPARAM>(memory), 0);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(static_cast<int>(drawn.size()), visible);
    for (int i = 0; i < visible; ++i) {
        // For example, i = 2 is index 6 in the rectangle 32 to 48.
        EXPECT_EQ(drawn[static_cast<std::size_t>(i)], std::make_pair(4 + i, 0));
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].top, 16 * i);
        EXPECT_EQ(rects[static_cast<std::size_t>(i)].bottom, 16 * i + 16);
    }
}

// The colour on screen in the blank right part of a row.
COLORREF RowColour(TBoxHost& host, int row) {
    // The repaint is forced synchronously and followed by a pump, so the sample is taken after
    // every row is drawn.
    InvalidateRect(host.Hwnd(), nullptr, TRUE);
    UpdateWindow(host.Hwnd());
    host.Pump();
    RECT r = host.Row(row);
    HDC dc = GetDC(host.Hwnd());
    // Sampled 4 pixels in from the row's right edge at mid height.
    const COLORREF c = GetPixel(dc, r.right - 4, (r.top + r.bottom) / 2);
    ReleaseDC(host.Hwnd(), dc);
    return c;
}

TEST(DrawBoxDrawing, RowsTheProgramDrawsGetNoHighlight) {
    struct Case {
        zcontrols::TListBoxStyle style;
        bool handler;
        bool highlighted;
    };
    // Only the standard style paints the current row in the highlight colour. The owner-draw
    // styles show the window colour whether or not a handler draws. Row 3 is never selected and
    // serves as the control.
    const Case cases[] = {
        {zcontrols::lbStandard, false, true},  // the window draws its rows itself
        {zcontrols::lbOwnerDrawFixed, false, false},
        {zcontrols::lbOwnerDrawVariable, false, false},
        {zcontrols::lbOwnerDrawFixed, true, false},
    };
    for (const Case& c : cases) {
        TDrawBox::TArgs a;
        a.Style = c.style;
        // The pointer stays over row 1 after the click; with hot tracking off it cannot move the
        // current row before the colour is read.
        a.MoveSense = false;
        TBoxHost host(a, 5);
        if (c.handler)
            host.Box().OnDrawItem = [](TCustomDrawListBox& s, int, const RECT& rect, zcontrols::TOwnerDrawState) {
                FillRect(s.Canvas(), &rect, GetSysColorBrush(COLOR_WINDOW));
            };
        host.Click(1);
        ASSERT_EQ(host.Box().CurrentIndex(), 1);
        const COLORREF colour = RowColour(host, 1);
        EXPECT_EQ(colour, GetSysColor(c.highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW)) << "style " << c.style;
        EXPECT_EQ(RowColour(host, 3), GetSysColor(COLOR_WINDOW)) << "style " << c.style;
    }
}

TEST(DrawBoxKeys, EarlyKeyDownRunsBeforeTheListAndCanConsumeTheKey) {
    struct Case {
        bool overKeyDown, consume;
        int calls, current;
    };
    // Zeroing the key stops the move from 3 to 4 with or without OverKeyDown. A key that is left
    // alone reaches the handler twice only when OverKeyDown is set.
    const Case cases[] = {
        {true, true, 1, 3},    // consumed by the early call: the list does not move
        {true, false, 2, 4},   // left alone: the ordinary path calls it once more
        {false, false, 1, 4},
        {false, true, 1, 3},
    };
    for (const Case& c : cases) {
        TDrawBox::TArgs a;
        a.OverKeyDown = c.overKeyDown;
        a.MoveSense = false;
        TBoxHost host(a, 10);
        host.Box().SetCurrentIndex(3);
        int calls = 0;
        host.Box().OnKeyDown = [&](TCustomDrawListBox&, WORD& key, zcontrols::TShiftState) {
            EXPECT_EQ(key, VK_DOWN);
            ++calls;
            if (c.consume) key = 0;
        };
        host.Key(VK_DOWN);
        EXPECT_EQ(calls, c.calls) << c.overKeyDown << c.consume;
        EXPECT_EQ(host.Box().CurrentIndex(), c.current) << c.overKeyDown << c.consume;
    }
}

TEST(DrawBoxShowHide, TotalCtrlOverDrawLeavesTheScreenAlone) {
    for (bool quiet : {true, false}) {
        TBoxHost host({}, 5);
        host.Box().TotalCtrlOverDraw = quiet;
        const HWND form = host.Form().Handle();

        // Clearing the form's pending update region means GetUpdateRect afterwards reports only
        // what hiding the list added.
        ValidateRect(form, nullptr);
        host.Box().SetVisible(false);
        EXPECT_FALSE(host.Box().Visible());
        // Hiding uncovers part of the form: repainted only without the flag.
        EXPECT_EQ(GetUpdateRect(form, nullptr, FALSE) != FALSE, !quiet) << quiet;
        host.Pump();

        host.Box().SetVisible(true);
        EXPECT_TRUE(host.Box().Visible());
        // With the flag, showing the list again also leaves the list's own update region empty.
        EXPECT_EQ(GetUpdateRect(host.Hwnd(), nullptr, FALSE) != FALSE, !quiet) << quiet;
    }
}

TEST(DrawBoxMouse, TheCurrentRowFollowsThePointer) {
    TDrawBox::TArgs a;
    a.ItemHeight = 13;
    TBoxHost host(a, 30);
    TDrawBox& box = host.Box();
    int runs = 0;
    box.OnMouseRun = [&](TDrawBox& sender) {
        EXPECT_EQ(&sender, &box);
        ++runs;
    };
    box.SetCurrentIndex(5);
    // With row 4 at the top and 13-pixel rows, client y 31 falls in the third visible row (26 to
    // 38), which is index 6.
    box.SetFirstVisibleIndex(4);

    // The real pointer over the third visible row.
    host.MoveTo(POINT{20, 13 * 2 + 5});
    EXPECT_EQ(box.CurrentIndex(), 6);
    EXPECT_GE(runs, 1);

    const auto move = [&](int x, int y) {
        // Sends the move straight to the window, bypassing the real pointer, so the exact
        // coordinates reach the list.
        SendMessageW(host.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    };
    // A new position over the same row raises the event again; the same position does not.
    runs = 0;
    move(21, 13 * 2 + 5);
    move(21, 13 * 2 + 5);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(box.CurrentIndex(), 6);
    // y 53 lies in the fifth visible row (52 to 64), which is index 8, and it counts as a second
    // run.
    move(21, 13 * 4 + 1);
    EXPECT_EQ(box.CurrentIndex(), 8);
    EXPECT_EQ(runs, 2);

    // Hot tracking off: nothing.
    box.MoveSense = false;
    // y 2 would be the top row, index 4, but with MoveSense off the current row stays at 8.
    move(30, 2);
    EXPECT_EQ(box.CurrentIndex(), 8);
    EXPECT_EQ(runs, 2);
}

TEST(DrawBoxMouse, BelowTheLastRowAndOnMultipleSelection) {
    TDrawBox::TArgs a;
    a.ItemHeight = 13;
    TBoxHost host(a, 3);
    int runs = 0;
    host.Box().OnMouseRun = [&](TDrawBox&) { ++runs; };
    host.Box().SetCurrentIndex(1);
    // Three rows end at y 39, so y 65 is below them: the current row and the run counter stay as
    // they were.
    SendMessageW(host.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 13 * 5));
    EXPECT_EQ(host.Box().CurrentIndex(), 1);
    EXPECT_EQ(runs, 0);

    // A multiple-selection list keeps its selection; the event still comes.
    TBoxHost multi(MultiArgs(), 8);
    multi.Box().SetSelected(2, true);
    multi.Box().OnMouseRun = [&](TDrawBox&) { ++runs; };
    // y 67 is over row 5 (65 to 77) of the eight. The selection stays {2} while the run counter
    // goes from 0 to 1.
    SendMessageW(multi.Hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 13 * 5 + 2));
    EXPECT_EQ(multi.Selected(), std::set<int>{2});
    EXPECT_EQ(runs, 1);
}

TEST(DrawBoxRecreate, AStyleChangeKeepsItemsTopRowAndCurrentRow) {
    TDrawBox::TArgs a;
    a.Style = zcontrols::lbOwnerDrawFixed;
    a.MoveSense = false;
    TBoxHost host(a, 30);
    TDrawBox& box = host.Box();
    box.SetCurrentIndex(7);
    box.SetFirstVisibleIndex(5);
    int drawn = 0;
    box.OnDrawItem = [&](TCustomDrawListBox& s, int, const RECT& rect, zcontrols::TOwnerDrawState) {
        ++drawn;
        FillRect(s.Canvas(), &rect, GetSysColorBrush(COLOR_WINDOW));
    };
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) lines.push_back(TBoxHost::Line(i));

    const auto expectKept = [&](const char* step) {
        EXPECT_EQ(box.Items().Texts(), lines) << step;
        EXPECT_EQ(box.Items().Object(12), reinterpret_cast<void*>(static_cast<INT_PTR>(1012))) << step;
        EXPECT_EQ(box.FirstVisibleIndex(), 5) << step;
        EXPECT_EQ(box.CurrentIndex(), 7) << step;
    };
    HWND before = host.Hwnd();
    // Turning sorting on gives the list a new window handle. Because the zero-padded texts are
    // already in order, the check can expect the same texts, objects, top row and current row.
    box.SetSorted(true);
    EXPECT_NE(host.Hwnd(), before);
    EXPECT_TRUE(GetWindowLongPtrW(host.Hwnd(), GWL_STYLE) & LBS_SORT);
    expectKept("sorted");

    box.SetMultiSelect(true);
    EXPECT_TRUE(GetWindowLongPtrW(host.Hwnd(), GWL_STYLE) & LBS_EXTENDEDSEL);
    expectKept("multiple selection");
    // The Ctrl click on the re-created window leaves exactly one row, 9, selected.
    host.Click(9, {VK_CONTROL});
    EXPECT_EQ(box.SelectedCount(), 1);
    EXPECT_TRUE(box.IsSelected(9));

    // The new window still draws through the program.
    drawn = 0;
    InvalidateRect(host.Hwnd(), nullptr, TRUE);
    UpdateWindow(host.Hwnd());
    EXPECT_GT(drawn, 0);

    // Ignored values re-create nothing.
    before = host.Hwnd();
    // An item height of 0 or -4 is ignored and the height stays 16. A tab width of -5 leaves 0.
    // None of these gives a new handle, while a height of 20 re-creates the window and keeps all
    // 30 items.
    box.SetItemHeight(0);
    box.SetItemHeight(-4);
    EXPECT_EQ(box.ItemHeight(), 16);
    box.SetTabWidth(-5);
    EXPECT_EQ(box.TabWidth(), 0);
    EXPECT_EQ(host.Hwnd(), before);
    box.SetItemHeight(20);
    EXPECT_NE(host.Hwnd(), before);
    EXPECT_EQ(SendMessageW(host.Hwnd(), LB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(box.Items().Count(), 30);
}

} // namespace
