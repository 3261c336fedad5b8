// Lookups of the sound server that no game code calls: a channel by start serial, a group
// pick without side effects, the parts of a definition entry, the refusal test of a play
// request, and the sort of an instrument's sound pointers.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "server_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mgr = snd_manager;
namespace ch = snd_channel;
using vexo::arg_u32;

constexpr std::uint32_t instrument_sound_count = 0x0E;  // s16
constexpr std::uint32_t instrument_sounds = 0x10;

void return_entry_part(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t part) {
    const auto index = static_cast<std::int16_t>(arg_u32(ctx, 1));
    vexo::return_s32(ctx, static_cast<std::int32_t>(snd_server::entry_part(rdram, ctx, arg_u32(ctx, 0), index, part)));
}

}  // namespace

// a0 manager, a1 start serial: v0 = the first channel record with it, or -1.
GAME_FUNCTION(snd_server_find_channel) {
    const std::uint32_t m = arg_u32(ctx, 0);
    const std::uint32_t serial = arg_u32(ctx, 1);
    std::int32_t found = -1;
    if (static_cast<std::int32_t>(serial) != -1) {
        for (std::uint32_t i = 0; i < snd_channel_table::record_count && found == -1; ++i) {
            if (vexo::load_u32(rdram, snd_server::channel(m, i) + ch::serial) == serial) found = static_cast<std::int32_t>(i);
        }
    }
    vexo::return_s32(ctx, found);
}

// a0 manager, a1 sound id, a2 avoid-repeat flag: v0 = the entry picked, or -1.
GAME_FUNCTION(snd_server_pick_entry) {
    vexo::return_s32(ctx, snd_server::group_pick(rdram, ctx, arg_u32(ctx, 0), static_cast<std::int32_t>(arg_u32(ctx, 1)),
                                                 arg_u32(ctx, 2) != 0));
}

GAME_FUNCTION(snd_server_entry_header) { return_entry_part(rdram, ctx, snd_definition::entry_scale_bounds); }
GAME_FUNCTION(snd_server_entry_layers) { return_entry_part(rdram, ctx, snd_definition::entry_layers); }

// a0 manager, a1 sound id: v0 = 1 when `snd_server_main` would refuse the id for a
// pending start or its instance limit.
GAME_FUNCTION(snd_server_would_refuse) {
    const std::uint32_t m = arg_u32(ctx, 0);
    const auto id = static_cast<std::int32_t>(arg_u32(ctx, 1));
    const bool refuse = vexo::load_s16(rdram, m + mgr::pending_channel) != -1 ||
                        (id < snd_server::limited_ids &&
                         snd_server::count_records(rdram, m, ch::sound_id, arg_u32(ctx, 1)) >= snd_server::instance_limit);
    vexo::return_s32(ctx, refuse ? 1 : 0);
}

// a0 instrument: its sound pointers in ascending order (exchange sort, count re-read on
// each pass).
GAME_FUNCTION(snd_sort_sound_array) {
    const std::uint32_t instrument = arg_u32(ctx, 0);
    const std::uint32_t sounds = instrument + instrument_sounds;
    const auto count = [&] { return static_cast<std::int32_t>(vexo::load_s16(rdram, instrument + instrument_sound_count)); };
    for (std::int32_t i = 0; i < count(); ++i) {
        for (std::int32_t j = i + 1; j < count(); ++j) {
            const std::uint32_t a = vexo::load_u32(rdram, sounds + 4 * static_cast<std::uint32_t>(i));
            const std::uint32_t b = vexo::load_u32(rdram, sounds + 4 * static_cast<std::uint32_t>(j));
            if (b < a) {
                vexo::store_u32(rdram, sounds + 4 * static_cast<std::uint32_t>(i), b);
                vexo::store_u32(rdram, sounds + 4 * static_cast<std::uint32_t>(j), a);
            }
        }
    }
}

}  // namespace game
