// Feeds arbitrary bytes to the sound definition block's readers: the input is a query
// header (two sound ids) and the block as the cartridge holds it. The audio start-up's
// mapping of the block points the sound manager at its tables; the server's lookups then
// pick definition entries by id and read their scale bounds and layer records. Each must
// end and leave no sanitizer report.
//
// The cartridge directory word and the mapping are stood in for: the directory word comes
// through the resource cache, and the port's mapping takes fresh pages for every call.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../sound/server_records.hpp"
#include "../sound/sound_manager_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "loader_sandbox.hpp"
#include "rom_mapping.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace {

using game::abi::call;
namespace mgr = game::snd_manager;
namespace def = game::snd_definition;

constexpr std::uint32_t tables_start = 0x400000;  // cartridge address of the block
constexpr std::uint32_t tables_start_word = 16;
constexpr std::uint32_t tables_end_word = 20;
constexpr std::uint32_t mapping = 0x80500000;
constexpr std::size_t mapping_limit = 0x100000;
constexpr std::size_t query_size = 4;
constexpr std::int32_t entries_read = 4;
constexpr std::int32_t layers_read = 4;

std::span<const std::uint8_t> current_block;

void stand_in_for_the_mapping() {
    static testkit::FakeSet fakes;
    fakes.replace(game::rom_block_word, [](std::uint8_t*, MipsContext* c) {
        const std::uint32_t offset = vexo::arg_u32(c, 0);
        const std::uint32_t end = tables_start + static_cast<std::uint32_t>(current_block.size());
        vexo::return_s32(c, static_cast<std::int32_t>(offset == tables_start_word ? tables_start
                                                      : offset == tables_end_word ? end
                                                                                  : 0));
    });
    fakes.replace(varkon::varkon_map_rom, [](std::uint8_t* rdram, MipsContext* c) {
        loader_fuzz::require(vexo::arg_u32(c, 0) == current_block.size() && vexo::arg_u32(c, 2) == tables_start,
                             "the start-up mapped another range than the definition block");
        vexo::copy_to_rdram(rdram, mapping, current_block.data(), current_block.size());
        vexo::return_s32(c, static_cast<std::int32_t>(mapping));
    });
}

void read_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::int32_t entry) {
    const auto index = static_cast<std::uint32_t>(entry);
    call(rdram, ctx, game::snd_server_entry_header, {m, index});
    const std::uint32_t layers = call(rdram, ctx, game::snd_server_entry_layers, {m, index});
    if (layers == 0) return;
    // The layer records as the play path finds them: only those the block holds.
    const std::int32_t count = std::min(vexo::load_s32(rdram, layers + def::layer_count), layers_read);
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint32_t layer = game::snd_server::layer_record(rdram, m, layers, k);
        if (layer == 0) continue;
        for (MipsFunction field : {game::sndrec_word0, game::sndrec_delay, game::sndrec_priority, game::sndrec_chance,
                                   game::sndrec_volume_env, game::sndrec_pitch_env, game::sndrec_pan_env,
                                   game::sndrec_fx_mix, game::sndrec_base_volume, game::sndrec_base_pitch,
                                   game::sndrec_pitch_rand_lo, game::sndrec_pitch_rand_hi, game::sndrec_hi2,
                                   game::sndrec_lo14}) {
            call(rdram, ctx, field, {layer});
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < query_size || size - query_size > mapping_limit) return 0;
    std::int16_t ids[2];
    std::memcpy(ids, data, sizeof ids);

    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    std::uint8_t* const rdram = sandbox.rdram();
    static const bool stood_in = (stand_in_for_the_mapping(), true);
    (void)stood_in;
    static std::size_t mapped_before = 0;
    std::memset(vexo::host_ptr(rdram, mapping), 0, mapped_before);
    current_block = {data + query_size, size - query_size};
    mapped_before = current_block.size();

    sandbox.run([&](MipsContext* ctx) {
        const std::uint32_t m = mgr::address;
        call(rdram, ctx, game::audio_map_sound_tables, {m});
        for (std::int16_t id : ids) {
            const auto picked = static_cast<std::int32_t>(call(rdram, ctx, game::snd_server_pick_entry,
                                                                {m, static_cast<std::uint32_t>(id), 0}));
            if (picked >= 0) read_entry(rdram, ctx, m, picked);
        }
        const auto count = static_cast<std::int32_t>(vexo::load_u32(rdram, m + mgr::entry_count));
        for (std::int32_t e = 0; e < std::min(count, entries_read); ++e) read_entry(rdram, ctx, m, e);
    });
    return 0;
}
