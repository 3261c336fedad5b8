// The computer player's enemy scan and target pick: the enemy players of the level fill six
// candidate slots with a distance that awareness rules shrink or grow, and the target is
// kept, replaced or dropped by the candidates, the provoker and the state.

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/play_modes.hpp"
#include "../world/player_slot_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t player_list = 0x80164770;
// The scan asks the list for entries 0 to 3 only, so at most four candidate slots are ever filled
// in one pass.
constexpr std::uint32_t list_players = 4;
// Six slots are cleared and counted, but with four list entries the slots from index 4 on stay at
// their cleared values after a scan.
constexpr std::uint32_t cand_slots = 6;

// A candidate without these bits is skipped by nearest_qualifying, and a provoker without them is
// ignored by objb_step_pick_target.
constexpr std::uint32_t player_like = 0x300000;  // bits of an object's +0x114
constexpr std::int32_t mode_special_type = 5;
constexpr std::int32_t state_chasing = 1;
// While the record is in this state the scan adds nobody, and objb_step_pick_target keeps a live
// target unchanged.
constexpr std::int32_t state_attacking = 2;
// An aggressor counts for the first 50 of its 500 frames whatever the bands say.
constexpr std::int32_t aggressor_fresh = 451;

// Cartridge constants.
constexpr std::uint32_t chase_give_up_sq = 0x800FCAF0;
// These start values only seed the search: the first qualifying candidate replaces them whatever
// their size.
constexpr std::uint32_t first_best_start = 0x800FCAF4;
constexpr std::uint32_t second_best_start = 0x800FCAF8;
// Read as a double and applied in double arithmetic by objb_cand_best.
constexpr std::uint32_t group_ratio = 0x800FCB00;  // f64
// Compared with a plain distance from math_vec3_dist, not a squared one.
constexpr std::uint32_t goal_reached_dist = 0x800FCBF0;
// Each range is multiplied by the skill factor and then compared with a squared distance.
constexpr std::uint32_t band_range[3] = {0x800FCC00, 0x800FCC04, 0x800FCC08};
constexpr std::uint32_t band_angle[2] = {0x800FCC0C, 0x800FCC10};
// Band 0 has no entry because its distance is never scaled; band b uses entry b - 1.
constexpr std::uint32_t band_scale[2] = {0x800FCC14, 0x800FCC18};  // bands 1 and 2
constexpr std::uint32_t special_holder_scale = 0x800FCC1C;
constexpr std::uint32_t human_scale = 0x800FCC20;
constexpr std::uint32_t aggressor_band_scale[2] = {0x800FCC24, 0x800FCC28};  // bands 1 and 2
constexpr std::uint32_t aggressor_skill_top = 0x800FCC2C;
constexpr std::uint32_t aggressor_skill_scale = 0x800FCC30;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return load_u32(rdram, record + field);
}

// Slot words hold the list entries stored by the scan, 4 bytes apart.
std::uint32_t cand_at(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t slot) {
    return word(rdram, record, objb::cand + 4 * slot);
}

// Reads through the player's sel pointer, so the player must have one.
std::uint8_t selection_byte(const std::uint8_t* rdram, std::uint32_t player, std::uint32_t field) {
    return vexo::load_u8(rdram, word(rdram, player, bigrec::sel) + field);
}

std::int32_t node_of(const std::uint8_t* rdram, std::uint32_t player) {
    return load_s32(rdram, word(rdram, player, bigrec::ai) + objb::cur_node);
}

// Floating-point results come back in register f0.
float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    abi::call(rdram, ctx, function, args);
    return vexo::fpr_f32(ctx, 0);
}

float squared_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    return call_f0(rdram, ctx, math_vec3_dist_sq, {a, b});
}

