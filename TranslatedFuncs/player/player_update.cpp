// The per-frame update of one player record: the frame part before the movement step
// (death check, clocks, the computer player, regeneration, timers), the step itself with the
// input block and the frame time kept as they were, and the frame part after it (height
// limit, fall sound, body animation, the companion object, kinds, hurt level, item ring).

#include <algorithm>
#include <array>
#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "movement_step.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_s8;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;
using vexo::store_u8;
namespace pg = player;

// Cartridge constants.
constexpr std::uint32_t seconds_unit = 0x800FDB60;        // f32
constexpr std::uint32_t node_check_period = 0x800FDB64;   // f32
constexpr std::uint32_t regen_min_rate = 0x800FDB68;      // f32
constexpr std::uint32_t regen_min_value = 0x800FDB70;     // f64
constexpr std::uint32_t regen_rate_scale = 0x800FDB78;    // f32
constexpr std::uint32_t regen_time_scale = 0x800FDB7C;    // f32
constexpr std::uint32_t protect_warning = 0x800FDB80;     // f32
constexpr std::uint32_t glow_warning = 0x800FDB84;        // f32
constexpr std::uint32_t height_limit = 0x800FDBE8;        // f32, squared distance from the origin
constexpr std::uint32_t height_limit_drop = 0x800FDBF0;   // f64
constexpr std::uint32_t fall_base = 0x800FDBF8;           // f32
constexpr std::uint32_t fall_gravity_scale = 0x800FDBFC;  // f32
constexpr std::uint32_t fall_margin = 0x800FDC00;         // f32
constexpr std::uint32_t restart_rand_scale = 0x800FDC04;  // f32
constexpr std::uint32_t restart_keep_limit = 0x800FDC08;  // f64
constexpr std::uint32_t floor_limit = 0x800FDC10;         // f32
constexpr std::uint32_t kind_descriptors = 0x8010BAC8;    // word per kind

// Numbers built by the code.
constexpr std::uint32_t protect_warning_sound = 0x24A;
constexpr std::uint32_t glow_warning_sound = 0x246;
constexpr std::uint32_t window_animation = 7000;
constexpr std::uint32_t fallback_animation = 0x7DA;
constexpr std::uint32_t single_player_model = 0x66;
constexpr std::uint32_t special_type = 0x12;
constexpr std::uint32_t type_model_id = 0x14;  // word of a character type body
constexpr std::uint32_t below_floor_amount = 0x3E800;
constexpr std::uint32_t below_floor_death = 29;
constexpr std::uint32_t fall_sound_situation = 5;
constexpr std::uint32_t next_kind_button = 0x200;
constexpr std::uint32_t two_button_pair = 0x6000;
constexpr std::uint32_t sync_frames_multiplayer = 8;
constexpr std::uint8_t variant_key_held_4 = 0x11;
constexpr std::uint8_t type_without_ring = 17;
constexpr std::uint32_t kind_count = 27;
constexpr std::uint32_t hurt_third = 0xAAAAAAAC;  // n - n * this >> 32 leaves a third

// Player record bits and fields of this update alone.
constexpr std::uint32_t obj_flag_anim_kept = 0x400;
constexpr std::uint32_t obj_flag_frame = 0x20000;
constexpr std::uint32_t move_flag_quiet = 0x1000;
constexpr std::uint32_t flag_byte_6e1 = 0x6E1;        // u8
constexpr std::uint32_t two_button_latch = 0xE30;     // u8
constexpr std::uint32_t kinds_latch = 0xE31;          // u8
constexpr std::uint32_t companion_kind_word = 0x514;  // record whose word +0x10 the companion model takes
constexpr std::uint32_t game_flag_any_low = 0xF;
constexpr std::uint32_t game_flag_kinds_init = 0x2;
constexpr std::uint32_t game_flag_count_refill = 0x4;
constexpr std::uint32_t game_flag_no_requests = 0x8000;
constexpr std::uint32_t view_link_flag = 0x120;   // word of the view record
constexpr std::uint32_t view_hurt_level = 0x126;  // u16 of the view record

