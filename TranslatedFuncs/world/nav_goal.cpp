// Navigation goals of an actor: how it relates to a target (the target code), which node it
// heads for, and the goal heading and height it steers by, through the navigation graph.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../player/computer_player_record.hpp"
#include "../support/abi.hpp"
#include "brain_records.hpp"
#include "float_calls.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "lead_points.hpp"
#include "nav_graph_records.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "target_codes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_ref_records.hpp"
#include "world_records.hpp"

namespace game {
namespace {

using math::Vec3;
using world_calls::bits;
using world_calls::call_f0;
namespace ng = nav_graph;

constexpr std::uint32_t lead_unit = 0x800FCE78;          // f32
constexpr std::uint32_t lead_extra = 0x800FCE7C;         // f32
constexpr std::uint32_t goal_height_offset = 0x800FCE80; // f32
constexpr std::uint32_t goal_heading_offset = 0x800FCE84;// f32
constexpr std::uint32_t flee_best_start = 0x800FCF68;    // f32
// Absolute address of a word in the world record. When it is nonzero, code_for returns the target
// code for every target that reaches that check, so no later flee test runs.
constexpr std::uint32_t special_mode = world::record + world::special_mode;

constexpr std::uint16_t type_id_plain_target = 1613;
constexpr std::uint16_t type_id_lead_target = 1615;
constexpr std::int32_t kind_plain_target = 5;
// A brain whose state byte is 16 counts as wandering unless its current id is 6.
constexpr std::uint8_t wander_state = 16;
constexpr std::int8_t entry_not_wandering = 6;
constexpr std::uint32_t flag2_may_flee = 0x2;
constexpr std::uint16_t never_fleeing_types[] = {202, 605, 600};
constexpr std::int32_t never_fleeing_states[] = {14, 10, 12};
// The player record must hold state 2, point at this actor and have one of these kinds before it
// makes the actor flee (unless its float_db0 is already positive).
constexpr std::int32_t fleeing_player_types[] = {21, 22, 23};
constexpr std::int32_t player_dealing_state = 2;
// brain_flee_node passes over any neighbour whose link kind is not listed here.
constexpr std::uint8_t fleeing_link_kinds[] = {1, 2, 7};
// World-ref states for which a reference goal also sets the goal node to the node nearest the
// reference point. Other states leave the goal node as it was.
constexpr std::int8_t ref_kinds_with_node[] = {2, 4};
// The actor's current node, read from the object itself because its brain record sits at
// object::brain inside it.
constexpr std::uint32_t actor_node = object::brain + brain::current_node;  // s16 at object +0x290

namespace tc = target_code;

// Linear search with exact equality. N is deduced from the array, so each constant set above can
// be passed directly.
template <typename T, std::size_t N>
bool one_of(T value, const T (&set)[N]) {
    for (const T& v : set) {
        if (value == v) return true;
    }
    return false;
}

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

bool player_controlled(const std::uint8_t* rdram, std::uint32_t obj) {
    return (object::flags_of(rdram, obj) & object::flag_player) != 0;
}

// The target is a player-controlled object, and its linked object is the player record. A positive
// float_db0 alone is enough; otherwise all three conditions on word_ef0, word_ee4 and cur_kind
// must hold.
bool player_makes_actor_flee(const std::uint8_t* rdram, std::uint32_t actor, std::uint32_t target) {
    const std::uint32_t player = vexo::load_u32(rdram, target + object::linked_object);
    if (f32(rdram, player + bigrec::float_db0) > 0.0f) return true;
    return vexo::load_u32(rdram, player + bigrec::word_ef0) == actor &&
           vexo::load_s32(rdram, player + bigrec::word_ee4) == player_dealing_state &&
           one_of(vexo::load_s32(rdram, player + bigrec::cur_kind), fleeing_player_types);
}

// The checks run in a fixed order and the first match decides. For example, an actor with zero hit
// points gets no_hit_points even while wandering. A player target that passes no earlier test
// becomes flee if the player record says so. Otherwise it becomes flee only if flag2 bit 0x2 is
// set, the actor's type is not 202, 605 or 600, and actor_helper_a returns none of 14, 10 or 12.
std::int32_t code_for(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b,
                         std::uint32_t target) {
    if (vexo::load_s32(rdram, b + brain::hit_points) == 0) return tc::no_hit_points;
    if (vexo::load_u8(rdram, b + brain::state_bytes) == wander_state &&
        vexo::load_s8(rdram, b + brain::current_id) != entry_not_wandering) {
        return tc::wander;
    }
    // With no target, the brain's world-ref state byte chooses: 0 means home, anything else means
    // reference.
    if (target == 0) return vexo::load_u8(rdram, b + brain::world_ref + world_ref::state) == 0 ? tc::home : tc::reference;
    if (target == vexo::load_u32(rdram, b + brain::linked_object)) return tc::linked;
    const std::uint16_t type_id = vexo::load_u16(rdram, target + object::type_id);
    if (type_id == type_id_plain_target) return tc::target;
    if (object::kind_of(rdram, target) == kind_plain_target) return tc::plain;
    if (type_id == type_id_lead_target) return tc::lead;
    if (vexo::load_u32(rdram, special_mode) != 0) return tc::target;
    if (player_controlled(rdram, target) && player_makes_actor_flee(rdram, actor, target)) return tc::flee;
    if ((vexo::load_u32(rdram, actor + object::flags2) & flag2_may_flee) == 0 ||
        one_of(vexo::load_u16(rdram, actor + object::type_id), never_fleeing_types)) {
        return tc::target;
    }
    // actor_helper_a is called only after every cheaper test has passed, so its side effects
    // happen only for candidates that could flee.
    const auto state = static_cast<std::int32_t>(abi::call(rdram, ctx, actor_helper_a, {actor, b}));
    if (one_of(state, never_fleeing_states)) return tc::target;
    return tc::flee;
}

std::int32_t nav_node_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, obj_nav_node, {obj}));
}

