// The per-port option items: the four-way choice wrapping round, the toggles, the level's ends
// and its bar, both repeat groups held at once, the texts hidden without a record, and the
// decoration fading with the focus.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/port_settings_records.hpp"
#include "vexo/native_args.hpp"

namespace port_option_items_test {
namespace {

namespace ps = game::portset;
namespace ob = game::uiobj;

constexpr std::uint32_t rec = 0x80166088;  // port 1's record
constexpr std::uint32_t level_handler = 0x0042E00C;
constexpr std::uint32_t frame_time = 0x80330000;

class PortOptionItemsTest : public object_tree_fixture::ObjectTreeTest {
protected:
    PortOptionItemsTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        // The item handlers edit the record this pointer names. The test that sets it to 0 checks
        // that they then change nothing.
        put_u32(ps::record, rec);
        // Counts the sound each accepted change plays.
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        // Four choice texts, 0x500 to 0x503, one per choice value.
        for (std::uint32_t v = 0; v < 4; ++v) put_u32(0x800F6490 + 4 * v, 0x500 + v);
    }
    // Sends one message straight to handler f and returns its v0.
    std::uint32_t handle(MipsFunction f, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call(f, {obj, msg, a2, 0});
        return v0();
    }
    // The choice is split into a low bit and a high byte: 2 is stored as 0 and 1, and 3 as 1 and
    // 1.
    void set_choice(std::uint32_t v) {
        put_u8(rec + ps::choice_lo, static_cast<std::uint8_t>(v & 1));
        put_u8(rec + ps::choice_hi, static_cast<std::uint8_t>(v >> 1));
    }
    // Rebuilds the value as the low byte plus twice the high byte.
    std::uint32_t choice() { return u8_at(rec + ps::choice_lo) + 2u * u8_at(rec + ps::choice_hi); }
    bool shown(std::uint32_t obj) { return (u32_at(obj + ob::state) & ob::state_visible) != 0; }

