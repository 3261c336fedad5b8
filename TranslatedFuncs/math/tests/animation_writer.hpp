#pragma once
// Stored animation blocks for tests and benchmarks, written in RDRAM with the game's own
// chunk-table builders and bit-field writers: the seven chunks, and the translation and
// rotation streams in any of the three stream modes. Every track component is a ramp
// (start + step · frame), which all three codings carry: raw floats, quantised levels, and
// cubic keys whose samples lie on the ramp.

#include <array>
#include <cstdint>
#include <vector>

#include "vexo/mips_context.hpp"

namespace anim_test {

struct Ramp {
    float start = 0.0f;
    float step = 0.0f;
    float at(std::int32_t frame) const { return start + step * static_cast<float>(frame); }
};

struct Joint {
    std::int16_t translation = -1;  // track index, −1 = default pose
    std::int16_t rotation = -1;
};

struct Animation {
    std::int32_t frames = 5;
    std::int32_t mode = 2;
    std::int32_t radius = 0;
    std::vector<std::array<Ramp, 3>> translations;
    std::vector<std::array<Ramp, 4>> rotations;
    // Quantised and cubic components: translations between raw min and max, rotations over
    // the whole rotation range of the decoder context (6-bit fractions 0 and 63).
    std::uint32_t width = 8;
    float translation_min = -128.0f;
    float translation_max = 127.0f;
    std::uint32_t max_key_frames = 60;  // cubic keys are cut to at most this many frames
    std::vector<Joint> joints;
    std::vector<std::array<float, 3>> pose_positions;         // one per joint
    std::vector<std::array<std::int16_t, 4>> pose_rotations;  // one per joint
    std::vector<std::int16_t> yaws;                           // one per frame
    std::uint16_t loop_frame = 0xFFFF;
    float speed = 1.0f;
    std::vector<std::uint16_t> events;
    std::array<std::uint32_t, 6> info{};
};

// The rotation range the writer assumes: the decoder context's lo and hi at decode time.
inline constexpr float rotation_lo = -1.0f;
inline constexpr float rotation_hi = 1.0f;

// Writes the stored block at `at` (scratch space follows it) and returns its bytes in
// cartridge order.
std::vector<std::uint8_t> write_animation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at,
                                          const Animation& animation);

// A stream of `tracks` × `components` ramps in one mode written at `at`; returns its size
// in bytes. Rotation streams (raw_range false) take 6-bit min and max.
std::uint32_t write_stream(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, const Animation& animation,
                           bool rotations);

}  // namespace anim_test
