// The folder tree hosted on a form in this process and used as a person
// does: clicks at item rectangles (posted presses, once SendInput), keys,
// the expand buttons; the tree is read through the tree-view helpers that the
// end-to-end tests use on the real installer.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "DirTree.h"
#include "Forms.h"
#include "Uia.h"
#include "UiaTree.h"
#include "WinTestUtil.h"

namespace {

using zcontrols::TFullTree;
using Captions = std::vector<std::string>;

// Hosts a folder tree that fills a 440-wide form in this process and records each reported
// selection. The members are declared app, form, tree, so the tree is destroyed before the form
// and the form before the application.
class TTreeHost {
public:
    explicit TTreeHost(TFullTree::TArgs args = {}, int height = 640)
        : app_(GetModuleHandleW(nullptr)), form_(app_, zforms::TFormArgs{"Pastas", 440, height}) {
        // The caller's position and size are overwritten, so only the other fields of args reach
        // the tree.
        args.Left = 0;
        args.Top = 0;
        args.Width = 440;
        args.Height = height;
        tree_ = std::make_unique<TFullTree>(form_, args);
        // Every path the tree reports is appended to reports, after checking that the sender is
        // this host's tree.
        tree_->OnSelectItem = [this](TFullTree& sender, const std::wstring& path) {
            EXPECT_EQ(&sender, tree_.get());
            reports.push_back(path);
        };
        form_.Show();
        Pump();
    }

    TFullTree& Tree() { return *tree_; }
    HWND Hwnd() const { return tree_->Handle(); }

    // Processes messages in 5 ms steps until at least ms have passed. The do-while runs once even
    // when ms is 0.
    void Pump(int ms = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            app_.ProcessMessages();
            Sleep(5);
        } while (std::chrono::steady_clock::now() < end);
    }

    // The item reached by following the captions from the top node down.
    HTREEITEM Item(const Captions& path) const { return uia::FindTreeItem(Hwnd(), path); }

    Captions ChildCaptions(HTREEITEM parent) const {
        Captions out;
        // An item whose text cannot be read shows as "?", so the comparison fails visibly instead
        // of dropping the entry.
        for (HTREEITEM c : uia::TreeChildren(Hwnd(), parent)) out.push_back(uia::TreeItemText(Hwnd(), c).value_or("?"));
        return out;
    }

    // A failed ASSERT here returns only from this helper, as gtest does for void helpers; the test
    // goes on and the calling test fails.
    void ClickButton(HTREEITEM item) {
        ASSERT_TRUE(uia::ClickTreeButton(Hwnd(), item));
        Pump();
    }

    // Paths reported by the tree, in order. The tests clear it before each action they check.
    std::vector<std::wstring> reports;

private:
    zforms::TApplication app_;
    zforms::TForm form_;
    std::unique_ptr<TFullTree> tree_;
};

