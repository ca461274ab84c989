// The environment queries against the real system (the test prefix).
#include <gtest/gtest.h>

#include "PathTokens.h"
#include "Uia.h"
#include "WinEnviro.h"
#include "WinHandle.h"

namespace {

// Lowers each byte through unsigned char, so bytes above 127 never reach tolower as negative
// values; the tests compare folder names whose letter case the system may vary.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Indexes 0, 1 and 2 are expected to give the Windows folder, its System32 folder and a folder
// ending in a backslash; 3 and -1 lie outside that range and must give an empty string rather than
// fail.
TEST(EnviroWin, SystemFolders) {
    const std::string windows = zwin::GetSystemFolder(0);
    const std::string system = zwin::GetSystemFolder(1);
    const std::string temp = zwin::GetSystemFolder(2);
    EXPECT_EQ(Lower(windows), "c:\\windows");
    EXPECT_EQ(Lower(system), "c:\\windows\\system32");
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '\\');
    EXPECT_EQ(zwin::GetSystemFolder(3), "");
    EXPECT_EQ(zwin::GetSystemFolder(-1), "");
}

// Sets (or, with nullptr, deletes) ProgramFilesDir for the scope and restores it after.
class ProgramFilesValue {
public:
    // Saves the current value in saved_ before changing it, then writes the given text with its
    // terminating null counted in the size, or deletes the value on nullptr. Example:
    // L"D:\\Programas" has 12 characters, so (12 + 1) * 2 = 26 bytes are written.
    explicit ProgramFilesValue(const wchar_t* value) {
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_READ | KEY_WRITE, key_.Put());
        // The query may fill the whole buffer, 1024 * 2 = 2048 bytes, so that is the size passed
        // in.
        DWORD bytes = sizeof saved_;
        hadValue_ = RegQueryValueExW(key_.Get(), L"ProgramFilesDir", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(saved_), &bytes) == ERROR_SUCCESS;
        if (value)
            RegSetValueExW(key_.Get(), L"ProgramFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key_.Get(), L"ProgramFilesDir");
    }
    // Writes back only a value that existed when the scope began; key_ closes the handle after
    // this body runs.
    ~ProgramFilesValue() {
        if (hadValue_)
            RegSetValueExW(key_.Get(), L"ProgramFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_),
                           static_cast<DWORD>((wcslen(saved_) + 1) * sizeof(wchar_t)));
    }

private:
    zwin::UniqueRegKey key_;
    wchar_t saved_[1024] = {};
    bool hadValue_ = false;
};

TEST(EnviroWin, ProgramFilesFolder) {
    // The system's own value is checked before and after the scoped changes, so each
    // ProgramFilesValue must have put it back.
    EXPECT_EQ(Lower(zwin::GetProgramFilesDir()), "c:\\program files\\");
    {
        ProgramFilesValue v(L"D:\\Programas");
        // A value without a trailing backslash comes back with one added; the next block shows
        // that a value already ending in one gets no second.
        EXPECT_EQ(zwin::GetProgramFilesDir(), "D:\\Programas\\");
        const zpkg::TFolderQueries q = zwin::SystemFolderQueries();
        // The token is replaced by the folder with its trailing backslash, and the "+" adds no
        // separator of its own, as the expected string shows.
        EXPECT_EQ(zpkg::ExpandFolderTokens("<Arquiv>+Marvolent\\Exemplo", q), "D:\\Programas\\Marvolent\\Exemplo");
    }
    {
        ProgramFilesValue v(L"D:\\Program\xE1s\\");  // a 1252 character
        // The UTF-16 value must come back as that same single byte in the narrow result.
        EXPECT_EQ(zwin::GetProgramFilesDir(), "D:\\Program\xE1s\\");
    }
    // An empty or missing value gives no folder, never a failure.
    {
        ProgramFilesValue v(L"");
        EXPECT_EQ(zwin::GetProgramFilesDir(), "");
    }
    {
        ProgramFilesValue v(nullptr);
        EXPECT_EQ(zwin::GetProgramFilesDir(), "");
    }
    EXPECT_EQ(Lower(zwin::GetProgramFilesDir()), "c:\\program files\\");
}

TEST(EnviroWin, FreeSpaceIsASixtyFourBitFigure) {
    // DriveNumberOf takes the drive from the letter before the colon; the rest of the path does
    // not matter.
    const std::int64_t free = zwin::DriveFreeBytes(zpkg::DriveNumberOf("c:\\x"));
    ASSERT_GT(free, 0);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &available, &total, &totalFree));
    // The prefix lives on a disk far above 2 GB free: the figure must not wrap.
    EXPECT_NEAR(static_cast<double>(free), static_cast<double>(available.QuadPart), 64.0 * 1024 * 1024);
    // 0x7FFFFFFF is the largest 32-bit signed value; HasRoomFor must agree with a plain 64-bit
    // comparison.
    EXPECT_TRUE(zpkg::HasRoomFor(free, 0x7FFFFFFF) == (free >= 0x7FFFFFFF));
    // An unmapped letter, a UNC path and drive number 0 each give -1.
    EXPECT_EQ(zwin::DriveFreeBytes(zpkg::DriveNumberOf("Q:\\")), -1);  // no such drive
    EXPECT_EQ(zwin::DriveFreeBytes(zpkg::DriveNumberOf("\\\\server\\share")), -1);
    EXPECT_EQ(zwin::DriveFreeBytes(0), -1);
}

TEST(EnviroWin, EnvironmentAtStartUp) {
    // 96 gives a scale of 1.0, and 120 gives 120 / 96 = 1.25.
    const zwin::TEnvironment env = zwin::InitEnvironment(96);
    ASSERT_FALSE(env.SourceRoot.empty());
    EXPECT_EQ(env.SourceRoot.back(), '\\');
    // rfind at position 0 tests that the module path begins with SourceRoot.
    EXPECT_EQ(zwin::ModuleFileName().rfind(env.SourceRoot, 0), 0u);
    EXPECT_DOUBLE_EQ(env.FormScale, 1.0);
    EXPECT_EQ(env.ScreenWidth, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_DOUBLE_EQ(zwin::InitEnvironment(120).FormScale, 1.25);
}

TEST(EnviroWin, WholeFileReadDeniesWriters) {
    const std::string path = zwin::GetSystemFolder(2) + "zenviro-read.bin";
    HANDLE h = CreateFileW(uia::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done;
    WriteFile(h, "abc", 3, &done, nullptr);
    CloseHandle(h);
    auto data = zwin::ReadWholeFile(path);
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), "abc");
    // A file held open for writing by someone else is not read half-written.
    HANDLE writer = CreateFileW(uia::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    // The writer shares both reading and writing, so this read is refused only because the reader
    // will not share with writers.
    EXPECT_FALSE(zwin::ReadWholeFile(path));
    CloseHandle(writer);
    EXPECT_FALSE(zwin::ReadWholeFile(path + ".missing"));
    DeleteFileW(uia::Wide(path).c_str());
}

} // namespace
