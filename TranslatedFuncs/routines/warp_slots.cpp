// The warp slots as a whole: allocation of a free slot for a new effect, the reset of all
// four at scene set-up, the per-frame run of their handlers, and the chain that passes a
// point and a colour through the point handlers of the slots in use.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "warp_records.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

std::int32_t slot_type(const std::uint8_t* rdram, std::uint32_t index) {
    return vexo::load_s32(rdram, warp::slot(index) + warp::type);
}

// Working copies of the point chain on the routine's own frame.
constexpr std::uint32_t point_copy = 0x00;   // 3 words
constexpr std::uint32_t colour_copy = 0x0C;  // 3 bytes
constexpr std::uint32_t chain_frame = 0x10;

}  // namespace

// a0 type: v0 = the first free slot, now of that type, or -1 when all four are in use.
GAME_FUNCTION(warp_slot_alloc) {
    const auto type = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    for (std::uint32_t index = 0; index < warp::slot_count; ++index) {
        if (slot_type(rdram, index) != warp::free_slot) continue;
        store_u32(rdram, warp::slot(index) + warp::type, static_cast<std::uint32_t>(type));
        const std::uint32_t start = load_u32(rdram, warp::handler::of(type, warp::handler::start));
        if (start != 0) abi::call_at(rdram, ctx, start, {index});
        vexo::return_s32(ctx, static_cast<std::int32_t>(index));
        return;
    }
    vexo::return_s32(ctx, -1);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(warp_slots_reset) {
    for (std::uint32_t index = 0; index < warp::slot_count; ++index)
        store_u32(rdram, warp::slot(index) + warp::type, static_cast<std::uint32_t>(warp::free_slot));
}

// Each slot's type is read again when its turn comes: a handler may free its own slot.
GAME_FUNCTION(warp_slots_update) {
    for (std::uint32_t index = 0; index < warp::slot_count; ++index) {
        const std::int32_t type = slot_type(rdram, index);
        if (type == warp::free_slot) continue;
        const std::uint32_t frame = load_u32(rdram, warp::handler::of(type, warp::handler::frame));
        if (frame != 0) abi::call_at(rdram, ctx, frame, {index});
    }
}

// a0 result buffer, a1..a3 the point: the point after every slot's point handler.
GAME_FUNCTION(list_call_each) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, list_call_each_bytes, {out, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), 0, 0});
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

// a0 result buffer, a1..a3 the point, stack words 0 and 1 the input and output colour (3
// bytes each, 0 for none). Lower slots go first; each handler sees what the ones before
// it left.
GAME_FUNCTION(list_call_each_bytes) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const std::uint32_t point[3] = {vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)};
    const std::uint32_t colour_in = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t colour_out = vexo::stack_arg_u32(rdram, ctx, 1);
    abi::StackFrame frame(ctx, chain_frame);
    const std::uint32_t w = frame.at(point_copy);
    const std::uint32_t c = frame.at(colour_copy);
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, w + 4 * i, point[i]);
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, c + i, colour_in != 0 ? vexo::load_u8(rdram, colour_in + i) : 0);

    for (std::uint32_t index = 0; index < warp::slot_count; ++index) {
        const std::int32_t type = slot_type(rdram, index);
        if (type != warp::free_slot) {
            const std::uint32_t handler = load_u32(rdram, warp::handler::of(type, warp::handler::point));
            if (handler != 0) abi::call_at(rdram, ctx, handler, {w, c, c, index});
        }
        if (colour_out != 0)
            for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, colour_out + i, vexo::load_u8(rdram, c + i));
    }
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, out + 4 * i, load_u32(rdram, w + 4 * i));
    vexo::return_s32(ctx, static_cast<std::int32_t>(out));
}

}  // namespace game
