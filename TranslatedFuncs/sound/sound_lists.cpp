// Sound lists: game objects keep positioned sounds here so that they can be paused,
// resumed, checked for their end and stopped together. Also the view-gated play of one
// fixed sound.

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "channel_ops.hpp"
#include "game/functions.hpp"
#include "request_gate.hpp"
#include "sound_list_records.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace sl = snd_list;
using vexo::arg_u32;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t none = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t ended = static_cast<std::uint32_t>(-1);

// The view code's record and mode word that decide whether the fixed sound plays.
constexpr std::uint32_t view_record = 0x8015ADB4;
constexpr std::uint32_t view_mode = 0x8015ADD0;
constexpr std::uint32_t view_position = 0x08;  // three f32
constexpr std::uint32_t view_range_record = 0x18;
constexpr std::uint32_t range_radius = 0x1C;  // f32
constexpr std::uint32_t mode_always = 1;
constexpr std::uint32_t mode_in_range = 2;
constexpr std::uint32_t conditional_sound = 0x3A84;

std::uint32_t first_active(const std::uint8_t* rdram, std::uint32_t list) {
    return load_u32(rdram, list + sl::active_list + intrusive_list::head);
}

std::uint32_t next_node(const std::uint8_t* rdram, std::uint32_t node) { return load_u32(rdram, node + sl::node::next); }

void move_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t from, std::uint32_t to, std::uint32_t node) {
    abi::call(rdram, ctx, list_remove, {from, node});
    abi::call(rdram, ctx, list_push_back, {to, node});
}

void stop_node_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node) {
    abi::call(rdram, ctx, snd_req_stop_handle, {load_u32(rdram, node + sl::node::handle)});
}

void mark_ended(std::uint8_t* rdram, std::uint32_t node) {
    store_u32(rdram, node + sl::node::sound_id, ended);
    store_u32(rdram, node + sl::node::handle, none);
}

// Plays a sound at a position through the gated request; v0 = its play handle or -1.
std::uint32_t request_play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t position,
                           std::uint32_t source, std::uint32_t owner) {
    return abi::call(rdram, ctx, snd_req_server_a,
                     {id, load_u32(rdram, position), load_u32(rdram, position + 4), load_u32(rdram, position + 8), source, owner});
}

}  // namespace

// a0 list, a1 node array, a2 node count: every node free, not paused.
GAME_FUNCTION(snd_list_init) {
    const std::uint32_t list = arg_u32(ctx, 0);
    const std::uint32_t nodes = arg_u32(ctx, 1);
    const auto count = static_cast<std::int32_t>(arg_u32(ctx, 2));
    abi::call(rdram, ctx, list_init, {list + sl::free_list, sl::node::prev, sl::node::next});
    abi::call(rdram, ctx, list_init, {list + sl::active_list, sl::node::prev, sl::node::next});
    for (std::int32_t i = 0; i < count; ++i) {
        abi::call(rdram, ctx, list_push_back, {list + sl::free_list, nodes + sl::node::size * static_cast<std::uint32_t>(i)});
    }
    store_u32(rdram, list + sl::paused, 0);
}

