// The audio start-up: the sound manager record, the audio heap, the synthesizer and the
// audio thread, the banks and the sound definition block mapped from the cartridge.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "../audio/records.hpp"
#include "../core/queue_lock.hpp"
#include "../support/abi.hpp"
#include "audio_driver_records.hpp"
#include "game/functions.hpp"
#include "rom_mapping.hpp"
#include "sound_manager_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mgr = snd_manager;
namespace drv = audio_driver;
namespace def = snd_definition;
namespace cfg = al::syn_config;

using abi::call;

// AudioDriverConfig, three words handed to audio_start_thread.
namespace driver_config {
inline constexpr std::uint32_t rate = 0x0;
inline constexpr std::uint32_t fields = 0x4;
inline constexpr std::uint32_t command_count = 0x8;
inline constexpr std::uint32_t size = 12;
}  // namespace driver_config

constexpr std::int32_t voices = 37;
constexpr std::int32_t updates = 256;
constexpr std::uint8_t custom_effect = 6;
constexpr std::uint32_t effect_params = 0x80102E94;
constexpr std::int32_t requested_rate = 22050;
constexpr std::uint32_t fields_per_frame = 1;
constexpr std::int32_t commands_per_list = 2048;
constexpr std::uint32_t priority_word = 0x80104F40;
constexpr std::int32_t max_sounds = 17;
constexpr std::int32_t max_events = 192;

// Words of the cartridge directory item that place the sound data.
constexpr std::uint32_t bank_start_word = 0;
constexpr std::uint32_t bank_end_word = 4;
constexpr std::uint32_t sample_base_word = 8;
constexpr std::uint32_t tables_start_word = 16;
constexpr std::uint32_t tables_end_word = 20;

// The bank file's music and effects bank files, and the first bank of a bank file.
constexpr std::uint32_t music_bank_file_word = 0x4;
constexpr std::uint32_t effects_bank_file_word = 0xC;
constexpr std::uint32_t first_bank_word = 0x4;
constexpr std::uint32_t music_bank_file = 0x08;  // in SndMusic
// ALBank's instrument 0; ALInstrument's sound count and sound array.
constexpr std::uint32_t bank_instrument0 = 0xC;
constexpr std::uint32_t instrument_sound_count = 0xE;
constexpr std::uint32_t instrument_sounds = 0x10;

constexpr std::uint32_t level_scale = 0x800F9670;       // f32
constexpr std::uint32_t pitch_multiplier = 0x800F9674;  // f32
constexpr std::uint32_t option_output_mode = 0x801659B0;
constexpr std::uint32_t option_music = 0x801659B1;
constexpr std::uint32_t option_effects = 0x801659B2;
constexpr std::uint32_t option_streams = 0x801659B3;

std::uint32_t rom_word(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t offset) {
    return call(rdram, ctx, rom_block_word, {offset});
}

// Maps the cartridge range between two directory words. Nothing of the sound works
// without it, so a refused mapping ends the program with a message.
std::uint32_t map_cartridge_range(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t start_word,
                                  std::uint32_t end_word, const char* what, std::uint32_t* mapped_size = nullptr) {
    const std::uint32_t start = rom_word(rdram, ctx, start_word);
    const std::uint32_t size = rom_word(rdram, ctx, end_word) - start;
    if (mapped_size != nullptr) *mapped_size = size;
    const std::uint32_t mapped = call(rdram, ctx, varkon::varkon_map_rom, {size, 0, start});
    if (mapped == 0) {
        std::fprintf(stderr, "audio_init: the %s (cartridge 0x%08X, 0x%X bytes) could not be mapped; the game cannot play sound\n",
                     what, start, size);
        std::exit(1);
    }
    return mapped;
}

// The effect sounds in ascending address order: the sound numbers index this order.
void sort_effect_sounds(std::uint8_t* rdram, std::uint32_t instrument) {
    const std::uint32_t sounds = instrument + instrument_sounds;
    const auto count = [&] { return vexo::load_s16(rdram, instrument + instrument_sound_count); };
    for (std::int32_t i = 0; i < count(); ++i) {
        for (std::int32_t j = i + 1; j < count(); ++j) {
            const std::uint32_t a = vexo::load_u32(rdram, sounds + 4 * i);
            const std::uint32_t b = vexo::load_u32(rdram, sounds + 4 * j);
            if (b < a) {
                vexo::store_u32(rdram, sounds + 4 * i, b);
                vexo::store_u32(rdram, sounds + 4 * j, a);
            }
        }
    }
}