// "C:\users\x\Temp\zdt-1\alfa" → the captions from the top node down.
Captions CaptionsOf(const std::string& windowsPath) {
    // The drive caption is the lower-cased letter plus ": []". Any input must have at least one
    // character.
    Captions out{"Computador", std::string(1, static_cast<char>(tolower(windowsPath[0]))) + ": []"};
    // Starting at 3 skips "C:\". Empty segments from doubled or trailing backslashes are dropped,
    // so "C:\a\\b\" gives Computador, "c: []", a, b.
    std::size_t start = 3;
    while (start < windowsPath.size()) {
        std::size_t end = windowsPath.find('\\', start);
        if (end == std::string::npos) end = windowsPath.size();
        if (end > start) out.push_back(windowsPath.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

Captions Plus(Captions path, const std::string& name) {
    path.push_back(name);
    return path;
}

// The tree shows drive letters in lower case.
std::string TreePath(std::string windowsPath) {
    // Only the first character changes; the path must not be empty. "C:\Temp" becomes "c:\Temp".
    windowsPath[0] = static_cast<char>(tolower(windowsPath[0]));
    return windowsPath;
}

std::wstring TreeWide(std::wstring windowsPath) {
    windowsPath[0] = static_cast<wchar_t>(towlower(windowsPath[0]));
    return windowsPath;
}

// Both helpers abort only themselves on failure, and the path goes into the failure message.
void MakeFolder(const std::string& path) { ASSERT_TRUE(CreateDirectoryW(uia::Wide(path).c_str(), nullptr)) << path; }
void MakeFile(const std::string& path) { ASSERT_TRUE(wintest::WriteFileBytes(path, {'x'})) << path; }

// A drive letter mapped to a folder through Wine's mount manager, the way
// Wine's own configuration tool defines drives; removed by the destructor.
class TMappedDrive {
public:
    // Nothing is mapped when the export is missing or the letter is already in use, and Mapped()
    // then reports false. The letter must be lower case: L'r' tests bit 17 of the drive mask.
    TMappedDrive(wchar_t letter, ULONG type, const std::string& folder) : letter_(letter) {
        using TUnixName = char*(CDECL*)(LPCWSTR);
        auto unixName = reinterpret_cast<TUnixName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (!unixName || (GetLogicalDrives() & (1u << (letter - L'a')))) return;
        char* target = unixName(uia::Wide(folder).c_str());
        if (!target) return;
        mapped_ = Define(type, target);
        // The name buffer is returned on the process heap, so it is freed there right after the
        // drive is defined.
        HeapFree(GetProcessHeap(), 0, target);
    }
    ~TMappedDrive() {
        // Only a drive this object defined is removed; the letter is undefined by passing no path
        // with DRIVE_NO_ROOT_DIR.
        if (mapped_) Define(DRIVE_NO_ROOT_DIR, nullptr);
    }
    TMappedDrive(const TMappedDrive&) = delete;
    TMappedDrive& operator=(const TMappedDrive&) = delete;
    bool Mapped() const { return mapped_; }

private:
    // Wine's IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE and its input record.
    struct TUnixDrive {
        // The layout must match the record Wine's mount manager reads. The mount point path
        // follows the record directly, and its position is given by MountPointOffset.
        ULONG Size, Type, FsType;
        DWORD Serial;
        ULONGLONG UnixDev;
        WCHAR Letter;
        USHORT MountPointOffset, DeviceOffset, LabelOffset;
    };

    bool Define(ULONG type, const char* unixPath) const {
        HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (manager == INVALID_HANDLE_VALUE) return false;
        // Record plus path plus terminator, all zero-filled, so the device and label offsets stay
        // 0 and removal sends only the record.
        std::vector<char> input(sizeof(TUnixDrive) + (unixPath ? strlen(unixPath) + 1 : 0), '\0');
        auto* drive = reinterpret_cast<TUnixDrive*>(input.data());
        drive->Size = static_cast<ULONG>(input.size());
        drive->Type = type;
        drive->Letter = letter_;
        if (unixPath) {
            drive->MountPointOffset = sizeof(TUnixDrive);
            strcpy(input.data() + sizeof(TUnixDrive), unixPath);
        }
        DWORD got = 0;
        // The request code is built from the mount manager's device type and function number, with
        // buffered transfer and read-write access.
        const BOOL ok = DeviceIoControl(manager, CTL_CODE('m', 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS),
                                        input.data(), static_cast<DWORD>(input.size()), nullptr, 0, &got, nullptr);
        CloseHandle(manager);
        return ok != FALSE;
    }

    wchar_t letter_;
    bool mapped_ = false;
};

// ---------------------------------------------------------------------------

TEST(DirTreeWin, ComputerWithItsDrivesReadOneLevelAhead) {
    // Building the host must leave the process error mode as it found it.
    const UINT errorMode = GetErrorMode();
    TTreeHost host;
    EXPECT_EQ(GetErrorMode(), errorMode);
    const HWND tree = host.Hwnd();

    EXPECT_EQ(host.ChildCaptions(nullptr), Captions{"Computador"});
    HTREEITEM top = host.Item({"Computador"});
    EXPECT_TRUE(uia::IsTreeItemExpanded(tree, top));
    // Wine's prefix: c: (the prefix) and z: (the Unix root), both without labels.
    EXPECT_EQ(host.ChildCaptions(top), (Captions{"c: []", "z: []"}));

    // c: is read but closed; its folders hold one empty placeholder each
    // that has entries, and nothing below.
    HTREEITEM c = host.Item({"Computador", "c: []"});
    EXPECT_FALSE(uia::IsTreeItemExpanded(tree, c));
    const Captions level1 = host.ChildCaptions(c);
    EXPECT_NE(std::find(level1.begin(), level1.end(), "users"), level1.end());
    EXPECT_NE(std::find(level1.begin(), level1.end(), "windows"), level1.end());
    HTREEITEM users = nullptr;
    for (HTREEITEM item : uia::TreeChildren(tree, c))
        if (uia::TreeItemText(tree, item) == "users") users = item;
    ASSERT_NE(users, nullptr);
    // A folder that has entries holds one placeholder with an empty caption until it is opened.
    EXPECT_EQ(host.ChildCaptions(users), Captions{""});

    // The system's small-icon list, the computer's own icon on the top node.
    SHFILEINFOW info{};
    const auto systemList = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    // The tree uses the same system image list handle that the shell returns for small icons.
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), systemList);
}

TEST(DirTreeWin, SelectPathOpensTheTreeAlongAPathAndReportsNothing) {
    wintest::TempFolder base("zdt");
    MakeFolder(base / "alfa");
    MakeFolder(base / "alfa\\beta");
    MakeFolder(base / "alfa\\Gama");
    MakeFile(base / "alfa\\leia.txt");
    const std::string tp = TreePath(base.Path());

    struct TCase {
        std::string path;
        bool readFiles;
        std::string selected;
    };
    // The drive letter is forced to upper case, while the expected selection is always in the
    // tree's lower-case form.
    const std::string upper = "C" + base.Path().substr(1);
    const TCase cases[] = {
        {upper + "\\alfa\\beta\\", false, tp + "\\alfa\\beta\\"},
        // Without the last backslash "beta" is a file name; none is listed.
        {upper + "\\alfa\\beta", false, tp + "\\alfa\\"},
        {upper + "\\alfa\\beta", true, tp + "\\alfa\\"},
        {"c" + base.Path().substr(1) + "\\ALFA\\gama\\", false, tp + "\\alfa\\Gama\\"},
        {base.Path() + "\\alfa\\leia.txt", true, tp + "\\alfa\\leia.txt"},
        {base.Path() + "\\alfa\\leia.txt", false, tp + "\\alfa\\"},
        {base.Path() + "\\alfa\\nada\\beta\\", false, tp + "\\alfa\\"},
        {"C:", false, "c:\\"},
        {"c:\\", false, "c:\\"},
        // Nothing changes: no such drive, a network path, nothing at all.
        {"q:\\users\\", false, "z:\\"},
        {"\\\\servidor\\pasta\\", false, "z:\\"},
        {"", false, "z:\\"},
    };
    // Each readFiles setting gets a fresh host. Only the cases for that setting run on it.
    for (const bool readFiles : {false, true}) {
        TFullTree::TArgs args;
        args.ReadFiles = readFiles;
        args.SelAtaTouch = true;
        // Short, so that the tree must scroll to show what it selects.
        TTreeHost host(args, 160);
        for (const TCase& c : cases) {
            if (c.readFiles != readFiles) continue;
            SCOPED_TRACE(c.path + (readFiles ? " with files" : ""));
            host.Tree().SelectPath("z:\\");
            host.Tree().SelectPath(c.path);
            host.Pump(10);
            EXPECT_EQ(host.Tree().GetSelectedPath(), uia::Wide(c.selected));
            auto shown = uia::TreeItemRect(host.Hwnd(), uia::SelectedTreeItem(host.Hwnd()));
            RECT client{};
            GetClientRect(host.Hwnd(), &client);
            ASSERT_TRUE(shown);
            // The selected item must lie wholly inside the client area; the 160-pixel height makes
            // most cases scroll.
            EXPECT_TRUE(shown->top >= 0 && shown->bottom <= client.bottom) << shown->top << ".." << shown->bottom;
        }
        // Selecting from code never raises OnSelectItem.
        EXPECT_TRUE(host.reports.empty());
        // Each node on the way is opened.
        host.Tree().SelectPath(base.Path() + "\\alfa\\");
        EXPECT_EQ(uia::SelectedTreeItemText(host.Hwnd()), "alfa");
        EXPECT_TRUE(uia::IsTreeItemExpanded(host.Hwnd(), uia::SelectedTreeItem(host.Hwnd())));
    }
}

// All rows share one host, so items expanded and selected by earlier rows stay that way for later
// ones. Each row sets the three selection flags, clears the reports, acts, and compares what was
// reported.
TEST(DirTreeWin, MousePicksFollowTheSelectionFlags) {
    wintest::TempFolder base("zdt");
    MakeFolder(base / "alfa");
    MakeFolder(base / "alfa\\interna");
    MakeFile(base / "leia.txt");
    const std::string tp = TreePath(base.Path()) + "\\";
    const Captions at = CaptionsOf(base.Path());

    TFullTree::TArgs args;
    args.ReadFiles = true;
    TTreeHost host(args);
    host.Tree().SelectPath(base.Path() + "\\");
    const HWND tree = host.Hwnd();

    enum class TAct { Click, Input, Right, Double, Button, KeyDown };
    struct TRow {
        bool ataTouch, onlyFolders, onlyFiles;
        TAct act;
        Captions target;
        std::vector<std::string> reported;
    };
    const Captions drive{"Computador", "c: []"}, top{"Computador"};
    const Captions alfa = Plus(at, "alfa"), file = Plus(at, "leia.txt");
    const TRow rows[] = {
        // A single click reports.
        {true, false, false, TAct::Click, drive, {"c:\\"}},
        {true, false, false, TAct::Click, alfa, {tp + "alfa\\"}},
        {true, false, false, TAct::Right, alfa, {tp + "alfa\\"}},
        {true, false, false, TAct::Click, file, {tp + "leia.txt"}},
        {true, false, false, TAct::Click, top, {}},
        {true, false, false, TAct::Button, alfa, {}},
        {true, false, false, TAct::KeyDown, top, {}},
        {true, false, false, TAct::Input, alfa, {tp + "alfa\\"}},
        // Only a double click reports, files too.
        {false, false, false, TAct::Click, file, {}},
        {false, false, false, TAct::Click, alfa, {}},
        {false, false, false, TAct::Double, file, {tp + "leia.txt"}},
        {false, false, false, TAct::Double, alfa, {tp + "alfa\\"}},
        // Drives and folders only.
        {false, true, false, TAct::Click, alfa, {tp + "alfa\\"}},
        {false, true, false, TAct::Click, drive, {"c:\\"}},
        {false, true, false, TAct::Click, file, {}},
        {false, true, false, TAct::Double, file, {}},
        // Never folders.
        {true, false, true, TAct::Click, alfa, {}},
        {true, false, true, TAct::Click, file, {tp + "leia.txt"}},
        {true, false, true, TAct::Click, drive, {"c:\\"}},
    };
    for (const TRow& row : rows) {
        // The flags print as 0/1 digits in the order ataTouch, onlyFolders, onlyFiles; for example
        // "100".
        SCOPED_TRACE(row.target.back() + " act " + std::to_string(static_cast<int>(row.act)) + " flags " +
                     std::to_string(row.ataTouch) + std::to_string(row.onlyFolders) + std::to_string(row.onlyFiles));
        host.Tree().SelAtaTouch = row.ataTouch;
        host.Tree().SelOnlyFolders = row.onlyFolders;
        host.Tree().SelOnlyFiles = row.onlyFiles;
        host.reports.clear();
        HTREEITEM item = host.Item(row.target);
        ASSERT_NE(item, nullptr);
        HTREEITEM before = uia::SelectedTreeItem(tree);
        switch (row.act) {
        case TAct::Click: ASSERT_TRUE(uia::ClickTreeItem(tree, item)); break;
        case TAct::Input: ASSERT_TRUE(uia::ClickTreeItem(tree, item, uia::TClickBy::Input)); break;
        case TAct::Double: ASSERT_TRUE(uia::DoubleClickTreeItem(tree, item)); break;
        case TAct::Button: ASSERT_TRUE(uia::ClickTreeButton(tree, item)); break;
        case TAct::Right: {
            auto r = uia::TreeItemRect(tree, item);
            ASSERT_TRUE(r);
            // The right button is posted at the centre of the item's rectangle, in the tree's
            // client coordinates.
            const LPARAM pt = MAKELPARAM((r->left + r->right) / 2, (r->top + r->bottom) / 2);
            PostMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, pt);
            PostMessageW(tree, WM_RBUTTONUP, 0, pt);
            break;
        }
        case TAct::KeyDown:
            // The top node is clicked first, so the down arrow moves the selection away from it.
            // The expected empty report shows that moving by key reports nothing.
            uia::ClickTreeItem(tree, item);
            host.Pump();
            before = uia::SelectedTreeItem(tree);
            PostMessageW(tree, WM_KEYDOWN, VK_DOWN, 0);
            PostMessageW(tree, WM_KEYUP, VK_DOWN, 0);
            break;
        }
        if (row.act == TAct::Input) {
            // Injected input travels through the system: give it time, bounded.
            for (int waited = 0; host.reports.empty() && waited < 2000; waited += 20) host.Pump(20);
        }
        host.Pump();
        std::vector<std::wstring> reported;
        for (const auto& path : row.reported) reported.push_back(uia::Wide(path));
        EXPECT_EQ(host.reports, reported);
        if (row.act == TAct::Click || row.act == TAct::Input) {
            EXPECT_EQ(uia::SelectedTreeItem(tree), item);
        }
        if (row.act == TAct::KeyDown) {
            EXPECT_NE(uia::SelectedTreeItem(tree), before);
        }
        if (row.act == TAct::Button) {
            EXPECT_TRUE(uia::IsTreeItemExpanded(tree, item));
        }
        if (row.target == top && row.act == TAct::Click) {
            // The top node has no path, so selecting it gives an empty path.
            EXPECT_EQ(host.Tree().GetSelectedPath(), L"");
        }
    }
}

