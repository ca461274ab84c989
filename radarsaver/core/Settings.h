#pragma once
// The saver's two settings and the rules for values read from the registry
// and set in the settings dialog.
#include <cstdint>
#include <optional>

namespace vektora {

constexpr std::int32_t kMinPlanes = 1;
constexpr std::int32_t kMaxPlanes = 50;
constexpr std::int32_t kDefaultPlanes = 25;
constexpr std::int32_t kDefaultAudio = 1;

struct Settings {
    std::int32_t planes = kDefaultPlanes;
    std::int32_t audio = kDefaultAudio;  // 0 off, anything else on
};

// What the registry gave: nullopt where the key or value is missing or unreadable.
struct StoredSettings {
    std::optional<std::int32_t> planes;
    std::optional<std::int32_t> audio;
};

// At start-up a stored number of aircraft is brought into 1..50.
Settings StartupSettings(const StoredSettings& stored);

// The dialog shows what is stored as it is, even out of range: the scroll bar
// shows such a value at its nearer end.
Settings DialogSettings(const StoredSettings& stored);

// The planes value after a horizontal scroll with this code (the low word of
// the message), or nullopt for codes the dialog leaves alone: thumb tracking,
// end of scroll and the rest. `thumb` is the position a released thumb reports.
std::optional<std::int32_t> ScrollPlanes(int code, std::int32_t value, int thumb);

} // namespace vektora
