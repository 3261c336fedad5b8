// Starting a sound layer on a channel: the bank and chance checks, a free channel or a
// stolen one of lower priority, the sound's allocation in the player and the record's
// fields from the layer and the manager's current request.

#include "../support/abi.hpp"
#include "channel_ops.hpp"
#include "game/functions.hpp"
#include "sound_calls.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace C = snd_channel;
namespace M = snd_manager;
namespace L = snd_layer;

constexpr std::uint32_t priority_scale = 0x800F97B0;       // f64
constexpr std::uint32_t unsigned_threshold = 0x800F97B8;   // f64
constexpr std::uint32_t initial_doppler = 0x800F97C0;      // f32
constexpr std::uint32_t byte_range_unit = 0x800F97E8;      // f32
constexpr std::uint32_t byte_range_none = 0x800F97EC;      // f32
constexpr std::uint32_t exclusive_id = 0x8010314C;         // s32
constexpr std::uint32_t unscaled_ids = 0x80103150;         // 12 x s32
constexpr std::uint32_t unscaled_id_count = 12;

// ALInstrument of the bank: s16 sound count, then the sound pointers.
constexpr std::uint32_t bank_instrument = 0x0C;
constexpr std::uint32_t instrument_sound_count = 0x0E;
constexpr std::uint32_t instrument_sounds = 0x10;

constexpr std::int32_t percent = 100;

std::uint32_t take_serial(std::uint8_t* rdram, std::uint32_t manager) {
    const std::uint32_t serial = vexo::load_u32(rdram, manager + M::serial_counter);
    vexo::store_u32(rdram, manager + M::serial_counter, serial + 1);
    return serial;
}

// The compiler's double-to-unsigned conversion with the game's threshold word.
std::uint32_t truncate_unsigned(const std::uint8_t* rdram, double value) {
    const double threshold = vexo::load_f64(rdram, unsigned_threshold);
    if (value >= threshold) return static_cast<std::uint32_t>(abi::truncate_to_s32(value - threshold)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(value));
}

bool is_unscaled(const std::uint8_t* rdram, std::int32_t id) {
    for (std::uint32_t k = 0; k < unscaled_id_count; ++k) {
        if (vexo::load_s32(rdram, unscaled_ids + 4 * k) == id) return true;
    }
    return false;
}

// Allocates the layer's sound for channel i; false (the channel free again) when the
// player has no sound state left.
bool allocate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t manager, std::uint32_t chan, std::int32_t i,
              std::uint32_t sound, std::uint32_t rec, std::uint32_t handle) {
    vexo::store_u16(rdram, manager + M::pending_channel, static_cast<std::uint16_t>(i));
    const auto id = static_cast<std::int32_t>(abi::call(rdram, ctx, game::alSndpAllocate, {manager + M::player, sound}));
    vexo::store_u16(rdram, manager + M::sound_ids + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(id));
    if ((id & 0xFFFF) == 0xFFFF) {
        snd::store_s32(rdram, chan + C::serial, C::free);
        snd::store_s32(rdram, chan + C::busy, C::free);
        vexo::store_u16(rdram, chan + C::priority, 0);
        vexo::store_u16(rdram, manager + M::pending_channel, 0xFFFF);
        return false;
    }
    const std::uint32_t count = manager + M::allocation_count;
    vexo::store_u16(rdram, count, static_cast<std::uint16_t>(vexo::load_u16(rdram, count) + 1));
    snd::store_s32(rdram, chan + C::play_handle, static_cast<std::int32_t>(handle));
    vexo::store_u32(rdram, chan + C::serial, take_serial(rdram, manager));
    snd::store_s32(rdram, chan + C::busy, id);
    snd::store_s32(rdram, chan + C::wait_counter, vexo::load_s16(rdram, rec + L::delay));
    const double priority = static_cast<double>(vexo::load_s8(rdram, rec + L::priority)) *
                            vexo::load_f64(rdram, priority_scale);
    abi::call(rdram, ctx, game::alSndpSetPriority,
              {manager + M::player, static_cast<std::uint32_t>(id), truncate_unsigned(rdram, priority) & 0xFF});
    return true;
}

