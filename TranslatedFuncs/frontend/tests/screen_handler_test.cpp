// The default screen behaviour: one front-end sound per message group and frame, the focus
// highlight, a root's drawing with the queued boxes on top, and the decorations of activation
// (cursors, incoming transition, brightness, view child, seed) and change (outgoing
// transition). The transition kinds are stand-ins at their handler addresses that keep the
// block they were created with.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace screen_handler_test {
namespace {

namespace ob = game::uiobj;

// Tests the default screen handler and the activation and change helpers on an object tree from
// ObjectTreeTest, with real_delivery set. Sound requests, the held-sound query and box-queue draws
// are faked into logs and counters. The two transition handlers are faked at their addresses so
// that a call with 1 as second argument copies the block its third argument points at (80 or 168
// bytes) into block for comparison. handle calls ui_default_handler with object, handled flag,
// sound flag, message and two parameters, and returns its answer.
constexpr std::uint32_t frame_counter = 0x80104E70;
// Bit 0x800 here makes message 19 pick its sound from the table through rand_range.
constexpr std::uint32_t game_flags = 0x801659C8;
constexpr std::uint32_t transition_in = 0x0041E93C;
constexpr std::uint32_t transition_out = 0x0041D730;
constexpr std::uint32_t box_cursor = 0x0041A158;
constexpr std::uint32_t bracket_cursor = 0x0041A778;

class ScreenHandlerTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Set in the constructor so it is in place before ObjectTreeTest::SetUp runs.
    ScreenHandlerTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Every sound group stores this frame number in its own word, and a group plays at most
        // once while the number is unchanged.
        put_u32(frame_counter, 100);
        fake(game::snd_req_server_a_ex,
             [this](std::uint8_t*, MipsContext* c) { sounds.push_back(vexo::arg_u32(c, 0)); });
        fake(game::current_rec_field38, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, held); });
        fake(game::ui_box_queue_draw, [this](std::uint8_t*, MipsContext*) { ++box_draws; });
        fake_at(transition_in, [this](std::uint8_t*, MipsContext* c) { keep_block(c, 80); });
        fake_at(transition_out, [this](std::uint8_t*, MipsContext* c) { keep_block(c, 168); });
    }

    void keep_block(MipsContext* c, std::uint32_t size) {
        // Only a creating call, second argument 1, replaces the block; size is in bytes, giving 20
        // words for the incoming kind and 42 for the outgoing.
        if (vexo::arg_u32(c, 1) == 1) {
            block.clear();
            for (std::uint32_t off = 0; off < size; off += 4) block.push_back(u32_at(vexo::arg_u32(c, 2) + off));
        }
        vexo::return_s32(c, 0);
    }

    std::uint32_t handle(std::uint32_t obj, std::uint32_t handled, std::uint32_t sound, std::uint32_t msg,
                         std::uint32_t p1 = 0, std::uint32_t p2 = 0) {
        call(game::ui_default_handler, {obj, handled, sound, msg, p1, p2});
        return v0();
    }
    std::uint32_t data_of(std::uint32_t obj) { return field(obj, ob::local_data); }

    std::vector<std::uint32_t> sounds;
    std::vector<std::uint32_t> block;
    // Returned by current_rec_field38; nonzero holds the sound back.
    std::int32_t held = 0;
    int box_draws = 0;
};

TEST_F(ScreenHandlerTest, OneSoundPerMessageGroupAndFrame) {
    const std::uint32_t obj = make(1);
    // Seven messages give four sounds. The second 2 in the same frame is silent, 17 and 18 share
    // one group and its sound 514, and the second 19 is silent. With handled 0, each answer is 0.
    for (std::uint32_t msg : {2u, 2u, 3u, 17u, 18u, 19u, 19u}) EXPECT_EQ(handle(obj, 0, 1, msg), 0u) << msg;
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{506, 508, 514, 500}));
    EXPECT_EQ(u32_at(0x801027CC), 100u);
    EXPECT_EQ(u32_at(0x801027C8), 100u);
    EXPECT_EQ(u32_at(0x801027C0), 100u);
    EXPECT_EQ(u32_at(0x801027C4), 100u);

    // Advancing the frame lets an already-served group play again.
    put_u32(frame_counter, 101);
    handle(obj, 0, 1, 18);
    EXPECT_EQ(sounds.back(), 514u) << "a new frame plays again";
    EXPECT_EQ(sounds.size(), 5u);
}