// Per-call state built once in player_update and handed to the parts before and after the step;
// before_step changes only link_bits.
struct Frame {
    std::uint32_t record;
    // Address of the record's sel record, read once per frame; zero when there is none, which
    // sel_byte turns into zero bytes.
    std::uint32_t sel;
    std::int32_t mode;
    float frame_time;
    // True when the view mode word is 2, float_helper_1257 returns nonzero, or the mode is not
    // single; it gates obj_update_frame before the step and chooses animate_body over
    // obj_turn_step after it.
    bool animate;
    // Extra bits passed to the movement step; they start at zero and get 0x2000 when the sel
    // record holds the special item.
    std::uint32_t link_bits;
};

// Reads the float result that the called function left in float register 0.
float f32_result(MipsContext* ctx) { return vexo::fpr_f32(ctx, 0); }

// Clamps a countdown that went below zero back to zero, so 0.1 minus a frame of 0.25 gives 0.
float held_at_zero(float value) { return value <= 0.0f ? 0.0f : value; }

// A missing sel record reads as zero, so every test on a sel byte is false for a record without
// one.
std::uint8_t sel_byte(const std::uint8_t* rdram, const Frame& f, std::uint32_t offset) {
    return f.sel != 0 ? load_u8(rdram, f.sel + offset) : 0;
}

// A timer that counts down and sounds once when it crosses its warning threshold.
void warning_timer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t timer, std::uint32_t warning,
                   std::uint32_t sound, float frame_time) {
    // The timer runs down and the word after it counts up by the same frame time, but only while
    // the timer is above zero; a stopped timer changes neither.
    const float old = load_f32(rdram, timer);
    if (!(old > 0.0f)) return;
    const float now = old - frame_time;
    store_f32(rdram, timer, now);
    store_f32(rdram, timer + 4, load_f32(rdram, timer + 4) + frame_time);
    // Overshooting below zero snaps to zero and skips the sound that frame. Otherwise the sound
    // plays only on the frame that crosses the warning: with warning 5, old 5.2 and a frame of 0.5
    // it plays at 4.7, and the next frame's old value of 4.7 is no longer above 5, so it does not
    // repeat.
    if (now < 0.0f) {
        store_f32(rdram, timer, 0.0f);
    } else if (old > load_f32(rdram, warning) && now <= load_f32(rdram, warning)) {
        call(rdram, ctx, snd_req_server_a_ex, {sound});
    }
}

// Raises the record's value toward a cap while the type allows it; only the non-single modes call
// it. The value is compared with a cap shifted left by 8, so both are kept in units of 1/256.
void regenerate(std::uint8_t* rdram, MipsContext* ctx, const Frame& f) {
    const std::uint32_t r = f.record;
    const std::uint32_t type = load_u32(rdram, r + bigrec::type_rec);
    if (type == 0) return;
    const float rate = load_f32(rdram, type + type_record::kind11_regen_rate);
    const std::int32_t value = load_s32(rdram, r + bigrec::value);
    // There is no regeneration when the type's rate is below regen_min_rate or the value is not
    // above regen_min_value.
    if (!(rate >= load_f32(rdram, regen_min_rate))) return;
    if (!(static_cast<double>(value) > vexo::load_f64(rdram, regen_min_value))) return;
    if (f.mode == pg::mode_special_type && sel_byte(rdram, f, pg::sel::holds_special) != 0) return;
    // The scaled rate is truncated to a whole number before use, so any fraction of the scaled
    // rate is lost.
    const float per_second = static_cast<float>(abi::truncate_to_s32(rate * load_f32(rdram, regen_rate_scale)));
    const float raised = static_cast<float>(value) + per_second * (f.frame_time * load_f32(rdram, regen_time_scale));
    // For example, a scaled value of 100 gives a cap of 25600; a value of 25500 raised to 25700 is
    // stored as exactly 25600, while a raise to 25580.6 is stored truncated as 25580.
    const std::uint32_t cap = call(rdram, ctx, obj_scaled_value, {r}) << 8;
    if (static_cast<float>(static_cast<std::int32_t>(cap)) <= raised)
        store_u32(rdram, r + bigrec::value, call(rdram, ctx, obj_scaled_value, {r}) << 8);
    else
        store_u32(rdram, r + bigrec::value, static_cast<std::uint32_t>(abi::truncate_to_s32(raised)));
}

