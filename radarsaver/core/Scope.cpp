#include "Scope.h"

namespace vektora {

ScopeGeometry MakeScopeGeometry(int w, int h) {
    ScopeGeometry g;
    g.portrait = h > w;
    g.d = g.portrait ? w : h;
    g.scope = {10, 10, g.d - 10, g.d - 10};
    // C++ division truncates toward zero, as the scope's arithmetic wants.
    g.cx = g.cy = (g.d - 1) / 2;
    g.r = g.cx - 10;
    return g;
}

SizeSet MakeSizeSet(int h) {
    if (h > 768) return {16, 10, 18, 14, 12};
    if (h > 600) return {12, 8, 14, 10, 10};
    return {8, 5, 9, 7, 8};
}

const std::array<PaletteEntry, kPaletteSize>& ScopePalette() {
    static const std::array<PaletteEntry, kPaletteSize> palette = [] {
        std::array<PaletteEntry, kPaletteSize> p{};
        auto grey = [](int v) {
            const auto b = static_cast<std::uint8_t>(v);
            return PaletteEntry{b, b, b};
        };
        int i = 0;
        p[i++] = grey(0);
        for (int v : {58, 74, 107, 130, 146}) p[i++] = grey(v);
        p[i++] = {0, 156, 0};
        p[i++] = grey(24);
        for (int g = 175; g >= 39; g -= 8) p[i++] = {0, static_cast<std::uint8_t>(g), 0};
        for (int v : {239, 222, 188, 171, 137, 119, 85, 68, 51, 205, 154, 102, 34, 17}) p[i++] = grey(v);
        p[i++] = grey(255);
        p[i++] = {0, 175, 175};
        return p;
    }();
    return palette;
}

std::array<RimRing, 10> RimRings(const ScopeGeometry& g) {
    std::array<RimRing, 10> rings{};
    Box box{1, 1, g.d - 1, g.d - 1};
    for (int i = 0; i < 10; ++i) {
        rings[i] = {box, PaletteRgb(kRimShades[i], kRimShades[i], kRimShades[i])};
        box = {box.x + 1, box.y + 1, box.x2 - 1, box.y2 - 1};
    }
    return rings;
}

PanelPlacement PlacePanels(int w, int h, const ScopeGeometry& g) {
    PanelPlacement p;
    if (!g.portrait) {
        const int s = w - (g.d - 10);  // the strip right of the scope
        const int v = h / 2;
        if (s > kGrilleWidth && v > kGrilleHeight) {
            // Centred in the strip; the top margin equals the side margin.
            const int x = w - kGrilleWidth + (kGrilleWidth - s) / 2;
            const int y = (s - kGrilleWidth) / 2;
            p.grille = {true, {x, y, x + kGrilleWidth, y + kGrilleHeight}};
        }
        if (s > kKnobsWidth && v > kKnobsHeight) {
            // Centred in the strip; the bottom margin equals the side margin.
            const int e = (kKnobsWidth - s) / 2;
            const int x = w + e - kKnobsWidth;
            const int bottom = h + e;
            p.knobs = {true, {x, bottom - kKnobsHeight, x + kKnobsWidth, bottom}};
        }
    } else {
        const int v = w / 2;
        const int s = h - (g.d - 10);  // the strip below the scope
        if (v > kGrilleWidth && s > kGrilleHeight) {
            // Centred in the left half of the strip.
            const int x = (v - kGrilleWidth) / 2;
            const int bottom = h + (kGrilleWidth - v) / 2;
            p.grille = {true, {x, bottom - kGrilleHeight, x + kGrilleWidth, bottom}};
        }
        if (v > kKnobsWidth && s > kKnobsHeight) {
            // Centred in the right half of the strip.
            const int e = (kKnobsWidth - v) / 2;
            const int right = w + e;
            const int bottom = h + e;
            p.knobs = {true, {right - kKnobsWidth, bottom - kKnobsHeight, right, bottom}};
        }
    }
    return p;
}

} // namespace vektora
