// The audio start-up on the manager record: the sound lock held throughout, the banks and
// the sound definition block mapped from the cartridge, the effect sounds sorted, the
// manager's words and levels; and a refused mapping.

#include <gtest/gtest.h>

#include "../../core/queue_lock.hpp"
#include "../audio_driver_records.hpp"
#include "rom_mapping.hpp"
#include "server_fixture.hpp"

namespace sound_test {
namespace {

namespace drv = game::audio_driver;

// Game addresses for the fake bank chain and the mapped definition block; the mapping fake returns
// bank_block or tables_block.
constexpr std::uint32_t bank_block = 0x80440000;
constexpr std::uint32_t music_bank_file = 0x80441000;
constexpr std::uint32_t effects_bank_file = 0x80442000;
constexpr std::uint32_t effects_bank = 0x80443000;
constexpr std::uint32_t instrument = 0x80444000;
constexpr std::uint32_t tables_block = 0x80450000;
// Address of the sound lock's count in the manager record. Each set-up fake records it, to show
// the lock is held (1) during set-up and released (0) afterwards.
constexpr std::uint32_t lock_count = mgr::address + mgr::lock + game::queue_lock::count;

// Cartridge directory words: bank file, sample data, sound definition block.
constexpr std::uint32_t bank_start = 0x200000;
// rom_block_word's fake treats its argument as a byte offset into these words: 0 gives bank_start,
// 4 bank_end, 8 samples, 12 zero, 16 tables_start and 20 tables_end.
constexpr std::uint32_t bank_end = 0x208000;
constexpr std::uint32_t samples = 0x300000;
constexpr std::uint32_t tables_start = 0x400000;
constexpr std::uint32_t tables_end = 0x401000;

// Fixture with a fake cartridge directory, a bank chain and a definition block. It also has fakes
// that log each mapping, the thread start and every set-up call, with the lock count at the time.
class AudioInitTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The heap base reappears as the manager's audio heap word in the first test.
        put_u32(drv::heap_base, 0x80600000);
        put_u32(drv::heap_length, 0x100000);
        put_u32(0x80104F40, 12);  // audio thread priority
        // The checks at the end relate these values: each level byte times 0.01 gives a level (100
        // music, 50 effects, 25 stream), 1.5 becomes the pitch multiplier and the byte 2 becomes
        // the output mode.
        put_f32(0x800F9670, 0.01f);
        put_f32(0x800F9674, 1.5f);
        put_u8(0x801659B0, 2);
        put_u8(0x801659B1, 100);
        put_u8(0x801659B2, 50);
        put_u8(0x801659B3, 25);
        put_banks();
        put_tables();
        fake(game::rom_block_word, [](std::uint8_t*, MipsContext* c) {
            const std::uint32_t words[] = {bank_start, bank_end, samples, 0, tables_start, tables_end};
            vexo::return_s32(c, static_cast<std::int32_t>(words[vexo::arg_u32(c, 0) / 4]));
        });
        // Logs the size, the second argument and the cartridge start. Returns bank_mapping for the
        // bank file and tables_mapping for any other start, so a test can refuse either mapping by
        // setting it to 0.
        fake(varkon::varkon_map_rom, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"map", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)}});
            const bool bank = vexo::arg_u32(c, 2) == bank_start;
            vexo::return_s32(c, static_cast<std::int32_t>(bank ? bank_mapping : tables_mapping));
        });
        // Captures the synthesis and driver configuration words as they are when the thread is
        // started, plus the priority argument.
        fake(game::audio_start_thread, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t synth = vexo::arg_u32(c, 0);
            const std::uint32_t driver = vexo::arg_u32(c, 2);
            calls.push_back({"start_thread", {u32_at(synth), u32_at(synth + 4), u32_at(synth + 8), u32_at(synth + 0x14),
                                              u8_at(synth + 0x1C), u32_at(synth + 0x20), vexo::arg_u32(c, 1),
                                              u32_at(driver), u32_at(driver + 4), u32_at(driver + 8)}});
        });
        // Each set-up is replaced by a logger recording its two arguments and the lock count,
        // which shows that the start-up calls all five, in order, under the lock.
        const std::pair<MipsFunction, const char*> set_ups[] = {{game::snd_music_init, "music"}, {game::alSndpNew, "player"},
                                                                {game::snd_reqlist_init, "requests"},
                                                                {game::snd_chan_table_init, "channels"},
                                                                {game::snd_stream_init, "stream"}};
        for (const auto& [function, name] : set_ups) {
            // Each set-up runs with the sound lock held.
            fake(function, [this, name = name](std::uint8_t*, MipsContext* c) {
                calls.push_back({name, {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), u32_at(lock_count)}});
            });
        }
    }

    // Chain: block → music and effects bank files → effects bank → instrument with four sound
    // pointers. The pointers are stored out of order, so the ascending sort checked later is
    // visible.
    void put_banks() {
        put_u32(bank_block + 0x4, music_bank_file);
        put_u32(bank_block + 0xC, effects_bank_file);
        put_u32(effects_bank_file + 4, effects_bank);
        put_u32(effects_bank + 0xC, instrument);
        put_u16(instrument + 0xE, 4);
        const std::uint32_t sounds[] = {0x80400300, 0x80400100, 0x00000010, 0x80400200};
        for (std::uint32_t i = 0; i < 4; ++i) put_u32(instrument + 0x10 + 4 * i, sounds[i]);
    }

    // A chunk at `at` with `count` sub-blocks of 0x40 bytes each.
    void put_chunk(std::uint32_t at, std::uint32_t count, std::uint32_t first) {
        // Writes the count, then count+1 offsets spaced 0x40 apart; the extra one marks the end of
        // the last sub-block. A count of 6 starting at 0x40 gives offsets 0x40 through 0x1C0.
        put_u32(at, count);
        for (std::uint32_t i = 0; i <= count; ++i) put_u32(at + 4 + 4 * i, first + 0x40 * i);
    }

    // Sub-block 0 (effects) with six sub-blocks, sub-block 1 (streams and music) with two.
    void put_tables() {
        // Two holders: effects at offset 0x100 and streams/music at offset 0x400 within the block.
        put_u32(tables_block, 2);
        put_u32(tables_block + 4, 0x100);
        put_u32(tables_block + 8, 0x400);
        put_chunk(effects, 6, 0x40);
        // The first word of effects sub-block 2, which becomes the entry count; that sub-block is
        // also the entry table.
        put_u32(effects + 0x40 + 2 * 0x40, 9);  // entry count
        // k = 3, 4, 5 put 30, 40 and 50 as the second word of the volume, pitch and pan envelope
        // sub-blocks, matching the expected counts.
        for (std::uint32_t k = 3; k < 6; ++k) put_u32(effects + 0x40 + 0x40 * k + 4, 10 * k);  // envelope counts
        put_chunk(streams, 2, 0x40);
        // The second word of stream sub-block 1, which becomes the stream/music key count.
        put_u32(streams + 0x40 + 4, 5);  // key count
    }

    static constexpr std::uint32_t effects = tables_block + 0x100;
    static constexpr std::uint32_t streams = tables_block + 0x400;
    // Returned by the mapping fake; the refusal test sets these to 0.
    std::uint32_t bank_mapping = bank_block;
    std::uint32_t tables_mapping = tables_block;
};