TEST(DirTreeWin, NamesBeyondTheCodePageAreReportedAsTheyAre) {
    wintest::TempFolder base("zdt");
    const std::wstring wideBase = uia::Wide(base.Path());
    // Greek, and accented letters the code page has beside one it has not.
    const std::wstring greek = L"\x0395\x03BB\x03BB\x03AC\x03B4\x03B1", mixed = L"A\x00E7\x0061\x00ED \x03A9";
    for (const auto& name : {greek, mixed, greek + L"\\" + mixed})
        ASSERT_TRUE(CreateDirectoryW((wideBase + L"\\" + name).c_str(), nullptr));
    // An accented name the code page has is opened from its text.
    ASSERT_TRUE(CreateDirectoryW((wideBase + L"\\P\x00EAssego").c_str(), nullptr));

    TFullTree::TArgs args;
    args.ReadFiles = false;
    args.SelAtaTouch = true;
    TTreeHost host(args);
    const HWND tree = host.Hwnd();
    // The narrow path is CP-1252 text; the selection comes back as a wide string with the same
    // letter.
    host.Tree().SelectPath(base.Path() + "\\P\xEAssego\\");
    EXPECT_EQ(host.Tree().GetSelectedPath(), TreeWide(wideBase) + L"\\P\x00EAssego\\");
    EXPECT_TRUE(host.reports.empty());

    HTREEITEM parent = host.Item(CaptionsOf(base.Path()));
    ASSERT_NE(parent, nullptr);
    // Opens the item first so its folders are read, then matches captions as wide strings; it
    // returns null when nothing matches.
    auto child = [&](HTREEITEM of, const std::wstring& caption) -> HTREEITEM {
        uia::ExpandTreeItem(tree, of);
        for (HTREEITEM c : uia::TreeChildren(tree, of))
            if (uia::TreeItemTextW(tree, c) == caption) return c;
        return nullptr;
    };
    HTREEITEM greekItem = child(parent, greek);
    ASSERT_NE(greekItem, nullptr);
    HTREEITEM inner = child(greekItem, mixed);
    ASSERT_NE(inner, nullptr);
    const std::pair<HTREEITEM, std::wstring> picks[] = {{greekItem, greek + L"\\"},
                                                        {inner, greek + L"\\" + mixed + L"\\"}};
    for (const auto& [item, path] : picks) {
        SCOPED_TRACE(testing::PrintToString(path));
        host.reports.clear();
        ASSERT_TRUE(uia::ClickTreeItem(tree, item));
        host.Pump();
        const std::wstring full = TreeWide(wideBase) + L"\\" + path;
        // Each click reports exactly one path, and it must equal the selection, with the names
        // given in full wide characters.
        EXPECT_EQ(host.reports, std::vector<std::wstring>{full});
        EXPECT_EQ(host.Tree().GetSelectedPath(), full);
    }
}