// Runs the frame's work before the movement step and may set link_bits in f for that step.
void before_step(std::uint8_t* rdram, MipsContext* ctx, Frame& f) {
    const std::uint32_t r = f.record;
    // A record whose value has fallen below 1 and is not already in a down state is killed here,
    // at the top of the frame.
    if (load_s32(rdram, r + bigrec::value) < 1 && !pg::is_down_state(load_s32(rdram, r + bigrec::player_state)))
        call(rdram, ctx, bigrec_die, {r, r, 0, 0xFFFFFFFFu});

    // The clocks and countdowns in this block advance only while float_helper_1257 returns zero
    // and the match is not paused.
    if (call(rdram, ctx, float_helper_1257, {}) == 0 && load_u8(rdram, pg::match_paused) == 0) {
        float fraction = load_f32(rdram, r + bigrec::word_bd0) + f.frame_time;
        // word_bd0 keeps the fraction of a second and word_bcc counts whole seconds. At most one
        // unit is taken off per frame, so with a unit of 1.0, 0.9 plus a frame of 0.25 gives one
        // more second and leaves 0.15.
        if (fraction >= load_f32(rdram, seconds_unit)) {
            store_u32(rdram, r + bigrec::word_bcc, load_u32(rdram, r + bigrec::word_bcc) + 1);
            fraction -= load_f32(rdram, seconds_unit);
        }
        store_f32(rdram, r + bigrec::word_bd0, fraction);
        // Records not driven by the computer player look up their nearest path node whenever this
        // countdown reaches zero, then restart it.
        if (load_u32(rdram, r + bigrec::ai_driven) == 0) {
            const float left = load_f32(rdram, r + bigrec::node_check_time) - f.frame_time;
            store_f32(rdram, r + bigrec::node_check_time, left);
            if (left <= 0.0f) {
                const std::uint32_t node = call(rdram, ctx, path_nearest_node, {pg::path_graph, r + bigrec::pos});
                // A record without its computer-player record has nowhere to keep the node.
                const std::uint32_t ai = load_u32(rdram, r + bigrec::ai);
                if (ai != 0) store_u32(rdram, ai + objb::cur_node, node);
                // The period is copied as a raw word, which holds the same float.
                store_u32(rdram, r + bigrec::node_check_time, load_u32(rdram, node_check_period));
            }
        }
        const float countdown = load_f32(rdram, r + bigrec::vertical_hit_value);
        // This countdown is touched only while it is positive, and it never goes below zero.
        if (countdown > 0.0f) store_f32(rdram, r + bigrec::vertical_hit_value, held_at_zero(countdown - f.frame_time));
    }

    call(rdram, ctx, objb_track_node, {pg::path_graph, r});
    // World state 1 also runs player_demo_wander on the record.
    if (load_s32(rdram, pg::world_state) == 1) call(rdram, ctx, player_demo_wander, {r});
    if (load_u32(rdram, r + bigrec::ai_driven) != 0)
        call(rdram, ctx, objb_frame_update, {load_u32(rdram, r + bigrec::ai)});
    if (f.mode != pg::mode_single && load_u32(rdram, r + bigrec::view) != 0)
        call(rdram, ctx, bigrec_offset_spring, {r});

    // Tells the movement step that the special item is held.
    if (sel_byte(rdram, f, pg::sel::holds_special) != 0) f.link_bits |= 0x2000;
    if ((load_u32(rdram, pg::game_flags) & game_flag_any_low) != 0) store_u8(rdram, r + flag_byte_6e1, 1);
    if (sel_byte(rdram, f, pg::sel::observing) != 0) call(rdram, ctx, bigrec_observer_step, {r});

    if (f.mode != pg::mode_single) {
        if (f.mode == pg::mode_two_buttons) {
            const std::uint32_t pad = load_u32(rdram, r + bigrec::pad);
            if (pad != 0 && (load_u32(rdram, pad + pg::pad::buttons) & two_button_pair) == two_button_pair) {
                // The latch makes the drop happen once per press of both buttons. It stays set
                // while both are held and clears on release or with no pad, so holding them for
                // many frames drops items only on the first.
                if (load_u8(rdram, r + two_button_latch) == 0) call(rdram, ctx, state_drop_carried_items, {r, 1});
                store_u8(rdram, r + two_button_latch, 1);
            } else {
                store_u8(rdram, r + two_button_latch, 0);
            }
        }
        // Every non-single mode sets 8 sync frames each frame.
        call(rdram, ctx, res_set_sync_frames, {sync_frames_multiplayer});
    }

    // Both self words are rewritten each frame to point back at the record.
    store_u32(rdram, r + bigrec::self, r);
    store_u32(rdram, r + bigrec::companion_self, r);
    // The sound is ducked only in single mode, while the quiet move flag and match_flag_c are set
    // and the match is not paused; any other frame clears the duck.
    const bool duck = (load_u32(rdram, r + bigrec::move_flags) & move_flag_quiet) != 0 && f.mode == pg::mode_single &&
                      load_u8(rdram, pg::match_flag_c) != 0 && load_u8(rdram, pg::match_paused) == 0;
    call(rdram, ctx, snd_req_set_duck, {duck ? 1u : 0u});
    if (load_u32(rdram, r + bigrec::link_flag) != 0) call(rdram, ctx, bigrec_snd_loop_c, {r});

    // In single mode without a ring, a new press of the next-kind button requests the next enabled
    // kind, but only when one exists (not -1) and the owned byte for that kind is nonzero.
    if (f.mode == pg::mode_single && load_u32(rdram, r + bigrec::ring) == 0) {
        const std::int32_t next = static_cast<std::int32_t>(
            call(rdram, ctx, obj_next_enabled_id, {r, load_u32(rdram, r + bigrec::cur_kind)}));
        if ((load_u32(rdram, r + bigrec::buttons_new) & next_kind_button) != 0 && next != -1 &&
            load_s8(rdram, r + bigrec::owned + static_cast<std::uint32_t>(next)) != 0)
            store_u32(rdram, r + bigrec::restored_type, static_cast<std::uint32_t>(next));
    }

    if (f.mode != pg::mode_single) regenerate(rdram, ctx, f);

    store_u32(rdram, r + bigrec::obj_flags, load_u32(rdram, r + bigrec::obj_flags) & ~obj_flag_frame);
    if (f.animate) call(rdram, ctx, obj_update_frame, {r});
    // Platform riding applies only from player state 2 upward, compared unsigned.
    if (load_u32(rdram, r + bigrec::player_state) >= 2) call(rdram, ctx, obj_ride_platform, {r, r + bigrec::obj_state});

    const float shown = load_f32(rdram, r + bigrec::float_db0);
    // float_db0 counts down the same way and is held at zero.
    if (shown > 0.0f) store_f32(rdram, r + bigrec::float_db0, held_at_zero(shown - f.frame_time));
    // Both timers are handled alike, each with its own warning threshold and sound.
    warning_timer(rdram, ctx, r + bigrec::protect_time, protect_warning, protect_warning_sound, f.frame_time);
    warning_timer(rdram, ctx, r + bigrec::glow_time, glow_warning, glow_warning_sound, f.frame_time);
}

