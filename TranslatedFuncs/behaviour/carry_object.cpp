// The carried object of a large record: its set-up, the step handler that runs its state
// routines and timer, the draw handler with the model variant of each carry type, the
// transform that hangs it on the large record's model, the switch to the pending carry type,
// and the joint callbacks that show its spin and lift.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../world/behaviour_records.hpp"
#include "../world/large_records.hpp"
#include "../world/world_records.hpp"
#include "carry_fields.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Tuning constants of the cartridge data.
constexpr std::uint32_t rate_switch = 0x800FE570;
// Each constant below is an address in the cartridge data, and the routines read the value stored
// there rather than the address itself.
constexpr std::uint32_t rate_switch_start = 0x800FE574;
constexpr std::uint32_t rest_value_initial = 0x800FE578;
constexpr std::uint32_t rate_switch_b = 0x800FE57C;
constexpr std::uint32_t scale_factor = 0x800FE330;
constexpr std::uint32_t offset_factor = 0x800FE334;
// Each of these pairs has a first and a second address, and second_timer_constants picks which one
// the timer and the lift joint read.
constexpr std::uint32_t timer_base = 0x800FE3D0, timer_base_second = 0x800FE3D8;      // f64
constexpr std::uint32_t timer_frames = 0x800FE3E0, timer_frames_second = 0x800FE3E8;  // f64
constexpr std::uint32_t turn_y_factor = 0x800FE588;                                   // f64
constexpr std::uint32_t turn_z_factor = 0x800FE5B8;                                   // f64
constexpr std::uint32_t lift_base = 0x800FE5C8, lift_base_second = 0x800FE5D0;        // f64
constexpr std::uint32_t lift_scale = 0x800FE5D8, lift_scale_second = 0x800FE5E0;      // f64
constexpr std::uint32_t lift_limit = 0x800FE5E8;
constexpr std::uint32_t lift_height = 0x800FE5EC;
constexpr std::uint32_t lift_factor = 0x800FE5F0;
constexpr std::uint32_t lift_threshold = 0x8010AE50;

// State table that carry_setup installs; a switch that goes through replaces it with the pending
// type's table when that type has an entry.
constexpr std::uint32_t setup_state_table = 0x8010AA50;
constexpr std::uint32_t restart_path = 0x8015AD20;  // non-zero: switch, then entry 2
// Index into a type entry's group table, which is read as words spaced 4 bytes apart.
constexpr std::uint32_t group_index = 0x800FFE00;
constexpr std::uint32_t group_level = 0x80104E70;  // above 4: the overlay group is updated
constexpr std::uint32_t overlay_groups = 0x801647C0;
constexpr std::uint32_t offset_mirrors = 0x8010AA40;  // three words: negate x, y, z

constexpr std::uint32_t world_mode_quiet = 4;  // a switch to the current type does nothing
// Frame stored whenever the timer is not positive on entry or reaches zero during a step.
constexpr std::int32_t timer_done_frame = 5;
constexpr std::uint32_t sound_timer_done = 4108, sound_timer_frame = 4102;
constexpr std::uint32_t sound_switch = 3322;
constexpr std::uint32_t sound_lift = 4106;
// Carry type whose timer sounds are played and whose model is drawn by gfx_draw_model_sel with the
// carried object passed as well.
constexpr std::int32_t type_timed = 24;
// Player state in which carry_draw returns without drawing anything.
constexpr std::int32_t state_no_draw = 17;
// Value of the step-entry state half that makes carry_step start the switch entry.
constexpr std::uint32_t state_step_switch = 1;
// Lift height used while the lift value is at or below the threshold.
constexpr float lift_rest = 1400.0f;

// Word offsets in the draw context: the display list passed to dl_compose, and the two words
// passed first to either model draw call.
constexpr std::uint32_t draw_context_list = 0x08, draw_context_a = 0x0C, draw_context_b = 0x10;
// Size of each draw record; carry_draw picks one of them with frame_buffer_index.
constexpr std::uint32_t draw_record_size = 24;
// Draw routine the companion holds only while dl_compose runs on it.
constexpr std::uint32_t simple_draw_routine = 0x00238EF0;
// Count of words copied from the carried object's box fields to the companion before it is
// composed.
constexpr std::uint32_t copied_box_words = 6;