    int sounds = 0;
};

TEST_F(PortOptionItemsTest, TheFourWayChoiceWrapsRoundBothWays) {
    // Message 23 steps up and 22 steps down, wrapping 3 to 0 and 0 to 3. Each step returns 0 and
    // plays one sound.
    const struct { std::uint32_t from, msg, to; } cases[] = {{3, 23, 0}, {0, 22, 3}, {1, 23, 2}, {2, 22, 1}};
    const std::uint32_t obj = make(0);
    for (const auto& c : cases) {
        set_choice(c.from);
        sounds = 0;
        EXPECT_EQ(handle(game::scr_portset_choice_handler, obj, c.msg), 0u);
        EXPECT_EQ(choice(), c.to) << c.from << " by " << c.msg;
        EXPECT_EQ(sounds, 1);
    }
    set_choice(2);
    handle(game::scr_portset_choice_text, obj, 6);
    // Choice 2 picks the third table text, 0x502.
    EXPECT_EQ(u32_at(obj + ob::text2), 0x502u);
    handle(game::scr_portset_choice_image, obj, 6);
    // The image is 3362 plus the choice: 3364 for 2 and 3363 for 1.
    EXPECT_EQ(u16_at(obj + ob::image), 3364u);
    set_choice(1);
    handle(game::scr_portset_choice_image, obj, 6);
    EXPECT_EQ(u16_at(obj + ob::image), 3363u);
}

TEST_F(PortOptionItemsTest, WithoutASelectedRecordTheItemsHideTheirTextsAndChangeNothing) {
    put_u32(ps::record, 0);
    const std::uint32_t obj = make(0);
    put_u16(obj + ob::image, 77);
    for (MipsFunction f : {game::scr_portset_choice_text, game::scr_portset_toggle_a_text,
                           game::scr_portset_toggle_b_text, game::scr_portset_toggle_c_text}) {
        // Visible is set again before each handler, so each one's hiding is checked on its own.
        put_u32(obj + ob::state, u32_at(obj + ob::state) | ob::state_visible);
        handle(f, obj, 6);
        EXPECT_FALSE(shown(obj));
        // Hidden but still alive.
        EXPECT_NE(u32_at(obj + ob::state) & ob::state_alive, 0u);
    }
    handle(game::scr_portset_choice_image, obj, 6);
    // Without a record the image is cleared to 0.
    EXPECT_EQ(u16_at(obj + ob::image), 0u);
    // Edits with message 23 play no sound without a record, which the sound count of 0 below
    // checks.
    for (MipsFunction f : {game::scr_portset_choice_handler, game::scr_portset_toggle_a_handler}) handle(f, obj, 23);
    // The level's steps and bar too: a record address of 0 is never read or written through
    // (the test's memory has nothing at the record's offsets from 0).
    const std::uint32_t level = ret(game::ui_obj_create_handler, {0, level_handler, 0});
    handle(game::scr_portset_level_handler, level, 28);
    handle(game::scr_portset_level_handler, level, 27);
    handle(game::scr_portset_level_bar_handler, obj, 2);
    handle(game::scr_portset_level_bar_handler, obj, 6);
    EXPECT_EQ(sounds, 0);
}

TEST_F(PortOptionItemsTest, EachToggleFlipsItsOwnByteInBothDirections) {
    const struct {
        MipsFunction edit, text;
        std::uint32_t field;
    } toggles[] = {{game::scr_portset_toggle_a_handler, game::scr_portset_toggle_a_text, ps::toggle_a},
                   {game::scr_portset_toggle_b_handler, game::scr_portset_toggle_b_text, ps::toggle_b},
                   {game::scr_portset_toggle_c_handler, game::scr_portset_toggle_c_text, ps::toggle_c}};
    const std::uint32_t obj = make(0);
    for (const auto& t : toggles) {
        // The toggle fields are bytes 4 to 6 of the record. All three are zeroed so that a write
        // to the wrong byte would show.
        for (std::uint32_t f = 4; f <= 6; ++f) put_u8(rec + f, 0);
        // From 0, message 22 sets 1 and the text becomes 0x800F35A4. Message 23 then sets 0 and
        // the text becomes 0x800F35A8.
        handle(t.edit, obj, 22);
        EXPECT_EQ(u8_at(rec + t.field), 1u);
        for (std::uint32_t f = 4; f <= 6; ++f) {
            if (f == t.field) continue;
            EXPECT_EQ(u8_at(rec + f), 0u);
        }
        handle(t.text, obj, 6);
        EXPECT_EQ(u32_at(obj + ob::text2), 0x800F35A4u);
        handle(t.edit, obj, 23);
        EXPECT_EQ(u8_at(rec + t.field), 0u);
        handle(t.text, obj, 6);
        EXPECT_EQ(u32_at(obj + ob::text2), 0x800F35A8u);
        handle(t.edit, obj, 6);
        EXPECT_EQ(u8_at(rec + t.field), 0u) << "only the direction messages toggle";
    }
    // Two sounds per toggle, one for each direction message.
    EXPECT_EQ(sounds, 6);
}

TEST_F(PortOptionItemsTest, TheLevelStopsAtZeroAndTwentyWithoutASoundAtTheEnds) {
    const struct {
        std::uint32_t from, msg, to;
        int sound;
    } cases[] = {{20, 28, 20, 0}, {19, 28, 20, 1}, {0, 27, 0, 0}, {1, 27, 0, 1}, {10, 27, 9, 1}, {10, 28, 11, 1}};
    const std::uint32_t level = ret(game::ui_obj_create_handler, {0, level_handler, 0});
    for (const auto& c : cases) {
        put_u8(rec + ps::level, static_cast<std::uint8_t>(c.from));
        sounds = 0;
        handle(game::scr_portset_level_handler, level, c.msg);
        EXPECT_EQ(u8_at(rec + ps::level), c.to) << c.from << " by " << c.msg;
        EXPECT_EQ(sounds, c.sound) << c.from << " by " << c.msg;
    }
}

TEST_F(PortOptionItemsTest, HoldingBothRepeatGroupsSendsBothStepsEachRepeat) {
    // Active buttons are reported for both repeat groups at once.
    fake(game::ui_active_buttons, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x40101 | 0x20202); });
    const std::uint32_t level = ret(game::ui_obj_create_handler, {0, level_handler, 0});
    put_u8(rec + ps::level, 10);
    const std::uint32_t pair = u32_at(level + ob::local_data);
    // The item's local pair is preset to 0.1 and 1.0 to put the repeat in its armed state before a
    // frame of 0.2 is sent.
    put_f32(pair, 0.1f);  // armed
    put_f32(pair + 4, 1.0f);
    put_f32(frame_time, 0.2f);
    handle(game::scr_portset_level_handler, level, 5, frame_time);
    EXPECT_EQ(sounds, 2) << "one step down and one up";
    // The down step and the up step cancel, leaving the level at 10.
    EXPECT_EQ(u8_at(rec + ps::level), 10u);
}

