// The saver's drawing code renders a 1024 x 768 console off-screen; the
// pixels that come back are checked against the layout of the scope, and the
// picture after two turns of the sweep is kept for people to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "Offscreen.h"
#include "WaveSound.h"
#include "WinTestUtil.h"

using namespace vektora;
using namespace vektora::offscreen;

namespace {

constexpr std::uint32_t kBlack = 0;

bool Inside(const Box& b, int x, int y) { return x >= b.x && x < b.x2 && y >= b.y && y < b.y2; }
bool Overlap(const Box& a, const Box& b) { return a.x < b.x2 && b.x < a.x2 && a.y < b.y2 && b.y < a.y2; }

// The box and the label above it, with room for the longest call sign.
Box Footprint(const Box& b, int labelFontHeight) { return {b.x - 1, b.y - labelFontHeight - 1, b.x + 70, b.y2 + 1}; }

int Mismatches(const Surface& s, const Box& box, const std::vector<std::uint32_t>& pixels, int w) {
    int wrong = 0;
    for (int y = box.y; y < box.y2; ++y)
        for (int x = box.x; x < box.x2; ++x)
            wrong += s.Pixel(x, y) != pixels[static_cast<std::size_t>(y - box.y) * w + (x - box.x)];
    return wrong;
}

int CountColour(const Surface& s, const Box& box, std::uint32_t colour) {
    int n = 0;
    for (int y = std::max(0, box.y); y < std::min(s.Height(), box.y2); ++y)
        for (int x = std::max(0, box.x); x < std::min(s.Width(), box.x2); ++x) n += s.Pixel(x, y) == colour;
    return n;
}

std::string ScreensFolder() { return wintest::Args().empty() ? std::string() : wintest::WinePath(wintest::Args()[0]); }

} // namespace

