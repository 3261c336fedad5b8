// The computer player's path following: the steer point toward the next node of the record's
// path queue, the queue pop as nodes are reached, and the step sequences of the link kinds that
// need the owner to wait, use something and press its button bit 0x10 (kind 5) or line up and
// jump (kind 8). Also the small routines the state handlers use around it: the node distance,
// the line check between two records and two tests of the state id.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using math::Vec3;
using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

constexpr std::uint32_t raise_factor = 0x800FC7C4;         // f32, times the owner type's height
constexpr std::uint32_t link8_start_reach = 0x800FC7C8;    // f64
constexpr std::uint32_t link8_turn_negative = 0x800FC7D0;  // f32: largest angle still to turn, negative side
constexpr std::uint32_t link8_turn_positive = 0x800FC7D4;  // f32
constexpr std::uint32_t link5_start_reach = 0x800FC7D8;    // f64
constexpr std::uint32_t use_ready_reach = 0x800FC7E0;      // f64: the used record stands at its use point
constexpr std::uint32_t use_board_reach = 0x800FC7E8;      // f64
constexpr std::uint32_t use_arrived_reach = 0x800FC7F0;    // f64
constexpr std::uint32_t node_reach = 0x800FC7F8;           // f32
constexpr std::uint32_t node_reach_far = 0x800FC7FC;       // f32: last node of the queue, or flag 0x100
constexpr std::uint32_t line_check_height = 0x800FC8CC;    // f32

constexpr std::uint32_t sweep_result = 0x80126E00;
constexpr std::uint32_t last_sweep_hit = 0x80126FE0;  // word: record whose word +0 is what was hit

// Node flags read here: a node with the preset scale is steered to through the kind-6 link
// choice's point; the restricting flags mark nodes that are climbed (the first of them also
// raises the point its distance is measured from); a far-reach node counts as reached from
// further away.
constexpr std::uint16_t node_steer_link6 = ng::node::preset_scale;
constexpr std::uint16_t node_raise_measure = ng::node::restrict_a;
constexpr std::uint16_t node_climb = ng::node::restrict_a | ng::node::restrict_b;
constexpr std::uint16_t node_far_reach = 0x100;

// Owner move flags.
constexpr std::uint32_t flag_climbing = 0x2000;
constexpr std::uint32_t flags_off_ground = 0x3000;

constexpr std::uint32_t button_use = 0x10;
constexpr std::int32_t type_kind_carrier = 2;  // the kind of a record that carries the owner

constexpr std::uint8_t link_kind_stop = 4;
constexpr std::uint8_t link_kind_use = 5;
constexpr std::uint8_t link_kind_jump = 8;

constexpr std::int32_t no_node = -1;
constexpr std::uint32_t path_length = 4;

constexpr float link8_turn_factor = 360.0f;

std::uint32_t owner_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + objb::owner);
}

std::int32_t path_at(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t index) {
    return load_s32(rdram, record + objb::path + 4 * index);
}

float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::initializer_list<std::uint32_t> args) {
    abi::call(rdram, ctx, function, args);
    return vexo::fpr_f32(ctx, 0);
}

std::uint32_t node_address(std::uint8_t* rdram, MipsContext* ctx, std::int32_t node) {
    return abi::call(rdram, ctx, objb_array_elem, {ng::holder, static_cast<std::uint32_t>(node)});
}

std::uint32_t entry_address(std::uint8_t* rdram, MipsContext* ctx, std::int32_t node) {
    return abi::call(rdram, ctx, objb_entry80_addr, {ng::holder, static_cast<std::uint32_t>(node)});
}

float distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    return call_f0(rdram, ctx, math_vec3_dist, {a, b});
}

float node_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t node) {
    return call_f0(rdram, ctx, objb_node_distance, {record, static_cast<std::uint32_t>(node)});
}

void copy_point(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    math::store_vec3(rdram, to, math::load_vec3(rdram, from));
}

void set_flag(std::uint8_t* rdram, std::uint32_t record, std::uint32_t field, bool on) {
    store_s32(rdram, record + field, on ? 1 : 0);
}