void fill_record(std::uint8_t* rdram, std::uint32_t manager, std::uint32_t chan, std::uint32_t rec,
                 std::uint32_t entry) {
    const std::int32_t id = vexo::load_s16(rdram, manager + M::current_id);
    snd::store_s32(rdram, chan + C::sound_id, id);
    snd::store_s32(rdram, chan + C::exclusive, 0);
    vexo::store_u32(rdram, chan + C::non_positional, vexo::load_u32(rdram, manager + M::non_positional));
    if (id == vexo::load_s32(rdram, exclusive_id)) snd::store_s32(rdram, chan + C::exclusive, 1);
    snd::store_s32(rdram, chan + C::master_scaled, is_unscaled(rdram, id) ? 0 : 1);
    snd::store_s32(rdram, chan + C::stop_request, 0);
    vexo::store_u32(rdram, chan + C::owner, vexo::load_u32(rdram, manager + M::current_owner));
    vexo::store_u32(rdram, chan + C::pitch_multiplier, vexo::load_u32(rdram, manager + M::pitch_multiplier));
    vexo::store_u16(rdram, chan + C::priority, static_cast<std::uint16_t>(vexo::load_s8(rdram, rec + L::priority)));
    snd::store_s32(rdram, chan + C::base_volume, C::full_volume);
    snd::store_s32(rdram, chan + C::volume, C::full_volume);
    vexo::store_u32(rdram, chan + C::pitch_ratio, 0);
    vexo::store_u16(rdram, chan + C::pan, C::centre_pan);
    vexo::store_u16(rdram, chan + C::sound_number, vexo::load_u16(rdram, rec + L::sound_number));
    vexo::store_u16(rdram, chan + C::entry_index, static_cast<std::uint16_t>(entry));
    vexo::store_u16(rdram, chan + C::fx_mix, static_cast<std::uint16_t>(vexo::load_s8(rdram, rec + L::fx_mix)));
    vexo::store_u32(rdram, chan + C::start_frame, vexo::load_u32(rdram, manager + M::frame_counter));
    vexo::store_u32(rdram, chan + C::doppler_factor, vexo::load_u32(rdram, initial_doppler));
    const std::uint16_t curve_flags = vexo::load_u16(rdram, rec + L::curve_flags);
    vexo::store_u8(rdram, chan + C::curve, static_cast<std::uint8_t>(curve_flags >> L::curve_shift));
    vexo::store_u32(rdram, chan + C::flags, curve_flags & L::flag_mask);
    vexo::store_u32(rdram, chan + C::position_source, 0);
}

// Steps 3 on of the start, under the sound lock: chance, channel, allocation, record.
// The channel record, or 0.
std::uint32_t start_locked(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t manager,
                           std::uint32_t instrument, std::uint32_t rec, std::uint32_t entry, std::uint32_t handle) {
    snd::SoundLock lock(rdram, ctx, manager);
    const std::int8_t chance = vexo::load_s8(rdram, rec + L::chance);
    if (chance != L::always) {
        const auto drawn = static_cast<std::int32_t>(abi::call(rdram, ctx, game::math_rand_alt, {}));
        if (abi::div_s32_unguarded(drawn, percent).remainder >= chance) return 0;
    }
    const std::int16_t number = vexo::load_s16(rdram, rec + L::sound_number);
    const std::uint16_t curve_flags = vexo::load_u16(rdram, rec + L::curve_flags);
    const auto i = static_cast<std::int32_t>(abi::call(
        rdram, ctx, game::snd_chan_find_free,
        {table, static_cast<std::uint32_t>(static_cast<std::int16_t>(entry)), static_cast<std::uint32_t>(number),
         static_cast<std::uint32_t>(vexo::load_s8(rdram, rec + L::priority)),
         static_cast<std::uint32_t>(curve_flags & L::flag_mask)}));
    if (i == -1) return 0;
    const std::uint32_t chan = snd::channel_at(table, i);
    if (i == snd_channel_table::waiting_slot) {
        snd::store_s32(rdram, chan + C::play_handle, static_cast<std::int32_t>(handle));
        vexo::store_u32(rdram, chan + C::serial, take_serial(rdram, manager));
        snd::store_s32(rdram, chan + C::busy, C::waiting_busy);
    } else {
        const std::uint32_t sound =
            vexo::load_u32(rdram, instrument + instrument_sounds + 4 * static_cast<std::uint32_t>(number));
        if (!allocate(rdram, ctx, manager, chan, i, sound, rec, handle)) return 0;
    }
    fill_record(rdram, manager, chan, rec, entry);
    return chan;
}

}  // namespace

