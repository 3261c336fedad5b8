// The per-frame update of a computer-player record: the stuck check, the skill rescale by
// standing, the kind-21 clock, the alternating random timers, the aim toward the target
// point, and then the per-frame function of the current state.

#include <algorithm>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/player_slot_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "player_globals.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_f32;
using vexo::store_u16;
using vexo::store_u32;

// Game words.
constexpr std::uint32_t frame_counter = 0x80104E70;  // u32
// objb_stuck_check_reset uses this only when it is above 0; 0, a negative value or NaN falls back
// to stuck_divisor_default.
constexpr std::uint32_t stuck_divisor = 0x80124EC8;  // f32 setting dividing the stuck limits
// Group g is read at group_scores + 4 x (g - 1), so group 1 is the first word.
constexpr std::uint32_t group_scores = 0x80124F94;   // s32 per group number, from group 1
constexpr std::int32_t world_state_no_stuck = 3;     // the stuck check neither re-finds nor jumps
// In this mode the lead is divided by 30 before capping; a lead of 95 becomes 3.
constexpr std::int32_t mode_score_in_thirties = 4;   // standing leads count in steps of 30
constexpr std::int32_t mode_special_type = 5;

// Cartridge constants (f32 unless marked).
constexpr std::uint32_t stuck_distance_sq = 0x800FC8B8;
constexpr std::uint32_t stuck_divisor_default = 0x800FC8C0;
constexpr std::uint32_t stuck_jump_numerator = 0x800FC8C4;
constexpr std::uint32_t stuck_renode_numerator = 0x800FC8C8;
constexpr std::uint32_t skill_step = 0x800FC784;
constexpr std::uint32_t skill_top = 0x800FC788;
constexpr std::uint32_t skill_offset = 0x800FC790;  // f64
constexpr std::uint32_t skill_floor = 0x800FC798;
constexpr std::uint32_t timer_b_low = 0x800FC7A0;
constexpr std::uint32_t timer_b_high = 0x800FC7A4;
constexpr std::uint32_t timer_b_base = 0x800FC7A8;
constexpr std::uint32_t timer_b_scale = 0x800FC7AC;
constexpr std::uint32_t timer_a_low = 0x800FC7B0;
constexpr std::uint32_t timer_a_high = 0x800FC7B4;
constexpr std::uint32_t timer_a_base = 0x800FC7B8;
constexpr std::uint32_t timer_a_scale = 0x800FC7BC;
constexpr std::uint32_t timer_b_restart = 0x800FC7C0;
constexpr std::uint32_t aim_height_scale = 0x800FC8A4;
constexpr std::uint32_t aim_height_special = 0x800FC8A8;
constexpr std::uint32_t aim_straight_down = 0x800FC8AC;
constexpr std::uint32_t aim_straight_up = 0x800FC8B0;
constexpr std::uint32_t aim_angle_scale = 0x800FC8B4;

// Numbers the code builds.
constexpr std::int16_t check_period = 7;
// objb_skill_by_standing runs when frame_counter mod 30 equals the slot's player index. Each index
// below 30 thus rescales once every 30 frames, on its own frame.
constexpr std::uint32_t rescale_period = 30;
constexpr std::int32_t lead_step = 30;
// The lead is clamped to 0..5 before it scales skill.
constexpr std::int32_t lead_cap = 5;
constexpr std::int32_t kind_with_clock = 21;
// Each frame the owner is in this state, the word at owner + owner_counter goes up by one.
constexpr std::int32_t owner_state_counted = 18;
constexpr std::int32_t state_at_goal = 9;
constexpr std::int32_t link_step_restart = 1;
// ORed into the owner's buttons_new while the stuck count is at or past the jump limit.
constexpr std::uint32_t stuck_jump_button = 0x10;
constexpr std::uint32_t view_eye_height = 0x12C;  // f32 of the view record
constexpr std::uint32_t owner_counter = 0x15F4;   // s32 of the player record

constexpr std::uint32_t s32_bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

float random_between(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    // The bounds go in f12 and f14, and the result is read from f0 after util_float_helper
    // returns.
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, util_float_helper, {});
    return vexo::fpr_f32(ctx, 0);
}

