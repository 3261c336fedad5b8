// The channel steps shared by the table, start, update and query routines.

#include "channel_ops.hpp"

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::snd {

namespace {

namespace C = snd_channel;
namespace M = snd_manager;

// The player sits inside the manager record, so its address is an offset from the manager, not a
// loaded pointer.
std::uint32_t player_of(std::uint32_t manager) { return manager + M::player; }

// The s32 index picks a halfword of the manager's sound-id array; no range check is made here.
std::int16_t sound_of(const std::uint8_t* rdram, std::uint32_t manager, std::uint32_t chan) {
    const auto index = static_cast<std::uint32_t>(vexo::load_s32(rdram, chan + C::index));
    return vexo::load_s16(rdram, manager + M::sound_ids + 2 * index);
}

// Sign-extends through s32, so a sound id of -1 (0xFFFF) reaches the player call as 0xFFFFFFFF.
std::uint32_t sign_extended(std::int16_t value) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)); }

// Holds only for indices 0 through channel_count - 1, so request-list nodes with index -1 fail it.
bool has_player_sound(const std::uint8_t* rdram, std::uint32_t chan) {
    const std::int32_t index = vexo::load_s32(rdram, chan + C::index);
    return index >= 0 && index < static_cast<std::int32_t>(M::channel_count);
}

}  // namespace

std::uint32_t manager_of(const std::uint8_t* rdram, std::uint32_t chan) { return vexo::load_u32(rdram, chan + C::manager); }

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

void copy_position(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t k = 0; k < 12; k += 4) vexo::store_u32(rdram, to + k, vexo::load_u32(rdram, from + k));
}

bool walk_skips(const std::uint8_t* rdram, std::uint32_t manager, std::uint32_t chan, std::int32_t index) {
    return vexo::load_s32(rdram, chan + C::busy) == C::free || index == vexo::load_s16(rdram, manager + M::pending_channel);
}

void select(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    const std::uint32_t manager = manager_of(rdram, chan);
    abi::call(rdram, ctx, game::alSndpSetSound, {player_of(manager), sign_extended(sound_of(rdram, manager, chan))});
}

// The state query acts on the player's targeted sound, so the select must come first.
std::int32_t selected_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    select(rdram, ctx, chan);
    return static_cast<std::int32_t>(abi::call(rdram, ctx, game::alSndpGetState, {player_of(manager_of(rdram, chan))}));
}

void play_target(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t manager) {
    abi::call(rdram, ctx, game::alSndpPlay, {player_of(manager)});
}

void stop_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    // These are stored before the frame check, so a channel started this frame still drops its
    // source and leaves the request for the update.
    store_s32(rdram, chan + C::stop_request, 1);
    vexo::store_u32(rdram, chan + C::position_source, 0);
    const std::uint32_t manager = manager_of(rdram, chan);
    if (vexo::load_u32(rdram, chan + C::start_frame) == vexo::load_u32(rdram, manager + M::frame_counter)) return;
    // A start waiting in the last slot has no sound in the player: the sound-id array has
    // no entry for it, and the halfword beyond the array names some other channel's sound.
    if (has_player_sound(rdram, chan) && selected_state(rdram, ctx, chan) != 0) {
        abi::call(rdram, ctx, game::alSndpStop, {player_of(manager)});
    }
    // Reached also when the player was not told, for instance for a waiting start, so the handle
    // is cleared either way.
    store_s32(rdram, chan + C::play_handle, -1);
}

void release_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan) {
    const std::uint32_t manager = manager_of(rdram, chan);
    // Deallocation reads the id from the sound-id array, so that entry is overwritten with 0xFFFF
    // only afterwards.
    abi::call(rdram, ctx, game::alSndpDeallocate, {player_of(manager), sign_extended(sound_of(rdram, manager, chan))});
    const auto index = static_cast<std::uint32_t>(vexo::load_s32(rdram, chan + C::index));
    vexo::store_u16(rdram, manager + M::sound_ids + 2 * index, 0xFFFF);
    // Setting busy to the free value makes walk_skips pass this record by from now on.
    vexo::store_u16(rdram, chan + C::priority, 0);
    store_s32(rdram, chan + C::serial, C::free);
    store_s32(rdram, chan + C::busy, C::free);
    store_s32(rdram, chan + C::sound_id, -1);
    vexo::store_u16(rdram, chan + C::sound_number, 0xFFFF);
    store_s32(rdram, chan + C::owner, -1);
}

void send_volume(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::int32_t volume) {
    // Volume times gain, truncated toward zero: 32000 with gain 0.5 sends 16000.
    const float scaled = static_cast<float>(volume) * vexo::load_f32(rdram, chan + C::gain);
    const auto sent = static_cast<std::int16_t>(abi::truncate_to_s32(scaled));
    select(rdram, ctx, chan);
    abi::call(rdram, ctx, game::alSndpSetVol, {player_of(manager_of(rdram, chan)), sign_extended(sent)});
}

void send_pitch(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, float ratio) {
    // For example, doppler 1.0, ratio 2.0 and multiplier 0.5 give 1.0, passed as raw float bits.
    const float pitch = (vexo::load_f32(rdram, chan + C::doppler_factor) * ratio) *
                        vexo::load_f32(rdram, chan + C::pitch_multiplier);
    select(rdram, ctx, chan);
    abi::call(rdram, ctx, game::alSndpSetPitch, {player_of(manager_of(rdram, chan)), std::bit_cast<std::uint32_t>(pitch)});
}

void send_pan(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t chan, std::uint32_t pan) {
    select(rdram, ctx, chan);
    // Only the low byte is sent: centre 0x40 stays 0x40.
    abi::call(rdram, ctx, game::alSndpSetPan, {player_of(manager_of(rdram, chan)), pan & 0xFF});
}

float half(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at) {
    // The u16 becomes the top half of an f32 read back from f0; 0x3F80 gives 1.0.
    abi::call(rdram, ctx, game::int_to_fixed_float, {vexo::load_u16(rdram, at)});
    return vexo::fpr_f32(ctx, 0);
}

std::uint16_t upper_half(std::uint8_t* rdram, MipsContext* ctx, float value) {
    // The float goes in through f12 and the u16 comes back in v0; 1.5f (0x3FC00000) gives 0x3FC0.
    vexo::set_fpr_f32(ctx, 12, value);
    return static_cast<std::uint16_t>(abi::call(rdram, ctx, game::float_top16, {}));
}

// Holds the lock until scope end; copying is deleted so each snd_lock pairs with one snd_unlock.
SoundLock::SoundLock(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t manager)
    : rdram_(rdram), ctx_(ctx), manager_(manager) {
    abi::call(rdram_, ctx_, game::snd_lock, {manager_});
}

// Runs on every scope exit, early returns included.
SoundLock::~SoundLock() { abi::call(rdram_, ctx_, game::snd_unlock, {manager_}); }

}  // namespace game::snd
