// Small readers of the camera paths: the level's entry count and list, the items, tables,
// hold words and tracks of the running path's converted block, the two terms of a
// cubic-spline point, and the test for a level row that chains another path. Without a
// running path (no converted block) the block readers give 0.

#include <bit>

#include "../support/abi.hpp"
#include "../world/sequence_access.hpp"
#include "../world/sequence_records.hpp"
#include "camera_path_records.hpp"
#include "game/functions.hpp"
#include "path_entry_list.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace seq = sequence;
namespace cp = camera_path;
using abi::call;

constexpr std::uint32_t curvature_unit = 0x80114870;
constexpr std::uint32_t linear_unit = 0x80114874;

void return_u32(MipsContext* ctx, std::uint32_t value) { vexo::return_s32(ctx, static_cast<std::int32_t>(value)); }

std::uint32_t block(const std::uint8_t* rdram) { return seq::record(rdram) == 0 ? 0 : seq::field(rdram, seq::data); }

// Chunk `chunk` of the running path's block, or 0 without one.
std::uint32_t block_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chunk) {
    const std::uint32_t b = block(rdram);
    return b == 0 ? 0 : call(rdram, ctx, chunk_ptr, {b, chunk});
}

std::uint32_t item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t i) {
    const std::uint32_t items = block_chunk(rdram, ctx, cp::items_chunk);
    return items == 0 ? 0 : call(rdram, ctx, chunk_ptr, {items, i});
}

std::uint32_t item_chunk(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t i, std::uint32_t chunk) {
    const std::uint32_t it = item(rdram, ctx, i);
    return it == 0 ? 0 : call(rdram, ctx, chunk_ptr, {it, chunk});
}

std::uint32_t hold_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t i, std::uint32_t word) {
    const std::uint32_t holds = item_chunk(rdram, ctx, i, cp::item::holds);
    return holds == 0 ? 0 : vexo::load_u32(rdram, holds + word);
}

float float_arg(const MipsContext* ctx, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); }

}  // namespace

// v0 = the number of the level's path entries.
GAME_FUNCTION(current_rec_list_count) { vexo::return_s32(ctx, cp::level_entry_count(rdram)); }

// v0 = the cache slot of the level's entry list, or 0.
GAME_FUNCTION(current_rec_list_load) {
    const cp::Chunk list = cp::level_path_chunk(rdram, ctx, 0);
    return_u32(ctx, cp::request_path_item(rdram, ctx, list, 0));
}

// v0 = the colour keys of the running path.
GAME_FUNCTION(current_rec_colour_track) { return_u32(ctx, block_chunk(rdram, ctx, cp::colour_chunk)); }

// v0 = the number of items of the running path.
GAME_FUNCTION(current_rec_item_count) {
    const std::uint32_t items = block_chunk(rdram, ctx, cp::items_chunk);
    return_u32(ctx, items == 0 ? 0 : vexo::load_u32(rdram, items + cp::chunk_block::count));
}

// a0 item index: v0 = the converted item.
GAME_FUNCTION(current_rec_item) { return_u32(ctx, item(rdram, ctx, vexo::arg_u32(ctx, 0))); }

// a0 item index: v0 = the item's eye spline table.
GAME_FUNCTION(current_rec_item_table_a) {
    return_u32(ctx, item_chunk(rdram, ctx, vexo::arg_u32(ctx, 0), cp::item::eye_table));
}

// a0 item index: v0 = the item's target spline table.
GAME_FUNCTION(current_rec_item_table_b) {
    return_u32(ctx, item_chunk(rdram, ctx, vexo::arg_u32(ctx, 0), cp::item::target_table));
}

// a0 item index: v0 = the item's hold word of the eye curve.
GAME_FUNCTION(current_rec_item_hold_eye) {
    return_u32(ctx, hold_word(rdram, ctx, vexo::arg_u32(ctx, 0), cp::item::hold_eye));
}

// a0 item index: v0 = the item's hold word of the target curve.
GAME_FUNCTION(current_rec_item_hold_target) {
    return_u32(ctx, hold_word(rdram, ctx, vexo::arg_u32(ctx, 0), cp::item::hold_target));
}

// v0 = the track-3 keys of the running path.
GAME_FUNCTION(current_rec_track3) { return_u32(ctx, block_chunk(rdram, ctx, cp::track3_chunk)); }

// v0 = the track-4 keys of the running path.
GAME_FUNCTION(current_rec_track4) { return_u32(ctx, block_chunk(rdram, ctx, cp::track4_chunk)); }

// f12 A, f14 B, a2 t (float bits): f0 = (t³ − t)·B + (u³ − u)·A with u = 1 − t, the unit
// read from the game's data.
GAME_FUNCTION(spline_curv_term) {
    const float a = vexo::fpr_f32(ctx, 12);
    const float b = vexo::fpr_f32(ctx, 14);
    const float t = float_arg(ctx, 2);
    const float s = t * t;
    const float u = vexo::load_f32(rdram, curvature_unit) - t;
    const float c = (u * u * u - u) * a;
    vexo::set_fpr_f32(ctx, 0, (s * t - t) * b + c);
}

// f12 A, f14 B, a2 t (float bits): f0 = (1 − t)·A + t·B, the unit read from the game's
// data.
GAME_FUNCTION(spline_linear_term) {
    const float a = vexo::fpr_f32(ctx, 12);
    const float b = vexo::fpr_f32(ctx, 14);
    const float t = float_arg(ctx, 2);
    const float first = (vexo::load_f32(rdram, linear_unit) - t) * a;
    vexo::set_fpr_f32(ctx, 0, t * b + first);
}

// a0 a level row: v0 = 1 when its kind and sub-kind chain another path.
GAME_FUNCTION(level_row_is_chain) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, row != 0 && cp::is_chain_row(rdram, row) ? 1 : 0);
}

}  // namespace game