float c32(const std::uint8_t* rdram, std::uint32_t address) { return load_f32(rdram, address); }

// The y of the point the player record's transform is built around.
float transform_origin_y(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    // A stack area the size of a vector receives x, y, z from bigrec_get_translation. The y at
    // offset 4 is read before the frame is released when it goes out of scope.
    abi::StackFrame frame(ctx, math::vec3_bytes);
    abi::call(rdram, ctx, bigrec_get_translation, {player, frame.at(0)});
    return load_f32(rdram, frame.at(4));
}

// The target's eye above its position: from its transform when the computer drives it, else
// from its view record. A target without a player record or a view has no height to add.
float target_eye_height(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    if (t == 0) return 0.0f;
    const float y = load_f32(rdram, t + bigrec::pos + 4);
    // A computer-driven target's eye height is its transform y minus its position y.
    if (load_u32(rdram, t + bigrec::ai_driven) != 0) return transform_origin_y(rdram, ctx, t) - y;
    const std::uint32_t view = load_u32(rdram, t + bigrec::view);
    return view != 0 ? load_f32(rdram, view + view_eye_height) - y : 0.0f;
}

std::int32_t group_score(const std::uint8_t* rdram, std::uint32_t group) {
    return load_s32(rdram, group_scores + 4 * (group - 1));
}

void run_timers(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, float frame_time) {
    // a and b take turns, so at most one is positive at a time.
    const float skill = load_f32(rdram, r + objb::skill);
    const float a = load_f32(rdram, r + objb::timer_a);
    const float b = load_f32(rdram, r + objb::timer_b);
    // While a is positive it counts down and b is held at 0. When a goes below 0, b is loaded with
    // timer_b_scale x (timer_b_base + skill x random). For example, a = 0.05 with a frame time of
    // 0.1 stores -0.05 and loads b, and the next frame takes the b branch.
    if (a > 0.0f) {
        const float left = a - frame_time;
        store_f32(rdram, r + objb::timer_a, left);
        store_f32(rdram, r + objb::timer_b, 0.0f);
        if (left < 0.0f) {
            const float random = random_between(rdram, ctx, c32(rdram, timer_b_low), c32(rdram, timer_b_high));
            store_f32(rdram, r + objb::timer_b,
                      c32(rdram, timer_b_scale) * (c32(rdram, timer_b_base) + skill * random));
        }
    } else if (b > 0.0f) {
        const float left = b - frame_time;
        store_f32(rdram, r + objb::timer_b, left);
        store_f32(rdram, r + objb::timer_a, 0.0f);
        if (left < 0.0f) {
            const float random = random_between(rdram, ctx, c32(rdram, timer_a_low), c32(rdram, timer_a_high));
            store_f32(rdram, r + objb::timer_a,
                      c32(rdram, timer_a_scale) * (c32(rdram, timer_a_base) - skill * random));
        }
    } else {
        store_u32(rdram, r + objb::timer_b, load_u32(rdram, timer_b_restart));
    }
}

void run_kind21_clock(std::uint8_t* rdram, std::uint32_t r, std::uint32_t owner, float frame_time) {
    // A positive time counts seconds holding kind 21, a negative one counts seconds without it.
    // Switching first snaps the sign back to 0; for example, -0.3 becomes 0 + frame_time once kind
    // 21 is held.
    float t = load_f32(rdram, r + objb::kind21_time);
    if (load_s32(rdram, owner + bigrec::cur_kind) == kind_with_clock) {
        if (t < 0.0f) t = 0.0f;
        t += frame_time;
    } else {
        if (t > 0.0f) t = 0.0f;
        t -= frame_time;
    }
    store_f32(rdram, r + objb::kind21_time, t);
}

// An update needs all of these: a computer-driven owner, a slot not out of the match (or no slot),
// a positive value word, and a path graph with at least one node.
bool may_update(const std::uint8_t* rdram, std::uint32_t owner) {
    if (load_u32(rdram, owner + bigrec::ai_driven) == 0) return false;
    const std::uint32_t sel = load_u32(rdram, owner + bigrec::sel);
    if (sel != 0 && load_u8(rdram, sel + player_slot::out_of_match) != 0) return false;
    if (load_s32(rdram, owner + bigrec::value) <= 0) return false;
    return load_s32(rdram, nav_graph::holder + nav_graph::node_count) > 0;
}

}  // namespace

