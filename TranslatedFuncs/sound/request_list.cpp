// The sound request list: starts that wait for a later frame. Delayed layers are queued by
// the play path, starts parked in the channel table's waiting slot are moved here, and the
// per-frame walk hands ready nodes to free channels in priority order.

#include <cstdint>

#include "../support/abi.hpp"
#include "channel_ops.hpp"
#include "channel_records.hpp"
#include "game/functions.hpp"
#include "request_list_links.hpp"
#include "request_list_records.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace rl = snd_request_list;
namespace ch = snd_channel;
namespace mgr = snd_manager;

using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using snd::store_s32;
using vexo::store_u32;

constexpr std::uint32_t no_index = static_cast<std::uint32_t>(-1);
// Instrument 0 of a bank, and the sound pointers of an instrument.
constexpr std::uint32_t bank_instrument0 = 0x0C;
constexpr std::uint32_t instrument_sounds = 0x10;

std::uint32_t manager_of(const std::uint8_t* rdram, std::uint32_t list) { return load_u32(rdram, list + rl::manager); }

void store_s16(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u16(rdram, addr, static_cast<std::uint16_t>(value));
}

std::uint32_t take_serial(std::uint8_t* rdram, std::uint32_t m) {
    const std::uint32_t serial = load_u32(rdram, m + mgr::serial_counter);
    store_u32(rdram, m + mgr::serial_counter, serial + 1);
    return serial;
}

void copy_record(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t offset = 0; offset < ch::size; offset += 4) store_u32(rdram, to + offset, load_u32(rdram, from + offset));
}

// Links a node to itself and resets its channel record as a request-list record.
void init_node(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t node, std::uint32_t m) {
    store_u32(rdram, node + rl::node::prev, node);
    store_u32(rdram, node + rl::node::next, node);
    abi::call(rdram, ctx, snd_chan_reset, {rl::record_of(node), m, no_index});
}

// Fills a node's record from a layer for a start `delay` frames from now.
void fill_from_layer(std::uint8_t* rdram, std::uint32_t m, std::uint32_t rec, std::uint32_t layer,
                     std::uint32_t entry_index) {
    store_u32(rdram, rec + ch::serial, take_serial(rdram, m));
    store_s32(rdram, rec + rl::waiting::start_serial, -1);
    store_s16(rdram, rec + ch::entry_index, static_cast<std::int32_t>(entry_index));
    store_u32(rdram, rec + ch::play_handle, load_u32(rdram, m + mgr::handle_counter));
    store_s16(rdram, rec + ch::sound_number, load_s16(rdram, layer + snd_layer::sound_number));
    store_s16(rdram, rec + ch::priority, vexo::load_s8(rdram, layer + snd_layer::priority));
    store_s32(rdram, rec + rl::waiting::delay, load_s16(rdram, layer + snd_layer::delay));
    const std::uint16_t curve_flags = vexo::load_u16(rdram, layer + snd_layer::curve_flags);
    vexo::store_u8(rdram, rec + ch::curve, static_cast<std::uint8_t>(curve_flags >> snd_layer::curve_shift));
    store_u32(rdram, rec + ch::flags, curve_flags & snd_layer::flag_mask);
    store_s16(rdram, rec + ch::fx_mix, vexo::load_s8(rdram, layer + snd_layer::fx_mix));
    store_s32(rdram, rec + ch::volume, ch::full_volume);
    store_s32(rdram, rec + ch::base_volume, ch::full_volume);
    store_u32(rdram, rec + ch::pitch_ratio, 0);
    store_u32(rdram, rec + rl::waiting::ready_frame, load_u32(rdram, m + mgr::frame_counter));
    store_u32(rdram, rec + ch::position_source, 0);
    store_u32(rdram, rec + ch::stop_request, 0);
}