// Expects one thread start, then the bank and table mappings, then the five set-ups, each seeing
// the lock count at 1. The lock count ends at 0.
TEST_F(AudioInitTest, TheStartUpFillsTheManagerUnderTheSoundLock) {
    call(game::audio_init, {m});
    EXPECT_EQ(calls, (std::vector<Call>{
                         {"start_thread", {37, 37, 256, m + mgr::audio_heap, 6, 0x80102E94, 12, 22050, 1, 2048}},
                         {"map", {bank_end - bank_start, 0, bank_start}},
                         {"map", {tables_end - tables_start, 0, tables_start}},
                         {"music", {m + mgr::music, m, 1}},
                         {"player", {m + mgr::player, m + mgr::player_config, 1}},
                         {"requests", {m + mgr::request_list, m, 1}},
                         {"channels", {m + mgr::channel_table, m, 1}},
                         {"stream", {m + mgr::stream, m, 1}},
                     }));
    EXPECT_EQ(s32_at(lock_count), 0);
    EXPECT_EQ(u32_at(drv::ready), 1u);
    EXPECT_EQ(u32_at(drv::sample_base), samples);
    EXPECT_EQ(u32_at(m + mgr::audio_heap), 0x80600000u);

    EXPECT_EQ(u32_at(m + mgr::music + 8), music_bank_file);
    EXPECT_EQ(u32_at(m + mgr::effects_bank_file), effects_bank_file);
    EXPECT_EQ(u32_at(m + mgr::effects_bank), effects_bank);
    std::vector<std::uint32_t> sorted;
    for (std::uint32_t i = 0; i < 4; ++i) sorted.push_back(u32_at(instrument + 0x10 + 4 * i));
    EXPECT_EQ(sorted, (std::vector<std::uint32_t>{0x00000010, 0x80400100, 0x80400200, 0x80400300}));

    // The player configuration words that follow, with the heap address as the third word.
    EXPECT_EQ(u32_at(m + mgr::player_config), 17u);
    EXPECT_EQ(u32_at(m + mgr::player_config + 4), 192u);
    EXPECT_EQ(u32_at(m + mgr::player_config + 8), m + mgr::audio_heap);
    // All 16 sound id slots, the pending channel and the current id start at -1, and the request
    // pan at 0x40.
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(s16_at(m + mgr::sound_ids + 2 * i), -1) << i;
    EXPECT_EQ(s16_at(m + mgr::pending_channel), -1);
    EXPECT_EQ(s16_at(m + mgr::current_id), -1);
    EXPECT_EQ(u8_at(m + mgr::request_pan), 0x40);

    EXPECT_EQ(f32_at(m + mgr::effects_level), 50 * 0.01f);
    EXPECT_EQ(f32_at(m + mgr::music_level), 100 * 0.01f);
    EXPECT_EQ(f32_at(m + mgr::stream_level), 25 * 0.01f);
    EXPECT_EQ(f32_at(m + mgr::pitch_multiplier), 1.5f);
    EXPECT_EQ(u32_at(m + mgr::output_mode), 2u);
    EXPECT_EQ(u32_at(m + mgr::ambient_enable), 1u);
}