// a0 record: one frame of the computer player, skipped while its owner is not driven,
// suspended or down, or while the level has no path graph.
GAME_FUNCTION(objb_frame_update) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = load_u32(rdram, r + objb::owner);
    if (!may_update(rdram, owner)) return;
    const float frame_time = load_f32(rdram, player::frame_time);

    // A prev_node of -1 restarts the stuck check instead of counting it.
    if (load_s32(rdram, r + objb::prev_node) == -1)
        abi::call(rdram, ctx, objb_stuck_check_reset, {r});
    else
        abi::call(rdram, ctx, objb_stuck_check, {r});

    // Without a selection record the skill is never rescaled here.
    const std::uint32_t sel = load_u32(rdram, owner + bigrec::sel);
    if (sel != 0 && load_u32(rdram, frame_counter) % rescale_period == load_u8(rdram, sel + player_slot::player_index))
        abi::call(rdram, ctx, objb_skill_by_standing, {r});

    run_kind21_clock(rdram, r, owner, frame_time);
    run_timers(rdram, ctx, r, frame_time);
    // Runs before the state's per-frame function, so that function sees this frame's aim_elev and
    // target_dist.
    abi::call(rdram, ctx, objb_target_measure, {r});

    if (const std::uint32_t entry = load_u32(rdram, r + objb::cur_entry); entry != 0) {
        const std::uint32_t per_frame = load_u32(rdram, entry + objb::state_table::entry_per_frame);
        // The state table entry supplies the function by address; it is called with the owner and
        // 0. A null entry or null function is skipped.
        if (per_frame != 0) abi::call_at(rdram, ctx, per_frame, {owner, 0});
    }
    // The aggressor timer stops at 0 and never goes negative.
    if (const std::int32_t left = load_s32(rdram, r + objb::aggressor_timer); left > 0)
        store_u32(rdram, r + objb::aggressor_timer, s32_bits(left - 1));
    if (load_s32(rdram, owner + bigrec::player_state) == owner_state_counted) {
        store_u32(rdram, owner + owner_counter, load_u32(rdram, owner + owner_counter) + 1);
        abi::call(rdram, ctx, objb_noop, {});
    }
}

// a0 record: the check restarts from the owner's position, its limits taken from the setting.
GAME_FUNCTION(objb_stuck_check_reset) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    float divisor = load_f32(rdram, stuck_divisor);
    // The negated comparison sends NaN to the default too.
    if (!(divisor > 0.0f)) divisor = c32(rdram, stuck_divisor_default);
    const std::uint32_t owner = load_u32(rdram, r + objb::owner);
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u32(rdram, r + objb::check_pos + 4 * i, load_u32(rdram, owner + bigrec::pos + 4 * i));
    const auto limit = [&](std::uint32_t numerator) {
        // Each limit is the numerator divided by the divisor, truncated and kept as 16 bits. For
        // example, 60 / 2 allows 30 checks.
        return static_cast<std::uint16_t>(abi::truncate_to_s32(c32(rdram, numerator) / divisor));
    };
    store_u16(rdram, r + objb::stuck_jump_at, limit(stuck_jump_numerator));
    store_u16(rdram, r + objb::stuck_renode_at, limit(stuck_renode_numerator));
    store_u16(rdram, r + objb::stuck_count, 0);
    abi::call(rdram, ctx, objb_check_countdown_reset, {r});
}