TEST(VektoraRender, FirstStepDrawsTheConsoleWithItsPalette) {
    OffscreenRadar s(1024, 768, {25, 0}, 1234);
    ASSERT_EQ(s.start, 0);
    ASSERT_EQ(s.Step(), 0);
    const HDC dc = s.surface.Dc();

    // The saver's palette stays selected for the later steps.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), s.objects.palette.Get());
    PALETTEENTRY entries[64]{};
    ASSERT_EQ(GetPaletteEntries(s.objects.palette.Get(), 0, 64, entries), 42u);
    for (int i = 0; i < 42; ++i) {
        const PaletteEntry& want = ScopePalette()[i];
        EXPECT_EQ(Rgb(entries[i].peRed, entries[i].peGreen, entries[i].peBlue), Rgb(want.red, want.green, want.blue));
        EXPECT_EQ(entries[i].peFlags, 0);
    }

    const HMODULE self = GetModuleHandleW(nullptr);
    int tw, th, gw, gh, kw, kh;
    const auto tile = BitmapPixels(self, kTextureBitmap, tw, th);
    const auto grille = BitmapPixels(self, kGrilleBitmap, gw, gh);
    const auto knobs = BitmapPixels(self, kKnobsBitmap, kw, kh);
    ASSERT_EQ(tw, 16);
    ASSERT_EQ(th, 16);
    ASSERT_EQ(gw, 152);
    ASSERT_EQ(kw, 129);

    // The panels at their boxes, pixel for pixel.
    const Box grilleBox{815, 57, 967, 171}, knobsBox{827, 664, 956, 700};
    EXPECT_EQ(Mismatches(s.surface, grilleBox, grille, gw), 0);
    EXPECT_EQ(Mismatches(s.surface, knobsBox, knobs, kw), 0);

    // Everywhere else beside the scope and in the scope square's corners: the tiled texture.
    int wrongTexture = 0, checked = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const bool besideScope = x >= 768 && !Inside(grilleBox, x, y) && !Inside(knobsBox, x, y);
            const bool corner = x < 768 && std::hypot(x - 383.5, y - 383.5) > 386;
            if (!besideScope && !corner) continue;
            ++checked;
            wrongTexture += s.surface.Pixel(x, y) != tile[(y % 16) * 16 + x % 16];
        }
    EXPECT_GT(checked, 200000);
    EXPECT_EQ(wrongTexture, 0);

    // The rim on all four sides: grey rings from dark outside to light in
    // the middle and dark again, then the black face. Left, a ring a pixel.
    std::vector<int> left;
    for (int x = 0; x <= 12; ++x) left.push_back(static_cast<int>(s.surface.Pixel(x, 383) & 0xFF));
    EXPECT_EQ(left, (std::vector<int>{58, 74, 107, 130, 146, 146, 130, 107, 74, 58, 0, 0, 0}));
    const std::vector<int> rings = {58, 74, 107, 130, 146, 130, 107, 74, 58, 0};
    auto inward = [&](int x, int y, int dx, int dy) {
        std::vector<int> seen;
        for (int i = 0; i < 14; ++i, x += dx, y += dy) {
            const std::uint32_t p = s.surface.Pixel(x, y);
            EXPECT_EQ(p, Rgb(p & 0xFF, p & 0xFF, p & 0xFF)) << x << "," << y;  // grey
            if (seen.empty() || seen.back() != static_cast<int>(p & 0xFF)) seen.push_back(static_cast<int>(p & 0xFF));
        }
        return seen;
    };
    EXPECT_EQ(inward(0, 383, 1, 0), rings);
    // Right and below, the ellipses end a pixel short (GDI leaves out the
    // right and bottom edges) and the face's outline covers the innermost ring.
    EXPECT_EQ(s.surface.Pixel(767, 383), tile[(383 % 16) * 16 + 767 % 16]);
    EXPECT_EQ(inward(766, 383, -1, 0), (std::vector<int>{58, 74, 107, 130, 146, 130, 107, 74, 0}));
    EXPECT_EQ(inward(383, 766, 0, -1), (std::vector<int>{58, 74, 107, 130, 146, 130, 107, 74, 0}));
    EXPECT_EQ(inward(383, 0, 0, 1), rings);

    // The face is black, and nothing else is on it yet.
    for (auto [x, y] : {std::pair{383, 383}, {20, 383}, {383, 20}, {600, 600}, {150, 150}})
        EXPECT_EQ(s.surface.Pixel(x, y), kBlack) << x << "," << y;
    int lit = 0;
    for (int y = 10; y < 758; ++y)
        for (int x = 10; x < 758; ++x)
            if (std::hypot(x - 383, y - 383) < 370) lit += s.surface.Pixel(x, y) != kBlack;
    EXPECT_EQ(lit, 0);
}

