// The sound player's API: slot bookkeeping done at once, and requests posted to the
// player's handler, which acts on them at its next call.

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "pending_events.hpp"
#include "sequence_records.hpp"
#include "sound_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

constexpr std::int32_t full_volume = 32767;
constexpr std::int32_t max_level = 127;

std::uint32_t slot_at(const std::uint8_t* rdram, std::uint32_t player, std::int32_t index) {
    return vexo::load_u32(rdram, player + snd_player::sndState) + static_cast<std::uint32_t>(index) * sound_state::size;
}

std::uint32_t target_slot(const std::uint8_t* rdram, std::uint32_t player) {
    return slot_at(rdram, player, s32_at(rdram, player + snd_player::target));
}

std::int16_t index_arg(const MipsContext* ctx, unsigned n) { return static_cast<std::int16_t>(vexo::arg_u32(ctx, n)); }

// Posts a request for the target slot with delay 0, its value `bytes` wide (0: none).
void request(std::uint8_t* rdram, MipsContext* ctx, std::int16_t kind, std::uint32_t value = 0, unsigned bytes = 0) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    EventBuilder event(rdram, ctx, kind);
    vexo::store_u32(rdram, event.at(sndp_event::state), target_slot(rdram, player));
    const std::uint32_t at = event.at(sndp_event::value);
    if (bytes == 1) vexo::store_u8(rdram, at, static_cast<std::uint8_t>(value));
    if (bytes == 2) vexo::store_u16(rdram, at, static_cast<std::uint16_t>(value));
    if (bytes == 4) vexo::store_u32(rdram, at, value);
    event.post(player + snd_player::evtq, 0);
}

}  // namespace

// a0 player, a1 ALSound; v0 = the slot taken for it, -1 when every slot is in use.
GAME_FUNCTION(alSndpAllocate) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t snd = vexo::arg_u32(ctx, 1);
    const std::int32_t count = s32_at(rdram, player + snd_player::maxSounds);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t slot = slot_at(rdram, player, i);
        if (vexo::load_u32(rdram, slot + sound_state::sound) != 0) continue;
        vexo::store_u32(rdram, slot + sound_state::sound, snd);
        put_s16(rdram, slot + sound_state::priority, sound_state::initial_priority);
        put_s32(rdram, slot + sound_state::state, sound_state::stopped);
        vexo::store_u32(rdram, slot + sound_state::pitch, vexo::load_u32(rdram, sndp_data::initial_pitch));
        vexo::store_u8(rdram, slot + sound_state::pan, sound_state::centre_pan);
        vexo::store_u8(rdram, slot + sound_state::fxMix, 0);
        put_s16(rdram, slot + sound_state::vol, vexo::load_u8(rdram, snd + sound::sampleVolume) * full_volume / max_level);
        vexo::return_s32(ctx, static_cast<std::int16_t>(i));
        return;
    }
    vexo::return_s32(ctx, -1);
}

// a0 player, a1 slot: frees a stopped slot; a playing or stopping one stays as it is.
GAME_FUNCTION(alSndpDeallocate) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::int16_t index = index_arg(ctx, 1);
    const std::uint32_t slot = slot_at(rdram, player, index);
    if (s32_at(rdram, slot + sound_state::state) != sound_state::stopped) return;
    vexo::store_u32(rdram, slot + sound_state::sound, 0);
    if (s32_at(rdram, player + snd_player::target) == index) put_s32(rdram, player + snd_player::target, -1);
}

// a0 player, a1 slot: the slot the other API functions act on. The body is shorter than
// the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(alSndpSetSound) {
    put_s32(rdram, vexo::arg_u32(ctx, 0) + snd_player::target, index_arg(ctx, 1));
}

// a0 player; v0 = the target slot's state.
GAME_FUNCTION(alSndpGetState) {
    vexo::return_s32(ctx, s32_at(rdram, target_slot(rdram, vexo::arg_u32(ctx, 0)) + sound_state::state));
}

// a0 player, a1 slot, a2 priority: used from the slot's next play.
GAME_FUNCTION(alSndpSetPriority) {
    const std::uint32_t slot = slot_at(rdram, vexo::arg_u32(ctx, 0), index_arg(ctx, 1));
    put_s16(rdram, slot + sound_state::priority, static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2)));
}

// a0 player: plays the target slot when it is stopped.
GAME_FUNCTION(alSndpPlay) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    if (s32_at(rdram, target_slot(rdram, player) + sound_state::state) != sound_state::stopped) return;
    request(rdram, ctx, AL_SNDP_PLAY_EVT);
}

GAME_FUNCTION(alSndpStop) { request(rdram, ctx, AL_SNDP_STOP_EVT); }

// a1 pan.
GAME_FUNCTION(alSndpSetPan) { request(rdram, ctx, AL_SNDP_PAN_EVT, vexo::arg_u32(ctx, 1), 1); }

// a1 volume (s16).
GAME_FUNCTION(alSndpSetVol) { request(rdram, ctx, AL_SNDP_VOL_EVT, vexo::arg_u32(ctx, 1), 2); }

// a1 pitch ratio (f32 bits).
GAME_FUNCTION(alSndpSetPitch) { request(rdram, ctx, AL_SNDP_PITCH_EVT, vexo::arg_u32(ctx, 1), 4); }

// a1 effect mix.
GAME_FUNCTION(alSndpSetFXMix) { request(rdram, ctx, AL_SNDP_FX_EVT, vexo::arg_u32(ctx, 1), 1); }

}  // namespace game