// Offsets in a joint context: the joint's index, and the object whose brain holds the spin angle
// and the timer.
constexpr std::uint32_t joint_index = 0x04, joint_object = 0x08;

// The abi calls take float arguments as raw bit patterns in integer words.
std::uint32_t bits(float v) { return math::bits(v); }
// Per-frame time scale by which timers count down and angles advance.
float frame_time(const std::uint8_t* rdram) { return load_f32(rdram, math::frame_time_factor); }

// Shared body of the three switch routines: a0 is the carried object, rate is the address of the
// use rate, and start adds the entry that follows a switch.
void switch_routine(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rate, bool start) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    carry::switch_to_pending(rdram, ctx, carried, rate);
    if (start) carry::start_entry(rdram, ctx, carried, carry::entry_after_switch);
}

// Model variant handed to the drawing for the current carry type.
std::uint32_t model_variant(std::uint8_t* rdram, std::uint32_t carried, std::uint32_t actor, std::uint32_t large) {
    const std::int32_t type = carry::current_type(rdram, large);
    // Outside mode zero, only types 15, 16, 19, 20 and 26 have fixed variants; any other type uses
    // the byte at 0x16 of the carried object's type record.
    if (!carry::mode_zero(rdram)) {
        switch (type) {
            case 15:
            case 20:
                return 2;
            case 16:
            case 19:
                return 1;
            case 26:
                return 4;
            default:
                return vexo::load_u8(rdram, load_u32(rdram, carried + object::type_record) + 0x16);
        }
    }
    const std::uint8_t player = vexo::load_u8(rdram, large + bigrec::char_type);
    // In mode zero the character type is used only when it is 0 or 1; a larger value falls back to
    // 0.
    const std::uint32_t low_player = player < 2 ? player : 0;
    switch (type) {
        case 0:
        case 2:
            return load_u32(rdram, actor + carry::variant_plain);
        case 24:
            // Type 24 shows its timer frame as the variant, so the model follows the countdown
            // that run_timer stores.
            return load_u32(rdram, actor + carry::timer_frame);
        case 1:
        case 3: {
            // The stored flag picks this call's variant, and the flag is then rewritten for the
            // next call: 1 while effect_end_flag is zero, else 0. Example: with the flag clear and
            // the effect running, the first draw shows variant_alternate and each later draw shows
            // low_player.
            const std::uint32_t v = load_u32(rdram, actor + carry::alternate_shown) != 0
                                        ? low_player
                                        : load_u32(rdram, actor + carry::variant_alternate);
            store_u32(rdram, actor + carry::alternate_shown,
                      load_u32(rdram, large + bigrec::effect_end_flag) == 0 ? 1 : 0);
            return v;
        }
        case 16:
        case 21:
        case 22:
        case 23:
            // All bits set is passed through unchanged as the variant for these types.
            return 0xFFFFFFFFu;
        default:
            return low_player;
    }
}

void run_timer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t large) {
    float t = load_f32(rdram, actor + carry::timer);
    // A timer that is already zero or negative only pins the frame, and no sound is requested.
    if (!(t > 0.0f)) {
        store_u32(rdram, actor + carry::timer_frame, timer_done_frame);
        return;
    }
    t -= frame_time(rdram);
    store_f32(rdram, actor + carry::timer, t);
    std::uint32_t sound = 0;
    if (t <= 0.0f) {
        store_u32(rdram, actor + carry::timer_frame, timer_done_frame);
        sound = sound_timer_done;
    } else {
        const bool second = carry::second_timer_constants(rdram);
        const double m = load_f64(rdram, second ? timer_base_second : timer_base);
        const double q = load_f64(rdram, second ? timer_frames_second : timer_frames);
        // The frame counts up as the timer falls: trunc((m - t) * q). Example: with m 3, q 2 and t
        // 2.4, the result is trunc(1.2) = 1.
        const std::int32_t frame = abi::truncate_to_s32((m - static_cast<double>(t)) * q);
        // A sound is requested only when the computed frame differs from the stored one, so each
        // change of frame sounds once.
        if (frame != load_s32(rdram, actor + carry::timer_frame)) {
            store_u32(rdram, actor + carry::timer_frame, static_cast<std::uint32_t>(frame));
            sound = sound_timer_frame;
        }
    }
    // The frame is stored for every type, but sounds are requested only for the timed type.
    if (sound != 0 && carry::current_type(rdram, large) == type_timed)
        abi::call(rdram, ctx, snd_req_server_a_ex, {sound});
}

}  // namespace