TEST(VektoraRender, AfterTwoTurnsSweepBlipsAndAirportsStandWhereTheModelPutsThem) {
    OffscreenRadar s(1024, 768, {25, 0}, 1234);
    for (int i = 0; i < 1 + 720; ++i) ASSERT_EQ(s.Step(), 0);
    ASSERT_EQ(s.radar.deg, 0);
    if (!ScreensFolder().empty()) {
        CreateDirectoryA(ScreensFolder().c_str(), nullptr);
        EXPECT_TRUE(s.surface.WriteBmp(ScreensFolder() + "\\vektora.bmp"));
    }
    const int fh = s.radar.sizes.labelFontHeight;

    // Airports: cyan boxes with a black outline, their names above them.
    for (const AirportBox& a : s.radar.airports) {
        SCOPED_TRACE(a.name);
        const Box inner{a.box.x + 1, a.box.y + 1, a.box.x2 - 1, a.box.y2 - 1};
        EXPECT_EQ(CountColour(s.surface, inner, RgbOf(kAirportColour)), 12 * 8);
        EXPECT_EQ(s.surface.Pixel(a.box.x, a.box.y), kBlack);
        EXPECT_GT(CountColour(s.surface, {a.box.x, a.box.y - fh, a.box.x + 30, a.box.y}, RgbOf(kAirportColour)), 10);
    }

    // A lit blip that nothing else covers: its colour inside the outline and in its label.
    int checkedBlips = 0;
    for (int i = 0; i < 25; ++i) {
        const Aircraft& a = s.radar.aircraft[i];
        if (a.state != kFlying || !a.lit) continue;
        const Box mine = Footprint(a.box, fh);
        bool clear = std::hypot(a.box.x - 383, a.box.y - 383) < 340 && std::hypot(mine.x2 - 383, mine.y - 383) < 360 &&
                     !(mine.y <= 384 && mine.y2 >= 382 && mine.x2 > 383);  // off the next sweep line
        for (int j = 0; j < 25 && clear; ++j)
            if (j != i && s.radar.aircraft[j].lit && Overlap(mine, Footprint(s.radar.aircraft[j].box, fh))) clear = false;
        for (const AirportBox& ap : s.radar.airports)
            if (Overlap(mine, Footprint(ap.box, fh))) clear = false;
        if (!clear) continue;
        SCOPED_TRACE(a.callSign);
        const std::uint32_t colour = RgbOf(a.colour);
        EXPECT_LE(GreenOf(a.colour), 175);
        EXPECT_GE(GreenOf(a.colour), 25);
        const Box inner{a.box.x + 1, a.box.y + 1, a.box.x2 - 1, a.box.y2 - 1};
        EXPECT_EQ(CountColour(s.surface, inner, colour), (inner.x2 - inner.x) * (inner.y2 - inner.y));
        EXPECT_EQ(s.surface.Pixel(a.box.x, a.box.y), kBlack);
        EXPECT_EQ(s.surface.Pixel(a.box.x2 - 1, a.box.y2 - 1), kBlack);
        EXPECT_GT(CountColour(s.surface, {a.box.x, a.box.y - fh, a.box.x + 60, a.box.y}, colour), 5);
        ++checkedBlips;
    }
    EXPECT_GE(checkedBlips, 3);

    // The step at 0 degrees draws the sweep along the centre's row to the right.
    ASSERT_EQ(s.Step(), 0);
    const std::uint32_t sweep = RgbOf(kSweepColour);
    const Box row{384, 383, 383 + 373, 384};
    EXPECT_GT(CountColour(s.surface, row, sweep), 373 * 9 / 10);
    // The next step, at 359 degrees, paints it over.
    ASSERT_EQ(s.Step(), 0);
    EXPECT_EQ(CountColour(s.surface, {383 + 190, 383, 383 + 373, 384}, sweep), 0);
    EXPECT_GT(CountColour(s.surface, {383 + 190, 385, 383 + 373, 390}, sweep), 150);  // the line at 359 degrees
}