void press_use(std::uint8_t* rdram, std::uint32_t owner) {
    const std::uint32_t at = owner + bigrec::buttons_new;
    vexo::store_u32(rdram, at, load_u32(rdram, at) | button_use);
}

// The owner rides a carrier: the record linked at its +0x34 is of kind 2.
bool on_carrier(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner) {
    const std::uint32_t linked = abi::call(rdram, ctx, obj_kind1_link34, {owner});
    if (linked == 0) return false;
    const std::uint32_t type = load_u32(rdram, linked + object::type_record);
    return type != 0 && load_s32(rdram, type + type_record::kind) == type_kind_carrier;
}

// How one call of the steer routine goes on after a link step.
enum class Next { done, reach_test };

// The kind-5 sequence: walk to the node before the link, bring the used record to its use point
// and press use, board it, and ride it to the next node. A node without a use binding has
// nothing to use, so the link is then followed like an ordinary one.
Next use_link_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t next) {
    const std::uint32_t owner = owner_of(rdram, record);
    const std::uint32_t steer = record + objb::steer_point;
    const std::int32_t current = load_s32(rdram, record + objb::cur_node);
    const std::uint32_t here = entry_address(rdram, ctx, current);
    const std::uint32_t used = load_u32(rdram, here + ng::entry::use_binding);
    const auto unbound = [&] {
        store_s32(rdram, record + objb::link_step, 0);
        return Next::reach_test;
    };
    switch (load_s32(rdram, record + objb::link_step)) {
        case 0:
            if (node_distance(rdram, ctx, record, current) >= load_f64(rdram, link5_start_reach)) {
                copy_point(rdram, steer, node_address(rdram, ctx, current) + ng::node::position);
                return Next::done;
            }
            store_s32(rdram, record + objb::link_step, 1);
            [[fallthrough]];
        case 1:
            if (used == 0) return unbound();
            if (distance(rdram, ctx, used + object::position, here + ng::entry::use_point) <
                load_f64(rdram, use_ready_reach)) {
                copy_point(rdram, steer, used + object::position);
                press_use(rdram, owner);
                store_s32(rdram, record + objb::link_step, 2);
                return Next::done;
            }
            copy_point(rdram, steer, here + ng::entry::use_point);
            set_flag(rdram, record, objb::hold, true);
            return Next::reach_test;
        case 2: {
            if (used == 0) return unbound();
            const bool riding = on_carrier(rdram, ctx, owner);
            if (!riding || distance(rdram, ctx, owner + bigrec::pos, used + object::position) >=
                               load_f64(rdram, use_board_reach)) {
                copy_point(rdram, steer, used + object::position);
                return Next::done;
            }
            store_s32(rdram, record + objb::link_step, 3);
            [[fallthrough]];
        }
        case 3: {
            if (!on_carrier(rdram, ctx, owner)) store_s32(rdram, record + objb::link_step, 0);
            const std::uint32_t there = entry_address(rdram, ctx, next);
            const std::uint32_t carrier = load_u32(rdram, there + ng::entry::use_binding);
            copy_point(rdram, steer, node_address(rdram, ctx, next) + ng::node::position);
            // Without a use binding at the far node there is no carrier to wait for.
            if (carrier != 0 && distance(rdram, ctx, carrier + object::position, there + ng::entry::use_point) >=
                                    load_f64(rdram, use_arrived_reach)) {
                set_flag(rdram, record, objb::hold, true);
                return Next::done;
            }
            press_use(rdram, owner);
            return Next::reach_test;
        }
        default:
            return Next::reach_test;
    }
}

