// Drawing one frame of an image, by handle or by id; the by-id draw keeps 1000 commands of
// the display list free.

#include <bit>

#include "../support/abi.hpp"
#include "../world/world_records.hpp"
#include "dl_words.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "image_lookup.hpp"
#include "image_records.hpp"
#include "image_tiles.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::stack_arg_u32;

// The by-id draw is refused unless at least this many 8-byte commands remain free in the display
// list.
constexpr std::int32_t reserved_commands = 1000;

struct Placement {
    std::int32_t x;
    std::int32_t y;
    float sx;
    float sy;
    bool scaled;
};

void draw_frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handle, std::uint32_t index, const Placement& at) {
    // The pipe sync is appended before any check, so even a null handle or a missing frame adds
    // one command.
    gbi::append(rdram, gbi::rdp_pipe_sync, 0);
    if (handle == 0) return;
    const image_lookup::Frame frame = image_lookup::frame(rdram, ctx, handle, index);
    // gfx2d_image_frame leaves the data word 0 for a null handle or an image with no frames.
    if (frame.data == 0) return;
    // The tile writer depends on both the frame's tile kind and whether the draw is scaled.
    const image_tiles::Writer writer = image_tiles::writer_for(frame.kind, at.scaled);
    // Coordinates are cut to signed 16 bits, so 0x10005 becomes 5 and 0xFFFF becomes -1.
    const std::int32_t x0 = static_cast<std::int16_t>(at.x);
    const std::int32_t y0 = static_cast<std::int16_t>(at.y);
    if (at.scaled) {
        image_tiles::draw_scaled(rdram, ctx, frame.data, writer, static_cast<float>(x0), static_cast<float>(y0), at.sx,
                                 at.sy);
    } else {
        image_tiles::draw_unit(rdram, ctx, frame.data, writer, x0, y0);
    }
}

// a2 x, a3 y; stack: x scale, y scale, scaled flag.
Placement placement(const std::uint8_t* rdram, const MipsContext* ctx) {
    return {static_cast<std::int32_t>(arg_u32(ctx, 2)), static_cast<std::int32_t>(arg_u32(ctx, 3)),
            std::bit_cast<float>(stack_arg_u32(rdram, ctx, 0)), std::bit_cast<float>(stack_arg_u32(rdram, ctx, 1)),
            stack_arg_u32(rdram, ctx, 2) != 0};
}

bool list_has_room(const std::uint8_t* rdram) {
    const std::uint32_t list_record = vexo::load_u32(rdram, world::frame_record_ptr);
    const std::uint32_t start = vexo::load_u32(rdram, list_record + image::list_record_start);
    // Bytes used since the list start, divided by 8 to count commands.
    const std::uint32_t used = (vexo::load_u32(rdram, variables::display_list_pointer) - start) >> 3;
    // Signed, so an overfull list gives a negative count and is refused.
    const auto left = static_cast<std::int32_t>(vexo::load_u32(rdram, image::list_capacity_word) - used);
    return left >= reserved_commands;
}

}  // namespace

// a0 handle, a1 frame index, a2 x, a3 y; stack: x scale, y scale (floats), scaled flag.
GAME_FUNCTION(gfx2d_draw_image) { draw_frame(rdram, ctx, arg_u32(ctx, 0), arg_u32(ctx, 1), placement(rdram, ctx)); }

// a0 image id, the rest as gfx2d_draw_image; v0 1 when drawn.
GAME_FUNCTION(gfx2d_draw_image_id) {
    // x and y are sign-extended from 16 bits before being forwarded.
    const auto s16_word = [](std::uint32_t v) { return static_cast<std::uint32_t>(static_cast<std::int16_t>(v)); };
    const std::uint32_t id = arg_u32(ctx, 0);
    const std::uint32_t index = arg_u32(ctx, 1);
    const std::uint32_t x = s16_word(arg_u32(ctx, 2));
    const std::uint32_t y = s16_word(arg_u32(ctx, 3));
    const std::uint32_t sx = stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t sy = stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t scaled = stack_arg_u32(rdram, ctx, 2);
    // v0 is set to 0 first, so each early return reports that nothing was drawn.
    vexo::return_s32(ctx, 0);
    if (!list_has_room(rdram)) return;
    const std::uint32_t handle = image_lookup::image(rdram, ctx, id, image_lookup::lookup_flags);
    if (handle == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    // Goes through abi::call so gfx2d_draw_image reads its scale and flag arguments from the
    // stack.
    abi::call(rdram, ctx, gfx2d_draw_image, {handle, index, x, y, sx, sy, scaled});
    vexo::return_s32(ctx, 1);
}

}  // namespace game