namespace carry {

void switch_to_pending(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t carried, std::uint32_t rate) {
    const std::uint32_t actor = actor_of(carried);
    const std::uint32_t large = large_of(rdram, carried);
    // rate is an address; the float stored there becomes both use rates even when the routine
    // returns early below.
    const float k = load_f32(rdram, rate);
    store_f32(rdram, large + bigrec::use_rate_a, k);
    store_f32(rdram, large + bigrec::use_rate_b, k);
    const std::int32_t pending = load_s32(rdram, large + bigrec::restored_type);
    // The routine returns early only when the pending type is already current and the world mode
    // is quiet; in that case spin, flag and cooldown keep their values.
    if (pending == current_type(rdram, large) && load_u32(rdram, world::record) == world_mode_quiet) return;
    // The state table comes from the pending type's entry, but the joint callback and group come
    // from whatever current_type reads after bigrec_set_cur_type.
    abi::call(rdram, ctx, bigrec_set_cur_type, {large, static_cast<std::uint32_t>(pending)});
    const std::uint32_t pending_entry = type_entry(rdram, pending);
    if (pending_entry != 0)
        store_u32(rdram, actor + brain::behaviour_table, load_u32(rdram, pending_entry + entry_state_table));
    const std::uint32_t entry = type_entry(rdram, current_type(rdram, large));
    if (entry != 0) {
        store_u32(rdram, actor + brain::joint_callback, load_u32(rdram, entry + entry_joint_callback));
        const std::uint32_t groups = load_u32(rdram, entry + entry_group_table);
        // A null group table gives group 0, and then no message is posted.
        const std::uint32_t group = groups != 0 ? load_u32(rdram, groups + 4 * load_u32(rdram, group_index)) : 0;
        if (load_u32(rdram, group_level) > 4 && group != 0 && mode_zero(rdram))
            abi::call(rdram, ctx, hud_msg_post, {overlay_groups, load_u32(rdram, large + bigrec::view), group});
    }
    // Every switch that goes through resets the spin, the alternate flag and the cooldown.
    store_f32(rdram, actor + spin_angle, 0.0f);
    store_f32(rdram, actor + spin_rate, 0.0f);
    store_u32(rdram, actor + alternate_shown, 0);
    store_f32(rdram, actor + cooldown, 0.0f);
}

}  // namespace carry

// a0 carried object, a1 its actor: state table, handlers and type area of a fresh carried
// object, then the switch to the pending carry type.
GAME_FUNCTION(carry_setup) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    store_u32(rdram, actor + brain::behaviour_table, setup_state_table);
    // Addresses of carry_step and carry_draw, stored as the actor's frame and draw handlers.
    store_u32(rdram, actor + brain::frame_routine, 0x002DA8F4);  // carry_step
    store_u32(rdram, actor + brain::draw_routine, 0x002DA48C);   // carry_draw
    store_f32(rdram, actor + carry::spin_angle, 0.0f);
    store_f32(rdram, actor + carry::spin_rate, 0.0f);
    store_f32(rdram, actor + carry::cooldown, 0.0f);
    // The cleared_word_count words from cleared_words on are zeroed.
    for (std::uint32_t i = 0; i < carry::cleared_word_count; ++i)
        store_u32(rdram, actor + carry::cleared_words + 4 * i, 0);
    store_f32(rdram, actor + carry::rest_value, load_f32(rdram, rest_value_initial));
    // A non-zero restart_path word leads to a switch with rate_switch followed by the ready entry;
    // otherwise carry_switch_start switches with its own rate and then starts the after-switch
    // entry.
    if (load_u32(rdram, restart_path) != 0) {
        abi::call(rdram, ctx, carry_switch, {carried, actor});
        abi::call(rdram, ctx, carry_start_entry, {carried, actor, carry::entry_ready});
    } else {
        abi::call(rdram, ctx, carry_switch_start, {carried, actor});
    }
}

// a0 carried object, a1 its actor: the switch to the pending carry type.
GAME_FUNCTION(carry_switch) { switch_routine(rdram, ctx, rate_switch, false); }
// The same with its own use rate, then the entry that follows a switch.
GAME_FUNCTION(carry_switch_start) { switch_routine(rdram, ctx, rate_switch_start, true); }
// Switch with rate_switch_b, without starting an entry.
GAME_FUNCTION(carry_switch_b) { switch_routine(rdram, ctx, rate_switch_b, false); }