// Acts only when the record's area has bit 0x4000 in its word at 0x48. A position outside the
// sphere whose squared radius is height_limit gets its height moved back.
void limit_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    const std::uint32_t area = call(rdram, ctx, obj_rec136, {r});
    if (area == 0 || (load_u32(rdram, area + 0x48) & 0x4000) == 0) return;
    const float x = load_f32(rdram, r + bigrec::pos), y = load_f32(rdram, r + bigrec::pos + 4),
                z = load_f32(rdram, r + bigrec::pos + 8);
    const float limit = load_f32(rdram, height_limit);
    if (!(x * x + y * y + z * z > limit)) return;
    // With a limit of 100 and x 6, y 10, z 0, the squared distance of 136 is too far, so room is
    // 64 and y becomes 8. Room is held at zero when x and z alone reach the limit, which gives a
    // height of 0.
    const float room = std::max(limit - x * x - z * z, 0.0f);
    // sqrtf takes its argument in float register 12 and returns its result in register 0.
    vexo::set_fpr_f32(ctx, 12, room);
    call(rdram, ctx, sqrtf, {});
    const float height = f32_result(ctx);
    // The sign of the old height is kept.
    store_f32(rdram, r + bigrec::pos + 4, y < 0.0f ? -height : height);
    // The clamped height is then replaced with the float result of this call, less
    // height_limit_drop.
    call(rdram, ctx, obj_kind1_word_40, {r, 0});
    store_f32(rdram, r + bigrec::pos + 4,
              static_cast<float>(static_cast<double>(f32_result(ctx)) - vexo::load_f64(rdram, height_limit_drop)));
}

