/*
 * Captures a window's screen rectangle into a 24-bit bottom-up DIB section through a memory device
 * context, then writes it as a BMP file with the file header and info header placed before the
 * pixel rows.
 */
#include "Screenshot.h"

#include <cstring>
#include <vector>

#include "WinTestUtil.h"

namespace wintest {

bool SaveWindow(HWND hwnd, const std::string& folder, const std::string& name) {
    RECT r{};
    if (!GetWindowRect(hwnd, &r)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A positive height gives bottom-up rows, the order a BMP file stores, so the pixel bytes are
    // copied unchanged.
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copies from the screen, so anything lying over the window appears in the picture as well.
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // Ensures the blit has finished before the pixel memory is read.
    GdiFlush();
    // Rows are padded to four bytes; for w = 101, 303 bytes round up to 304.
    const DWORD rowBytes = ((w * 3 + 3) / 4) * 4, imageBytes = rowBytes * static_cast<DWORD>(h);
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    // The 14-byte file header plus the 40-byte info header puts the pixels at offset 54.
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
    return WriteFileBytes(folder + "\\" + name + ".bmp", file);
}

} // namespace wintest