std::int32_t nearest_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t point) {
    return static_cast<std::int32_t>(abi::call(rdram, ctx, path_nearest_node, {ng::holder, point}));
}

std::uint32_t node_record(std::uint8_t* rdram, MipsContext* ctx, std::int32_t node) {
    return abi::call(rdram, ctx, objb_array_elem, {ng::holder, static_cast<std::uint32_t>(node)});
}

// The node is stored as 16 bits, so -1 becomes 0xFFFF. brain_next_waypoint reads it back as s16,
// gets -1 again, and returns 0 for that goal.
void set_goal_node(std::uint8_t* rdram, std::uint32_t b, std::int32_t node) {
    vexo::store_u16(rdram, b + brain::goal_node, static_cast<std::uint16_t>(node));
}

// Goal point T (into t_out) and goal node for the code.
void choose_goal_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t actor, std::uint32_t b,
                       std::uint32_t target, std::int32_t code, std::uint32_t t_out, std::uint32_t floor_out) {
    // A flee with no usable neighbour (-1) falls back to the target handling in the default
    // branch, which chases the target's own node and position.
    if (code == tc::flee) {
        const auto node = static_cast<std::int32_t>(abi::call(rdram, ctx, brain_flee_node, {actor, b, target}));
        if (node != -1) {
            set_goal_node(rdram, b, node);
            math::store_vec3(rdram, t_out, math::load_vec3(rdram, node_record(rdram, ctx, node) + ng::node::position));
            return;
        }
        code = tc::target;
    }
    switch (code) {
        // Home restores both the point and the node saved in the brain.
        case tc::home:
            math::store_vec3(rdram, t_out, math::load_vec3(rdram, b + brain::home_point));
            vexo::store_u16(rdram, b + brain::goal_node, vexo::load_u16(rdram, b + brain::home_node));
            return;
        case tc::reference: {
            // A reference whose path has no node leaves the actor where it stands.
            const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {b + brain::world_ref});
            if (element == 0) {
                math::store_vec3(rdram, t_out, math::load_vec3(rdram, actor + object::position));
                return;
            }
            math::store_vec3(rdram, t_out, math::load_vec3(rdram, element));
            // For other reference states the goal node keeps whatever value it held before.
            if (one_of(vexo::load_s8(rdram, b + brain::world_ref + world_ref::state), ref_kinds_with_node)) {
                set_goal_node(rdram, b, nearest_node(rdram, ctx, element));
            }
            return;
        }
        // Zero hit points, like wander below, sets only the point and leaves the goal node
        // unchanged.
        case tc::no_hit_points:
            math::store_vec3(rdram, t_out, math::load_vec3(rdram, actor + object::position));
            return;
        // Only this branch uses floor_out; place_lead_point reads the two constants through their
        // addresses.
        case tc::lead:
            lead::place_lead_point(rdram, ctx, actor, target, vexo::load_u32(rdram, b + brain::reference_object),
                                   lead_unit, lead_extra, t_out, floor_out);
            set_goal_node(rdram, b, nearest_node(rdram, ctx, t_out));
            return;
        case tc::wander:
            math::store_vec3(rdram, t_out, math::load_vec3(rdram, b + brain::wander_goal));
            return;
        // This branch handles target, linked and plain codes, plus a flee that found no node.
        default:
            set_goal_node(rdram, b, nav_node_of(rdram, ctx, target));
            math::store_vec3(rdram, t_out, math::load_vec3(rdram, target + object::position));
            return;
    }
}

}  // namespace

