#include "GdiCanvas.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vektora {

namespace {

constexpr DWORD kPatCopy = 0xF00021;  // the raster operation that copies the brush pattern

HBRUSH BlackBrush() { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }

RECT LineBounds(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

} // namespace

GdiCanvas::GdiCanvas(HDC dc, RadarObjects& objects, HMODULE resources)
    : dc_(dc), objects_(objects), resources_(resources) {}

GdiCanvas::~GdiCanvas() { RestoreFont(); }

bool GdiCanvas::CreateScopeRegion(const Box& scope) {
    objects_.scopeBox = scope;
    const RECT rect{scope.x, scope.y, scope.x2, scope.y2};
    objects_.scope.Reset(CreateEllipticRgnIndirect(&rect));
    return static_cast<bool>(objects_.scope);
}

void GdiCanvas::CreatePalette(const std::array<PaletteEntry, kPaletteSize>& entries) {
    // LOGPALETTE declares one entry and is followed by the rest.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + (kPaletteSize - 1) * sizeof(PALETTEENTRY), 0);
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = kPaletteSize;
    for (int i = 0; i < kPaletteSize; ++i)
        logical->palPalEntry[i] = {entries[i].red, entries[i].green, entries[i].blue, 0};
    objects_.palette.Reset(::CreatePalette(logical));
}

void GdiCanvas::ReleaseGdiObjects() {
    // A palette still selected into the device context must not be deleted:
    // the one that was there before goes back first.
    if (objects_.paletteSelected) {
        SelectPalette(dc_, objects_.previousPalette, TRUE);
        objects_.paletteSelected = false;
    }
    objects_.scope.Reset();
    objects_.palette.Reset();
}

void GdiCanvas::FillBlack(const Box& box) {
    const RECT rect{box.x, box.y, box.x2, box.y2};
    FillRect(dc_, &rect, BlackBrush());
}

void GdiCanvas::RestorePalette() {
    if (!objects_.previousPalette) return;  // no step ever selected ours
    SelectPalette(dc_, objects_.previousPalette, TRUE);
    RealizePalette(dc_);
    objects_.paletteSelected = false;
}

void GdiCanvas::SelectLabelFont(int height) {
    RestoreFont();
    // Labels are erased by writing the same text over them in black. Smoothed
    // glyphs would blend their edges with what lies beneath, so the black pass
    // would leave dim rims of every old label behind: plain glyphs set and
    // clear exactly the same pixels.
    font_.Reset(CreateFontW(height, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, nullptr));
    if (font_) previousFont_ = SelectObject(dc_, font_.Get());
    SetBkMode(dc_, TRANSPARENT);
    if (!GetTextMetricsW(dc_, &labelMetrics_)) labelMetrics_ = {};
}

void GdiCanvas::RestoreFont() {
    if (previousFont_) SelectObject(dc_, previousFont_);
    previousFont_ = nullptr;
    font_.Reset();
}

void GdiCanvas::RealizeScopePalette() {
    if (!objects_.palette) return;
    UnrealizeObject(objects_.palette.Get());
    HPALETTE previous = SelectPalette(dc_, objects_.palette.Get(), FALSE);
    // Only the palette from before the saver's own is kept for shut-down.
    if (!objects_.previousPalette) objects_.previousPalette = previous;
    objects_.paletteSelected = true;
    RealizePalette(dc_);
}

bool GdiCanvas::TileTexture(int w, int h) {
    GdiObject<HBITMAP> bitmap(LoadBitmapW(resources_, MAKEINTRESOURCEW(kTextureBitmap)));
    if (!bitmap) return false;
    GdiObject<HBRUSH> brush(CreatePatternBrush(bitmap.Get()));
    if (!brush) return false;
    SelectedObject selected(dc_, brush.Get());
    PatBlt(dc_, 0, 0, w, h, kPatCopy);
    return true;
}

void GdiCanvas::DrawRimRing(const RimRing& ring) {
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, ring.shade));
    SelectedObject brush(dc_, BlackBrush());
    SelectedObject selectedPen(dc_, pen.Get());
    Ellipse(dc_, ring.box.x, ring.box.y, ring.box.x2, ring.box.y2);
}

void GdiCanvas::DrawScopeFace(const Box& scope) {
    SelectedObject brush(dc_, BlackBrush());
    Ellipse(dc_, scope.x, scope.y, scope.x2, scope.y2);
}

bool GdiCanvas::DrawPanel(int bitmapId, Point topLeft) {
    GdiObject<HBITMAP> bitmap(LoadBitmapW(resources_, MAKEINTRESOURCEW(bitmapId)));
    if (!bitmap) return false;
    BITMAP info{};
    if (!GetObjectW(bitmap.Get(), sizeof info, &info)) return false;
    MemoryDc memory(dc_);
    if (!memory.Get()) return false;
    SelectedObject selected(memory.Get(), bitmap.Get());
    BitBlt(dc_, topLeft.x, topLeft.y, info.bmWidth, info.bmHeight, memory.Get(), 0, 0, SRCCOPY);
    return true;
}

