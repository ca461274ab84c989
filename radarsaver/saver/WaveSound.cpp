/*
 * Plays wave resources of the module asynchronously from memory: StartClip finds, loads and locks
 * a resource and passes its bytes to PlaySoundW, keeping the loaded handle in held_ until
 * GiveUpClip frees it.
 */
#include "WaveSound.h"

#include <mmsystem.h>

#include <ctime>

namespace vektora {

std::int32_t WaveSound::ClockMs() {
    // The clock value is widened before multiplying by 1000, so the product cannot overflow a
    // 32-bit clock_t.
    return static_cast<std::int32_t>(static_cast<long long>(std::clock()) * 1000 / CLOCKS_PER_SEC);
}

bool WaveSound::StartClip(int resourceId) {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(resourceId), L"WAVE");
    if (!found) return false;
    held_ = LoadResource(module_, found);
    if (!held_) return false;
    const void* data = LockResource(held_);
    // Resource data lives as long as the module, so it outlasts the clip.
    if (!data || !PlaySoundW(static_cast<LPCWSTR>(data), module_, SND_MEMORY | SND_ASYNC | SND_NODEFAULT)) {
        GiveUpClip();
        return false;
    }
    return true;
}

void WaveSound::GiveUpClip() {
    if (held_) FreeResource(held_);
    held_ = nullptr;
}

void WaveSound::StopPlayback() { PlaySoundW(nullptr, nullptr, 0); }

} // namespace vektora
