// The level load: a synthetic level of twenty entries laid into the world record's fields
// and buffers, entries past the level's table left unloaded, the 28-byte records found by
// resource id, the buffer reloads and the phase words.

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "level_load_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"
#include "world/world_records.hpp"

namespace world_load_test {

namespace ll = game::world::level_load;
using level_load_fixture::world;

// put_level lays the level block here, and load passes this address as the level to load.
constexpr std::uint32_t level_key = 0x80300000;
// Used as a byte count. put_level writes entry_words / 4 words per entry, and the buffer tests
// expect this value as each buffer source's size.
constexpr std::uint32_t entry_words = 0x1000;  // every entry 16 KiB of distinct words
// The reload test sets this word to 1 to ask for the progress apply.
constexpr std::uint32_t apply_word = 0x801660FC;

class WorldLoadTest : public level_load_fixture::LevelLoadTest {
protected:
    // Logs each faked callee by name. scene_setup also records its three arguments and the phase
    // word at the moment it runs. scene_find_id records the id it was asked for and returns -1, so
    // every lookup misses.
    void SetUp() override {
        LevelLoadTest::SetUp();
        const auto log = [this](const char* name) {
            return [this, name](std::uint8_t*, MipsContext*) { calls.push_back(name); };
        };
        fake(game::scene_lists_clear, log("lists clear"));
        fake(game::bigrec_list_refresh, log("player pass"));
        fake(game::mem_purge_all, log("purge"));
        fake(game::current_rec_list_load, log("entry 18 head"));
        fake(game::gfx_silhouette_init, log("vertices"));
        fake(game::progress_apply, log("progress apply"));
        fake(game::scene_setup, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("scene setup");
            scene_setup_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
            phase_at_setup = u32_at(world + ll::phase);
        });
        fake(game::scene_find_id, [this](std::uint8_t*, MipsContext* c) {
            ids.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, -1);
        });
    }

    // A level of `count` entries: entry i has 16 KiB of words (i << 16) + k.
    void put_level(std::uint32_t count) {
        // Entry i holds the words (i << 16) + k, so any word read back names both its entry and
        // its position in it.
        std::vector<std::vector<std::uint32_t>> entries(count);
        for (std::uint32_t i = 0; i < count; ++i)
            for (std::uint32_t k = 0; k < entry_words / 4; ++k) entries[i].push_back((i << 16) + k);
        // put_block lays the entries under level_key and returns each entry's offset, which
        // entry() adds back.
        offsets = put_block(level_key, entries);
    }
    std::uint32_t entry(std::uint32_t i) const { return level_key + offsets[i]; }
    void load() { call(game::world_load_level, {world, level_key}); }

    std::vector<std::uint32_t> offsets, ids, scene_setup_args;
    std::vector<std::string> calls;
    std::uint32_t phase_at_setup = 0;
};

