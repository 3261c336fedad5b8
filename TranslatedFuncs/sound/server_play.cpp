// The server's play path: a sound id becomes a definition entry (picked from its group by
// weight), and each layer of the entry starts on a channel at once or waits in the request
// list for its delay; a started channel then gets its parameters and is played.

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "channel_distance.hpp"
#include "game/functions.hpp"
#include "server_records.hpp"
#include "sound_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mgr = snd_manager;
namespace ch = snd_channel;
using snd_server::channel;
using snd_server::channel_table;
using vexo::load_s16;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// A play by entry index counts as this sound id.
constexpr std::int16_t index_play_id = 256;
// The audible check does not apply to this sound id.
constexpr std::int16_t always_audible_id = 2100;
constexpr std::uint32_t pan_range = 0x800F9680;               // f32
constexpr std::uint32_t default_pitch_multiplier = 0x800F9688;  // f32
constexpr std::uint32_t duck_factor = 0x800F9678;             // f64
constexpr std::uint32_t duck_disabled = match_rec::at(match_rec::match_flag_2d);  // byte
constexpr std::uint32_t max_fx_mix = 127;

std::uint32_t s32_word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

std::uint32_t current_id(const std::uint8_t* rdram, std::uint32_t m) {
    return s32_word(load_s16(rdram, m + mgr::current_id));
}

// Writes the three position words on the game stack; the layers share their address.
class PositionWords {
public:
    PositionWords(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t x, std::uint32_t y, std::uint32_t z)
        : frame_(ctx, 12) {
        store_u32(rdram, frame_.at(0), x);
        store_u32(rdram, frame_.at(4), y);
        store_u32(rdram, frame_.at(8), z);
    }
    std::uint32_t address() const { return frame_.at(0); }

private:
    abi::StackFrame frame_;
};

// The two parts of a definition entry; either is 0 when the definition block does not
// hold it, and the entry is then absent.
struct EntryParts {
    std::uint32_t header;
    std::uint32_t layers;

    bool present() const { return header != 0 && layers != 0; }
};

EntryParts entry_parts(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::int32_t index) {
    return {snd_server::entry_part(rdram, ctx, m, index, snd_definition::entry_scale_bounds),
            snd_server::entry_part(rdram, ctx, m, index, snd_definition::entry_layers)};
}

// Makes the manager's words name the entry being played.
void set_current_entry(std::uint8_t* rdram, std::uint32_t m, const EntryParts& entry, std::int16_t id, std::uint32_t owner) {
    store_u32(rdram, m + mgr::entry_header, entry.header);
    vexo::store_u16(rdram, m + mgr::current_id, static_cast<std::uint16_t>(id));
    store_u32(rdram, m + mgr::current_owner, owner);
}

std::uint32_t next_handle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m) {
    snd::SoundLock lock(rdram, ctx, m);
    const std::uint32_t handle = load_u32(rdram, m + mgr::handle_counter) + 1;
    store_u32(rdram, m + mgr::handle_counter, handle);
    return handle;
}

bool has_layer_flag(const std::uint8_t* rdram, std::uint32_t layer, std::uint32_t flag) {
    return (vexo::load_u16(rdram, layer + snd_layer::curve_flags) & flag) != 0;
}

void start_layer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t layer, std::uint32_t position,
                 std::int32_t index, std::uint32_t handle, std::uint32_t source) {
    abi::call(rdram, ctx, snd_server_start_layer, {m, layer, position, s32_word(index), handle, 0, source});
}

// The first layer of a one-per-owner entry refuses the request while a channel of the
// same sound id and owner is busy.
bool owner_already_playing(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t first_layer) {
    const std::uint32_t owner = load_u32(rdram, m + mgr::current_owner);
    if (!has_layer_flag(rdram, first_layer, snd_layer::one_per_owner) || static_cast<std::int32_t>(owner) == -1) return false;
    return static_cast<std::int32_t>(abi::call(rdram, ctx, snd_chan_find, {channel_table(m), current_id(rdram, m), owner})) != -1;
}

// The level a channel's volume is sent with: stream or effects level, ducked for
// master-scaled channels while ducking is on.
float channel_level(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t chan) {
    if ((load_u32(rdram, chan + ch::flags) & ch::flag_stream_level) != 0) return vexo::load_f32(rdram, m + mgr::stream_level);
    float level = vexo::load_f32(rdram, m + mgr::effects_level);
    if (load_u32(rdram, chan + ch::master_scaled) != 0 && load_u32(rdram, m + mgr::duck_enable) != 0 &&
        vexo::load_u8(rdram, duck_disabled) == 0) {
        level = static_cast<float>(vexo::load_f64(rdram, duck_factor) * static_cast<double>(level));
    }
    return level;
}

