// Per-frame functions of the computer player's states: following or fleeing the target, taking
// cover, roaming to nearby nodes, walking a route, wandering, approaching a goal object, the
// item rules of the modes with side records, and a variant that presses button bit 0x10. Each
// decides where the owner goes this frame, runs one step of the state's step list, leads the
// owner along its path and writes its movement inputs. They are reached through the state-entry
// tables with a0 = the owner and a1 = 0.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/float_calls.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_elements.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/object_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/world_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ng = nav_graph;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u16;
using vexo::load_u32;
using vexo::load_u8;
using world_calls::call_f0;

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

// Cartridge constants (f32).
constexpr std::uint32_t retreat_far_sq = 0x800FCD78;
constexpr std::uint32_t roam_near_sq = 0x800FCD7C;
constexpr std::uint32_t own_item_near = 0x800FCD80;
constexpr std::uint32_t other_item_near = 0x800FCD84;
constexpr std::uint32_t return_item_near = 0x800FCD88;
constexpr std::uint32_t centre_item_near = 0x800FCD8C;
constexpr std::uint32_t route_node_reached = 0x800FCD90;
constexpr std::uint32_t goal_object_steer_near = 0x800FCDA0;
constexpr std::uint32_t goal_object_reached = 0x800FCDA4;
constexpr std::uint32_t special_press_near = 0x800FCDB0;
constexpr std::uint32_t wander_jump_raise = 0x800FCDC0;

// The item records of the modes: the centre record and the two side records (side 0, side 1).
constexpr std::uint32_t centre_record = 0x801251C0;
constexpr std::uint32_t side_record_0 = 0x801251E4;
constexpr std::uint32_t side_record_stride = 0x20;
constexpr std::uint32_t item_taken = 0x02;     // u8
constexpr std::uint32_t holder_slot = 0x04;    // s32: slot number of the holder, -1 none
constexpr std::uint32_t item_object = 0x0C;    // ptr, 0 none
constexpr std::uint32_t second_object = 0x10;  // ptr

constexpr std::uint32_t world_state = 0x801660F4;  // 3: the wander state jumps and never presses
constexpr std::int32_t world_state_jumps = 3;
constexpr std::uint32_t frame_bits = 0x80131F80;    // its low four bits time the wander jumps
constexpr std::uint32_t jump_counter = 0x80109EB0;  // s32, shared by every record
constexpr std::int32_t jump_due_frames = 60;
constexpr std::uint32_t route_block_ptr = world::record + 0x80;  // word: the scene's route block

constexpr std::uint32_t special_type = 0x00;  // u8 of the selection record
constexpr std::uint32_t slot_number = 0x04;   // s8 of the selection record
constexpr std::uint32_t press_bit = 0x10;
constexpr std::uint32_t no_press_flags = 0x3000;
constexpr std::int32_t no_press_state = 15;

constexpr std::int32_t state_chase = 1;
constexpr std::int32_t state_idle = 3;
constexpr std::int32_t state_engage = 5;
constexpr std::int32_t state_hold_item = 13;
constexpr std::int32_t no_node = -1;
constexpr std::int32_t route_choose = -1;
constexpr std::int32_t route_none = -2;
constexpr std::uint32_t path_words = 4;
constexpr std::uint32_t neighbour_words = ng::neighbour_capacity;  // what objb_node_neighbours fills at most
constexpr std::uint32_t route_length = 0x2;  // s16 of a route's step list

// Game addresses of the members whose divisions break on a zero divisor.
constexpr std::uint32_t route_address = 0x002BCF90;
constexpr std::uint32_t special_press_address = 0x002BD39C;
constexpr std::uint32_t wander_address = 0x002BD6F8;

// Finds the computer-player record of the owner in a0.
std::uint32_t record_of(const std::uint8_t* rdram, const MipsContext* ctx) {
    const std::uint32_t self = load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::self);
    return load_u32(rdram, self + bigrec::ai);
}

std::uint32_t owner_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, record + objb::owner);
}

std::int32_t field(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t at) {
    return load_s32(rdram, record + at);
}

bool arrived(const std::uint8_t* rdram, std::uint32_t record) {
    return field(rdram, record, objb::cur_node) == field(rdram, record, objb::goal_node);
}

void run(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t record) {
    abi::call(rdram, ctx, function, {record});
}