namespace {

struct LabelMove {
    Box from;
    Point by;
    const char* callSign;
};

struct MoveTraces {
    int ghosts = 0;       // pixels of the old place, black in a fresh drawing, that keep some green
    int differences = 0;  // pixels that differ from a fresh drawing of the blip at its new place
    int labelPixels = 0;  // pixels of the fresh label in the blip's colour
};

// A blip lit at full green and painted over itself while it fades, then moved
// as a timer step moves it: erased where it stood and drawn at its new place,
// each step with a label font of its own. With `quality`, the font the canvas
// selected is swapped for the same font drawn with that quality, to show what
// the check sees when glyphs are smoothed.
MoveTraces MoveLabel(int fh, const LabelMove& m, std::optional<BYTE> quality = std::nullopt) {
    const Box& from = m.from;
    const Box to{from.x + m.by.x, from.y + m.by.y, from.x2 + m.by.x, from.y2 + m.by.y};
    Surface moved(400, 400), fresh(400, 400);
    RadarObjects objects;
    const auto step = [&](Surface& surface, auto&& draw) {
        GdiCanvas canvas(surface.Dc(), objects, GetModuleHandleW(nullptr));
        canvas.SelectLabelFont(fh);
        GdiObject<HFONT> swapped;
        if (quality) {
            LOGFONTW font{};
            GetObjectW(GetCurrentObject(surface.Dc(), OBJ_FONT), sizeof font, &font);
            font.lfQuality = *quality;
            swapped.Reset(CreateFontIndirectW(&font));
        }
        {
            SelectedObject selected(surface.Dc(), swapped.Get());
            draw(canvas);
        }
        canvas.RestoreFont();
    };
    for (int green = 175; green >= 160; --green)
        step(moved, [&](GdiCanvas& c) { c.DrawBlip(from, LabelPoint(from, fh), m.callSign, PaletteRgb(0, green, 0)); });
    step(moved, [&](GdiCanvas& c) {
        c.EraseBlip(from, LabelPoint(from, fh), m.callSign);
        c.DrawBlip(to, LabelPoint(to, fh), m.callSign, kBlipStartColour);
    });
    step(fresh, [&](GdiCanvas& c) { c.DrawBlip(to, LabelPoint(to, fh), m.callSign, kBlipStartColour); });

    MoveTraces traces;
    for (int y = from.y - fh - 4; y < from.y2 + 2; ++y)
        for (int x = from.x - 4; x < from.x + 12 * fh; ++x)
            traces.ghosts += fresh.Pixel(x, y) == kBlack && (moved.Pixel(x, y) & 0x00FF00) != 0;
    traces.differences = moved.Differences(fresh);
    traces.labelPixels = CountColour(fresh, {to.x, to.y - fh, to.x + 12 * fh, to.y}, RgbOf(kBlipStartColour));
    return traces;
}

} // namespace

// A label is erased by writing it again in black where it stood; whatever the
// system's font smoothing, that leaves no trace of it.
TEST(VektoraRender, AMovedLabelLeavesNoGreenWhereItStood) {
    const LabelMove moves[] = {
        {{200, 300, 212, 308}, {0, -6}, "UAL1234"},  // up, the new label over half of the old
        {{200, 300, 212, 308}, {7, 0}, "SWA88"},     // sideways along the label
        {{200, 300, 212, 308}, {-5, 5}, "N47QX"},
        {{200, 300, 212, 308}, {40, 40}, "AAL2190"},  // clear of the old place
    };
    for (const int fh : {8, 10, 12}) {
        for (const LabelMove& m : moves) {
            SCOPED_TRACE(std::string(m.callSign) + " at label height " + std::to_string(fh));
            const MoveTraces traces = MoveLabel(fh, m);
            EXPECT_EQ(traces.ghosts, 0);
            EXPECT_EQ(traces.differences, 0);
            EXPECT_GT(traces.labelPixels, 5);  // there was a label to erase
        }
    }
    // Drawn with smoothed glyphs, the same moves do leave traces, and the
    // check finds them.
    int smoothedGhosts = 0;
    for (const LabelMove& m : moves) smoothedGhosts += MoveLabel(12, m, ANTIALIASED_QUALITY).ghosts;
    EXPECT_GT(smoothedGhosts, 0) << "no smoothing happens here: the check above cannot tell smoothed labels";
}