// Plays the fall sound in single mode when the vertical speed passes the safe-fall line of the
// character type.
void fall_sound(std::uint8_t* rdram, MipsContext* ctx, const Frame& f) {
    const std::uint32_t r = f.record;
    const std::uint32_t type = load_u32(rdram, r + bigrec::type_rec);
    if (type == 0) return;
    float scale = load_f32(rdram, fall_base);
    const float gravity = load_f32(rdram, pg::match_gravity);
    // Gravity above the base value widens the line: the scale becomes the base plus gravity times
    // fall_gravity_scale, otherwise it is the base alone.
    if (gravity > load_f32(rdram, fall_base)) scale += gravity * load_f32(rdram, fall_gravity_scale);
    const float line =
        -((load_f32(rdram, fall_margin) + load_f32(rdram, type + type_record::kind11_safe_fall)) * scale);
    // The sound needs the stored vertical speed to be above the line while the velocity's y is
    // already below it, rather than both being past the line.
    if (!(load_f32(rdram, r + bigrec::vertical_speed) > line && load_f32(rdram, r + bigrec::vel + 4) < line)) return;
    if (f.mode != pg::mode_single) return;
    // The sound is also skipped when obj_flag_15ac reports nonzero and link_saved_value is set.
    if (call(rdram, ctx, obj_flag_15ac, {r}) != 0 && load_u32(rdram, r + bigrec::link_saved_value) != 0) return;
    call(rdram, ctx, bigrec_play_sound, {r, fall_sound_situation});
}

// Picks the body model: a fixed model in single mode, the special type's model when that type is
// held in the special mode, and otherwise the character type's model. The result is zero when the
// type record is not found.
std::uint32_t body_model(std::uint8_t* rdram, MipsContext* ctx, const Frame& f) {
    const std::uint32_t r = f.record;
    if (f.mode == pg::mode_single) return single_player_model;
    if (f.mode == pg::mode_special_type && sel_byte(rdram, f, pg::sel::holds_special) != 0) {
        const std::uint32_t body = call(rdram, ctx, find_record28, {special_type});
        return body != 0 ? load_u32(rdram, body + type_model_id) : 0;
    }
    const std::uint32_t body = call(rdram, ctx, find_record28, {load_u8(rdram, r + bigrec::char_type)});
    // Only the character-type path sets held_variant: 4 when the sel record's variant key is 0x11,
    // else 0.
    store_u8(rdram, r + bigrec::held_variant, sel_byte(rdram, f, pg::sel::variant_key) == variant_key_held_4 ? 4 : 0);
    return body != 0 ? load_u32(rdram, body + type_model_id) : 0;
}

