// The player list: placing humans and computers of a match and the one-player record, the
// split-screen places, rebuilding empty, the binding alone, the passes over the active
// records, the sound nodes and the restart of one record.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/controller_records.hpp"
#include "core/list_records.hpp"
#include "game/functions.hpp"
#include "state/game_state_records.hpp"
#include "state/match_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/large_records.hpp"
#include "world/player_slot_records.hpp"

namespace player_list_test {

namespace br = game::bigrec;
namespace ps = game::player_slot;
namespace il = game::intrusive_list;

// The holder record whose array, lists and per-player table the tests inspect.
constexpr std::uint32_t list = br::holder;
// heap feeds mem_alloc_block and small_heap feeds mem_alloc, each in rising blocks, so every
// address is predictable.
constexpr std::uint32_t heap = 0x80400000;
constexpr std::uint32_t small_heap = 0x80600000;
// Three distinct node times let a test tell which binding path set a record's node check time.
constexpr float node_time_one_player = 2.0f;
constexpr float node_time_match = 3.0f;
constexpr float node_time_alone = 4.0f;

// One contestant: human or computer, and the control port, which is −1 for computers.
struct Contestant {
    bool human;
    std::int8_t port;
};

class PlayerListTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        // The node check times are read from these constants when records are bound.
        put_f32(0x800FE0B0, node_time_one_player);
        put_f32(0x800FE0AC, node_time_match);
        put_f32(0x800FE134, node_time_alone);
        auto nothing = [](std::uint8_t*, MipsContext*) {};
        fake(game::input_rumble_req_a, nothing);
        fake(game::mem_purge_all, nothing);
        fake(game::bigrec_reset_fields, nothing);
        fake(game::rec264_apply_pending_all, [this](std::uint8_t*, MipsContext*) { log.push_back("pending"); });
        // Maps each record (argument 1) to the computer-player block attached to it (argument 0).
        fake(game::objb_record_attach,
             [this](std::uint8_t*, MipsContext* ctx) { attached[vexo::arg_u32(ctx, 1)] = vexo::arg_u32(ctx, 0); });
        // Logs the index of each record initialised, so the order can be checked.
        fake(game::bigrec_player_init, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("init " + std::to_string(index_of(vexo::arg_u32(ctx, 0))));
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
        // Returns 0 while heap_full is set, which bigrec_bind turns into an exit; otherwise it
        // returns successive blocks 0x400 apart from small_heap.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 0), br::ai_block_size);
            if (heap_full) return vexo::return_s32(ctx, 0);
            vexo::return_s32(ctx, static_cast<std::int32_t>(next_small));
            next_small += 0x400;
        });
        // The handle's first word points 16 bytes on, where the data starts filled with 0xEEEEEEEE
        // so a test can see what gets cleared. The next handle moves by 16 plus the size rounded
        // up to 16; for example, 100 bytes advance it by 128.
        fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* ctx) {
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 35u);
            EXPECT_EQ(vexo::arg_u32(ctx, 2), 0x800FE0A4u);
            const std::uint32_t bytes = vexo::arg_u32(ctx, 0);
            const std::uint32_t handle = next_block;
            vexo::store_u32(r, handle, handle + 16);
            for (std::uint32_t i = 0; i < bytes; i += 4) vexo::store_u32(r, handle + 16 + i, 0xEEEEEEEE);
            next_block += 16 + ((bytes + 15) & ~15u);
            vexo::return_s32(ctx, static_cast<std::int32_t>(handle));
        });
        // Every test starts from an empty holder.
        call(game::plist_clear, {list});
    }

    // Fills the slot records from 1 upward in the given order. A human may be controlled; a
    // computer is flagged and may not.
    void contestants(std::initializer_list<Contestant> all) {
        std::uint32_t k = 1;
        for (const Contestant& c : all) {
            const std::uint32_t rec = ps::record(k++);
            put_u8(rec + ps::active, 1);
            put_u8(rec + ps::computer, c.human ? 0 : 1);
            put_u8(rec + ps::may_be_controlled, c.human ? 1 : 0);
            put_u8(rec + ps::control_entry, static_cast<std::uint8_t>(c.port));
        }
    }

    // Record i of the holder's array; index_of is its inverse, counted in whole records.
    std::uint32_t record(std::uint32_t i) const { return u32_at(list + br::holder_array) + br::size * i; }
    int index_of(std::uint32_t r) const { return static_cast<int>((r - u32_at(list + br::holder_array)) / br::size); }

    // Follows next_player from the header's head until 0, stopping at eight so a cycle cannot hang
    // the test, then checks the header's count.
    std::vector<int> walk(std::uint32_t header) {
        std::vector<int> out;
        for (std::uint32_t r = u32_at(header + il::head); r != 0 && out.size() < 8; r = u32_at(r + br::next_player))
            out.push_back(index_of(r));
        EXPECT_EQ(out.size(), u32_at(header + il::count));
        return out;
    }

    std::uint32_t next_block = heap;
    std::uint32_t next_small = small_heap;
    bool heap_full = false;
    std::vector<std::string> log;
    std::vector<std::uint32_t> freed;
    std::map<std::uint32_t, std::uint32_t> attached;
};