TEST_F(ScreenHandlerTest, TheHandledFlagPassesThroughMessagesOutsideTheSoundsAndDrawing) {
    const std::uint32_t obj = make(1);
    // These messages neither sound nor draw, so the handled flag comes back unchanged, whether 7
    // or 0.
    for (std::uint32_t msg : {0u, 1u, 5u, 6u, 8u, 12u, 20u, 23u, 24u, 0xFFFFFFFFu}) {
        EXPECT_EQ(handle(obj, 7, 1, msg), 7u) << msg;
        EXPECT_EQ(handle(obj, 0, 1, msg), 0u) << msg;
    }
    EXPECT_EQ(handle(obj, 1, 1, 2), 1u);
    EXPECT_TRUE(box_draws == 0);
}

TEST_F(ScreenHandlerTest, SoundFlagZeroLeavesTheFrameWordAndAHeldBackSoundStillCounts) {
    const std::uint32_t obj = make(1);
    // With sound flag 0, message 2 plays nothing and its frame word stays 0, so a later request in
    // the same frame can still play.
    handle(obj, 0, 0, 2);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(u32_at(0x801027CC), 0u);

    // A held-back sound still writes the frame word. That is why the next message 3 in frame 100
    // stays silent even after held is cleared, while message 2, another group, plays.
    held = 1;
    handle(obj, 0, 1, 3);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(u32_at(0x801027C8), 100u);
    held = 0;
    handle(obj, 0, 1, 3);
    EXPECT_TRUE(sounds.empty()) << "the frame was served";
    handle(obj, 0, 1, 2);
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{506}));
}

TEST_F(ScreenHandlerTest, TheRandomSoundFlagPicksFromTheTable) {
    std::vector<std::uint32_t> bounds;
    fake(game::rand_range, [&](std::uint8_t*, MipsContext* c) {
        bounds = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)};
        vexo::return_s32(c, 18);
    });
    put_u32(game_flags, 0x800);
    // Table entries are four bytes. Entry 18, the one rand_range returns, gets 1 in its first
    // halfword and the sound 777 in its second.
    put_u16(0x800F5450 + 4 * 18 + 2, 777);
    put_u16(0x800F5450 + 4 * 18, 1);
    handle(make(1), 0, 1, 19);
    EXPECT_EQ(bounds, (std::vector<std::uint32_t>{0, 18}));
    EXPECT_EQ(sounds, (std::vector<std::uint32_t>{777}));
}

TEST_F(ScreenHandlerTest, DrawingHighlightsTheFocusChainAndARootDrawsWithItsBoxes) {
    std::vector<std::vector<std::uint32_t>> passed;
    fake(game::obj_call_handler, [&](std::uint8_t*, MipsContext* c) {
        passed.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        vexo::return_s32(c, 0);
    });
    // 1.75 is the highlight brightness and the three bytes its colour, both checked on the focused
    // item below.
    put_f32(0x800F54E8, 1.75f);
    put_u8(0x801029F0, 200);
    put_u8(0x801029F1, 150);
    put_u8(0x801029F2, 100);
    const std::uint32_t root = make(1), panel = make(2), item = make(3), text = make(4), deep = make(5),
                        other = make(6);
    attach(root, panel);
    attach(root, other);
    attach(panel, item);
    attach(item, text);
    attach(text, deep);
    // The focus chain runs root, panel, item. The highlight goes to its end, item, and every
    // descendant of it, text and deep, but not to panel or to other.
    put_u32(root + ob::focus, panel);
    put_u32(panel + ob::focus, item);
    for (std::uint32_t o : {root, panel, item, text, deep, other}) put_f32(o + ob::eff_brightness, 0.5f);

    // On a root with handled 0, message 7 is passed to obj_call_handler with the same message and
    // parameters, the queued boxes are drawn once, and the answer is 1.
    EXPECT_EQ(handle(root, 0, 0, 7, 11, 22), 1u);
    EXPECT_EQ(passed, (std::vector<std::vector<std::uint32_t>>{{root, 7, 11, 22}}));
    EXPECT_EQ(box_draws, 1);
    EXPECT_EQ(f32_at(item + ob::eff_brightness), 1.75f);
    EXPECT_EQ(f32_at(text + ob::eff_brightness), 1.75f);
    EXPECT_EQ(f32_at(deep + ob::eff_brightness), 1.75f);
    EXPECT_EQ(f32_at(panel + ob::eff_brightness), 0.5f);
    EXPECT_EQ(f32_at(other + ob::eff_brightness), 0.5f);
    EXPECT_EQ(u8_at(item + ob::eff_colour), 200);
    EXPECT_EQ(u8_at(item + ob::eff_colour + 2), 100);
    EXPECT_EQ(u8_at(text + ob::eff_colour), 0) << "the descendants keep their colour";

    // With handled 1, the root does not call its own handler again but still draws the boxes.
    EXPECT_EQ(handle(root, 1, 0, 7), 1u);
    EXPECT_EQ(passed.size(), 1u) << "a screen that drew its tree itself";
    EXPECT_EQ(box_draws, 2);

    put_f32(0x800F54E8, 1.25f);
    // A non-root highlights along its own focus chain, from panel to item, but neither passes the
    // message on nor draws boxes, and returns the handled flag it was given.
    EXPECT_EQ(handle(panel, 0, 0, 7), 0u);
    EXPECT_EQ(f32_at(item + ob::eff_brightness), 1.25f);
    EXPECT_EQ(passed.size(), 1u);
    EXPECT_EQ(box_draws, 2) << "only a root draws the queued boxes";
    EXPECT_EQ(handle(item, 1, 0, 7), 1u);
}

