// Death, the down states' respawn decision, the placing at a spawn point and the re-typing
// of a player record. The front-end, state and world-index routines are fakes, except the
// progress block that a refused first load leaves behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_death_respawn_test {
namespace {

constexpr std::uint32_t record = 0x80300000;
constexpr std::uint32_t sel = 0x80310000;
constexpr std::uint32_t other = 0x80320000;
constexpr std::uint32_t ai = 0x80330000;
constexpr std::uint32_t type_rec = 0x80340000;
constexpr std::uint32_t record28 = 0x80350000;
// Tests write 2 and 4 here for the multiplayer cases, 5 for the retype cases, and leave the
// fixture's value for the single-player restart.
constexpr std::uint32_t game_mode = 0x801659C0;

class PlayerDeathRespawnTest : public testkit::GameTest {
protected:
    // Links the record to sel at 0x6D8 and to a second block at 0x1470, and seeds the position (1,
    // 2, 3) so position() shows whether a reset moved the record.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(record + 0x6D8, sel);
        put_u32(record + 0x1470, ai);
        put_u32(record + 0x6E8, 25600);
        put_u8(sel + 4, 1);
        put_f32(record + 0x8, 1.0f);
        put_f32(record + 0xC, 2.0f);
        put_f32(record + 0x10, 3.0f);
        put_f32(0x800FA40C, 99.0f);

        // answer_zero makes each listed routine return 0, so its callers take the zero branch; the
        // ignored ones only have effects no test checks.
        auto ignore = [](std::uint8_t*, MipsContext*) {};
        auto answer_zero = [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); };
        for (MipsFunction f : {game::input_rumble_set, game::player_release_held_object, game::objlink_spawn,
                               game::rec_release_snd_nodes, game::rec_release_snd_1364, game::bigrec_play_sound,
                               game::bigrec_level_refresh, game::snd_req_server_a_ex})
            fake(f, ignore);
        for (MipsFunction f : {game::fx_find_in_range, game::current_rec_field38, game::float_helper_1257})
            fake(f, answer_zero);
        // Routines whose order matters append a line to log, so each test compares the whole call
        // sequence; set_state logs its third argument, the new state number.
        fake(game::state_drop_carried_items, [this](std::uint8_t*, MipsContext*) { log.push_back("drop items"); });
        fake(game::bigrec_set_state,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("state " + std::to_string(vexo::arg_u32(c, 2))); });
        fake(game::bigrec_state_init, [this](std::uint8_t*, MipsContext*) { log.push_back("init"); });
        fake(game::ui_flow_after_game, [this](std::uint8_t*, MipsContext*) { log.push_back("end screens"); });
        // The fixed answers come back in the results: 42 shows up at ai + 8 after a reset and
        // 0x80360000 at record + 0x14.
        fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 42); });
        fake(game::scene_helper_a, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x80360000); });
    }

    // Reads the three floats at record + 8, + 0xC and + 0x10 that SetUp seeded as 1, 2, 3.
    std::vector<float> position() { return {f32_at(record + 8), f32_at(record + 0xC), f32_at(record + 0x10)}; }

    std::vector<std::string> log;
};