void cycle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) { run(rdram, ctx, objb_cycle_list, r); }
void steer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) { run(rdram, ctx, objb_path_steer_point, r); }
void move(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) { run(rdram, ctx, objb_move_toward, r); }
void move_aim(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) { run(rdram, ctx, objb_move_toward_aim, r); }

void enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t state) {
    abi::call(rdram, ctx, objb_find_entry, {record, static_cast<std::uint32_t>(state)});
}

float constant(const std::uint8_t* rdram, std::uint32_t at) { return load_f32(rdram, at); }

float node_distance(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::int32_t node) {
    return call_f0(rdram, ctx, objb_node_distance, {record, static_cast<std::uint32_t>(node)});
}

float dist_sq(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    return call_f0(rdram, ctx, math_vec3_dist_sq, {a, b});
}

float dist(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t a, std::uint32_t b) {
    return call_f0(rdram, ctx, math_vec3_dist, {a, b});
}

std::uint32_t node_address(std::uint8_t* rdram, MipsContext* ctx, std::int32_t node) {
    return abi::call(rdram, ctx, objb_array_elem, {ng::holder, static_cast<std::uint32_t>(node)});
}

std::int32_t node_count(const std::uint8_t* rdram) { return load_s32(rdram, ng::holder + ng::node_count); }

// math_rand() mod `n`; a divisor of 0 reaches the division's break trap at the function's
// address.
std::int32_t random_mod(std::uint8_t* rdram, MipsContext* ctx, std::int32_t n, std::uint32_t break_address) {
    const std::uint32_t draw = abi::call(rdram, ctx, math_rand, {});
    return static_cast<std::int32_t>(abi::div_u32(draw, static_cast<std::uint32_t>(n), break_address).remainder);
}

std::int32_t random_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t break_address) {
    return random_mod(rdram, ctx, node_count(rdram), break_address);
}

// The target's player record: word +0x1E8 of the target record.
std::uint32_t target_player(const std::uint8_t* rdram, std::uint32_t record) {
    return load_u32(rdram, load_u32(rdram, record + objb::target) + bigrec::self);
}

std::int32_t target_cur_node(const std::uint8_t* rdram, std::uint32_t record) {
    return load_s32(rdram, load_u32(rdram, target_player(rdram, record) + bigrec::ai) + objb::cur_node);
}

void press(std::uint8_t* rdram, std::uint32_t owner) {
    vexo::store_u32(rdram, owner + bigrec::buttons_new, load_u32(rdram, owner + bigrec::buttons_new) | press_bit);
}

bool owner_may_press(const std::uint8_t* rdram, std::uint32_t owner) {
    return load_s32(rdram, owner + bigrec::player_state) != no_press_state &&
           (load_u32(rdram, owner + bigrec::move_flags) & no_press_flags) == 0;
}

void copy_point(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    math::store_vec3(rdram, to, math::load_vec3(rdram, from));
}

std::uint32_t selection_of(const std::uint8_t* rdram, std::uint32_t owner) {
    return load_u32(rdram, owner + bigrec::sel);
}

std::uint32_t own_side(const std::uint8_t* rdram, std::uint32_t owner) {
    const std::uint32_t side = load_u8(rdram, selection_of(rdram, owner) + player_slot::side) != 0 ? 1 : 0;
    return side_record_0 + side_record_stride * side;
}

std::uint32_t other_side(const std::uint8_t* rdram, std::uint32_t owner) {
    const std::uint32_t side = load_u8(rdram, selection_of(rdram, owner) + player_slot::side) != 0 ? 0 : 1;
    return side_record_0 + side_record_stride * side;
}

// The go step of the item rules: head for the goal node, and near it (or on it) straight for
// the object itself.
void go(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t object, std::uint32_t near) {
    const std::int32_t goal = field(rdram, record, objb::goal_node);
    if (goal == no_node) {
        cycle(rdram, ctx, record);
        return;
    }
    const float v = node_distance(rdram, ctx, record, goal);
    if (field(rdram, record, objb::cur_node) != goal && v > constant(rdram, near))
        steer(rdram, ctx, record);
    else
        copy_point(rdram, record + objb::steer_point, object + object::position);
    cycle(rdram, ctx, record);
    move_aim(rdram, ctx, record);
}

