// The large record's own state handlers: the handler pairs its data tables name, the switch
// into state 2, restarting or leaving after a defeat, small state tests, the animation id
// by speed, the reset of the motion fields, sound ids and step sounds, landing damage and
// the regeneration of its health value.

#include <bit>
#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t mode_word = game_state::state_mode;
constexpr std::uint32_t mode_selection = 5;
constexpr std::uint32_t frame_time = 0x80104E78;  // f32

// The state table: 24-byte entries.
constexpr std::uint32_t state_table = 0x8010A65C;
constexpr std::uint32_t state_entry_size = 24;
constexpr std::uint32_t entry_enter_hook = 0x00;
constexpr std::uint32_t entry_flags = 0x0C;
constexpr std::uint32_t entry_anim = 0x10;
constexpr std::uint32_t state_2 = 2;
constexpr std::uint32_t state_3 = 3;
constexpr std::uint32_t state_15 = 15;

constexpr std::uint32_t flag_wobble = object::flag_node_wobble;  // 0x800000
constexpr std::uint32_t flag_frozen = 0x1000000;
constexpr std::uint32_t frozen_anim = 1;

// Restart and leave.
constexpr std::uint32_t record_count = 0x8016478C;
constexpr std::uint32_t cur_record = 0x80171A40;
constexpr std::uint32_t continue_flag = 0x80100400;
constexpr std::uint32_t continue_word = 0x80114974;
constexpr std::uint32_t leave_routine = 0x0021EE44;
constexpr std::int32_t no_progress = -1;

constexpr std::uint32_t ecc_id_mode = 730;
constexpr std::uint32_t ecc_mode_byte = 0x80165B15;

// Animation ids.
constexpr std::int32_t anim_held = 4420;
constexpr std::int32_t anim_fast = 2210;
constexpr std::int32_t anim_slow = 2215;
constexpr std::int32_t anim_stand = 20;
constexpr std::uint32_t fast_speed = 0x800FE320;  // f64
constexpr std::uint32_t slow_speed = 0x800FE328;  // f64

// Controller records of the motion reset.
constexpr std::uint32_t fixed_controller = 0x80132990;
constexpr std::uint32_t controllers = 0x80131ED0;
constexpr std::uint32_t controller_size = 548;
constexpr std::uint32_t motion_default = 0x800FE29C;  // f32
constexpr std::uint32_t motion_words_cleared[] = {0xD60, 0xD64, 0xD68, 0xD6C};
constexpr std::uint32_t motion_moving = 0xD70;
constexpr std::uint32_t motion_words_cleared_after[] = {0xD74,  0xD78,  0xD7C,  0xD84,  0xE04,  0xE08,
                                                        0x1354, 0x1358, 0xDB4,  0xDB8,  0xDBC,  0xDC0,
                                                        0xDD0,  0xDD4,  0xDD8,  0xDDC,  0xDE0,  0xDE4, 0xDE8};
constexpr std::uint32_t motion_scale = 0xDEC;       // f32
constexpr std::uint32_t motion_word_df0 = 0xDF0;
constexpr std::uint32_t motion_vector = 0xDF4;      // f32 x3
constexpr std::uint32_t motion_limit = 0xE00;       // f32

// Sound entries: 20 bytes, the base id in word +0 and the overrides of a match.
constexpr std::uint32_t sound_entry_selection = 18;
constexpr std::uint32_t sound_base = 0x00;
constexpr std::uint32_t override_10 = 0x04;
constexpr std::uint32_t override_11_13 = 0x08;
constexpr std::uint32_t override_4_6 = 0x0C;
constexpr std::uint32_t override_15 = 0x10;
constexpr std::int32_t no_sound = -1;
constexpr std::uint32_t landing_slot = 5;

// Step sounds by surface class.
constexpr std::uint32_t sound_mode = 0x801660F4;
constexpr std::uint32_t sound_mode_silent = 3;