// The kind-8 sequence: walk to the node before the link, turn to face the next node, run up for
// three frames, press the button once and go on.
Next jump_link_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t next, std::int32_t link) {
    const std::uint32_t owner = owner_of(rdram, record);
    const std::uint32_t steer = record + objb::steer_point;
    set_flag(rdram, record, objb::special_link8, true);
    if (link != load_s32(rdram, record + objb::link8_index)) {
        store_s32(rdram, record + objb::link_step, 0);
        store_s32(rdram, record + objb::link8_index, link);
    }
    const std::uint32_t next_at = node_address(rdram, ctx, next) + ng::node::position;
    std::int32_t step = load_s32(rdram, record + objb::link_step);
    switch (step) {
        case 0: {
            const std::int32_t current = load_s32(rdram, record + objb::cur_node);
            if (node_distance(rdram, ctx, record, current) >= load_f64(rdram, link8_start_reach)) {
                copy_point(rdram, steer, node_address(rdram, ctx, current) + ng::node::position);
                return Next::done;
            }
            store_s32(rdram, record + objb::link_step, 1);
            [[fallthrough]];
        }
        case 1: {
            copy_point(rdram, steer, next_at);
            const float left =
                call_f0(rdram, ctx, objb_turn_toward, {record, steer, math::bits(link8_turn_factor), math::bits(0.0f)});
            const bool turning = left >= 0.0f ? left > load_f32(rdram, link8_turn_positive)
                                              : -left > load_f32(rdram, link8_turn_negative);
            if (turning) {
                set_flag(rdram, record, objb::hold, true);
                return Next::done;
            }
            step = 2;
            [[fallthrough]];
        }
        case 2:
        case 3:
        case 4:
            copy_point(rdram, steer, next_at);
            store_s32(rdram, record + objb::link_step, step + 1);
            return Next::done;
        case 5:
            copy_point(rdram, steer, next_at);
            press_use(rdram, owner);
            store_s32(rdram, record + objb::link_step, 6);
            return Next::done;
        case 6:
            if ((load_u32(rdram, owner + bigrec::move_flags) & flags_off_ground) != 0)
                store_s32(rdram, record + objb::link_step, 2);
            copy_point(rdram, steer, next_at);
            return Next::reach_test;
        default:
            return Next::reach_test;
    }
}

}  // namespace

// a0 record: the steer point for this frame, the link sequences and the pop of reached nodes.
GAME_FUNCTION(objb_path_steer_point) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t owner = owner_of(rdram, record);
    const std::uint32_t steer = record + objb::steer_point;
    const std::int32_t goal = load_s32(rdram, record + objb::goal_node);
    if (goal == no_node) {
        set_flag(rdram, record, objb::no_goal, true);
        return;
    }
    for (const std::uint32_t field :
         {objb::no_goal, objb::hold, objb::climb_link, objb::special_link8, objb::special_link4})
        set_flag(rdram, record, field, false);

    const std::int32_t next = path_at(rdram, record, 0);
    if (next == no_node) {
        if (goal < 0) {
            set_flag(rdram, record, objb::no_goal, true);
            return;
        }
        copy_point(rdram, steer, node_address(rdram, ctx, goal) + ng::node::position);
        return;
    }

    // The distance to the next node; to a raised node while climbing, it is measured from the
    // owner's eye height.
    const std::uint32_t node = node_address(rdram, ctx, next);
    const std::uint16_t flags = load_u16(rdram, node + ng::node::flags);
    float reach_distance = 0.0f;
    {
        abi::StackFrame frame(ctx, math::vec3_bytes);
        Vec3 measure = math::load_vec3(rdram, owner + bigrec::pos);
        if ((load_u32(rdram, owner + bigrec::move_flags) & flag_climbing) != 0 && (flags & node_raise_measure) != 0 &&
            load_f32(rdram, node + ng::node::position + 4) > measure.y) {
            const std::uint32_t type = load_u32(rdram, owner + bigrec::type_rec);
            measure.y =
                measure.y + load_f32(rdram, raise_factor) * load_f32(rdram, type + type_record::kind11_factor_base);
        }
        math::store_vec3(rdram, frame.at(0), measure);
        reach_distance = distance(rdram, ctx, frame.at(0), node + ng::node::position);
    }
    set_flag(rdram, record, objb::climb_link, (flags & node_climb) != 0);

    const std::int32_t current = load_s32(rdram, record + objb::cur_node);
    const std::int32_t from = current == next ? load_s32(rdram, record + objb::prev_node) : current;
    const std::int32_t link = static_cast<std::int32_t>(abi::call(
        rdram, ctx, objb_find_link, {ng::holder, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(next)}));
    Next after = Next::reach_test;
    if (link < 1) {
        store_s32(rdram, record + objb::link_step, 0);
    } else {
        const std::uint32_t link_at =
            abi::call(rdram, ctx, objb_array_elem_at8, {ng::holder, static_cast<std::uint32_t>(link)});
        const std::uint8_t kind = load_u8(rdram, link_at + ng::link::kind);
        if (kind == link_kind_use) {
            after = use_link_step(rdram, ctx, record, next);
        } else if (kind == link_kind_jump) {
            after = jump_link_step(rdram, ctx, record, next, link);
        } else {
            if (kind == link_kind_stop) set_flag(rdram, record, objb::special_link4, true);
            store_s32(rdram, record + objb::link_step, 0);
        }
    }
    if (after == Next::done) return;

    // Reach test: the last node of the queue, or a node that asks for it, is reached from further.
    const bool far = path_at(rdram, record, 1) == no_node || (flags & node_far_reach) != 0;
    const float reach = load_f32(rdram, far ? node_reach_far : node_reach);
    if (reach_distance < reach && current == next) {
        abi::call(rdram, ctx, objb_path_pop, {record});
        if (path_at(rdram, record, 0) == no_node) return;
    }

    const std::int32_t toward = path_at(rdram, record, 0);
    if (toward == no_node) return;
    const std::uint32_t toward_node = node_address(rdram, ctx, toward);
    if ((load_u16(rdram, toward_node + ng::node::flags) & node_steer_link6) != 0)
        copy_point(rdram, steer, record + objb::link6_point);
    else
        copy_point(rdram, steer, toward_node + ng::node::position);
}