TEST_F(WorldLoadTest, FillsTheWorldRecordFromTheLevelEntries) {
    // The words filled with 0x5A5A5A5A must read 0 afterwards, and the two state bit words must be
    // copied into the world record.
    put_level(20);
    for (std::uint32_t f : {ll::phase_value, ll::start_entry_known, ll::word_1d414, ll::word_f8, ll::objects_done})
        put_u32(world + f, 0x5A5A5A5A);
    put_u32(game::game_state::state_granted_bits, 0x11);
    put_u32(game::game_state::state_active_bits, 0x22);
    load();

    // Entries that are counted tables: their address, then the table.
    const std::pair<std::uint32_t, std::uint32_t> counted[][2] = {
        {{5, ll::entry5_address}, {0, ll::entry5_table}},   {{3, ll::entry3_address}, {0, ll::entry3_table}},
        {{0, ll::entry0_address}, {0, ll::entry0_table}},   {{9, ll::entry9_address}, {0, ll::entry9_table}},
        {{16, ll::entry16_address}, {0, ll::entry16_table}}, {{18, ll::entry18_address}, {0, ll::entry18_table}},
    };
    for (const auto& c : counted) {
        EXPECT_EQ(u32_at(world + c[0].second), entry(c[0].first)) << "entry " << c[0].first;
        EXPECT_EQ(u32_at(world + c[1].second), entry(c[0].first)) << "table of entry " << c[0].first;
    }
    // Entries loaded whole: their data.
    const std::pair<std::uint32_t, std::uint32_t> data[] = {{2, ll::entry2_data},   {1, ll::entry1_data},
                                                            {10, ll::entry10_data}, {11, ll::entry11_data},
                                                            {12, ll::entry12_data}, {13, ll::entry13_data},
                                                            {14, ll::entry14_data}, {15, ll::entry15_data},
                                                            {17, ll::entry17_data}, {19, ll::entry19_data}};
    for (const auto& [i, field] : data) EXPECT_EQ(u32_at(world + field), entry(i)) << "entry " << i;
    // The field holds a handle, and the handle's first word is entry 4's address.
    EXPECT_EQ(u32_at(u32_at(world + ll::entry4_handle)), entry(4)) << "entry 4 keeps its handle";

    // Completion routines: the type table's and the effect table's fix-ups, the unpacking
    // for the rest; the world record owns every load.
    std::vector<std::uint32_t> order;
    // entry_loads is recorded by the fixture. Entries 1 and 4 each have their own completion
    // routine; every other loaded entry gets the same third one.
    for (const auto& l : entry_loads) {
        order.push_back(l.index);
        EXPECT_EQ(l.owner, world);
        const std::uint32_t routine = l.index == 1 ? 0x0044B77Cu : l.index == 4 ? 0x0044B64Cu : 0x00276250u;
        EXPECT_EQ(l.routine, routine) << "entry " << l.index;
    }
    // The order in which entries are loaded. Entries 0, 3, 5, 9, 16 and 18 are counted tables and
    // do not appear; 6 and 7 feed the buffers.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 4, 10, 11, 12, 13, 14, 15, 17, 19}));

    // The two buffers: their sources and exactly 0x4800 and 0x2000 bytes of the entries.
    EXPECT_EQ(u32_at(world + ll::buffer_a_source), entry(6));
    EXPECT_EQ(u32_at(world + ll::buffer_a_source_size), entry_words);
    EXPECT_EQ(u32_at(world + ll::buffer_b_source), entry(7));
    EXPECT_EQ(u32_at(world + ll::buffer_b_source_size), entry_words);
    EXPECT_EQ(u32_at(world + ll::buffer_a), ll::buffer_a_address);
    EXPECT_EQ(u32_at(world + ll::buffer_b), ll::buffer_b_address);
    // 0x47FC is the last word of a 0x4800-byte copy and 0x1FFC the last word of a 0x2000-byte
    // copy. Checking the first and last words shows each buffer was copied from its entry at
    // matching offsets.
    for (std::uint32_t k : {0u, 0x47FCu}) EXPECT_EQ(u32_at(ll::buffer_a_address + k), u32_at(entry(6) + k)) << k;
    for (std::uint32_t k : {0u, 0x1FFCu}) EXPECT_EQ(u32_at(ll::buffer_b_address + k), u32_at(entry(7) + k)) << k;
    EXPECT_EQ(u32_at(world + ll::loaded_flag_a), 1u);
    EXPECT_EQ(u32_at(world + ll::reload_word_74), 26u);
    EXPECT_EQ(u32_at(world + ll::granted_copy), 0x11u);
    EXPECT_EQ(u32_at(world + ll::active_copy), 0x22u);

    // State words, the started flag and the records looked up by id.
    EXPECT_EQ(phase_at_setup, 2u);
    for (std::uint32_t f : {ll::phase_value, ll::start_entry_known, ll::word_1d414, ll::word_f8})
        EXPECT_EQ(u32_at(world + f), 0u) << std::hex << f;
    for (std::uint32_t f : {game::world::current_area, ll::word_18, ll::word_1d40c, ll::word_1d410})
        EXPECT_EQ(u32_at(world + f), 0xFFFFFFFFu) << std::hex << f;
    EXPECT_EQ(u32_at(0x80104EAC), 1u);
    // Three records are looked up by id in this order. The fake misses every one.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3500, 3505, 3504}));
    EXPECT_EQ(scene_setup_args, (std::vector<std::uint32_t>{world, 0, 0}));
    // scene_setup comes last in the call order. progress_apply is absent because apply_word was
    // never set.
    EXPECT_EQ(calls, (std::vector<std::string>{"lists clear", "player pass", "purge", "entry 18 head", "vertices",
                                               "scene setup"}))
        << "no progress apply without a pending request";
}

TEST_F(WorldLoadTest, EntriesPastTheLevelsTableAreNotLoaded) {
    // A level of ten entries: only indices below ten may be loaded, and fields for later entries
    // stay 0.
    put_level(10);
    load();
    for (const auto& l : entry_loads) EXPECT_LT(l.index, 10u);
    EXPECT_EQ(u32_at(world + ll::entry1_data), entry(1));
    for (std::uint32_t f : {ll::entry13_data, ll::entry19_data, ll::entry16_address, ll::entry16_table,
                            ll::entry18_table, ll::entry4_handle})
        EXPECT_EQ(u32_at(world + f), f == ll::entry4_handle ? u32_at(world + f) : 0u) << std::hex << f;
    EXPECT_NE(u32_at(world + ll::entry4_handle), 0u) << "entry 4 is inside the table";
    EXPECT_EQ(calls.back(), "scene setup");
}

