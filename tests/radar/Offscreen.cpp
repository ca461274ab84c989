/*
 * Lets tests drive the radar saver's own drawing without a window. Surface is a 32-bit top-down
 * DIB section selected into a memory DC; tests compare it pixel by pixel or save it as a 24-bit
 * BMP. OffscreenRadar starts, ticks and stops the radar on such a surface, with a new GdiCanvas
 * over shared objects, resources and sound for each call. WholeStepClip lets one step run with the
 * scope region selected throughout. Two further helpers read a bitmap resource's pixels and count
 * the process's live GDI objects.
 */
#include "Offscreen.h"

#include <fstream>

namespace vektora::offscreen {

Surface::Surface(int w, int h) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    // The DC's original bitmap is kept so that it can be selected back before the section is
    // deleted.
    previous_ = SelectObject(dc_, bitmap_);
}

Surface::~Surface() {
    // The section is swapped out first, because GDI does not delete a bitmap that is still
    // selected into a DC.
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

// Compares every position of this surface; `other` must be at least as large.
int Surface::Differences(const Surface& other) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) n += Pixel(x, y) != other.Pixel(x, y);
    return n;
}

bool Surface::WriteBmp(const std::string& path) const {
    // Rows of a 24-bit BMP are padded to a multiple of four bytes: width 5 needs 15 bytes, so each
    // row takes 16.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(w_) * 3 + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(h_);
    std::vector<unsigned char> file(54 + pixelBytes, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        file[at] = v & 0xFF;
        file[at + 1] = (v >> 8) & 0xFF;
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w_));
    put32(22, static_cast<std::uint32_t>(h_));  // bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, pixelBytes);
    for (int y = 0; y < h_; ++y) {
        // Surface row y is stored at row h - 1 - y, because the file's positive height means
        // bottom-up rows.
        unsigned char* row = file.data() + 54 + static_cast<std::size_t>(h_ - 1 - y) * rowBytes;
        for (int x = 0; x < w_; ++x) {
            const std::uint32_t p = Pixel(x, y);
            // Blue, green and red come from the low three bytes; the top byte is dropped.
            row[x * 3] = p & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = (p >> 16) & 0xFF;
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Returns false when the file could not be opened or written.
    return static_cast<bool>(out);
}

OffscreenRadar::OffscreenRadar(int w, int h, Settings settings, std::uint32_t seed, HMODULE module)
    : surface(w, h), resources(module ? module : GetModuleHandleW(nullptr)) {
    radar.w = w;
    radar.h = h;
    radar.random.Seed(seed);
    GdiCanvas canvas(surface.Dc(), objects, resources);
    start = StartRadar(radar, settings, canvas, sound);
}

OffscreenRadar::~OffscreenRadar() { Stop(); }

namespace {

// Hands every operation to the saver's canvas but selects the scope region
// itself for the whole clipped part of the step; the canvas, told nothing of
// the clip, leaves that region in place.
class WholeStepClip final : public RadarCanvas {
public:
    WholeStepClip(GdiCanvas& inner, HDC dc, const RadarObjects& objects) : c_(inner), dc_(dc), objects_(objects) {}
    bool CreateScopeRegion(const Box& b) override { return c_.CreateScopeRegion(b); }
    void CreatePalette(const std::array<PaletteEntry, kPaletteSize>& e) override { c_.CreatePalette(e); }
    void ReleaseGdiObjects() override { c_.ReleaseGdiObjects(); }
    void FillBlack(const Box& b) override { c_.FillBlack(b); }
    void RestorePalette() override { c_.RestorePalette(); }
    void SelectLabelFont(int h) override { c_.SelectLabelFont(h); }
    void RestoreFont() override { c_.RestoreFont(); }
    void RealizeScopePalette() override { c_.RealizeScopePalette(); }
    bool TileTexture(int w, int h) override { return c_.TileTexture(w, h); }
    void DrawRimRing(const RimRing& r) override { c_.DrawRimRing(r); }
    void DrawScopeFace(const Box& b) override { c_.DrawScopeFace(b); }
    bool DrawPanel(int id, Point p) override { return c_.DrawPanel(id, p); }
    // Selects the scope region directly instead of asking the canvas, so the clip stays in place
    // for the rest of the step.
    void ClipToScope() override { SelectClipRgn(dc_, objects_.scope.Get()); }
    void EndClip() override { c_.EndClip(); }
    void EraseSweepLine(Point a, Point b) override { c_.EraseSweepLine(a, b); }
    void DrawSweepLine(Point a, Point b, Colour k) override { c_.DrawSweepLine(a, b, k); }
    void EraseBlip(const Box& b, Point l, std::string_view s) override { c_.EraseBlip(b, l, s); }
    void DrawBlip(const Box& b, Point l, std::string_view s, Colour k) override { c_.DrawBlip(b, l, s, k); }
    void DrawAirports(const std::array<AirportBox, 3>& a, int h, Colour k) override { c_.DrawAirports(a, h, k); }

private:
    GdiCanvas& c_;
    HDC dc_;
    const RadarObjects& objects_;
};

} // namespace

// Builds a fresh canvas for each step and returns RadarTick's result; with clipWholeStep set, the
// wrapper is used instead.
int OffscreenRadar::Step(bool clipWholeStep) {
    GdiCanvas canvas(surface.Dc(), objects, resources);
    if (!clipWholeStep) return RadarTick(radar, canvas, sound);
    WholeStepClip clipped(canvas, surface.Dc(), objects);
    return RadarTick(radar, clipped, sound);
}

void OffscreenRadar::Stop() {
    // The flag makes Stop run once, whether called directly, by the destructor, or both.
    if (stopped) return;
    stopped = true;
    GdiCanvas canvas(surface.Dc(), objects, resources);
    StopRadar(radar, canvas, sound);
}

std::vector<std::uint32_t> BitmapPixels(HMODULE module, int id, int& w, int& h) {
    // A missing resource returns an empty vector with both sizes 0.
    w = h = 0;
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    if (!bitmap) return {};
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    w = info.bmWidth;
    h = info.bmHeight;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof request.bmiHeader;
    request.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for top-down rows, in the same layout as Surface.
    request.bmiHeader.biHeight = -h;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), pixels.data(), &request, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    // The top byte is cleared so that pixels compare as 0x00RRGGBB.
    for (auto& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

int LiveGdiObjects() {
    // The table's entries as the system lays them out: 24 bytes each, the
    // object's type in byte 14; a free entry has type 0.
    struct Entry {
        std::uint64_t object;
        std::uint32_t owner;
        std::uint16_t unique;
        std::uint8_t type;
        std::uint8_t flags;
        std::uint64_t user;
    };
    static_assert(sizeof(Entry) == 24);
    constexpr int kEntries = 0x10000;
    // The thread block holds the process block's address (at fs:0x30 in a
    // 32-bit process, gs:0x60 in a 64-bit one).
    const unsigned char* peb = nullptr;
#ifdef _WIN64
    constexpr std::size_t kSharedHandleTableOffset = 0xF8;  // GdiSharedHandleTable in the 64-bit block
    asm("movq %%gs:0x60, %0" : "=r"(peb));
#else
    constexpr std::size_t kSharedHandleTableOffset = 0x94;  // GdiSharedHandleTable in the 32-bit block
    asm("movl %%fs:0x30, %0" : "=r"(peb));
#endif
    const auto* table = *reinterpret_cast<const Entry* const*>(peb + kSharedHandleTableOffset);
    // Returns -1 when the process block holds no table.
    if (!table) return -1;
    int live = 0;
    // Scans all 0x10000 entries and counts each one whose type byte is not 0.
    for (int i = 0; i < kEntries; ++i) live += table[i].type != 0;
    return live;
}

} // namespace vektora::offscreen
