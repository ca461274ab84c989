#include "Radar.h"

#include <cmath>
#include <cstring>

namespace vektora {

namespace {

// Conversion to an integer truncates toward zero.
int Trunc(double v) { return static_cast<int>(v); }

std::string_view CallSignText(const Aircraft& a) {
    return {a.callSign, strnlen(a.callSign, kCallSignRoom)};
}

// Draws entries until a free one comes up. With at most 50 aircraft at least
// half the pool is free, so the search ends.
int TakeFreeCallSign(Radar& radar) {
    int k;
    do {
        k = radar.random.RandomBetween(0, kPoolSize - 1);
    } while (radar.pool[k].inUse);
    radar.pool[k].inUse = 1;
    return k;
}

void SetHeading(Aircraft& a, int degrees) {
    a.heading = degrees * kDegree;
    a.headingCos = std::cos(a.heading);
    a.headingSin = std::sin(a.heading);
}

// What every aircraft starts with, first or newcomer: its speed is drawn
// before its heading.
void StartFlight(Radar& radar, Aircraft& a) {
    a.movePlanned = 0;
    a.speed = radar.random.RandomBetween(kMinSpeed, kMaxSpeed);
    SetHeading(a, radar.random.RandomBetween(0, 359));
    a.colour = kBlipStartColour;
    a.lit = 0;
    a.state = kFlying;
}

double DistanceFromCentre(const ScopeGeometry& g, int x, int y) {
    const double dx = g.cx - x, dy = y - g.cy;
    return std::sqrt(dx * dx + dy * dy);
}

void SetUpAircraft(Radar& radar) {
    radar.pool = MakeCallSignPool();
    radar.aircraft = {};
    const ScopeGeometry& g = radar.geometry;
    const SizeSet& z = radar.sizes;
    // A scope without room inside its radius (a tiny or hidden preview) would
    // never find a position: it stays empty.
    if (g.r < 1) return;
    for (int i = 0; i < radar.settings.planes; ++i) {
        Aircraft& a = radar.aircraft[i];
        a.poolIndex = TakeFreeCallSign(radar);
        std::memcpy(a.callSign, radar.pool[a.poolIndex].text, kCallSignRoom);
        int x, y;
        do {
            x = radar.random.RandomBetween(10, g.d - 10);
            y = radar.random.RandomBetween(10, g.d - 10);
        } while (!(DistanceFromCentre(g, x, y) < g.r));
        a.box = {x, y, x + z.blipWidth, y + z.blipHeight};
        a.bearing = BearingFromCentre(x, y, g.cx, g.cy, z);
        StartFlight(radar, a);
    }
}

void SetUpAirports(Radar& radar) {
    const int r = radar.geometry.r;
    const SizeSet& z = radar.sizes;
    auto set = [&](AirportBox& b, const char* name, int x, int y) {
        std::memcpy(b.name, name, 4);
        b.box = {x, y, x + z.airportWidth, y + z.airportHeight};
    };
    // Client coordinates, measured from the client area's corner.
    set(radar.airports[0], "SFO", 2 * r / 6, 2 * r / 3);
    set(radar.airports[1], "OAK", 2 * r / 3, 2 * r / 6);
    set(radar.airports[2], "SJC", 8 * r / 5, 8 * r / 5);
}

bool DrawBackground(Radar& radar, RadarCanvas& canvas, SoundPort& sound) {
    canvas.RealizeScopePalette();
    radar.sound.held = false;
    radar.sound.playing = false;
    bool drawn = canvas.TileTexture(radar.w, radar.h);
    if (drawn) {
        for (const RimRing& ring : RimRings(radar.geometry)) canvas.DrawRimRing(ring);
        canvas.DrawScopeFace(radar.geometry.scope);
        const PanelPlacement& p = radar.panels;
        if (p.grille.shown) drawn = canvas.DrawPanel(kGrilleBitmap, {p.grille.box.x, p.grille.box.y});
        if (drawn && p.knobs.shown) drawn = canvas.DrawPanel(kKnobsBitmap, {p.knobs.box.x, p.knobs.box.y});
    }
    if (!drawn) ReleaseRadarObjects(radar, canvas, sound);
    return drawn;
}

void DrawSweep(Radar& radar, RadarCanvas& canvas) {
    const ScopeGeometry& g = radar.geometry;
    const Point centre{g.cx, g.cy};
    // The sweep turns clockwise, so the previous step's line is one degree up.
    const int previous = radar.deg == 359 ? 0 : radar.deg + 1;
    canvas.EraseSweepLine(centre, SweepEnd(g, previous * kDegree));
    canvas.DrawSweepLine(centre, SweepEnd(g, radar.t), kSweepColour);
}

// One step of green less every third sweep step. The colour is reset at every
// move, which comes long before the green could run out; it stops at 0 all
// the same rather than borrow from the blue.
void Fade(Aircraft& a, int deg) {
    int green = GreenOf(a.colour);
    if (deg % 3 == 1 && green > 0) --green;
    a.colour = (a.colour & ~0x0000FF00u) | static_cast<Colour>(green) << 8;
}

void Replace(Radar& radar, Aircraft& a) {
    const ScopeGeometry& g = radar.geometry;
    const SizeSet& z = radar.sizes;
    a.poolIndex = TakeFreeCallSign(radar);
    // Ten characters hold every text of the pool and its terminator; the last
    // byte of the label is cleared so that the label always ends.
    std::memcpy(a.callSign, radar.pool[a.poolIndex].text, 10);
    a.callSign[kCallSignRoom - 1] = '\0';
    // The bearing of the corner on the entry ring, not of the box's centre.
    a.bearing = radar.random.RandomBetween(0, 359) * kDegree;
    const Point corner = EntryCorner(g, a.bearing);
    a.box = {corner.x, corner.y, corner.x + z.blipWidth, corner.y + z.blipHeight};
    StartFlight(radar, a);
}

void StepAircraft(Radar& radar, Aircraft& a, RadarCanvas& canvas) {
    const ScopeGeometry& g = radar.geometry;
    const SizeSet& z = radar.sizes;
    const double t = radar.t;
    if (a.state == kEmpty) return;
    if (a.state == kFlying) {
        // Plan the next jump once the sweep has gone a quarter turn past.
        const double gap = AngleGap(a.bearing, t);
        if (a.movePlanned == 0 && a.lit == 1 && gap > kQuarterTurn) {
            a.movePlanned = 1;
            const Point delta = MoveDelta(a.headingCos, a.headingSin, a.speed);
            const int nx = a.box.x + delta.x, ny = a.box.y + delta.y;
            a.next = {nx, ny, nx + z.blipWidth, ny + z.blipHeight};
            a.nextBearing = BearingFromCentre(nx, ny, g.cx, g.cy, z);
        }
        // Jump when the sweep reaches the planned position.
        if (a.movePlanned == 1 && AngleGap(a.nextBearing, t) <= kCaptureGap) {
            a.colour = kBlipStartColour;
            canvas.EraseBlip(a.box, LabelPoint(a.box, z.labelFontHeight), CallSignText(a));
            if (DistanceFromCentre(g, a.box.x, a.box.y) > g.r + kExitMargin) {
                a.state = kWaiting;
                radar.pool[a.poolIndex].inUse = 0;
            } else {
                a.movePlanned = 0;
                a.bearing = a.nextBearing;
                a.box = a.next;
            }
        }
    }
    if (a.state == kFlying) {
        if (a.lit == 1 || AngleGap(a.bearing, t) <= kCaptureGap) {
            a.lit = 1;
            Fade(a, radar.deg);
            canvas.DrawBlip(a.box, LabelPoint(a.box, z.labelFontHeight), CallSignText(a), a.colour);
        }
    }
    if (a.state == kWaiting) Replace(radar, a);
}

} // namespace

double BearingFromCentre(int x, int y, int cx, int cy, const SizeSet& sizes) {
    const int dx = x + sizes.blipWidth / 2 - cx;
    const int dy = cy - sizes.blipHeight / 2 - y;
    const double b = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    return b < 0 ? b + kFullTurn : b;
}

double AngleGap(double bearing, double t) {
    double gap = std::fabs(bearing - t);
    if (t == 0.0) {
        const double across = std::fabs(bearing - kFullTurn);
        if (across < gap) gap = across;
    }
    return gap;
}

Point MoveDelta(double headingCos, double headingSin, int speed) {
    return {Trunc(headingCos * speed), -Trunc(headingSin * speed)};
}

Point EntryCorner(const ScopeGeometry& g, double bearing) {
    const int ring = g.r + kEntryRingMargin;
    return {g.cx + Trunc(std::cos(bearing) * ring), g.cy - Trunc(std::sin(bearing) * ring)};
}

Point SweepEnd(const ScopeGeometry& g, double angle) {
    return {g.cx + Trunc(g.r * std::cos(angle)), g.cy - Trunc(g.r * std::sin(angle))};
}

Point LabelPoint(const Box& box, int labelFontHeight) { return {box.x, box.y - labelFontHeight}; }

Box BlackFillBox(int w, int h) { return {0, 0, w + 1, h + 1}; }

int StartRadar(Radar& radar, const Settings& settings, RadarCanvas& canvas, SoundPort& sound) {
    radar.settings = settings;
    radar.geometry = MakeScopeGeometry(radar.w, radar.h);
    radar.sizes = MakeSizeSet(radar.h);
    if (!canvas.CreateScopeRegion(radar.geometry.scope)) {
        ReleaseRadarObjects(radar, canvas, sound);
        return -1;
    }
    radar.deg = 0;
    radar.t = 0.0;
    radar.backgroundDrawn = 0;
    SetUpAircraft(radar);
    SetUpAirports(radar);
    radar.sound = {};
    if (radar.settings.audio != 0) radar.sound.highestIndex = kClipCount - 1;
    radar.panels = PlacePanels(radar.w, radar.h, radar.geometry);
    canvas.CreatePalette(ScopePalette());
    return 0;
}

int RadarTick(Radar& radar, RadarCanvas& canvas, SoundPort& sound) {
    canvas.SelectLabelFont(radar.sizes.labelFontHeight);
    if (!radar.backgroundDrawn) {
        // The first step shows the empty console and nothing else.
        const bool drawn = DrawBackground(radar, canvas, sound);
        if (drawn) radar.backgroundDrawn = 1;
        canvas.RestoreFont();
        return drawn ? 0 : -1;
    }
    canvas.ClipToScope();
    DrawSweep(radar, canvas);
    for (int i = 0; i < radar.settings.planes && i < kSlots; ++i) StepAircraft(radar, radar.aircraft[i], canvas);
    // Airports go over everything else.
    canvas.DrawAirports(radar.airports, radar.sizes.labelFontHeight, kAirportColour);
    canvas.EndClip();
    radar.deg = radar.deg - 1 < 0 ? 359 : radar.deg - 1;
    radar.t = radar.deg * kDegree;
    SoundChance(radar, sound);
    canvas.RestoreFont();
    return 0;
}

int StopRadar(Radar& radar, RadarCanvas& canvas, SoundPort& sound) {
    canvas.FillBlack(BlackFillBox(radar.w, radar.h));
    canvas.RestorePalette();
    ReleaseRadarObjects(radar, canvas, sound);
    return 0;
}

void ReleaseRadarObjects(Radar& radar, RadarCanvas& canvas, SoundPort& sound) {
    canvas.ReleaseGdiObjects();
    if (radar.settings.audio != 0 && radar.sound.playing && radar.sound.held) {
        sound.StopPlayback();
        sound.GiveUpClip();
        radar.sound.held = false;
        radar.sound.playing = false;
    }
}

void SoundChance(Radar& radar, SoundPort& sound) {
    SoundState& s = radar.sound;
    if (radar.settings.audio == 0) return;
    if (s.playing && sound.ClockMs() - s.startMs < kClipGapMs) return;
    if (s.held) sound.GiveUpClip();
    s.held = false;
    s.playing = false;
    // Ten values out of 1001.
    const int n = radar.random.RandomBetween(0, 1000);
    if (n < 241 || n > 250) return;
    const int k = radar.random.RandomBetween(0, s.highestIndex);
    if (!sound.StartClip(kFirstClip + k)) return;
    s.startMs = sound.ClockMs();
    s.held = true;
    s.playing = true;
}

} // namespace vektora
