// The server's stops and queries over the channel table and the request list, each done
// while holding the sound lock.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "server_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mgr = snd_manager;
namespace ch = snd_channel;
using snd_server::channel_table;
using snd_server::request_list;
using snd::SoundLock;
using vexo::arg_u32;
using vexo::load_s32;
using vexo::store_u32;

constexpr std::uint32_t none = static_cast<std::uint32_t>(-1);

// Stops channel record i of a play handle: the waiting slot is simply cleared; a channel
// gives up its wait and is stopped when it holds a sound.
void stop_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t i) {
    const std::uint32_t chan = snd_server::channel(m, i);
    if (i == static_cast<std::uint32_t>(snd_channel_table::waiting_slot)) {
        store_u32(rdram, chan + ch::play_handle, none);
        vexo::store_u16(rdram, chan + ch::priority, 0);
        vexo::store_u16(rdram, chan + ch::sound_number, static_cast<std::uint16_t>(none));
        store_u32(rdram, chan + ch::serial, none);
        store_u32(rdram, chan + ch::busy, none);
        return;
    }
    if (load_s32(rdram, chan + ch::wait_counter) > 0) {
        store_u32(rdram, chan + ch::wait_counter, 0);
        store_u32(rdram, chan + ch::flags, vexo::load_u32(rdram, chan + ch::flags) & ~ch::flag_waiting);
    }
    if (vexo::load_s16(rdram, m + mgr::sound_ids + 2 * i) != -1) abi::call(rdram, ctx, snd_chan_stop_index, {channel_table(m), i});
}

// The stops by a matching rule: with the lock held, the channel walk `channels`, then the
// request-list drop `queued`, each given a1 and a2 of the call, then `also`.
template <typename Also = void (*)()>
void stop_everywhere(std::uint8_t* rdram, MipsContext* ctx, MipsFunction channels, MipsFunction queued,
                     Also also = [] {}) {
    const std::uint32_t m = arg_u32(ctx, 0);
    const std::uint32_t a1 = arg_u32(ctx, 1);
    const std::uint32_t a2 = arg_u32(ctx, 2);
    SoundLock lock(rdram, ctx, m);
    abi::call(rdram, ctx, channels, {channel_table(m), a1, a2});
    abi::call(rdram, ctx, queued, {request_list(m), a1, a2});
    also();
}

}  // namespace

// a0 manager, a1 play handle: stops the handle's channels and drops its queued starts;
// v0 = the number of channel records that held the handle.
GAME_FUNCTION(snd_server_stop_handle) {
    const std::uint32_t m = arg_u32(ctx, 0);
    const std::uint32_t handle = arg_u32(ctx, 1);
    if (handle == none) {
        vexo::return_s32(ctx, 0);
        return;
    }
    SoundLock lock(rdram, ctx, m);
    abi::call(rdram, ctx, snd_reqlist_drop_handle, {request_list(m), handle});
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < snd_channel_table::record_count; ++i) {
        if (vexo::load_u32(rdram, snd_server::channel(m, i) + ch::play_handle) != handle) continue;
        ++n;
        stop_record(rdram, ctx, m, i);
    }
    vexo::return_s32(ctx, n);
}

// a0 manager, a1 sound id.
GAME_FUNCTION(snd_server_stop_id) { stop_everywhere(rdram, ctx, snd_chan_stop_id, snd_reqlist_drop_id); }

// a0 manager, a1 owner tag, a2 selector (-1 all).
GAME_FUNCTION(snd_server_stop_owner) { stop_everywhere(rdram, ctx, snd_chan_stop_owner, snd_reqlist_drop_owner); }

// a0 manager, a1 flag mask.
GAME_FUNCTION(snd_server_stop_flags) { stop_everywhere(rdram, ctx, snd_chan_stop_flags, snd_reqlist_drop_flags); }

// a0 manager, a1 sound id to keep (-1 none): stops every other sound and the stream.
GAME_FUNCTION(snd_server_stop_all_except) {
    const std::uint32_t m = arg_u32(ctx, 0);
    stop_everywhere(rdram, ctx, snd_chan_stop_all_except, snd_reqlist_drop_except_id,
                    [&] { store_u32(rdram, m + mgr::fx_offset, 0); });
    abi::call(rdram, ctx, snd_stream_stop, {m + mgr::stream});
}

// a0 manager, a1 sound id: v0 = 1 when a channel or a queued start has the id.
GAME_FUNCTION(snd_server_id_active) {
    const std::uint32_t m = arg_u32(ctx, 0);
    SoundLock lock(rdram, ctx, m);
    const bool active = abi::call(rdram, ctx, snd_chan_id_busy_any, {channel_table(m), arg_u32(ctx, 1)}) != 0 ||
                        abi::call(rdram, ctx, snd_reqlist_has_id, {request_list(m), arg_u32(ctx, 1)}) != 0;
    vexo::return_s32(ctx, active ? 1 : 0);
}

// a0 manager, a1 play handle: v0 = the channel records holding the handle, plus one when
// a queued start holds it.
GAME_FUNCTION(snd_server_handle_count) {
    const std::uint32_t m = arg_u32(ctx, 0);
    SoundLock lock(rdram, ctx, m);
    const std::int32_t channels = snd_server::count_records(rdram, m, ch::play_handle, arg_u32(ctx, 1));
    const auto queued = static_cast<std::int32_t>(abi::call(rdram, ctx, snd_reqlist_has_handle, {request_list(m), arg_u32(ctx, 1)}));
    vexo::return_s32(ctx, channels + queued);
}

// a0 manager, a1 sound id, a2 owner tag, a3 position: v0 = 1 when a record was moved.
GAME_FUNCTION(snd_server_move_owner) {
    const std::uint32_t m = arg_u32(ctx, 0);
    SoundLock lock(rdram, ctx, m);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, snd_chan_move_owner, {channel_table(m), arg_u32(ctx, 1), arg_u32(ctx, 2), arg_u32(ctx, 3)})));
}

// a0 manager: no record follows a position source any more.
GAME_FUNCTION(snd_server_detach_all) { abi::call(rdram, ctx, snd_chan_detach_all, {channel_table(arg_u32(ctx, 0))}); }

}  // namespace game
