#pragma once
// Float-to-integer conversion as the FPU's truncating conversion does it: toward zero,
// with 0x7FFFFFFF for NaN and values outside the s32 range.

#include <cstdint>
#include <limits>

namespace game::al {

inline std::int32_t truncate_to_s32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

}  // namespace game::al
