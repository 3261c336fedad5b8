// Passes over the player list: per-frame clears, the collector's two lists at their
// capacities, the companion kept in step with its owner (or the sound nodes given up), and
// the data-driven routines run for the player or for its companion in its own eye view.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace player_list_passes_test {
namespace {

using player_test::Args;

// Tests the passes that walk the player list starting from owner, with record linked to
// second_record through +0x15F0 and a 0 there ending the list. Each test stubs the callees of one
// pass, runs the pass and checks the order and arguments of the stubbed calls, together with what
// the pass writes into the records or the collector. Expected argument lists name record before
// second_record, because that is the order SetUp links them in. A companion object sits inside
// each record at +0x368, and several passes treat it as an object of its own.
constexpr std::uint32_t owner = 0x80164770;
// Collector layout: the first list's count is at +0x944 with its entries from +0x144, and the
// second list's count is at +0xB48 with its entries from +0x948.
constexpr std::uint32_t collector = 0x80440000;
constexpr std::uint32_t nodes = 0x80460000;

class PlayerListPassesTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // The list every pass here walks: record, then second_record, then the 0 that ends it.
        put_u32(record + 0x15F0, second_record);
        put_u32(second_record + 0x15F0, 0);
    }
};

// Each player gets obj_clear_b4 for itself and for its companion at +0x368, then
// obj_run_resource_routine with 0, in list order.
TEST_F(PlayerListPassesTest, FrameClearOfEveryPlayerAndItsCompanion) {
    stub("obj_clear_b4", game::obj_clear_b4, 1);
    stub("obj_run_resource_routine", game::obj_run_resource_routine, 2);
    stub("obj_pose_load_run", game::obj_pose_load_run, 2);
    call(game::players_frame_clear, {owner});
    EXPECT_EQ(args["obj_clear_b4"],
              (std::vector<Args>{{record}, {record + 0x368}, {second_record}, {second_record + 0x368}}));
    EXPECT_EQ(args["obj_run_resource_routine"], (std::vector<Args>{{record, 0}, {second_record, 0}}));
    EXPECT_EQ(count("obj_pose_load_run"), 0u) << "no reload in mode 0";
    // Game mode 2 at 0x801659C0 adds obj_pose_load_run with 1 for each player.
    put_u32(0x801659C0, 2);
    call(game::players_frame_clear, {owner});
    EXPECT_EQ(args["obj_pose_load_run"], (std::vector<Args>{{record, 1}, {second_record, 1}}));
}

TEST_F(PlayerListPassesTest, CollectorListsStopAtTheirCapacities) {
    stub("obj_kind_predicate", game::obj_kind_predicate, 1);
    answers["obj_kind_predicate"] = 1;
    put_u32(record + 0x70, 7);
    put_u32(record + 0x3D8, 7);
    // Each list is one slot short of full: 0x144 + 4 * 512 reaches 0x944 and 0x948 + 4 * 128
    // reaches 0xB48, so 512 and 128 entries fill the lists right up to their count words.
    put_u32(collector + 0x944, 511);
    put_u32(collector + 0xB48, 127);
    call(game::players_collect, {owner, collector});
    EXPECT_EQ(u32_at(record + 0x70), 0u);
    EXPECT_EQ(u32_at(record + 0x3D8), 0u);
    EXPECT_EQ(u32_at(collector + 0x944), 512u) << "the second player finds both lists full";
    // record takes the last slot of each list, index 511 of the first and index 127 of the second,
    // and second_record gets into neither.
    EXPECT_EQ(u32_at(collector + 0x144 + 4 * 511), record);
    EXPECT_EQ(u32_at(collector + 0xB48), 128u);
    EXPECT_EQ(u32_at(collector + 0x948 + 4 * 127), record);

    // With room in the second list only, record and second_record go to indexes 5 and 6 while the
    // first list stays at 512.
    put_u32(collector + 0xB48, 5);
    call(game::players_collect, {owner, collector});
    EXPECT_EQ(u32_at(collector + 0x944), 512u);
    EXPECT_EQ(u32_at(collector + 0xB48), 7u) << "both players still go to the second list";
    EXPECT_EQ(u32_at(collector + 0x948 + 4 * 6), second_record);
}

