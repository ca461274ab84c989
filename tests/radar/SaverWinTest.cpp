// Vektora.scr started as the system starts it: full screen, as a preview in
// a window, and for its settings; plus what the file itself carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include "Offscreen.h"
#include "Uia.h"
#include "WinTestUtil.h"

using namespace vektora;
using namespace vektora::offscreen;

namespace {

// Registry key under HKEY_CURRENT_USER that the tests write, read and delete. Every test that
// stores values deletes the key again at its end, so the next test starts from the defaults.
constexpr wchar_t kSettingsKey[] = L"Software\\Ferrowick Software";

// The saver's path is the test program's first argument, passed through wintest::WinePath; at()
// throws if no argument was given. ScreensFolder gives an empty string when there is no second
// argument, and then no screen capture is written.
std::string Saver() { return wintest::WinePath(wintest::Args().at(0)); }
std::string ScreensFolder() { return wintest::Args().size() > 1 ? wintest::WinePath(wintest::Args()[1]) : std::string(); }

// The result is ignored, so clearing a key that does not exist is not a failure.
void ClearSettings() { RegDeleteKeyW(HKEY_CURRENT_USER, kSettingsKey); }

// Both values are written as 4-byte REG_DWORDs. ASSERT_EQ in a void helper returns only from the
// helper, so if the key cannot be created, the calling test still goes on.
void StoreSettings(DWORD planes, DWORD audio) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"Planes", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&planes), 4);
    RegSetValueExW(key, L"Audio", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&audio), 4);
    RegCloseKey(key);
}

// Returns nullopt when the key or value is missing or cannot be read into 4 bytes. RRF_RT_ANY lets
// a value of any type be read, so the EXPECT below reports a value stored with the wrong type
// instead of silently treating it as missing.
std::optional<DWORD> StoredNumber(const wchar_t* name) {
    DWORD value = 0, size = 4, type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_ANY, &type, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    return value;
}

// A top-level window with its own thread and message loop, as a person's
// foreground window or a display-settings preview would be: the saver's
// windows send it messages and must get answers.
class PumpedWindow {
public:
    // Blocks until the window thread signals that its window exists, or until 10 seconds pass, so
    // Hwnd() is set when construction returns.
    PumpedWindow(int clientWidth, int clientHeight) {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([=, this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"VektoraTestWindow";
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
            // In a second PumpedWindow the class already exists and this call fails; the result is
            // ignored and CreateWindowExW uses the earlier registration, which has the same
            // procedure.
            RegisterClassW(&wc);
            RECT r{0, 0, clientWidth, clientHeight};
            // Grows the rectangle by the frame and caption, so the client area is exactly
            // clientWidth by clientHeight; the preview test needs a client of 152 by 112.
            AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
            hwnd_ = CreateWindowExW(0, wc.lpszClassName, L"Vektora test window", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    40, 40, r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance,
                                    nullptr);
            // The settings test expects the dialog started with /c to be owned by this window, so
            // the window is made the foreground window before the event is set.
            SetForegroundWindow(hwnd_);
            SetEvent(ready);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        });
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
    }
    ~PumpedWindow() { Destroy(); }
    HWND Hwnd() const { return hwnd_; }
    // The thread is no longer joinable after the first join, so calling Destroy again, or the
    // destructor after Destroy, does nothing. WM_CLOSE goes to DefWindowProcW, which destroys the
    // window; Proc then posts WM_QUIT, GetMessageW returns 0, and join returns.
    void Destroy() {
        if (!thread_.joinable()) return;
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        thread_.join();
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DESTROY) PostQuitMessage(0);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    std::thread thread_;
    HWND hwnd_ = nullptr;
};

// Injects a press and a release into the system input stream, so the key goes to whichever window
// has the focus, not to a chosen window.
void SendKey(WORD vk) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

// Absolute coordinates span 0 to 65535 across the primary screen. Adding 65535 before dividing
// rounds up, so the point maps back to x and not to x minus 1. For example, on a screen 1024 wide,
// x=500 gives 32063, and 32063*1024/65536 is 500.98, which lands on pixel 500.
void MoveMouseTo(int x, int y) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = (x * 65536 + 65535) / GetSystemMetrics(SM_CXSCREEN);
    in.mi.dy = (y * 65536 + 65535) / GetSystemMetrics(SM_CYSCREEN);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