std::int32_t owner_slot(const std::uint8_t* rdram, std::uint32_t owner) {
    return static_cast<std::int8_t>(load_u8(rdram, selection_of(rdram, owner) + slot_number));
}

std::int32_t holder_of(const std::uint8_t* rdram, std::uint32_t mode_record) {
    return load_s32(rdram, mode_record + holder_slot);
}

// Fills a 64-word list on the game stack with -1 and lists the neighbours of `node`, nearest to
// `near` first; the count.
std::int32_t neighbours(std::uint8_t* rdram, MipsContext* ctx, const abi::StackFrame& frame, std::int32_t node,
                        std::int32_t near) {
    for (std::uint32_t i = 0; i < neighbour_words; ++i) store_s32(rdram, frame.at(4 * i), no_node);
    return static_cast<std::int32_t>(
        abi::call(rdram, ctx, objb_node_neighbours,
                  {ng::holder, static_cast<std::uint32_t>(node), static_cast<std::uint32_t>(near), frame.at(0), 0}));
}

// The wander jump: the owner is put on a random node, raised, and plans from there.
void wander_jump(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record) {
    const std::uint32_t owner = owner_of(rdram, record);
    const std::int32_t v = random_node(rdram, ctx, wander_address);
    copy_point(rdram, owner + bigrec::pos, node_address(rdram, ctx, v) + ng::node::position);
    const float raised = load_f32(rdram, owner + bigrec::pos + 4) + constant(rdram, wander_jump_raise);
    vexo::store_f32(rdram, owner + bigrec::pos + 4, raised);
    store_s32(rdram, record + objb::goal_node, no_node);
    store_s32(rdram, record + objb::cur_node, v);
    store_s32(rdram, record + objb::prev_node, v);
    run(rdram, ctx, objb_choose_random_node, record);
    run(rdram, ctx, objb_path_replan, record);
}

}  // namespace

// Heads for the target's node; resumes the earlier state once near enough or arrived, and
// chases (state 1) when the target's new node is out of sight.
GAME_FUNCTION(objb_follow_target_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    if (load_u32(rdram, record + objb::target) == 0) {
        cycle(rdram, ctx, record);
        return;
    }
    const std::int32_t tn = target_cur_node(rdram, record);
    store_s32(rdram, record + objb::goal_node, tn);
    if (tn != field(rdram, record, objb::target_node)) {
        store_s32(rdram, record + objb::target_node, tn);
        const std::uint32_t seen =
            abi::call(rdram, ctx, objb_table_byte,
                      {ng::holder, static_cast<std::uint32_t>(field(rdram, record, objb::cur_node)),
                       static_cast<std::uint32_t>(tn)});
        if (seen == 0) {
            enter(rdram, ctx, record, state_chase);
            return;
        }
    }
    cycle(rdram, ctx, record);
    steer(rdram, ctx, record);
    move_aim(rdram, ctx, record);
    const float d =
        dist_sq(rdram, ctx, target_player(rdram, record) + bigrec::pos, owner_of(rdram, record) + bigrec::pos);
    if (static_cast<float>(field(rdram, record, objb::far_range_sq)) >= d || arrived(rdram, record))
        enter(rdram, ctx, record, field(rdram, record, objb::resume_state));
}

// Heads for a node away from the target; engages (state 5) when there is none to go to, and
// resumes the earlier state once far enough.
GAME_FUNCTION(objb_retreat_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    if (load_u32(rdram, record + objb::target) == 0) {
        cycle(rdram, ctx, record);
        return;
    }
    if (field(rdram, record, objb::goal_node) == no_node) {
        run(rdram, ctx, objb_choose_node_away, record);
        const std::int32_t goal = field(rdram, record, objb::goal_node);
        if (goal == no_node || goal == field(rdram, record, objb::cur_node)) {
            enter(rdram, ctx, record, state_engage);
            return;
        }
    }
    const float d =
        dist_sq(rdram, ctx, target_player(rdram, record) + bigrec::pos, owner_of(rdram, record) + bigrec::pos);
    if (d > constant(rdram, retreat_far_sq)) {
        enter(rdram, ctx, record, field(rdram, record, objb::resume_state));
        return;
    }
    cycle(rdram, ctx, record);
    steer(rdram, ctx, record);
    move_aim(rdram, ctx, record);
    if (arrived(rdram, record)) store_s32(rdram, record + objb::goal_node, no_node);
}