// a0 record: every 7th frame, a count of checks without movement; the node is searched
// again and the jump button pressed when the count reaches their limits.
GAME_FUNCTION(objb_stuck_check) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The countdown starts at 7, and the body below runs on the frame it falls from 1 to 0, once
    // every 7 frames.
    const auto countdown = static_cast<std::int16_t>(load_s16(rdram, r + objb::check_countdown) - 1);
    store_u16(rdram, r + objb::check_countdown, static_cast<std::uint16_t>(countdown));
    if (countdown > 0) return;

    // Standing at the goal node in state 9, or a link_step of 1, restarts the check, so waiting
    // there never counts as stuck.
    const bool at_goal = load_s32(rdram, r + objb::state_id) == state_at_goal &&
                         load_s32(rdram, r + objb::cur_node) == load_s32(rdram, r + objb::goal_node);
    if (at_goal || load_s32(rdram, r + objb::link_step) == link_step_restart) {
        abi::call(rdram, ctx, objb_stuck_check_reset, {r});
        return;
    }
    const std::uint32_t owner = load_u32(rdram, r + objb::owner);
    abi::call(rdram, ctx, math_vec3_dist_sq, {owner + bigrec::pos, r + objb::check_pos});
    // Moving farther than the squared limit, or a NaN distance, restarts the check from the new
    // position.
    if (!(vexo::fpr_f32(ctx, 0) <= c32(rdram, stuck_distance_sq))) {
        abi::call(rdram, ctx, objb_stuck_check_reset, {r});
        return;
    }

    // In world state 3 the count still rises, but the owner neither re-finds a node nor jumps.
    const bool reacts = load_s32(rdram, player::world_state) != world_state_no_stuck;
    const auto count = static_cast<std::int16_t>(load_s16(rdram, r + objb::stuck_count) + 1);
    store_u16(rdram, r + objb::stuck_count, static_cast<std::uint16_t>(count));
    // A re-find calls reset, which zeroes the count, so the jump test just below then reads 0.
    if (reacts && count >= load_s16(rdram, r + objb::stuck_renode_at)) {
        const std::uint32_t node =
            abi::call(rdram, ctx, objb_nearest_node_below, {nav_graph::holder, owner + bigrec::pos});
        store_u32(rdram, r + objb::cur_node, node);
        abi::call(rdram, ctx, objb_stuck_check_reset, {r});
    }
    if (reacts && load_s16(rdram, r + objb::stuck_count) >= load_s16(rdram, r + objb::stuck_jump_at))
        store_u32(rdram, owner + bigrec::buttons_new, load_u32(rdram, owner + bigrec::buttons_new) | stuck_jump_button);
    // After a reset this stores 7 a second time; the value is the same either way.
    abi::call(rdram, ctx, objb_check_countdown_reset, {r});
}

// a0 record: v0 = 7, the frames to the next stuck check.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_check_countdown_reset) {
    store_u16(rdram, vexo::arg_u32(ctx, 0) + objb::check_countdown, static_cast<std::uint16_t>(check_period));
    vexo::return_s32(ctx, check_period);
}

// a0 record: v0 1 once the stuck count has reached the jump limit.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_stuck_jump_due) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, load_s16(rdram, r + objb::stuck_count) >= load_s16(rdram, r + objb::stuck_jump_at) ? 1 : 0);
}

// a0 record: v0 1 once the stuck count has reached the re-find limit.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_stuck_renode_due) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, load_s16(rdram, r + objb::stuck_count) >= load_s16(rdram, r + objb::stuck_renode_at) ? 1 : 0);
}

