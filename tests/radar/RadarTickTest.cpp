// The timer step: what it draws, in which order, and how the aircraft live.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "Radar.h"
#include "RecordingCanvas.h"

using namespace vektora;
using vektora::test::RecordingCanvas;
using vektora::test::RecordingSound;

namespace {

using Calls = std::vector<std::string>;

// A 1024 x 768 scope after start-up, its calls forgotten.
struct Scope {
    Radar radar;
    RecordingCanvas canvas;
    RecordingSound sound;

    // The seed is set before StartRadar so start-up takes its draws from a known sequence. Only
    // the canvas calls are cleared afterwards; sound calls made at start-up stay recorded.
    explicit Scope(std::int32_t planes, std::int32_t audio = 0, std::uint32_t seed = 5) {
        radar.w = 1024;
        radar.h = 768;
        radar.random.Seed(seed);
        StartRadar(radar, {planes, audio}, canvas, sound);
        canvas.calls.clear();
    }
    // Returns RadarTick's result: 0 for a drawn step and -1 when the background could not be
    // drawn.
    int Tick() { return RadarTick(radar, canvas, sound); }
    void SetSweep(int deg) {
        // deg and t are set together because the tick works from both, and the later checks expect
        // t to equal deg * kDegree.
        radar.deg = deg;
        radar.t = deg * kDegree;
    }
    // Skips the background step.
    void BackgroundDone() { radar.backgroundDrawn = 1; }
    // Puts aircraft 0 at this corner, flying this way, not yet lit.
    Aircraft& Place(int x, int y, int headingDeg, int speed) {
        // Only aircraft 0 is overwritten; the other aircraft keep what StartRadar gave them.
        Aircraft& a = radar.aircraft[0];
        const SizeSet& z = radar.sizes;
        a.box = {x, y, x + z.blipWidth, y + z.blipHeight};
        // The bearing is worked out again from the new corner, so the sweep captures the blip
        // where it now stands.
        a.bearing = BearingFromCentre(x, y, radar.geometry.cx, radar.geometry.cy, z);
        a.heading = headingDeg * kDegree;
        // The cosine and sine are stored beside the heading and set from it here, so the three
        // always agree.
        a.headingCos = std::cos(a.heading);
        a.headingSin = std::sin(a.heading);
        a.speed = speed;
        a.movePlanned = 0;
        a.lit = 0;
        a.colour = kBlipStartColour;
        a.state = kFlying;
        return a;
    }
};

// The first step on 1024 x 768: the scope is the 768-pixel square on the left, with ten rim rings
// inset 1 to 10 pixels whose greens rise 58 to 146 and fall back, the face inside the tenth, and
// then the two panels to the right.
const Calls kBackground = {
    "font 10",
    "realize",
    "texture 1024x768",
    "rim 1,1,767,767 58",
    "rim 2,2,766,766 74",
    "rim 3,3,765,765 107",
    "rim 4,4,764,764 130",
    "rim 5,5,763,763 146",
    "rim 6,6,762,762 146",
    "rim 7,7,761,761 130",
    "rim 8,8,760,760 107",
    "rim 9,9,759,759 74",
    "rim 10,10,758,758 58",
    "face 10,10,758,758",
    "panel 104 815,57",
    "panel 105 827,664",
    "font back",
};

} // namespace

TEST(RadarTick, FirstStepDrawsOnlyTheEmptyConsole) {
    Scope s(25, 1);
    // Taken before the step to show that the background step draws no random numbers.
    const std::uint32_t before = s.radar.random.State();
    EXPECT_EQ(s.Tick(), 0);
    EXPECT_EQ(s.canvas.calls, kBackground);
    EXPECT_EQ(s.radar.backgroundDrawn, 1);
    EXPECT_EQ(s.radar.deg, 0);                    // the sweep has not turned
    EXPECT_EQ(s.radar.random.State(), before);    // no sound chance either
    EXPECT_TRUE(s.sound.calls.empty());
}