// Every scaling of a candidate's distance goes through a float and back to a whole number.
void scale_distance(std::uint8_t* rdram, std::uint32_t record, std::uint32_t slot, float factor) {
    // The stored squared distance is turned into a float, multiplied and truncated back, so 1001
    // scaled by 0.5 becomes 500. Successive scalings each truncate again.
    const std::uint32_t at = record + objb::cand_dist + 4 * slot;
    store_u32(rdram, at,
              static_cast<std::uint32_t>(abi::truncate_to_s32(static_cast<float>(load_s32(rdram, at)) * factor)));
}

// Node numbers come from the players' computer-player records, where -1 means none. A number
// outside the level's graph names no node: it sees no node, is never reached, and never
// indexes the node array or the sight table.
bool graph_node(const std::uint8_t* rdram, std::int32_t n) {
    // The node count is read from the level's graph holder on every call.
    return n >= 0 && n < load_s32(rdram, nav_graph::holder + nav_graph::node_count);
}

// The point stored is the position of the record passed in.
void copy_target_point(std::uint8_t* rdram, std::uint32_t record, std::uint32_t player) {
    math::store_vec3(rdram, record + objb::target_point, math::load_vec3(rdram, player + bigrec::pos));
}

// The qualifying candidate nearest to the owner; the first one is always taken and later
// equal distances do not replace it.
std::int32_t nearest_qualifying(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t selection_flag,
                                std::uint32_t start) {
    // A candidate is kept while best still equals the start value. For example, distances 900 then
    // 400 pick 900 first and then 400. With no qualifying candidate the result is -1.
    const float start_value = load_f32(rdram, start);
    float best = start_value;
    std::int32_t slot = -1;
    const std::int32_t count = load_s32(rdram, record + objb::cand_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t c = cand_at(rdram, record, static_cast<std::uint32_t>(i));
        if ((word(rdram, c, bigrec::obj_flags) & player_like) == 0) continue;
        if (load_s32(rdram, record + objb::cand_aware + 4 * static_cast<std::uint32_t>(i)) == 0) continue;
        // The flag is checked on the candidate's self record, which selects the player group being
        // searched.
        if (selection_byte(rdram, word(rdram, c, bigrec::self), selection_flag) == 0) continue;
        const float d =
            static_cast<float>(load_s32(rdram, record + objb::cand_dist + 4 * static_cast<std::uint32_t>(i)));
        if (d < best || best == start_value) {
            best = d;
            slot = i;
        }
    }
    return slot;
}

}  // namespace

// a0 computer-player record: fills the candidate slots with the enemy players; v0 1.
GAME_FUNCTION(objb_step_scan_enemies) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = word(rdram, record, objb::owner);
    // A cleared distance stores all bits set, which reads back as -1 through load_s32.
    for (std::uint32_t i = 0; i < cand_slots; ++i) {
        store_u32(rdram, record + objb::cand + 4 * i, 0);
        store_u32(rdram, record + objb::cand_aware + 4 * i, 0);
        store_u32(rdram, record + objb::cand_dist + 4 * i, static_cast<std::uint32_t>(-1));
    }
    std::uint32_t k = 0;
    // A locked goal leaves the count at 0, so every later count and search finds nothing.
    if (load_s32(rdram, record + objb::goal_locked) == 0) {
        for (std::uint32_t n = 0; n < list_players; ++n) {
            const std::uint32_t p = abi::call(rdram, ctx, bigrec_list_nth, {player_list, n});
            // The state test does not depend on n, so in the attacking state every entry is
            // skipped.
            if (p == 0 || p == owner || load_s32(rdram, record + objb::state_id) == state_attacking) continue;
            if (selection_byte(rdram, p, player_slot::group) == selection_byte(rdram, owner, player_slot::group))
                continue;
            // Players with no value left, or with glow time still running, are not candidates.
            if (load_s32(rdram, p + bigrec::value) <= 0 || load_f32(rdram, p + bigrec::glow_time) > 0.0f) continue;
            store_u32(rdram, record + objb::cand + 4 * k, p);
            store_u32(rdram, record + objb::cand_dist + 4 * k,
                      static_cast<std::uint32_t>(
                          abi::truncate_to_s32(squared_distance(rdram, ctx, owner + bigrec::pos, p + bigrec::pos))));
            // The player and distance must already be in slot k, because objb_cand_aware reads
            // them and may rescale the distance in place.
            store_u32(rdram, record + objb::cand_aware + 4 * k, abi::call(rdram, ctx, objb_cand_aware, {record, k}));
            ++k;
        }
    }
    store_u32(rdram, record + objb::cand_count, k);
    vexo::return_s32(ctx, 1);
}

