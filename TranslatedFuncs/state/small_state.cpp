// Small routines of the game state: three tests on statistics records that the game's data
// reaches by routine pointer, the clearing routines of start-up and scene set-up, the preset
// label lookup, an empty routine and an entry that only sets two registers.

#include <cstdint>
#include <iterator>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s32;

// The tests never answer 1 in this mode.
constexpr std::int32_t excluded_mode = 6;

// Statistics record words (s32).
namespace stats {
inline constexpr std::uint32_t word_00 = 0x00;
inline constexpr std::uint32_t word_10 = 0x10;
inline constexpr std::uint32_t word_14 = 0x14;
inline constexpr std::uint32_t word_28 = 0x28;
inline constexpr std::uint32_t word_2c = 0x2C;
inline constexpr std::uint32_t word_38 = 0x38;
inline constexpr std::uint32_t summed_words = 0x6C;  // nine words
inline constexpr std::uint32_t summed_count = 9;
inline constexpr std::uint32_t word_b8 = 0xB8;
inline constexpr std::uint32_t word_cc = 0xCC;
inline constexpr std::uint32_t word_d0 = 0xD0;
}  // namespace stats

// Words of the records the clearing routines reset.
constexpr std::uint32_t cleared_9c[] = {0x9C, 0xA0, 0xA4, 0xA8};
constexpr std::uint32_t cleared_98[] = {0x98, 0x40, 0x88};

constexpr std::uint32_t preset_labels = 0x800F353C;  // game data: a word per preset

// The eight-byte entry's two constants.
constexpr std::uint32_t t5_addend = 0x2E0A;
constexpr std::int32_t s1_limit = 0x2066;

bool outside_excluded_mode(const std::uint8_t* rdram) {
    return load_s32(rdram, game_state::state_mode) != excluded_mode;
}

void answer(MipsContext* ctx, bool yes) { vexo::return_s32(ctx, yes ? 1 : 0); }

void clear_words(std::uint8_t* rdram, std::uint32_t record, const std::uint32_t* first, const std::uint32_t* last) {
    for (const std::uint32_t* w = first; w != last; ++w) vexo::store_u32(rdram, record + *w, 0);
}

}  // namespace

// a1 statistics record.
GAME_FUNCTION(stat_test_a) {
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    answer(ctx, outside_excluded_mode(rdram) && load_s32(rdram, r + stats::word_28) <= 0 &&
                    load_s32(rdram, r + stats::word_10) >= 5 && load_s32(rdram, r + stats::word_14) <= 0);
}

// a1 statistics record; the nine summed words wrap as one 32-bit sum.
GAME_FUNCTION(stat_test_b) {
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < stats::summed_count; ++i)
        sum += vexo::load_u32(rdram, r + stats::summed_words + 4 * i);
    answer(ctx, outside_excluded_mode(rdram) && load_s32(rdram, r + stats::word_28) <= 0 &&
                    static_cast<std::int32_t>(sum) <= 0 && load_s32(rdram, r + stats::word_b8) <= 0 &&
                    load_s32(rdram, r + stats::word_d0) <= 0 && load_s32(rdram, r + stats::word_cc) <= 0);
}

// a1 statistics record.
GAME_FUNCTION(stat_test_c) {
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    answer(ctx, outside_excluded_mode(rdram) && load_s32(rdram, r + stats::word_38) >= 0 &&
                    load_s32(rdram, r + stats::word_00) >= 5 && load_s32(rdram, r + stats::word_2c) > 1);
}

// a0 record: its four words from +0x9C cleared, then the 2D pattern loaded for it.
GAME_FUNCTION(s1_rec_clear_9c) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    clear_words(rdram, record, std::begin(cleared_9c), std::end(cleared_9c));
    abi::call(rdram, ctx, s1_empty, {});
    abi::call(rdram, ctx, gfx2d_load_pattern, {record});
}

// Does nothing; padded so that a redirect has room at its entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(s1_empty) {}

// a0 record.
GAME_FUNCTION(s1_rec_clear_98) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    clear_words(rdram, record, std::begin(cleared_98), std::end(cleared_98));
}

// a0 preset index: v0 its label word.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(item_preset_label) {
    const std::uint32_t i = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, load_s32(rdram, preset_labels + 4 * i));
}

// Sets t5 = t3 + 0x2E0A and s1 = (t9 < 0x2066, signed); touches no memory.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(func_00410004) {
    using namespace vexo::reg;
    const auto t3_word = static_cast<std::uint32_t>(ctx->gpr[t3]);
    ctx->gpr[t5] =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(t3_word + t5_addend)));
    ctx->gpr[s1] = static_cast<std::int64_t>(ctx->gpr[t9]) < s1_limit ? 1 : 0;
}

}  // namespace game
