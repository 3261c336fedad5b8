// The link release and the toggled mode: what a release without a saved place leaves, the
// places swapped on a real release, the looping sound that runs only while the mode is on,
// and a link or a player whose record is missing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/memory.hpp"

namespace player_links_test {
namespace {

using player_test::Args;

// Tests player_release_link and player_toggle_mode on the fixture record and view from PlayerTest,
// with every callee they reach stubbed so its arguments land in args and its calls in count. SetUp
// links the record to the view through +0x6DC and gives snd_state_addr and snd_list_add fixed
// answers, so the node 0x80470000 can be recognised when it is stored at +0x1364 and when it is
// removed again. place_link fills every field a full release swaps or clears. Each test builds its
// state, calls a routine once or twice and then checks memory and the logged calls.
constexpr std::uint32_t linked = 0x80440000;
// The object the record holds through +0x34; place_link gives its +0x38 word the bits 0x6F so the
// release can be seen clearing 0x60 from it.
constexpr std::uint32_t held = 0x80450000;
// The sound state returned by the snd_state_addr stub, expected as the first argument of both
// snd_list_add and snd_list_remove.
constexpr std::uint32_t nodes = 0x80460000;

class PlayerLinksTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        put_u32(record + 0x6DC, view);
        stub("current_rec_field38", game::current_rec_field38, 0);
        stub("float_helper_1257", game::float_helper_1257, 0);
        stub("bigrec_free_attached", game::bigrec_free_attached, 1);
        stub("hud_helper_a", game::hud_helper_a, 4, 4);
        stub("res_set_sync_frames", game::res_set_sync_frames, 1);
        answers["snd_state_addr"] = nodes;
        stub("snd_state_addr", game::snd_state_addr, 0);
        answers["snd_list_add"] = 0x80470000;
        stub("snd_list_add", game::snd_list_add, 4, 1);
        stub("snd_list_remove", game::snd_list_remove, 2);
        stub("snd_req_stop_id", game::snd_req_stop_id, 1);
        stub("snd_req_server_a_ex", game::snd_req_server_a_ex, 1);
        // 300 reaches hud_helper_a in the toggle test, where its low byte 0x2C, that is 44, shows
        // as the sixth argument.
        float_answers["math_rand_b"] = 300.0f;
        stub("math_rand_b", game::math_rand_b, 0);
        put_f32(0x800FE124, 2147483648.0f);
    }

    // Builds a release with something to undo: the link at +0x15AC, the saved-place flag at
    // +0x15B0, the position 10, 11, 12 against the saved 50, 51, 52, the heading 1.5 against -0.5,
    // the held object and a pending request at +0x15DC.
    void place_link() {
        put_u32(record + 0x15AC, linked);
        put_u32(record + 0x15B0, 1);
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_f32(record + 0x08 + 4 * i, 10.0f + i);
            put_f32(record + 0x15B4 + 4 * i, 50.0f + i);
        }
        put_f32(record + 0x6C, 1.5f);
        put_f32(record + 0x15C0, -0.5f);
        put_u32(record + 0x34, held);
        put_u32(held + 0x38, 0x6F);
        put_u32(record + 0x38, 0x7);
        put_u32(record + 0x15DC, 1);
    }
};

TEST_F(PlayerLinksTest, ReleaseWithoutASavedPlaceOnlyClearsTheLink) {
    put_u32(record + 0x15AC, linked);
    put_u32(record + 0x15DC, 1);
    put_u32(record + 0x34, held);
    std::vector<std::uint32_t> before;
    // The snapshot already holds 0 for the link word, so the check below passes only when +0x15AC
    // is cleared and every other word below +0x15F8 is left as it was.
    for (std::uint32_t at = 0; at < 0x15F8; at += 4) before.push_back(at == 0x15AC ? 0 : u32_at(record + at));
    call(game::player_release_link, {record});
    for (std::uint32_t at = 0; at < 0x15F8; at += 4) ASSERT_EQ(u32_at(record + at), before[at / 4]) << std::hex << at;
    // Without the flag at +0x15B0 not even the HUD or sound stubs are reached.
    EXPECT_TRUE(calls.empty());
}