// a0 table, a3 priority (s16); a1, a2 and the stack word are not read. v0 = the first
// channel without a sound; else the last of the lowest priority below a3 (never a
// priority-100 one) is stopped and v0 = 16 when the waiting slot is free; else -1.
GAME_FUNCTION(snd_chan_find_free) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const auto wanted = static_cast<std::int16_t>(vexo::arg_u32(ctx, 3));
    const std::uint32_t manager = vexo::load_u32(rdram, table + snd_channel_table::manager);
    std::int32_t best = -1;
    std::int16_t best_priority = wanted;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(M::channel_count); ++i) {
        if (vexo::load_s16(rdram, manager + M::sound_ids + 2 * static_cast<std::uint32_t>(i)) == -1) {
            vexo::return_s32(ctx, i);
            return;
        }
        const std::int16_t q = vexo::load_s16(rdram, snd::channel_at(table, i) + C::priority);
        if (q < wanted && q != C::never_stolen && q <= best_priority) {
            best_priority = q;
            best = i;
        }
    }
    if (best == -1) {
        vexo::return_s32(ctx, -1);
        return;
    }
    snd::stop_sequence(rdram, ctx, snd::channel_at(table, best));
    const std::uint32_t waiting = snd::channel_at(table, snd_channel_table::waiting_slot);
    vexo::return_s32(ctx, vexo::load_s32(rdram, waiting + C::busy) == C::free ? snd_channel_table::waiting_slot : -1);
}

// a0 table, a1 layer record, a2 entry index, a3 play handle: v0 = the started channel
// record (its start pending until the server plays it), or 0 when the layer does not play.
GAME_FUNCTION(snd_chan_start) {
    const std::uint32_t table = vexo::arg_u32(ctx, 0);
    const std::uint32_t rec = vexo::arg_u32(ctx, 1);
    const std::uint32_t entry = vexo::arg_u32(ctx, 2);
    const std::uint32_t handle = vexo::arg_u32(ctx, 3);
    const std::uint32_t manager = vexo::load_u32(rdram, table + snd_channel_table::manager);
    const std::uint32_t instrument = vexo::load_u32(rdram, vexo::load_u32(rdram, manager + M::effects_bank) + bank_instrument);
    if (vexo::load_s16(rdram, rec + L::sound_number) >= vexo::load_s16(rdram, instrument + instrument_sound_count)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t chan = start_locked(rdram, ctx, table, manager, instrument, rec, entry, handle);
    vexo::return_s32(ctx, static_cast<std::int32_t>(chan));
}

// a0, a1 bounds (s16): v0 = trunc(math_rand_range(a1, a0)) as s16.
GAME_FUNCTION(snd_rand_int) {
    const float low = static_cast<float>(static_cast<std::int16_t>(vexo::arg_u32(ctx, 0)));
    const float high = static_cast<float>(static_cast<std::int16_t>(vexo::arg_u32(ctx, 1)));
    const float drawn = snd::call_float2(rdram, ctx, game::math_rand_range, high, low);
    vexo::return_s32(ctx, static_cast<std::int16_t>(abi::truncate_to_s32(drawn)));
}

// a0, a1 bounds (bytes): f0 = a random scale between them in the game's unit.
GAME_FUNCTION(snd_rand_byte_range) {
    vexo::set_fpr_f32(ctx, 0,
                      snd::byte_range_scale(rdram, ctx, static_cast<std::uint8_t>(vexo::arg_u32(ctx, 0)),
                                            static_cast<std::uint8_t>(vexo::arg_u32(ctx, 1)), byte_range_unit,
                                            byte_range_none));
}

}  // namespace game