// Landing.
constexpr std::uint32_t landing_quiet = 0x8015AAB0;
constexpr std::uint32_t landing_scale = 0x80124EC4;      // f32
constexpr std::uint32_t landing_base = 0x800FE308;       // f32
constexpr std::uint32_t landing_scale_step = 0x800FE30C; // f32
constexpr std::uint32_t unsigned_bias = 0x800FE310;      // f64
constexpr std::uint32_t landing_sound_factor = 0x800FE318; // f32
constexpr std::uint32_t landing_hit_factor = 0x800FE31C;   // f32
constexpr std::int32_t landing_hurt_sound = 14126;
constexpr std::int32_t landing_sound = 14128;
constexpr std::uint32_t landing_push = 0x41CCCCCC;  // 25.6f
constexpr std::uint32_t landing_hit_class = 0x4080;
constexpr std::uint32_t hit_record_size = 20;

// Regeneration.
constexpr std::uint32_t regen_rate = type_record::trigger_word_b;  // f32 in a large record's type record
constexpr std::uint32_t regen_min_rate = 0x800FE2C4;   // f32
constexpr std::uint32_t regen_floor = 0x800FE2C8;      // f64
constexpr std::uint32_t regen_rate_factor = 0x800FE2D0; // f32
constexpr std::uint32_t regen_time_factor = 0x800FE2D4; // f32

std::uint32_t mode(const std::uint8_t* rdram) { return load_u32(rdram, mode_word); }

// In the selection mode a record with a selection made uses the selection's set-up.
bool selection_made(const std::uint8_t* rdram, std::uint32_t large) {
    return mode(rdram) == mode_selection && vexo::load_u8(rdram, load_u32(rdram, large + bigrec::sel)) != 0;
}

std::uint32_t state_entry(std::uint32_t state) { return state_table + state_entry_size * state; }

void freeze(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, bigrec_handler_freeze, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 0});
}

void common(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, bigrec_handler_common, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
}

void continue_or_end(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    const std::uint32_t others = load_s32(rdram, record_count) > 1 ? 2 : 0;
    const auto progress = static_cast<std::int32_t>(abi::call(rdram, ctx, progress_rec_get, {large}));
    if (progress == no_progress) {
        abi::call(rdram, ctx, bigrec_state_reset, {large, load_u32(rdram, large + bigrec::area_code), others, 1, 0});
        abi::call(rdram, ctx, bigrec_state_init, {large});
        return;
    }
    store_u32(rdram, continue_flag, vexo::load_u8(rdram, large + bigrec::respawn_byte) == 0 ? 1 : 0);
    abi::call(rdram, ctx, match_set_flag_2d, {});
    abi::call(rdram, ctx, progress_store_counters, {});
    store_u32(rdram, continue_word, 0);
    abi::call(rdram, ctx, ui_defer_call, {leave_routine});
    abi::call(rdram, ctx, ui_run_deferred, {});
}

bool anim_in(const std::uint8_t* rdram, std::uint32_t large, std::int32_t first, std::int32_t end) {
    const std::int32_t anim = load_s32(rdram, large + bigrec::sub_mode);
    return load_u32(rdram, large + bigrec::player_state) == state_3 && anim >= first && anim < end;
}

std::int32_t step_sound_of(std::int32_t surface) {
    switch (surface) {
    case 0: return 14006;
    case 2: return 14004;
    case 3: return 14002;
    case 14: return 14006;
    default: return 0;
    }
}

// The word of the sound entry that overrides a slot in a match, or none.
bool override_field(std::uint32_t slot, std::uint32_t& field) {
    if (slot >= 4 && slot <= 6) field = override_4_6;
    else if (slot == 10) field = override_10;
    else if (slot >= 11 && slot <= 13) field = override_11_13;
    else if (slot == 15) field = override_15;
    else return false;
    return true;
}

std::uint32_t maximum_health(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t large) {
    return abi::call(rdram, ctx, obj_scaled_value, {large}) << 8;
}

}  // namespace

