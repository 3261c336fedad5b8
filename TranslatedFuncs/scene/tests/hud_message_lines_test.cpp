// Texts posted to a camera's message list: one pooled node per non-empty line, the last
// node (or 0 when the pool ran dry) as the result; the posting routines' states, keys,
// scales and hold times; the sequence rule and keyed lines.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "message_fixture.hpp"
#include "vexo/native_args.hpp"

namespace {

// Passes a float argument in an integer register as its bit pattern.
std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class MessageLineTest : public scene_test::MessageFixture {
protected:
    void SetUp() override {
        MessageFixture::SetUp();
        // Each routine reads a pair: a scale at its address and a hold unit of 10 x (i + 1) just
        // after it. Because every pair differs, the results show which pair a routine used.
        const float scales[] = {0.5f, 0.75f, 1.25f, 1.5f, 2.0f};
        const std::uint32_t scale_at[] = {0x800FB668, 0x800FB828, 0x800FB830, 0x800FB838, 0x800FB88C};
        for (int i = 0; i < 5; ++i) {
            put_f32(scale_at[i], scales[i]);
            put_f32(scale_at[i] + 4, 10.0f * static_cast<float>(i + 1));
        }
        // Like any callee, it may leave other values in the argument registers.
        fake(game::current_rec_field38, [this](std::uint8_t*, MipsContext* c) {
            // Overwrites a0 to a3, so a caller that kept using an argument register after this
            // call would post wrong values.
            for (unsigned r = vexo::reg::a0; r <= vexo::reg::a3; ++r) c->gpr[r] = 0x1111;
            // sequence_active is read at call time, which lets a test start a sequence between
            // posts.
            vexo::return_s32(c, static_cast<std::int32_t>(sequence_active));
        });
    }

    // Posts with a hold factor, which multiplies the routine's hold unit.
    void post_timed(std::uint32_t cam, float hold_factor = 1.0f) {
        call(game::hud_msg_post_timed, {set, cam, text, float_bits(hold_factor)});
    }

    void post_keyed(std::uint32_t key, float hold_factor = 1.0f) {
        call(game::hud_msg_post_keyed, {set, camera, text, key, float_bits(hold_factor)});
    }

    std::uint32_t sequence_active = 0;
};

TEST_F(MessageLineTest, LinesSplitAtLineFeedsSkippingEmptyOnes) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // Empty lines in the middle or at the end make no node, and empty text posts nothing.
    const Case cases[] = {
        {"A\nB\n", {"A", "B"}},
        {"A\n\nB", {"A", "B"}},
        // The first character never ends a line: a lone line feed is one line that shows nothing.
        {"\n", {"\n"}},
        {"\nA", {"\nA"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // Each case starts from a full free list, so the free-count check is exact.
        fresh_pool();
        put_text(c.text);
        post_timed(camera);
        EXPECT_EQ(line_texts(camera), c.lines) << c.text;
        const std::vector<std::uint32_t> lines = lines_of(camera);
        EXPECT_EQ(v0(), lines.empty() ? 0u : lines.back()) << "the result is the last node";
        // One node leaves the pool for each line kept.
        EXPECT_EQ(free_nodes().size(), node_count - lines.size());
    }
}

TEST_F(MessageLineTest, LinesPointIntoThePostedText) {
    put_text("ab\ncd");
    post_timed(camera);
    const std::vector<std::uint32_t> lines = lines_of(camera);
    ASSERT_EQ(lines.size(), 2u);
    // Each node's text pointer at +0x24 points at its line's first character; "cd" starts 3 bytes
    // in, after "ab\n".
    EXPECT_EQ(u32_at(lines[0] + 0x24), text);
    EXPECT_EQ(u32_at(lines[1] + 0x24), text + 3);
}

TEST_F(MessageLineTest, EveryPostingRoutineFillsItsLines) {
    struct Case {
        const char* name;
        std::function<void()> post;
        std::uint32_t state, key;
        float scale, hold_time;
    };
    // Hold time is the hold unit times the factor: post has no factor and gets 10, timed gets 20 x
    // 3 = 60, keyed 90, get keyed 120, and full 50 x 3 = 150. Full also takes its state (3) and
    // key (9) from its arguments. The others use state 2, and the unkeyed ones use key 0xFFFFFFFF.
    const Case cases[] = {
        {"post",
         [&] {
             call(game::hud_msg_post, {set, camera, text});
         },
         2, 0xFFFFFFFF, 0.5f, 10.0f},
        {"timed", [&] { post_timed(camera, 3.0f); }, 2, 0xFFFFFFFF, 0.75f, 60.0f},
        {"keyed", [&] { post_keyed(7, 3.0f); }, 2, 7, 1.25f, 90.0f},
        {"get keyed",
         [&] {
             call(game::hud_msg_get_keyed, {set, camera, text, 8, float_bits(3.0f)});
         },
         2, 8, 1.5f, 120.0f},
        {"full",
         [&] {
             call(game::hud_msg_post_full, {set, camera, text, 3, float_bits(3.0f), 9});
         },
         3, 9, 2.0f, 150.0f},
    };
    for (const Case& c : cases) {
        // Fills the whole pool with a pattern first, so each zero checked below proves that
        // posting wrote it.
        for (std::uint32_t i = 0; i < node_count * 64; i += 4) put_u32(nodes + i, 0xA5A5A5A5);
        fresh_pool();
        put_text("Hi\nyou");
        c.post();
        const std::vector<std::uint32_t> lines = lines_of(camera);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(v0(), lines[1]) << c.name;
        for (std::uint32_t node : lines) {
            EXPECT_EQ(u32_at(node + 0x14), c.state) << c.name;
            EXPECT_EQ(u32_at(node + 0x1C), c.key) << c.name;
            EXPECT_EQ(u32_at(node + 0x18), 0u) << c.name << ": alpha";
            EXPECT_EQ(u32_at(node + 0x20), 0u) << c.name << ": flag";
            EXPECT_EQ(u32_at(node + 0x28), 0u) << c.name << ": phase";
            EXPECT_EQ(u32_at(node + 0x2C), 0u) << c.name;
            // The same scale is stored at +0x10, +0x38 and +0x3C.
            EXPECT_EQ(f32_at(node + 0x10), c.scale) << c.name;
            EXPECT_EQ(f32_at(node + 0x38), c.scale) << c.name;
            EXPECT_EQ(f32_at(node + 0x3C), c.scale) << c.name;
            EXPECT_EQ(f32_at(node + 0x0C), c.hold_time) << c.name;
            EXPECT_EQ(f32_at(node + 0x30), 160.0f) << c.name << ": half of 321, truncated";
            EXPECT_EQ(f32_at(node + 0x34), 160.0f) << c.name << ": 80 above the bottom";
        }
    }
}

TEST_F(MessageLineTest, NoCameraPostsNothing) {
    put_text("x");
    // Calls every posting routine with camera 0.
    const std::function<void()> posts[] = {
        [&] {
            call(game::hud_msg_post, {set, 0, text});
        },
        [&] {
            call(game::hud_msg_post_flagged, {set, 0, text});
        },
        [&] {
            call(game::hud_msg_post_timed, {set, 0, text, float_bits(1.0f)});
        },
        [&] {
            call(game::hud_msg_post_keyed, {set, 0, text, 1, float_bits(1.0f)});
        },
        [&] {
            call(game::hud_msg_get_keyed, {set, 0, text, 1, float_bits(1.0f)});
        },
        [&] {
            call(game::hud_msg_post_full, {set, 0, text, 2, float_bits(1.0f), 1});
        },
    };
    for (const auto& post : posts) {
        // Presets v0 to 0x1234 so that a result of 0 proves the routine wrote it; the full free
        // list shows no node was taken.
        ctx.gpr[2] = 0x1234;
        post();
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(free_nodes().size(), node_count);
    }
}

TEST_F(MessageLineTest, RunningOutOfNodesKeepsTheFirstSixteenAndGivesZero) {
    std::string many;
    // Builds one more line than the pool holds.
    for (std::uint32_t i = 0; i < node_count + 1; ++i) many += "x\n";
    put_text(many);
    post_timed(camera);
    // The result is 0 once the pool runs dry, and every node is still on the list.
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(lines_of(camera).size(), node_count);
}

TEST_F(MessageLineTest, ReplacedTextIsPostedAsItsReplacement) {
    put_text("old");
    put_text("new", text + 0x100);
    // 0x80101DE0 holds the posted text and 0x80101CA8 holds the text that takes its place, so the
    // line reads "new".
    put_u32(0x80101DE0, text);
    put_u32(0x80101CA8, text + 0x100);
    post_timed(camera);
    EXPECT_EQ(line_texts(camera), std::vector<std::string>{"new"});
}

TEST_F(MessageLineTest, ASequenceMakesShownLinesVanishAndNewOnesWait) {
    struct Case {
        std::uint32_t sequence;
        bool lines_on_show;
        std::uint32_t old_state, new_state;
    };
    // The cases cover a sequence with lines shown, a sequence with nothing shown, and no sequence.
    const Case cases[] = {{1, true, 4, 1}, {1, false, 0, 2}, {0, true, 3, 2}};
    for (const Case& c : cases) {
        fresh_pool();
        sequence_active = 0;
        if (c.lines_on_show) {
            put_text("one\ntwo");
            // The old lines are posted in state 3 while no sequence runs.
            call(game::hud_msg_post_full, {set, camera, text, 3, float_bits(1.0f), 5});
        }
        sequence_active = c.sequence;
        put_text("new", text + 0x100);
        call(game::hud_msg_post, {set, camera, text + 0x100});
        const std::vector<std::uint32_t> lines = lines_of(camera);
        ASSERT_EQ(lines.size(), c.lines_on_show ? 3u : 1u);
        // Under a sequence, shown lines turn to state 4 and the new line waits in state 1. With no
        // sequence, old lines keep state 3 and the new one starts in 2. With nothing shown, the
        // new line starts in 2 even under a sequence.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(u32_at(lines[i] + 0x14), c.old_state);
        EXPECT_EQ(u32_at(lines.back() + 0x14), c.new_state);
    }
}

TEST_F(MessageLineTest, FlaggedPostingMarksTheLastLine) {
    put_text("a\nb");
    call(game::hud_msg_post_flagged, {set, camera, text});
    const std::vector<std::uint32_t> lines = lines_of(camera);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(v0(), lines[1]);
    // Only the last line gets flag 1 at +0x20.
    EXPECT_EQ(u32_at(lines[0] + 0x20), 0u);
    EXPECT_EQ(u32_at(lines[1] + 0x20), 1u);

    put_text("");
    call(game::hud_msg_post_flagged, {set, camera, text});
    EXPECT_EQ(v0(), 0u) << "no line posted: nothing to mark";
    EXPECT_EQ(lines_of(camera), lines);
}

TEST_F(MessageLineTest, KeyedPostingReplacesEveryLineOfItsKey) {
    put_text("a\nb");
    post_keyed(7);
    put_text("c", text + 0x10);
    call(game::hud_msg_post_keyed, {set, camera, text + 0x10, 8, float_bits(1.0f)});
    put_text("d\ne", text + 0x20);
    call(game::hud_msg_post_keyed, {set, camera, text + 0x20, 7, float_bits(1.0f)});
    // The second key-7 post frees both a and b and appends d and e after c, so three nodes are
    // taken in total.
    EXPECT_EQ(line_texts(camera), (std::vector<std::string>{"c", "d", "e"}));
    EXPECT_EQ(free_nodes().size(), node_count - 3);
}

TEST_F(MessageLineTest, GetKeyedReturnsTheShownLineOrPosts) {
    put_text("a\nb");
    post_keyed(7);
    const std::vector<std::uint32_t> lines = lines_of(camera);
    put_text("c", text + 0x10);
    call(game::hud_msg_get_keyed, {set, camera, text + 0x10, 7, float_bits(1.0f)});
    EXPECT_EQ(v0(), lines[0]) << "the first line of the key";
    EXPECT_EQ(lines_of(camera), lines);

    // Key 4 has no lines, so the text is posted and the result is its new node.
    call(game::hud_msg_get_keyed, {set, camera, text + 0x10, 4, float_bits(1.0f)});
    EXPECT_EQ(line_texts(camera), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(v0(), lines_of(camera).back());
}

}  // namespace