TEST_F(PlayerListPassesTest, CompanionFollowsItsOwnerAndTheFrameTimeSurvivesItsUpdate) {
    // A one-player list, so each pass below handles only record.
    put_u32(second_record + 0x15F0, 0);
    put_u32(record + 0x15F0, 0);
    put_u16(record + 0x6EE, 1);
    stub("float_helper_1257", game::float_helper_1257, 0);
    // While the companion updates, the flags at +0x47C read 0x30000 with 0x200 set and 0x20000
    // cleared, and +0x6C8 reads 16.
    stub_with(
        "obj_update_sub180", game::obj_update_sub180,
        [&] {
            EXPECT_EQ(u32_at(record + 0x47C), 0x10200u) << "0x200 set, 0x20000 cleared while updating";
            EXPECT_EQ(u32_at(record + 0x6C8), 16u);
        },
        1);
    // The frame update overwrites the frame time at 0x80104E78 and sets the animation at +0xFC8 to
    // 33, and the pass has to put the frame time back to 0.25.
    stub_with(
        "obj_update_frame", game::obj_update_frame,
        [&] {
            put_f32(0x80104E78, 9.0f);
            put_u32(record + 0xFC8, 33);
        },
        1);
    put_u32(record + 0x47C, 0x30000);
    put_f32(0x80104E78, 0.25f);
    put_u8(record + 0x122, 5);
    put_u32(record + 0x14, 0x80420000);
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(record + 0x08 + 4 * i, 1.0f + i);
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(record + 0x5C + 4 * i, 0.5f * i);
    put_f32(record + 0x6C, 2.0f);

    call(game::players_update_submodels, {owner});
    EXPECT_EQ(args["obj_update_sub180"], (std::vector<Args>{{record + 0x368}}));
    EXPECT_EQ(f32_at(0x80104E78), 0.25f);
    EXPECT_EQ(u8_at(record + 0x122), 0u) << "the requested animation changed";
    // The companion takes the player's fields at the same offsets from its own start: +0x370 is
    // companion + 0x08, +0x3C4 is companion + 0x5C, +0x3D4 is companion + 0x6C and +0x37C is
    // companion + 0x14.
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(f32_at(record + 0x370 + 4 * i), 1.0f + i);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(f32_at(record + 0x3C4 + 4 * i), 0.5f * i);
    EXPECT_EQ(f32_at(record + 0x3D4), 2.0f);
    EXPECT_EQ(u32_at(record + 0x37C), 0x80420000u);
    // 0x30000 ends as 0x10000, so 0x20000 stays cleared and the 0x200 set for the update is
    // removed again.
    EXPECT_EQ(u32_at(record + 0x47C), 0x10000u);

    // +0xFC8 already holds 33 from the first pass, so the update's 33 is not a change.
    put_u8(record + 0x122, 5);
    call(game::players_update_submodels, {owner});
    EXPECT_EQ(u8_at(record + 0x122), 5u) << "the same animation keeps its restart flag";

    vexo::store_u8(rdram, 0x80124ECD, 1);
    put_f32(record + 0x08, 40.0f);
    call(game::players_update_submodels, {owner});
    // Three passes make only two updates: with the byte at 0x80124ECD set, the third pass neither
    // updates the companion nor copies the new x of 40 to it.
    EXPECT_EQ(count("obj_update_sub180"), 2u);
    EXPECT_EQ(f32_at(record + 0x370), 1.0f) << "a paused match leaves the companion";
}

TEST_F(PlayerListPassesTest, APlayerWithoutItsCompanionLosesItsSoundNodes) {
    // Unlike the previous test, +0x6EE is not set to 1.
    put_u32(record + 0x15F0, 0);
    stub("float_helper_1257", game::float_helper_1257, 0);
    stub("obj_update_sub180", game::obj_update_sub180, 1);
    answers["snd_state_addr"] = nodes;
    stub("snd_state_addr", game::snd_state_addr, 0);
    stub("snd_list_remove", game::snd_list_remove, 2);
    stub("snd_req_stop_id", game::snd_req_stop_id, 1);
    put_u32(record + 0x135C, 0x80470000);
    put_u32(record + 0x1360, 0x80470100);
    put_u32(record + 0x1364, 0x80470200);
    put_f32(record + 0x08, 40.0f);
    call(game::players_update_submodels, {owner});
    // The nodes at +0x135C, +0x1360 and +0x1364 go back to the sound list in that order, and the
    // looping sound 3650 is stopped once.
    EXPECT_EQ(args["snd_list_remove"],
              (std::vector<Args>{{nodes, 0x80470000}, {nodes, 0x80470100}, {nodes, 0x80470200}}));
    EXPECT_EQ(args["snd_req_stop_id"], (std::vector<Args>{{3650}}));
    for (std::uint32_t at : {0x135Cu, 0x1360u, 0x1364u}) EXPECT_EQ(u32_at(record + at), 0u);
    EXPECT_EQ(f32_at(record + 0x370), 0.0f) << "the companion is not moved";
    EXPECT_EQ(count("obj_update_sub180"), 0u);
}

TEST_F(PlayerListPassesTest, ViewRoutinesRunForTheCompanionInItsOwnEyeView) {
    put_u32(record + 0x6DC, view);
    put_u32(view + 0x24, 0);
    // The player, its companion and second_record each get flag 0x40000 at +0x114, a resource key
    // at +0xC8 equal to their own address plus 1, and 0x800 at +0xD4.
    for (const std::uint32_t object : {record, record + 0x368, second_record}) {
        put_u32(object + 0x114, 0x40000);
        put_u32(object + 0xC8, object + 1);
        put_u32(object + 0xD4, 0x800);
    }
    // Clearing the flag takes second_record out of the pass.
    put_u32(second_record + 0x114, 0);
    answers["res_get"] = 0x80480000;
    // The resource's first word is the chunk table that is passed to chunk_ptr with index 0.
    put_u32(0x80480000, 0x80490000);
    answers["chunk_ptr"] = 0x80490040;
    stub("res_get", game::res_get, 4, 4);
    stub("chunk_ptr", game::chunk_ptr, 2);
    stub("obj_run_routine_2d4", game::obj_run_routine_2d4, 2);
    call(game::players_run_view_routines, {owner, view});
    // In view kind 0 only the companion asks for its resource, passing its key record + 0x369 as
    // the first two arguments and its +0xD4 value 0x800 as the third.
    EXPECT_EQ(args["res_get"], (std::vector<Args>{{record + 0x369, record + 0x369, 0x800, 4, 0, 0, 0x800FE0E4, 1}}));
    EXPECT_EQ(args["chunk_ptr"], (std::vector<Args>{{0x80490000, 0}}));
    EXPECT_EQ(args["obj_run_routine_2d4"], (std::vector<Args>{{record + 0x368, 0x80490040}}));

    // In view kind 1 the record itself is asked for its resource, and a null resource means the
    // routine is not run.
    put_u32(view + 0x24, 1);
    answers["res_get"] = 0;
    call(game::players_run_view_routines, {owner, view});
    EXPECT_EQ(args["res_get"].back()[0], record + 1) << "the record itself in another kind of view";
    EXPECT_EQ(count("obj_run_routine_2d4"), 1u) << "nothing runs without the resource";
}

}  // namespace
}  // namespace player_list_passes_test