// Each row sets the state word at 0xCD0, the sub-mode at 0xFC8 and the lowering at 0xDC4, then
// expects exactly one set_state. Read top down: a kind of 0 or more wins, then a lowering over 5
// in state 9, then states 10 and 15, then flags 0x1000, 0x800 and 0x200 in that order. Sub-modes
// 2017 and 2012 give 27 and 26 only in state 3; in state 4, 2012 gives 19.
TEST_F(PlayerDeathRespawnTest, DeathStateByKindStateLoweringAndHitFlags) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint32_t flags;
        std::int32_t state;
        std::int32_t sub_mode;
        float lowering;
        std::string expected;
    };
    const Case cases[] = {
        {"kind given", 29, 0x200, 3, 2012, 9.0f, "state 29"},
        {"deep lowering first", -1, 0x200, 9, 0, 9.0f, "state 25"},
        {"climbing state", -1, 0x200, 10, 0, 0.0f, "state 28"},
        {"state 15", -1, 0, 15, 0, 0.0f, "state 30"},
        {"flag 0x1000", -1, 0x1000, 3, 2012, 0.0f, "state 28"},
        {"flag 0x800", -1, 0x800, 3, 2012, 0.0f, "state 24"},
        {"flag 0x200 before the sub-mode", -1, 0x200, 3, 2012, 0.0f, "state 22"},
        {"sub-mode 2017", -1, 0, 3, 2017, 0.0f, "state 27"},
        {"sub-mode 2012", -1, 0, 3, 2012, 0.0f, "state 26"},
        {"sub-mode 2012 in another state", -1, 0, 4, 2012, 0.0f, "state 19"},
    };
    // The 5.0 that a lowering of 9 passes in the "deep lowering first" row; the other rows keep a
    // lowering of 0.
    put_f32(0x800FD940, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per row so each row's expectation sees only its own calls.
        log.clear();
        put_u32(record + 0xCD0, static_cast<std::uint32_t>(c.state));
        put_u32(record + 0xFC8, static_cast<std::uint32_t>(c.sub_mode));
        put_f32(record + 0xDC4, c.lowering);
        call(game::bigrec_die, {record, record, c.flags, c.kind});
        EXPECT_EQ(log, std::vector<std::string>{c.expected});
    }
}

// Mode 4 with the sel byte set: items drop first, state_held_token_drop gets 1, then the given
// kind 19 becomes the state. The word at 0x114 goes from 0x00800001 to 1 (only the 0x00800000 bit
// cleared), and the non-zero word at 0x139C is zeroed.
TEST_F(PlayerDeathRespawnTest, MultiplayerDeathReturnsTheItemAndEndsTheShake) {
    put_u32(game_mode, 4);
    put_u8(sel, 1);
    put_u32(record + 0x114, 0x00800001);
    put_u32(record + 0x139C, 0x3F800000);
    fake(game::state_held_token_drop,
         [this](std::uint8_t*, MipsContext* c) { log.push_back("return " + std::to_string(vexo::arg_u32(c, 0))); });
    call(game::bigrec_die, {record, record, 0, 19});
    EXPECT_EQ(log, (std::vector<std::string>{"drop items", "return 1", "state 19"}));
    EXPECT_EQ(u32_at(record + 0x114), 1u);
    EXPECT_EQ(u32_at(record + 0x139C), 0u);
}

// Long threshold 4 s, short threshold 2 s; a computer player or a held button respawns at the short one.
TEST_F(PlayerDeathRespawnTest, MultiplayerRespawnThresholds) {
    // computer goes to 0x146C, buttons to 0xD4C and the down time to 0xCDC. A human at exactly 2.0
    // stays down, yet button 0x2000 lets them respawn then. A computer respawns at 2.0 but not at
    // 1.9, so the thresholds are reached at equality.
    struct Case {
        const char* name;
        std::uint32_t computer, buttons;
        float time;
        bool respawns;
    };
    const Case cases[] = {
        {"human before both", 0, 0, 1.5f, false},        {"human at the short one", 0, 0, 2.0f, false},
        {"human with a button", 0, 0x2000, 2.0f, true},  {"human at the long one", 0, 0, 4.0f, true},
        {"computer at the short one", 1, 0, 2.0f, true}, {"computer before it", 1, 0, 1.9f, false},
    };
    put_u32(game_mode, 2);
    put_f64(0x800FE038, 4.0);
    put_f64(0x800FE040, 2.0);
    // Logs arguments 1 to 3 and the first stack argument; a respawn is "init" and then "reset 77 0
    // 1 1", the 77 being the value at record + 0xB14.
    fake(game::bigrec_state_reset, [this](std::uint8_t* r, MipsContext* c) {
        log.push_back("reset " + std::to_string(vexo::arg_u32(c, 1)) + " " + std::to_string(vexo::arg_u32(c, 2)) + " " +
                      std::to_string(vexo::arg_u32(c, 3)) + " " + std::to_string(vexo::stack_arg_u32(r, c, 0)));
    });
    put_u32(record + 0xB14, 77);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        put_u32(record + 0x146C, c.computer);
        put_u32(record + 0xD4C, c.buttons);
        put_f32(record + 0xCDC, c.time);
        call(game::bigrec_handler_common, {record});
        const std::vector<std::string> respawn{"init", "reset 77 0 1 1"};
        EXPECT_EQ(log, c.respawns ? respawn : std::vector<std::string>{});
    }
    // With the byte at sel + 2 set, even 10 s down, far past both thresholds, gives no calls.
    put_u8(sel + 2, 1);
    put_f32(record + 0xCDC, 10.0f);
    log.clear();
    call(game::bigrec_handler_common, {record});
    EXPECT_EQ(log, std::vector<std::string>{}) << "a held record observes";
}

