// The air traffic model's arithmetic and its set-up at start-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "Radar.h"
#include "RecordingCanvas.h"

using namespace vektora;
using vektora::test::RecordingCanvas;
using vektora::test::RecordingSound;

namespace {

const SizeSet kMiddleSizes = MakeSizeSet(768);  // 12 x 8 blips

// Seeds the generator before StartRadar so a test can replay its draws, and checks that start-up
// makes no sound call whatever the audio setting.
Radar Started(int w, int h, Settings settings, std::uint32_t seed, RecordingCanvas& canvas) {
    Radar radar;
    radar.w = w;
    radar.h = h;
    radar.random.Seed(seed);
    RecordingSound sound;
    EXPECT_EQ(StartRadar(radar, settings, canvas, sound), 0);
    EXPECT_TRUE(sound.calls.empty());
    return radar;
}

} // namespace

// The bearing is taken from the centre to the middle of a 12 x 8 box, with y turned upward and
// negative angles raised by 6.28318. For the box at 383,383 the middle is 389,387, giving
// atan2(-4, 6) = -0.58800 and then 5.69518.
TEST(Traffic, BearingFromCentreOfTheBlipBox) {
    struct Case {
        int x, y;
        double want;
    } cases[] = {
        {383, 383, std::atan2(-4.0, 6.0) + 6.28318},  // 5.69518: below and right of the centre
        {387, 379, 0.0},                              // the box's centre level with the centre, to the right
        {377, 279, std::atan2(100.0, 0.0)},           // straight above
        {277, 379, std::atan2(0.0, -100.0)},          // straight left: pi
        {277, 479, std::atan2(-100.0, -100.0) + 6.28318},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(BearingFromCentre(c.x, c.y, 383, 383, kMiddleSizes), c.want);
    EXPECT_NEAR(BearingFromCentre(383, 383, 383, 383, kMiddleSizes), 5.69518, 1e-5);
    // Integer halves of the blip size: a 5-pixel-high blip counts 2.
    EXPECT_DOUBLE_EQ(BearingFromCentre(300, 298, 300, 300, MakeSizeSet(600)), std::atan2(0.0, 4.0));
}

// When t is exactly 0 the gap is the smaller of bearing and 6.28318 - bearing; any other t gives
// the plain difference. At t = 1 degree, 6.2745 stays 6.257 away and is not captured.
TEST(Traffic, AngleGapWrapsOnlyAtExactlyZero) {
    struct Case {
        double bearing, t, want;
    } cases[] = {
        {6.2745, 0.0, 6.28318 - 6.2745},           // 0.0087: captured at 0 degrees
        {6.2745, 0.0174532, 6.2745 - 0.0174532},   // 6.257: not at 1 degree
        {0.2, 6.0, 5.8},                           // the plain difference, not the shorter way
        {6.0, 0.2, 5.8},
        {0.5, 0.2, 0.3},
        {0.0, 0.0, 0.0},
        {3.0, 0.0, 3.0},                           // the other side is farther
        {4.0, 0.0, 6.28318 - 4.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(AngleGap(c.bearing, c.t), c.want, 1e-12) << c.bearing << " " << c.t;
    EXPECT_LE(AngleGap(6.2745, 0.0), kCaptureGap);
    EXPECT_GT(AngleGap(6.2745, 1 * kDegree), kCaptureGap);
}

// 40.5 degrees lies half a degree from both 40 and 41 and 1.5 from 42, so the capture gap covers
// half a degree but not one and a half.
TEST(Traffic, HalfDegreeBearingIsCapturedAtBothNeighbours) {
    const double b = 40.5 * kDegree;
    EXPECT_LE(AngleGap(b, 40 * kDegree), kCaptureGap);
    EXPECT_LE(AngleGap(b, 41 * kDegree), kCaptureGap);
    EXPECT_GT(AngleGap(b, 42 * kDegree), kCaptureGap);
}

// Each delta is cos or sin times speed, truncated toward zero, with y negated for the screen. At
// 225 degrees with speed 4, -2.83 becomes -2 for x, and for y -(-2.83) truncates to 2.
TEST(Traffic, MoveDeltasTruncateTowardZero) {
    struct Case {
        int heading, speed;
        Point want;
    } cases[] = {
        {0, 7, {7, 0}},   {90, 7, {0, -6}},  // sin(90 * 0.0174532) * 7 is 6.99999999976
        {180, 7, {-6, 0}}, {270, 7, {0, 6}}, {45, 5, {3, -3}}, {359, 7, {6, 0}},
        {135, 3, {-2, -2}}, {225, 4, {-2, 2}},
    };
    for (const auto& c : cases) {
        const double h = c.heading * kDegree;
        EXPECT_EQ(MoveDelta(std::cos(h), std::sin(h), c.speed), c.want) << c.heading;
    }
}

// At 1024 x 768 the centre is 383,383 and the radius 373; newcomers enter 408 away. At 90 degrees
// sin is just below 1, so 408 truncates to 407 and y is 383 - 407 = -24; the sweep end gives 383 -
// 372 = 11 the same way.
TEST(Traffic, NewcomersEnterOnTheRingOutsideTheScope) {
    const ScopeGeometry g = MakeScopeGeometry(1024, 768);
    EXPECT_EQ(EntryCorner(g, 0 * kDegree), (Point{791, 383}));
    EXPECT_EQ(EntryCorner(g, 90 * kDegree), (Point{383, -24}));  // not -25
    EXPECT_EQ(EntryCorner(g, 180 * kDegree), (Point{-24, 383}));
    EXPECT_EQ(SweepEnd(g, 0.0), (Point{756, 383}));
    EXPECT_EQ(SweepEnd(g, 90 * kDegree), (Point{383, 11}));
}

TEST(Traffic, StartUpPlacesAirportsAndPanelsAndMakesRegionThenPalette) {
    RecordingCanvas canvas;
    const Radar radar = Started(1024, 768, {25, 1}, 1, canvas);
    // The scope region is made before the palette; 10 + 748 puts its far edge at 758 on both axes.
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"region 10,10,758,758", "palette"}));
    const std::pair<const char*, Box> airports[] = {
        {"SFO", {124, 248, 138, 258}}, {"OAK", {248, 124, 262, 134}}, {"SJC", {596, 596, 610, 606}}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(radar.airports[i].name, airports[i].first);
        EXPECT_EQ(radar.airports[i].box, airports[i].second);
    }
    EXPECT_EQ(radar.panels.grille.box, (Box{815, 57, 967, 171}));
    EXPECT_EQ(radar.deg, 0);
    EXPECT_EQ(radar.t, 0.0);
    EXPECT_EQ(radar.backgroundDrawn, 0);
    EXPECT_EQ(radar.sound.highestIndex, 8);
}