// a0 large record: in a match the record stops (animation 1, no velocity, frozen). v0 the
// region record of its ground, else the flags written (0 outside a match).
GAME_FUNCTION(bigrec_handler_freeze) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    std::uint32_t result = 0;
    if (mode(rdram) != 0) {
        store_u32(rdram, large + bigrec::sub_mode, frozen_anim);
        for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, large + object::velocity + 4 * i, 0);
        result = (load_u32(rdram, large + object::flags) & ~flag_wobble) | flag_frozen;
        store_u32(rdram, large + object::flags, result);
    }
    const std::uint32_t region = load_u32(rdram, large + bigrec::floor_tri);
    if (region != 0) result = abi::call(rdram, ctx, scene_rec136_get, {world::record, region});
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// Twelve handler pairs (a0 large record, a1): the first of each pair freezes the record,
// the second runs the common handler.
GAME_FUNCTION(func_002D84CC) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D84E8) { common(rdram, ctx); }
GAME_FUNCTION(func_002D8504) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8520) { common(rdram, ctx); }
GAME_FUNCTION(func_002D853C) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8558) { common(rdram, ctx); }
GAME_FUNCTION(func_002D8574) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8590) { common(rdram, ctx); }
GAME_FUNCTION(func_002D85AC) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D85C8) { common(rdram, ctx); }
GAME_FUNCTION(func_002D85E4) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8600) { common(rdram, ctx); }
GAME_FUNCTION(func_002D861C) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8638) { common(rdram, ctx); }
GAME_FUNCTION(func_002D8654) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8670) { common(rdram, ctx); }
GAME_FUNCTION(func_002D868C) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D86A8) { common(rdram, ctx); }
GAME_FUNCTION(func_002D86C4) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D86E0) { common(rdram, ctx); }
GAME_FUNCTION(func_002D86FC) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8718) { common(rdram, ctx); }
GAME_FUNCTION(func_002D8734) { freeze(rdram, ctx); }
GAME_FUNCTION(func_002D8750) { common(rdram, ctx); }

// a0 large record, a1 the record it landed on: v0 1 when it switched to state 2. The enter
// hook may move the record on; the flags and animation are those of the state it ends in.
GAME_FUNCTION(bigrec_start_state_2) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = vexo::arg_u32(ctx, 1);
    if (load_f32(rdram, other + object::velocity + 4) > 0.0f ||
        abi::call(rdram, ctx, obj_kind1_low_bits, {other}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    store_u32(rdram, large + bigrec::prev_state, load_u32(rdram, large + bigrec::player_state));
    store_u32(rdram, large + bigrec::previous_state_word, load_u32(rdram, large + bigrec::state_flags));
    store_u32(rdram, large + bigrec::player_state, state_2);
    store_u32(rdram, large + object::flags, load_u32(rdram, large + object::flags) & ~flag_wobble);
    const std::uint32_t hook = load_u32(rdram, state_entry(state_2) + entry_enter_hook);
    if (hook != 0) abi::call_at(rdram, ctx, hook, {large, other});

    const std::uint32_t now = load_u32(rdram, large + bigrec::player_state);
    store_u32(rdram, large + bigrec::state_flags, load_u32(rdram, state_entry(now) + entry_flags));
    const std::uint32_t anim = load_u32(rdram, state_entry(now) + entry_anim);
    if (anim != 0) store_u32(rdram, large + bigrec::sub_mode, anim);
    if (now == state_2) store_f32(rdram, large + bigrec::state_time, 0.0f);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(bigrec_restart) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, bigrec_state_init, {large});
    abi::call(rdram, ctx, bigrec_state_reset, {large, load_u32(rdram, large + bigrec::area_code), 0, 1, 1});
    if (selection_made(rdram, large)) abi::call(rdram, ctx, bigrec_retype_full, {large});
}

// a0 large record: back into play where the progress allows, else the front end takes over.
GAME_FUNCTION(bigrec_continue_or_end) { continue_or_end(rdram, ctx, vexo::arg_u32(ctx, 0)); }
GAME_FUNCTION(bigrec_continue_or_end_cur) { continue_or_end(rdram, ctx, load_u32(rdram, cur_record)); }