// A single-player record of area 77 that restarts after 3 s down, the restart's calls logged.
class PlayerRestartTest : public PlayerDeathRespawnTest {
protected:
    // A reset here logs its first two arguments only, so a restart reads "reset 77 2".
    void SetUp() override {
        PlayerDeathRespawnTest::SetUp();
        put_f64(0x800FE048, 3.0);
        put_u32(0x8016478C, 2);
        put_u32(record + 0xB14, 77);
        fake(game::bigrec_state_reset, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("reset " + std::to_string(vexo::arg_u32(c, 1)) + " " + std::to_string(vexo::arg_u32(c, 2)));
        });
        fake(game::match_set_flag_2d, [this](std::uint8_t*, MipsContext*) { log.push_back("flag"); });
        fake(game::progress_store_counters, [this](std::uint8_t*, MipsContext*) { log.push_back("store"); });
        fake(game::ui_defer_call,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("defer " + std::to_string(vexo::arg_u32(c, 0))); });
        fake(game::ui_run_deferred, [this](std::uint8_t*, MipsContext*) { log.push_back("run"); });
    }
};

// While progress_rec_get answers -1, a down time equal to the 3.0 wait does nothing and 3.5 gives
// reset then init. Once it answers 0, the match flag, counter store, deferred call 0x0021EE44 and
// its run follow instead, and the word at 0x80100400 goes from 7 to 1.
TEST_F(PlayerRestartTest, SinglePlayerRestartsInPlaceOrHandsOverToTheFrontEnd) {
    std::int32_t progress = -1;
    fake(game::progress_rec_get, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, progress); });

    put_f32(record + 0xCDC, 3.0f);
    call(game::bigrec_handler_common, {record});
    EXPECT_EQ(log, std::vector<std::string>{}) << "not past the time yet";
    put_f32(record + 0xCDC, 3.5f);
    call(game::bigrec_handler_common, {record});
    EXPECT_EQ(log, (std::vector<std::string>{"reset 77 2", "init"}));
    log.clear();
    progress = 0;
    put_u32(0x80100400, 7);
    call(game::bigrec_handler_common, {record});
    EXPECT_EQ(log, (std::vector<std::string>{"flag", "store", "defer " + std::to_string(0x0021EE44), "run"}));
    EXPECT_EQ(u32_at(0x80100400), 1u);
}

// A damaged save loaded before the first capture: the block the load took from the heap (which
// does not clear its blocks) holds no progress, so the death restarts in place.
TEST_F(PlayerRestartTest, AfterARefusedFirstLoadADeathRestartsInPlace) {
    // mem_alloc_block fills the requested bytes with 0x2A instead of zeros and links heap to heap
    // + 16. The failed load returns -1, and the following death still takes the restart-in-place
    // path without progress_rec_get being faked.
    constexpr std::uint32_t heap = 0x80380000;
    constexpr std::uint32_t image = 0x80390000;
    fake(game::s1_table16_max_span, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    fake(game::mem_block_mark_100, [](std::uint8_t*, MipsContext*) {});
    fake(game::mem_free_block, [](std::uint8_t*, MipsContext*) {});
    fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
        for (std::uint32_t k = 0; k < vexo::arg_u32(c, 0); ++k) put_u8(heap + 16 + k, 0x2A);
        put_u32(heap, heap + 16);
        vexo::return_s32(c, static_cast<std::int32_t>(heap));
    });
    put_u32(image + 4, 77);  // an area, under a seal that does not hold
    call(game::progress_load_image, {image, 0xFFFFFFFF});
    ASSERT_EQ(static_cast<std::int32_t>(v0()), -1);

    put_f32(record + 0xCDC, 3.5f);
    call(game::bigrec_handler_common, {record});
    EXPECT_EQ(log, (std::vector<std::string>{"reset 77 2", "init"}));
}