// Everything drawn between ClipToScope and EndClip is clipped to the scope's
// ellipse. A clip region of many rectangles makes each text and line several
// times dearer to draw, though, and most of what the scope shows lies far
// inside it: the region is selected only around what comes near the edge.
void GdiCanvas::ClipToScope() { clipWanted_ = true; }

void GdiCanvas::EndClip() {
    clipWanted_ = false;
    clipSelected_ = false;
    SelectClipRgn(dc_, nullptr);
}

void GdiCanvas::ClipFor(const RECT& bounds) {
    const bool needed = clipWanted_ && objects_.scope && !WellInsideScope(bounds);
    if (needed == clipSelected_) return;
    SelectClipRgn(dc_, needed ? objects_.scope.Get() : nullptr);
    clipSelected_ = needed;
}

bool GdiCanvas::WellInsideScope(const RECT& bounds) const {
    // The region follows the ellipse to within a pixel; two pixels of margin
    // keep the test on the safe side. The ellipse is convex, so a box is
    // inside when its four corners are.
    const Box& s = objects_.scopeBox;
    const double cx = (s.x + s.x2) / 2.0, cy = (s.y + s.y2) / 2.0;
    const double rx = (s.x2 - s.x) / 2.0 - 2, ry = (s.y2 - s.y) / 2.0 - 2;
    if (rx <= 0 || ry <= 0) return false;
    for (const double x : {static_cast<double>(bounds.left), static_cast<double>(bounds.right)})
        for (const double y : {static_cast<double>(bounds.top), static_cast<double>(bounds.bottom)}) {
            const double u = (x - cx) / rx, v = (y - cy) / ry;
            if (u * u + v * v > 1.0) return false;
        }
    return true;
}

RECT GdiCanvas::LabelBounds(Point at, std::size_t length) const {
    // Without the font's measures the label counts as reaching the edge.
    if (labelMetrics_.tmHeight <= 0) return {LONG_MIN / 2, LONG_MIN / 2, LONG_MAX / 2, LONG_MAX / 2};
    // No glyph is wider than the font's widest one; a glyph may hang over its
    // cell by a little on either side.
    const LONG slack = labelMetrics_.tmHeight + 2;
    const LONG width = static_cast<LONG>(length) * labelMetrics_.tmMaxCharWidth;
    return {at.x - slack, at.y - 2, at.x + width + slack, at.y + labelMetrics_.tmHeight + 2};
}

void GdiCanvas::EraseSweepLine(Point centre, Point end) {
    ClipFor(LineBounds(centre, end));
    // With the context's own pen, the default black one.
    MoveToEx(dc_, centre.x, centre.y, nullptr);
    LineTo(dc_, end.x, end.y);
}

void GdiCanvas::DrawSweepLine(Point centre, Point end, Colour colour) {
    ClipFor(LineBounds(centre, end));
    GdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, colour));
    SelectedObject selected(dc_, pen.Get());
    MoveToEx(dc_, centre.x, centre.y, nullptr);
    LineTo(dc_, end.x, end.y);
}

void GdiCanvas::EraseBlip(const Box& box, Point label, std::string_view callSign) {
    SelectedObject brush(dc_, BlackBrush());
    ClipFor({box.x, box.y, box.x2, box.y2});
    Rectangle(dc_, box.x, box.y, box.x2, box.y2);
    SetTextColor(dc_, kEraseColour);
    Label(label, callSign);
}

void GdiCanvas::DrawBlip(const Box& box, Point label, std::string_view callSign, Colour colour) {
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    SelectedObject selected(dc_, brush.Get());
    ClipFor({box.x, box.y, box.x2, box.y2});
    Rectangle(dc_, box.x, box.y, box.x2, box.y2);
    SetTextColor(dc_, colour);
    Label(label, callSign);
}

void GdiCanvas::DrawAirports(const std::array<AirportBox, 3>& airports, int labelFontHeight, Colour colour) {
    SetTextColor(dc_, colour);
    GdiObject<HBRUSH> brush(CreateSolidBrush(colour));
    SelectedObject selected(dc_, brush.Get());
    for (const AirportBox& a : airports) {
        ClipFor({a.box.x, a.box.y, a.box.x2, a.box.y2});
        Rectangle(dc_, a.box.x, a.box.y, a.box.x2, a.box.y2);
        Label(LabelPoint(a.box, labelFontHeight), {a.name, strnlen(a.name, sizeof a.name)});
    }
}

void GdiCanvas::Label(Point at, std::string_view text) {
    // Call signs are short code page 1252 texts; widened here for the W call.
    wchar_t wide[kCallSignRoom];
    const int length = MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), wide, kCallSignRoom);
    if (length <= 0) return;
    ClipFor(LabelBounds(at, text.size()));
    TextOutW(dc_, at.x, at.y, wide, length);
}

} // namespace vektora
