// The second random generator (its own state word, the same linear congruential step as
// the first) with its float, bit and sign draws, the save sizes, and the store and restore
// of a player's large record in a save area.

#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include "../support/abi.hpp"

namespace game {
namespace {

constexpr std::uint32_t rand_state = 0x801003F0;
constexpr std::uint32_t rand_scale = 0x800F2FE0;        // f32 for a 15-bit draw
constexpr std::uint32_t angle_to_degrees = 0x800F3004;  // f32
constexpr std::uint32_t degrees_to_angle = 0x800F3008;  // f32
constexpr std::uint32_t progress_handle = 0x80100404;

constexpr std::int32_t save_size_base = 1757;
constexpr std::int32_t save_size_per_span = 129;
constexpr std::int32_t save_alloc = 20;

// Save area of a large record.
namespace area {
constexpr std::uint32_t block = 0x14;           // the record's snapshot block
constexpr std::uint32_t facing_degrees = 0x26;  // s16, inside the block
constexpr std::uint32_t position = 0x28;        // f32 x, y, z
}  // namespace area

std::uint32_t rand_step(std::uint8_t* rdram) {
    const std::uint32_t state = vexo::load_u32(rdram, rand_state) * 214013u + 2531011u;
    vexo::store_u32(rdram, rand_state, state);
    return state;
}

bool rand_bit_set(std::uint8_t* rdram) { return (rand_step(rdram) >> 16 & 1) != 0; }

void copy_words(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i += 4) vexo::store_u32(rdram, to + i, vexo::load_u32(rdram, from + i));
}

}  // namespace

// f12 low, f14 high: f0 a draw in [low, high]; no step when low >= high.
GAME_FUNCTION(util_float_helper) {
    const float low = vexo::fpr_f32(ctx, 12);
    const float high = vexo::fpr_f32(ctx, 14);
    float result = low;
    if (low < high) {
        const float r = static_cast<float>(rand_step(rdram) >> 16 & 0x7FFF) * vexo::load_f32(rdram, rand_scale);
        const float v = (high - low) * r + low;
        result = v <= low ? low : (v >= high ? high : v);
    }
    vexo::set_fpr_f32(ctx, 0, result);
}

GAME_FUNCTION(rand_bit) { vexo::return_s32(ctx, rand_bit_set(rdram) ? 1 : 0); }

GAME_FUNCTION(rand_sign) { vexo::return_s32(ctx, rand_bit_set(rdram) ? 1 : -1); }

GAME_FUNCTION(save_file_size) {
    const auto span = static_cast<std::int32_t>(abi::call(rdram, ctx, s1_table16_max_span, {}));
    vexo::return_s32(ctx, save_size_base + save_size_per_span * span);
}

GAME_FUNCTION(save_alloc_size) { vexo::return_s32(ctx, save_alloc); }

// a0 source, a1 destination: words +4 .. +0x10 of a0 go to a1 +0 .. +0xC.
GAME_FUNCTION(rec_copy_words_1_4) {
    const std::uint32_t source = vexo::arg_u32(ctx, 0);
    const std::uint32_t destination = vexo::arg_u32(ctx, 1);
    if (source == 0 || destination == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    copy_words(rdram, source + 4, destination, 16);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(progress_data_get) {
    const std::uint32_t handle = vexo::load_u32(rdram, progress_handle);
    if (handle == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, mem_block_mark_100, {handle});
    vexo::return_s32(ctx, vexo::load_s32(rdram, handle));
}

// a0 large record, a1 save area.
GAME_FUNCTION(obj_state_store) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t save = vexo::arg_u32(ctx, 1);
    const float angle = vexo::load_f32(rdram, record + object::heading) * vexo::load_f32(rdram, angle_to_degrees);
    const std::int32_t degrees = abi::truncate_to_s32(angle);
    copy_words(rdram, record + bigrec::char_type, save + area::block, bigrec::snapshot_size);
    vexo::store_u16(rdram, save + area::facing_degrees, static_cast<std::uint16_t>(degrees % 360));
    copy_words(rdram, record + object::position, save + area::position, 12);
}

// a0 large record, a1 save area: v0 the current type id, now also the restored one.
GAME_FUNCTION(obj_state_restore) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t save = vexo::arg_u32(ctx, 1);
    copy_words(rdram, save + area::block, record + bigrec::char_type, bigrec::snapshot_size);
    const float degrees = static_cast<float>(vexo::load_s16(rdram, record + bigrec::facing_degrees));
    vexo::store_f32(rdram, record + object::heading, degrees * vexo::load_f32(rdram, degrees_to_angle));
    copy_words(rdram, save + area::position, record + object::position, 12);
    const std::uint32_t type = vexo::load_u32(rdram, record + bigrec::cur_kind);
    vexo::store_u32(rdram, record + bigrec::restored_type, type);
    vexo::return_s32(ctx, static_cast<std::int32_t>(type));
}

}  // namespace game
