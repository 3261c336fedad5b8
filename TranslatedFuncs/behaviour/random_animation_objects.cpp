// The object that keeps playing animations drawn from the shared selection table whenever
// its current one completes a cycle, draws itself part by part and reacts to links (play a
// given animation, switch on or off, become the front-end's current record, set two bytes).
// Type 1641 also runs a flash countdown that puts the default draw handler back.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

// Reserves sixteen no-op instructions at the entry of each function it marks; only
// actor_sel_link_param carries it.
#define PADDED __attribute__((patchable_function_entry(16)))

namespace game {
namespace {

using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t state_table = 0x801094E0;
// Installed as the actor's frame routine by actor_sel_setup, next to state_table as its behaviour
// table.
constexpr std::uint32_t step_handler = 0x002AF044;
// Put back as the actor's draw routine when the type 1641 countdown runs out.
constexpr std::uint32_t default_draw = 0x00238EF0;

// Both selection lists are scanned by obj_scan_masked_list with every mask bit set, and the entry
// it returns is played as is.
constexpr std::uint32_t selection_main = 0x80106E80;
constexpr std::uint32_t selection_other = 0x80106F10;
// Animation ids from 4000 through 5024, both ends included, draw their next animation from the
// main list once a cycle completes, whatever the object's type.
constexpr std::int16_t chooses_first = 4000;
constexpr std::int16_t chooses_last = 5024;
// For type 1641 only, animation id 100 keeps drawing from the main list; any other id draws from
// the other list.
constexpr std::int16_t type_1641_main = 100;
constexpr std::uint16_t type_countdown = 1641;
constexpr std::uint32_t any_mask = 0xFFFFFFFFu;

// Actor type area.
constexpr std::uint32_t playing = 0x160;
constexpr std::uint32_t float_164 = 0x164;
constexpr std::uint32_t float_168 = 0x168;
// Counts down by 32 each step: 40 becomes 8, then 8 runs out; 32 runs out at once; a value of zero
// or less is left alone.
constexpr std::uint32_t countdown = 0x16C;  // s32, steps of 32
constexpr std::int32_t countdown_step = 32;
constexpr std::uint32_t actor_flag_on_check = 0x200;

constexpr std::uint32_t sub_flags = 0x18;
constexpr std::uint32_t sub_not_created = 0x2;
constexpr std::uint32_t sub_initial = 0x1C;
constexpr std::uint32_t sub_byte_12 = 0x12;
constexpr std::uint32_t sub_byte_14 = 0x14;
constexpr std::uint32_t link_anim = 0x6;   // s16
constexpr std::uint32_t link_param = 0x7;  // u8

constexpr std::uint32_t flags_set_up = 0x3000000;
constexpr std::uint32_t flags_switched_on = object::flag_shown_active;
constexpr std::uint32_t mode_word = game_state::state_mode;
// Raised to 1 with the countdown as its value only while s0_1311 draws, then lowered and given the
// rest value, so other draws never see the flash state.
constexpr std::uint32_t draw_override = 0x80103A50;
constexpr std::uint32_t draw_override_value = 0x80103A60;  // f32
constexpr std::uint32_t override_rest = 0x800FC680;        // f32
constexpr std::uint32_t reset_value = 0x800FC684;          // f32
constexpr std::uint32_t frame_slot = 0x80104E6C;

void or_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) | bits);
}
void clear_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits) {
    store_u32(rdram, obj + object::flags, load_u32(rdram, obj + object::flags) & ~bits);
}

// link_play, link_on and link_select write 0 here; link_off writes 1.
void write_bit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t value) {
    abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, value});
}

// The finished count is cleared before the start so cycle_done stays false until the new animation
// reports a completed cycle.
void play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t anim) {
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    vexo::store_u8(rdram, actor + brain::finished_count, 0);
    store_u32(rdram, actor + playing, anim);
    abi::call(rdram, ctx, obj_lookup_and_start, {obj, anim, 1});
    abi::call(rdram, ctx, obj_anim_update, {obj});
}

