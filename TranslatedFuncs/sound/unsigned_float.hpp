#pragma once
// The compiler's unsigned word to single conversion: converted as signed, then 2^32 added
// when the top bit was set.

#include <cstdint>

namespace game::snd {

inline float unsigned_to_f32(std::uint32_t value) {
    float f = static_cast<float>(static_cast<std::int32_t>(value));
    if (static_cast<std::int32_t>(value) < 0) f += 4294967296.0f;
    return f;
}

}  // namespace game::snd