GAME_FUNCTION(bigrec_anim_2015) { vexo::return_s32(ctx, anim_in(rdram, vexo::arg_u32(ctx, 0), 2015, 2020) ? 1 : 0); }
GAME_FUNCTION(bigrec_anim_2010) { vexo::return_s32(ctx, anim_in(rdram, vexo::arg_u32(ctx, 0), 2010, 2015) ? 1 : 0); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(bigrec_state_is_15) {
    vexo::return_s32(ctx, load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::player_state) == state_15 ? 1 : 0);
}

// a0 large record, a1 id: v0 1 while the record's no-hit time is spent; id 730 in a match
// answers the match's own byte instead.
GAME_FUNCTION(bigrec_ecc_empty) {
    if (vexo::arg_u32(ctx, 1) == ecc_id_mode && mode(rdram) != 0) {
        vexo::return_s32(ctx, vexo::load_u8(rdram, ecc_mode_byte));
        return;
    }
    vexo::return_s32(ctx, load_f32(rdram, vexo::arg_u32(ctx, 0) + bigrec::no_hit_time) <= 0.0f ? 1 : 0);
}

GAME_FUNCTION(bigrec_anim_by_speed) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    if (load_s32(rdram, large + bigrec::sub_mode) == anim_held && vexo::load_s8(rdram, large + bigrec::byte_122) == 0)
        return;
    const double speed = load_f32(rdram, large + bigrec::forward_speed);
    std::int32_t anim = anim_stand;
    if (speed >= vexo::load_f64(rdram, fast_speed)) anim = anim_fast;
    else if (speed <= vexo::load_f64(rdram, slow_speed)) anim = anim_slow;
    store_u32(rdram, large + bigrec::sub_mode, static_cast<std::uint32_t>(anim));
}

// a0 large record: its input block and motion fields start afresh.
GAME_FUNCTION(bigrec_motion_reset) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t controller = load_u32(rdram, large + bigrec::ai_driven) != 0
                                         ? fixed_controller
                                         : controllers + controller_size * load_u32(rdram, large + bigrec::player_index);
    abi::call(rdram, ctx, rec_init_clear, {large + bigrec::input, controller});
    for (const std::uint32_t at : motion_words_cleared) store_u32(rdram, large + at, 0);
    store_u32(rdram, large + motion_moving, 1);
    for (const std::uint32_t at : motion_words_cleared_after) store_u32(rdram, large + at, 0);
    abi::call(rdram, ctx, obj_type_scaled_f8, {large});
    store_f32(rdram, large + motion_scale, vexo::fpr_f32(ctx, 0));
    store_u32(rdram, large + motion_word_df0, 0);
    for (std::uint32_t i = 0; i < 3; ++i) store_f32(rdram, large + motion_vector + 4 * i, 0.0f);
    store_f32(rdram, large + motion_limit, load_f32(rdram, motion_default));
    store_f32(rdram, large + bigrec::smoothed_value, 0.0f);
    store_f32(rdram, large + bigrec::speed_factor, load_f32(rdram, motion_default));
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u32(rdram, large + bigrec::pending_pos + 4 * i, load_u32(rdram, large + object::position + 4 * i));
}

// a0 large record, a1 sound slot: v0 the record's sound id for the slot; in a match some
// slots have an id of their own. Not positive: no sound.
GAME_FUNCTION(bigrec_sound_id) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t index =
        selection_made(rdram, large) ? sound_entry_selection : vexo::load_u8(rdram, large + bigrec::char_type);
    const std::uint32_t entry = abi::call(rdram, ctx, table20b_entry, {index});
    std::int32_t result = no_sound;
    std::uint32_t field = 0;
    if (mode(rdram) != 0 && override_field(slot, field)) {
        result = load_s32(rdram, entry + field);
        if (result > 0) return vexo::return_s32(ctx, result);
    }
    const std::uint32_t base = load_u32(rdram, entry + sound_base);
    if (base != 0) result = static_cast<std::int32_t>(base + slot);
    vexo::return_s32(ctx, result);
}