// a0 record, a1 slot: v0 1 when the owner notices that candidate. The band of the angle
// from the owner's heading sets the range and the scaling of the candidate's distance.
GAME_FUNCTION(objb_cand_aware) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t owner = word(rdram, record, objb::owner);
    // Awareness works on the candidate's self record, not on the slot word itself.
    const std::uint32_t player = word(rdram, cand_at(rdram, record, slot), bigrec::self);

    const float skill = call_f0(rdram, ctx, objb_skill_param_34, {record});
    float range[3];
    for (int b = 0; b < 3; ++b) range[b] = skill * load_f32(rdram, band_range[b]);
    const math::Vec3 at = math::load_vec3(rdram, player + bigrec::pos);
    // The absolute angle treats left and right of the heading alike.
    const float angle = std::fabs(
        call_f0(rdram, ctx, obj_angle_to_point, {owner, math::bits(at.x), math::bits(at.y), math::bits(at.z)}));
    const float d = static_cast<float>(load_s32(rdram, record + objb::cand_dist + 4 * slot));

    // For example, an angle at or below the first limit gives band 0, an angle between the two
    // limits gives band 1, and anything wider gives band 2.
    int band = 2;
    if (angle <= load_f32(rdram, band_angle[0]))
        band = 0;
    else if (angle <= load_f32(rdram, band_angle[1]))
        band = 1;
    // Only the band's range decides the first test, using the unscaled distance.
    const bool aware = d < range[band];
    if (aware) {
        if (band != 0) scale_distance(rdram, record, slot, load_f32(rdram, band_scale[band - 1]));
        // The scalings stack: a candidate that qualifies for several has its distance multiplied
        // by each factor in turn.
        if (load_s32(rdram, play_mode::multiplayer) == mode_special_type &&
            selection_byte(rdram, player, player_slot::pending_retype) != 0)
            scale_distance(rdram, record, slot, load_f32(rdram, special_holder_scale));
        if (load_s32(rdram, player + bigrec::ai_driven) == 0)
            scale_distance(rdram, record, slot, load_f32(rdram, human_scale));
        const std::int32_t own_node = load_s32(rdram, record + objb::cur_node);
        const std::int32_t their_node = node_of(rdram, player);
        // Being within range is not enough. Both nodes must lie in the graph and the sight table
        // must link them, or the check falls through to the aggressor test.
        if (graph_node(rdram, own_node) && graph_node(rdram, their_node) &&
            abi::call(rdram, ctx, objb_table_byte,
                      {nav_graph::holder, static_cast<std::uint32_t>(own_node),
                       static_cast<std::uint32_t>(their_node)}) != 0) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    // The player that just hit the owner is noticed even out of its bands and sight.
    const float dist = static_cast<float>(load_s32(rdram, record + objb::cand_dist + 4 * slot));
    if (word(rdram, record, objb::aggressor) == player &&
        load_s32(rdram, record + objb::aggressor_timer) >= aggressor_fresh && dist < 2.0f * range[0]) {
        if (band != 0) scale_distance(rdram, record, slot, load_f32(rdram, aggressor_band_scale[band - 1]));
        const float q = call_f0(rdram, ctx, objb_skill_param_2c, {record});
        const float scale = load_f32(rdram, aggressor_skill_scale);
        // The factor equals scale times (top - q + 1). For example, with top 1 and q 0.5 it is 1.5
        // times scale.
        scale_distance(rdram, record, slot, (load_f32(rdram, aggressor_skill_top) - q) * scale + scale);
        vexo::return_s32(ctx, 1);
        return;
    }
    // A candidate that fails both tests keeps any scaling already applied to its distance.
    vexo::return_s32(ctx, 0);
}