// Heads for the neighbouring node the fewest opponents see.
GAME_FUNCTION(objb_seek_cover_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    if (field(rdram, record, objb::goal_node) == no_node) run(rdram, ctx, objb_choose_node_least_seen, record);
    cycle(rdram, ctx, record);
    steer(rdram, ctx, record);
    move(rdram, ctx, record);
    if (arrived(rdram, record)) store_s32(rdram, record + objb::goal_node, no_node);
}

// Plans to the reachable node among the open nodes near the owner, then chooses a new goal on
// arrival unless the owner's movement flags hold it.
GAME_FUNCTION(objb_roam_near_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::uint32_t owner = owner_of(rdram, record);
    if (field(rdram, record, objb::goal_node) == no_node) {
        abi::call(rdram, ctx, objb_search_reset, {ng::holder});
        abi::call(rdram, ctx, objb_list_clear, {ng::holder});
        for (std::int32_t h = 0; h < node_count(rdram); ++h) {
            const std::uint32_t node = node_address(rdram, ctx, h);
            if (dist_sq(rdram, ctx, owner + bigrec::pos, node) >= constant(rdram, roam_near_sq)) continue;
            if ((load_u32(rdram, node + ng::node::flags) & ng::node::word_costly_or_restricted) != 0) continue;
            abi::call(rdram, ctx, objb_list_append, {ng::holder, static_cast<std::uint32_t>(h)});
        }
        abi::call(rdram, ctx, objb_path_from,
                  {ng::holder, static_cast<std::uint32_t>(field(rdram, record, objb::cur_node)), owner});
        abi::call(rdram, ctx, objb_path_read, {ng::holder, record + objb::path, path_words});
        const std::int32_t reached = load_s32(rdram, ng::holder + ng::found_node);
        store_s32(rdram, record + objb::goal_node, reached);
        store_s32(rdram, record + objb::planned_goal, reached);
    }
    cycle(rdram, ctx, record);
    steer(rdram, ctx, record);
    move(rdram, ctx, record);
    if (arrived(rdram, record) && (load_u32(rdram, owner + bigrec::move_flags) & no_press_flags) == 0)
        run(rdram, ctx, objb_choose_goal, record);
}

// Item rule of the own side: holding it switches to state 13; a free own item is gone for.
GAME_FUNCTION(objb_own_item_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::uint32_t owner = owner_of(rdram, record);
    const std::uint32_t own = own_side(rdram, owner);
    const std::int32_t slot = owner_slot(rdram, owner);
    if (holder_of(rdram, own) == slot)
        enter(rdram, ctx, record, state_hold_item);
    else if (load_u32(rdram, own + item_object) != 0 && holder_of(rdram, own) == -1)
        go(rdram, ctx, record, load_u32(rdram, own + item_object), own_item_near);
    else
        enter(rdram, ctx, record, state_idle);
}

// Item rule of the other side: its free, untaken item is gone for.
GAME_FUNCTION(objb_other_item_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::uint32_t other = other_side(rdram, owner_of(rdram, record));
    if (load_u32(rdram, other + item_object) != 0 && holder_of(rdram, other) == -1 &&
        load_u8(rdram, other + item_taken) == 0)
        go(rdram, ctx, record, load_u32(rdram, other + item_object), other_item_near);
    else
        enter(rdram, ctx, record, state_idle);
}

// Item rule of the return: holding the own item while the other side's is taken, the owner
// carries it to the other side's second object.
GAME_FUNCTION(objb_return_item_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::uint32_t owner = owner_of(rdram, record);
    const std::uint32_t other = other_side(rdram, owner);
    if (holder_of(rdram, own_side(rdram, owner)) == owner_slot(rdram, owner) && load_u8(rdram, other + item_taken) != 0)
        go(rdram, ctx, record, load_u32(rdram, other + second_object), return_item_near);
    else
        enter(rdram, ctx, record, state_idle);
}

// Item rule of the centre: its free item is gone for.
GAME_FUNCTION(objb_centre_item_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::int32_t slot = owner_slot(rdram, owner_of(rdram, record));
    const std::int32_t holder = holder_of(rdram, centre_record);
    if (holder != slot && load_u32(rdram, centre_record + item_object) != 0 && holder == -1)
        go(rdram, ctx, record, load_u32(rdram, centre_record + item_object), centre_item_near);
    else
        enter(rdram, ctx, record, state_idle);
}

