#pragma once
// The port's mouse aim that the game's look control calls directly: the mouse motion
// gathered since the last call turns a heading and a pitch in RDRAM. The port installs the
// hook when a game starts; until then the call does nothing.

#include <cstdint>

namespace varkon {

// `heading` and `pitch`: game addresses of floats. `pitch_target`: a 64-bit register slot
// holding the caller's pitch target as float bits in its low word (or null); the hook may
// change it. Pitch and target stay within [pitch_min, pitch_max].
using MouseAimHook = void (*)(std::uint8_t* rdram, std::uint32_t heading, float heading_scale, std::uint32_t pitch,
                              float pitch_scale, std::uint64_t* pitch_target, float pitch_min, float pitch_max);

void set_mouse_aim_hook(MouseAimHook hook);

void run_mouse_aim_hook(std::uint8_t* rdram, std::uint32_t heading, float heading_scale, std::uint32_t pitch,
                        float pitch_scale, std::uint64_t* pitch_target, float pitch_min, float pitch_max);

}  // namespace varkon