// Sends a stopped channel's pitch, fx mix, pan and volume to the sound player and plays it
// unless it has a wait to count down first.
void apply_and_play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t chan, std::uint32_t k) {
    const std::uint32_t player = m + mgr::player;
    abi::call(rdram, ctx, alSndpSetPitch, {player, load_u32(rdram, chan + ch::pitch_ratio)});
    const std::int32_t fx = load_s16(rdram, chan + ch::fx_mix) + load_s32(rdram, m + mgr::fx_offset);
    abi::call(rdram, ctx, alSndpSetFXMix, {player, fx >= 128 ? max_fx_mix : (s32_word(fx) & 0xFF)});
    abi::call(rdram, ctx, alSndpSetPan, {player, s32_word(load_s16(rdram, chan + ch::pan)) & 0xFF});
    const float volume = static_cast<float>(load_s32(rdram, chan + ch::volume)) * channel_level(rdram, m, chan) *
                         vexo::load_f32(rdram, chan + ch::distance_factor);
    const auto sent = static_cast<std::int16_t>(abi::truncate_to_s32(volume));
    abi::call(rdram, ctx, alSndpSetVol, {player, s32_word(sent)});
    if (load_s32(rdram, chan + ch::wait_counter) == 0) abi::call(rdram, ctx, snd_chan_play, {channel_table(m), k});
}

}  // namespace

// a0 manager, a1 sound id, a2/a3/+0x10 x/y/z, +0x14 position source, +0x18 owner tag:
// v0 = the play handle, or -1 when the request is refused.
GAME_FUNCTION(snd_server_main) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const auto id = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t source = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t owner = vexo::stack_arg_u32(rdram, ctx, 2);
    PositionWords position(rdram, ctx, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0));
    const bool limited = id < snd_server::limited_ids;

    if (load_s16(rdram, m + mgr::pending_channel) != -1) {
        vexo::return_s32(ctx, -1);
        return;
    }
    std::int32_t index = -1;
    if (limited) {
        if (snd_server::count_records(rdram, m, ch::sound_id, s32_word(id)) >= snd_server::instance_limit) {
            vexo::return_s32(ctx, -1);
            return;
        }
        index = snd_server::group_pick(rdram, ctx, m, id, load_s16(rdram, m + mgr::last_pick_enable) != 0);
        const float pan = snd::rand_below(rdram, ctx, vexo::load_f32(rdram, pan_range));
        vexo::store_u8(rdram, m + mgr::request_pan, static_cast<std::uint8_t>(abi::truncate_to_s32(pan)));
    } else {
        index = snd_server::group_pick(rdram, ctx, m, id, false);
    }
    const EntryParts entry = index == -1 ? EntryParts{0, 0} : entry_parts(rdram, ctx, m, index);
    if (!entry.present()) {
        vexo::return_s32(ctx, -1);
        return;
    }

    set_current_entry(rdram, m, entry, static_cast<std::int16_t>(id), owner);
    const std::int32_t count = snd_server::layer_count(rdram, m, entry.layers);
    if (count == 0) {
        store_u32(rdram, m + mgr::current_owner, s32_word(-1));
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t handle = next_handle(rdram, ctx, m);
    if (limited) store_u32(rdram, m + mgr::last_pick, s32_word(index));
    for (std::int32_t k = 0; k < count; ++k) {
        // A record the block does not hold is absent: no sound for it.
        const std::uint32_t layer = snd_server::layer_record(rdram, m, entry.layers, k);
        if (layer == 0) continue;
        if (k == 0 && owner_already_playing(rdram, ctx, m, layer)) {
            vexo::return_s32(ctx, -1);
            return;
        }
        start_layer(rdram, ctx, m, layer, position.address(), index, handle, source);
    }
    store_u32(rdram, m + mgr::current_owner, s32_word(-1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

// a0 manager, a1 entry index, a2/a3/+0x10 x/y/z, +0x14 position source: plays one entry
// without group pick, limits or owner; v0 = the play handle or -1.
GAME_FUNCTION(snd_server_play_index) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const auto index = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t source = vexo::stack_arg_u32(rdram, ctx, 1);
    PositionWords position(rdram, ctx, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0));
    if (index >= load_s32(rdram, m + mgr::entry_count)) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const EntryParts entry = entry_parts(rdram, ctx, m, index);
    if (!entry.present()) {
        vexo::return_s32(ctx, -1);
        return;
    }
    set_current_entry(rdram, m, entry, index_play_id, s32_word(-1));
    const std::int32_t count = snd_server::layer_count(rdram, m, entry.layers);
    if (count == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t handle = next_handle(rdram, ctx, m);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint32_t layer = snd_server::layer_record(rdram, m, entry.layers, k);
        if (layer != 0) start_layer(rdram, ctx, m, layer, position.address(), index, handle, source);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

// As `snd_server_main`, with +0x1C a pitch multiplier for the request's channels.
GAME_FUNCTION(snd_server_play_pitched) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    store_u32(rdram, m + mgr::pitch_multiplier, vexo::stack_arg_u32(rdram, ctx, 3));
    const std::uint32_t handle =
        abi::call(rdram, ctx, snd_server_main,
                  {m, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3), vexo::stack_arg_u32(rdram, ctx, 0),
                   vexo::stack_arg_u32(rdram, ctx, 1), vexo::stack_arg_u32(rdram, ctx, 2)});
    store_u32(rdram, m + mgr::pitch_multiplier, load_u32(rdram, default_pitch_multiplier));
    vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
}

// a0 manager, a1 layer, a2 position, a3 entry index, +0x10 play handle, +0x14 set-up
// flags, +0x18 position source: v0 = 0 or -1 for a start on a channel, the start serial
// or -1 for a layer queued with its delay.
GAME_FUNCTION(snd_server_start_layer) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t layer = vexo::arg_u32(ctx, 1);
    const std::uint32_t position = vexo::arg_u32(ctx, 2);
    const std::uint32_t index = vexo::arg_u32(ctx, 3);
    const std::uint32_t handle = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t setup_flags = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t source = vexo::stack_arg_u32(rdram, ctx, 2);
    const std::uint32_t table = channel_table(m);

    const std::uint32_t listener = abi::call(rdram, ctx, view_nearest_to_point, {snd_listener::view_list, position});
    store_u32(rdram, m + mgr::listener, listener);
    if (has_layer_flag(rdram, layer, snd_layer::audible_check) && load_s16(rdram, m + mgr::current_id) != always_audible_id) {
        if (abi::call(rdram, ctx, snd_chan_id_busy, {table, current_id(rdram, m)}) != 0) {
            vexo::return_s32(ctx, -1);
            return;
        }
        abi::call(rdram, ctx, snd_distance_attenuation, {position, listener + snd_listener::position});
        if (vexo::fpr_f32(ctx, 0) == 0.0f) {
            vexo::return_s32(ctx, -1);
            return;
        }
    }
    if (load_s16(rdram, layer + snd_layer::delay) != 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                                  rdram, ctx, snd_reqlist_add, {snd_server::request_list(m), layer, position, index, setup_flags})));
        return;
    }
    if (has_layer_flag(rdram, layer, snd_layer::single_instance)) {
        abi::call(rdram, ctx, snd_chan_stop_instance,
                  {table, current_id(rdram, m), s32_word(load_s16(rdram, layer + snd_layer::sound_number))});
    }
    const std::uint32_t chan = abi::call(rdram, ctx, snd_chan_start, {table, layer, index, handle});
    if (chan == 0) {
        vexo::return_s32(ctx, -1);
        return;
    }
    abi::call(rdram, ctx, snd_chan_set_position, {chan, position, source});
    abi::call(rdram, ctx, snd_chan_set_sound_id, {chan, current_id(rdram, m)});
    abi::call(rdram, ctx, snd_chan_setup, {chan, layer, setup_flags});
    {
        snd::SoundLock lock(rdram, ctx, m);
        abi::call(rdram, ctx, snd_server_start_channel, {m, load_u32(rdram, chan + ch::serial), 0, position});
    }
    vexo::return_s32(ctx, 0);
}

