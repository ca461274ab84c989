#pragma once
// The radar's sound clips: wave resources of the saver's own module, played
// from memory while the saver goes on drawing.
#include <windows.h>

#include "Radar.h"

namespace vektora {

class WaveSound final : public SoundPort {
public:
    explicit WaveSound(HMODULE module) : module_(module) {}
    ~WaveSound() override { GiveUpClip(); }
    WaveSound(const WaveSound&) = delete;
    WaveSound& operator=(const WaveSound&) = delete;

    std::int32_t ClockMs() override;
    bool StartClip(int resourceId) override;
    void GiveUpClip() override;
    void StopPlayback() override;

private:
    HMODULE module_;
    HGLOBAL held_ = nullptr;
};

} // namespace vektora