// a0 list, a1 sound id, a2 position, a3 position source, +0x10 owner tag: plays the sound
// and keeps it in a node; v0 = the node, or 0 when none is free.
GAME_FUNCTION(snd_list_add) {
    const std::uint32_t list = arg_u32(ctx, 0);
    const std::uint32_t id = arg_u32(ctx, 1);
    const std::uint32_t position = arg_u32(ctx, 2);
    const std::uint32_t source = arg_u32(ctx, 3);
    const std::uint32_t owner = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t node = load_u32(rdram, list + sl::free_list + intrusive_list::head);
    if (node == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    move_node(rdram, ctx, list + sl::free_list, list + sl::active_list, node);
    mark_ended(rdram, node);
    const std::uint32_t handle = request_play(rdram, ctx, id, position, source, owner);
    store_u32(rdram, node + sl::node::handle, handle);
    store_u32(rdram, node + sl::node::sound_id, id);
    snd::copy_position(rdram, node + sl::node::position, position);
    store_u32(rdram, node + sl::node::source, source);
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

// a0 list, a1 node: stops the node's sound and frees it; v0 = 1, or 0 when the node is
// not active.
GAME_FUNCTION(snd_list_remove) {
    const std::uint32_t list = arg_u32(ctx, 0);
    const std::uint32_t node = arg_u32(ctx, 1);
    if (node != 0) {
        for (std::uint32_t n = first_active(rdram, list); n != 0; n = next_node(rdram, n)) {
            if (n != node) continue;
            stop_node_sound(rdram, ctx, node);
            move_node(rdram, ctx, list + sl::active_list, list + sl::free_list, node);
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

// a0 list: stops every active node's sound but keeps the nodes; v0 = 1.
GAME_FUNCTION(snd_list_pause_all) {
    const std::uint32_t list = arg_u32(ctx, 0);
    for (std::uint32_t n = first_active(rdram, list); n != 0; n = next_node(rdram, n)) stop_node_sound(rdram, ctx, n);
    store_u32(rdram, list + sl::paused, 1);
    vexo::return_s32(ctx, 1);
}

// a0 list: plays every active node's sound again (no owner).
GAME_FUNCTION(snd_list_resume_all) {
    const std::uint32_t list = arg_u32(ctx, 0);
    for (std::uint32_t n = first_active(rdram, list); n != 0; n = next_node(rdram, n)) {
        const auto id = static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s16(rdram, n + sl::node::sound_id + 2)));
        store_u32(rdram, n + sl::node::handle,
                  request_play(rdram, ctx, id, n + sl::node::position, load_u32(rdram, n + sl::node::source), none));
    }
    store_u32(rdram, list + sl::paused, 0);
}

// a0 list: marks the nodes whose sound has ended (no channel and no queued start holds
// its handle). A paused list is left alone.
GAME_FUNCTION(snd_list_update) {
    const std::uint32_t list = arg_u32(ctx, 0);
    if (load_u32(rdram, list + sl::paused) != 0) return;
    for (std::uint32_t n = first_active(rdram, list); n != 0; n = next_node(rdram, n)) {
        if (abi::call(rdram, ctx, snd_req_handle_count, {load_u32(rdram, n + sl::node::handle)}) == 0) mark_ended(rdram, n);
    }
}

// a0 list: stops every active node's sound and frees the node.
GAME_FUNCTION(snd_list_stop_all) {
    const std::uint32_t list = arg_u32(ctx, 0);
    for (std::uint32_t n = first_active(rdram, list); n != 0;) {
        const std::uint32_t next = next_node(rdram, n);
        stop_node_sound(rdram, ctx, n);
        mark_ended(rdram, n);
        move_node(rdram, ctx, list + sl::active_list, list + sl::free_list, n);
        n = next;
    }
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_state_addr) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(sl::game_list));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_empty) {}

// a0 position: plays the fixed sound there when the view code's record allows it (always,
// or strictly inside the record's radius).
GAME_FUNCTION(snd_play_conditional) {
    const std::uint32_t position = arg_u32(ctx, 0);
    const std::uint32_t record = load_u32(rdram, view_record);
    if (record == 0) return;
    const std::uint32_t mode = load_u32(rdram, view_mode);
    if (mode == mode_in_range) {
        const auto delta = [&](std::uint32_t i) {
            return vexo::load_f32(rdram, record + view_position + 4 * i) - vexo::load_f32(rdram, position + 4 * i);
        };
        const float dx = delta(0);
        const float dy = delta(1);
        const float dz = delta(2);
        const float radius = vexo::load_f32(rdram, load_u32(rdram, record + view_range_record) + range_radius);
        if (!(radius * radius > (dx * dx + dy * dy) + dz * dz)) return;
    } else if (mode != mode_always) {
        return;
    }
    if (snd_gate::refusal(rdram)) return;
    abi::call(rdram, ctx, snd_server_main,
              {snd_manager::address, conditional_sound, load_u32(rdram, position), load_u32(rdram, position + 4),
               load_u32(rdram, position + 8), 0, none});
}

}  // namespace game
