// The front end's sound players with their optional random sound, the stage playlist that
// picks the next stage of a match series, and the track picked for a match.

#include <bit>
#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;

// The random sound table: 19 words, each holding a sound id in its low halfword.
constexpr std::uint32_t random_sounds = 0x800F5450;
constexpr std::uint32_t random_sound_stride = 4;
constexpr std::uint32_t random_sound_low_half = 2;
constexpr std::uint32_t random_sound_last = 18;
constexpr std::uint32_t flag_random_sounds = 0x800;

constexpr std::uint32_t cursor_sound = 504;
constexpr std::uint32_t change_sound = 516;

// The track table: entries 1..38 of two words each.
constexpr std::uint32_t tracks = 0x800F17E8;
constexpr std::uint32_t track_stride = 8;
constexpr std::uint32_t track_count = 38;

void ret(MipsContext* ctx, std::uint32_t word) { vexo::return_s32(ctx, static_cast<std::int32_t>(word)); }

std::uint32_t random_table_entry(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t k = abi::call(rdram, ctx, rand_range, {0, random_sound_last});
    return random_sounds + random_sound_stride * k;
}

// Nothing plays while a camera path runs.
void play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t sound) {
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0) return;
    if ((vexo::load_u32(rdram, gs::state_active_bits) & flag_random_sounds) != 0) {
        const std::int16_t id = vexo::load_s16(rdram, random_table_entry(rdram, ctx) + random_sound_low_half);
        sound = static_cast<std::uint32_t>(static_cast<std::int32_t>(id));
    }
    abi::call(rdram, ctx, snd_req_server_a_ex, {sound});
}

// Entry n's word at `field`, 0 for numbers outside 1..38.
void return_track_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t n, std::uint32_t field) {
    const std::uint32_t index = n - 1;
    ret(ctx, index < track_count ? vexo::load_u32(rdram, tracks + track_stride * index + field) : 0);
}

// Takes the first stage of the playlist; an exhausted list is rebuilt from its start.
void take_stage(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t stage = abi::call(rdram, ctx, playlist_pop, {gs::entry_pick_work});
    if (stage != 0) {
        vexo::store_u32(rdram, gs::state_entry_current, stage);
        return;
    }
    abi::call(rdram, ctx, state_playlist_restart, {0});
}

}  // namespace

// a0 sound id.
GAME_FUNCTION(ui_play_sound) { play(rdram, ctx, vexo::arg_u32(ctx, 0)); }
GAME_FUNCTION(ui_play_sound_504) { play(rdram, ctx, cursor_sound); }
GAME_FUNCTION(ui_play_sound_516) { play(rdram, ctx, change_sound); }

// v0 the whole word of a random entry of the sound table.
GAME_FUNCTION(ui_random_sound_id) { ret(ctx, vexo::load_u32(rdram, random_table_entry(rdram, ctx))); }

GAME_FUNCTION(state_playlist_next) { take_stage(rdram, ctx); }

// a0 start number: the list is built anew of its kind before the first stage is taken.
GAME_FUNCTION(state_playlist_restart) {
    abi::call(rdram, ctx, playlist_build,
              {gs::entry_pick_work, vexo::load_u32(rdram, gs::state_entry_pick_mode), vexo::arg_u32(ctx, 0)});
    take_stage(rdram, ctx);
}

// v0 the first word of the chosen track's entry: a negative choice picks one at random,
// 0 chooses none.
GAME_FUNCTION(state_pick_track) {
    auto track = vexo::load_s32(rdram, gs::setup_word_b10);
    if (track < 0) track = static_cast<std::int32_t>(abi::call(rdram, ctx, rand_range, {1, track_count}));
    if (track == 0) {
        ret(ctx, 0);
        return;
    }
    return_track_word(rdram, ctx, static_cast<std::uint32_t>(track), 0);
}

// a0 n: v0 word +0 / +4 of entry n, 0 outside 1..38.
GAME_FUNCTION(track_table_word0) { return_track_word(rdram, ctx, vexo::arg_u32(ctx, 0), 0); }
GAME_FUNCTION(track_table_word4) { return_track_word(rdram, ctx, vexo::arg_u32(ctx, 0), 4); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(track_table_count) {
    (void)rdram;
    ret(ctx, track_count);
}

}  // namespace game
