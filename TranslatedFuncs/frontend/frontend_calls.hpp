#pragma once
// Calls the front-end's drawing and effects code makes into the game's helpers: a random
// float in a range, the shake displacement of a drawn piece, and the size of an image frame.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game::frontend {

// A random float between `low` and `high`, from the game's own generator.
inline float random_between(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, util_float_helper, {});
    return vexo::fpr_f32(ctx, 0);
}

// A displacement of up to the float at `amplitude`, in screen-scaled units, either way.
inline float shake_offset(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t amplitude, std::uint32_t screen_factor) {
    const float a = vexo::load_f32(rdram, amplitude);
    return random_between(rdram, ctx, 0.0f, a * vexo::load_f32(rdram, screen_factor)) - a;
}

struct ImageSize {
    std::uint32_t width;
    std::uint32_t height;
};

// The frame's size, 0 by 0 when the image is not found.
inline ImageSize image_size(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame) {
    abi::StackFrame out(ctx, 8);
    vexo::store_u32(rdram, out.at(0), 0);
    vexo::store_u32(rdram, out.at(4), 0);
    abi::call(rdram, ctx, gfx2d_image_size, {image, frame, out.at(0), out.at(4)});
    return {vexo::load_u32(rdram, out.at(0)), vexo::load_u32(rdram, out.at(4))};
}

}  // namespace game::frontend