TEST(DirTreeWin, ClosingDropsWhatWasReadAndOpeningReadsAgain) {
    wintest::TempFolder base("zdt");
    MakeFolder(base / "alfa");
    MakeFolder(base / "soarquivos");
    MakeFile(base / "soarquivos\\leia.txt");
    const Captions at = CaptionsOf(base.Path());

    TFullTree::TArgs args;
    args.ReadFiles = false;
    TTreeHost host(args);
    const HWND tree = host.Hwnd();
    host.Tree().SelectPath(base.Path() + "\\");
    HTREEITEM folder = host.Item(at);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(host.ChildCaptions(folder), (Captions{"alfa", "soarquivos"}));

    // A folder of files only shows a button while files are not listed;
    // opening it shows nothing and the button goes.
    HTREEITEM filesOnly = host.Item(Plus(at, "soarquivos"));
    // With files not listed, a folder holding only a file still gets a placeholder.
    EXPECT_EQ(host.ChildCaptions(filesOnly), Captions{""});
    // Opening finds no folders, so the placeholder goes and the folder stays closed.
    host.ClickButton(filesOnly);
    EXPECT_TRUE(host.ChildCaptions(filesOnly).empty());
    EXPECT_FALSE(uia::IsTreeItemExpanded(tree, filesOnly));

    // Closing replaces the read children with one placeholder. Beta is created while closed and
    // appears on reopening in case-insensitive order.
    host.ClickButton(folder);
    EXPECT_FALSE(uia::IsTreeItemExpanded(tree, folder));
    EXPECT_EQ(host.ChildCaptions(folder), Captions{""});
    MakeFolder(base / "Beta");
    host.ClickButton(folder);
    EXPECT_TRUE(uia::IsTreeItemExpanded(tree, folder));
    EXPECT_EQ(host.ChildCaptions(folder), (Captions{"alfa", "Beta", "soarquivos"}));

    // Closed again, opened from code: read again as well.
    host.ClickButton(folder);
    MakeFolder(base / "gama");
    // gama is created while the folder is closed; selecting it from code reads the folder again,
    // so the path is found.
    host.Tree().SelectPath(base.Path() + "\\gama\\");
    EXPECT_EQ(host.Tree().GetSelectedPath(), uia::Wide(TreePath(base.Path()) + "\\gama\\"));

    // The top node closes and opens with its drives in place.
    HTREEITEM top = host.Item({"Computador"});
    host.ClickButton(top);
    EXPECT_FALSE(uia::IsTreeItemExpanded(tree, top));
    EXPECT_EQ(host.ChildCaptions(top), (Captions{"c: []", "z: []"}));
    host.ClickButton(top);
    EXPECT_TRUE(uia::IsTreeItemExpanded(tree, top));
    EXPECT_EQ(host.ChildCaptions(top), (Captions{"c: []", "z: []"}));
    EXPECT_TRUE(host.reports.empty());
}

