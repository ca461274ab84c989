#pragma once
// The pool of flight call signs. An entry is in use while an aircraft flies
// under it, so no entry is on the scope twice; four texts occur in two
// entries each, and those may be.
#include <array>
#include <cstdint>

namespace vektora {

constexpr int kCallSignRoom = 12;  // at most 11 characters and the terminator
constexpr int kPoolSize = 100;

struct CallSignSlot {
    char text[kCallSignRoom] = {};
    std::int32_t inUse = 0;
};

using CallSignPool = std::array<CallSignSlot, kPoolSize>;

// The fixed table, every entry free.
CallSignPool MakeCallSignPool();

} // namespace vektora