bool cycle_done(const std::uint8_t* rdram, std::uint32_t actor) {
    return vexo::load_u8(rdram, actor + brain::finished_count) != 0;
}

// The scan result goes straight to play without a check, so a failed scan still starts whatever id
// it returned.
void play_from(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t list) {
    play(rdram, ctx, obj, actor, abi::call(rdram, ctx, obj_scan_masked_list, {obj, actor, list, any_mask}));
}

}  // namespace

// Since play clears the finished count, an actor of type 1641 whose id is in the 4000 to 5024
// range gets one new animation per step, not two.
GAME_FUNCTION(actor_sel_step) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int16_t reference = load_s16(rdram, actor + brain::anim_id);
    if (reference >= chooses_first && reference <= chooses_last && cycle_done(rdram, actor))
        play_from(rdram, ctx, obj, actor, selection_main);
    if (vexo::load_u16(rdram, obj + object::type_id) != type_countdown) return;

    const std::int32_t left = load_s32(rdram, actor + countdown);
    // On the step where the count runs out, the stored value first goes to zero or below, then is
    // forced to 0, the default draw is restored and the object is hidden; 20 would first store
    // -12, then 0.
    if (left > 0) {
        store_u32(rdram, actor + countdown, static_cast<std::uint32_t>(left - countdown_step));
        if (left <= countdown_step) {
            store_u32(rdram, actor + countdown, 0);
            store_u32(rdram, actor + brain::draw_routine, default_draw);
            or_flags(rdram, obj, object::flag_hidden);
        }
    }
    // The id is read again here because play_from above may have changed it.
    if (cycle_done(rdram, actor))
        play_from(rdram, ctx, obj, actor,
                  load_s16(rdram, actor + brain::anim_id) == type_1641_main ? selection_main : selection_other);
}

GAME_FUNCTION(actor_sel_play) { play(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)); }

GAME_FUNCTION(actor_sel_flash_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, draw_override, 1);
    // The remaining countdown is handed to s0_1311 as a float, so the flash draw follows how far
    // the countdown has run.
    vexo::store_f32(rdram, draw_override_value, static_cast<float>(load_s32(rdram, actor + countdown)));
    abi::call(rdram, ctx, s0_1311, {obj, actor, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
    vexo::store_f32(rdram, draw_override_value, vexo::load_f32(rdram, override_rest));
    store_u32(rdram, draw_override, 0);
}

GAME_FUNCTION(actor_sel_setup) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::behaviour_table, state_table);
    store_u32(rdram, actor + brain::frame_routine, step_handler);
    or_flags(rdram, obj, flags_set_up);
    // The created flag is set or cleared from bit 0x2 of the type record's flags: clear means
    // created.
    if ((load_u32(rdram, load_u32(rdram, obj + object::type_record) + sub_flags) & sub_not_created) == 0)
        or_flags(rdram, obj, object::flag_created);
    else
        clear_flags(rdram, obj, object::flag_created);
    // Objects set up while the state mode word is zero are also marked by the scene pass.
    if (load_u32(rdram, mode_word) == 0) or_flags(rdram, obj, object::flag_mark_by_scene_pass);
}

GAME_FUNCTION(actor_sel_reset) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The playing animation starts as the type record's initial entry, and entry 0 is started at
    // once.
    store_u32(rdram, actor + playing, load_u32(rdram, load_u32(rdram, obj + object::type_record) + sub_initial));
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, 0});
    // A zeroed countdown means step will not run the flash until something sets it again.
    store_u32(rdram, actor + countdown, 0);
    store_u32(rdram, actor + float_164, load_u32(rdram, reset_value));
    store_u32(rdram, actor + float_168, load_u32(rdram, reset_value));
    // A result of exactly 1 from the world query clears the switched-on flags; any other result
    // leaves them as set up.
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 1) clear_flags(rdram, obj, flags_switched_on);
}