// a0 actor, a1 its brain, a2 target or 0: v0 the target code 0 to 8.
GAME_FUNCTION(brain_target_code) {
    vexo::return_s32(ctx, code_for(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)));
}

// a0 actor, a1 brain, a2 target or 0: v0 1 when the goal heading and height were set.
GAME_FUNCTION(brain_goal_update) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t target = vexo::arg_u32(ctx, 2);
    // The code is fetched through abi::call rather than code_for, so any code registered for
    // brain_target_code is the one used.
    const auto code = static_cast<std::int32_t>(abi::call(rdram, ctx, brain_target_code, {actor, b, target}));

    // Frame layout: t (12 bytes), w (12), floor (4), delta (12), giving 0x28 bytes.
    abi::StackFrame frame(ctx, 0x28);
    const std::uint32_t t = frame.at(0x00);
    const std::uint32_t w = frame.at(0x0C);
    const std::uint32_t floor = frame.at(0x18);
    const std::uint32_t delta = frame.at(0x1C);
    // Codes outside the flee-to-wander range are handled as target.
    choose_goal_point(rdram, ctx, actor, b, target, code >= tc::flee && code <= tc::wander ? code : tc::target, t,
                      floor);
    const Vec3 goal = math::load_vec3(rdram, t);

    // Goal x and y travel as float bits in a2 and a3; z and w go on the stack.
    if (abi::call(rdram, ctx, brain_next_waypoint, {actor, b, bits(goal.x), bits(goal.y), bits(goal.z), w}) == 1) {
        const Vec3 waypoint = math::load_vec3(rdram, w);
        const Vec3 pos = math::load_vec3(rdram, actor + object::position);
        // Height is the waypoint's y plus a constant. Heading is the xz angle from the actor to
        // the waypoint plus another constant.
        vexo::store_f32(rdram, b + brain::goal_height, waypoint.y + f32(rdram, goal_height_offset));
        math::store_vec3(rdram, delta, {waypoint.x - pos.x, waypoint.y - pos.y, waypoint.z - pos.z});
        vexo::store_f32(rdram, b + brain::goal_heading,
                        call_f0(rdram, ctx, math_vec_xz_angle, {delta}) + f32(rdram, goal_heading_offset));
        vexo::return_s32(ctx, 1);
        return;
    }
    // A fleeing actor with no path steers straight at the goal point. Its heading is its current
    // heading plus the turn returned by obj_angle_to_point, and its height is the goal y with no
    // offset.
    if (code == tc::flee) {
        vexo::store_f32(rdram, b + brain::goal_height, goal.y);
        const float turn = call_f0(rdram, ctx, obj_angle_to_point, {actor, bits(goal.x), bits(goal.y), bits(goal.z)});
        vexo::store_f32(rdram, b + brain::goal_heading, f32(rdram, actor + object::heading) + turn);
        vexo::return_s32(ctx, 1);
        return;
    }
    // Returning 0 leaves the goal heading and height as they were.
    vexo::return_s32(ctx, 0);
}

