// Screenshots of the installer's windows for people to look at: the main
// window with its tree, the overwrite prompt over the progress window, the
// progress window during a copy, and the failure summary. Each picture is
// read from the screen and written as a BMP into the folder given last on
// the command line; scripts/screens turns them into PNG files.
#include <gtest/gtest.h>

#include "InstallerDriver.h"

namespace {

using namespace wintest;

std::string g_outFolder;

// The screen area of `hwnd` (with its frame) as a 24-bit BMP.
bool SaveWindow(HWND hwnd, const std::string& name) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD rowBytes = ((w * 3 + 3) / 4) * 4, imageBytes = rowBytes * static_cast<DWORD>(h);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + imageBytes;
    std::vector<unsigned char> file(fh.bfSize);
    memcpy(file.data(), &fh, sizeof fh);
    memcpy(file.data() + sizeof fh, &bi.bmiHeader, sizeof bi.bmiHeader);
    memcpy(file.data() + fh.bfOffBits, bits, imageBytes);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return WriteFileBytes(g_outFolder + "\\" + name + ".bmp", file);
}

void Settle() { Sleep(700); }

TEST(Screens, InstallerWindows) {
    g_outFolder = WinePath(Args().at(3));
    RemoveTree("C:\\ZTelas");
    TDiscMaker maker("ztelas");
    const std::map<std::string, std::string> files = {{"Leia-me.txt", "leia"},
                                                      {"m_grande.bin", std::string(64 << 20, 'g')},
                                                      {"dados\\a.dat", "aaaa"},
                                                      {"dados\\imagens\\b.dat", "bbbb"}};
    const std::string disc = maker.Build(
        "DisplayName=Exemplo Marvolent\n[Group]\nBaseFolder=<Arquiv>+Marvolent\\Exemplo\nSource=stage\n", files);
    ASSERT_FALSE(disc.empty()) << maker.LastOutput;
    CreateDirectoryW(L"C:\\ZTelas", nullptr);
    WriteFileBytes("C:\\ZTelas\\Leia-me.txt", {'v'});

    TInstaller installer;
    ASSERT_TRUE(installer.Start(disc));
    Settle();
    EXPECT_TRUE(SaveWindow(installer.Main(), "instalar-principal"));

    installer.TypeDestination("C:\\ZTelas");
    installer.PressButton("&Instalar");
    installer.Answer("Aten\xE7\xE3o", ExistingFolderText("C:\\ZTelas"), IDYES);
    HWND prompt = uia::WaitForWindow("Sobrescrever?", "ZFormWindow", installer.Pid());
    ASSERT_NE(prompt, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(prompt, "instalar-sobrescrever"));
    HWND progress = uia::WaitForWindow("Andamento da Instala\xE7\xE3o", "ZFormWindow", installer.Pid());
    ASSERT_TRUE(installer.AnswerOverwrite(0));
    Sleep(150);
    EXPECT_TRUE(SaveWindow(progress, "instalar-andamento"));
    installer.Answer("Sucesso", SuccessText("Exemplo Marvolent"), IDOK);
    installer.WaitExit();

    // A source missing from the disc, and No: the summary lists what stayed.
    DeleteFileW(uia::Wide(disc + "\\dados\\a.dat").c_str());
    RemoveTree("C:\\ZTelas");
    TInstaller second;
    ASSERT_TRUE(second.Start(disc));
    second.TypeDestination("C:\\ZTelas\\Nova");
    second.PressButton("&Instalar");
    second.Answer("Aten\xE7\xE3o!", MissingFolderText("C:\\ZTelas\\Nova"), IDYES);
    second.Answer("Problemas", CopyFailedText("C:\\ZTelas\\Nova\\dados\\a.dat"), IDNO);
    HWND summary = uia::WaitForWindow("Sum\xE1rio de impossibilidades", "ZFormWindow", second.Pid(), 60000);
    ASSERT_NE(summary, nullptr);
    Settle();
    EXPECT_TRUE(SaveWindow(summary, "instalar-sumario"));
    second.PressButton("&OK", summary);
    second.Kill();
    RemoveTree("C:\\ZTelas");
}

} // namespace