// A table found through a chunk starts 8 bytes into its sub-block. The entry table and the key
// data table are the sub-block itself. Each count is read from its sub-block.
TEST_F(AudioInitTest, TheDefinitionBlocksTablesAreFoundThroughItsChunks) {
    call(game::audio_map_sound_tables, {m});
    EXPECT_EQ(u32_at(m + mgr::definition_block), tables_block);
    EXPECT_EQ(u32_at(m + mgr::definition_block_size), tables_end - tables_start);
    EXPECT_EQ(u32_at(m + mgr::keys), effects + 0x40 + 8);
    EXPECT_EQ(u32_at(m + mgr::weights), effects + 0x80 + 8);
    EXPECT_EQ(u32_at(m + mgr::entry_table), effects + 0xC0);
    EXPECT_EQ(u32_at(m + mgr::entry_count), 9u);
    EXPECT_EQ(u32_at(m + mgr::volume_envelopes), effects + 0x100 + 8);
    EXPECT_EQ(u32_at(m + mgr::pan_envelopes), effects + 0x180 + 8);
    EXPECT_EQ(u32_at(m + mgr::volume_envelope_count), 30u);
    EXPECT_EQ(u32_at(m + mgr::pitch_envelope_count), 40u);
    EXPECT_EQ(u32_at(m + mgr::pan_envelope_count), 50u);
    EXPECT_EQ(u32_at(m + mgr::stream_music_keys), streams + 0x40 + 8);
    EXPECT_EQ(u32_at(m + mgr::stream_music_key_count), 5u);
    EXPECT_EQ(u32_at(m + mgr::key_data_table), streams + 0x80);
}

// The group pick searches the key array and sums the weights over the entry count: a count
// the block cannot hold in either array is cut to what it holds, so no search leaves it.
TEST_F(AudioInitTest, AnEntryCountBeyondTheBlocksKeysAndWeightsIsCutToThem) {
    // Room counts 4-byte words from the start of the weights to the block end: (0x1000 - 0x188) /
    // 4 = 926. The weights start after the keys, so they are the tighter limit.
    const std::uint32_t block_end = tables_block + (tables_end - tables_start);
    const std::uint32_t weights_room = (block_end - (effects + 0x80 + 8)) / 4;
    // 0x40000000 four-byte entries is 2^32 bytes, which does not fit in 32 bits; the count still
    // has to be cut to the room.
    for (const auto& [count, expected] : {std::pair{9u, 9u}, {weights_room, weights_room}, {weights_room + 1, weights_room},
                                          {0x40000000u, weights_room}}) {
        put_u32(effects + 0x40 + 2 * 0x40, count);
        call(game::audio_map_sound_tables, {m});
        EXPECT_EQ(u32_at(m + mgr::entry_count), expected) << count;
    }
}

