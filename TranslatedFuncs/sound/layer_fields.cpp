// Accessors of the packed layer records of the sound definitions: a0 the record, v0 one
// field, sign-extended unless noted. The bodies are shorter than the redirect the mod
// system writes over an entry, so their entries are padded.

#include "game/functions.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace layer = snd_layer;

void return_s16(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    vexo::return_s32(ctx, vexo::load_s16(rdram, vexo::arg_u32(ctx, 0) + field));
}

void return_s8(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    vexo::return_s32(ctx, vexo::load_s8(rdram, vexo::arg_u32(ctx, 0) + field));
}

std::uint16_t curve_flags(std::uint8_t* rdram, MipsContext* ctx) {
    return vexo::load_u16(rdram, vexo::arg_u32(ctx, 0) + layer::curve_flags);
}

}  // namespace

#define PADDED __attribute__((patchable_function_entry(16)))

PADDED GAME_FUNCTION(sndrec_word0) { return_s16(rdram, ctx, layer::sound_number); }
PADDED GAME_FUNCTION(sndrec_delay) { return_s16(rdram, ctx, layer::delay); }
PADDED GAME_FUNCTION(sndrec_priority) { return_s8(rdram, ctx, layer::priority); }
PADDED GAME_FUNCTION(sndrec_chance) { return_s8(rdram, ctx, layer::chance); }
PADDED GAME_FUNCTION(sndrec_volume_env) { return_s16(rdram, ctx, layer::volume_envelope); }
PADDED GAME_FUNCTION(sndrec_pitch_env) { return_s16(rdram, ctx, layer::pitch_envelope); }
PADDED GAME_FUNCTION(sndrec_pan_env) { return_s16(rdram, ctx, layer::pan_envelope); }
PADDED GAME_FUNCTION(sndrec_fx_mix) { return_s8(rdram, ctx, layer::fx_mix); }
PADDED GAME_FUNCTION(sndrec_base_volume) { return_s8(rdram, ctx, layer::volume_step); }
PADDED GAME_FUNCTION(sndrec_base_pitch) { return_s16(rdram, ctx, layer::base_pitch); }
PADDED GAME_FUNCTION(sndrec_pitch_rand_lo) { return_s16(rdram, ctx, layer::pitch_offset_low); }
PADDED GAME_FUNCTION(sndrec_pitch_rand_hi) { return_s16(rdram, ctx, layer::pitch_offset_high); }

// The distance curve, 0 .. 3.
PADDED GAME_FUNCTION(sndrec_hi2) { vexo::return_s32(ctx, curve_flags(rdram, ctx) >> layer::curve_shift); }

// The layer flags.
PADDED GAME_FUNCTION(sndrec_lo14) { vexo::return_s32(ctx, curve_flags(rdram, ctx) & layer::flag_mask); }

#undef PADDED

}  // namespace game
