// Drawing a model that is not resident: one pair of sub-items of a resource item is
// fetched (segment-2 data and model block) and queued in the draw batch; the load
// callbacks that prepare such blocks on arrival; the once-per-frame morph tick.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "chunk_calls.hpp"
#include "game/functions.hpp"
#include "model_holder_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::arg_u32;
using vexo::load_u32;

constexpr std::uint32_t division_check = 0x0025B990;
constexpr std::uint32_t item_header_size = 32;
constexpr std::uint32_t tag_header = 0x800FA048;
constexpr std::uint32_t tag_table = 0x800FA080;
constexpr std::uint32_t tag_segment_data = 0x800FA094;
constexpr std::uint32_t tag_model = 0x800FA0A8;
constexpr std::uint32_t frame_counter = 0x80104E68;
constexpr std::uint32_t morph_state_chunk = 2;
// These are offsets inside chunk 2 of the animation block: the frame stamp word and the stored
// time float.
constexpr std::uint32_t morph_stamp = 0;
constexpr std::uint32_t morph_time = 4;

struct SubItem {
    std::uint32_t key;
    std::uint32_t size;
};

// Looks up table entry `index` through chunk_ptr_size_rebased, then reads the size that the call
// left in the stack word `size_word`. A key of 0 makes the caller stop.
SubItem sub_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t base, std::int32_t index,
                 std::uint32_t size_word) {
    const std::uint32_t key =
        abi::call(rdram, ctx, game::chunk_ptr_size_rebased, {table, base, static_cast<std::uint32_t>(index), size_word});
    return {key, load_u32(rdram, size_word)};
}

// Forwards the four register arguments and the first stack argument unchanged, adding `wait` as
// the second stack argument.
void draw_with_wait(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t wait) {
    abi::call(rdram, ctx, game::gfx_draw_model_res,
              {arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0), wait});
}

void trim(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t five, std::uint32_t marker) {
    abi::call(rdram, ctx, game::gfx_block_trim, {arg_u32(ctx, 0), arg_u32(ctx, 1), five, marker});
}

}  // namespace

// a0 resource key, a1 matrix word, a2 lights record, a3 pair index; stack: selector
// word, wait flag.
GAME_FUNCTION(gfx_draw_model_res) {
    const std::uint32_t key = arg_u32(ctx, 0);
    const std::uint32_t matrix = arg_u32(ctx, 1);
    const std::uint32_t lights = arg_u32(ctx, 2);
    const std::uint32_t pair = arg_u32(ctx, 3);
    const std::uint32_t selector = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t wait = vexo::stack_arg_u32(rdram, ctx, 1);

    // The 32-byte item header is fetched only to learn whether the item is there, and it is
    // released at once. A 0 handle ends the draw before anything else is fetched.
    const std::uint32_t h = abi::call(rdram, ctx, game::res_get, {key, key, item_header_size, pair, 0, 0, tag_header, 1});
    if (h == 0) return;
    chunks::release(rdram, ctx, h);

    abi::StackFrame frame(ctx, 0x20);
    const std::uint32_t table_word = frame.at(0x10);
    const std::uint32_t t = abi::call(rdram, ctx, game::res_load_counted_b, {table_word, key, tag_table, 1});
    if (t == 0) return;
    const std::uint32_t table = load_u32(rdram, table_word);
    const auto count = static_cast<std::int32_t>(load_u32(rdram, table));
    // The pair's two entries wrap round the table count. With count 5 and pair 2, the entries are
    // 4 % 5 = 4 and 5 % 5 = 0.
    const std::int32_t first = abi::div_s32(static_cast<std::int32_t>(2 * pair), count, division_check).remainder;
    const std::int32_t second = abi::div_s32(static_cast<std::int32_t>(2 * pair + 1), count, division_check).remainder;
    const SubItem a = sub_item(rdram, ctx, table, key, first, frame.at(0x14));
    const SubItem b = sub_item(rdram, ctx, table, key, second, frame.at(0x18));
    // The table is released only after both lookups have used it. Both keys must be non-zero for
    // the draw to go on.
    chunks::release(rdram, ctx, t);
    if (a.key == 0 || b.key == 0) return;

    // The segment data arrives through the trim-with-end-marker callback and the model block
    // through the compile callback. Both are given the caller's wait flag.
    const std::uint32_t ha = abi::call(
        rdram, ctx, game::res_get, {a.key, a.key, a.size, 0, 0, model_callbacks::trim_with_end_marker, tag_segment_data, wait});
    if (ha == 0) return;
    const std::uint32_t hb = abi::call(rdram, ctx, game::res_get,
                                       {b.key, b.key, b.size, 0, 0, model_callbacks::compile_model, tag_model, wait});
    // When the model block cannot be had, the segment data already fetched is released, so no
    // handle is left held.
    if (hb == 0) {
        chunks::release(rdram, ctx, ha);
        return;
    }
    // Chunk 0 of the segment data block is the segment-2 value given to the batch. ha and hb are
    // passed to gfx_batch_add without being released here.
    const std::uint32_t segment2 = chunks::entry(rdram, ctx, load_u32(rdram, ha), 0);
    abi::call(rdram, ctx, game::gfx_batch_add, {ha, hb, matrix, 0, lights, segment2, selector});
}

// The two set variants differ only in the wait flag they pass: 1 here and 0 below.
GAME_FUNCTION(gfx_draw_model_set1) { draw_with_wait(rdram, ctx, 1); }

GAME_FUNCTION(gfx_draw_model_set0) { draw_with_wait(rdram, ctx, 0); }

GAME_FUNCTION(gfx_res_cb_model) {
    abi::call(rdram, ctx, game::gfx_model_finish, {arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3)});
}

// The three trim callbacks pass their first two arguments through and differ only in the fixed
// flag pair they add: (0,0), (0,1) and (1,0).
GAME_FUNCTION(gfx_res_cb_trim) { trim(rdram, ctx, 0, 0); }

GAME_FUNCTION(gfx_res_cb_trim_end) { trim(rdram, ctx, 0, 1); }

GAME_FUNCTION(gfx_res_cb_trim5) { trim(rdram, ctx, 1, 0); }

// a0 model holder, a1 animation block, a2 time step (float bits).
GAME_FUNCTION(gfx_model_tick) {
    const std::uint32_t holder = arg_u32(ctx, 0);
    const std::uint32_t block = arg_u32(ctx, 1);
    const float step = std::bit_cast<float>(arg_u32(ctx, 2));
    const std::uint32_t state = chunks::entry(rdram, ctx, block, morph_state_chunk);
    // A stamp equal to the frame counter ends the call without a morph, so a second tick in the
    // same frame does nothing. This function never writes the stamp itself.
    if (load_u32(rdram, state + morph_stamp) == load_u32(rdram, frame_counter)) return;
    // The new time is the stored time plus the step, so 1.5 + 0.25 passes 1.75 to gfx_model_morph.
    // The stored time is left for that call to handle.
    const float time = vexo::load_f32(rdram, state + morph_time) + step;
    abi::call(rdram, ctx, game::gfx_model_morph, {holder, block, std::bit_cast<std::uint32_t>(time)});
}

}  // namespace game