// The press and release carry no move flag, so they happen where MoveMouseTo has just put the
// cursor.
void Click(int x, int y) {
    MoveMouseTo(x, y);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

// The full-screen saver, started and found.
struct RunningSaver {
    uia::TProcess process;
    HWND window = nullptr;
    // If the process cannot be started, window stays null and the tests fail on it. Otherwise the
    // test waits up to 15 seconds for a window of the screen-saver class belonging to that
    // process.
    explicit RunningSaver(const std::string& arguments = "/s") {
        if (!process.Start(Saver(), arguments)) return;
        window = uia::WaitForWindow(std::nullopt, "WindowsScreenSaverClass", process.Pid(), 15000);
    }
    // Wait(0) returns an exit code only once the process has ended, so an empty result means the
    // saver is still running.
    bool Running() { return !process.Wait(0).has_value(); }
};

// Copies the top-left part of the screen, at the surface's size, into the surface.
void CaptureScreen(Surface& into) {
    HDC screen = GetDC(nullptr);
    BitBlt(into.Dc(), 0, 0, into.Width(), into.Height(), screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, screen);
}

// Scroll sends WM_HSCROLL to the dialog as if it came from the scroll bar: the code goes in the
// low word, the thumb in the high word, and lParam holds the control. SendMessageW returns only
// after the dialog has handled the message, so Position() read afterwards sees the result.
struct SettingsDialog {
    HWND dialog = nullptr;
    HWND scroll = nullptr;
    int Position() const { return GetScrollPos(scroll, SB_CTL); }
    void Scroll(int code, int thumb = 0) const {
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(code, thumb), reinterpret_cast<LPARAM>(scroll));
    }
    bool AudioChecked() const { return SendMessageW(GetDlgItem(dialog, 1000), BM_GETCHECK, 0, 0) == BST_CHECKED; }
};

// Waits up to 15 seconds for a standard dialog-class window with this title owned by the process.
// scroll stays null if no dialog was found.
SettingsDialog FindSettings(const uia::TProcess& process) {
    SettingsDialog d;
    d.dialog = uia::WaitForWindow("Vektora Sky Monitor Settings", "#32770", process.Pid(), 15000);
    if (d.dialog) d.scroll = GetDlgItem(d.dialog, 1001);
    return d;
}

// The bool to set arrives through the LONG_PTR argument. Returning TRUE keeps the enumeration
// going, so every resource type is checked.
BOOL CALLBACK NoteIconType(HMODULE, LPWSTR type, LONG_PTR found) {
    const ULONG_PTR id = reinterpret_cast<ULONG_PTR>(type);
    if (IS_INTRESOURCE(type) && (id == 3 || id == 14)) *reinterpret_cast<bool*>(found) = true;  // RT_ICON, RT_GROUP_ICON
    return TRUE;
}

} // namespace