TEST(RadarTick, BackgroundFailureReleasesTheObjectsAndIsTriedAgain) {
    struct Case {
        bool texture, panel;
        Calls calls;
    } cases[] = {
        {true, false, {"font 10", "realize", "texture 1024x768", "release", "font back"}},
        {false, true, Calls(kBackground.begin(), kBackground.begin() + 15)},
    };
    cases[1].calls.push_back("release");
    cases[1].calls.push_back("font back");
    for (const auto& c : cases) {
        Scope s(5);
        s.canvas.textureFails = c.texture;
        s.canvas.panelFails = c.panel;
        EXPECT_EQ(s.Tick(), -1);
        EXPECT_EQ(s.canvas.calls, c.calls);
        // Left at 0, so the next tick starts the whole background again from the font.
        EXPECT_EQ(s.radar.backgroundDrawn, 0);
        s.canvas.calls.clear();
        s.canvas.textureFails = s.canvas.panelFails = false;
        EXPECT_EQ(s.Tick(), 0);
        EXPECT_EQ(s.canvas.calls, kBackground);
    }
}

TEST(RadarTick, PortraitAndPreviewBackgrounds) {
    Radar radar;
    radar.w = 152;
    radar.h = 112;
    RecordingCanvas canvas;
    RecordingSound sound;
    StartRadar(radar, {3, 0}, canvas, sound);
    canvas.calls.clear();
    RadarTick(radar, canvas, sound);
    // A preview is too small for the panels.
    EXPECT_TRUE(canvas.Only("panel").empty());
    // A 152 x 112 preview gives a 112-pixel scope square, so the rings run from inset 1 to inset
    // 10 of 0..112.
    EXPECT_EQ(canvas.Only("rim").front(), "rim 1,1,111,111 58");
    EXPECT_EQ(canvas.Only("rim").back(), "rim 10,10,102,102 58");
}

TEST(RadarTick, StepOrderSweepThenAircraftThenAirports) {
    Scope s(3, 0);
    s.BackgroundDone();
    // Aircraft 0 lies on the sweep at 0 degrees and is captured now; the
    // others are far round the scope and stay unpainted.
    Aircraft& a = s.Place(500, 379, 0, 7);
    std::strcpy(a.callSign, "TEST1");
    // Bearings of 3.0 are far from the sweep at angle 0, so neither aircraft is captured or
    // painted.
    s.radar.aircraft[1].bearing = s.radar.aircraft[2].bearing = 3.0;
    s.radar.aircraft[1].lit = s.radar.aircraft[2].lit = 0;
    EXPECT_EQ(s.Tick(), 0);
    EXPECT_EQ(s.canvas.calls, (Calls{
                                  "font 10",
                                  "clip",
                                  "sweep black 383,383 755,377",  // the previous step's line, at 1 degree
                                  "sweep 383,383 756,383 g156",
                                  "blip TEST1 500,379,512,387 500,369 g175",  // 0 is not 1 modulo 3: no fade yet
                                  "airports SFO@124,238 OAK@248,114 SJC@596,586",
                                  "unclip",
                                  "font back",
                              }));
    // The tick draws at the current deg and then lowers it by one, and 0 wraps to 359.
    EXPECT_EQ(s.radar.deg, 359);  // clockwise
    EXPECT_EQ(s.radar.t, 359 * kDegree);
    EXPECT_EQ(a.lit, 1);
}

TEST(RadarTick, SweepAt359PaintsOverTheLineAt0) {
    Scope s(1);
    s.BackgroundDone();
    s.SetSweep(0);
    s.Tick();
    ASSERT_EQ(s.radar.deg, 359);
    s.canvas.calls.clear();
    s.Tick();
    const Calls sweeps = s.canvas.Only("sweep");
    ASSERT_EQ(sweeps.size(), 2u);
    EXPECT_EQ(sweeps[0], "sweep black 383,383 756,383");
    // At 359 degrees the offset of 6.51 is added instead: y = 383 + 6 = 389.
    EXPECT_EQ(sweeps[1], "sweep 383,383 755,389 g156");
    EXPECT_EQ(s.radar.deg, 358);
}

TEST(RadarTick, LitBlipLosesOneGreenEveryThirdStep) {
    Scope s(1);
    s.BackgroundDone();
    Aircraft& a = s.Place(600, 100, 0, 3);
    a.bearing = 100 * kDegree;
    s.SetSweep(100);
    // Thirty steps draw at 100 down to 71; the ones with deg % 3 == 1 are 100, 97, …, 73, ten in
    // all, so green goes 175 → 165.
    for (int i = 0; i < 30; ++i) s.Tick();
    // Faded at 100, 97, ..., 73 degrees: ten steps of green.
    EXPECT_EQ(GreenOf(a.colour), 165);
    EXPECT_EQ(RedOf(a.colour), 0);
    EXPECT_EQ(BlueOf(a.colour), 0);
    // The top byte stays as it was while the green is lowered; only the green byte changes.
    EXPECT_EQ(a.colour >> 24, 2u);
    EXPECT_EQ(s.canvas.Only("blip").size(), 30u);  // repainted at every step
    EXPECT_EQ(a.movePlanned, 0);                    // 30 degrees is no quarter turn
}