// When no animation requests are allowed in a non-single mode, the record asks for no animation,
// with sub_mode set to -1 and word_118 to 0.
void animate_body(std::uint8_t* rdram, MipsContext* ctx, const Frame& f) {
    const std::uint32_t r = f.record;
    if (f.mode != pg::mode_single && (load_u32(rdram, pg::game_flags) & game_flag_no_requests) != 0) {
        store_u32(rdram, r + bigrec::sub_mode, 0xFFFFFFFFu);
        store_u32(rdram, r + bigrec::word_118, 0);
    }
    const std::uint32_t model = body_model(rdram, ctx, f);
    call(rdram, ctx, scene_helper_b, {pg::world_record, r, model, load_u32(rdram, r + bigrec::sub_mode)});

    const std::uint32_t requested = load_u32(rdram, r + bigrec::sub_mode);
    // A start is tried only when the requested animation differs from started_anim, which
    // after_step updates at the end of each frame.
    if (load_u32(rdram, r + bigrec::started_anim) != requested &&
        call(rdram, ctx, obj_lookup_and_start, {r, requested, 0}) == 0) {
        // If the start fails, window_animation is used while float_helper_1257 is nonzero.
        // Otherwise fallback_animation is used, but only in non-single modes and without the quiet
        // move flag.
        if (call(rdram, ctx, float_helper_1257, {}) != 0)
            call(rdram, ctx, obj_lookup_and_start, {r, window_animation, 0});
        else if (f.mode != pg::mode_single && (load_u32(rdram, r + bigrec::move_flags) & move_flag_quiet) == 0)
            call(rdram, ctx, obj_lookup_and_start, {r, fallback_animation, 0});
    }

    const auto first = static_cast<std::int32_t>(call(rdram, ctx, obj_anim_pick, {r, requested, 0xFFFFFFFFu}));
    // The second pick is given the first pick's result; low and high below are the two results
    // sorted.
    const auto second =
        static_cast<std::int32_t>(call(rdram, ctx, obj_anim_pick, {r, requested, static_cast<std::uint32_t>(first)}));
    const std::int32_t low = std::min(first, second), high = std::max(first, second);
    // byte_122 gates the change and is cleared once a start is issued. A return on the random roll
    // leaves it set for the next frame.
    if (load_s8(rdram, r + bigrec::byte_122) == 0) return;
    const std::int32_t current = load_s16(rdram, r + bigrec::anim_index);
    // When the current index is already low, a roll below restart_keep_limit starts high and a
    // higher roll keeps the current one. When the current index is not low, low is started.
    if (low == current) {
        vexo::set_fpr_f32(ctx, 12, load_f32(rdram, restart_rand_scale));
        call(rdram, ctx, math_rand_b, {});
        if (static_cast<double>(f32_result(ctx)) >= vexo::load_f64(rdram, restart_keep_limit)) return;
    }
    call(rdram, ctx, obj_start_checked, {r, static_cast<std::uint32_t>(low == current ? high : low), 0});
    store_u8(rdram, r + bigrec::byte_122, 0);
}

// Copies the position, floor triangle, word_40, heading and four orientation words to the
// companion as raw words; the position also goes to event_point.
void mirror_companion(std::uint8_t* rdram, std::uint32_t r) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t word = load_u32(rdram, r + bigrec::pos + 4 * i);
        store_u32(rdram, r + bigrec::companion_pos + 4 * i, word);
        store_u32(rdram, r + bigrec::event_point + 4 * i, word);
    }
    store_u32(rdram, r + bigrec::companion_floor_tri, load_u32(rdram, r + bigrec::floor_tri));
    store_u32(rdram, r + bigrec::companion_word_40, load_u32(rdram, r + bigrec::word_40));
    store_u32(rdram, r + bigrec::companion_heading, load_u32(rdram, r + bigrec::heading));
    for (std::uint32_t i = 0; i < 4; ++i)
        store_u32(rdram, r + bigrec::companion_orient + 4 * i, load_u32(rdram, r + bigrec::orient + 4 * i));
}