// a0 record: drops the first node of the path queue; v0 1 while a node is left.
GAME_FUNCTION(objb_path_pop) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i + 1 < path_length; ++i)
        store_s32(rdram, record + objb::path + 4 * i, path_at(rdram, record, i + 1));
    store_s32(rdram, record + objb::path + 4 * (path_length - 1), no_node);
    vexo::return_s32(ctx, path_at(rdram, record, 0) != no_node ? 1 : 0);
}

// a0 record, a1 node: f0 the distance from the owner to the node.
GAME_FUNCTION(objb_node_distance) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t node = node_address(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    math::return_f32(ctx, distance(rdram, ctx, owner_of(rdram, record) + bigrec::pos, node + ng::node::position));
}

// a0 record, a1 a record with a position: v0 1 when a sweep of the owner from its position to
// the other's, both raised, meets nothing or ends on that record.
GAME_FUNCTION(objb_line_clear) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t other = vexo::arg_u32(ctx, 1);
    if (record == 0 || other == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t owner = owner_of(rdram, record);
    const float lift = load_f32(rdram, line_check_height);
    Vec3 from = math::load_vec3(rdram, owner + bigrec::pos);
    Vec3 to = math::load_vec3(rdram, other + object::position);
    from.y = from.y + lift;
    to.y = to.y + lift;
    const std::uint32_t hits = abi::call(rdram, ctx, sweep_segment_once,
                                         {owner, math::bits(from.x), math::bits(from.y), math::bits(from.z),
                                          math::bits(to.x), math::bits(to.y), math::bits(to.z), sweep_result});
    bool clear = true;
    if (hits != 0) {
        const std::uint32_t hit = load_u32(rdram, last_sweep_hit);
        clear = hit != 0 && load_u32(rdram, hit) == other;
    }
    vexo::return_s32(ctx, clear ? 1 : 0);
}

// a0 record: v0 1 for the states that move along a path toward a goal.
GAME_FUNCTION(objb_state_in_set) {
    const std::int32_t state = load_s32(rdram, vexo::arg_u32(ctx, 0) + objb::state_id);
    bool in_set = false;
    for (const std::int32_t s : {1, 2, 4, 5, 6, 7, 8, 17}) in_set = in_set || s == state;
    vexo::return_s32(ctx, in_set ? 1 : 0);
}

GAME_FUNCTION(objb_state_is_10) {
    vexo::return_s32(ctx, load_s32(rdram, vexo::arg_u32(ctx, 0) + objb::state_id) == 10 ? 1 : 0);
}

}  // namespace game