TEST_F(PortOptionItemsTest, TheLevelBarShrinksWithTheLevelAndNamesTheEnds) {
    // The three cases below fit width = 10.0 - 0.5 * level: level 4 gives 10 - 2 = 8, and level 20
    // gives 0.
    put_f32(0x800F66E8, 10.0f);
    put_f32(0x800F66E4, 0.5f);
    const std::uint32_t obj = make(0);
    // Message 2 builds the panel under link_a4 and the bar under the panel's own link_a4.
    handle(game::scr_portset_level_bar_handler, obj, 2);
    const std::uint32_t panel = u32_at(obj + ob::link_a4);
    ASSERT_NE(panel, 0u);
    const std::uint32_t bar = u32_at(panel + ob::link_a4);
    ASSERT_NE(bar, 0u);
    // The end label is the descendant with id 16.
    const std::uint32_t text = ret(game::ui_obj_find_descendant, {obj, 16});
    ASSERT_NE(text, 0u);
    const struct {
        std::uint32_t level;
        float w;
        std::uint32_t text;
    } cases[] = {{0, 10.0f, 0x800F35C4}, {4, 8.0f, 0}, {20, 0.0f, 0x800F35C0}};
    for (const auto& c : cases) {
        put_u8(rec + ps::level, static_cast<std::uint8_t>(c.level));
        handle(game::scr_portset_level_bar_handler, obj, 6);
        EXPECT_EQ(f32_at(bar + ob::rel_w), c.w) << c.level;
        EXPECT_EQ(shown(bar), c.w > 0.0f) << c.level;
        EXPECT_EQ(u32_at(text + ob::text2), c.text) << c.level;
    }
}

TEST_F(PortOptionItemsTest, TheDecorationFadesInWhileItemTenHasTheFocus) {
    // 0.5 is the opacity limit the fade is held at.
    put_f32(0x800F6668, 0.5f);
    const std::uint32_t root = make(1);
    const std::uint32_t deco = make(2);
    const std::uint32_t item = make(10);
    const std::uint32_t other = make(11);
    attach(root, deco);
    attach(root, item);
    attach(root, other);
    // Message 2 sets the decoration up before any draw or frame message.
    handle(game::scr_portset_fade_handler, deco, 2);
    EXPECT_EQ(handle(game::scr_portset_fade_handler, deco, 7), 1u) << "not drawn while invisible";
    call(game::ui_focus_child, {root, item});
    put_f32(frame_time, 0.1f);
    // One 0.1 frame with item 10 focused raises the opacity from 0 to 0.2.
    handle(game::scr_portset_fade_handler, deco, 5, frame_time);
    EXPECT_FLOAT_EQ(f32_at(deco + ob::opacity), 0.2f);
    EXPECT_EQ(handle(game::scr_portset_fade_handler, deco, 7), 0u);
    for (int i = 0; i < 5; ++i) handle(game::scr_portset_fade_handler, deco, 5, frame_time);
    EXPECT_EQ(f32_at(deco + ob::opacity), 0.5f) << "held at the limit";
    // Focus moves to item 11, and five more frames bring the opacity down to 0.
    call(game::ui_focus_child, {root, other});
    for (int i = 0; i < 5; ++i) handle(game::scr_portset_fade_handler, deco, 5, frame_time);
    EXPECT_EQ(f32_at(deco + ob::opacity), 0.0f);
}

}  // namespace
}  // namespace port_option_items_test