GAME_FUNCTION(actor_sel_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t context = vexo::arg_u32(ctx, 2);
    // The part count is a signed byte, so a zero or negative count draws nothing.
    const std::int32_t parts = vexo::load_s8(rdram, obj + object::pair_count);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t a_at = frame.at(0), b_at = frame.at(4);
    for (std::int32_t i = 0; i < parts; ++i) {
        // Parts for which res_load_1339 returns 0 are skipped; otherwise it filled the two words
        // read next.
        if (abi::call(rdram, ctx, res_load_1339, {obj, static_cast<std::uint32_t>(i), a_at, b_at}) == 0) continue;
        const std::uint32_t a = load_u32(rdram, a_at), b = load_u32(rdram, b_at);
        // Each pair goes into the context twice, at 0xC/0x10 and at 0x14/0x18, before s0_1330 sees
        // it.
        store_u32(rdram, context + 0xC, a);
        store_u32(rdram, context + 0x10, b);
        store_u32(rdram, context + 0x14, a);
        store_u32(rdram, context + 0x18, b);
        abi::call(rdram, ctx, s0_1330, {obj, actor, context});
        abi::call(
            rdram, ctx, gfx_draw_model_a,
            {a, b, load_u32(rdram, obj + object::matrix_word), 1,
             obj + object::init_blocks + 24 * load_u32(rdram, frame_slot), 0,
             static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, obj + object::type_byte_16)))});
    }
}

GAME_FUNCTION(actor_sel_link_play) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The link record holds the animation as a signed 16-bit id at offset 6; sign-extending keeps
    // negative ids intact for the call.
    const auto anim =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(load_s16(rdram, vexo::arg_u32(ctx, 2) + link_anim)));
    // Goes through the call path to actor_sel_play, which plays and updates, and then updates
    // again after the flags change.
    abi::call(rdram, ctx, actor_sel_play, {obj, actor, anim});
    or_flags(rdram, obj, flags_switched_on);
    abi::call(rdram, ctx, obj_anim_update, {obj});
    write_bit(rdram, ctx, obj, 0);
}

GAME_FUNCTION(actor_sel_link_off) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    clear_flags(rdram, obj, flags_switched_on);
    write_bit(rdram, ctx, obj, 1);
}

GAME_FUNCTION(actor_sel_link_on) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    or_flags(rdram, obj, flags_switched_on);
    // A nonzero result from float_helper_1257 also sets bit 0x200 in the actor's own flags; the
    // switched-on flags are set either way.
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0)
        store_u32(rdram, actor + brain::flags, load_u32(rdram, actor + brain::flags) | actor_flag_on_check);
    abi::call(rdram, ctx, obj_anim_update, {obj});
    write_bit(rdram, ctx, obj, 0);
}

GAME_FUNCTION(actor_sel_link_select) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // The object and the third argument go to current_rec_find_entry2, unlike link_select_out,
    // which passes 0 and its first argument.
    abi::call(rdram, ctx, current_rec_find_entry2, {obj, vexo::arg_u32(ctx, 2)});
    or_flags(rdram, obj, flags_switched_on);
    write_bit(rdram, ctx, obj, 0);
}

GAME_FUNCTION(actor_sel_link_select_out) { abi::call(rdram, ctx, current_rec_find_entry2, {0, vexo::arg_u32(ctx, 0)}); }

PADDED GAME_FUNCTION(actor_sel_link_param) {
    // The byte at offset 7 of the link record is written to both bytes 0x12 and 0x14 of the
    // object's type record.
    const std::uint32_t sub = load_u32(rdram, vexo::arg_u32(ctx, 0) + object::type_record);
    const std::uint8_t value = vexo::load_u8(rdram, vexo::arg_u32(ctx, 2) + link_param);
    vexo::store_u8(rdram, sub + sub_byte_12, value);
    vexo::store_u8(rdram, sub + sub_byte_14, value);
}

}  // namespace game