TEST_F(WorldLoadTest, ALevelWhoseTableCannotBeHadLoadsNoEntry) {
    put_level(20);
    // counted_fails makes the fixture refuse the level's table. No entry is loaded, yet
    // scene_setup still runs.
    counted_fails = true;
    load();
    EXPECT_TRUE(entry_loads.empty());
    EXPECT_EQ(u32_at(world + ll::entry2_data), 0u);
    EXPECT_EQ(calls.back(), "scene setup");

    // A table whose count is negative holds no entry either.
    counted_fails = false;
    // The block's first word becomes 0xFFFFFFF0, which is negative when read as a signed count,
    // and that also yields no entries.
    put_u32(level_key, 0xFFFFFFF0);
    load();
    EXPECT_TRUE(entry_loads.empty());
    EXPECT_EQ(u32_at(world + ll::entry5_address), 0u);
}

TEST_F(WorldLoadTest, ReloadRunsTheProgressApplyOnlyWhileARequestAsksForIt) {
    put_level(20);
    load();
    calls.clear();
    // With the request word at 1, the reload calls progress_apply and none of the other logged
    // callees.
    put_u32(apply_word, 1);
    call(game::world_reload_buffers, {world, level_key});
    EXPECT_EQ(calls, (std::vector<std::string>{"progress apply"}));
}

TEST_F(WorldLoadTest, ABufferWhoseEntryCannotBeHadKeepsItsContentsAndFlag) {
    put_level(20);
    load();
    put_u32(world + ll::loaded_flag_a, 0);
    put_u32(ll::buffer_a_address, 0xCAFE);
    // The fixture refuses entry 6. Buffer A keeps 0xCAFE and its loaded flag stays 0.
    refused_address = entry(6);
    call(game::world_load_buffer_a, {world});
    EXPECT_EQ(u32_at(ll::buffer_a_address), 0xCAFEu);
    EXPECT_EQ(u32_at(world + ll::loaded_flag_a), 0u);
}

// The phase words.
struct PhaseCase {
    const char* name;
    std::uint32_t switch_word, phase;
    std::uint32_t kind, word_44;
};

class WorldPhaseTest : public testkit::GameTest {};

// phase_word_44 is preset to 0x44, and only the kind-3 case clears it. Every case stores the value
// 0x77 and the phase.
TEST_F(WorldPhaseTest, SetStateTakesKind3OnlyForPhase3WithTheSwitchOn) {
    const PhaseCase cases[] = {
        {"phase 3, switch on", 1, 3, 3, 0},
        {"phase 3, switch off", 0, 3, 1, 0x44},
        {"phase 1, switch on", 1, 1, 1, 0x44},
    };
    for (const PhaseCase& c : cases) {
        put_u32(world + ll::phase3_switch, c.switch_word);
        put_u32(world + ll::phase_word_44, 0x44);
        call(game::world_set_state_1ce3c, {world, 0x77, c.phase});
        EXPECT_EQ(u32_at(world + ll::phase_kind), c.kind) << c.name;
        EXPECT_EQ(u32_at(world + ll::phase_word_44), c.word_44) << c.name;
        EXPECT_EQ(u32_at(world + ll::phase), c.phase) << c.name;
        EXPECT_EQ(u32_at(world + ll::phase_value), 0x77u) << c.name;
    }
}

// Selecting area 3, the current one, leaves the words as they are. Selecting 5 clears them and
// stores ~5, which is 0xFFFFFFFA, as the phase value.
TEST_F(WorldPhaseTest, SelectChangesNothingForTheCurrentSelection) {
    put_u32(world + game::world::current_area, 3);
    put_u32(world + ll::start_entry_known, 1);
    put_u32(world + ll::phase, 2);
    call(game::world_phase_select, {world, 3});
    EXPECT_EQ(u32_at(world + ll::start_entry_known), 1u);
    EXPECT_EQ(u32_at(world + ll::phase), 2u);

    call(game::world_phase_select, {world, 5});
    EXPECT_EQ(u32_at(world + ll::start_entry_known), 0u);
    EXPECT_EQ(u32_at(world + ll::phase), 0u);
    EXPECT_EQ(u32_at(world + ll::phase_value), ~5u);
}