// a0 actor, a1 brain, a2 target: v0 the allowed neighbour of the actor's node farthest from
// the target (the earlier of equals), or -1.
GAME_FUNCTION(brain_flee_node) {
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t target = vexo::arg_u32(ctx, 2);
    // An empty graph returns -1 before any node lookup.
    if (vexo::load_s32(rdram, ng::holder + ng::node_count) == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const auto target_node = static_cast<std::uint32_t>(nav_node_of(rdram, ctx, target));
    // Two arrays of neighbour_capacity words, nodes then links. The loop below fills both with -1,
    // since it runs for 2 * capacity words.
    abi::StackFrame frame(ctx, 8 * ng::neighbour_capacity);
    const std::uint32_t nodes = frame.at(0);
    const std::uint32_t links = frame.at(4 * ng::neighbour_capacity);
    for (std::uint32_t i = 0; i < 2 * ng::neighbour_capacity; ++i) vexo::store_u32(rdram, nodes + 4 * i, 0xFFFFFFFFu);
    // The s16 node is sign-extended, so a node of -1 is passed as 0xFFFFFFFF.
    const auto current = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, b + brain::current_node)));
    const auto count = static_cast<std::int32_t>(abi::call(rdram, ctx, path_node_neighbours, {ng::holder, current, nodes, links}));

    float best = f32(rdram, flee_best_start);
    std::int32_t result = -1;
    // The count returned is clamped to the array capacity.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(ng::neighbour_capacity); ++i) {
        const std::uint32_t node = vexo::load_u32(rdram, nodes + 4 * static_cast<std::uint32_t>(i));
        const std::uint32_t link = abi::call(rdram, ctx, objb_array_elem_at8,
                                             {ng::holder, vexo::load_u32(rdram, links + 4 * static_cast<std::uint32_t>(i))});
        if (!one_of(vexo::load_u8(rdram, link + ng::link::kind), fleeing_link_kinds)) continue;
        const std::uint32_t record = node_record(rdram, ctx, static_cast<std::int32_t>(node));
        // A neighbour is kept only if its byte in the sight table, with the target's node as row,
        // is nonzero.
        if (abi::call(rdram, ctx, objb_table_byte, {ng::holder, target_node, node}) == 0) continue;
        const float d = call_f0(rdram, ctx, math_vec3_dist_sq, {target + object::position, record + ng::node::position});
        // A strict comparison keeps the earlier of equal distances. A candidate must also beat
        // flee_best_start, or the result stays -1.
        if (d > best) {
            best = d;
            result = static_cast<std::int32_t>(node);
        }
    }
    vexo::return_s32(ctx, result);
}

// a0 object: v0 its navigation node.
GAME_FUNCTION(obj_nav_node) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Three sources: a player object uses the cur_node of its player record's ai record, an actor
    // uses its brain's s16 node, and any other object uses the node nearest its position.
    if (player_controlled(rdram, obj)) {
        const std::uint32_t player = vexo::load_u32(rdram, obj + object::linked_object);
        const std::uint32_t stop = vexo::load_u32(rdram, player + bigrec::ai);
        vexo::return_s32(ctx, vexo::load_s32(rdram, stop + objb::cur_node));
    } else if (object::kind_of(rdram, obj) == type_record::kind_actor) {
        vexo::return_s32(ctx, vexo::load_s16(rdram, obj + actor_node));
    } else {
        vexo::return_s32(ctx, nearest_node(rdram, ctx, obj + object::position));
    }
}

// a0 actor, a1 brain, a2 a3 goal x y (bits), stack: goal z, output point. v0 1 when the
// output holds the next point on the way (the goal itself at the goal node).
GAME_FUNCTION(brain_next_waypoint) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    // Stack argument 0 is goal z and argument 1 is the output point.
    const std::uint32_t out = vexo::stack_arg_u32(rdram, ctx, 1);
    // A non-actor or an empty graph returns 0 and leaves the output untouched.
    if (object::kind_of(rdram, actor) != type_record::kind_actor || vexo::load_u32(rdram, ng::holder + ng::node_count) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::int16_t current = vexo::load_s16(rdram, b + brain::current_node);
    const std::int16_t goal = vexo::load_s16(rdram, b + brain::goal_node);
    // Already at the goal node, the goal's raw bits are copied to the output unchanged, and the
    // next node becomes the current one.
    if (current == goal) {
        vexo::store_u32(rdram, out, vexo::arg_u32(ctx, 2));
        vexo::store_u32(rdram, out + 4, vexo::arg_u32(ctx, 3));
        vexo::store_u32(rdram, out + 8, vexo::stack_arg_u32(rdram, ctx, 0));
        vexo::store_u16(rdram, b + brain::next_node, static_cast<std::uint16_t>(current));
        vexo::return_s32(ctx, 1);
        return;
    }
    // A negative goal node, for example -1 stored by set_goal_node, returns 0 without searching.
    if (goal < 0 || abi::call(rdram, ctx, objb_path_between,
                              {ng::holder, static_cast<std::uint32_t>(std::int32_t{current}),
                               static_cast<std::uint32_t>(std::int32_t{goal}), actor}) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t next = frame.at(0);
    // Reads one node index of the path just found into the frame word. That node becomes
    // next_node, and the first three floats of its element become the output point.
    abi::call(rdram, ctx, objb_path_read, {ng::holder, next, 1});
    const std::uint32_t node = vexo::load_u32(rdram, next);
    vexo::store_u16(rdram, b + brain::next_node, static_cast<std::uint16_t>(node));
    math::store_vec3(rdram, out, math::load_vec3(rdram, abi::call(rdram, ctx, objb_array_elem, {ng::holder, node})));
    vexo::return_s32(ctx, 1);
}

}  // namespace game