// Two resets with id 8000 log the end screens once; position and the word at 0x14 stay as they
// were, but 42 still lands at ai + 8.
TEST_F(PlayerDeathRespawnTest, SpawnId8000QueuesTheEndScreensOnceAndMovesNothing) {
    put_u32(record + 0x14, 0x80370000);
    call(game::bigrec_state_reset, {record, 8000, 0, 1, 0});
    call(game::bigrec_state_reset, {record, 8000, 0, 1, 0});
    EXPECT_EQ(log, std::vector<std::string>{"end screens"});
    EXPECT_EQ(position(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(u32_at(record + 0x14), 0x80370000u);
    EXPECT_EQ(u32_at(ai + 8), 42u) << "the nearest node is still taken";
}

// One 20-byte spawn point: x, then y and z as 0, heading at 0xC, the 16-bit id at 0x10 and a zero
// half-word at 0x12; the fake below lays them out at that stride.
void write_spawn(std::uint8_t* rdram, std::uint32_t at, float x, float heading, std::int16_t id) {
    vexo::store_f32(rdram, at, x);
    vexo::store_f32(rdram, at + 4, 0.0f);
    vexo::store_f32(rdram, at + 8, 0.0f);
    vexo::store_f32(rdram, at + 0xC, heading);
    vexo::store_u16(rdram, at + 0x10, static_cast<std::uint16_t>(id));
    vexo::store_u16(rdram, at + 0x12, 0);
}

// The other player is non-zero at 0x6E8 and stands at x 100. Points at 102 and 98 lie 2 units off,
// a square of 4 below 25, so they drop; the point at 50 (square 2500) is taken. Its x goes to the
// position, 0x370 and 0xD94, and its heading 1.5 to 0x6C and 0x3D4.
TEST_F(PlayerDeathRespawnTest, RandomSpawnLeavesOutPointsNearALivingPlayer) {
    put_u32(game_mode, 2);
    // The record is registered at 0x801647A4 and links other at 0x15F0, so the search finds the
    // second player.
    put_u32(0x801647A4, record);
    put_u32(record + 0x15F0, other);
    put_u32(other + 0x6E8, 256);
    put_f32(other + 8, 100.0f);
    put_f32(0x800FD928, 25.0f);  // nearer than 5 units goes
    put_f32(0x800FD92C, 1.0e9f);
    put_f32(0x800FD930, -1.0f);  // the second pass keeps everything
    put_f32(0x800FD934, 1.0e9f);
    // Writes three points into the array passed as the first stack argument and returns their
    // count.
    fake(game::world_index_search_variants, [](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t array = vexo::stack_arg_u32(r, c, 0);
        write_spawn(r, array, 102.0f, 0.5f, 1);
        write_spawn(r, array + 20, 50.0f, 1.5f, 2);
        write_spawn(r, array + 40, 98.0f, 2.5f, 3);
        vexo::return_s32(c, 3);
    });
    call(game::bigrec_state_reset, {record, 5, 0, 1, 1});
    EXPECT_EQ(position(), (std::vector<float>{50.0f, 0.0f, 0.0f}));
    EXPECT_EQ(f32_at(record + 0x6C), 1.5f);
    EXPECT_EQ(f32_at(record + 0x3D4), 1.5f);
    EXPECT_EQ(f32_at(record + 0x370), 50.0f);
    EXPECT_EQ(f32_at(record + 0xD94), 50.0f);
    EXPECT_EQ(u32_at(record + 0x14), 0x80360000u);
    EXPECT_EQ(u32_at(record + 0x18), 0u) << "only the position is copied";
}

// A spawn id without a spawn point keeps the record where it is, whatever the game stack held.
TEST_F(PlayerDeathRespawnTest, NoSpawnPointKeepsThePosition) {
    // Filling the stack with 0x7F7F7F7F makes any stale slot read as a point show up as a move.
    // Both searches answer 0 in random and fixed mode, so the position (1, 2, 3) and heading 0
    // stay.
    put_u32(game_mode, 2);
    for (std::uint32_t at = stack_pointer - 0x1000; at < stack_pointer; at += 4) put_u32(at, 0x7F7F7F7F);
    fake(game::world_index_search_variants, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::world_index_entries, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    for (const std::uint32_t random_spawn : {1u, 0u}) {
        SCOPED_TRACE(random_spawn);
        call(game::bigrec_state_reset, {record, 5, 0, 1, random_spawn});
        EXPECT_EQ(position(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(f32_at(record + 0x6C), 0.0f);
        EXPECT_EQ(u32_at(record + 0x14), 0x80360000u) << "the floor under the kept position";
    }
}

// Mode 5 and type byte 3 at 0x6E0, which find_record28 logs as "type 3". record28 carries 900, the
// id scene_find_entry7c answers with type_rec. obj_scaled_value answers 100.
class PlayerRetypeTest : public PlayerDeathRespawnTest {
protected:
    void SetUp() override {
        PlayerDeathRespawnTest::SetUp();
        put_u32(game_mode, 5);
        put_u8(record + 0x6E0, 3);
        put_u32(record28 + 0x10, 900);
        put_u8(type_rec + 0x12, 6);
        put_u8(type_rec + 0x14, 7);
        put_f32(type_rec + 0xF8, 2.0f);
        put_f32(type_rec + 0x100, 8.0f);
        put_u32(0x80124EA8, 150);
        put_f32(0x800FE0C0, 0.5f);
        fake(game::find_record28, [this](std::uint8_t*, MipsContext* c) {
            log.push_back("type " + std::to_string(vexo::arg_u32(c, 0)));
            vexo::return_s32(c, static_cast<std::int32_t>(record28));
        });
        fake(game::scene_find_entry7c, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, vexo::arg_u32(c, 2) == 900 ? static_cast<std::int32_t>(type_rec) : 0);
        });
        fake(game::obj_scaled_value, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 100); });
        fake(game::obj_reset_slot, [this](std::uint8_t*, MipsContext*) { log.push_back("close ring"); });
        fake(game::obj_start_entry_by_id, [](std::uint8_t*, MipsContext*) {});
    }
};

// The record takes type_rec's byte at 0x12 into record + 1 and its float at 0x100 into record +
// 0x50. A value of 0 at 0x6E8 stays 0, while 5000 becomes 25600 at both 0x6E8 and 0x184; the sel
// byte clears and 0x80124EE0 goes from 1 to -1.
TEST_F(PlayerRetypeTest, BackToTheOwnTypeKeepsADownedRecordAtZero) {
    put_u8(sel, 1);
    put_u32(0x80124EE0, 1);
    for (const std::int32_t before : {0, 5000}) {
        SCOPED_TRACE(before);
        log.clear();
        put_u32(record + 0x6E8, static_cast<std::uint32_t>(before));
        call(game::bigrec_retype, {record});
        EXPECT_EQ(log, std::vector<std::string>{"type 3"});
        EXPECT_EQ(u32_at(record + 0x18), type_rec);
        EXPECT_EQ(u8_at(record + 1), 6);
        EXPECT_EQ(f32_at(record + 0x50), 8.0f);
        EXPECT_EQ(u8_at(record + 3), 255);
        const std::uint32_t expected = before == 0 ? 0 : 25600;
        EXPECT_EQ(u32_at(record + 0x6E8), expected);
        EXPECT_EQ(u32_at(record + 0x184), expected);
    }
    EXPECT_EQ(u8_at(sel), 0);
    EXPECT_EQ(u32_at(0x80124EE0), 0xFFFFFFFFu);
}

// The ring is closed before type 18 is looked up. The value 150 × 2560 / 100 = 3840 takes the 150
// at 0x80124EA8 and the 100 from obj_scaled_value.
TEST_F(PlayerRetypeTest, ToTheSpecialTypeWithItsValueAndEyeHeight) {
    call(game::bigrec_retype_full, {record});
    EXPECT_EQ(log, (std::vector<std::string>{"close ring", "type 18"}));
    EXPECT_EQ(u8_at(sel), 1);
    EXPECT_EQ(u8_at(sel + 1), 1);
    EXPECT_EQ(u32_at(0x80124EE0), 1u);
    EXPECT_EQ(u32_at(sel + 0xD8), 1u);
    EXPECT_EQ(u32_at(record + 0x6E8), 150u * 2560 / 100);
    EXPECT_EQ(f32_at(record + 0xDEC), 1.0f);
}

}  // namespace
}  // namespace player_death_respawn_test