TEST(DirTreeWin, DrivesByTypeRemovableUntouchedUntilOpened) {
    wintest::TempFolder base("zdt");
    struct TDrive {
        wchar_t letter;
        ULONG type;
        const char* label;
        Captions atStart;  // caption, then the children's captions
        Captions opened;
    };
    // Four letters mapped onto subfolders of the temporary folder. Labels come from a
    // ".windows-label" file, and the tree shows them in lower case.
    const TDrive drives[] = {
        {L'r', DRIVE_REMOVABLE, "Disquete R", {"r: []", ""}, {"r: [disquete r]", "pasta"}},
        {L's', DRIVE_CDROM, "Disco S", {"s: [disco s]", ""}, {"s: [disco s]", "pasta"}},
        {L't', DRIVE_FIXED, "Fixo T", {"t: [fixo t]", "pasta"}, {"t: [fixo t]", "pasta"}},
        // Nothing readable at its root: it refuses to open and keeps its button.
        {L'u', DRIVE_REMOVABLE, nullptr, {"u: []", ""}, {"u: []", ""}},
    };
    std::vector<std::unique_ptr<TMappedDrive>> mapped;
    for (const TDrive& d : drives) {
        const std::string root = base / std::string(1, static_cast<char>(d.letter));
        MakeFolder(root);
        if (d.label) {
            MakeFolder(root + "\\pasta");
            ASSERT_TRUE(wintest::WriteFileBytes(root + "\\.windows-label",
                                                std::vector<unsigned char>(d.label, d.label + strlen(d.label))));
        }
        mapped.push_back(std::make_unique<TMappedDrive>(d.letter, d.type, root));
        // GTEST_SKIP returns from the test; any drives already mapped are removed when the vector
        // is destroyed.
        if (!mapped.back()->Mapped()) GTEST_SKIP() << "no drive letter could be mapped (Wine's mount manager)";
    }

    TTreeHost host;
    const HWND tree = host.Hwnd();
    HTREEITEM top = host.Item({"Computador"});
    // Drives are listed by letter. Removable r shows no label until opened, while the CD-ROM and
    // the fixed drive show theirs at once.
    EXPECT_EQ(host.ChildCaptions(top), (Captions{"c: []", "r: []", "s: [disco s]", "t: [fixo t]", "u: []", "z: []"}));
    auto state = [&](HTREEITEM item) {
        Captions out{uia::TreeItemText(tree, item).value_or("?")};
        for (auto& c : host.ChildCaptions(item)) out.push_back(c);
        return out;
    };
    for (const TDrive& d : drives) {
        SCOPED_TRACE(d.atStart.front());
        HTREEITEM item = host.Item({"Computador", d.atStart.front()});
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(state(item), d.atStart);
        host.ClickButton(item);
        EXPECT_EQ(state(item), d.opened);
        // u has an empty root with no label file, so opening it expands nothing and its
        // placeholder stays.
        EXPECT_EQ(uia::IsTreeItemExpanded(tree, item), d.label != nullptr);
    }

    // Closed and opened again, a drive is read again.
    for (const TDrive& d : drives) {
        if (!d.label) continue;
        SCOPED_TRACE(d.opened.front());
        HTREEITEM item = host.Item({"Computador", d.opened.front()});
        host.ClickButton(item);
        // Closing drops the drive's children to one placeholder. Reopening reads the disk again
        // and finds "nova" created in between.
        EXPECT_EQ(host.ChildCaptions(item), Captions{""});
        MakeFolder(base / (std::string(1, static_cast<char>(d.letter)) + "\\nova"));
        host.ClickButton(item);
        EXPECT_EQ(host.ChildCaptions(item), (Captions{"nova", "pasta"}));
    }
}

