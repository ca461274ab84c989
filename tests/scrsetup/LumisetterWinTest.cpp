// Lumisetter.exe driven through its dialog as a person would, from a working
// folder holding the saver's seven files, with the prefix's Windows directory
// checked afterwards (and put back as it was by the guard).
#include <gtest/gtest.h>

#include "LumiUi.h"
#include "WinTestUtil.h"

namespace {

using lumi::TLumisetter;

class Lumisetter : public testing::Test {
protected:
    lumi::TWindowsDirGuard guard_;
    wintest::TempFolder work_{"lumiwork"};
    const std::map<std::string, std::vector<unsigned char>> contents_ = lumi::SaverContents();

    // The names of the list from `first` on are not in the Windows directory.
    void ExpectAbsentFrom(std::size_t first) {
        for (std::size_t i = first; i < lumi::kSaverFiles.size(); ++i)
            EXPECT_FALSE(lumi::Exists(lumi::WindowsPath(lumi::kSaverFiles[i]))) << lumi::kSaverFiles[i];
    }
    // The first `count` files of the list are in the Windows directory byte for byte.
    void ExpectCopied(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const char* name = lumi::kSaverFiles[i];
            EXPECT_TRUE(lumi::Exists(lumi::WindowsPath(name))) << name;
            EXPECT_EQ(wintest::ReadFileBytes(lumi::WindowsPath(name)), contents_.at(name)) << name;
        }
    }
};

TEST_F(Lumisetter, InstallCopiesTheSevenFilesAndFinishEndsTheProgram) {
    ASSERT_TRUE(lumi::WriteSaverFiles(work_.Path(), contents_));
    TLumisetter app;
    ASSERT_TRUE(app.Start(work_.Path()));
    EXPECT_EQ(app.Text(IDOK), "Install");
    EXPECT_EQ(app.Text(lumi::kRemove), "Remove");
    EXPECT_EQ(app.Text(IDCANCEL), "Quit");
    EXPECT_TRUE(app.Enabled(IDOK));
    EXPECT_FALSE(app.Enabled(lumi::kRemove));
    EXPECT_TRUE(app.Enabled(IDCANCEL));
    EXPECT_EQ(app.ProgressPos(), 0);

    app.Press(IDOK);
    ASSERT_TRUE(app.WaitForText(IDOK, "Finish"));
    EXPECT_EQ(app.ProgressPos(), 100);
    EXPECT_TRUE(app.Enabled(IDOK));
    EXPECT_FALSE(app.Enabled(lumi::kRemove));
    EXPECT_EQ(app.Text(lumi::kRemove), "Remove");
    ExpectCopied(lumi::kSaverFiles.size());

    app.Press(IDOK);
    const auto code = app.WaitForEnd();
    ASSERT_TRUE(code) << "Finish did not end the program";
    EXPECT_EQ(*code, static_cast<DWORD>(IDOK));
}