// If the region cannot be made, start-up returns -1, makes no palette, releases what it holds,
// places no aircraft and leaves the sound clips unset.
TEST(Traffic, StartUpWithoutScopeRegionLeavesTheScopeEmpty) {
    RecordingCanvas canvas;
    canvas.regionFails = true;
    Radar radar;
    radar.w = 1024;
    radar.h = 768;
    RecordingSound sound;
    EXPECT_EQ(StartRadar(radar, {25, 1}, canvas, sound), -1);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"region 10,10,758,758", "release"}));
    for (const Aircraft& a : radar.aircraft) EXPECT_EQ(a.state, kEmpty);
    EXPECT_EQ(radar.sound.highestIndex, 0);
}

TEST(Traffic, AircraftSetUpFillsPlanesSlotsInsideTheScope) {
    for (std::int32_t planes : {1, 3, 25, 50}) {
        RecordingCanvas canvas;
        const Radar radar = Started(1024, 768, {planes, 0}, 4242u + planes, canvas);
        EXPECT_EQ(radar.sound.highestIndex, 0);
        const ScopeGeometry& g = radar.geometry;
        std::set<int> entries;
        for (int i = 0; i < kSlots; ++i) {
            const Aircraft& a = radar.aircraft[i];
            if (i >= planes) {
                EXPECT_EQ(a.state, kEmpty);
                continue;
            }
            EXPECT_EQ(a.state, kFlying);
            entries.insert(a.poolIndex);
            EXPECT_STREQ(a.callSign, radar.pool[a.poolIndex].text);
            // Only the box's top-left corner has to lie strictly inside the circle, which is also
            // how the replay below places it.
            EXPECT_LT(std::hypot(g.cx - a.box.x, a.box.y - g.cy), g.r);
            EXPECT_EQ(a.box.x2 - a.box.x, 12);
            EXPECT_EQ(a.box.y2 - a.box.y, 8);
            EXPECT_EQ(a.bearing, BearingFromCentre(a.box.x, a.box.y, g.cx, g.cy, radar.sizes));
            EXPECT_GE(a.speed, 3);
            EXPECT_LE(a.speed, 7);
            const double degrees = a.heading / kDegree;
            // Headings are whole degrees converted by kDegree, and headingCos is the cosine of
            // that value.
            EXPECT_NEAR(degrees, std::round(degrees), 1e-9);
            EXPECT_EQ(a.headingCos, std::cos(a.heading));
            EXPECT_EQ(a.colour, kBlipStartColour);
            EXPECT_EQ(a.lit, 0);
            EXPECT_EQ(a.movePlanned, 0);
        }
        EXPECT_EQ(static_cast<int>(entries.size()), planes);  // no entry twice
        int inUse = 0;
        for (const auto& slot : radar.pool) inUse += slot.inUse;
        EXPECT_EQ(inUse, planes);
    }
}