// a0 object, a1 actor, a2 entry id.
GAME_FUNCTION(carry_start_entry) {
    // Passes the object, the actor and the entry id through unchanged.
    abi::call(rdram, ctx, obj_start_entry_by_id, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)});
}
GAME_FUNCTION(carry_start_entry_4) {
    // Always starts the use entry, whatever a2 holds.
    abi::call(rdram, ctx, obj_start_entry_by_id, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), carry::entry_use});
}

// a0 carried object, a1 its actor: timer, pending-type switch, the state's and the type's
// step routines, then the scene bookkeeping.
GAME_FUNCTION(carry_step) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t large = carry::large_of(rdram, carried);
    const std::int16_t step_entry = carry::state_half(rdram, large, carry::state_step_entry);
    run_timer(rdram, ctx, actor, large);
    const std::int32_t type = carry::current_type(rdram, large);
    // Only types 1 and 3 keep the alternate flag from step to step; model_variant reads that flag.
    if (type != 1 && type != 3) store_u32(rdram, actor + carry::alternate_shown, 0);
    if (carry::mode_zero(rdram)) {
        const std::int32_t pending = load_s32(rdram, large + bigrec::restored_type);
        // In mode zero, a pending type of 26 or 4 is replaced by 0 before the pending check below
        // runs.
        if (pending == 26 || pending == 4) store_u32(rdram, large + bigrec::restored_type, 0);
    }
    vexo::store_u8(rdram, carried + object::type_byte_12, vexo::load_u8(rdram, actor + carry::copied_byte));
    const float cool = load_f32(rdram, actor + carry::cooldown);
    // The cooldown is decremented only while it is positive, so it can end slightly below zero and
    // then stays there.
    if (cool > 0.0f) store_f32(rdram, actor + carry::cooldown, cool - frame_time(rdram));
    // Both this check and the pending-type check below can start the switch entry, so both may
    // fire in the same step.
    if (step_entry == state_step_switch) carry::start_entry(rdram, ctx, carried, carry::entry_switch);
    if (load_s32(rdram, large + bigrec::restored_type) != carry::current_type(rdram, large)) {
        // The switch sound plays only when zoom_state was set; zoom_state is cleared in either
        // case.
        if (load_u32(rdram, large + bigrec::zoom_state) != 0)
            abi::call(rdram, ctx, snd_req_server_a_ex, {sound_switch});
        store_u32(rdram, large + bigrec::zoom_state, 0);
        carry::start_entry(rdram, ctx, carried, carry::entry_switch);
    }
    // The current state's routine runs before the type's routine, and either one is skipped when
    // its address is zero.
    const std::uint32_t entry = load_u32(rdram, actor + brain::current_entry);
    if (entry != 0 && load_u32(rdram, entry + behaviour::entry_routine) != 0)
        abi::call_at(rdram, ctx, load_u32(rdram, entry + behaviour::entry_routine), {carried, actor});
    const std::uint32_t type_entry = carry::type_entry(rdram, carry::current_type(rdram, large));
    // Without a type entry, both the type routine and the scene bookkeeping are skipped.
    if (type_entry == 0) return;
    const std::uint32_t type_routine = load_u32(rdram, type_entry + carry::entry_step_routine);
    if (type_routine != 0) abi::call_at(rdram, ctx, type_routine, {carried, actor});
    // The scene index is the type's model index, chosen as single or multi by mode_zero.
    const std::uint32_t scene_index = vexo::load_u16(
        rdram, type_entry + (carry::mode_zero(rdram) ? type_desc::model_single : type_desc::model_multi));
    const std::uint32_t table = load_u32(rdram, actor + brain::behaviour_table);
    abi::call(rdram, ctx, scene_helper_b, {world::record, carried, scene_index, load_u32(rdram, table + 0x10)});
}