// For each of the 27 kinds that has type info, the u16 at info+2 is written to the count slot
// named by the info's first byte. A first byte of -1 skips the kind.
void refill_counts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    for (std::uint32_t kind = 0; kind < kind_count; ++kind) {
        const std::uint32_t info = call(rdram, ctx, obj_type_info, {kind});
        if (info == 0 || load_s8(rdram, info) == -1) continue;
        store_u16(rdram, r + bigrec::counts + 2 * load_u8(rdram, info), load_u16(rdram, info + 2));
    }
}

std::uint16_t decayed_hurt_level(std::uint16_t n) {
    // Levels of 8 and above lose two thirds, rounded down: 9 loses 6 and leaves 3, and 8 loses 5
    // and leaves 3. Levels 5 to 7 lose 5, so 7 leaves 2, and anything below 5 goes to 0; from 9 it
    // takes two frames to reach 0.
    if (n >= 8) return static_cast<std::uint16_t>(n - ((static_cast<std::uint64_t>(n) * hurt_third) >> 32));
    if (n >= 5) return static_cast<std::uint16_t>(n - 5);
    return 0;
}

// The item ring always runs in single mode. In the other modes it needs a positive value, no
// observing, no held special item in the item-hold or special modes, and a character type other
// than 17.
bool ring_runs(const std::uint8_t* rdram, const Frame& f) {
    if (f.mode == pg::mode_single) return true;
    const std::uint32_t r = f.record;
    if (load_s32(rdram, r + bigrec::value) <= 0 || sel_byte(rdram, f, pg::sel::observing) != 0) return false;
    if ((f.mode == pg::mode_item_hold || f.mode == pg::mode_special_type) &&
        sel_byte(rdram, f, pg::sel::holds_special) != 0)
        return false;
    return load_u8(rdram, r + bigrec::char_type) != type_without_ring;
}

// The companion model follows the current kind; a record without a kind or without the
// kind's record has no model to follow.
void companion_model(std::uint8_t* rdram, MipsContext* ctx, const Frame& f) {
    const std::uint32_t r = f.record;
    const std::int32_t kind = load_s32(rdram, r + bigrec::cur_kind);
    // Negative kinds such as -1, and kinds from 27 up, leave the companion model unchanged.
    if (kind < 0 || static_cast<std::uint32_t>(kind) >= kind_count) return;
    const std::uint32_t descriptor = load_u32(rdram, kind_descriptors + 4 * static_cast<std::uint32_t>(kind));
    const std::uint32_t kind_record = load_u32(rdram, r + companion_kind_word);
    if (descriptor == 0 || kind_record == 0) return;
    // The descriptor holds two model halfwords: the one at 0xC for single mode and the one at 0xE
    // for every other mode.
    const std::uint32_t model = load_u16(rdram, descriptor + 0xC + (f.mode != pg::mode_single ? 2 : 0));
    call(rdram, ctx, scene_helper_b,
         {pg::world_record, r + bigrec::companion, model, load_u32(rdram, kind_record + 0x10)});
}

