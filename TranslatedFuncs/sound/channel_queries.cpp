// Walks over the channel table that find, test, stop or move channels by sound id,
// owner tag or flags. The 16-record walks leave the waiting slot out; every walk but the
// owner move passes free records and the one being started by. The callers hold the
// sound lock.

#include <functional>

#include "channel_ops.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace C = snd_channel;
namespace T = snd_channel_table;

constexpr std::int32_t channels_only = 16;
constexpr std::int32_t with_waiting_slot = 17;

using Match = std::function<bool(std::uint32_t chan)>;

// The index of the first walked record that matches, or -1.
std::int32_t find_first(const std::uint8_t* rdram, std::uint32_t table, std::int32_t count, const Match& match) {
    const std::uint32_t manager = vexo::load_u32(rdram, table + T::manager);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t chan = snd::channel_at(table, i);
        if (!snd::walk_skips(rdram, manager, chan, i) && match(chan)) return i;
    }
    return -1;
}

void stop_every(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::int32_t count, const Match& match) {
    const std::uint32_t manager = vexo::load_u32(rdram, table + T::manager);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t chan = snd::channel_at(table, i);
        if (!snd::walk_skips(rdram, manager, chan, i) && match(chan)) snd::stop_sequence(rdram, ctx, chan);
    }
}

std::int32_t s32_of(const std::uint8_t* rdram, std::uint32_t chan, std::uint32_t field) {
    return vexo::load_s32(rdram, chan + field);
}

std::int32_t arg_s32(const MipsContext* ctx, unsigned n) { return static_cast<std::int32_t>(vexo::arg_u32(ctx, n)); }

}  // namespace

// a0 table, a1 sound id or -1: stops every channel of another sound id (all for -1).
GAME_FUNCTION(snd_chan_stop_all_except) {
    const std::int32_t kept = arg_s32(ctx, 1);
    stop_every(rdram, ctx, vexo::arg_u32(ctx, 0), channels_only,
               [&](std::uint32_t chan) { return s32_of(rdram, chan, C::sound_id) != kept; });
}

// a0 table, a1 sound id, a2 sound number (s16): stops the first single-instance channel
// of that id and number; v0 = its index, or -1.
GAME_FUNCTION(snd_chan_stop_instance) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::int32_t id = arg_s32(ctx, 1);
    const auto number = static_cast<std::int16_t>(vexo::arg_u32(ctx, 2));
    const std::int32_t found = find_first(rdram, table, channels_only, [&](std::uint32_t chan) {
        return s32_of(rdram, chan, C::sound_id) == id && (vexo::load_u32(rdram, chan + C::flags) & C::flag_single_instance) &&
               vexo::load_s16(rdram, chan + C::sound_number) == number;
    });
    if (found != -1) snd::stop_sequence(rdram, ctx, snd::channel_at(table, found));
    vexo::return_s32(ctx, static_cast<std::int16_t>(found));
}

// a0 table, a1 sound id: v0 = 1 when a channel plays it, else 0.
GAME_FUNCTION(snd_chan_id_busy) {
    const std::int32_t id = arg_s32(ctx, 1);
    const std::int32_t found = find_first(rdram, vexo::arg_u32(ctx, 0), channels_only,
                                          [&](std::uint32_t chan) { return s32_of(rdram, chan, C::sound_id) == id; });
    vexo::return_s32(ctx, found != -1 ? 1 : 0);
}

// a0 table, a1 sound id: as snd_chan_id_busy, the waiting slot included.
GAME_FUNCTION(snd_chan_id_busy_any) {
    const std::int32_t id = arg_s32(ctx, 1);
    const std::int32_t found = find_first(rdram, vexo::arg_u32(ctx, 0), with_waiting_slot,
                                          [&](std::uint32_t chan) { return s32_of(rdram, chan, C::sound_id) == id; });
    vexo::return_s32(ctx, found != -1 ? 1 : 0);
}

// a0 table, a1 sound id, a2 owner tag: v0 = the first channel of both, or -1.
GAME_FUNCTION(snd_chan_find) {
    const std::int32_t id = arg_s32(ctx, 1);
    const std::int32_t owner = arg_s32(ctx, 2);
    vexo::return_s32(ctx, find_first(rdram, vexo::arg_u32(ctx, 0), channels_only, [&](std::uint32_t chan) {
                         return s32_of(rdram, chan, C::sound_id) == id && s32_of(rdram, chan, C::owner) == owner;
                     }));
}

// a0 table, a1 sound id: stops all its channels and its waiting start.
GAME_FUNCTION(snd_chan_stop_id) {
    const std::int32_t id = arg_s32(ctx, 1);
    stop_every(rdram, ctx, vexo::arg_u32(ctx, 0), with_waiting_slot,
               [&](std::uint32_t chan) { return s32_of(rdram, chan, C::sound_id) == id; });
}

// a0 table, a1 owner tag, a2 mode (s16): stops the owner's records; any mode but -1
// stops only those marked for owner stops.
GAME_FUNCTION(snd_chan_stop_owner) {
    const std::int32_t owner = arg_s32(ctx, 1);
    const bool marked_only = static_cast<std::int16_t>(vexo::arg_u32(ctx, 2)) != -1;
    stop_every(rdram, ctx, vexo::arg_u32(ctx, 0), with_waiting_slot, [&](std::uint32_t chan) {
        if (s32_of(rdram, chan, C::owner) != owner) return false;
        return !marked_only || (vexo::load_u32(rdram, chan + C::flags) & C::flag_owner_stop) != 0;
    });
}

// a0 table, a1 flag mask: stops every record sharing a flag with the mask.
GAME_FUNCTION(snd_chan_stop_flags) {
    const std::uint32_t mask = vexo::arg_u32(ctx, 1);
    stop_every(rdram, ctx, vexo::arg_u32(ctx, 0), with_waiting_slot,
               [&](std::uint32_t chan) { return (vexo::load_u32(rdram, chan + C::flags) & mask) != 0; });
}

// a0 table, a1 sound id, a2 owner tag, a3 address of three floats: every record of both,
// busy or not, moves there and stops following its source; v0 = 1 when any matched.
GAME_FUNCTION(snd_chan_move_owner) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::int32_t id = arg_s32(ctx, 1);
    const std::int32_t owner = arg_s32(ctx, 2);
    const std::uint32_t to = vexo::arg_u32(ctx, 3);
    std::int32_t moved = 0;
    for (std::int32_t i = 0; i < with_waiting_slot; ++i) {
        const std::uint32_t chan = snd::channel_at(table, i);
        if (s32_of(rdram, chan, C::sound_id) != id || s32_of(rdram, chan, C::owner) != owner) continue;
        snd::copy_position(rdram, chan + C::position, to);
        vexo::store_u32(rdram, chan + C::position_source, 0);
        moved = 1;
    }
    vexo::return_s32(ctx, moved);
}

}  // namespace game