TEST(RadarTick, UnlitBlipIsPaintedFirstWhenTheSweepComesWithinThreeQuartersOfADegree) {
    Scope s(1);
    s.BackgroundDone();
    Aircraft& a = s.Place(600, 100, 0, 3);
    a.bearing = 200.5 * kDegree;
    // Gaps to 200.5 are 2.5 at 203, 1.5 at 202 and 0.5 at 201, and only the last is under 0.75.
    s.SetSweep(203);
    s.Tick();  // 203
    s.Tick();  // 202
    EXPECT_EQ(a.lit, 0);
    s.Tick();  // 201: 0.5 degree away
    EXPECT_EQ(a.lit, 1);
    EXPECT_EQ(s.canvas.Only("blip").size(), 1u);
}

TEST(RadarTick, BlipAtBearingThirtyPlansItsMoveWhenTheSweepWrapsTo359) {
    Scope s(1);
    s.BackgroundDone();
    Aircraft& a = s.Place(600, 100, 0, 3);
    a.bearing = 30 * kDegree;
    s.SetSweep(30);
    s.Tick();
    ASSERT_EQ(a.lit, 1);
    // From 29 down to 0 the gap to bearing 30 never becomes large enough to plan a move.
    while (s.radar.deg != 359) {
        s.Tick();
        ASSERT_EQ(a.movePlanned, 0) << s.radar.deg;
    }
    s.Tick();  // the step at 359: plain gap about 5.74
    EXPECT_EQ(a.movePlanned, 1);
}

TEST(RadarTick, BlipJumpsWhenTheSweepReachesItsPlannedPosition) {
    Scope s(1);
    s.BackgroundDone();
    Aircraft& a = s.Place(383, 200, 90, 7);  // above the centre, flying up the screen
    std::strcpy(a.callSign, "UP7");
    s.SetSweep(95);
    int steps = 0;
    while (!a.movePlanned && steps++ < 400) s.Tick();
    ASSERT_EQ(a.lit, 1);
    ASSERT_EQ(a.next, (Box{383, 194, 395, 202}));  // (0, -6)
    const double nextBearing = a.nextBearing;
    s.canvas.calls.clear();
    int moveDeg = -1;
    while (a.movePlanned && steps++ < 800) {
        const double t = s.radar.t;
        moveDeg = s.radar.deg;
        s.Tick();
        if (a.movePlanned) {
            // While the move waits, nothing is erased: the blip is only repainted in place.
            EXPECT_TRUE(s.canvas.Only("erase").empty());
        } else {
            // The step that makes the jump has its sweep angle within kCaptureGap of the new
            // bearing.
            EXPECT_LE(AngleGap(nextBearing, t), kCaptureGap);
        }
    }
    ASSERT_EQ(a.movePlanned, 0);
    EXPECT_EQ(a.box, (Box{383, 194, 395, 202}));
    EXPECT_EQ(a.bearing, nextBearing);
    // Erased at the old box, then painted at the new one at full green, less
    // one when this step's angle is one that fades.
    const Calls erase = s.canvas.Only("erase");
    ASSERT_EQ(erase.size(), 1u);
    EXPECT_EQ(erase[0], "erase UP7 383,200,395,208 383,190");
    const Calls blips = s.canvas.Only("blip");
    // A step fades when deg % 3 == 1, and the jump step repaints at 175 less that one fade.
    const int green = moveDeg % 3 == 1 ? 174 : 175;
    EXPECT_EQ(blips.back(), "blip UP7 383,194,395,202 383,184 g" + std::to_string(green)) << "at " << moveDeg;
    const auto eraseAt = std::find(s.canvas.calls.begin(), s.canvas.calls.end(), erase[0]);
    // The erase is directly followed by the drawing at the new box, with no other call between
    // them.
    EXPECT_EQ(*(eraseAt + 1), blips.back());
}