// Keeps target_node on the target's node while following the path.
GAME_FUNCTION(objb_track_target_node_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    if (load_u32(rdram, record + objb::target) == 0) {
        cycle(rdram, ctx, record);
        return;
    }
    const std::int32_t tn = target_cur_node(rdram, record);
    if (tn != field(rdram, record, objb::target_node)) store_s32(rdram, record + objb::target_node, tn);
    steer(rdram, ctx, record);
    cycle(rdram, ctx, record);
    move(rdram, ctx, record);
}

// Walks route 0 of the scene node by node, wrapping at its end; a scene without routes walks to
// random nodes instead.
GAME_FUNCTION(objb_route_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    if (field(rdram, record, objb::route_index) == route_choose) {
        const std::uint32_t block = load_u32(rdram, route_block_ptr);
        const bool has_route = block != 0 && load_s32(rdram, block) >= 1;
        store_s32(rdram, record + objb::route_index, has_route ? 0 : route_none);
        store_s32(rdram, record + objb::route_pos, has_route ? 0 : -1);
        store_s32(rdram, record + objb::goal_node, no_node);
    }
    const std::int32_t route = field(rdram, record, objb::route_index);
    if (arrived(rdram, record)) {
        const std::uint32_t owner_pos = abi::call(rdram, ctx, objb_data_ptr, {record});
        const float d = dist(rdram, ctx, owner_pos, node_address(rdram, ctx, field(rdram, record, objb::goal_node)));
        if (constant(rdram, route_node_reached) > d) {
            if (route >= 0) {
                std::int32_t pos = field(rdram, record, objb::route_pos) + 1;
                const std::uint32_t steps = abi::call(rdram, ctx, scene_block80_entry_chunk0,
                                                      {world::record, static_cast<std::uint32_t>(route)});
                // A route without a step list has no length to walk: it starts over.
                if (steps == 0 || pos == vexo::load_s16(rdram, steps + route_length)) pos = 0;
                store_s32(rdram, record + objb::route_pos, pos);
            }
            store_s32(rdram, record + objb::goal_node, no_node);
        }
    }
    if (field(rdram, record, objb::goal_node) == no_node) {
        if (route == route_none) {
            store_s32(rdram, record + objb::goal_node, random_node(rdram, ctx, route_address));
        } else {
            const std::uint32_t point = abi::call(rdram, ctx, scene_block80_entry_elem,
                                                  {world::record, static_cast<std::uint32_t>(route),
                                                   static_cast<std::uint32_t>(field(rdram, record, objb::route_pos))});
            // A route without a node table names no point: the goal stays open.
            if (point != 0)
                vexo::store_u32(rdram, record + objb::goal_node,
                                abi::call(rdram, ctx, path_nearest_node, {ng::holder, point}));
        }
    }
    steer(rdram, ctx, record);
    cycle(rdram, ctx, record);
    move(rdram, ctx, record);
}

// Approaches the goal object; once there, goes on to the node two links away that lies farthest
// from it.
GAME_FUNCTION(objb_goal_object_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    if (field(rdram, record, objb::idlist_count) == 0) {
        enter(rdram, ctx, record, state_idle);
        return;
    }
    bool ran = false;
    if (load_u32(rdram, record + objb::goal_obj) == 0) {
        cycle(rdram, ctx, record);
        ran = true;
        if (load_u32(rdram, record + objb::goal_obj) == 0) return;
    }
    const std::int32_t goal = field(rdram, record, objb::goal_node);
    const float v = node_distance(rdram, ctx, record, goal);
    if (field(rdram, record, objb::cur_node) != goal && v > constant(rdram, goal_object_steer_near)) {
        steer(rdram, ctx, record);
    } else {
        if (field(rdram, record, objb::goal_reached) != 0) {
            enter(rdram, ctx, record, state_idle);
            return;
        }
        copy_point(rdram, record + objb::steer_point, load_u32(rdram, record + objb::goal_obj) + object::position);
    }
    if (!ran) cycle(rdram, ctx, record);
    const std::uint32_t object = load_u32(rdram, record + objb::goal_obj);
    if (object == 0) return;
    move_aim(rdram, ctx, record);
    const float d = dist(rdram, ctx, owner_of(rdram, record) + bigrec::pos, object + object::position);
    if (!(constant(rdram, goal_object_reached) > d) || field(rdram, record, objb::goal_reached) != 0) return;
    store_s32(rdram, record + objb::goal_reached, 1);
    const std::int32_t old_goal = field(rdram, record, objb::goal_node);
    abi::StackFrame frame(ctx, 4 * neighbour_words);
    neighbours(rdram, ctx, frame, old_goal, old_goal);
    const std::int32_t nearest = load_s32(rdram, frame.at(0));
    const std::int32_t n = neighbours(rdram, ctx, frame, nearest, old_goal);
    run(rdram, ctx, objb_path_clear, record);
    // The last of the second list lies farthest from the old goal; an empty list leaves no goal
    // rather than reading the word before the list.
    const std::int32_t next = n >= 1 && static_cast<std::uint32_t>(n) <= neighbour_words
                                  ? load_s32(rdram, frame.at(4 * static_cast<std::uint32_t>(n - 1)))
                                  : no_node;
    store_s32(rdram, record + objb::goal_node, next);
}

