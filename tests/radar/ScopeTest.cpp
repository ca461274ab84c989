/*
 * Checks the pure layout and colour functions behind the scope drawing, with no window involved.
 * MakeScopeGeometry turns a client size into a square scope, and PlacePanels takes that geometry
 * to put two bitmaps in the strip left beside or below the scope. RimRings derives ten bevelled
 * rings from the same geometry, MakeSizeSet chooses sizes from the client height alone, and the
 * palette and colour constants are checked entry by entry. Each test is a table of sizes with
 * expected results, so a single row can be traced through the formulas.
 */
#include <gtest/gtest.h>

#include "Radar.h"
#include "Scope.h"

using namespace vektora;

struct GeometryCase {
    int w, h;
    bool portrait;
    int d, cx, r;
    SizeSet sizes;
};

TEST(Scope, GeometryAndSizeSetFollowTheClientSize) {
    // d is the smaller side, cx is (d-1)/2 and r is cx-10. For 1024x768 that gives d=768,
    // cx=767/2=383 and r=373. The size set changes only when the height goes above 600 and again
    // above 768.
    const GeometryCase cases[] = {
        {1024, 768, false, 768, 383, 373, {12, 8, 14, 10, 10}},   // 768 is not above 768
        {800, 600, false, 600, 299, 289, {8, 5, 9, 7, 8}},        // 600 is not above 600
        {640, 480, false, 480, 239, 229, {8, 5, 9, 7, 8}},
        {600, 800, true, 600, 299, 289, {16, 10, 18, 14, 12}},    // by the height, not by d
        {768, 1024, true, 768, 383, 373, {16, 10, 18, 14, 12}},
        {1920, 1080, false, 1080, 539, 529, {16, 10, 18, 14, 12}},
        {1280, 1024, false, 1024, 511, 501, {16, 10, 18, 14, 12}},
        {800, 601, false, 601, 300, 290, {12, 8, 14, 10, 10}},
        {500, 500, false, 500, 249, 239, {8, 5, 9, 7, 8}},        // a square counts as landscape
        {152, 112, false, 112, 55, 45, {8, 5, 9, 7, 8}},          // a preview
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ScopeGeometry g = MakeScopeGeometry(c.w, c.h);
        EXPECT_EQ(g.portrait, c.portrait);
        EXPECT_EQ(g.d, c.d);
        // The scope is square, so its box is inset 10 on every side of d by d and cy always equals
        // cx.
        EXPECT_EQ(g.scope, (Box{10, 10, c.d - 10, c.d - 10}));
        EXPECT_EQ(g.cx, c.cx);
        EXPECT_EQ(g.cy, c.cx);
        EXPECT_EQ(g.r, c.r);
        EXPECT_EQ(MakeSizeSet(c.h), c.sizes);
    }
}

// Integer division truncates -1/2 to 0, and r is then 0-10.
TEST(Scope, CentreOfAnEmptyClientTruncatesTowardZero) {
    const ScopeGeometry g = MakeScopeGeometry(0, 0);
    EXPECT_EQ(g.cx, 0);  // (0 - 1) / 2
    EXPECT_EQ(g.r, -10);
}

struct PanelCase {
    int w, h;
    PanelPlace grille, knobs;
};

TEST(Scope, PanelsSitCentredInTheStripBesideOrBelowTheScope) {
    // For 1024x768 the strip starts at the scope's right edge, 758, and is 266 wide, so the
    // grille's left edge is 758+(266-152)/2=815. In the landscape rows the grille's top equals
    // that same margin. For 770x640 the strip is 770-630=140 wide, too narrow for the 152-wide
    // grille but wide enough for the 129-wide knobs.
    const PanelCase cases[] = {
        {1024, 768, {true, {815, 57, 967, 171}}, {true, {827, 664, 956, 700}}},
        {800, 600, {true, {619, 29, 771, 143}}, {true, {631, 524, 760, 560}}},
        {640, 480, {true, {479, 9, 631, 123}}, {true, {491, 424, 620, 460}}},
        {768, 1024, {true, {116, 794, 268, 908}}, {true, {512, 861, 641, 897}}},
        {152, 112, {}, {}},  // a strip of 50 pixels holds neither
        {1920, 1080, {true, {1419, 349, 1571, 463}}, {true, {1431, 684, 1560, 720}}},
        // A strip too narrow for the grille still holds the knobs.
        {770, 640, {}, {true, {636, 599, 765, 635}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const PanelPlacement p = PlacePanels(c.w, c.h, MakeScopeGeometry(c.w, c.h));
        EXPECT_EQ(p.grille, c.grille);
        EXPECT_EQ(p.knobs, c.knobs);
    }
}

// Ring i is inset i+1 pixels from the edge of the d by d square, so ring 9 coincides with the
// scope box. The shades rise to 146 and fall back, giving a symmetric bevel.
TEST(Scope, RimIsTenRingsFromTheOuterEdgeInToTheScope) {
    const auto rings = RimRings(MakeScopeGeometry(1024, 768));
    EXPECT_EQ(rings[0].box, (Box{1, 1, 767, 767}));
    EXPECT_EQ(rings[1].box, (Box{2, 2, 766, 766}));
    EXPECT_EQ(rings[9].box, (Box{10, 10, 758, 758}));  // the scope rectangle
    const int shades[] = {58, 74, 107, 130, 146, 146, 130, 107, 74, 58};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rings[i].shade, PaletteRgb(shades[i], shades[i], shades[i])) << i;
}

TEST(Scope, PaletteHasFortyTwoEntriesInOrder) {
    const auto& p = ScopePalette();
    auto grey = [](int v) { return PaletteEntry{std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}; };
    const std::pair<int, PaletteEntry> expected[] = {
        {0, grey(0)},   {1, grey(58)},  {5, grey(146)},       {6, {0, 156, 0}}, {7, grey(24)},
        {8, {0, 175, 0}}, {9, {0, 167, 0}}, {25, {0, 39, 0}}, {26, grey(239)}, {27, grey(222)},
        {33, grey(68)}, {34, grey(51)}, {35, grey(205)}, {39, grey(17)},      {40, grey(255)}, {41, {0, 175, 175}},
    };
    for (const auto& [index, entry] : expected) EXPECT_EQ(p[index], entry) << index;
    // The green falls by 8 per entry from 175, so entry 25 is 175-8*17=39, matching the row above.
    for (int i = 8; i <= 25; ++i) EXPECT_EQ(p[i], (PaletteEntry{0, std::uint8_t(175 - 8 * (i - 8)), 0})) << i;
}

TEST(Scope, ColoursArePaletteRelative) {
    // The 0x02 in the top byte marks a palette-relative COLORREF as PALETTERGB builds it. Green
    // 156 here is palette entry 6, green 175 in the next line is entry 8, and blue and green 175
    // in the airport colour is entry 41.
    EXPECT_EQ(kSweepColour, 0x02009C00u);
    EXPECT_EQ(kBlipStartColour, 0x0200AF00u);
    EXPECT_EQ(kAirportColour, 0x02AFAF00u);
    EXPECT_EQ(kEraseColour, 0x02000000u);
}