TEST(RadarTick, RetiredAircraftIsReplacedOnTheEntryRingAndNotPaintedYet) {
    Scope s(1);
    s.BackgroundDone();
    const int oldEntry = s.radar.aircraft[0].poolIndex;
    Aircraft& a = s.Place(383 + 420, 383, 0, 7);  // corner 420 > r + 40 = 413 from the centre
    std::strcpy(a.callSign, "GONE");
    a.lit = 1;
    a.movePlanned = 1;
    // The planned move falls due at this step's 20 degrees, and the corner 420 pixels out is past
    // r + 40, so the aircraft is erased and retired rather than drawn at `next`.
    a.next = {810, 383, 822, 391};
    a.nextBearing = 20 * kDegree;
    s.SetSweep(20);
    s.Tick();
    EXPECT_EQ(s.canvas.Only("erase"), (Calls{"erase GONE 803,383,815,391 803,373"}));
    EXPECT_TRUE(s.canvas.Only("blip").empty());
    // The old pool entry is freed and a new one is taken for the replacement, so each aircraft
    // holds exactly one entry.
    EXPECT_EQ(s.radar.pool[oldEntry].inUse, 0);
    EXPECT_EQ(a.state, kFlying);
    EXPECT_EQ(a.lit, 0);
    EXPECT_EQ(a.movePlanned, 0);
    EXPECT_EQ(a.colour, kBlipStartColour);
    EXPECT_EQ(s.radar.pool[a.poolIndex].inUse, 1);
    EXPECT_STREQ(a.callSign, s.radar.pool[a.poolIndex].text);
    const double degrees = a.bearing / kDegree;
    // The replacement enters at a whole number of degrees.
    EXPECT_NEAR(degrees, std::round(degrees), 1e-9);
    EXPECT_EQ((Point{a.box.x, a.box.y}), EntryCorner(s.radar.geometry, a.bearing));
    // The entry ring lies about r + 35 = 408 pixels from the centre; rounding the corner to pixels
    // allows 1.5.
    EXPECT_NEAR(std::hypot(a.box.x - 383, a.box.y - 383), 373 + 35, 1.5);
}

TEST(RadarTick, NewcomerFlyingOutwardIsRetiredAtItsSecondJumpNotItsFirst) {
    Scope s(1);
    s.BackgroundDone();
    // At bearing 0 the entry corner lies to the right of the centre, and heading 0 flies it
    // further out.
    const Point entry = EntryCorner(s.radar.geometry, 0.0);
    Aircraft& a = s.Place(entry.x, entry.y, 0, 7);
    a.lit = 1;
    std::strcpy(a.callSign, "OUT");
    s.SetSweep(200);
    int erases = 0;
    // Three turns of the sweep at most, stopping as soon as a second erase is seen.
    for (int step = 0; step < 3 * 360 && erases < 2; ++step) {
        s.Tick();
        erases = static_cast<int>(s.canvas.Only("erase").size());
        if (erases == 1) {
            EXPECT_STREQ(a.callSign, "OUT");
        }
    }
    ASSERT_EQ(erases, 2);
    const Calls erase = s.canvas.Only("erase");
    EXPECT_EQ(erase[0].rfind("erase OUT 791,", 0), 0u);  // at r + 35: jumps on
    EXPECT_EQ(erase[1].rfind("erase OUT 798,", 0), 0u);  // at r + 42: retired
    EXPECT_STRNE(a.callSign, "OUT");
}

TEST(RadarTick, LongRunKeepsEveryAircraftNearTheScopeAndEveryEntryOnce) {
    Scope s(50, 1, 99);
    // The first tick only draws the background, so the loop below starts with moving aircraft.
    s.Tick();
    for (int step = 0; step < 20 * 360; ++step) {
        s.Tick();
        int inUse = 0;
        for (const auto& slot : s.radar.pool) inUse += slot.inUse;
        // Fifty aircraft hold fifty entries after every step, so each retirement gives back one
        // entry and takes one.
        ASSERT_EQ(inUse, 50);
        for (const Aircraft& a : s.radar.aircraft) {
            ASSERT_EQ(a.state, kFlying);
            ASSERT_GE(GreenOf(a.colour), 175 - 160);  // a move always comes before the green runs out
            ASSERT_LT(std::hypot(a.box.x - 383, a.box.y - 383), 373 + 40 + 8);
        }
    }
}