TEST(VektoraRender, ClippingOnlyNearTheScopeEdgeGivesTheSamePixelsAsClippingEverything) {
    struct Case {
        int w, h, planes;
    } cases[] = {{1024, 768, 50}, {800, 600, 50}, {1280, 1024, 50}, {152, 112, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        OffscreenRadar lazy(c.w, c.h, {c.planes, 0}, 31), whole(c.w, c.h, {c.planes, 0}, 31);
        int compared = 0;
        for (int step = 0; step <= 3 * 360; ++step) {
            ASSERT_EQ(lazy.Step(), 0);
            ASSERT_EQ(whole.Step(true), 0);
            if (step % 20 == 0 || step > 3 * 360 - 5) {
                ASSERT_EQ(lazy.surface.Differences(whole.surface), 0) << "after step " << step;
                ++compared;
            }
        }
        EXPECT_GT(compared, 50);
    }
}

TEST(VektoraRender, EveryDrawingObjectOfAStepIsDeletedInThatStep) {
    const int before = LiveGdiObjects();
    ASSERT_GT(before, 0);
    {
        HBRUSH probe = CreateSolidBrush(RGB(1, 2, 3));
        EXPECT_EQ(LiveGdiObjects(), before + 1);  // the count sees one more object
        DeleteObject(probe);
    }
    OffscreenRadar s(1024, 768, {50, 0}, 77);
    ASSERT_EQ(s.Step(), 0);
    const int running = LiveGdiObjects();
    for (int i = 1; i <= 10000; ++i) {
        ASSERT_EQ(s.Step(), 0);
        if (i % 250 == 0) {
            ASSERT_EQ(LiveGdiObjects(), running) << "after step " << i;
        }
    }
    s.Stop();
    // Shut-down gives back the palette and the scope region and restores the
    // palette that was there before.
    EXPECT_EQ(GetCurrentObject(s.surface.Dc(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(LiveGdiObjects(), running - 2);
    EXPECT_EQ(s.surface.Pixel(383, 383), kBlack);
    EXPECT_EQ(s.surface.Pixel(900, 100), kBlack);  // blacked out, panels and all
}

TEST(VektoraRender, MissingBitmapsReleaseEverythingAndLeaveNoDeletedPaletteSelected) {
    const int before = LiveGdiObjects();
    {
        // A module without the console's bitmaps.
        OffscreenRadar s(1024, 768, {25, 0}, 5, GetModuleHandleW(L"kernel32.dll"));
        ASSERT_EQ(s.start, 0);
        EXPECT_EQ(s.Step(), -1);
        EXPECT_EQ(s.radar.backgroundDrawn, 0);
        EXPECT_FALSE(s.objects.palette);
        EXPECT_FALSE(s.objects.scope);
        EXPECT_EQ(GetCurrentObject(s.surface.Dc(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
        EXPECT_EQ(s.Step(), -1);  // tried again at the next step
        s.Stop();
        EXPECT_EQ(GetCurrentObject(s.surface.Dc(), OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
    }
    EXPECT_EQ(LiveGdiObjects(), before);
}

TEST(VektoraRender, PortraitConsoleHasItsPanelsBelowTheScope) {
    OffscreenRadar s(768, 1024, {10, 0}, 9);
    ASSERT_EQ(s.Step(), 0);
    const HMODULE self = GetModuleHandleW(nullptr);
    int gw, gh, kw, kh;
    const auto grille = BitmapPixels(self, kGrilleBitmap, gw, gh);
    const auto knobs = BitmapPixels(self, kKnobsBitmap, kw, kh);
    EXPECT_EQ(Mismatches(s.surface, {116, 794, 268, 908}, grille, gw), 0);
    EXPECT_EQ(Mismatches(s.surface, {512, 861, 641, 897}, knobs, kw), 0);
}

TEST(VektoraSound, ClipsPlayFromTheModulesWaveResources) {
    WaveSound sound(GetModuleHandleW(nullptr));
    EXPECT_FALSE(sound.StartClip(kFirstClip + kClipCount));  // no such clip: nothing held
    for (int id = kFirstClip; id < kFirstClip + kClipCount; ++id) {
        ASSERT_TRUE(sound.StartClip(id)) << id;  // from memory, while the caller goes on
        sound.GiveUpClip();
    }
    sound.StopPlayback();
    const std::int32_t a = sound.ClockMs();
    Sleep(120);
    EXPECT_GE(sound.ClockMs() - a, 100);
}