TEST(DirTreeWin, FilesByMaskAfterTheFoldersInCaseInsensitiveOrder) {
    wintest::TempFolder base("zdt");
    const std::string list = base / "lista";
    MakeFolder(list);
    for (const char* name : {"beta", "Alfa", "gama"}) MakeFolder(list + "\\" + name);
    for (const char* name : {"Zeta.txt", "aviso.txt", "nota.doc", "imagem.bmp"}) MakeFile(list + "\\" + name);
    const Captions at = Plus(CaptionsOf(base.Path()), "lista");

    struct TCase {
        bool readFiles;
        std::string mask;
        Captions children;
    };
    const TCase cases[] = {
        {false, "*.*", {"Alfa", "beta", "gama"}},
        {true, "*.*", {"Alfa", "beta", "gama", "aviso.txt", "imagem.bmp", "nota.doc", "Zeta.txt"}},
        {true, "*.txt;*.doc", {"Alfa", "beta", "gama", "aviso.txt", "nota.doc", "Zeta.txt"}},
        // Each pattern is a search of its own: a file two of them match is listed twice.
        {true, "*.txt;z*", {"Alfa", "beta", "gama", "aviso.txt", "Zeta.txt", "Zeta.txt"}},
    };
    TTreeHost host;
    // One host serves every case; each case changes the settings and then selects the folder, and
    // the expected lists always put folders first.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mask + (c.readFiles ? " with files" : ""));
        host.Tree().SetReadFiles(c.readFiles);
        host.Tree().SetMask(c.mask);
        host.Tree().SelectPath(list + "\\");
        EXPECT_EQ(host.ChildCaptions(host.Item(at)), c.children);
    }
}

