// The server's play path with the channel routines faked: group pick, refusals, the per
// request words, the layer starts and the hand-over of a started channel to the player.

#include <bit>

#include "server_fixture.hpp"

namespace sound_test {
namespace {

constexpr std::uint32_t pan_range = 0x800F9680;
constexpr std::uint32_t default_pitch_multiplier = 0x800F9688;
constexpr std::uint32_t server_play_listener = 0x80320000;
constexpr std::uint32_t source = 0x80330000;

class ServerPlayTest : public ServerTest {
protected:
    // Each set-up leaves a started manager and a pan range of 128. math_rand returns next_draw and
    // counts draws; math_rand_b counts pan draws and returns 99.75 in f0.
    void SetUp() override {
        ServerTest::SetUp();
        set_up_manager();
        put_f32(pan_range, 128.0f);
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            vexo::return_s32(c, next_draw);
        });
        fake(game::math_rand_b, [this](std::uint8_t*, MipsContext* c) {
            ++pan_draws;
            vexo::set_fpr_f32(c, 0, 99.75f);
        });
    }

    // snd_server_main(id) at (1, 2, 3) with an owner tag; v0.
    std::int32_t play(std::int32_t id, std::int32_t owner = -1) {
        // The position floats go as bit patterns: 1.0 and 2.0 in a2 and a3, 3.0 as the first stack
        // word, then source and owner.
        call(game::snd_server_main, {m, id, std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f),
                                     std::bit_cast<std::uint32_t>(3.0f), source, owner});
        return static_cast<std::int32_t>(v0());
    }

    std::int32_t pick(std::int32_t id, bool avoid_repeat) {
        call(game::snd_server_pick_entry, {m, id, avoid_repeat ? 1 : 0});
        return static_cast<std::int32_t>(v0());
    }

    std::int32_t next_draw = 0;
    int draws = 0;
    int pan_draws = 0;
};

TEST_F(ServerPlayTest, GroupPickFollowsTheWeights) {
    // Key 5: one entry; key 8: weights 0, 1; key 9: weights 1, 2, 3 (sums 10, 30, 60).
    put_definitions({{5, 4, {}}, {8, 0, {}}, {8, 1, {}}, {9, 1, {}}, {9, 2, {}}, {9, 3, {}}});
    // A group of one is returned without a draw.
    EXPECT_EQ(pick(5, true), 0);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(pick(6, false), -1);

    struct Case {
        std::int32_t key, draw, expected;
    };
    // Weights count tenfold, per the sums above. Draw 10 on key 8 lands where draw 0 does, picking
    // the entry whose running sum 0 is not below the draw. Draw 105 on key 9 lands where 45 does.
    for (const Case& c : {Case{8, 0, 1}, Case{8, 5, 2}, Case{8, 10, 1}, Case{9, 10, 3}, Case{9, 11, 4}, Case{9, 30, 4},
                          Case{9, 31, 5}, Case{9, 60 + 45, 5}}) {
        next_draw = c.draw;
        EXPECT_EQ(pick(c.key, false), c.expected) << "key " << c.key << " draw " << c.draw;
    }
}

// Weights are cartridge data: a running sum that passes the top of the signed 32-bit range
// wraps as the console's additions do, and the walk goes on while the sum stays below the
// draw. Ten times 0x59999999 is 0x7FFFFFFA in 32 bits.
TEST_F(ServerPlayTest, ARunningWeightSumPastTheTopOfTheRangeWraps) {
    put_definitions({{9, 1, {}}, {9, 0x59999999, {}}, {9, 1, {}}, {10, 1, {}}, {10, 0x59999999, {}}});
    struct Case {
        std::int32_t key, draw, expected;
    };
    // For key 9 the running sums are 10, then 0x80000004 (negative), then 0x8000000E. Draw 100
    // stays above both negative sums, so the walk reaches the group's last entry, index 2.
    for (const Case& c : {Case{9, 5, 0}, Case{9, 100, 2}, Case{10, 5, 3}, Case{10, 100, 4}}) {
        next_draw = c.draw;
        EXPECT_EQ(pick(c.key, false), c.expected) << "key " << c.key << " draw " << c.draw;
    }
}