TEST_F(PlayerListTest, FourHumansOfModeSixTakeTheQuarters) {
    put_u32(game::game_state::state_mode, 6);
    contestants({{true, 0}, {true, 1}, {true, 2}, {true, 3}});
    call(game::plist_build, {list, 4});
    // The pending pass runs once, then the records are initialised in array order.
    EXPECT_EQ(log, (std::vector<std::string>{"pending", "init 0", "init 1", "init 2", "init 3"}));
    for (std::uint32_t k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const std::uint32_t r = record(k - 1);
        EXPECT_EQ(u32_at(list + br::holder_by_player + 4 * k), r);
        // Slots 1..4 take screen places 4..7.
        EXPECT_EQ(u32_at(r + br::screen_place), 3 + k);
        EXPECT_EQ(u32_at(r + br::sel), ps::record(k));
        EXPECT_EQ(u32_at(r + br::player_index), k - 1);
        EXPECT_EQ(u32_at(r + br::pad), game::controller::record_of(k - 1));
        EXPECT_EQ(u32_at(r + br::ai_driven), 0u);
        EXPECT_EQ(f32_at(r + br::node_check_time), node_time_match);
        EXPECT_EQ(u32_at(r + br::self), r);
        EXPECT_EQ(attached[r], u32_at(r + br::ai));
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u8_at(r + br::pending_ids + i), 0xFF);
        // The 0xEE fill at +0x100 has been cleared.
        EXPECT_EQ(u32_at(r + 0x100), 0u) << "the block is cleared";
    }
    // Entry 0 of the per-player table stays empty in a match; only entries 1..4 are used.
    EXPECT_EQ(u32_at(list + br::holder_by_player), 0u);
    // Each record is pushed at the head, so the last one built comes first.
    EXPECT_EQ(walk(list + br::holder_list_head), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(walk(list + br::holder_free_list).empty());
}

TEST_F(PlayerListTest, TwoHumansShareTheScreenAndComputersHaveNoPlace) {
    put_u32(game::game_state::state_mode, 2);
    contestants({{true, 2}, {false, -1}, {true, 0}, {false, -1}});
    call(game::plist_build, {list, 4});
    // In mode 2 the first human takes place 2 and the second takes place 3; computers get 0.
    const std::uint32_t expected_place[] = {2, 0, 3, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::uint32_t r = record(i);
        EXPECT_EQ(u32_at(r + br::screen_place), expected_place[i]);
        const bool computer = i % 2 == 1;
        EXPECT_EQ(u32_at(r + br::ai_driven), computer ? 1u : 0u);
        // Humans get the controller of their port: record 0 uses port 2 and record 2 uses port 0.
        EXPECT_EQ(u32_at(r + br::pad),
                  computer ? game::controller::computer_record : game::controller::record_of(i == 0 ? 2 : 0));
    }
    // The computer's port byte −1 comes back as player index 0xFFFFFFFF.
    EXPECT_EQ(u32_at(record(1) + br::player_index), 0xFFFFFFFFu);
}

TEST_F(PlayerListTest, InactiveContestantsAreSkippedAndSurplusOnesFindNoRecord) {
    put_u32(game::game_state::state_mode, 1);
    contestants({{true, 0}, {true, 1}, {true, 2}});
    // Slot 1 is made inactive, and only one record is built.
    put_u8(ps::record(1) + ps::active, 0);
    call(game::plist_build, {list, 1});
    // The inactive slot 1 gets no record, slot 2 takes the only one, and slot 3 finds none left.
    EXPECT_EQ(u32_at(list + br::holder_by_player + 4), 0u);
    EXPECT_EQ(u32_at(list + br::holder_by_player + 8), record(0));
    EXPECT_EQ(u32_at(list + br::holder_by_player + 12), 0u);
    EXPECT_EQ(u32_at(record(0) + br::screen_place), 2u) << "two active contestants may be controlled";
    EXPECT_EQ(log, (std::vector<std::string>{"pending", "init 0"}));
}