// Order matters here: the view copies the hurt level before it decays, and started_anim is updated
// only after animate_body has compared against it.
void after_step(std::uint8_t* rdram, MipsContext* ctx, const Frame& f) {
    const std::uint32_t r = f.record;
    limit_height(rdram, ctx, r);
    fall_sound(rdram, ctx, f);
    if (f.animate)
        animate_body(rdram, ctx, f);
    else
        call(rdram, ctx, obj_turn_step, {r});
    mirror_companion(rdram, r);

    const std::uint32_t flags = load_u32(rdram, pg::game_flags);
    // The kind setup runs once per record, guarded by kinds_latch, and only in single mode; the
    // count refill runs on every frame that has its flag set.
    if ((flags & game_flag_count_refill) != 0) refill_counts(rdram, ctx, r);
    if (f.mode == pg::mode_single && (flags & game_flag_kinds_init) != 0 && load_u8(rdram, r + kinds_latch) == 0) {
        call(rdram, ctx, bigrec_kinds_init, {r});
        store_u8(rdram, r + kinds_latch, 1);
    }
    if (const std::uint32_t view = load_u32(rdram, r + bigrec::view); view != 0) {
        store_u32(rdram, view + view_link_flag, load_u32(rdram, r + bigrec::link_flag));
        // The view receives this frame's hurt level before the decay below lowers it.
        store_u16(rdram, view + view_hurt_level, load_u16(rdram, r + bigrec::capped_value));
    }
    store_u16(rdram, r + bigrec::capped_value, decayed_hurt_level(load_u16(rdram, r + bigrec::capped_value)));
    if (ring_runs(rdram, f)) call(rdram, ctx, ring_update, {r + bigrec::ring, r});
    // The pad's position words follow the record's position after the step.
    if (const std::uint32_t pad = load_u32(rdram, r + bigrec::pad); pad != 0)
        for (std::uint32_t i = 0; i < 3; ++i)
            store_u32(rdram, pad + pg::pad::position + 4 * i, load_u32(rdram, r + bigrec::pos + 4 * i));
    companion_model(rdram, ctx, f);
    // started_anim takes the requested animation unless obj_flag_anim_kept is set, so the next
    // frame's animate_body compares against it.
    if ((load_u32(rdram, r + bigrec::obj_flags) & obj_flag_anim_kept) == 0)
        store_u32(rdram, r + bigrec::started_anim, load_u32(rdram, r + bigrec::sub_mode));
    // At or below floor_limit, a living record is marked for respawn and hit with
    // below_floor_amount and below_floor_death, passing its companion as well.
    if (load_f32(rdram, r + bigrec::pos + 4) <= load_f32(rdram, floor_limit) &&
        load_s32(rdram, r + bigrec::value) > 0) {
        store_u8(rdram, r + bigrec::respawn_byte, 1);
        call(rdram, ctx, bigrec_hit_apply, {r, r + bigrec::companion, below_floor_amount, 0, below_floor_death, 0, 0});
    }
}

}  // namespace

// Entry point, given the player record in the first argument.
GAME_FUNCTION(player_update) {
    // Zero-initialised, so link_bits starts empty every frame.
    Frame f{};
    f.record = vexo::arg_u32(ctx, 0);
    f.sel = load_u32(rdram, f.record + bigrec::sel);
    f.mode = load_s32(rdram, pg::mode_word);
    f.frame_time = load_f32(rdram, pg::frame_time);
    f.animate = load_s32(rdram, f.record + bigrec::view_mode) == 2 || call(rdram, ctx, float_helper_1257, {}) != 0 ||
                f.mode != pg::mode_single;

    before_step(rdram, ctx, f);

    // Whatever the step writes into the input block and the frame time lasts only for it.
    std::array<std::uint32_t, bigrec::input_size / 4> input{};
    // Copies the input block word by word before the step.
    for (std::uint32_t i = 0; i < input.size(); ++i) input[i] = load_u32(rdram, f.record + bigrec::input + 4 * i);
    // The step is skipped when the frame time is zero or negative; the input block and the frame
    // time are written back either way.
    if (f.frame_time > 0.0f) pg::update_step(rdram, ctx, f.record, f.link_bits);
    for (std::uint32_t i = 0; i < input.size(); ++i) store_u32(rdram, f.record + bigrec::input + 4 * i, input[i]);
    // The global frame time is set back to the value read at the start, whatever the step left
    // there.
    store_f32(rdram, pg::frame_time, f.frame_time);

    after_step(rdram, ctx, f);
}

}  // namespace game
