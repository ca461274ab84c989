// Every catalogue number of both programs shown in a real message box and read
// back from its window: caption, text bytes, buttons, icon and default button.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>

#include "Catalogue.h"
#include "Uia.h"
#include "WinEnviro.h"

namespace {

// What the catalogue tables promise, transcribed apart from the catalogue code:
// buttons ("O" OK, "OC" OK/Cancel, "YN" Yes/No, "YNC" Yes/No/Cancel), icon
// ('E' error, 'W' warning, 'Q' question, 'I' information, '-' none), default 1 or 2.
struct TExpected {
    const char* buttons;
    char icon;
    int def;
};

const std::map<unsigned, TExpected> kInstaller = {
    {1, {"YN", 'W', 2}},  {2, {"YN", 'E', 2}},  {3, {"O", 'E', 1}},   {4, {"O", 'E', 1}},   {5, {"YN", 'W', 1}},
    {6, {"O", 'E', 1}},   {7, {"O", 'E', 1}},   {8, {"YN", 'W', 2}},  {9, {"YN", 'W', 1}},  {11, {"YN", 'Q', 1}},
    {12, {"YN", 'W', 1}}, {13, {"O", 'E', 1}},  {14, {"O", 'E', 1}},  {15, {"YN", 'E', 1}}, {17, {"O", 'E', 1}},
    {18, {"O", 'E', 1}},  {19, {"O", 'E', 1}},  {20, {"O", 'E', 1}},  {21, {"O", 'E', 1}},  {23, {"YN", 'Q', 2}},
    {28, {"O", 'E', 1}},  {29, {"O", 'I', 1}},  {30, {"YNC", 'Q', 1}}, {33, {"O", 'I', 1}}, {34, {"YN", 'Q', 2}},
    {35, {"YNC", 'Q', 1}}, {36, {"YN", 'Q', 2}}, {37, {"O", 'E', 1}}, {38, {"O", 'E', 1}},  {39, {"O", 'E', 1}},
    {40, {"O", 'E', 1}},  {41, {"O", 'E', 1}},  {42, {"O", 'E', 1}},  {43, {"O", 'E', 1}},  {44, {"O", 'E', 1}},
};
const TExpected kInstallerOutside = {"O", 'E', 1};

const std::map<unsigned, TExpected> kUninstaller = {
    {0, {"O", 'E', 1}},   {2, {"O", 'E', 1}},   {3, {"O", 'E', 1}},   {4, {"O", 'E', 1}},   {5, {"YN", 'W', 1}},
    {6, {"O", 'E', 1}},   {7, {"O", 'E', 1}},   {11, {"YN", 'Q', 1}}, {12, {"YN", 'W', 1}}, {13, {"O", 'E', 1}},
    {14, {"O", 'E', 1}},  {15, {"O", 'E', 1}},  {17, {"O", 'E', 1}},  {18, {"O", 'E', 1}},  {19, {"O", 'E', 1}},
    {20, {"O", 'E', 1}},  {21, {"O", 'E', 1}},  {23, {"YN", 'Q', 2}}, {28, {"O", 'E', 1}},  {33, {"O", 'I', 1}},
    {34, {"YN", 'Q', 2}}, {36, {"YN", 'Q', 2}}, {37, {"YN", 'Q', 2}}, {38, {"OC", 'E', 1}}, {39, {"O", 'I', 1}},
    {40, {"YN", 'Q', 2}}, {41, {"O", 'I', 1}},  {42, {"YN", 'W', 1}}, {43, {"YN", 'W', 1}},
};
const TExpected kUninstallerOutside = {"O", '-', 1};

std::vector<int> ButtonIds(const std::string& set) {
    if (set == "O") return {IDOK};
    if (set == "OC") return {IDOK, IDCANCEL};
    if (set == "YN") return {IDYES, IDNO};
    return {IDYES, IDNO, IDCANCEL};
}

HICON SystemIcon(char icon) {
    switch (icon) {
    case 'E': return LoadIconW(nullptr, IDI_HAND);
    case 'W': return LoadIconW(nullptr, IDI_EXCLAMATION);
    case 'Q': return LoadIconW(nullptr, IDI_QUESTION);
    case 'I': return LoadIconW(nullptr, IDI_ASTERISK);
    default: return nullptr;
    }
}

// Shows the message on a second thread, as the program would, reads the box a
// person would see, presses its last button and checks what the call returns.
void CheckShown(const zpkg::TMessageSpec& spec, const TExpected& expected, const std::string& label) {
    SCOPED_TRACE(label);
    auto shown = std::async(std::launch::async, [&] { return zwin::ShowMessage(spec); });
    HWND hwnd = uia::WaitForWindow(std::nullopt, "#32770", GetCurrentProcessId(), 10000);
    ASSERT_NE(hwnd, nullptr) << "no message box appeared";
    auto box = uia::ReadMessageBox(hwnd);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Caption, spec.Caption);
    EXPECT_EQ(box->Text, spec.Text);
    const std::vector<int> ids = ButtonIds(expected.buttons);
    EXPECT_EQ(box->ButtonIds, ids);
    EXPECT_EQ(box->DefaultId, ids[static_cast<std::size_t>(expected.def - 1)]);
    EXPECT_EQ(box->Icon, SystemIcon(expected.icon));
    ASSERT_TRUE(uia::PressMessageBoxButton(*box, ids.back()));
    ASSERT_EQ(shown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(shown.get(), ids.back());
    uia::WaitForWindowGone(hwnd, 5000);
}

TEST(CatalogueWin, EveryInstallerNumberShowsItsBox) {
    for (unsigned n = 0; n <= 45; ++n) {
        auto it = kInstaller.find(n);
        const auto spec = zpkg::InstallerMessage(n, "C:\\Jogos\\Exemplo");
        EXPECT_EQ(spec.InTable, it != kInstaller.end()) << n;
        CheckShown(spec, it != kInstaller.end() ? it->second : kInstallerOutside, "installer " + std::to_string(n));
    }
    CheckShown(zpkg::InstallerMessage(57, ""), kInstallerOutside, "installer 57");
}

TEST(CatalogueWin, EveryUninstallerNumberShowsItsBox) {
    for (unsigned n = 0; n <= 45; ++n) {
        auto it = kUninstaller.find(n);
        const auto spec = zpkg::UninstallerMessage(n, "C:\\Jogos\\Purgex.und");
        EXPECT_EQ(spec.InTable, it != kUninstaller.end()) << n;
        CheckShown(spec, it != kUninstaller.end() ? it->second : kUninstallerOutside,
                   "uninstaller " + std::to_string(n));
    }
    CheckShown(zpkg::UninstallerMessage(57, ""), kUninstallerOutside, "uninstaller 57");
}

HWND g_seenOwner;

void CALLBACK PressOkFromInside(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    HWND box = uia::WaitForWindow(std::nullopt, "#32770", GetCurrentProcessId(), 0);
    if (!box) return;
    g_seenOwner = GetWindow(box, GW_OWNER);
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}

// The box belongs to the window that is active when it is shown.
TEST(CatalogueWin, BoxIsOwnedByTheActiveWindow) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"Dono", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    SetActiveWindow(owner);
    ASSERT_EQ(GetActiveWindow(), owner);
    // The box runs its own loop on this thread; a timer presses OK from inside it.
    g_seenOwner = nullptr;
    SetTimer(nullptr, 0, 300, PressOkFromInside);
    EXPECT_EQ(zwin::ShowMessage(zpkg::InstallerMessage(14, "")), IDOK);
    EXPECT_EQ(g_seenOwner, owner);
    DestroyWindow(owner);
}

} // namespace