TEST_F(PlayerListTest, OnePlayerGameBindsTheProfileToTheWholeScreen) {
    // Without contestants the profile is bound, here to port 1.
    put_u8(ps::profile + ps::control_entry, 1);
    call(game::plist_build, {list, 1});
    const std::uint32_t r = record(0);
    EXPECT_EQ(u32_at(list + br::holder_by_player), r);
    EXPECT_EQ(u32_at(r + br::sel), ps::profile);
    EXPECT_EQ(u32_at(r + br::screen_place), 1u);
    EXPECT_EQ(u32_at(r + br::pad), game::controller::record_of(1));
    EXPECT_EQ(f32_at(r + br::node_check_time), node_time_one_player);
    // This path runs no pending pass.
    EXPECT_EQ(log, (std::vector<std::string>{"init 0"}));
    EXPECT_EQ(walk(list + br::holder_list_head), (std::vector<int>{0}));
}

TEST_F(PlayerListTest, RebuildingWithNoPlayersFreesEverything) {
    put_u32(game::game_state::state_mode, 6);
    contestants({{true, 0}, {false, -1}});
    call(game::plist_build, {list, 2});
    const std::uint32_t handle = u32_at(list + br::holder_handle);
    // The blocks of record 1 and then record 0, in the order they are expected to be freed.
    const std::uint32_t blocks[] = {u32_at(record(1) + br::ai), u32_at(record(0) + br::ai)};
    call(game::plist_build, {list, 0});
    // Rebuilding with 0 frees each record's block, last record first, then the array's handle, and
    // leaves the holder empty.
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{blocks[0], blocks[1], handle}));
    EXPECT_EQ(u32_at(list + br::holder_handle), 0u);
    EXPECT_EQ(u32_at(list + br::holder_array), 0u);
    EXPECT_EQ(u32_at(list + br::holder_count), 0u);
    EXPECT_EQ(u32_at(list + br::holder_list_head + il::head), 0u);
    EXPECT_EQ(u32_at(list + br::holder_free_list + il::count), 0u);

    std::vector<std::string> walked;
    fake(game::bigrec_level_refresh, [&](std::uint8_t*, MipsContext*) { walked.push_back("refresh"); });
    fake(game::bigrec_kinds_init, [&](std::uint8_t*, MipsContext*) { walked.push_back("a"); });
    // With no records, the refresh and the walk call nothing.
    call(game::bigrec_list_refresh, {list});
    call(game::bigrec_list_walk_a, {list});
    EXPECT_TRUE(walked.empty());
}

TEST_F(PlayerListTest, BindingAloneUsesItsOwnNodeTime) {
    // A record outside the holder, bound alone to slot 2.
    const std::uint32_t r = 0x80500000;
    const std::uint32_t p = ps::record(2);
    put_u8(p + ps::computer, 1);
    put_u8(p + ps::control_entry, 3);
    // The area code and the third sound node are set so that their clearing by bigrec_bind shows.
    put_u32(r + br::area_code, 9);
    put_u32(r + br::sound_nodes + 8, 9);
    call(game::bigrec_bind, {r, p});
    EXPECT_EQ(f32_at(r + br::node_check_time), node_time_alone);
    // A computer gets the computer controller but keeps its port 3 as player index.
    EXPECT_EQ(u32_at(r + br::pad), game::controller::computer_record);
    EXPECT_EQ(u32_at(r + br::player_index), 3u);
    EXPECT_EQ(u32_at(r + br::area_code), 0u);
    EXPECT_EQ(u32_at(r + br::sound_nodes + 8), 0u);
    // The first small-heap block becomes the record's computer block and is attached to it.
    EXPECT_EQ(u32_at(r + br::ai), small_heap);
    EXPECT_EQ(attached[r], small_heap);
}