// Presses button bit 0x10 every 45 to 105 frames, and on every frame near the goal node, while
// the owner is of the special type.
GAME_FUNCTION(objb_special_press_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::uint32_t owner = owner_of(rdram, record);
    if (load_u8(rdram, selection_of(rdram, owner) + special_type) == 0) {
        enter(rdram, ctx, record, state_idle);
        return;
    }
    cycle(rdram, ctx, record);
    if (field(rdram, record, objb::press_count) == 1) {
        store_s32(rdram, record + objb::press_count, 0);
        if (owner_may_press(rdram, owner)) press(rdram, owner);
    } else {
        store_s32(rdram, record + objb::press_count, field(rdram, record, objb::press_count) - 1);
    }
    if (field(rdram, record, objb::press_count) < 0) {
        store_s32(rdram, record + objb::press_count, (random_mod(rdram, ctx, 5, special_press_address) + 3) * 15);
    }
    if (constant(rdram, special_press_near) > node_distance(rdram, ctx, record, field(rdram, record, objb::goal_node)))
        press(rdram, owner);
    steer(rdram, ctx, record);
    move(rdram, ctx, record);
}

// Wanders between random nodes. While the world state is 3 the owner jumps to a random node now
// and then, or when it is stuck; otherwise it presses button bit 0x10 every 45 to 135 frames.
GAME_FUNCTION(objb_wander_frame) {
    const std::uint32_t record = record_of(rdram, ctx);
    const std::uint32_t owner = owner_of(rdram, record);
    const std::int32_t cur = field(rdram, record, objb::cur_node);
    const std::int32_t picked = field(rdram, record, objb::picked_node);
    const bool at = cur == picked || cur == field(rdram, record, objb::goal_node);
    if (!at && picked >= 0 && picked < node_count(rdram) && field(rdram, record, objb::goal_node) >= 0) {
        if (load_s32(rdram, world_state) == world_state_jumps) {
            const bool due =
                (load_u32(rdram, frame_bits) & 0xF) != 0 && load_s32(rdram, jump_counter) >= jump_due_frames;
            const bool stuck = abi::call(rdram, ctx, objb_stuck_jump_due, {record}) != 0;
            store_s32(rdram, jump_counter, load_s32(rdram, jump_counter) + 1);
            if (due) store_s32(rdram, jump_counter, 0);
            if (due || stuck) wander_jump(rdram, ctx, record);
        }
    } else {
        store_s32(rdram, record + objb::goal_node, no_node);
        run(rdram, ctx, objb_choose_random_node, record);
    }
    if (field(rdram, record, objb::press_count) == 1) {
        store_s32(rdram, record + objb::press_count, 0);
        if (load_s32(rdram, world_state) != world_state_jumps && owner_may_press(rdram, owner) &&
            field(rdram, record, objb::link_step) == 0)
            press(rdram, owner);
    } else {
        store_s32(rdram, record + objb::press_count, field(rdram, record, objb::press_count) - 1);
    }
    if (field(rdram, record, objb::press_count) < 0) {
        store_s32(rdram, record + objb::press_count, (random_mod(rdram, ctx, 7, wander_address) + 3) * 15);
    }
    cycle(rdram, ctx, record);
    steer(rdram, ctx, record);
    move(rdram, ctx, record);
}

}  // namespace game