// a0 record: v0 the number of aware candidates.
GAME_FUNCTION(objb_cand_count) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    std::int32_t n = 0;
    // Only slots with both a player and a nonzero aware word are counted, across all six slots.
    if (load_s32(rdram, record + objb::cand_count) != 0)
        for (std::uint32_t i = 0; i < cand_slots; ++i)
            if (cand_at(rdram, record, i) != 0 && load_s32(rdram, record + objb::cand_aware + 4 * i) != 0) ++n;
    vexo::return_s32(ctx, n);
}

// a0 record: v0 1 when the provoker is among the aware candidates.
GAME_FUNCTION(objb_cand_has_provoker) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t provoker = word(rdram, record, objb::provoker);
    std::int32_t found = 0;
    // The search stops at the first aware slot holding the provoker; a zero provoker is never
    // found.
    if (provoker != 0)
        for (std::uint32_t i = 0; i < cand_slots && found == 0; ++i)
            if (cand_at(rdram, record, i) == provoker && load_s32(rdram, record + objb::cand_aware + 4 * i) != 0)
                found = 1;
    vexo::return_s32(ctx, found);
}

// a0 record: v0 the candidate slot to attack, or -1.
GAME_FUNCTION(objb_cand_best) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = word(rdram, record, objb::owner);
    const std::int32_t first = nearest_qualifying(rdram, record, player_slot::controlled, first_best_start);
    const std::int32_t second = nearest_qualifying(rdram, record, player_slot::computer, second_best_start);

    // While all four conditions hold, only the first group is considered, and the result may be -1
    // even when the second group has a candidate.
    if (load_f32(rdram, record + objb::timer_b) > 0.0f &&
        selection_byte(rdram, owner, player_slot::pending_retype) == 0 &&
        abi::call(rdram, ctx, rec264_none_open, {}) == 0 &&
        static_cast<std::int32_t>(abi::call(rdram, ctx, rec264_count_active, {})) > 0) {
        vexo::return_s32(ctx, first);
        return;
    }
    std::int32_t best = first;
    if (first == -1) {
        best = second;
    } else if (second != -1) {
        const double d1 = load_s32(rdram, record + objb::cand_dist + 4 * static_cast<std::uint32_t>(first));
        const double d2 = load_s32(rdram, record + objb::cand_dist + 4 * static_cast<std::uint32_t>(second));
        // The first group wins unless the second's distance times the ratio is below the first's.
        // For example, with ratio 0.5 and d1 800, a d2 of 1000 gives 500 and picks the second,
        // while a d2 of 2000 gives 1000 and keeps the first.
        best = d2 * vexo::load_f64(rdram, group_ratio) >= d1 ? first : second;
    }
    vexo::return_s32(ctx, best);
}