TEST_F(ScreenHandlerTest, ActivationAttachesBothCursorsAndTheIncomingTransition) {
    put_f32(0x800F5980, 0.75f);
    const std::uint32_t root = make(1);
    // The argument 29 and the last two, 3 and 4, land in the transition block at offsets 0x2C,
    // 0x30 and 0x34, and its duration is the 0.75 seeded at 0x800F5980.
    call(game::ui_handler_common_a, {root, 1, 29, 1, 1, 3, 4});
    const auto kids = children(root);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(field(kids[0], ob::handler), box_cursor);
    EXPECT_EQ(field(kids[1], ob::handler), bracket_cursor);
    EXPECT_EQ(field(kids[2], ob::handler), transition_in);
    EXPECT_EQ(field(root, ob::cursor), kids[1]) << "the bracket cursor replaces the box cursor";
    for (std::uint32_t cursor : {kids[0], kids[1]}) {
        EXPECT_EQ(field(cursor, ob::style) & 0x400000, 0x400000u);
        EXPECT_EQ(u32_at(data_of(cursor)), 1u) << "mode";
    }
    EXPECT_EQ(f32_at(data_of(kids[0]) + 0x88), 0.01f);
    EXPECT_EQ(f32_at(data_of(kids[0]) + 0x8C), 0.1f);
    EXPECT_EQ(f32_at(data_of(kids[1]) + 0x88), 0.0f);

    std::vector<std::uint32_t> expected(20, 0);
    expected[0] = std::bit_cast<std::uint32_t>(0.75f);
    expected[0x08 / 4] = 1;
    expected[0x2C / 4] = 29;
    expected[0x30 / 4] = 3;
    expected[0x34 / 4] = 4;
    EXPECT_EQ(block, expected);

    // With all-zero arguments, only the incoming transition is attached and the cursor field stays
    // 0.
    const std::uint32_t plain = make(2);
    call(game::ui_handler_common_a, {plain, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(children(plain).size(), 1u);
    EXPECT_EQ(field(plain, ob::cursor), 0u);
}

TEST_F(ScreenHandlerTest, ATransitionTakesTheDefaultDurationUnlessAskedForAPositiveOne) {
    put_f32(0x800F5980, 0.75f);
    const std::uint32_t root = make(1);
    // Only a duration above 0 is used. 0, -1 and NaN, which fails the comparison, all take the
    // default 0.75, while 2.5 is kept.
    for (float asked : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 2.5f}) {
        call(game::ui_add_transition_in, {root, std::bit_cast<std::uint32_t>(asked), 9, 0, 0, 0});
        ASSERT_FALSE(block.empty());
        EXPECT_EQ(std::bit_cast<float>(block[0]), asked > 0.0f ? asked : 0.75f) << asked;
    }
}

TEST_F(ScreenHandlerTest, ChangeHandsTheFocusEndToTheOutgoingTransitionAndClearsTheFocus) {
    put_f32(0x800F597C, 0.4f);
    const std::uint32_t root = make(1), panel = make(2), item = make(3);
    attach(root, panel);
    attach(panel, item);
    // The focus is set again on each pass because the call clears it. The focus end, item, reaches
    // the block at 0x10 only when the flag is nonzero.
    for (std::uint32_t flag : {1u, 0u}) {
        put_u32(root + ob::focus, panel);
        put_u32(panel + ob::focus, item);
        call(game::ui_handler_common_b, {root, 1, flag, 0x55, 5, 6});
        std::vector<std::uint32_t> expected(42, 0);
        expected[0] = std::bit_cast<std::uint32_t>(0.4f);
        expected[0x0C / 4] = 1;
        expected[0x10 / 4] = flag != 0 ? item : 0;
        expected[0x1C / 4] = 5;
        expected[0x20 / 4] = 6;
        expected[0x9C / 4] = 30;
        EXPECT_EQ(block, expected) << "focus flag " << flag;
        EXPECT_EQ(field(root, ob::focus), 0u);
        // Each call appends a new outgoing transition as the root's last child.
        EXPECT_EQ(field(children(root).back(), ob::handler), transition_out);
    }
}

TEST_F(ScreenHandlerTest, ActivationBrightensTheRootAndItsHighlightAddsTheViewChildAndSeeds) {
    put_f32(0x800F56EC, 0.8f);
    put_f32(0x800F56F0, 1.2f);
    // The skip time times 1000 gives the seed: 0.25 gives 250, and 0.0005 gives 0.5, which is
    // below 1 and seeds nothing.
    put_f32(0x800F56F4, 1000.0f);
    float skip = 0.0f;
    std::vector<std::uint32_t> seeds, created, set;
    fake(game::ui_take_skip, [&](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, skip); });
    fake(game::rand_seed, [&](std::uint8_t*, MipsContext* c) { seeds.push_back(vexo::arg_u32(c, 0)); });
    fake(game::ui_view_child_create, [&](std::uint8_t*, MipsContext* c) {
        created = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        vexo::return_s32(c, static_cast<std::int32_t>(0x80123450));
    });
    fake(game::ui_view_child_set, [&](std::uint8_t*, MipsContext* c) {
        set = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
    });
    const std::uint32_t root = make(1), panel = make(2), item = make(7);
    attach(root, panel);
    attach(panel, item);

    skip = 0.25f;
    // The root gets brightness 0.8 and item 1.2. A view child is made from the root with 40 and 3
    // and then set with -1.0 and 0. The second call, with zeros for these, creates none.
    call(game::ui_handler_common_c, {root, 1, 7, 40, 3});
    EXPECT_EQ(f32_at(root + ob::brightness), 0.8f);
    EXPECT_EQ(f32_at(item + ob::brightness), 1.2f);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{root, 40, 3}));
    EXPECT_EQ(set, (std::vector<std::uint32_t>{0x80123450, std::bit_cast<std::uint32_t>(-1.0f), 0}));
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{250}));

    skip = 0.0005f;
    created.clear();
    put_f32(panel + ob::brightness, 0.3f);
    call(game::ui_handler_common_c, {panel, 0, 99, 0, 0});
    EXPECT_EQ(seeds.size(), 1u) << "a seed below 1 leaves the generator";
    EXPECT_TRUE(created.empty());
    // The object passed in is reset to 0.8 even when it is not a root.
    EXPECT_EQ(f32_at(panel + ob::brightness), 0.8f);
    EXPECT_EQ(f32_at(item + ob::brightness), 1.2f);
}