// Replays start-up's draws in order: a pool entry 0..99, corner pairs in 10..758 until one lies
// strictly inside radius 373 of 383,383, a speed of 3..7 and a heading of 0..359. Equal generator
// states afterwards show that nothing else was drawn, even with audio on.
TEST(Traffic, SetUpDrawsCallSignThenPositionThenSpeedThenHeading) {
    RecordingCanvas canvas;
    const Radar radar = Started(1024, 768, {1, 1}, 777, canvas);
    CRandom replay;
    replay.Seed(777);
    const int k = replay.RandomBetween(0, 99);
    int x, y;
    do {
        x = replay.RandomBetween(10, 758);
        y = replay.RandomBetween(10, 758);
    } while (!(std::sqrt(double(383 - x) * (383 - x) + double(y - 383) * (y - 383)) < 373));
    const int speed = replay.RandomBetween(3, 7);
    const int heading = replay.RandomBetween(0, 359);
    const Aircraft& a = radar.aircraft[0];
    EXPECT_EQ(a.poolIndex, k);
    EXPECT_EQ(a.box.x, x);
    EXPECT_EQ(a.box.y, y);
    EXPECT_EQ(a.speed, speed);
    EXPECT_EQ(a.heading, heading * kDegree);
    EXPECT_EQ(radar.random.State(), replay.State());  // nothing else drawn
}

// Scopes of these sizes get no aircraft, and start-up still returns, as Started checks.
TEST(Traffic, ScopeTooSmallForAnyAircraftStaysEmptyInsteadOfSearchingForever) {
    for (int side : {0, 15, 20, 21}) {
        RecordingCanvas canvas;
        const Radar radar = Started(side, side, {50, 1}, 3, canvas);
        for (const Aircraft& a : radar.aircraft) EXPECT_EQ(a.state, kEmpty) << side;
    }
    // The smallest scope with a radius of one pixel still gets its aircraft.
    RecordingCanvas canvas;
    // At 23 x 23 the radius is 1 pixel, and the second slot is still filled.
    const Radar radar = Started(23, 23, {2, 1}, 3, canvas);
    EXPECT_EQ(radar.geometry.r, 1);
    EXPECT_EQ(radar.aircraft[1].state, kFlying);
}

// The pool has 100 entries, all free at first, with at most 8 characters each; some texts repeat
// across entries.
TEST(Traffic, CallSignPoolHoldsTheFixedTable) {
    const CallSignPool pool = MakeCallSignPool();
    EXPECT_STREQ(pool[0].text, "SW579");
    EXPECT_STREQ(pool[38].text, "CAJF5454");
    EXPECT_STREQ(pool[99].text, "UAL764");
    std::size_t longest = 0;
    for (const auto& slot : pool) {
        longest = std::max(longest, std::strlen(slot.text));
        EXPECT_EQ(slot.inUse, 0);
    }
    EXPECT_EQ(longest, 8u);
    // Texts that occur in two entries each.
    for (auto [a, b] : {std::pair{2, 27}, {3, 53}, {44, 94}, {69, 75}}) EXPECT_STREQ(pool[a].text, pool[b].text);
}
