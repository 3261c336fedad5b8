// Image look-ups: a frame by index (wrapping at the frame count), the size and frame
// count of an image by id, and the request of an image for drawing.

#include "image_lookup.hpp"

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "image_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;

constexpr std::uint32_t synchronous = 1;

}  // namespace

namespace image_lookup {

Frame frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle, std::uint32_t index) {
    abi::StackFrame out(ctx, 8);
    abi::call(rdram, ctx, gfx2d_image_frame, {handle, index, out.at(0), out.at(4)});
    return {vexo::load_u32(rdram, out.at(0)), vexo::load_u8(rdram, out.at(4))};
}

std::uint32_t image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t flags) {
    if (vexo::load_u32(rdram, image::startup_done_word) == 0) return 0;
    return abi::call(rdram, ctx, scene_image_get, {world::record, id, flags, synchronous});
}

}  // namespace image_lookup

// a0 handle, a1 frame index, a2 frame data out (word), a3 tile kind out (byte).
GAME_FUNCTION(gfx2d_image_frame) {
    const std::uint32_t handle = arg_u32(ctx, 0);
    const std::uint32_t data_out = arg_u32(ctx, 2);
    vexo::store_u32(rdram, data_out, 0);
    if (handle == 0) return;
    const std::uint32_t img = vexo::load_u32(rdram, handle);
    const std::int32_t count = vexo::load_s16(rdram, img + image::frame_count);
    if (count <= 0) return;  // an image without frames has nothing to give
    const std::int32_t index = abi::div_s32_unguarded(static_cast<std::int32_t>(arg_u32(ctx, 1)), count).remainder;
    const std::uint32_t entry = img + image::frame_table + image::frame_entry_size * static_cast<std::uint32_t>(index);
    vexo::store_u8(rdram, arg_u32(ctx, 3), vexo::load_u8(rdram, entry + image::entry_kind));
    vexo::store_u32(rdram, data_out, img + vexo::load_u32(rdram, entry + image::entry_offset));
}

// a0 image id, a1 frame index, a2 width out, a3 height out; v0 the height, or 0.
GAME_FUNCTION(gfx2d_image_size) {
    const std::uint32_t index = arg_u32(ctx, 1);
    const std::uint32_t width_out = arg_u32(ctx, 2);
    const std::uint32_t height_out = arg_u32(ctx, 3);
    const std::uint32_t handle = image_lookup::image(rdram, ctx, arg_u32(ctx, 0), image_lookup::lookup_flags);
    vexo::return_s32(ctx, 0);
    if (handle == 0) return;
    const std::uint32_t data = image_lookup::frame(rdram, ctx, handle, index).data;
    const std::uint32_t height = vexo::load_u16(rdram, data + image::height);
    vexo::store_u32(rdram, width_out, vexo::load_u16(rdram, data + image::width));
    vexo::store_u32(rdram, height_out, height);
    vexo::return_s32(ctx, static_cast<std::int32_t>(height));
}

// a0 image id; v0 its frame count, or 0.
GAME_FUNCTION(gfx2d_image_header_short) {
    const std::uint32_t handle = image_lookup::image(rdram, ctx, arg_u32(ctx, 0), image_lookup::lookup_flags);
    const std::int32_t count =
        handle == 0 ? 0 : vexo::load_s16(rdram, vexo::load_u32(rdram, handle) + image::frame_count);
    vexo::return_s32(ctx, count);
}

// a0 image id; v0 its handle, or 0.
GAME_FUNCTION(gfx2d_image_request) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(image_lookup::image(rdram, ctx, arg_u32(ctx, 0), image_lookup::request_flags)));
}

}  // namespace game