// Moves a ready node onto channel k, which `snd_chan_find_free` offered: allocates the
// sound, copies the record and plays it. False when the walk must stop for this frame.
bool start_on_channel(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t rec, std::int32_t k) {
    const std::uint32_t id_slot = m + mgr::sound_ids + 2 * static_cast<std::uint32_t>(k);
    if (load_s16(rdram, id_slot) != -1) return false;
    const std::uint32_t instrument = load_u32(rdram, load_u32(rdram, m + mgr::effects_bank) + bank_instrument0);
    const auto number = static_cast<std::uint32_t>(load_s16(rdram, rec + ch::sound_number));
    const std::uint32_t sound = load_u32(rdram, instrument + instrument_sounds + 4 * number);
    const auto id = static_cast<std::int16_t>(abi::call(rdram, ctx, alSndpAllocate, {m + mgr::player, sound}));
    store_s16(rdram, id_slot, id);
    if (id == -1) return false;

    const std::uint32_t d = snd::channel_at(m + mgr::channel_table, k);
    copy_record(rdram, rec, d);
    store_u32(rdram, d + ch::serial, load_u32(rdram, rec + rl::waiting::start_serial));
    store_s32(rdram, d + ch::busy, id);
    store_s32(rdram, d + ch::index, k);
    store_u32(rdram, d + ch::start_frame, load_u32(rdram, m + mgr::frame_counter));
    abi::call(rdram, ctx, snd_server_start_channel, {m, load_u32(rdram, d + ch::serial), 0, d + ch::position});
    store_s32(rdram, rec + rl::waiting::start_serial, -1);
    store_s16(rdram, rec + ch::priority, -1);
    return true;
}

// Drops every active node that `matches`; the next link is read before a node is dropped.
template <typename Match>
void drop_matching(std::uint8_t* rdram, std::uint32_t list, Match matches) {
    for (std::uint32_t n = rl::first_active(rdram, list); n != rl::active_end(list);) {
        const std::uint32_t next = rl::next_of(rdram, n);
        if (matches(rl::record_of(n))) rl::drop(rdram, list, n);
        n = next;
    }
}

}  // namespace

// a0 list, a1 manager: empty active list, all 32 nodes free (node 31 first).
GAME_FUNCTION(snd_reqlist_init) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = vexo::arg_u32(ctx, 1);
    store_u32(rdram, list + rl::manager, m);
    init_node(rdram, ctx, list + rl::active, m);
    init_node(rdram, ctx, list + rl::free_nodes, m);
    for (std::uint32_t i = 0; i < rl::pool_size; ++i) {
        const std::uint32_t node = list + rl::pool + rl::node::size * i;
        init_node(rdram, ctx, node, m);
        rl::insert_before(rdram, load_u32(rdram, list + rl::free_nodes + rl::node::next), node);
    }
}