TEST_F(PlayerListTest, RefreshAndWalksVisitTheActiveRecords) {
    put_u32(game::game_state::state_mode, 0);
    call(game::plist_build, {list, 1});
    const std::uint32_t r = record(0);
    // The view pointer the hook must receive.
    put_u32(r + br::view, 0x80600000);
    std::vector<std::string> calls;
    fake(game::bigrec_level_refresh, [&](std::uint8_t*, MipsContext*) { calls.push_back("refresh"); });
    fake(game::scene_helper_a, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 1), r + br::pos);
        vexo::return_s32(ctx, 0x1234);
    });
    fake(game::view_frame_draw, [&](std::uint8_t*, MipsContext*) { calls.push_back("draw"); });
    fake(game::current_rec_run_359, [&](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 0), 0x80600000u);
        calls.push_back("hook");
    });
    fake(game::bigrec_spawn_entries, [&](std::uint8_t*, MipsContext*) { calls.push_back("entries"); });
    fake(game::bigrec_kinds_init, [&](std::uint8_t*, MipsContext*) { calls.push_back("a"); });
    fake(game::bigrec_kinds_reset, [&](std::uint8_t*, MipsContext*) { calls.push_back("b"); });
    call(game::bigrec_list_refresh, {list});
    call(game::bigrec_list_walk_a, {list});
    call(game::bigrec_list_walk_b, {list});
    // The order is: refresh, then draw and hook (given the view) within the refresh, then entries,
    // walk a and walk b.
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "draw", "hook", "entries", "a", "b"}));
    // Both floor triangles take the value the scene helper returned for the record's position.
    EXPECT_EQ(u32_at(r + br::floor_tri), 0x1234u);
    EXPECT_EQ(u32_at(r + br::companion_floor_tri), 0x1234u);
}

TEST_F(PlayerListTest, ReleasingSoundNodesDropsTheFirstTwo) {
    const std::uint32_t r = 0x80500000;
    put_u32(r + br::sound_nodes, 0x11);
    put_u32(r + br::sound_nodes + 4, 0x22);
    put_u32(r + br::sound_nodes + 8, 0x33);
    std::vector<std::uint32_t> removed;
    fake(game::snd_list_remove, [&](std::uint8_t*, MipsContext* ctx) {
        // The first two nodes are removed from the list passed here and zeroed; the third is kept.
        EXPECT_EQ(vexo::arg_u32(ctx, 0), 0x80138A80u);
        removed.push_back(vexo::arg_u32(ctx, 1));
    });
    call(game::rec_release_snd_nodes, {r});
    EXPECT_EQ(removed, (std::vector<std::uint32_t>{0x11, 0x22}));
    EXPECT_EQ(u32_at(r + br::sound_nodes), 0u);
    EXPECT_EQ(u32_at(r + br::sound_nodes + 4), 0u);
    EXPECT_EQ(u32_at(r + br::sound_nodes + 8), 0x33u);
}

TEST_F(PlayerListTest, RestartValueByMode) {
    const std::uint32_t r = 0x80500000;
    put_u32(game::match_rec::at(game::match_rec::item_count), 4);
    put_u32(r + br::area_code, 77);
    std::vector<std::uint32_t> reset;
    fake(game::bigrec_state_init, [](std::uint8_t*, MipsContext*) {});
    fake(game::bigrec_state_reset, [&](std::uint8_t* m, MipsContext* ctx) {
        reset = {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
                 vexo::stack_arg_u32(m, ctx, 0)};
    });
    const struct {
        std::uint32_t mode;
        std::int16_t lives;
    } cases[] = {{0, 1}, {1, -1}, {2, -1}, {3, 1}, {4, -1}, {5, -1}, {6, 5}, {7, -1}, {8, -1}, {9, -1}};
    // Modes 0 and 3 give 1 life, mode 6 gives 5 with the item count at 4, and every other mode
    // gives −1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        put_u32(game::game_state::state_mode, c.mode);
        // word_13a8 is set before each call so that its clearing shows every time.
        put_u32(r + br::word_13a8, 1);
        call(game::bigrec_reset_for_restart, {r});
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(r + br::lives)), c.lives);
        EXPECT_EQ(u32_at(r + br::word_13a8), 0u);
    }
    // The reset receives the record, its area code 77, the record count 0, then 1, and 0 on the
    // stack.
    EXPECT_EQ(reset, (std::vector<std::uint32_t>{r, 77, 0, 1, 0}));
    put_u32(br::count, 2);
    // With br::count at 2, the third argument follows it.
    call(game::bigrec_reset_for_restart, {r});
    EXPECT_EQ(reset[2], 2u);
}

TEST_F(PlayerListTest, BindingWithoutRoomForTheComputerBlockStops) {
    // When mem_alloc returns 0, the binding exits with status 1 and this message.
    heap_full = true;
    EXPECT_EXIT(call(game::bigrec_bind, {0x80500000, ps::record(1)}), testing::ExitedWithCode(1),
                "bigrec_bind: the game heap is exhausted; no room for the computer-player block");
}

}  // namespace player_list_test