TEST(VektoraSaver, ExportsTheSaverFunctionsByName) {
    // Maps the file without running its entry point or loading its imports, which is enough for
    // GetProcAddress to read the export table by name.
    HMODULE scr = LoadLibraryExW(uia::Wide(Saver()).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(scr, nullptr);
    for (const char* name : {"ScreenSaverProc", "ScreenSaverConfigureDialog", "RegisterDialogClasses"})
        EXPECT_NE(GetProcAddress(scr, name), nullptr) << name;
    FreeLibrary(scr);
}

TEST(VektoraSaver, CarriesItsNamesVersionPicturesAndClips) {
    HMODULE scr = LoadLibraryExW(uia::Wide(Saver()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(scr, nullptr);
    // LoadStringW leaves the zero-filled buffer empty when a string is missing, and the comparison
    // then fails for that id.
    for (UINT id : {1u, 1007u}) {
        wchar_t text[64]{};
        LoadStringW(scr, id, text, 64);
        EXPECT_STREQ(text, L"Vektora Sky Monitor") << id;
    }
    EXPECT_NE(FindResourceW(scr, MAKEINTRESOURCEW(2003), MAKEINTRESOURCEW(5)), nullptr);  // RT_DIALOG
    EXPECT_EQ(FindResourceW(scr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr);    // no icon group
    bool anyIcon = false;
    EnumResourceTypesW(scr, NoteIconType, reinterpret_cast<LONG_PTR>(&anyIcon));
    EXPECT_FALSE(anyIcon);

    // Returns the raw resource bytes and sets size, or nullptr with size left unchanged when the
    // resource is missing.
    auto resource = [&](int id, const wchar_t* type, DWORD& size) -> const unsigned char* {
        HRSRC found = FindResourceW(scr, MAKEINTRESOURCEW(id), type);
        if (!found) return nullptr;
        size = SizeofResource(scr, found);
        return static_cast<const unsigned char*>(LockResource(LoadResource(scr, found)));
    };
    struct Picture {
        int id, width, height, bits;
    } pictures[] = {{103, 16, 16, 24}, {104, 152, 114, 8}, {105, 129, 36, 24}};
    for (const auto& p : pictures) {
        DWORD size = 0;
        const unsigned char* data = resource(p.id, MAKEINTRESOURCEW(2), size);  // RT_BITMAP
        ASSERT_NE(data, nullptr) << p.id;
        // Bitmap resources begin with a BITMAPINFOHEADER and have no file header. memcpy avoids an
        // unaligned read, and abs accepts top-down bitmaps, whose height is negative.
        BITMAPINFOHEADER header;
        ASSERT_GE(size, sizeof header);
        std::memcpy(&header, data, sizeof header);
        EXPECT_EQ(header.biWidth, p.width);
        EXPECT_EQ(std::abs(header.biHeight), p.height);
        EXPECT_EQ(header.biBitCount, p.bits);
        EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
        if (p.bits == 8) {
            // A count of 0 means the full table for 8 bits, which is 256 entries.
            EXPECT_TRUE(header.biClrUsed == 256 || header.biClrUsed == 0);
        }
    }

    // Expected lengths of the nine WAVE clips, with ids 108 to 116 in order.
    const double seconds[] = {7.41, 2.21, 3.90, 2.46, 2.28, 2.14, 1.80, 4.30, 5.74};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(108 + i);
        DWORD size = 0;
        const unsigned char* data = resource(108 + i, L"WAVE", size);
        ASSERT_NE(data, nullptr);
        ASSERT_GE(size, 44u);
        // Reads little-endian values byte by byte with no alignment needed. Casting the top byte
        // to DWORD keeps the shift by 24 out of the int sign bit.
        auto u32 = [&](DWORD at) { return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<DWORD>(data[at + 3]) << 24; };
        auto u16 = [&](DWORD at) { return static_cast<DWORD>(data[at] | data[at + 1] << 8); };
        EXPECT_EQ(std::memcmp(data, "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(data + 8, "WAVE", 4), 0);
        // The RIFF size counts the bytes after its first 8, so the whole RIFF body must fit inside
        // the resource.
        EXPECT_LE(u32(4) + 8, size);
        DWORD at = 12, samples = 0;
        bool format = false;
        // Walks the chunks after the 12-byte RIFF header. Each chunk has a 4-byte id, a 4-byte
        // length and data padded to an even length, so a 17-byte chunk at 12 moves the position to
        // 12+8+17+1=38.
        while (at + 8 <= size) {
            const DWORD length = u32(at + 4);
            if (std::memcmp(data + at, "fmt ", 4) == 0) {
                format = true;
                EXPECT_EQ(u16(at + 8), 1u);       // PCM
                EXPECT_EQ(u16(at + 10), 1u);      // one channel
                EXPECT_EQ(u32(at + 12), 22254u);  // samples per second
                EXPECT_EQ(u16(at + 22), 8u);      // bits per sample
            } else if (std::memcmp(data + at, "data", 4) == 0) {
                // With 8-bit mono, data bytes equal samples. So 7.41 s is about 164,902 samples,
                // and the 0.005 s tolerance allows about 111 samples.
                samples = length;
            }
            at += 8 + length + (length & 1);
        }
        EXPECT_TRUE(format);
        EXPECT_NEAR(samples / 22254.0, seconds[i], 0.005);
    }
    FreeLibrary(scr);

    const std::wstring path = uia::Wide(Saver());
    DWORD ignored = 0;
    // A file with no version resource yields size 0, an empty vector and a failed assertion.
    std::vector<unsigned char> version(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(version.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
    const std::pair<const wchar_t*, const wchar_t*> values[] = {
        {L"CompanyName", L"Ferrowick Software"},   {L"FileDescription", L"Screen Saver"},
        {L"ProductName", L"Vektora Sky Monitor"},  {L"InternalName", L"Vektora Sky Monitor"},
        {L"FileVersion", L"1.01"},                 {L"ProductVersion", L"1.01"},
        {L"OriginalFilename", L"Vektora.scr"},
    };
    for (const auto& [name, want] : values) {
        // Each string is looked up only in this one language and code-page block, so values stored
        // under any other block fail.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904E4\\") + name;
        wchar_t* text = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(version.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) << uia::Cp1252(name);
        EXPECT_STREQ(text, want);
    }
}

TEST(VektoraSaver, FullScreenShowsTheConsoleAndClosesOnAKey) {
    ClearSettings();  // defaults: 25 aircraft, sound on
    RunningSaver saver;
    ASSERT_NE(saver.window, nullptr);
    RECT r{};
    GetWindowRect(saver.window, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    // The full-screen window must cover the whole primary screen, stay above other windows and
    // have a class with its own device context.
    EXPECT_TRUE(GetWindowLongW(saver.window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(GetClassLongW(saver.window, GCL_STYLE) & CS_OWNDC);
    // Gives the saver time to draw before the screen is captured.
    Sleep(2500);
    ASSERT_TRUE(saver.Running());

    Surface screen(1024, 768);
    CaptureScreen(screen);
    if (!ScreensFolder().empty()) {
        CreateDirectoryA(ScreensFolder().c_str(), nullptr);
        EXPECT_TRUE(screen.WriteBmp(ScreensFolder() + "\\vektora-fullscreen.bmp"));
    }
    HMODULE scr = LoadLibraryExW(uia::Wide(Saver()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    int gw, gh;
    const auto grille = BitmapPixels(scr, kGrilleBitmap, gw, gh);
    FreeLibrary(scr);
    ASSERT_EQ(gw, 152);
    int wrong = 0;
    // 815,57 is where PlacePanels puts the grille for a 1024x768 client in ScopeTest. The strip
    // right of the scope starts at 758 and is 266 wide, and (266-152)/2=57. The comparison is
    // exact, so a single wrong pixel fails.
    for (int y = 0; y < 114; ++y)
        for (int x = 0; x < 152; ++x) wrong += screen.Pixel(815 + x, 57 + y) != grille[static_cast<std::size_t>(y) * 152 + x];
    EXPECT_EQ(wrong, 0);
    // 383 is the scope centre for 768 rows. Ring i's box starts i+1 pixels in, so x=5 lies on ring
    // 4, whose shade is 146.
    EXPECT_EQ(screen.Pixel(5, 383), Rgb(146, 146, 146));  // the rim's lightest ring
    EXPECT_EQ(screen.Pixel(131, 253), Rgb(0, 175, 175));  // inside "SFO"
    EXPECT_EQ(screen.Pixel(603, 601), Rgb(0, 175, 175));  // inside "SJC"

    SendKey('A');
    const auto code = saver.process.Wait(10000);
    ASSERT_TRUE(code) << "the saver did not close on a key";
    EXPECT_EQ(*code, 0u);
}

// Five planes and sound off. The cursor is parked first, so the saver starts from a known
// position. A move of 2 and 1 pixels must leave it running, and a move of 60 and 40 must end it.
TEST(VektoraSaver, FullScreenIgnoresATwitchButClosesWhenTheMouseMoves) {
    StoreSettings(5, 0);
    MoveMouseTo(500, 400);
    Sleep(200);
    RunningSaver saver;
    ASSERT_NE(saver.window, nullptr);
    Sleep(800);
    MoveMouseTo(502, 401);
    Sleep(800);
    EXPECT_TRUE(saver.Running()) << "a move of two pixels closed the saver";
    MoveMouseTo(560, 440);
    const auto code = saver.process.Wait(10000);
    ASSERT_TRUE(code) << "the saver did not close when the mouse moved";
    EXPECT_EQ(*code, 0u);
    ClearSettings();
}

TEST(VektoraSaver, PreviewFillsTheGivenWindowIgnoresInputAndEndsWithIt) {
    // The same 152 by 112 client as the preview row in ScopeTest, and a strip of 50 pixels is too
    // narrow for either panel.
    PumpedWindow host(152, 112);
    ASSERT_NE(host.Hwnd(), nullptr);
    uia::TProcess process;
    // The host's handle is passed in decimal after /p.
    ASSERT_TRUE(process.Start(Saver(), "/p " + std::to_string(reinterpret_cast<std::uintptr_t>(host.Hwnd()))));
    HWND preview = nullptr;
    // Polls for a child of the host for up to 150 tries of 100 ms each.
    for (int i = 0; i < 150 && !preview; ++i) {
        preview = FindWindowExW(host.Hwnd(), nullptr, L"WindowsScreenSaverClass", nullptr);
        if (!preview) Sleep(100);
    }
    ASSERT_NE(preview, nullptr);
    RECT r{};
    GetClientRect(preview, &r);
    EXPECT_EQ(r.right, 152);
    EXPECT_EQ(r.bottom, 112);
    EXPECT_TRUE(GetWindowLongW(preview, GWL_STYLE) & WS_CHILD);

    // The messages are posted straight to the preview, so they reach it whatever has the focus;
    // none of them may end the process.
    PostMessageW(preview, WM_KEYDOWN, 'A', 0);
    PostMessageW(preview, WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
    PostMessageW(preview, WM_MOUSEMOVE, 0, MAKELPARAM(100, 90));
    Sleep(800);
    EXPECT_FALSE(process.Wait(0).has_value()) << "input closed the preview";

    // Destroying the host also destroys the child preview inside it, and the process must then
    // exit with 0.
    host.Destroy();
    const auto code = process.Wait(10000);
    ASSERT_TRUE(code) << "the preview outlived its window";
    EXPECT_EQ(*code, 0u);
}

TEST(VektoraSaver, PasswordModeAndAPreviewWithoutWindowDoNothing) {
    // The /a runs are expected to exit with 0 and the /p runs with no usable handle with 1. After
    // each run, no top-level window of the saver class may exist.
    const std::pair<const char*, DWORD> runs[] = {{"/a 0", 0}, {"-A", 0}, {"/p 0", 1}, {"/p", 1}};
    for (const auto& [arguments, exitCode] : runs) {
        uia::TProcess process;
        ASSERT_TRUE(process.Start(Saver(), arguments));
        const auto code = process.Wait(10000);
        ASSERT_TRUE(code) << arguments;
        EXPECT_EQ(*code, exitCode) << arguments;
        EXPECT_EQ(FindWindowW(L"WindowsScreenSaverClass", nullptr), nullptr);
    }
}

TEST(VektoraSettings, ConfigureIsOwnedByTheForegroundWindowAndOkStoresBothValues) {
    ClearSettings();
    PumpedWindow owner(300, 200);
    uia::TProcess process;
    // /c opens the settings dialog while this test's window is in the foreground.
    ASSERT_TRUE(process.Start(Saver(), "/c"));
    const SettingsDialog d = FindSettings(process);
    ASSERT_NE(d.dialog, nullptr);
    EXPECT_EQ(GetWindow(d.dialog, GW_OWNER), owner.Hwnd());

    // No key yet: 25 aircraft and sound on.
    int low = 0, high = 0;
    GetScrollRange(d.scroll, SB_CTL, &low, &high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 50);
    EXPECT_EQ(d.Position(), 25);
    EXPECT_TRUE(d.AudioChecked());
    for (const char* text : {"Audio", "OK", "Cancel", "Planes:", "Few", "Many", "Vektora Sky Monitor"})
        EXPECT_TRUE(uia::FindControl(d.dialog, "", text).has_value()) << text;

    // Starting at 25: the left end gives 1, a line left cannot go below 1, lines right give 2 and
    // 3, and a page right adds 5 to make 8. Tracking leaves the value at 8 and only the thumb
    // position sets 30. The right end gives 50, a page right stays at 50, a page left gives 45,
    // and ending the scroll changes nothing.
    struct Move {
        int code, thumb, want;
    } moves[] = {
        {SB_LEFT, 0, 1},        {SB_LINELEFT, 0, 1},       {SB_LINERIGHT, 0, 2}, {SB_LINERIGHT, 0, 3},
        {SB_PAGERIGHT, 0, 8},   {SB_THUMBTRACK, 30, 8},    {SB_THUMBPOSITION, 30, 30},
        {SB_RIGHT, 0, 50},      {SB_PAGERIGHT, 0, 50},     {SB_PAGELEFT, 0, 45}, {SB_ENDSCROLL, 0, 45},
    };
    for (const auto& m : moves) {
        d.Scroll(m.code, m.thumb);
        EXPECT_EQ(d.Position(), m.want) << "code " << m.code;
    }
    // A click on the scroll bar's left arrow, as a person does it.
    RECT bar{};
    GetWindowRect(d.scroll, &bar);
    SetForegroundWindow(d.dialog);
    // A point 4 pixels inside the left edge, on the vertical middle, falls on the left arrow. Real
    // input is queued, so the test polls until the value has gone from 45 to 44.
    Click(bar.left + 4, (bar.top + bar.bottom) / 2);
    for (int i = 0; i < 50 && d.Position() != 44; ++i) Sleep(50);
    EXPECT_EQ(d.Position(), 44);

    uia::Press(GetDlgItem(d.dialog, 1000));
    // The click is posted; a question sent to the dialog may be answered before it.
    for (int i = 0; i < 50 && d.AudioChecked(); ++i) Sleep(50);
    EXPECT_FALSE(d.AudioChecked());
    // OK must end the process and store the values shown: 44 planes and audio 0.
    uia::Press(GetDlgItem(d.dialog, IDOK));
    const auto code = process.Wait(10000);
    ASSERT_TRUE(code);
    EXPECT_EQ(StoredNumber(L"Planes"), std::optional<DWORD>(44));
    EXPECT_EQ(StoredNumber(L"Audio"), std::optional<DWORD>(0));
    ClearSettings();
}

TEST(VektoraSettings, WithoutArgumentTheDialogHasNoOwnerAndCancelStoresNothing) {
    // A stored 80 lies outside the bar's range of 1 to 50, so the bar shows the right end.
    StoreSettings(80, 1);
    PumpedWindow foreground(300, 200);
    uia::TProcess process;
    // With no argument, the dialog must have no owner even though a foreground window exists.
    ASSERT_TRUE(process.Start(Saver(), ""));
    const SettingsDialog d = FindSettings(process);
    ASSERT_NE(d.dialog, nullptr);
    EXPECT_EQ(GetWindow(d.dialog, GW_OWNER), nullptr);
    EXPECT_EQ(d.Position(), 50);  // 80 shows at the right end
    d.Scroll(SB_LINELEFT);
    EXPECT_EQ(d.Position(), 50);  // 79, clamped
    d.Scroll(SB_LEFT);
    EXPECT_EQ(d.Position(), 1);
    // Audio is toggled and the planes moved to 1, but Cancel must leave the stored 80 and 1
    // untouched.
    uia::Press(GetDlgItem(d.dialog, 1000));
    uia::Press(GetDlgItem(d.dialog, IDCANCEL));
    const auto code = process.Wait(10000);
    ASSERT_TRUE(code);
    EXPECT_EQ(StoredNumber(L"Planes"), std::optional<DWORD>(80));
    EXPECT_EQ(StoredNumber(L"Audio"), std::optional<DWORD>(1));
    ClearSettings();
}