// a0 record: keeps, replaces or drops the target; v0 1.
GAME_FUNCTION(objb_step_pick_target) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = word(rdram, record, objb::owner);
    if (const std::uint32_t t = word(rdram, record, objb::target); t != 0) {
        const std::uint32_t tl = word(rdram, t, bigrec::self);
        // A target whose self record has no value left, or fails the block test, is dropped before
        // anything else.
        if (load_s32(rdram, tl + bigrec::value) == 0 || abi::call(rdram, ctx, bigrec_block_d08_test, {tl}) == 0)
            store_u32(rdram, record + objb::target, 0);
    }
    // Reread so that a target dropped just above counts as none.
    const std::uint32_t target = word(rdram, record, objb::target);
    std::uint32_t target_player = 0;
    float target_dist = 0.0f;
    if (target != 0) {
        target_player = word(rdram, target, bigrec::self);
        target_dist = squared_distance(rdram, ctx, owner + bigrec::pos, target_player + bigrec::pos);
        // The target point is refreshed even on the paths that return early below.
        copy_target_point(rdram, record, target);
    }
    std::uint32_t provoker_player = 0;
    float provoker_dist = 0.0f;
    const std::uint32_t provoker = word(rdram, record, objb::provoker);
    if (provoker != 0 && (word(rdram, provoker, bigrec::obj_flags) & player_like) != 0) {
        provoker_player = word(rdram, provoker, bigrec::self);
        provoker_dist = squared_distance(rdram, ctx, owner + bigrec::pos, provoker_player + bigrec::pos);
    }
    const std::int32_t state = load_s32(rdram, record + objb::state_id);
    // Attacking a live target, or a locked goal, ends the step with the target unchanged.
    if ((state == state_attacking && target_player != 0) || load_s32(rdram, record + objb::goal_locked) != 0) {
        vexo::return_s32(ctx, 1);
        return;
    }

    auto take = [&](std::uint32_t chosen) {
        store_u32(rdram, record + objb::target, chosen);
        copy_target_point(rdram, record, chosen);
    };
    // A fresh pick is made outside the state set or without a target. The provoker wins when it is
    // an aware candidate; otherwise the best slot is taken, and if neither exists the target is
    // cleared.
    if (abi::call(rdram, ctx, objb_state_in_set, {record}) == 0 || target_player == 0) {
        std::uint32_t chosen = 0;
        if (abi::call(rdram, ctx, objb_cand_count, {record}) != 0) {
            if (provoker_player != 0 && abi::call(rdram, ctx, objb_cand_has_provoker, {record}) != 0) {
                chosen = provoker_player;
            } else if (const auto k = static_cast<std::int32_t>(abi::call(rdram, ctx, objb_cand_best, {record}));
                       k != -1) {
                chosen = cand_at(rdram, record, static_cast<std::uint32_t>(k));
            }
        }
        if (chosen != 0)
            take(chosen);
        else
            store_u32(rdram, record + objb::target, 0);
    } else if (provoker_player != 0 && target_dist >= provoker_dist) {
        take(provoker_player);
    } else {
        const auto k = static_cast<std::int32_t>(abi::call(rdram, ctx, objb_cand_best, {record}));
        // The candidate's stored distance may have been scaled, but the target's distance is the
        // raw squared one.
        if (k != -1 && static_cast<float>(load_s32(
                           rdram, record + objb::cand_dist + 4 * static_cast<std::uint32_t>(k))) < target_dist) {
            take(cand_at(rdram, record, static_cast<std::uint32_t>(k)));
        } else {
            copy_target_point(rdram, record, target);
            // Only the chasing state gives up on a target beyond the squared limit.
            if (state == state_chasing && target_dist > load_f32(rdram, chase_give_up_sq))
                store_u32(rdram, record + objb::target, 0);
        }
    }
    vexo::return_s32(ctx, 1);
}

// a0 record: asks for an engage state when the target is in line and again when the owner
// has reached its goal node; v0 1.
GAME_FUNCTION(objb_step_engage_check) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    if (const std::uint32_t target = word(rdram, record, objb::target); target != 0) {
        // When both the line test and the goal test pass, the state update is requested twice in
        // one step.
        if (abi::call(rdram, ctx, objb_line_clear, {record, target}) != 0)
            abi::call(rdram, ctx, objb_state56_update, {record});
        const std::int32_t goal = load_s32(rdram, record + objb::goal_node);
        // A goal node outside the graph skips the goal test without indexing the node array.
        if (graph_node(rdram, goal)) {
            const std::uint32_t node =
                abi::call(rdram, ctx, objb_array_elem, {nav_graph::holder, static_cast<std::uint32_t>(goal)});
            const float d = call_f0(rdram, ctx, math_vec3_dist,
                                    {word(rdram, record, objb::owner) + bigrec::pos, node + nav_graph::node::position});
            if (load_f32(rdram, goal_reached_dist) > d) abi::call(rdram, ctx, objb_state56_update, {record});
        }
    }
    vexo::return_s32(ctx, 1);
}

}  // namespace game
