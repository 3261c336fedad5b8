// The overlay's random generator, its notice queue and the digit-font frames of a text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t rand_seed_word = 0x801003F0;
constexpr std::uint32_t notice_player = 0x80500000;

class OverlayHelperTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::snd_req_server_a_ex, [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        put_f32(0x800F2FD0, 10.0f);
        put_f32(0x800F2FD4, 4.0f);
        put_f32(0x80104E78, 3.0f);
    }

    std::vector<std::uint32_t> queue() const {
        std::vector<std::uint32_t> q;
        for (std::uint32_t i = 0; i < u32_at(notice_player + 0xEBC); ++i) q.push_back(u32_at(notice_player + 0xE9C + 4 * i));
        return q;
    }

    std::vector<std::uint32_t> sounds;
};

TEST_F(OverlayHelperTest, RandomStepsRangesAndSeeds) {
    put_u32(rand_seed_word, 1);
    call(game::rand_next);
    EXPECT_EQ(v0(), (2745024u >> 16) & 0x7FFF);
    EXPECT_EQ(u32_at(rand_seed_word), 2745024u);

    call(game::rand_range, {5, 5});
    EXPECT_EQ(v0(), 5u);
    call(game::rand_range, {7, 2});
    EXPECT_EQ(v0(), 7u);
    EXPECT_EQ(u32_at(rand_seed_word), 2745024u) << "an empty range keeps the seed";

    for (int i = 0; i < 20; ++i) {
        call(game::rand_range, {-3, 3});
        EXPECT_GE(static_cast<std::int32_t>(v0()), -3);
        EXPECT_LE(static_cast<std::int32_t>(v0()), 3);
    }
    call(game::rand_range, {std::int64_t{-2147483647} - 1, 2147483647});  // all 2^32 values: no division by zero
    EXPECT_LE(static_cast<std::int32_t>(v0()), -2147483648LL + 32767);

    const std::uint32_t before = u32_at(rand_seed_word);
    call(game::rand_seed, {0});
    const std::uint32_t stepped = before * 214013u + 2531011u;
    EXPECT_EQ(u32_at(rand_seed_word), 1 + ((stepped >> 16) & 0x7FFF) % 10000);
    call(game::rand_seed, {77});
    EXPECT_EQ(u32_at(rand_seed_word), 77u);
}

TEST_F(OverlayHelperTest, NoticesQueueUpToEightAndLeaveOneByOne) {
    put_f32(notice_player + 0xEC0, 5.0f);
    for (std::uint32_t v = 1; v <= 9; ++v) call(game::hud_notice_push, {notice_player, v});
    EXPECT_EQ(queue(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(sounds, std::vector<std::uint32_t>(9, 3982)) << "a full queue still starts the sound";
    EXPECT_FLOAT_EQ(f32_at(notice_player + 0xEC0), 0.0f);

    sounds.clear();
    call(game::hud_notice_update, {notice_player});  // 3: nothing yet
    call(game::hud_notice_update, {notice_player});  // 6: crosses 4
    call(game::hud_notice_update, {notice_player});  // 9
    EXPECT_EQ(sounds, std::vector<std::uint32_t>{3982});
    call(game::hud_notice_update, {notice_player});  // 12: the oldest leaves
    EXPECT_EQ(queue(), (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(f32_at(notice_player + 0xEC0), 0.0f);

    put_f32(notice_player + 0xECC, 1.0f);
    call(game::hud_notice_update, {notice_player});
    EXPECT_FLOAT_EQ(f32_at(notice_player + 0xEC0), 0.0f) << "held";
}

TEST_F(OverlayHelperTest, TextBecomesDigitFrames) {
    const std::uint32_t text = 0x80510000;
    const std::uint32_t frames = 0x80520000;
    const std::string s = "a-1: 9x";
    for (std::uint32_t i = 0; i <= s.size(); ++i) put_u8(text + i, i < s.size() ? s[i] : 0);
    call(game::hud_text_to_frames, {text, frames});
    ASSERT_EQ(v0(), 5u);
    const std::uint32_t expected[] = {10, 1, 11, 12, 9};
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u32_at(frames + 4 * i), expected[i]);
    call(game::hud_text_to_frames, {0, frames});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