TEST_F(WorldPhaseTest, ResetGivesPhase2AndClearsThePhaseWords) {
    // Every word from phase through phase_word_6c is filled with 9, so the check can see which
    // ones the reset clears.
    for (std::uint32_t f = ll::phase; f <= ll::phase_word_6c; f += 4) put_u32(world + f, 9);
    call(game::world_phase_reset, {world});
    EXPECT_EQ(u32_at(world + ll::phase), 2u);
    for (std::uint32_t f : {ll::phase_kind, ll::phase_word_44, ll::start_entry_known, ll::start_code, ll::phase_value,
                            ll::phase_word_68, ll::phase_word_6c})
        EXPECT_EQ(u32_at(world + f), 0u) << std::hex << f;
    // start_entry lies inside the filled range but keeps its 9.
    EXPECT_EQ(u32_at(world + ll::start_entry), 9u) << "the chosen entry is not a phase word";
}

// Records looked up by resource id.
constexpr std::uint32_t rec_item = 0x80320000;
constexpr std::uint32_t rec_dest = 0x80330000;

class Rec28Test : public level_load_fixture::LevelLoadTest {
protected:
    void SetUp() override {
        LevelLoadTest::SetUp();
        // Only known_id, 3500, is found, and it is found as index 4.
        fake(game::scene_find_id, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 1) == known_id ? 4 : -1);
        });
        fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 1) == 4 ? static_cast<std::int32_t>(rec_item) : 0);
        });
    }

    // The item: a head whose entry 1 is a table of `records` data entries, entry k holding
    // the seven words k * 0x100 + j two chunks deep.
    void put_item(std::uint32_t records) {
        // Puts a two-entry head block at rec_item and sets the word at rec_item + 8 to 0x100. The
        // data table is then laid at that distance.
        const std::uint32_t sub = 0x100;
        put_block(rec_item, {{0}, {0}});
        put_u32(rec_item + 8, sub);
        std::vector<std::vector<std::uint32_t>> entries;
        for (std::uint32_t k = 0; k < records; ++k) {
            // The inner chunk's header is {1, 12, 40}: the seven record words run from byte 12 to
            // byte 12 + 28. The outer entry wraps these ten words under {1, 12, 52}, since 12 + 10
            // × 4 = 52.
            std::vector<std::uint32_t> words = {1, 12, 12 + 28};
            for (std::uint32_t j = 0; j < 7; ++j) words.push_back(k * 0x100 + j);
            entries.push_back({1, 12, 12 + static_cast<std::uint32_t>(words.size()) * 4});
            entries.back().insert(entries.back().end(), words.begin(), words.end());
        }
        put_block(rec_item + sub, entries);
    }
    // Asks for the record with this id to be copied into rec_dest.
    void load(std::uint32_t id) { call(game::world_load_rec28_by_id, {world, rec_dest, id}); }

    std::uint32_t known_id = 3500;
};

// A miss writes 0 only to the third destination word and fetches nothing.
TEST_F(Rec28Test, AnAbsentIdClearsOnlyTheThirdWord) {
    for (std::uint32_t k = 0; k < 7; ++k) put_u32(rec_dest + 4 * k, 0x99);
    load(3504);
    for (std::uint32_t k = 0; k < 7; ++k) EXPECT_EQ(u32_at(rec_dest + 4 * k), k == 2 ? 0u : 0x99u) << k;
    EXPECT_TRUE(gets.empty());
}

TEST_F(Rec28Test, ATableOfOneEntryGivesEntry0AndOfMoreEntry1) {
    // With one record the destination gets entry 0; with two or three it gets entry 1. Both cases
    // fetch twice and release three handles.
    for (std::uint32_t records : {1u, 2u, 3u}) {
        put_item(records);
        gets.clear();
        released.clear();
        load(3500);
        const std::uint32_t k = records == 1 ? 0 : 1;
        for (std::uint32_t j = 0; j < 7; ++j) EXPECT_EQ(u32_at(rec_dest + 4 * j), k * 0x100 + j) << records;
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_EQ(gets[0].address, rec_item);
        EXPECT_EQ(gets[0].size, 0x20u);
        // The second fetch carries this completion routine.
        EXPECT_EQ(gets[1].routine, 0x0025DC50u);
        ASSERT_EQ(released.size(), 3u) << "three handles released";
    }
}

TEST_F(Rec28Test, ADataBlockTooShortForTheRecordLeavesTheDestination) {
    put_item(1);
    // Entry 0's inner chunk ends four bytes short of seven words.
    const std::uint32_t entry0 = rec_item + 0x100 + u32_at(rec_item + 0x100 + 4);
    // The inner chunk's end offset drops to 12 + 24, six words. The load then leaves all seven
    // destination words at 0x99.
    put_u32(entry0 + 12 + 8, 12 + 24);
    for (std::uint32_t j = 0; j < 7; ++j) put_u32(rec_dest + 4 * j, 0x99);
    load(3500);
    for (std::uint32_t j = 0; j < 7; ++j) EXPECT_EQ(u32_at(rec_dest + 4 * j), 0x99u) << j;
}

}  // namespace world_load_test
