/*
 * Each operation becomes one line of text: boxes as "x,y,x2,y2", points as "x,y" and colours as
 * "g" followed by their green component only, so a test can compare a whole step's sequence as a
 * vector of strings. Only() picks out one kind of line by its first word. The three fail flags
 * make the region, texture and panel calls return false, but each call is still recorded first.
 */
#pragma once
// Stand-ins for the screen and the sound: they write down every operation a
// radar step asks for, in order, and can be told to fail.
#include <sstream>
#include <string>
#include <vector>

#include "Radar.h"

namespace vektora::test {

// For example {500,379,512,387} becomes "500,379,512,387", the same text the tick tests expect
// after "blip" or "erase".
inline std::string Text(const Box& b) {
    std::ostringstream s;
    s << b.x << ',' << b.y << ',' << b.x2 << ',' << b.y2;
    return s.str();
}
inline std::string Text(Point p) { return std::to_string(p.x) + ',' + std::to_string(p.y); }

class RecordingCanvas : public RadarCanvas {
public:
    std::vector<std::string> calls;
    bool regionFails = false, textureFails = false, panelFails = false;

    // The calls whose text starts with `prefix`.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

    bool CreateScopeRegion(const Box& scope) override {
        calls.push_back("region " + Text(scope));
        // Recorded before the result, so a failing call still shows in `calls`.
        return !regionFails;
    }
    void CreatePalette(const std::array<PaletteEntry, kPaletteSize>&) override { calls.push_back("palette"); }
    void ReleaseGdiObjects() override { calls.push_back("release"); }
    void FillBlack(const Box& box) override { calls.push_back("black " + Text(box)); }
    void RestorePalette() override { calls.push_back("restore palette"); }
    void SelectLabelFont(int height) override { calls.push_back("font " + std::to_string(height)); }
    void RestoreFont() override { calls.push_back("font back"); }
    void RealizeScopePalette() override { calls.push_back("realize"); }
    bool TileTexture(int w, int h) override {
        calls.push_back("texture " + std::to_string(w) + 'x' + std::to_string(h));
        return !textureFails;
    }
    void DrawRimRing(const RimRing& ring) override {
        // Only the green channel is written; in kBackground that is enough to tell the rims apart,
        // 58 up to 146 and back.
        calls.push_back("rim " + Text(ring.box) + " " + std::to_string(GreenOf(ring.shade)));
    }
    void DrawScopeFace(const Box& scope) override { calls.push_back("face " + Text(scope)); }
    bool DrawPanel(int bitmapId, Point topLeft) override {
        calls.push_back("panel " + std::to_string(bitmapId) + " " + Text(topLeft));
        return !panelFails;
    }
    void ClipToScope() override { calls.push_back("clip"); }
    void EndClip() override { calls.push_back("unclip"); }
    void EraseSweepLine(Point centre, Point end) override {
        calls.push_back("sweep black " + Text(centre) + " " + Text(end));
    }
    void DrawSweepLine(Point centre, Point end, Colour colour) override {
        calls.push_back("sweep " + Text(centre) + " " + Text(end) + " g" + std::to_string(GreenOf(colour)));
    }
    void EraseBlip(const Box& box, Point label, std::string_view callSign) override {
        calls.push_back("erase " + std::string(callSign) + " " + Text(box) + " " + Text(label));
    }
    void DrawBlip(const Box& box, Point label, std::string_view callSign, Colour colour) override {
        calls.push_back("blip " + std::string(callSign) + " " + Text(box) + " " + Text(label) + " g" +
                        std::to_string(GreenOf(colour)));
    }
    void DrawAirports(const std::array<AirportBox, 3>& airports, int labelFontHeight, Colour) override {
        std::string s = "airports";
        // Airports are recorded by name and label point from LabelPoint rather than by box, and
        // the colour is not recorded.
        for (const auto& a : airports) s += " " + std::string(a.name) + "@" + Text(LabelPoint(a.box, labelFontHeight));
        calls.push_back(s);
    }
};

class RecordingSound : public SoundPort {
public:
    std::vector<std::string> calls;
    std::int32_t now = 0;
    bool startFails = false;

    // Returns whatever a test last put in `now`, and records each read as "clock" so the reads can
    // be counted.
    std::int32_t ClockMs() override {
        calls.push_back("clock");
        return now;
    }
    bool StartClip(int resourceId) override {
        calls.push_back("start " + std::to_string(resourceId));
        return !startFails;
    }
    void GiveUpClip() override { calls.push_back("give up"); }
    void StopPlayback() override { calls.push_back("stop"); }
};

} // namespace vektora::test