TEST_F(ServerPlayTest, NoRepeatMovesAWeightedPickToItsNeighbour) {
    put_definitions({{9, 1, {}}, {9, 1, {}}, {9, 1, {}}, {4, 1, {}}});
    put_u32(m + mgr::last_pick, 1);
    next_draw = 15;  // the middle entry
    // Draw 15 lands on index 1, which equals last_pick, so avoidance moves the pick forward to
    // index 2; without avoidance it stays at 1.
    EXPECT_EQ(pick(9, true), 2);
    EXPECT_EQ(pick(9, false), 1);
    put_u32(m + mgr::last_pick, 2);
    next_draw = 25;  // the group's last entry moves back
    // Draw 25 lands on index 2, the group's last entry, so the pick moves back to 1 rather than
    // forward onto the key-4 entry.
    EXPECT_EQ(pick(9, true), 1);
}

TEST_F(ServerPlayTest, PlayAvoidsItsLastPickOnlyWhileThatPickIsNotZero) {
    put_definitions({{9, 1, {{1}}}, {9, 1, {{1}}}, {9, 1, {{1}}}});
    log_calls(game::snd_server_start_layer, "layer", 4);
    next_draw = 15;  // the middle entry
    put_u32(m + mgr::last_pick, 1);
    play(9);
    // The fourth layer-start argument carries the picked entry index, and play stores that index
    // in last_pick.
    EXPECT_EQ(calls.back().args[3], 2u);
    EXPECT_EQ(u32_at(m + mgr::last_pick), 2u);
    next_draw = 5;  // the first entry, picked again: a last pick of 0 does not count
    put_u32(m + mgr::last_pick, 0);
    play(9);
    EXPECT_EQ(calls.back().args[3], 0u);
    play(9);
    EXPECT_EQ(calls.back().args[3], 0u);
}

TEST_F(ServerPlayTest, PlayStartsEveryLayerWithOneHandleAndTheSharedPosition) {
    put_definitions({{7, 1, {{1}, {2}, {3}}}, {300, 1, {{4}}}});
    log_calls(game::snd_server_start_layer, "layer", 7);
    put_u32(m + mgr::handle_counter, 40);
    // The handle is the counter plus one, and all three layers share it as their fifth argument.
    EXPECT_EQ(play(7, 12), 41);
    ASSERT_EQ(calls.size(), 3u);
    const std::uint32_t position = calls[0].args[2];
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(calls[k].args, (std::vector<std::uint32_t>{m, layer_address(0, k), position, 0, 41, 0, source}));
    }
    // Every layer receives the same position address, whose z word at +8 holds the 3.0 that play
    // passed.
    EXPECT_EQ(f32_at(position + 8), 3.0f);
    EXPECT_EQ(s16_at(m + mgr::current_id), 7);
    // The owner tag 12 does not remain in current_owner after the play.
    EXPECT_EQ(s32_at(m + mgr::current_owner), -1);
    EXPECT_EQ(u32_at(m + mgr::last_pick), 0u);
    // The pan draw of 99.75 is stored truncated to 99.
    EXPECT_EQ(u8_at(m + mgr::request_pan), 99);
    EXPECT_EQ(u32_at(m + mgr::entry_header), scale_bounds_address(0));

    // Ids from 256 on: no pan drawn, the last pick untouched.
    put_u32(m + mgr::last_pick, 5);
    // Id 300 still takes the next handle, 42.
    EXPECT_EQ(play(300), 42);
    EXPECT_EQ(pan_draws, 1);
    EXPECT_EQ(u32_at(m + mgr::last_pick), 5u);
}

