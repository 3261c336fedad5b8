// The sound server's lock and its per-frame update: levels from the options, the channel
// walk under the lock, the request list, stream and music steps and the ambient sound.

#include <bit>

#include "../core/queue_lock.hpp"
#include "../support/abi.hpp"
#include "channel_distance.hpp"
#include "game/functions.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace M = snd_manager;

constexpr std::uint32_t option_output_mode = 0x801659B0;   // u8
constexpr std::uint32_t option_music = 0x801659B1;         // u8
constexpr std::uint32_t option_effects = 0x801659B2;       // u8
constexpr std::uint32_t option_stream = 0x801659B3;        // u8
constexpr std::uint32_t music_fader = 0x801660EC;          // f32
constexpr std::uint32_t level_unit = 0x800F9684;           // f32
constexpr std::uint32_t ambient_period_mask = 3;           // every fourth frame

float option_level(const std::uint8_t* rdram, std::uint32_t option, float unit) {
    return static_cast<float>(vexo::load_u8(rdram, option)) * unit;
}

void update_levels(std::uint8_t* rdram, std::uint32_t manager) {
    const float unit = vexo::load_f32(rdram, level_unit);
    vexo::store_f32(rdram, manager + M::effects_level, option_level(rdram, option_effects, unit));
    vexo::store_f32(rdram, manager + M::music_level,
                    option_level(rdram, option_music, vexo::load_f32(rdram, music_fader) * unit));
    vexo::store_f32(rdram, manager + M::stream_level, option_level(rdram, option_stream, unit));
    vexo::store_u32(rdram, manager + M::output_mode, vexo::load_u8(rdram, option_output_mode));
}

// Requests the ambient sound at the listener nearest the origin every fourth frame while
// the audio is up, ambient sound is enabled and the game is in play.
void ambient_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t manager) {
    if (vexo::load_u32(rdram, M::audio_ready) == 0 || vexo::load_s32(rdram, manager + M::ambient_enable) == 0) return;
    if (abi::call(rdram, ctx, game::game_mode_is_one, {}) == 0) return;
    const std::int32_t id = vexo::load_s32(rdram, manager + M::ambient_id);
    if (id <= 0) return;
    abi::StackFrame frame(ctx, 0x10 + 12);
    const std::uint32_t origin = frame.at(0x10);
    for (std::uint32_t k = 0; k < 12; k += 4) vexo::store_f32(rdram, origin + k, 0.0f);
    const std::uint32_t listener = abi::call(rdram, ctx, game::view_nearest_to_point, {snd_listener::view_list, origin});
    if ((vexo::load_u32(rdram, manager + M::frame_counter) & ambient_period_mask) != 0) return;
    abi::call(rdram, ctx, game::snd_server_main,
              {manager, static_cast<std::uint32_t>(id), vexo::load_u32(rdram, listener + snd_listener::position),
               vexo::load_u32(rdram, listener + snd_listener::position + 4),
               vexo::load_u32(rdram, listener + snd_listener::position + 8), 0, 0xFFFFFFFFu});
}

}  // namespace

// a0 manager: takes the sound lock, waiting while another thread holds it. The bodies of
// the pair are shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_lock) { queue_lock::take(rdram, ctx, vexo::arg_u32(ctx, 0) + M::lock); }

// a0 manager: returns the sound lock, handing it to one waiter.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(snd_unlock) { queue_lock::release(rdram, ctx, vexo::arg_u32(ctx, 0) + M::lock); }

// a0 manager: the server's work of one audio frame.
GAME_FUNCTION(snd_server_update) {
    const std::uint32_t manager = vexo::arg_u32(ctx, 0);
    update_levels(rdram, manager);
    {
        queue_lock::Scope lock(rdram, ctx, manager + M::lock);
        abi::call(rdram, ctx, game::snd_chan_update_all, {manager + M::channel_table});
    }
    abi::call(rdram, ctx, game::snd_reqlist_update, {manager + M::request_list});
    abi::call(rdram, ctx, game::snd_sound_control, {manager + M::stream});
    abi::call(rdram, ctx, game::snd_music_fade_step, {manager + M::music});
    abi::call(rdram, ctx, game::snd_sequence_control, {manager + M::music});
    ambient_step(rdram, ctx, manager);
    vexo::store_u32(rdram, manager + M::frame_counter, vexo::load_u32(rdram, manager + M::frame_counter) + 1);
}

// a0 manager: the ambient step of the per-frame update alone.
GAME_FUNCTION(snd_server_play_ambient) { ambient_step(rdram, ctx, vexo::arg_u32(ctx, 0)); }

}  // namespace game