// a0 record: skill = the selection record's base skill, lowered while the owner's group leads
// every other active group.
GAME_FUNCTION(objb_skill_by_standing) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t sel = load_u32(rdram, load_u32(rdram, r + objb::owner) + bigrec::sel);
    if (sel == 0) return;
    // Each run starts again from the base skill, so reductions never build on each other.
    float skill = load_f32(rdram, sel + player_slot::base_skill);
    const std::uint32_t group = load_u8(rdram, sel + player_slot::second_group);
    const std::int32_t own = group_score(rdram, group);

    bool same_group = false;
    bool not_leading = false;
    bool have_lower = false;
    std::int32_t best_lower = 0;
    // Any controlled slot in the owner's group, which can include the owner's own slot, sets
    // same_group and blocks the reduction. Any other group scoring at least as much does the same.
    // The closest lower score is kept as best_lower.
    for (std::uint32_t k = 0; k < player_slot::count; ++k) {
        const std::uint32_t slot = player_slot::at(k);
        if (load_u8(rdram, slot + player_slot::controlled) == 0) continue;
        const std::uint32_t other = load_u8(rdram, slot + player_slot::second_group);
        const std::int32_t score = group_score(rdram, other);
        if (other == group) {
            same_group = true;
        } else if (score >= own) {
            not_leading = true;
        } else if (!have_lower || score > best_lower) {
            have_lower = true;
            best_lower = score;
        }
    }
    if (!same_group && !not_leading && have_lower) {
        std::int32_t lead =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(own) - static_cast<std::uint32_t>(best_lower));
        if (load_s32(rdram, player::mode_word) == mode_score_in_thirties)
            lead = abi::div_s32_unguarded(lead, lead_step).quotient;
        const std::int32_t m = std::clamp(lead, 0, lead_cap);
        const float top = c32(rdram, skill_top);
        // Traced: own 250, best lower 160 in the thirties mode gives lead 3. With top 1, step 0.1
        // and offset 0, the factor is 0.7 after clamping to floor..top, and skill becomes base x
        // 0.7. The offset is added in double.
        float factor = static_cast<float>(static_cast<double>(top - static_cast<float>(m) * c32(rdram, skill_step)) +
                                          load_f64(rdram, skill_offset));
        if (factor < c32(rdram, skill_floor)) factor = c32(rdram, skill_floor);
        if (factor > top) factor = top;
        skill *= factor;
    }
    store_f32(rdram, r + objb::skill, skill);
}

// a0 record: the elevation from the owner's eye to the target's eye at the target point,
// and the distance to that point.
GAME_FUNCTION(objb_target_measure) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = load_u32(rdram, r + objb::target);
    float elevation = 0.0f;
    if (target != 0) {
        const std::uint32_t owner = load_u32(rdram, r + objb::owner);
        const Vec3 p = math::load_vec3(rdram, owner + bigrec::pos);
        // The owner's eye height is its transform origin y minus its position y.
        const float own_eye = transform_origin_y(rdram, ctx, owner) - p.y;

        const std::uint32_t t = load_u32(rdram, target + bigrec::self);
        // When the target record has no player record, target_eye_height returns 0, so only the
        // point's own height counts.
        float aim_height = c32(rdram, aim_height_scale) * target_eye_height(rdram, ctx, t);
        if (load_s32(rdram, player::mode_word) == mode_special_type && t != 0) {
            const std::uint32_t t_sel = load_u32(rdram, t + bigrec::sel);
            if (t_sel != 0 && load_u8(rdram, t_sel + player::sel::holds_special) != 0)
                aim_height *= c32(rdram, aim_height_special);
        }

        const Vec3 point = math::load_vec3(rdram, r + objb::target_point);
        const Vec3 d{point.x - p.x, point.y - p.y, point.z - p.z};
        // The distance is measured from the owner's position to the target point, not to the
        // target itself.
        store_f32(rdram, r + objb::target_dist, math::call_sqrtf(rdram, ctx, d.x * d.x + d.y * d.y + d.z * d.z));
        const float horizontal = math::call_sqrtf(rdram, ctx, d.x * d.x + d.z * d.z);
        // The rise is the point's height above the owner plus the difference between the scaled
        // target eye and the owner's eye.
        const float rise = d.y + (aim_height - own_eye);
        if (horizontal != 0.0f) {
            vexo::set_fpr_f32(ctx, 12, rise);
            vexo::set_fpr_f32(ctx, 14, horizontal);
            abi::call(rdram, ctx, math_fatan2, {});
            elevation = vexo::fpr_f32(ctx, 0) * c32(rdram, aim_angle_scale);
        } else {
            // With no horizontal distance, fatan2 is not called. A rise of exactly 0 takes the
            // straight-up constant.
            elevation = c32(rdram, rise < 0.0f ? aim_straight_down : aim_straight_up);
        }
    }
    // With no target, both elevations are 0, but target_dist keeps its last value.
    store_f32(rdram, r + objb::aim_elev, elevation);
    store_f32(rdram, r + objb::aim_elev_copy, elevation);
}

}  // namespace game
