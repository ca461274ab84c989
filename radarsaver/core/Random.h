#pragma once
// The C runtime's random generator, reproduced bit for bit so that a seed
// gives the same traffic on every build: a 32-bit linear congruential state
// and a 15-bit result taken from its high half.
#include <cassert>
#include <cstdint>

namespace vektora {

class CRandom {
public:
    void Seed(std::uint32_t seed) { state_ = seed; }
    std::uint32_t State() const { return state_; }

    // rand(): state = state * 214013 + 2531011 (mod 2^32), result bits 16..30.
    int Rand() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

    // Both bounds are included.
    int RandomBetween(int lo, int hi) {
        assert(hi >= lo);
        return lo + Rand() % (hi - lo + 1);
    }

private:
    std::uint32_t state_ = 1;  // the runtime's state before any srand
};

} // namespace vektora