// Each table is found through a chunk offset; one that leads the table's header (or the
// offset word itself) out of the block leaves that table absent: address and count 0.
TEST_F(AudioInitTest, AChunkOffsetLeadingOutOfTheBlockLeavesItsTableAbsent) {
    // Each case points one offset word so its table's 8-byte header starts at table. The header is
    // accepted only when it ends by the block end, in which case the recorded address is table +
    // 8.
    const std::uint32_t block_end = tables_block + (tables_end - tables_start);
    const std::uint32_t pan_offset = effects + 4 + 4 * 5;
    const std::uint32_t weights_offset = effects + 4 + 4 * 1;
    const std::uint32_t stream_keys_offset = streams + 4;
    struct Case {
        std::uint32_t offset_word;
        std::uint32_t holder;
        std::uint32_t table;  // where the offset leads
        std::uint32_t field;
        bool present;
    };
    const Case cases[] = {
        {pan_offset, effects, block_end - 8, mgr::pan_envelopes, true},
        {pan_offset, effects, block_end - 4, mgr::pan_envelopes, false},
        {pan_offset, effects, block_end, mgr::pan_envelopes, false},
        {pan_offset, effects, tables_block - 8, mgr::pan_envelopes, false},
        {weights_offset, effects, block_end - 8, mgr::weights, true},
        {weights_offset, effects, block_end - 4, mgr::weights, false},
        {stream_keys_offset, streams, block_end - 8, mgr::stream_music_keys, true},
        {stream_keys_offset, streams, block_end - 4, mgr::stream_music_keys, false},
    };
    for (const Case& c : cases) {
        put_tables();
        put_u32(c.offset_word, c.table - c.holder);
        // The word at the block end's last 4 bytes is 0 and the word just past it is 0x7777, so a
        // present table at block_end - 8 has count 0, and any read past the block would show up.
        put_u32(block_end - 4, 0);
        put_u32(block_end, 0x7777);
        call(game::audio_map_sound_tables, {m});
        EXPECT_EQ(u32_at(m + c.field), c.present ? block_end : 0u) << std::hex << c.field << " at " << c.table;
        if (c.field == mgr::pan_envelopes) EXPECT_EQ(u32_at(m + mgr::pan_envelope_count), 0u) << std::hex << c.table;
        if (c.field == mgr::weights) EXPECT_EQ(u32_at(m + mgr::entry_count), 0u) << std::hex << c.table;
        if (c.field == mgr::stream_music_keys) EXPECT_EQ(u32_at(m + mgr::stream_music_key_count), 0u) << std::hex << c.table;
        EXPECT_EQ(u32_at(m + mgr::volume_envelopes), effects + 0x100 + 8) << "the other tables stay as they are";
    }
}

// A holder chunk the block's own offsets lead out of leaves every table found through it
// absent, and the tables of the other holder as they are.
TEST_F(AudioInitTest, AHolderChunkOutsideTheBlockLeavesAllItsTablesAbsent) {
    // The effects holder is moved so its offset words lie past the block, where the word 0x7777
    // sits.
    const std::uint32_t block_end = tables_block + (tables_end - tables_start);
    put_u32(block_end, 0x7777);
    put_u32(tables_block + 4, block_end - 4 - tables_block);  // the effects' offsets past the block
    call(game::audio_map_sound_tables, {m});
    for (const std::uint32_t field : {mgr::keys, mgr::weights, mgr::entry_table, mgr::entry_count, mgr::volume_envelopes,
                                      mgr::volume_envelope_count, mgr::pitch_envelopes, mgr::pitch_envelope_count,
                                      mgr::pan_envelopes, mgr::pan_envelope_count}) {
        EXPECT_EQ(u32_at(m + field), 0u) << std::hex << field;
    }
    EXPECT_EQ(u32_at(m + mgr::stream_music_keys), streams + 0x40 + 8);
    EXPECT_EQ(u32_at(m + mgr::stream_music_key_count), 5u);

    put_tables();
    // Repeats the check with the streams holder moved far away; the effects entry count must still
    // be read.
    put_u32(tables_block + 8, 0x10000);  // streams and music far past the block
    call(game::audio_map_sound_tables, {m});
    EXPECT_EQ(u32_at(m + mgr::entry_count), 9u);
    for (const std::uint32_t field : {mgr::stream_music_keys, mgr::stream_music_key_count, mgr::key_data_table}) {
        EXPECT_EQ(u32_at(m + field), 0u) << std::hex << field;
    }
}

// A refused mapping (0) would have the start-up read the banks at low game addresses; it
// ends the program with a message instead.
TEST_F(AudioInitTest, ARefusedMappingEndsTheProgramWithAMessage) {
    // Death tests: the start-up must exit with code 1 and a message naming the bank file, then the
    // definition block.
    bank_mapping = 0;
    EXPECT_EXIT(call(game::audio_init, {m}), testing::ExitedWithCode(1), "sound bank file .*could not be mapped");
    bank_mapping = bank_block;
    tables_mapping = 0;
    EXPECT_EXIT(call(game::audio_init, {m}), testing::ExitedWithCode(1), "sound definition block .*could not be mapped");
}

}  // namespace
}  // namespace sound_test
