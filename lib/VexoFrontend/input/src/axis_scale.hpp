#pragma once
// SDL reports stick and trigger axes as signed 16-bit values; this maps them to -1..1.

namespace vexoinput {

inline constexpr float axis_scale = 1.0f / 32768.0f;

}  // namespace vexoinput