TEST(DirTreeWin, FileTypeChoosesTheEntriesByAttribute) {
    wintest::TempFolder base("zdt");
    const std::string list = base / "filtro";
    MakeFolder(list);
    MakeFolder(list + "\\visivel");
    // Wine shows names that begin with a dot as hidden.
    MakeFolder(list + "\\.oculta");
    SetFileAttributesW(uia::Wide(list + "\\.oculta").c_str(), FILE_ATTRIBUTE_HIDDEN);
    MakeFile(list + "\\comum.txt");
    MakeFile(list + "\\somente.txt");
    SetFileAttributesW(uia::Wide(list + "\\somente.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const Captions at = Plus(CaptionsOf(base.Path()), "filtro");

    using zcontrols::FileTypeOf;
    struct TCase {
        zcontrols::TFileType type;
        Captions children;
    };
    const TCase cases[] = {
        {zcontrols::kDefaultFileType, {"visivel", "comum.txt", "somente.txt"}},
        {FileTypeOf({zcontrols::ftDirectory, zcontrols::ftHidden, zcontrols::ftNormal}),
         {".oculta", "visivel", "comum.txt", "somente.txt"}},
        // Without ftNormal only files that carry a chosen attribute.
        {FileTypeOf({zcontrols::ftDirectory, zcontrols::ftReadOnly}), {"visivel", "somente.txt"}},
    };
    TFullTree::TArgs args;
    args.ReadFiles = true;
    TTreeHost host(args);
    for (const TCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        host.Tree().SetFileType(c.type);
        EXPECT_EQ(host.Tree().FileType(), c.type);
        host.Tree().SelectPath(list + "\\");
        EXPECT_EQ(host.ChildCaptions(host.Item(at)), c.children);
    }
    // The read-only attribute set above is cleared again at the end.
    SetFileAttributesW(uia::Wide(list + "\\somente.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(DirTreeWin, OpenFoldersShowTheOpenFolderIcon) {
    wintest::TempFolder base("zdt");
    MakeFolder(base / "alfa");
    MakeFolder(base / "alfa\\beta");
    MakeFile(base / "alfa\\leia.txt");
    TFullTree::TArgs args;
    args.ReadFiles = true;
    TTreeHost host(args);
    host.Tree().SelectPath(base.Path() + "\\alfa\\");
    const Captions at = Plus(CaptionsOf(base.Path()), "alfa");

    // Each item must use the same image whether selected or not.
    auto imageOf = [&](HTREEITEM item) {
        TVITEMW tvi{};
        tvi.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tvi.hItem = item;
        SendMessageW(host.Hwnd(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
        EXPECT_EQ(tvi.iImage, tvi.iSelectedImage);
        return tvi.iImage;
    };
    auto systemIndex = [](const std::string& path, UINT extra) {
        SHFILEINFOW info{};
        SHGetFileInfoW(uia::Wide(path).c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
        return info.iIcon;
    };
    // Only the opened, selected folder uses the open-folder icon; its subfolder, its file and the
    // drive use their normal icons.
    EXPECT_EQ(imageOf(host.Item(at)), systemIndex(base / "alfa", SHGFI_OPENICON));
    EXPECT_EQ(imageOf(host.Item(Plus(at, "beta"))), systemIndex(base / "alfa\\beta", 0));
    EXPECT_EQ(imageOf(host.Item(Plus(at, "leia.txt"))), systemIndex(base / "alfa\\leia.txt", 0));
    EXPECT_EQ(imageOf(host.Item({"Computador", "c: []"})), systemIndex("c:\\", 0));
}

} // namespace
