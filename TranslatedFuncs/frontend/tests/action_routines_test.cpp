// The front end's action routines: path screens opened or passed over, the player's data kept
// between games or given back, a game started from a progress band, the routine order of the
// menu sequence and the sound stop that continues the flow.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "flow_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/native_args.hpp"

namespace action_routines_test {
namespace {

// Checks the front end's action routines by calling them on a fake game memory and recording what
// they pass to faked game functions. ActionRoutinesTest fakes the screen push and the two
// path-screen creators, so a test can compare the screen numbers opened and the push arguments.
// KeepPlayerBlockTest adds a player block reached through player_table and a fake heap. The lists
// given to steps and openers are checked against take_log, which returns the routine addresses the
// flow reached, in order. Each test writes its memory words before the call, because the routines
// read them while they run.
constexpr std::uint32_t path_skipped = 0x80102780;
constexpr std::uint32_t kept_block = 0x8010A290;
constexpr std::uint32_t gate_word = 0x801027B0;
constexpr std::uint32_t game_mode = 0x801659C0;
constexpr std::uint32_t match_running = 0x80124ECC;
constexpr std::uint32_t player_table = 0x80164778;
constexpr std::uint32_t player = 0x80300000;
constexpr std::uint32_t heap = 0x80500000;
// 1520 bytes is 380 words. SetUp fills each word with 0xA0000000 plus its byte offset, so the
// first and last copied words show that the whole range was copied.
constexpr std::uint32_t kept_bytes = 1520;

constexpr std::uint32_t flow_menu = 0x00418868;
constexpr std::uint32_t fade_box_out = 0x00419A24;
constexpr std::uint32_t show_model_view = 0x00419AC0;
constexpr std::uint32_t clear_state_c4 = 0x00419B80;
constexpr std::uint32_t match_prepare = 0x00418EA4;
constexpr std::uint32_t continued = 0x00419B58;  // a step left on the stack to show the hand-over
constexpr std::uint32_t screen_root = 0x80401000;
constexpr std::uint32_t push_tag = 0xFFFF0001;

class ActionRoutinesTest : public flow_fixture::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Each pushed screen is recorded with its first three arguments, named root, flags and
        // ports in Push.
        fake(game::ui_push_screen, [this](std::uint8_t*, MipsContext* c) {
            pushes.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        fake(game::ui_path_scene_screen_create, [this](std::uint8_t*, MipsContext* c) {
            created.push_back(vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(screen_root));
        });
        // Adding 1000 separates this creator's numbers from those of ui_path_scene_screen_create:
        // 1322 in the expected list is screen 322 opened through this creator.
        fake(game::ui_path_screen_create, [this](std::uint8_t*, MipsContext* c) {
            created.push_back(1000 + vexo::arg_u32(c, 0));
            vexo::return_s32(c, static_cast<std::int32_t>(screen_root));
        });
    }

    struct Push {
        std::uint32_t root, flags, ports;
        bool operator==(const Push&) const = default;
    };
    std::vector<Push> pushes;
    std::vector<std::uint32_t> created;
};

// Screens 100 and 140 go through the scene creator and 322 through the path creator. All three are
// pushed with screen_root, 12 and 15.
TEST_F(ActionRoutinesTest, PathScreenOpenersPushOrPassOver) {
    steps({continued});
    call(game::ui_open_screen_100);
    call(game::ui_open_screen_140);
    call(game::ui_open_screen_322);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{100, 140, 1322}));
    EXPECT_EQ(pushes, (std::vector<Push>{{screen_root, 12, 15}, {screen_root, 12, 15}, {screen_root, 12, 15}}));

    // Once the intro's path was skipped the intro's path screens continue the flow instead.
    put_u32(path_skipped, 1);
    // Defers continued as the step a passed-over opener hands on to. created keeps its three
    // entries and the log holds only that step, so ui_open_screen_120 opened nothing.
    call(game::ui_defer_call, {continued});
    call(game::ui_open_screen_120);
    EXPECT_EQ(created.size(), 3u);
    EXPECT_EQ(take_log(), (std::vector<std::uint32_t>{continued}));
    // The unconditional ones open all the same.
    call(game::ui_open_screen_160);
    EXPECT_EQ(created.back(), 160u);
}

// The expected log is the order the sequence must produce: clear_state_c4 first, then
// show_model_view, fade_box_out and flow_menu last.
TEST_F(ActionRoutinesTest, MenuSequenceRunsItsLastPushFirst) {
    steps({clear_state_c4, show_model_view, fade_box_out, flow_menu});
    call(game::ui_action_sequence);
    EXPECT_EQ(take_log(), (std::vector<std::uint32_t>{clear_state_c4, show_model_view, fade_box_out, flow_menu}));
}

// Sets match_running to 1 and points player_table at player, so the routine copies from
// player+0x6E0. The heap fakes count allocations and record each freed address.
class KeepPlayerBlockTest : public ActionRoutinesTest {
protected:
    void SetUp() override {
        ActionRoutinesTest::SetUp();
        openers({match_prepare});
        put_u32(player_table, player);
        for (std::uint32_t i = 0; i < kept_bytes; i += 4) put_u32(player + 0x6E0 + i, 0xA0000000u + i);
        put_u8(match_running, 1);
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            ++allocations;
            vexo::return_s32(c, static_cast<std::int32_t>(heap_answer));
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }
    // The address the fake allocator returns. Setting it to 0 makes the allocation fail, as
    // AHeapWithoutRoomKeepsNothing does.
    std::uint32_t heap_answer = heap;
    int allocations = 0;
    std::vector<std::uint32_t> freed;
};

