// The server's setters and getters of single manager words, and its forwarders to the
// stream and music controls. None takes the sound lock.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mgr = snd_manager;
using vexo::arg_u32;

constexpr std::uint32_t fx_level_high = 0x800F9698;   // f64: levels above it are clamped
constexpr std::uint32_t fx_level_low = 0x800F96A0;    // f64: levels below it give 0
constexpr std::uint32_t fx_level_max = 0x800F96A8;    // f32: the clamped level
constexpr std::uint32_t fx_level_scale = 0x800F96AC;  // f32: level to fx offset
constexpr std::uint32_t stream_level_cap = 0x800F96B0;  // f32
constexpr std::uint32_t stream_pan = 0x40;  // passed to the stream request, which does not read it

void set_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    vexo::store_u32(rdram, arg_u32(ctx, 0) + field, arg_u32(ctx, 1));
}

void get_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    vexo::return_s32(ctx, vexo::load_s32(rdram, arg_u32(ctx, 0) + field));
}

// v0 = entry a1 of the envelope table whose address the manager keeps at `table`.
void envelope_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table) {
    const std::uint32_t base = vexo::load_u32(rdram, arg_u32(ctx, 0) + table);
    vexo::return_s32(ctx, static_cast<std::int32_t>(base + 12 * arg_u32(ctx, 1)));
}

void forward(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t record) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, function, {arg_u32(ctx, 0) + record})));
}

}  // namespace

// The one-word setters and getters are shorter than the redirect the mod system writes
// over an entry, so their entries are padded.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_effects_level) { set_word(rdram, ctx, mgr::effects_level); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_stream_level) { set_word(rdram, ctx, mgr::stream_level); }

// a1: an unsigned integer level.
GAME_FUNCTION(snd_server_set_music_level) {
    vexo::store_f32(rdram, arg_u32(ctx, 0) + mgr::music_level, static_cast<float>(arg_u32(ctx, 1)));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_envelope_entry_volume) { envelope_entry(rdram, ctx, mgr::volume_envelopes); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_envelope_entry_pitch) { envelope_entry(rdram, ctx, mgr::pitch_envelopes); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_envelope_entry_pan) { envelope_entry(rdram, ctx, mgr::pan_envelopes); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_nonpositional) { set_word(rdram, ctx, mgr::non_positional); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_get_nonpositional) { get_word(rdram, ctx, mgr::non_positional); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_ambient_enable) { set_word(rdram, ctx, mgr::ambient_enable); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_listener) { set_word(rdram, ctx, mgr::listener); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_output_mode) { get_word(rdram, ctx, mgr::output_mode); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_output_mode) { set_word(rdram, ctx, mgr::output_mode); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_set_duck) { set_word(rdram, ctx, mgr::duck_enable); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_server_sound_player) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(arg_u32(ctx, 0) + mgr::player));
}

// a1 level (f32 bits): the fx offset added to each started channel's fx mix.
GAME_FUNCTION(snd_server_set_fx_offset) {
    float level = std::bit_cast<float>(arg_u32(ctx, 1));
    if (static_cast<double>(level) > vexo::load_f64(rdram, fx_level_high)) {
        level = vexo::load_f32(rdram, fx_level_max);
    } else if (static_cast<double>(level) < vexo::load_f64(rdram, fx_level_low)) {
        level = 0.0f;
    }
    const std::int32_t offset = abi::truncate_to_s32(level * vexo::load_f32(rdram, fx_level_scale));
    vexo::store_u32(rdram, arg_u32(ctx, 0) + mgr::fx_offset, static_cast<std::uint32_t>(offset));
}

// a1 stream key, a2 volume (f32 bits), a3 user value: v0 = the stream request's number.
GAME_FUNCTION(snd_server_stream_start) {
    const std::uint32_t m = arg_u32(ctx, 0);
    const float cap = vexo::load_f32(rdram, stream_level_cap);
    const float stream_level = vexo::load_f32(rdram, m + mgr::stream_level);
    const float volume = std::bit_cast<float>(arg_u32(ctx, 2)) * (cap < stream_level ? cap : stream_level);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, snd_stream_play,
                                                               {m + mgr::stream, arg_u32(ctx, 1), std::bit_cast<std::uint32_t>(volume),
                                                                stream_pan, arg_u32(ctx, 3)})));
}

GAME_FUNCTION(snd_server_stream_stop) { forward(rdram, ctx, snd_stream_stop, mgr::stream); }
GAME_FUNCTION(snd_server_stream_idle) { forward(rdram, ctx, snd_stream_is_idle, mgr::stream); }
GAME_FUNCTION(snd_server_stream_query) { forward(rdram, ctx, snd_stream_user_value, mgr::stream); }
GAME_FUNCTION(snd_server_music_fade) { forward(rdram, ctx, snd_music_fade_out, mgr::music); }
GAME_FUNCTION(snd_server_music_stop) { forward(rdram, ctx, snd_music_stop, mgr::music); }
GAME_FUNCTION(snd_server_music_alt_on) { forward(rdram, ctx, snd_music_duck, mgr::music); }
GAME_FUNCTION(snd_server_music_alt_off) { forward(rdram, ctx, snd_music_unduck, mgr::music); }

}  // namespace game