TEST_F(ScreenHandlerTest, ModeImagesAndCursorObjects) {
    std::int32_t mode = 1;
    fake(game::video_mode_word, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, mode); });
    const std::uint32_t blank = make(1), picture = make(2);
    put_u16(picture + ob::image, 5);
    // An object with image 0 is left alone. A nonzero image is replaced by 3222 in mode 1 or 3221
    // in mode 0, and gains style 0x1000.
    call(game::ui_set_mode_image, {blank});
    EXPECT_EQ(u16_at(blank + ob::image), 0);
    EXPECT_EQ(field(blank, ob::style), 0u);
    call(game::ui_set_mode_image, {picture});
    EXPECT_EQ(u16_at(picture + ob::image), 3222);
    EXPECT_EQ(field(picture, ob::style), 0x1000u);
    mode = 0;
    call(game::ui_set_mode_image, {picture});
    EXPECT_EQ(u16_at(picture + ob::image), 3221);

    constexpr std::uint32_t quiet = 0x00510000;
    // The handler answers 0 to anything, so messages sent to the cursor during creation have no
    // effect.
    fake_at(quiet, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    // Arguments id 9, handler and 0 give a record with that id and handler, style 0x400000 and
    // image 3385.
    call(game::ui_create_cursor_object, {9, quiet, 0});
    const std::uint32_t cursor = v0();
    EXPECT_EQ(field(cursor, ob::id), 9u);
    EXPECT_EQ(field(cursor, ob::handler), quiet);
    EXPECT_EQ(field(cursor, ob::style), 0x400000u);
    EXPECT_EQ(u16_at(cursor + ob::image), 3385);

    call(game::ui_return_zero, {5});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace screen_handler_test