// Trace of the four calls. The first clears gate_word, allocates heap and copies into it. The
// second allocates nothing and copies the changed first word into the same block. With game_mode
// 3, the third frees heap and zeroes kept_block. The fourth finds nothing to free.
TEST_F(KeepPlayerBlockTest, KeptTwiceReusesTheBlockAndAMatchReleasesIt) {
    put_u32(gate_word, 1);
    call(game::ui_keep_player_block);
    EXPECT_EQ(u32_at(gate_word), 0u);
    EXPECT_EQ(u32_at(kept_block), heap);
    EXPECT_EQ(u32_at(heap), 0xA0000000u);
    EXPECT_EQ(u32_at(heap + kept_bytes - 4), 0xA0000000u + kept_bytes - 4);
    EXPECT_EQ(take_log(), (std::vector<std::uint32_t>{match_prepare}));

    put_u32(player + 0x6E0, 0x12345678);
    call(game::ui_keep_player_block);
    EXPECT_EQ(allocations, 1) << "the kept block is reused";
    EXPECT_EQ(u32_at(heap), 0x12345678u);

    put_u32(game_mode, 3);
    call(game::ui_keep_player_block);
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{heap}));
    EXPECT_EQ(u32_at(kept_block), 0u);
    call(game::ui_keep_player_block);
    EXPECT_EQ(freed.size(), 1u) << "nothing left to release";
    // take_log already took the first call's entry, so the last three calls leave three.
    EXPECT_EQ(take_log().size(), 3u) << "each call goes on to the match preparation";
}

// Seeding the word at 0x80000000 shows that a failed allocation writes nothing there. kept_block
// stays 0, and the flow still goes on to match_prepare.
TEST_F(KeepPlayerBlockTest, AHeapWithoutRoomKeepsNothing) {
    heap_answer = 0;
    put_u32(0x80000000, 0x0BADF00D);
    call(game::ui_keep_player_block);
    EXPECT_EQ(u32_at(kept_block), 0u);
    EXPECT_EQ(u32_at(0x80000000), 0x0BADF00Du) << "nothing written through address 0";
    EXPECT_EQ(take_log(), (std::vector<std::uint32_t>{match_prepare}));
}

TEST_F(ActionRoutinesTest, ProgressStartsStoreTheStageAndPrepareTheMatch) {
    openers({match_prepare});
    std::uint32_t progress = 2500;
    fake(game::progress_rec_get, [&progress](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, static_cast<std::int32_t>(progress));
    });
    std::vector<std::vector<std::uint32_t>> stored;
    fake(game::game_store_params_28840, [&stored](std::uint8_t* rdram, MipsContext* c) {
        stored.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                          vexo::stack_arg_u32(rdram, c, 0)});
    });
    // Entry 2 of the 28-byte table names the stage of the band 2000..2999.
    constexpr std::uint32_t table28 = 0x800F20CC;
    put_u32(table28 + 28 * 2, 77);
    // Entry 3 is set as well, so a band picked one entry off would store 88 instead of 77.
    put_u32(table28 + 28 * 3, 88);
    call(game::ui_start_by_progress_band, {0});
    call(game::ui_start_with_progress, {0});
    // The band start passes the stage 77 with third argument 0 and first stack argument 1.
    // ui_start_with_progress passes the progress 2500 itself, with 1 and 0.
    EXPECT_EQ(stored, (std::vector<std::vector<std::uint32_t>>{{0x8013D8C0, 77, 0, 0, 1}, {0x8013D8C0, 2500, 1, 0, 0}}));
    EXPECT_EQ(take_log(), (std::vector<std::uint32_t>{match_prepare, match_prepare}));

    progress = 6000;  // beyond the bands: nothing starts
    call(game::ui_start_by_progress_band, {0});
    EXPECT_EQ(stored.size(), 2u);
    // The take_log above emptied the log, so an empty log means no step was reached for 6000.
    EXPECT_TRUE(log.empty());
}

// Both fakes append their first argument to one list, which checks the order as well: the list
// stop gets 0x80138A80, then the stop-all-except call gets 0xFFFFFFFF.
TEST_F(ActionRoutinesTest, StopSoundsStopsEveryListAndContinues) {
    steps({continued});
    std::vector<std::uint32_t> calls;
    fake(game::snd_list_stop_all, [&calls](std::uint8_t*, MipsContext* c) { calls.push_back(vexo::arg_u32(c, 0)); });
    fake(game::snd_req_stop_all_except, [&calls](std::uint8_t*, MipsContext* c) { calls.push_back(vexo::arg_u32(c, 0)); });
    call(game::ui_defer_call, {continued});
    call(game::ui_stop_sounds_and_continue);
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{0x80138A80, 0xFFFFFFFFu}));
    EXPECT_EQ(take_log(), (std::vector<std::uint32_t>{continued}));
}

// v0 is preset to 7 so that the check sees the 0 the routine writes, not a leftover value. The
// empty screen is pushed with root 0 and the same 12 and 15.
TEST_F(ActionRoutinesTest, EmptyScreenAndSmallRoutines) {
    call(game::ui_open_empty_screen);
    EXPECT_EQ(pushes, (std::vector<Push>{{0, 12, 15}}));
    ctx.gpr[2] = 7;
    call(game::util_return_zero_e);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace action_routines_test