// a0 node, a1 manager.
GAME_FUNCTION(snd_reqlist_node_init) { init_node(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 node: v0 = the node, unlinked.
GAME_FUNCTION(snd_reqlist_unlink) {
    const std::uint32_t node = vexo::arg_u32(ctx, 0);
    rl::unlink(rdram, node);
    vexo::return_s32(ctx, static_cast<std::int32_t>(node));
}

// a0 list, a1 layer, a2 position, a3 entry index, +0x10 set-up flags: queues a delayed
// layer; v0 = the start serial handed to the request, or -1 when no node is free.
GAME_FUNCTION(snd_reqlist_add) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t layer = vexo::arg_u32(ctx, 1);
    const std::uint32_t position = vexo::arg_u32(ctx, 2);
    const std::uint32_t entry_index = vexo::arg_u32(ctx, 3);
    const std::uint32_t setup_flags = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t m = manager_of(rdram, list);

    snd::SoundLock lock(rdram, ctx, m);
    const std::uint32_t node = rl::take_free(rdram, list);
    if (node == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t rec = rl::record_of(node);
    fill_from_layer(rdram, m, rec, layer, entry_index);
    snd::copy_position(rdram, rec + ch::position, position);
    abi::call(rdram, ctx, snd_chan_set_sound_id,
              {rec, static_cast<std::uint32_t>(static_cast<std::int32_t>(load_s16(rdram, m + mgr::current_id)))});
    store_u32(rdram, rec + ch::non_positional, load_u32(rdram, m + mgr::non_positional));
    abi::call(rdram, ctx, snd_chan_setup, {rec, layer, setup_flags});
    rl::insert_by_priority(rdram, list, node);
    vexo::return_s32(ctx, load_s32(rdram, rec + ch::serial));
}

// a0 list: counts delays down, starts ready nodes on free channels in priority order and
// drops nodes that found none for too long. Stops at the first node that cannot start.
GAME_FUNCTION(snd_reqlist_update) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t m = manager_of(rdram, list);
    const std::uint32_t table = m + mgr::channel_table;

    snd::SoundLock lock(rdram, ctx, m);
    for (std::uint32_t n = rl::first_active(rdram, list); n != rl::active_end(list);) {
        const std::uint32_t next = rl::next_of(rdram, n);
        const std::uint32_t rec = rl::record_of(n);
        const std::uint32_t frame = load_u32(rdram, m + mgr::frame_counter);
        const std::int32_t delay = load_s32(rdram, rec + rl::waiting::delay);
        if (delay != 0) {
            store_s32(rdram, rec + rl::waiting::delay, delay - 1);
            if (delay - 1 == 0) {
                store_u32(rdram, rec + rl::waiting::ready_frame, frame);
                store_u32(rdram, rec + rl::waiting::start_serial, take_serial(rdram, m));
                store_u32(rdram, rec + ch::wait_counter, 0);
            }
        } else if (static_cast<std::int32_t>(frame - load_u32(rdram, rec + rl::waiting::ready_frame)) >=
                   rl::waiting::expiry_frames) {
            rl::drop(rdram, list, n);
        } else {
            const auto k = static_cast<std::int32_t>(abi::call(
                rdram, ctx, snd_chan_find_free,
                {table, static_cast<std::uint32_t>(load_s16(rdram, rec + ch::entry_index)),
                 static_cast<std::uint32_t>(load_s16(rdram, rec + ch::sound_number)),
                 static_cast<std::uint32_t>(load_s16(rdram, rec + ch::priority)), 0}));
            if (k == -1 || k == snd_channel_table::waiting_slot) break;
            if (!start_on_channel(rdram, ctx, m, rec, k)) break;
            rl::drop(rdram, list, n);
        }
        n = next;
    }
}

// a0 list, a1 slot index, a2 start serial, a3 position: moves the start waiting in the
// slot into the request list (lost when no node is free) and clears the slot. The caller
// holds the sound lock.
GAME_FUNCTION(snd_reqlist_park_slot) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    const std::uint32_t serial = vexo::arg_u32(ctx, 2);
    const std::uint32_t position = vexo::arg_u32(ctx, 3);
    const std::uint32_t m = manager_of(rdram, list);
    const std::uint32_t ps = snd::channel_at(m + mgr::channel_table, static_cast<std::int32_t>(slot));
    if (load_u32(rdram, ps + ch::stop_request) != 0) return;

    const std::uint32_t node = rl::take_free(rdram, list);
    if (node != 0) {
        const std::uint32_t rec = rl::record_of(node);
        copy_record(rdram, ps, rec);
        store_u32(rdram, rec + rl::waiting::start_serial, serial);
        snd::copy_position(rdram, rec + ch::position, position);
        store_u32(rdram, rec + rl::waiting::delay, 0);
        rl::insert_by_priority(rdram, list, node);
    }
    store_s16(rdram, ps + ch::priority, 0);
    store_s16(rdram, ps + ch::sound_number, -1);
    store_s32(rdram, ps + ch::serial, -1);
    store_s32(rdram, ps + ch::busy, -1);
}

// a0 list, a1 play handle.
GAME_FUNCTION(snd_reqlist_drop_handle) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 1);
    drop_matching(rdram, vexo::arg_u32(ctx, 0),
                  [&](std::uint32_t rec) { return load_u32(rdram, rec + ch::play_handle) == handle; });
}

// a0 list, a1 sound id.
GAME_FUNCTION(snd_reqlist_drop_id) {
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    drop_matching(rdram, vexo::arg_u32(ctx, 0), [&](std::uint32_t rec) { return load_u32(rdram, rec + ch::sound_id) == id; });
}

// a0 list, a1 owner tag, a2 selector: all the owner's nodes for -1, else those of lower
// priority than the selector.
GAME_FUNCTION(snd_reqlist_drop_owner) {
    const std::uint32_t owner = vexo::arg_u32(ctx, 1);
    const auto selector = static_cast<std::int16_t>(vexo::arg_u32(ctx, 2));
    drop_matching(rdram, vexo::arg_u32(ctx, 0), [&](std::uint32_t rec) {
        return load_u32(rdram, rec + ch::owner) == owner &&
               (selector == -1 || load_s16(rdram, rec + ch::priority) < selector);
    });
}

// a0 list, a1 sound id to keep: -1 drops every node.
GAME_FUNCTION(snd_reqlist_drop_except_id) {
    const auto keep = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    drop_matching(rdram, vexo::arg_u32(ctx, 0),
                  [&](std::uint32_t rec) { return keep == -1 || load_s32(rdram, rec + ch::sound_id) != keep; });
}

// a0 list, a1 play handle: v0 = 1 when an active node has the handle.
GAME_FUNCTION(snd_reqlist_has_handle) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t handle = vexo::arg_u32(ctx, 1);
    for (std::uint32_t n = rl::first_active(rdram, list); n != rl::active_end(list); n = rl::next_of(rdram, n)) {
        if (load_u32(rdram, rl::record_of(n) + ch::play_handle) == handle) {
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
