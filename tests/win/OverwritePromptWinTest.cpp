// The overwrite prompt as the installer shows it for an existing file: where
// it stands on the screen once it has grown to its text, and what its two
// file lines say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "InstallerDriver.h"

namespace {

using namespace wintest;

std::string DateText(const SYSTEMTIME& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d - %02d:%02d:%02d", t.wDay, t.wMonth, t.wYear % 100, t.wHour,
                  t.wMinute, t.wSecond);
    return text;
}

// The file's last write in local time, to the second.
std::string LocalDateText(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(uia::Wide(path).c_str(), GetFileExInfoStandard, &data);
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&data.ftLastWriteTime, &utc);
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    return DateText(local);
}

std::string DosDateText(std::uint32_t dos) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(1980 + (dos >> 25));
    t.wMonth = static_cast<WORD>((dos >> 21) & 0xF);
    t.wDay = static_cast<WORD>((dos >> 16) & 0x1F);
    t.wHour = static_cast<WORD>((dos >> 11) & 0x1F);
    t.wMinute = static_cast<WORD>((dos >> 5) & 0x3F);
    t.wSecond = static_cast<WORD>((dos & 0x1F) * 2);
    return DateText(t);
}

// Makes every level of `path`.
void MakeFolders(const std::string& path) {
    for (std::size_t cut = path.find('\\', 3); cut != std::string::npos; cut = path.find('\\', cut + 1))
        CreateDirectoryW(uia::Wide(path.substr(0, cut)).c_str(), nullptr);
    CreateDirectoryW(uia::Wide(path).c_str(), nullptr);
}

void SetLocalWriteTime(const std::string& path, SYSTEMTIME local) {
    SYSTEMTIME utc{};
    FILETIME ft{};
    TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
    SystemTimeToFileTime(&utc, &ft);
    HANDLE h = CreateFileW(uia::Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    SetFileTime(h, nullptr, nullptr, &ft);
    CloseHandle(h);
}

class OverwritePrompt : public TInstallerTest {
protected:
    TDiscMaker maker{"zprompt"};
};

TEST_F(OverwritePrompt, CentredOnTheScreenAtItsFinalWidthWithBothFileLines) {
    const std::string disc = maker.Build("DisplayName=Teste\n[Group]\nBaseFolder=C:\\ZTeste\\Padrao\nSource=stage\n",
                                         {{"leia.txt", "novo"}, {"dados\\a.dat", "aaaa"}});
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    const std::string packageLine = "leia.txt  " + DosDateText(DosDateOf(disc + "\\leia.txt"));
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);

    enum class TFit { Designed, Widened, WiderThanTheScreen };
    struct TCase {
        std::string destination;
        TFit fit;
    } cases[] = {
        {"C:\\ZTeste\\Curta", TFit::Designed},
        {"C:\\ZTeste\\" + std::string(25, 'M') + "\\" + std::string(25, 'W'), TFit::Widened},
        {"C:\\ZTeste\\" + std::string(110, 'M') + "\\" + std::string(110, 'W'), TFit::WiderThanTheScreen},
    };
    int designedWidth = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.destination);
        MakeFolders(c.destination);
        const std::string existing = c.destination + "\\leia.txt";
        ASSERT_TRUE(WriteFileBytes(existing, {'v', 'e', 'l', 'h', 'o'}));
        // An even second: the time reads the same to the second and in the
        // two-second steps of the MS-DOS format.
        SetLocalWriteTime(existing, SYSTEMTIME{2019, 3, 1, 4, 5, 6, 8, 0});

        TInstaller installer;
        ASSERT_TRUE(installer.Start(disc));
        installer.TypeDestination(c.destination);
        installer.PressButton("&Instalar");
        installer.Answer("Aten\xE7\xE3o", ExistingFolderText(c.destination), IDYES);
        HWND prompt = uia::WaitForWindow("Sobrescrever?", "ZFormWindow", installer.Pid());
        ASSERT_NE(prompt, nullptr);
        // It is widened while it is being shown; give that a moment to settle.
        Sleep(300);

        std::vector<std::string> lines;
        for (const auto& control : uia::Controls(prompt))
            if (control.ClassName == "Static" && control.Visible) lines.push_back(control.Text);
        const std::string existingLine = existing + "  " + LocalDateText(existing);
        EXPECT_EQ(existingLine, existing + "  04/03/19 - 05:06:08");
        EXPECT_NE(std::find(lines.begin(), lines.end(), existingLine), lines.end()) << testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), packageLine), lines.end()) << testing::PrintToString(lines);

        RECT r{};
        GetWindowRect(prompt, &r);
        const int width = r.right - r.left;
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.bottom, screenHeight);
        switch (c.fit) {
        case TFit::Designed: designedWidth = width; break;
        case TFit::Widened: EXPECT_GT(width, designedWidth); break;
        case TFit::WiderThanTheScreen: EXPECT_GT(width, screenWidth); break;
        }
        if (c.fit == TFit::WiderThanTheScreen) {
            EXPECT_EQ(r.left, 0);
        } else {
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, screenWidth);
            EXPECT_LE(std::abs(r.left - (screenWidth - width) / 2), 1) << r.left << " width " << width;
        }

        // Keep every existing file; the new ones are copied and the run ends.
        ASSERT_TRUE(installer.AnswerOverwrite(5));
        installer.Answer("Sucesso", SuccessText("Teste"), IDOK);
        EXPECT_TRUE(installer.Finish());
        EXPECT_EQ(installer.WaitExit(), std::optional<DWORD>(0));
        EXPECT_EQ(Content(existing), "velho");
    }
}

