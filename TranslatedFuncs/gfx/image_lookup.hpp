#pragma once
// Finding an image by id and a frame within it.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::image_lookup {

// Cache flags of the image requests.
inline constexpr std::uint32_t lookup_flags = 0;
inline constexpr std::uint32_t request_flags = 3;
inline constexpr std::uint32_t row_flags = 0x10;

struct Frame {
    std::uint32_t data;  // 0 when there is none
    std::uint8_t kind;
};

// The frame `index` of the image behind `handle` (0 gives no frame).
Frame frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle, std::uint32_t index);

// The handle of image `id` requested with `flags` from the world record; 0 when the
// start-up has not finished or the image is not there.
std::uint32_t image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t flags);

}  // namespace game::image_lookup