// a0 large record: the footstep of its surface, outside a match and the second view.
GAME_FUNCTION(bigrec_step_sound) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    if (load_u32(rdram, sound_mode) == sound_mode_silent || mode(rdram) != 0 ||
        load_u32(rdram, large + bigrec::second_factor) != 0)
        return;
    const std::int32_t id = step_sound_of(load_s32(rdram, large + bigrec::surface_class));
    if (id == 0) return;
    abi::call(rdram, ctx, snd_req_server_a_ex, {static_cast<std::uint32_t>(id)});
    abi::call(rdram, ctx, snd_play_conditional, {large + object::position});
}

// a0 large record: a landing faster than the type's safe fall speed hurts, in proportion up
// to the fatal speed, and sounds unless landings are quiet.
GAME_FUNCTION(bigrec_landing) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const std::uint32_t type = load_u32(rdram, large + bigrec::type_rec);
    float scale = load_f32(rdram, landing_base);
    const float extra = load_f32(rdram, landing_scale);
    if (extra > scale) scale = scale + extra * load_f32(rdram, landing_scale_step);
    const float safe = load_f32(rdram, type + type_record::kind11_safe_fall) * scale;
    const float fatal = load_f32(rdram, type + type_record::kind11_fatal_fall) * scale;
    const float speed = load_f32(rdram, large + bigrec::vertical_speed);
    if (!(speed < -safe)) return;

    const auto base = static_cast<std::int32_t>(load_u32(rdram, type + type_record::hit_points));
    double widened = base;
    if (base < 0) widened += vexo::load_f64(rdram, unsigned_bias);
    const float damage = (-speed - safe) / (fatal - safe) * static_cast<float>(widened);

    if (load_u32(rdram, landing_quiet) == 0) {
        abi::call(rdram, ctx, snd_req_stop_id, {abi::call(rdram, ctx, bigrec_sound_id, {large, landing_slot})});
        const std::int32_t hurt = abi::truncate_to_s32(damage * load_f32(rdram, landing_sound_factor));
        abi::call(rdram, ctx, snd_req_server_a_ex,
                  {static_cast<std::uint32_t>(load_s32(rdram, large + bigrec::value) < hurt ? landing_hurt_sound
                                                                                              : landing_sound)});
    }
    abi::StackFrame frame(ctx, hit_record_size);
    const std::uint32_t hit = frame.at(0);
    abi::call(rdram, ctx, obj_store_record5,
              {hit, 0, static_cast<std::uint32_t>(abi::truncate_to_s32(damage * load_f32(rdram, landing_hit_factor))),
               landing_push, landing_hit_class, std::bit_cast<std::uint32_t>(0.0f)});
    abi::call(rdram, ctx, bigrec_hit_intake, {large, large + object::brain, hit});
}

// a0 large record: in a match its health value rises with its type's rate and the frame
// time, up to its maximum (which also lowers a value above it).
GAME_FUNCTION(bigrec_regen_6e8) {
    const std::uint32_t large = vexo::arg_u32(ctx, 0);
    const float rate = load_f32(rdram, load_u32(rdram, large + bigrec::type_rec) + regen_rate);
    const std::int32_t health = load_s32(rdram, large + bigrec::value);
    if (mode(rdram) == 0 || rate < load_f32(rdram, regen_min_rate) ||
        !(static_cast<double>(health) > vexo::load_f64(rdram, regen_floor)) || selection_made(rdram, large))
        return;
    const auto step = static_cast<float>(abi::truncate_to_s32(rate * load_f32(rdram, regen_rate_factor)));
    const float raised =
        static_cast<float>(health) + step * (load_f32(rdram, regen_time_factor) * load_f32(rdram, frame_time));
    const std::uint32_t cap = maximum_health(rdram, ctx, large);
    const std::uint32_t value = static_cast<float>(static_cast<std::int32_t>(cap)) > raised
                                    ? static_cast<std::uint32_t>(abi::truncate_to_s32(raised))
                                    : maximum_health(rdram, ctx, large);
    store_u32(rdram, large + bigrec::value, value);
}

}  // namespace game
