// The enter functions of the computer player's states: a state entry names one, and it runs
// each time the record switches to that state, with a0 = the owner. Each restarts the state's
// step list, puts the path-planning costs back to their defaults (except the route state,
// which keeps them) and sets what the state's per-frame function starts from. Members with the
// same body sit at different game addresses; each address is its own function.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "computer_player_destination.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t strafe_spread = 4;
constexpr std::uint32_t strafe_base = 12;
constexpr std::uint32_t strafe_fast_base = 2;
constexpr std::uint32_t strafe_sides = 2;

constexpr std::uint32_t no_node = 0xFFFFFFFFu;
constexpr std::uint32_t press_unarmed = 0xFFFFFFFFu;  // press_count -1: the next frame arms it
constexpr std::uint32_t route_choose = 0xFFFFFFFFu;   // route_index -1: the route state picks one

// The division check of the random pick's copy inside objb_enter_wander.
constexpr std::uint32_t wander_pick_break = 0x002BDC50;

// The computer-player record of the owner given in a0.
std::uint32_t record_of(const std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t self = load_u32(rdram, vexo::arg_u32(ctx, 0) + bigrec::self);
    return load_u32(rdram, self + bigrec::ai);
}

void reset_costs(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) { abi::call(rdram, ctx, objb_reset_318, {r}); }

void draw_strafe(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t base) {
    store_u32(rdram, r + objb::strafe_count, abi::call(rdram, ctx, math_rand, {}) % strafe_spread + base);
    store_u32(rdram, r + objb::strafe_side, abi::call(rdram, ctx, math_rand, {}) % strafe_sides);
}

void clear_press(std::uint8_t* rdram, std::uint32_t r) {
    store_u32(rdram, r + objb::los_count, 0);
    store_u32(rdram, r + objb::los_clear, 0);
    store_u32(rdram, r + objb::press_count, press_unarmed);
}

// Each returns the record it entered: the calls it makes leave a0 changed.
std::uint32_t enter_strafe(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    reset_costs(rdram, ctx, r);
    draw_strafe(rdram, ctx, r, strafe_base);
    return r;
}

std::uint32_t enter_items(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cost_items) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    reset_costs(rdram, ctx, r);
    store_u32(rdram, r + objb::cost_items, cost_items);
    return r;
}

void enter_items_no_goal(std::uint8_t* rdram, MipsContext* ctx) {
    store_u32(rdram, enter_items(rdram, ctx, 1) + objb::goal_node, no_node);
}

}  // namespace

// The members that only run a shared body get room at their entry for a redirect.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_strafe_a) { enter_strafe(rdram, ctx); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_strafe_b) { enter_strafe(rdram, ctx); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_strafe_press) {
    clear_press(rdram, enter_strafe(rdram, ctx));
}

GAME_FUNCTION(objb_enter_strafe_fast) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    draw_strafe(rdram, ctx, r, strafe_fast_base);
    reset_costs(rdram, ctx, r);
    clear_press(rdram, r);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_no_items_a) { enter_items(rdram, ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_no_items_b) { enter_items(rdram, ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_no_items_c) { enter_items(rdram, ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_no_items_d) { enter_items(rdram, ctx, 0); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_items_a) { enter_items(rdram, ctx, 1); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_items_b) { enter_items(rdram, ctx, 1); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_items_no_goal_a) {
    enter_items_no_goal(rdram, ctx);
}
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_items_no_goal_b) {
    enter_items_no_goal(rdram, ctx);
}

GAME_FUNCTION(objb_enter_no_goal) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    store_u32(rdram, r + objb::goal_node, no_node);
    reset_costs(rdram, ctx, r);
    store_u32(rdram, r + objb::cost_items, 0);
}

// The goal object is let go and the goal counted as not reached; the item cost stays on.
GAME_FUNCTION(objb_enter_goal_object) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::goal_obj, 0);
    store_u32(rdram, r + objb::goal_reached, 0);
    store_u32(rdram, r + objb::step_index, 0);
    reset_costs(rdram, ctx, r);
}

GAME_FUNCTION(objb_enter_no_items_press) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    reset_costs(rdram, ctx, r);
    store_u32(rdram, r + objb::press_count, press_unarmed);
    store_u32(rdram, r + objb::cost_items, 0);
}

// The route state keeps the costs it was given: only its list and its route start over.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(objb_enter_route) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    store_u32(rdram, r + objb::route_index, route_choose);
}

// Wandering starts toward a random node; with no earlier pick, any node without flag 0x400 may
// be drawn.
GAME_FUNCTION(objb_enter_wander) {
    const std::uint32_t r = record_of(rdram, ctx);
    store_u32(rdram, r + objb::step_index, 0);
    store_u32(rdram, r + objb::picked_node, no_node);
    objb_destination::random_pick(rdram, ctx, r, wander_pick_break);
    reset_costs(rdram, ctx, r);
    store_u32(rdram, r + objb::press_count, press_unarmed);
}

}  // namespace game