// a0 carried object, a1 its actor, a2 draw context: the companion object and the carried
// model with the variant of its carry type, and the flash of type 10.
GAME_FUNCTION(carry_draw) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t draw_context = vexo::arg_u32(ctx, 2);
    const std::uint32_t large = carry::large_of(rdram, carried);
    // The variant is computed before the early returns, so the alternate flag is updated even on
    // frames that draw nothing.
    const std::uint32_t variant = model_variant(rdram, carried, actor, large);
    // Nothing is drawn while obj_flag_15ac is non-zero and link_saved_value is set.
    if (abi::call(rdram, ctx, obj_flag_15ac, {large}) != 0 && load_u32(rdram, large + bigrec::link_saved_value) != 0)
        return;
    if (load_s32(rdram, large + bigrec::player_state) == state_no_draw) return;
    const std::uint32_t companion = load_u32(rdram, large + bigrec::linked_record);
    // The companion is transformed, gets the carried object's box words, and holds a draw routine
    // only for the duration of dl_compose.
    if (companion != 0) {
        abi::call(rdram, ctx, actor_a_transform, {companion, companion + object::brain});
        for (std::uint32_t i = 0; i < copied_box_words; ++i)
            store_u32(rdram, companion + object::box_min + 4 * i, load_u32(rdram, carried + object::box_min + 4 * i));
        store_u32(rdram, companion + object::routine, simple_draw_routine);
        abi::call(rdram, ctx, dl_compose, {companion, load_u32(rdram, draw_context + draw_context_list)});
        store_u32(rdram, companion + object::routine, 0);
    }
    // frame_buffer_index picks one 24-byte draw record and, for type 10, one 64-byte quad matrix.
    // Example: index 1 gives offsets 24 and 64.
    const std::uint32_t k = load_u32(rdram, carry::frame_buffer_index);
    const std::uint32_t record = carried + object::init_blocks + draw_record_size * k;
    const std::uint32_t a = load_u32(rdram, draw_context + draw_context_a);
    const std::uint32_t b = load_u32(rdram, draw_context + draw_context_b);
    const std::uint32_t model = load_u32(rdram, carried + object::matrix_word);
    if (carry::current_type(rdram, large) == type_timed)
        abi::call(rdram, ctx, gfx_draw_model_sel, {a, b, carried, model, 1, record, 0, variant});
    else
        abi::call(rdram, ctx, gfx_batch_add, {a, b, model, 1, record, 0, variant});
    if (abi::call(rdram, ctx, bigrec_type10_check, {large}) != 0)
        abi::call(rdram, ctx, draw3d_textured_dl, {large + bigrec::quad_matrices + 64 * k});
}

// a0 carried object: its model matrix, scaled, offset by its carry type and placed on the
// large record's model instance.
GAME_FUNCTION(carry_transform) {
    const std::uint32_t carried = vexo::arg_u32(ctx, 0);
    const std::uint32_t large = carry::large_of(rdram, carried);
    const std::uint32_t instance = load_u32(rdram, large + bigrec::view);
    // With no model instance or no type entry, the carried object's matrix is left as it was.
    if (instance == 0) return;
    const std::uint32_t entry = carry::type_entry(rdram, carry::current_type(rdram, large));
    if (entry == 0) return;
    const std::uint32_t offset_at =
        entry + (carry::mode_zero(rdram) ? carry::entry_offset_single : carry::entry_offset_multi);
    float offset[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        offset[i] = load_f32(rdram, offset_at + 4 * i);
        // Each axis whose offset_mirrors word is non-zero has its offset negated before it is
        // scaled.
        if (load_u32(rdram, offset_mirrors + 4 * i) != 0) offset[i] = -offset[i];
    }
    // Stack space of 64 bytes for the scaled matrix, 64 for the rotation and 16 for the
    // translation vector.
    abi::StackFrame frame(ctx, 64 + 64 + 16);
    const std::uint32_t scaled = frame.at(0), rotation = frame.at(64), translation = frame.at(128);
    const float k1 = load_f32(rdram, scale_factor);
    // Each scale axis of the carried object is multiplied by scale_factor.
    abi::call(rdram, ctx, math_mtx_scale,
              {scaled, bits(k1 * load_f32(rdram, carried + object::scale)),
               bits(k1 * load_f32(rdram, carried + object::scale + 4)),
               bits(k1 * load_f32(rdram, carried + object::scale + 8))});
    const float k2 = load_f32(rdram, offset_factor);
    for (float& v : offset) v *= k2;
    // The translation is taken from the instance's matrix at 0x160, and the rotation is built from
    // its quaternion at 0x140.
    abi::call(rdram, ctx, math_mtx_get_translation, {instance + 0x160, translation});
    abi::call(rdram, ctx, math_quat_to_mtx, {instance + 0x140, rotation});
    // The order is scale, offset translation, y/z row swap, combination with the rotation into the
    // object matrix, and finally the instance translation; a different order changes where the
    // model hangs.
    abi::call(rdram, ctx, math_mtx_translate, {scaled, bits(offset[0]), bits(offset[1]), bits(offset[2])});
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {scaled});
    abi::call(rdram, ctx, math_mtx_build_b, {carried + object::matrix, scaled, rotation});
    abi::call(rdram, ctx, math_mtx_translate,
              {carried + object::matrix, load_u32(rdram, translation), load_u32(rdram, translation + 4),
               load_u32(rdram, translation + 8)});
}