void start_synthesizer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m) {
    abi::StackFrame frame(ctx, cfg::size + driver_config::size);
    const std::uint32_t synth = frame.at(0);
    const std::uint32_t driver = frame.at(cfg::size);
    vexo::store_u32(rdram, synth + 0x00, voices);
    vexo::store_u32(rdram, synth + cfg::maxPVoices, voices);
    vexo::store_u32(rdram, synth + cfg::maxUpdates, updates);
    vexo::store_u32(rdram, synth + cfg::dmaproc, 0);
    vexo::store_u32(rdram, synth + cfg::heap, m + mgr::audio_heap);
    vexo::store_u8(rdram, synth + cfg::fxType, custom_effect);
    vexo::store_u32(rdram, synth + cfg::params, effect_params);
    vexo::store_u32(rdram, driver + driver_config::rate, requested_rate);
    vexo::store_u32(rdram, driver + driver_config::fields, fields_per_frame);
    vexo::store_u32(rdram, driver + driver_config::command_count, commands_per_list);
    call(rdram, ctx, audio_start_thread, {synth, vexo::load_u32(rdram, priority_word), driver});
}

void reset_manager_words(std::uint8_t* rdram, std::uint32_t m) {
    for (std::uint32_t i = mgr::channel_count; i-- > 0;) vexo::store_u16(rdram, m + mgr::sound_ids + 2 * i, 0xFFFF);
    vexo::store_u16(rdram, m + mgr::pending_channel, 0xFFFF);
    vexo::store_u16(rdram, m + mgr::current_id, 0xFFFF);
    vexo::store_u32(rdram, m + mgr::serial_counter, 0);
    vexo::store_u32(rdram, m + mgr::frame_counter, 0);
    vexo::store_u32(rdram, m + mgr::entry_header, 0);
    vexo::store_u8(rdram, m + mgr::request_pan, 0x40);
    vexo::store_u32(rdram, m + mgr::listener, 0);
    vexo::store_u32(rdram, m + mgr::duck_enable, 0);
    vexo::store_u32(rdram, m + mgr::fx_offset, 0);
}

void set_levels(std::uint8_t* rdram, std::uint32_t m) {
    const float scale = vexo::load_f32(rdram, level_scale);
    vexo::store_f32(rdram, m + mgr::effects_level, static_cast<float>(vexo::load_u8(rdram, option_effects)) * scale);
    vexo::store_f32(rdram, m + mgr::music_level, static_cast<float>(vexo::load_u8(rdram, option_music)) * scale);
    vexo::store_u32(rdram, m + mgr::non_positional, 0);
    vexo::store_f32(rdram, m + mgr::stream_level, static_cast<float>(vexo::load_u8(rdram, option_streams)) * scale);
    vexo::store_u32(rdram, m + mgr::ambient_enable, 1);
    vexo::store_f32(rdram, m + mgr::pitch_multiplier, vexo::load_f32(rdram, pitch_multiplier));
    vexo::store_u32(rdram, m + mgr::output_mode, vexo::load_u8(rdram, option_output_mode));
}

}  // namespace

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(audio_init_caller) {
    call(rdram, ctx, audio_init, {mgr::address});
}

// a0 manager record. Holds the sound lock throughout, so no request sees the record
// half-built.
GAME_FUNCTION(audio_init) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, lock_init, {m + mgr::lock});
    queue_lock::take(rdram, ctx, m + mgr::lock);

    vexo::store_u32(rdram, m + mgr::spare, 0);
    call(rdram, ctx, alHeapInit,
         {m + mgr::audio_heap, vexo::load_u32(rdram, drv::heap_base), vexo::load_u32(rdram, drv::heap_length)});
    start_synthesizer(rdram, ctx, m);
    vexo::store_u32(rdram, drv::sample_base, rom_word(rdram, ctx, sample_base_word));

    const std::uint32_t banks = map_cartridge_range(rdram, ctx, bank_start_word, bank_end_word, "sound bank file");
    vexo::store_u32(rdram, m + mgr::music + music_bank_file, vexo::load_u32(rdram, banks + music_bank_file_word));
    const std::uint32_t effects_file = vexo::load_u32(rdram, banks + effects_bank_file_word);
    vexo::store_u32(rdram, m + mgr::effects_bank_file, effects_file);
    vexo::store_u32(rdram, m + mgr::effects_bank, vexo::load_u32(rdram, effects_file + first_bank_word));
    call(rdram, ctx, audio_map_sound_tables, {m});
    call(rdram, ctx, snd_music_init, {m + mgr::music, m});
    sort_effect_sounds(rdram, vexo::load_u32(rdram, vexo::load_u32(rdram, m + mgr::effects_bank) + bank_instrument0));

    vexo::store_u32(rdram, m + mgr::player_config + 0x0, max_sounds);
    vexo::store_u32(rdram, m + mgr::player_config + 0x4, max_events);
    vexo::store_u32(rdram, m + mgr::player_config + 0x8, m + mgr::audio_heap);
    call(rdram, ctx, alSndpNew, {m + mgr::player, m + mgr::player_config});
    reset_manager_words(rdram, m);
    call(rdram, ctx, snd_reqlist_init, {m + mgr::request_list, m});
    call(rdram, ctx, snd_chan_table_init, {m + mgr::channel_table, m});
    set_levels(rdram, m);
    call(rdram, ctx, snd_stream_init, {m + mgr::stream, m});
    vexo::store_u32(rdram, drv::ready, 1);

    queue_lock::release(rdram, ctx, m + mgr::lock);
}

