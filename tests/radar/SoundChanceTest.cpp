// When the radar starts a sound clip.
#include <gtest/gtest.h>

#include <set>

#include "Radar.h"
#include "RecordingCanvas.h"

using namespace vektora;
using vektora::test::RecordingCanvas;
using vektora::test::RecordingSound;

namespace {

using Calls = std::vector<std::string>;

// Replays the radar's first draw with a fresh generator given the same seed; the start window
// 241..250 is ten of the 1001 values 0..1000 that the chance test below counts on.
bool FirstDrawStartsAClip(std::uint32_t seed) {
    CRandom r;
    r.Seed(seed);
    const int n = r.RandomBetween(0, 1000);
    return n >= 241 && n <= 250;
}

// A nonzero audio setting gets highestIndex 8, which the clip tests read as the ids 108..116.
// Audio 0 keeps 0, as a started radar without audio does.
Radar WithSound(std::int32_t audio, std::uint32_t seed) {
    Radar radar;
    radar.settings.audio = audio;
    radar.sound.highestIndex = audio ? 8 : 0;
    radar.random.Seed(seed);
    return radar;
}

// Tries seeds upward from 0 until one whose first draw falls in the start window, so the tests
// below get a clip on their first call.
std::uint32_t SeedThatStartsAClip() {
    std::uint32_t seed = 0;
    while (!FirstDrawStartsAClip(seed)) ++seed;
    return seed;
}

} // namespace

// Even with a seed that would start a clip at once, audio 0 must skip both the sound calls and the
// draw; an unchanged generator state proves no number was taken.
TEST(SoundChance, AudioOffNeverTouchesTheClipsNorTheGenerator) {
    Radar radar = WithSound(0, SeedThatStartsAClip());
    RecordingSound sound;
    const std::uint32_t before = radar.random.State();
    for (int i = 0; i < 10000; ++i) SoundChance(radar, sound);
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(radar.random.State(), before);
}

TEST(SoundChance, AudioOffSaverRunsWithoutAnySoundCall) {
    Radar radar;
    radar.w = 800;
    radar.h = 600;
    RecordingCanvas canvas;
    RecordingSound sound;
    StartRadar(radar, {50, 0}, canvas, sound);
    for (int i = 0; i < 5000; ++i) RadarTick(radar, canvas, sound);
    StopRadar(radar, canvas, sound);
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(radar.sound.highestIndex, 0);
}

// The clock reads 1000 when the clip starts, so startMs is 1000 and the five seconds end at 6000.
TEST(SoundChance, StartsAClipThenWaitsFiveSeconds) {
    Radar radar = WithSound(1, SeedThatStartsAClip());
    RecordingSound sound;
    sound.now = 1000;
    SoundChance(radar, sound);
    ASSERT_EQ(sound.calls.size(), 2u);
    EXPECT_EQ(sound.calls[0].substr(0, 6), "start ");
    // The id follows the six characters of "start ".
    const int id = std::stoi(sound.calls[0].substr(6));
    EXPECT_GE(id, 108);
    EXPECT_LE(id, 116);
    EXPECT_EQ(sound.calls[1], "clock");
    EXPECT_TRUE(radar.sound.playing);
    EXPECT_TRUE(radar.sound.held);
    EXPECT_EQ(radar.sound.startMs, 1000);

    // Within five seconds nothing is drawn and nothing started.
    const std::uint32_t state = radar.random.State();
    sound.calls.clear();
    sound.now = 5999;
    SoundChance(radar, sound);
    EXPECT_EQ(sound.calls, (Calls{"clock"}));
    EXPECT_EQ(radar.random.State(), state);

    // After them the clip is given up and the chance is drawn again.
    sound.calls.clear();
    // 6000 - 1000 is exactly 5000 ms, the first time at which the clip is given up; 5999 above was
    // still within the wait.
    sound.now = 6000;
    SoundChance(radar, sound);
    ASSERT_GE(sound.calls.size(), 2u);
    EXPECT_EQ(sound.calls[0], "clock");
    EXPECT_EQ(sound.calls[1], "give up");
    EXPECT_NE(radar.random.State(), state);
}

TEST(SoundChance, TenInThousandAndOneStepsStartOneOfNineClips) {
    Radar radar = WithSound(1, 2024);
    RecordingSound sound;
    // A failed start leaves playing and held false, so no call waits out the five seconds. A step
    // that recorded any call is counted as a start and its first call holds the id.
    sound.startFails = true;  // never playing, so every step draws
    std::set<int> ids;
    int starts = 0;
    const int steps = 200200;
    for (int i = 0; i < steps; ++i) {
        sound.calls.clear();
        SoundChance(radar, sound);
        if (!sound.calls.empty()) {
            ++starts;
            ids.insert(std::stoi(sound.calls[0].substr(6)));
        }
        ASSERT_FALSE(radar.sound.playing);
        ASSERT_FALSE(radar.sound.held);
    }
    // 200200 steps are 200 rounds of 1001, so ten in 1001 gives 2000 starts; 200 allows for
    // chance.
    EXPECT_NEAR(starts, steps / 1001 * 10, 200);
    EXPECT_EQ(ids, (std::set<int>{108, 109, 110, 111, 112, 113, 114, 115, 116}));
}

// Only the case with audio on and both playing and held true stops and gives up the clip; the
// canvas is released in every case.
TEST(SoundChance, ReleaseStopsOnlyAClipThatCountsAsPlaying) {
    struct Case {
        std::int32_t audio;
        bool playing, held;
        Calls calls;
    } cases[] = {
        {1, true, true, {"stop", "give up"}},
        {1, false, true, {}},
        {1, true, false, {}},
        {0, true, true, {}},
    };
    for (const auto& c : cases) {
        Radar radar = WithSound(c.audio, 1);
        radar.sound.playing = c.playing;
        radar.sound.held = c.held;
        RecordingCanvas canvas;
        RecordingSound sound;
        ReleaseRadarObjects(radar, canvas, sound);
        EXPECT_EQ(canvas.calls, (Calls{"release"}));
        EXPECT_EQ(sound.calls, c.calls);
    }
}

TEST(SoundChance, StopRadarBlacksOutRestoresThePaletteAndReleases) {
    Radar radar = WithSound(1, 1);
    radar.w = 1024;
    radar.h = 768;
    radar.sound.playing = radar.sound.held = true;
    RecordingCanvas canvas;
    RecordingSound sound;
    EXPECT_EQ(StopRadar(radar, canvas, sound), 0);
    // The black rectangle reaches one pixel past the 1024 x 768 screen, and the palette is
    // restored before anything is released.
    EXPECT_EQ(canvas.calls, (Calls{"black 0,0,1025,769", "restore palette", "release"}));
    EXPECT_EQ(sound.calls, (Calls{"stop", "give up"}));
    EXPECT_FALSE(radar.sound.playing);
}