// a0 manager, a1 start serial, a3 position: plays the channel started with the serial; a
// start waiting in the last slot moves to the request list instead. The caller holds the
// sound lock. v0 = 0, or -1 when nothing was played.
GAME_FUNCTION(snd_server_start_channel) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t serial = vexo::arg_u32(ctx, 1);
    const std::uint32_t position = vexo::arg_u32(ctx, 3);
    if (static_cast<std::int32_t>(serial) == -1) {
        vexo::return_s32(ctx, -1);
        return;
    }
    std::uint32_t k = 0;
    while (k < snd_channel_table::record_count && load_u32(rdram, channel(m, k) + ch::serial) != serial) ++k;
    if (k == snd_channel_table::record_count) {
        vexo::return_s32(ctx, -1);
        return;
    }
    if (k == snd_channel_table::waiting_slot) {
        abi::call(rdram, ctx, snd_reqlist_park_slot, {snd_server::request_list(m), k, serial, position});
        vexo::return_s32(ctx, -1);
        return;
    }
    const std::uint32_t chan = channel(m, k);
    const std::uint32_t flags = load_u32(rdram, chan + ch::flags);
    if (load_s32(rdram, chan + ch::volume) == 0 && (flags & ch::flag_volume_envelope) == 0) {
        store_u32(rdram, chan + ch::flags, flags | ch::flag_played);
    } else if (abi::call(rdram, ctx, snd_chan_get_state, {channel_table(m), k}) == 0) {
        apply_and_play(rdram, ctx, m, chan, k);
    }
    vexo::store_u16(rdram, m + mgr::pending_channel, static_cast<std::uint16_t>(-1));
    vexo::return_s32(ctx, 0);
}

}  // namespace game
