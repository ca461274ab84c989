#pragma once
// The radar's model and its timer step. The aircraft, the call-sign pool, the
// airports and the sweep live here; every picture and sound goes through the
// two small interfaces below, so the step's order can be followed without a
// screen.
#include <array>
#include <cstdint>
#include <string_view>

#include "CallSigns.h"
#include "Random.h"
#include "Scope.h"
#include "Settings.h"

namespace vektora {

// Whole degrees become radians with this factor, not with pi / 180: the
// sweep's capture of a bearing depends on the exact value.
constexpr double kDegree = 0.0174532;
constexpr double kFullTurn = 6.28318;
constexpr double kQuarterTurn = 1.570795;
constexpr double kCaptureGap = 0.0130899;  // three quarters of a degree
constexpr int kEntryRingMargin = 35;       // newcomers enter at r + 35
constexpr int kExitMargin = 40;            // beyond r + 40 an aircraft is retired
constexpr int kMinSpeed = 3, kMaxSpeed = 7;
constexpr int kSlots = 50;
constexpr int kFirstClip = 108;            // wave resources 108..116
constexpr int kClipCount = 9;
constexpr std::int32_t kClipGapMs = 5000;  // no clip starts within 5 s of the last one

enum SlotState : std::int32_t { kEmpty = 0, kWaiting = 1, kFlying = 2 };

struct Aircraft {
    char callSign[kCallSignRoom] = {};
    std::int32_t poolIndex = 0;
    Box box;                 // x2 = x + blip width, y2 = y + blip height
    double bearing = 0;      // of the box's centre, 0 to below a full turn
    Box next;                // the planned next box
    double nextBearing = 0;
    std::int32_t movePlanned = 0;
    double heading = 0;
    double headingCos = 0, headingSin = 0;  // kept with the heading for every move
    std::int32_t speed = 0;
    Colour colour = 0;
    std::int32_t state = kEmpty;
    std::int32_t lit = 0;    // 1 once the sweep has painted it, until replaced
};

struct AirportBox {
    char name[4] = {};
    Box box;
};

struct SoundState {
    int highestIndex = 0;  // 8 when sound is on, else 0
    bool held = false;     // a wave resource is held
    bool playing = false;
    std::int32_t startMs = 0;
};

// The whole state of the saver's scope; one exists per saver window.
struct Radar {
    Settings settings;
    int w = 0, h = 0;  // client size, refreshed by the window at each handled message
    ScopeGeometry geometry;
    SizeSet sizes;
    CallSignPool pool{};
    std::array<Aircraft, kSlots> aircraft{};
    std::array<AirportBox, 3> airports{};
    std::int32_t deg = 0;  // sweep angle in whole degrees
    double t = 0;          // the same in radians
    std::int32_t backgroundDrawn = 0;
    PanelPlacement panels;
    SoundState sound;
    CRandom random;
};

// The drawing operations a step needs, in the terms of the scope. The Win32
// implementation draws with GDI on the saver window's device context.
class RadarCanvas {
public:
    virtual ~RadarCanvas() = default;

    // Objects that live from start-up to shut-down.
    virtual bool CreateScopeRegion(const Box& scope) = 0;
    virtual void CreatePalette(const std::array<PaletteEntry, kPaletteSize>& entries) = 0;
    virtual void ReleaseGdiObjects() = 0;  // the scope region and the palette
    virtual void FillBlack(const Box& box) = 0;
    virtual void RestorePalette() = 0;     // the palette that was selected before ours

    // One step.
    virtual void SelectLabelFont(int height) = 0;
    virtual void RestoreFont() = 0;
    virtual void RealizeScopePalette() = 0;
    virtual bool TileTexture(int w, int h) = 0;
    virtual void DrawRimRing(const RimRing& ring) = 0;
    virtual void DrawScopeFace(const Box& scope) = 0;
    virtual bool DrawPanel(int bitmapId, Point topLeft) = 0;
    virtual void ClipToScope() = 0;
    virtual void EndClip() = 0;
    virtual void EraseSweepLine(Point centre, Point end) = 0;
    virtual void DrawSweepLine(Point centre, Point end, Colour colour) = 0;
    virtual void EraseBlip(const Box& box, Point label, std::string_view callSign) = 0;
    virtual void DrawBlip(const Box& box, Point label, std::string_view callSign, Colour colour) = 0;
    virtual void DrawAirports(const std::array<AirportBox, 3>& airports, int labelFontHeight, Colour colour) = 0;
};

// The sound clips, played from the saver's own wave resources.
class SoundPort {
public:
    virtual ~SoundPort() = default;
    virtual std::int32_t ClockMs() = 0;  // milliseconds since the process started
    // Finds, loads and starts the clip; true when it plays and its resource is
    // held, false when any part failed (and nothing is held).
    virtual bool StartClip(int resourceId) = 0;
    virtual void GiveUpClip() = 0;
    virtual void StopPlayback() = 0;
};

double BearingFromCentre(int x, int y, int cx, int cy, const SizeSet& sizes);

// The plain difference of two angles; only when the sweep stands at exactly
// 0.0 does the other side of the full turn count, so that a bearing just
// below a full turn is captured there.
double AngleGap(double bearing, double t);

// Pixels moved in one jump along a heading: truncated toward zero, y up.
Point MoveDelta(double headingCos, double headingSin, int speed);

// Where a newcomer's corner enters: on the ring of radius r + 35 at this bearing.
Point EntryCorner(const ScopeGeometry& g, double bearing);

// The end of a line of length r from the centre at this angle.
Point SweepEnd(const ScopeGeometry& g, double angle);

// A label stands directly above its box, left-aligned with it.
Point LabelPoint(const Box& box, int labelFontHeight);

// FillBlack covers one pixel beyond the client size on the right and below.
Box BlackFillBox(int w, int h);

// Start-up for the client size in radar.w and radar.h, the generator already
// seeded: 0, or -1 when the scope region cannot be made (the scope then stays
// empty).
int StartRadar(Radar& radar, const Settings& settings, RadarCanvas& canvas, SoundPort& sound);

// One timer step: 0, or -1 when the background could not be drawn.
int RadarTick(Radar& radar, RadarCanvas& canvas, SoundPort& sound);

// Shut-down: blacks the window out, restores the palette, releases everything. Returns 0.
int StopRadar(Radar& radar, RadarCanvas& canvas, SoundPort& sound);

void ReleaseRadarObjects(Radar& radar, RadarCanvas& canvas, SoundPort& sound);

// The chance of a clip at the end of a step.
void SoundChance(Radar& radar, SoundPort& sound);

} // namespace vektora
