#pragma once
// The radar's drawing operations done with GDI on a device context: the saver
// window's private one, or a memory one for off-screen pictures.
#include <windows.h>

#include "Radar.h"
#include "WinHandle.h"

namespace vektora {

using zwin::GdiObject;
using zwin::MemoryDc;
using zwin::SelectedObject;
using zwin::WindowDc;

// What lives from start-up to shut-down, across timer steps.
struct RadarObjects {
    GdiObject<HPALETTE> palette;
    GdiObject<HRGN> scope;
    Box scopeBox;                        // the rectangle the scope's ellipse fills
    HPALETTE previousPalette = nullptr;  // selected before ours; not ours to delete
    bool paletteSelected = false;
};

// Made for one message: holds the device context only while that message is handled.
class GdiCanvas final : public RadarCanvas {
public:
    // `resources` is the module that carries the bitmaps.
    GdiCanvas(HDC dc, RadarObjects& objects, HMODULE resources);
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    bool CreateScopeRegion(const Box& scope) override;
    void CreatePalette(const std::array<PaletteEntry, kPaletteSize>& entries) override;
    void ReleaseGdiObjects() override;
    void FillBlack(const Box& box) override;
    void RestorePalette() override;

    void SelectLabelFont(int height) override;
    void RestoreFont() override;
    void RealizeScopePalette() override;
    bool TileTexture(int w, int h) override;
    void DrawRimRing(const RimRing& ring) override;
    void DrawScopeFace(const Box& scope) override;
    bool DrawPanel(int bitmapId, Point topLeft) override;
    void ClipToScope() override;
    void EndClip() override;
    void EraseSweepLine(Point centre, Point end) override;
    void DrawSweepLine(Point centre, Point end, Colour colour) override;
    void EraseBlip(const Box& box, Point label, std::string_view callSign) override;
    void DrawBlip(const Box& box, Point label, std::string_view callSign, Colour colour) override;
    void DrawAirports(const std::array<AirportBox, 3>& airports, int labelFontHeight, Colour colour) override;

private:
    void Label(Point at, std::string_view text);
    // Selects the scope region for drawing within `bounds` unless all of it
    // lies well inside the scope, where the clip would change no pixel.
    void ClipFor(const RECT& bounds);
    bool WellInsideScope(const RECT& bounds) const;
    RECT LabelBounds(Point at, std::size_t length) const;

    HDC dc_;
    RadarObjects& objects_;
    HMODULE resources_;
    GdiObject<HFONT> font_;
    HGDIOBJ previousFont_ = nullptr;
    TEXTMETRICW labelMetrics_{};
    bool clipWanted_ = false;    // between ClipToScope and EndClip
    bool clipSelected_ = false;  // the region is the context's clip now
};

} // namespace vektora
