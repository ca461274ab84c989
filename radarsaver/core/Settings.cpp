/*
 * Turns registry values into the saver's settings in two ways: start-up clamps a stored plane
 * count into 1..50 and keeps the defaults for anything not read, while the dialog shows stored
 * values unclamped and ScrollPlanes clamps every value a scroll produces.
 */
#include "Settings.h"

#include <algorithm>

namespace vektora {

Settings StartupSettings(const StoredSettings& stored) {
    Settings s;
    // A stored 0 becomes 1 and 80 becomes 50; audio is kept as stored, any non-zero value meaning
    // on.
    if (stored.planes) s.planes = std::clamp(*stored.planes, kMinPlanes, kMaxPlanes);
    if (stored.audio) s.audio = *stored.audio;
    return s;
}

Settings DialogSettings(const StoredSettings& stored) {
    return {stored.planes.value_or(kDefaultPlanes), stored.audio.value_or(kDefaultAudio)};
}

std::optional<std::int32_t> ScrollPlanes(int code, std::int32_t value, int thumb) {
    // Scroll-bar notification codes, as the system numbers them.
    enum { kLineLeft = 0, kLineRight = 1, kPageLeft = 2, kPageRight = 3, kThumbPosition = 4, kLeft = 6, kRight = 7 };
    // Widened so that a stored extreme cannot overflow a step.
    std::int64_t next = value;
    switch (code) {
    case kLineLeft: next -= 1; break;
    case kLineRight: next += 1; break;
    case kPageLeft: next -= 5; break;
    case kPageRight: next += 5; break;
    // A released thumb's position is taken as reported and clamped below, so 60 gives 50.
    case kThumbPosition: next = thumb; break;
    case kLeft: next = kMinPlanes; break;
    case kRight: next = kMaxPlanes; break;
    default: return std::nullopt;
    }
    // The step comes before the clamp, so a stored 80 with a line-right gives 81, then 50.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, kMinPlanes, kMaxPlanes));
}

} // namespace vektora
