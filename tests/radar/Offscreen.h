#pragma once
// The radar drawn by the saver's own GDI code into a memory surface, one
// message at a time as the saver window would, for pixel checks, pictures
// and the benchmark.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GdiCanvas.h"
#include "Radar.h"

namespace vektora::offscreen {

// A 32-bit top-down DIB section in its own memory device context.
class Surface {
public:
    Surface(int w, int h);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    HDC Dc() const { return dc_; }
    int Width() const { return w_; }
    int Height() const { return h_; }
    // 0x00RRGGBB
    std::uint32_t Pixel(int x, int y) const { return bits_[static_cast<std::size_t>(y) * w_ + x] & 0xFFFFFF; }
    // Pixels that differ from the same place of `other`, of the same size.
    int Differences(const Surface& other) const;
    bool WriteBmp(const std::string& path) const;

private:
    int w_, h_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}
constexpr std::uint32_t RgbOf(Colour c) { return Rgb(RedOf(c), GreenOf(c), BlueOf(c)); }

class SilentSound final : public SoundPort {
public:
    int calls = 0;
    std::int32_t ClockMs() override { return ++calls, 0; }
    bool StartClip(int) override { return ++calls, false; }
    void GiveUpClip() override { ++calls; }
    void StopPlayback() override { ++calls; }
};

struct OffscreenRadar {
    // `resources`: the module with the saver's bitmaps (this program's own by default).
    OffscreenRadar(int w, int h, Settings settings, std::uint32_t seed, HMODULE resources = nullptr);
    ~OffscreenRadar();
    OffscreenRadar(const OffscreenRadar&) = delete;
    OffscreenRadar& operator=(const OffscreenRadar&) = delete;

    int start = 0;  // what StartRadar returned
    // One timer step. With `clipWholeStep` the scope region stays selected
    // from the clip to its end, as the simplest drawing code would do it.
    int Step(bool clipWholeStep = false);
    void Stop();

    Surface surface;
    RadarObjects objects;
    Radar radar;
    SilentSound sound;
    HMODULE resources;
    bool stopped = false;
};

// A bitmap resource's pixels, top row first, as 0x00RRGGBB.
std::vector<std::uint32_t> BitmapPixels(HMODULE module, int id, int& w, int& h);

// Live GDI objects of this process. Wine's GetGuiResources reports 0; the
// GDI handle table that the process environment block points to lists them.
int LiveGdiObjects();

} // namespace vektora::offscreen