TEST_F(Lumisetter, AnyOneFileCountsAsInstalledAndRemoveDeletesAllSeven) {
    struct Case {
        const char* what;
        std::vector<std::string> present;
    };
    const Case cases[] = {
        {"only pic03.bmp", {"pic03.bmp"}},
        {"all seven", {lumi::kSaverFiles.begin(), lumi::kSaverFiles.end()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : c.present) ASSERT_TRUE(wintest::WriteFileBytes(lumi::WindowsPath(name), {'x'}));
        TLumisetter app;
        ASSERT_TRUE(app.Start(work_.Path()));
        EXPECT_FALSE(app.Enabled(IDOK));
        EXPECT_TRUE(app.Enabled(lumi::kRemove));

        app.Press(lumi::kRemove);
        ASSERT_TRUE(app.WaitForText(lumi::kRemove, "Finish"));
        EXPECT_EQ(app.ProgressPos(), 100);
        EXPECT_TRUE(app.Enabled(lumi::kRemove));
        EXPECT_FALSE(app.Enabled(IDOK));
        EXPECT_EQ(app.Text(IDOK), "Install");
        ExpectAbsentFrom(0);

        app.Press(lumi::kRemove);
        const auto code = app.WaitForEnd();
        ASSERT_TRUE(code) << "Finish did not end the program";
        EXPECT_EQ(*code, static_cast<DWORD>(IDCANCEL));
    }
}

// A program that keeps the installed saver open for writing (and lets others
// read and write it, as most do) does not hide it from the dialog.
TEST_F(Lumisetter, ASaverFileHeldOpenForWritingCountsAsInstalled) {
    ASSERT_TRUE(wintest::WriteFileBytes(lumi::WindowsPath("nodewisp.scr"), {'x'}));
    struct Holder {
        HANDLE h;
        ~Holder() {
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
    } holder{CreateFileW(uia::Wide(lumi::WindowsPath("nodewisp.scr")).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    ASSERT_NE(holder.h, INVALID_HANDLE_VALUE);
    TLumisetter app;
    ASSERT_TRUE(app.Start(work_.Path()));
    EXPECT_FALSE(app.Enabled(IDOK));
    EXPECT_TRUE(app.Enabled(lumi::kRemove));
    app.Press(IDCANCEL);
    const auto code = app.WaitForEnd();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, static_cast<DWORD>(IDCANCEL));
}

// A failed copy shows its message box(es) while the bar still stands where the
// last copied file left it, then ends the program as cancelled.
TEST_F(Lumisetter, AMissingSourceStopsTheCopyWhereItIs) {
    const int barAtFailure[] = {0, 14, 28, 42, 57, 71, 85};
    for (std::size_t missing = 0; missing < lumi::kSaverFiles.size(); ++missing) {
        const std::string name = lumi::kSaverFiles[missing];
        SCOPED_TRACE(name);
        wintest::TempFolder work("lumimiss");
        ASSERT_TRUE(lumi::WriteSaverFiles(work.Path(), contents_, name));
        TLumisetter app;
        ASSERT_TRUE(app.Start(work.Path()));
        app.Press(IDOK);

        auto first = app.WaitForBox();
        ASSERT_TRUE(first) << "no box naming the file";
        EXPECT_EQ(first->Text, name);
        EXPECT_EQ(first->ButtonIds, std::vector<int>{IDOK});
        EXPECT_EQ(first->Icon, nullptr);
        EXPECT_EQ(app.ProgressPos(), barAtFailure[missing]);
        uia::PressMessageBoxButton(*first, IDOK);
        ASSERT_TRUE(uia::WaitForWindowGone(first->Hwnd));

        auto second = app.WaitForBox();
        ASSERT_TRUE(second) << "no error box";
        EXPECT_EQ(second->Text, "Error opening source file.");
        EXPECT_EQ(second->ButtonIds, std::vector<int>{IDOK});
        EXPECT_NE(second->Icon, nullptr);
        uia::PressMessageBoxButton(*second, IDOK);
        const auto code = app.WaitForEnd();
        ASSERT_TRUE(code) << "the program did not end";
        EXPECT_EQ(*code, static_cast<DWORD>(IDCANCEL));

        ExpectCopied(missing);
        ExpectAbsentFrom(missing);
        for (const char* n : lumi::kSaverFiles) DeleteFileW(uia::Wide(lumi::WindowsPath(n)).c_str());
    }
}

// Wine cannot make a source that opens but reads short, or a destination that
// takes no bytes, out of a folder a test can fill: those two failures are
// shown by the in-process tests of the copy.
TEST_F(Lumisetter, ADestinationThatCannotBeMadeStopsTheCopy) {
    ASSERT_TRUE(lumi::WriteSaverFiles(work_.Path(), contents_));
    // A folder is not the saver's file: the saver counts as not installed.
    ASSERT_TRUE(CreateDirectoryW(uia::Wide(lumi::WindowsPath("pic01.bmp")).c_str(), nullptr));
    TLumisetter app;
    ASSERT_TRUE(app.Start(work_.Path()));
    EXPECT_TRUE(app.Enabled(IDOK));
    app.Press(IDOK);
    auto box = app.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Text, "Error creating destination file.");
    EXPECT_EQ(box->ButtonIds, std::vector<int>{IDOK});
    EXPECT_NE(box->Icon, nullptr);
    EXPECT_EQ(app.ProgressPos(), 28);
    uia::PressMessageBoxButton(*box, IDOK);
    const auto code = app.WaitForEnd();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, static_cast<DWORD>(IDCANCEL));
    ExpectCopied(2);
    ASSERT_TRUE(RemoveDirectoryW(uia::Wide(lumi::WindowsPath("pic01.bmp")).c_str()));
    ExpectAbsentFrom(2);
}

TEST_F(Lumisetter, QuitAndTheCloseBoxEndWithoutTouchingTheWindowsDirectory) {
    ASSERT_TRUE(lumi::WriteSaverFiles(work_.Path(), contents_));
    const std::function<void(TLumisetter&)> ways[] = {
        [](TLumisetter& app) { app.Press(IDCANCEL); },
        [](TLumisetter& app) { app.SystemCommand(SC_CLOSE); },
    };
    for (const auto& close : ways) {
        TLumisetter app;
        ASSERT_TRUE(app.Start(work_.Path()));
        close(app);
        const auto code = app.WaitForEnd();
        ASSERT_TRUE(code);
        EXPECT_EQ(*code, static_cast<DWORD>(IDCANCEL));
        ExpectAbsentFrom(0);
    }
}

TEST_F(Lumisetter, TheSystemMenuOpensTheAboutBox) {
    TLumisetter app;
    ASSERT_TRUE(app.Start(work_.Path()));
    app.SystemCommand(16);
    HWND about = uia::WaitForWindow(std::string("About Lumisetter"), "#32770", app.Process().Pid());
    ASSERT_NE(about, nullptr) << "no About box";
    EXPECT_EQ(GetWindow(about, GW_OWNER), app.Dialog());
    EXPECT_FALSE(IsWindowEnabled(app.Dialog()));
    EXPECT_TRUE(uia::FindControl(about, "Static", "Lumisetter Version 1.0"));
    auto ok = uia::FindControl(about, "Button", "OK");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->Id, IDOK);
    uia::Press(ok->Hwnd);
    ASSERT_TRUE(uia::WaitForWindowGone(about));
    EXPECT_TRUE(IsWindowEnabled(app.Dialog()));
    // The main dialog carries on.
    app.Press(IDCANCEL);
    const auto code = app.WaitForEnd();
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, static_cast<DWORD>(IDCANCEL));
}

} // namespace