// a0 manager record: maps the sound definition block and points the manager at its
// tables. The block is cartridge data: an offset is followed only where the offset word
// and the header of the table it leads to lie inside the block. A table it leads out of
// is absent (address and count 0), and the lookups on an absent table find nothing. The
// block's size stays beside its address for the entry lookups, which keep to it too.
GAME_FUNCTION(audio_map_sound_tables) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const auto word = [&](std::uint32_t addr) { return vexo::load_u32(rdram, addr); };
    const auto put = [&](std::uint32_t field, std::uint32_t value) { vexo::store_u32(rdram, m + field, value); };

    std::uint32_t block_size = 0;
    const std::uint32_t block =
        map_cartridge_range(rdram, ctx, tables_start_word, tables_end_word, "sound definition block", &block_size);
    const std::uint64_t block_end = std::uint64_t{block} + block_size;
    const auto inside = [&](std::uint64_t at, std::uint64_t bytes) { return at >= block && at + bytes <= block_end; };
    // Entry i of a chunk `holder` (0 = absent) whose table needs `needs` bytes; 0 when absent.
    const auto chunk = [&](std::uint32_t holder, std::uint32_t i, std::uint32_t needs) -> std::uint32_t {
        if (holder == 0 || !inside(std::uint64_t{holder} + 4 + 4 * std::uint64_t{i}, 4)) return 0;
        const std::uint32_t table = call(rdram, ctx, chunk_ptr, {holder, i});
        return inside(table, needs) ? table : 0;
    };
    const auto array = [&](std::uint32_t table) { return table == 0 ? 0 : table + def::array_header; };
    const auto count = [&](std::uint32_t table) { return table == 0 ? 0 : word(table + def::header_count); };
    // Words of a u32 array from `array` to the block's end: the group pick searches the
    // keys and sums the weights over the entry count, so no count may reach past them.
    const auto room = [&](std::uint32_t array) {
        return array >= block && array <= block_end ? static_cast<std::uint32_t>((block_end - array) / 4) : 0u;
    };
    put(mgr::definition_block, block);
    put(mgr::definition_block_size, block_size);
    const std::uint32_t effects = chunk(block, 0, 0);
    const std::uint32_t keys = chunk(effects, def::keys_block, def::array_header);
    const std::uint32_t weights = chunk(effects, def::weights_block, def::array_header);
    const std::uint32_t entries = chunk(effects, def::entries_block, 4);
    put(mgr::entry_table, entries);
    put(mgr::entry_count, keys == 0 || weights == 0 || entries == 0
                              ? 0
                              : std::min({word(entries), room(array(keys)), room(array(weights))}));
    put(mgr::keys, array(keys));
    put(mgr::weights, array(weights));
    constexpr std::uint32_t envelope_tables[] = {mgr::volume_envelopes, mgr::pitch_envelopes, mgr::pan_envelopes};
    constexpr std::uint32_t envelope_counts[] = {mgr::volume_envelope_count, mgr::pitch_envelope_count, mgr::pan_envelope_count};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t table = chunk(effects, def::volume_block + k, def::array_header);
        put(envelope_tables[k], array(table));
        put(envelope_counts[k], count(table));
    }
    const std::uint32_t streams_music = chunk(block, 1, 0);
    const std::uint32_t keys_block = chunk(streams_music, 0, def::array_header);
    put(mgr::stream_music_keys, array(keys_block));
    put(mgr::stream_music_key_count, count(keys_block));
    put(mgr::key_data_table, chunk(streams_music, 1, 4));
}

}  // namespace game