TEST_F(PlayerLinksTest, ReleaseSwapsThePlacesAndSwitchesTheRequestedModeOn) {
    place_link();
    call(game::player_release_link, {record});
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The linked record takes the player's old position at both +0x08 and +0x1D4, and the
        // player moves to the saved place at +0x08 and +0xD88.
        EXPECT_EQ(f32_at(linked + 0x08 + 4 * i), 10.0f + i);
        EXPECT_EQ(f32_at(linked + 0x1D4 + 4 * i), 10.0f + i);
        EXPECT_EQ(f32_at(record + 0x08 + 4 * i), 50.0f + i);
        EXPECT_EQ(f32_at(record + 0xD88 + 4 * i), 50.0f + i);
    }
    EXPECT_EQ(f32_at(linked + 0x6C), 1.5f);
    EXPECT_EQ(f32_at(record + 0x6C), -0.5f);
    EXPECT_EQ(args["hud_helper_a"], (std::vector<Args>{{view, 235, 200, 200, 200, 0, 0, 3}}));
    EXPECT_EQ(u32_at(record + 0x15A4), 1u);
    EXPECT_EQ(u32_at(record + 0x15DC), 0u);
    // The looping sound 3650 is added at view + 0x128 with the record as its owner, and the node
    // returned is kept at +0x1364 until a toggle removes it.
    EXPECT_EQ(args["snd_list_add"], (std::vector<Args>{{nodes, 3650, view + 0x128, view + 0x128, record}}));
    EXPECT_EQ(u32_at(record + 0x1364), 0x80470000u);
    EXPECT_EQ(args["res_set_sync_frames"], (std::vector<Args>{{2}}));
    // 0x6F becomes 0x0F and 0x7 becomes 0x5: the release clears bits 0x60 of the held object and
    // bit 0x2 of the record, then drops the held pointer.
    EXPECT_EQ(u32_at(held + 0x38), 0x0Fu);
    EXPECT_EQ(u32_at(record + 0x34), 0u);
    EXPECT_EQ(u32_at(record + 0x38), 0x5u);
    EXPECT_EQ(u32_at(record + 0x15AC), 0u);
}

// Address 0 lies outside the console's memory: a write through it would end the process.
TEST_F(PlayerLinksTest, ReleaseOfALinkWithoutItsRecordStillReturnsThePlayer) {
    place_link();
    // Only the link pointer is missing, and the player still comes back to the saved place.
    put_u32(record + 0x15AC, 0);
    call(game::player_release_link, {record});
    EXPECT_EQ(f32_at(record + 0x08), 50.0f);
    EXPECT_EQ(u32_at(record + 0x15A4), 1u);
    EXPECT_EQ(u32_at(record + 0x34), 0u);
}

TEST_F(PlayerLinksTest, TogglingTwiceRestoresTheModeAndTheSoundRunsOnlyWhileOn) {
    put_f32(0x800FE120, 1000.0f);
    call(game::player_toggle_mode, {record, 0x1234});
    EXPECT_EQ(u32_at(record + 0x15A4), 1u);
    EXPECT_EQ(args["hud_helper_a"].back(), (Args{view, 255, 255, 0x34, 255, 44, 1, 0})) << "300 is 0x12C";
    EXPECT_EQ(u32_at(record + 0x1364), 0x80470000u);
    EXPECT_EQ(u16_at(view + 0x124), 0u);

    // Toggling off undoes the first toggle: 3650 is stopped, the node kept at +0x1364 is removed
    // and cleared, and 3652 is requested.
    call(game::player_toggle_mode, {record, 0});
    EXPECT_EQ(u32_at(record + 0x15A4), 0u);
    EXPECT_EQ(args["snd_req_stop_id"], (std::vector<Args>{{3650}}));
    EXPECT_EQ(args["snd_list_remove"].back(), (Args{nodes, 0x80470000}));
    EXPECT_EQ(u32_at(record + 0x1364), 0u);
    EXPECT_EQ(args["snd_req_server_a_ex"], (std::vector<Args>{{3652}}));
    // res_set_sync_frames gets 4 on each toggle, against the 2 that a release passes.
    EXPECT_EQ(args["res_set_sync_frames"], (std::vector<Args>{{4}, {4}}));
    EXPECT_EQ(count("snd_list_add"), 1u);
}

TEST_F(PlayerLinksTest, HeldBackSoundsAndBlockedToggles) {
    // With the byte at 0x80124ECD set, the mode still flips but no sound node is added.
    vexo::store_u8(rdram, 0x80124ECD, 1);
    call(game::player_toggle_mode, {record, 0});
    EXPECT_EQ(u32_at(record + 0x15A4), 1u) << "the mode still switches";
    EXPECT_EQ(count("snd_list_add"), 0u);

    // A positive time at +0xECC and a nonzero answer from current_rec_field38 each leave the mode
    // at 1.
    put_f32(record + 0xECC, 0.5f);
    call(game::player_toggle_mode, {record, 0});
    EXPECT_EQ(u32_at(record + 0x15A4), 1u) << "no toggle while +0xECC runs";
    put_f32(record + 0xECC, 0.0f);
    answers["current_rec_field38"] = 1;
    call(game::player_toggle_mode, {record, 0});
    EXPECT_EQ(u32_at(record + 0x15A4), 1u);
}

TEST_F(PlayerLinksTest, ToggleWithoutAViewSwitchesWithoutTheFlash) {
    put_u32(record + 0x6DC, 0);
    call(game::player_toggle_mode, {record, 0});
    EXPECT_EQ(u32_at(record + 0x15A4), 1u);
    // Without a view, the sound's third argument falls back to the record's position at +0x08
    // instead of view + 0x128.
    EXPECT_EQ(args["snd_list_add"].back()[2], record + 0x08u) << "the sound sits at the player";
}

}  // namespace
}  // namespace player_links_test