TEST_F(ServerPlayTest, RefusedRequestsReturnMinusOne) {
    put_definitions({{7, 1, {{1}}}, {8, 1, {}}});
    log_calls(game::snd_server_start_layer, "layer", 7);

    put_u16(m + mgr::pending_channel, 3);
    // A pending channel refuses the play before any pan draw is made.
    EXPECT_EQ(play(7), -1);
    EXPECT_EQ(pan_draws, 0);
    put_u16(m + mgr::pending_channel, 0xFFFF);

    EXPECT_EQ(play(6), -1);  // no group: the pan is still drawn
    EXPECT_EQ(pan_draws, 1);

    put_u32(m + mgr::handle_counter, 10);
    // A layerless entry is refused, with the owner word back at -1 and the counter still at 10.
    EXPECT_EQ(play(8, 4), -1);  // an entry without layers
    EXPECT_EQ(s32_at(m + mgr::current_owner), -1);
    EXPECT_EQ(u32_at(m + mgr::handle_counter), 10u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ServerPlayTest, SixChannelRecordsOfAnIdRefuseAFurtherRequest) {
    put_definitions({{7, 1, {{1}}}});
    log_calls(game::snd_server_start_layer, "layer", 7);
    for (std::uint32_t i : {0u, 3u, 9u, 15u, 16u}) put_u32(channel(i) + ch::sound_id, 7);
    // Five channel records with id 7 still allow a play; a sixth, on channel 4, makes the next
    // play refuse.
    EXPECT_NE(play(7), -1);
    put_u32(channel(4) + ch::sound_id, 7);
    EXPECT_EQ(play(7), -1);
    // Only the first play reached a layer start.
    EXPECT_EQ(calls.size(), 1u);
    call(game::snd_server_would_refuse, {m, 7});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(ServerPlayTest, OnePerOwnerEntryRefusesWhileTheOwnerStillPlaysIt) {
    put_definitions({{7, 1, {{1, 0, 10, 100, 0x1000}, {2}}}});
    log_calls(game::snd_server_start_layer, "layer", 7);
    // Curve flag 0x1000 on the first layer makes the play ask snd_chan_find about this id and
    // owner. The fake answers 5 and the play is refused.
    log_calls(game::snd_chan_find, "find", 3, 5);
    EXPECT_EQ(play(7, 33), -1);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"find"}));
    EXPECT_EQ(calls[0].args, (std::vector<std::uint32_t>{table, 7, 33}));
    EXPECT_EQ(u32_at(m + mgr::handle_counter), 1u);  // the handle stays used

    calls.clear();
    // With owner -1 no find is made, both layers start, and the handle is 2.
    EXPECT_EQ(play(7, -1), 2);
    EXPECT_EQ(call_names(), (std::vector<std::string>{"layer", "layer"}));
}

TEST_F(ServerPlayTest, PlayByIndexSkipsGroupsAndLimits) {
    put_definitions({{7, 1, {{1}, {2}}}});
    log_calls(game::snd_server_start_layer, "layer", 7);
    put_u16(m + mgr::pending_channel, 3);
    // Index 0 plays despite the pending channel, and current_id becomes 256.
    call(game::snd_server_play_index, {m, 0, 0, 0, 0, source});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(s16_at(m + mgr::current_id), 256);
    EXPECT_EQ(calls.size(), 2u);
    call(game::snd_server_play_index, {m, 1, 0, 0, 0, source});
    // Index 1 is past the single entry and is refused.
    EXPECT_EQ(v0(), word(-1));
    // No weighted pick or pan draw happens on this path.
    EXPECT_EQ(draws + pan_draws, 0);
}

TEST_F(ServerPlayTest, PitchedPlaySetsTheMultiplierForItsChannelsOnly) {
    put_definitions({{300, 1, {{1}}}});
    put_f32(default_pitch_multiplier, 1.0f);
    float during = 0.0f;
    fake(game::snd_server_start_layer, [&](std::uint8_t*, MipsContext* c) {
        during = f32_at(m + mgr::pitch_multiplier);
        vexo::return_s32(c, 0);
    });
    // The pitch ratio 1.5 goes as the eighth argument, the fourth stack word.
    call(game::snd_server_play_pitched, {m, 300, 0, 0, 0, 0, -1, std::bit_cast<std::uint32_t>(1.5f)});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(during, 1.5f);
    // Afterwards the multiplier reads 1.0, the value held both by the manager word and by the
    // default word here.
    EXPECT_EQ(f32_at(m + mgr::pitch_multiplier), 1.0f);
}

}  // namespace
}  // namespace sound_test
