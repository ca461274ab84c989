/*
 * Checks the settings rules on plain values with no registry involved. StartupSettings turns
 * optional stored values into what the saver runs with, clamping planes to 1 to 50 and supplying
 * 25 planes and audio on for anything missing. DialogSettings uses the same defaults but shows
 * planes unclamped, and ScrollPlanes maps a scroll code, current value and thumb to a new value or
 * to none.
 */
#include <gtest/gtest.h>

#include "Settings.h"

using namespace vektora;

TEST(Settings, StartupBringsPlanesIntoRangeAndDefaultsWhatIsMissing) {
    struct Case {
        std::optional<std::int32_t> planes, audio;
        std::int32_t wantPlanes, wantAudio;
    } cases[] = {
        {std::nullopt, std::nullopt, 25, 1},  // no key or no values
        {0, 0, 1, 0},
        {-7, 5, 1, 5},                        // any non-zero audio is on, kept as stored
        {1, 1, 1, 1},
        {50, 1, 50, 1},
        {80, std::nullopt, 50, 1},
        {INT32_MIN, 1, 1, 1},
        {INT32_MAX, 1, 50, 1},
    };
    for (const auto& c : cases) {
        // Clamping must hold even at the 32-bit extremes, and a non-zero audio value such as 5 is
        // kept as it is.
        const Settings s = StartupSettings({c.planes, c.audio});
        EXPECT_EQ(s.planes, c.wantPlanes) << c.planes.value_or(-999);
        EXPECT_EQ(s.audio, c.wantAudio);
    }
}

TEST(Settings, DialogShowsTheStoredValueUnclamped) {
    EXPECT_EQ(DialogSettings({80, 0}).planes, 80);
    EXPECT_EQ(DialogSettings({-3, 0}).planes, -3);
    EXPECT_EQ(DialogSettings({}).planes, 25);
    EXPECT_EQ(DialogSettings({}).audio, 1);
    EXPECT_EQ(DialogSettings({7, 0}).audio, 0);
}

// The codes are the Windows SB_ values: 0 and 1 move a line, 2 and 3 a page of 5, 4 sets the
// thumb, and 6 and 7 go to the ends. Results stay between 1 and 50 even from a stored 80 or
// INT32_MIN, and a thumb of 0 or 65535 becomes 1 or 50.
TEST(Settings, ScrollCodesMoveThePlanesValueWithinOneToFifty) {
    struct Case {
        int code;
        std::int32_t value;
        int thumb;
        std::optional<std::int32_t> want;
    } cases[] = {
        {0, 25, 0, 24},  {1, 25, 0, 26},  {2, 25, 0, 20},   {3, 25, 0, 30},
        {4, 25, 42, 42}, {6, 25, 0, 1},   {7, 25, 0, 50},
        {0, 1, 0, 1},    {1, 50, 0, 50},  {2, 3, 0, 1},     {3, 48, 0, 50},
        {0, 80, 0, 50},  // a stored 80: one step left gives 79, clamped
        {1, -4, 0, 1},   {4, 25, 0, 1},   {4, 25, 65535, 50},
        {0, INT32_MIN, 0, 1}, {1, INT32_MAX, 0, 50},
        {5, 25, 30, std::nullopt},  // thumb tracking: only the release counts
        {8, 25, 0, std::nullopt},   // end of scroll
        {9, 25, 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ScrollPlanes(c.code, c.value, c.thumb), c.want) << c.code << " " << c.value;
}
