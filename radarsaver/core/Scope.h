#pragma once
// The scope's layout: geometry and pixel sizes from the client size, the
// console's rim and panels, and the fixed colours and logical palette.
#include <array>
#include <cstdint>

namespace vektora {

// A box as GDI takes it: left, top, right, bottom (right and bottom excluded).
struct Box {
    std::int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

struct Point {
    std::int32_t x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct ScopeGeometry {
    bool portrait = false;  // h > w; a square counts as landscape
    int d = 0;              // the shorter side
    Box scope;              // (10, 10, d - 10, d - 10)
    int cx = 0, cy = 0;     // (d - 1) / 2
    int r = 0;              // cx - 10
};

ScopeGeometry MakeScopeGeometry(int w, int h);

struct SizeSet {
    int blipWidth = 0, blipHeight = 0;
    int airportWidth = 0, airportHeight = 0;
    int labelFontHeight = 0;
    friend bool operator==(const SizeSet&, const SizeSet&) = default;
};

// Chosen by the client height, not by the scope's size.
SizeSet MakeSizeSet(int h);

// A palette-relative colour (COLORREF with 0x02 in the top byte): on palette
// displays it maps to the nearest entry of the saver's logical palette.
using Colour = std::uint32_t;

constexpr Colour PaletteRgb(int red, int green, int blue) {
    return 0x02000000u | static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(blue) << 16;
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr Colour kSweepColour = PaletteRgb(0, 156, 0);
constexpr Colour kBlipStartColour = PaletteRgb(0, 175, 0);
constexpr Colour kAirportColour = PaletteRgb(0, 175, 175);
constexpr Colour kEraseColour = PaletteRgb(0, 0, 0);

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

constexpr int kPaletteSize = 42;
const std::array<PaletteEntry, kPaletteSize>& ScopePalette();

// Ten grey levels of the bevelled rim, outermost ring first.
constexpr std::array<int, 10> kRimShades = {58, 74, 107, 130, 146, 146, 130, 107, 74, 58};

struct RimRing {
    Box box;
    Colour shade = 0;
};
// The rim's ellipses in drawing order: from (1, 1, d - 1, d - 1) shrinking by
// one pixel a ring, the last one on the scope rectangle.
std::array<RimRing, 10> RimRings(const ScopeGeometry& g);

// Bitmap resources of the console.
constexpr int kTextureBitmap = 103;
constexpr int kGrilleBitmap = 104;
constexpr int kKnobsBitmap = 105;
constexpr int kGrilleWidth = 152, kGrilleHeight = 114;
constexpr int kKnobsWidth = 129, kKnobsHeight = 36;

struct PanelPlace {
    bool shown = false;
    Box box;
    friend bool operator==(const PanelPlace&, const PanelPlace&) = default;
};

struct PanelPlacement {
    PanelPlace grille;
    PanelPlace knobs;
};

// The two decorative panels in the strip beside (landscape) or below
// (portrait) the scope, each only when the strip has room for it.
PanelPlacement PlacePanels(int w, int h, const ScopeGeometry& g);

} // namespace vektora