// a0 joint matrix, a1 joint context: the turning joint shows the spin angle about y.
GAME_FUNCTION(carry_joint_turn_y) {
    const std::uint32_t joint = vexo::arg_u32(ctx, 1);
    const std::int32_t index = load_s32(rdram, joint + joint_index);
    // The turning joint is index 3 in mode zero and index 0 otherwise; every other joint is left
    // untouched.
    if (index != (carry::mode_zero(rdram) ? 3 : 0)) return;
    const float angle = load_f32(rdram, load_u32(rdram, joint + joint_object) + object::brain + carry::spin_angle);
    // The product with turn_y_factor is formed in double and negated, then narrowed to float.
    const auto turn = static_cast<float>(-(load_f64(rdram, turn_y_factor) * static_cast<double>(angle)));
    abi::call(rdram, ctx, math_mtx_prerotate_y, {vexo::arg_u32(ctx, 0), bits(turn)});
}

// a0 joint matrix, a1 joint context: joint 1 shows the spin angle about z.
GAME_FUNCTION(carry_joint_turn_z) {
    const std::uint32_t joint = vexo::arg_u32(ctx, 1);
    if (load_s32(rdram, joint + joint_index) != 1) return;
    const float angle = load_f32(rdram, load_u32(rdram, joint + joint_object) + object::brain + carry::spin_angle);
    // Uses the same spin angle, negated before it is scaled by turn_z_factor.
    const auto turn = static_cast<float>(load_f64(rdram, turn_z_factor) * static_cast<double>(-angle));
    abi::call(rdram, ctx, math_mtx_prerotate_z, {vexo::arg_u32(ctx, 0), bits(turn)});
}

// a0 joint matrix, a1 joint context: joint 3 rises with the timer, with a sound once it
// passes the threshold.
GAME_FUNCTION(carry_joint_lift) {
    const std::uint32_t joint = vexo::arg_u32(ctx, 1);
    if (load_s32(rdram, joint + joint_index) != 3) return;
    const std::uint32_t actor = load_u32(rdram, joint + joint_object) + object::brain;
    const bool second = carry::second_timer_constants(rdram);
    const double f = load_f64(rdram, second ? lift_base_second : lift_base);
    const double g = load_f64(rdram, second ? lift_scale_second : lift_scale);
    // m grows as the timer runs down: (f - timer) * g.
    const auto m = static_cast<float>((f - static_cast<double>(load_f32(rdram, actor + carry::timer))) * g);
    // When m is at or above lift_limit, the joint gets no translation at all.
    if (!(m < load_f32(rdram, lift_limit))) return;
    const float t = load_f32(rdram, lift_threshold);
    const float height = load_f32(rdram, lift_height);
    float y = lift_rest;
    // Above the threshold the height falls linearly, from height * lift_factor at m = t to zero at
    // m = height. Example: with height 10, t 2 and m 6, the factor is multiplied by 10 - 10/8*4 =
    // 5.
    if (m > t) {
        // The lift sound plays once per timer run; carry_timer_start clears the flag.
        if (load_u32(rdram, actor + carry::lift_sound_played) == 0) {
            abi::call(rdram, ctx, snd_req_server_a_ex, {sound_lift});
            store_u32(rdram, actor + carry::lift_sound_played, 1);
        }
        y = (height - height / (height - t) * (m - t)) * load_f32(rdram, lift_factor);
    }
    abi::call(rdram, ctx, math_mtx_pretranslate, {vexo::arg_u32(ctx, 0), 0, bits(y), 0});
}

}  // namespace game