// Cancel after a file was overwritten: the earlier version is back byte for
// byte, with its date and its read-only attribute, and nothing set aside stays.
TEST_F(OverwritePrompt, CancelPutsBackWhatTheRunOverwrote) {
    const std::string disc = maker.Build("DisplayName=Teste\n[Group]\nBaseFolder=C:\\ZTeste\\Velho\nSource=stage\n",
                                         {{"a.txt", "novo a"}, {"b.txt", "novo b"}});
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    const std::string folder = "C:\\ZTeste\\Velho";
    MakeFolders(folder);
    const std::vector<unsigned char> earlier = {'a', 'n', 't', 'i', 'g', 'o', 0, 0xFF, '\r', '\n'};
    for (const char* name : {"a.txt", "b.txt"}) {
        ASSERT_TRUE(WriteFileBytes(folder + "\\" + name, earlier));
        SetLocalWriteTime(folder + "\\" + name, SYSTEMTIME{2003, 5, 0, 17, 8, 30, 10, 0});
        SetFileAttributesW(uia::Wide(folder + "\\" + name).c_str(), FILE_ATTRIBUTE_READONLY);
    }
    const std::string date = LocalDateText(folder + "\\a.txt");

    ASSERT_TRUE(installer.Start(disc));
    installer.TypeDestination(folder);
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText(folder), IDYES);
    ASSERT_TRUE(installer.AnswerOverwrite(0));  // "Sim": the first file is overwritten
    ASSERT_TRUE(installer.AnswerOverwrite(6));  // then the run is cancelled
    // The clean-up of the cancelled run puts the earlier version back.
    for (int waited = 0; waited < 15000 && ReadFileBytes(folder + "\\a.txt") != earlier; waited += 100) Sleep(100);
    Sleep(300);
    for (const char* name : {"a.txt", "b.txt"}) {
        const std::string path = folder + "\\" + name;
        EXPECT_EQ(ReadFileBytes(path), earlier) << name;
        EXPECT_EQ(LocalDateText(path), date) << name;
        EXPECT_EQ(GetFileAttributesW(uia::Wide(path).c_str()) & FILE_ATTRIBUTE_READONLY,
                  static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))
            << name;
    }
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW(uia::Wide(folder + "\\*.~zold*").c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "a file set aside was left";
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    for (const char* name : {"a.txt", "b.txt"})
        SetFileAttributesW(uia::Wide(folder + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
