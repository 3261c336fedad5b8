// The popup kind and the two-choice box: creation, the fade in on activation, the close
// request that fades out while swallowing buttons and lets the second request through, the
// close delay, and the choice box's lines, focus and routine.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace popup_box_test {
namespace {

// Tests the popup kind and the two-choice box by running the game routines against fakes that hand
// out fixed-size records and log every attach, focus, close request and default-handler call.
// SetUp seeds the three floats the routines read and installs the fakes. handle pushes one message
// straight into the popup handler and returns the handled flag it passed on. tick stores a time
// step and sends it as message 5. The fade tests therefore send activation, message 2, before any
// tick.
constexpr std::uint32_t records = 0x80400000;
// Created records lie this far apart, so the n-th record handed out (counting from 0) sits at
// records + 0x110 * n; the third, for example, is at 0x80400220.
constexpr std::uint32_t stride = 0x110;
// Messages 5 and 31 carry a pointer to a float rather than the float itself, so tick and the delay
// tests write their value into one of these two words and pass its address.
constexpr std::uint32_t elapsed = 0x80380000;
constexpr std::uint32_t delay_at = 0x80380010;
// The popup is created with this handler address, and handle calls the same address directly.
constexpr std::uint32_t popup_handler = 0x0041CEE4;

namespace field {
constexpr std::uint32_t timer = 0x0C, style = 0x10, routine = 0x1C, rel_w = 0x30, rel_h = 0x34, text2 = 0x38,
                        text_style = 0x40, text_scale_x = 0x44, box_alpha = 0x67, opacity = 0x68, cursor = 0xA8,
                        first_child = 0xF4;
}

std::int64_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// One logged call of ui_default_handler, with its four arguments in call order: object, handled
// flag, sound flag, message.
struct DefaultCall {
    std::uint32_t obj, handled, sound, msg;
    bool operator==(const DefaultCall&) const = default;
};

class PopupBoxTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // 0.6 comes back as the box's rel_w and rel_h, 0.25 as the close timer and 0.8 as the
        // second line's x text scale, so the tests can tell these values came from these words.
        put_f32(0x800F5744, 0.6f);
        put_f32(0x800F57D8, 0.25f);
        put_f32(0x800F5740, 0.8f);
        // One fake serves all three creation routines, so records come out in creation order
        // whatever the kind, and each is logged with its second argument, the handler.
        auto next_record = [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t obj = records + stride * made++;
            created.emplace_back(obj, vexo::arg_u32(c, 1));
            vexo::return_s32(c, static_cast<std::int32_t>(obj));
        };
        fake(game::ui_obj_create_handler0, next_record);
        fake(game::ui_obj_new, next_record);
        fake(game::ui_cursor_box_create, next_record);
        fake(game::ui_obj_attach, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t parent = vexo::arg_u32(c, 0), child = vexo::arg_u32(c, 1);
            attached.emplace_back(parent, child);
            // Only the first attach to a parent records a first child, so later children such as
            // the cursor leave the panel as first_child.
            if (u32_at(parent + field::first_child) == 0) put_u32(parent + field::first_child, child);
        });
        fake(game::ui_handler_common_c, [this](std::uint8_t*, MipsContext* c) { common_c.push_back(vexo::arg_u32(c, 0)); });
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) { closes.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            defaults.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            // The answer is the handled flag plus 100, so handle can recover a flag of 0 or 1 by
            // subtracting 100; a passed-on 1 comes back as 101.
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)) + 100);
        });
        fake(game::ui_focus, [this](std::uint8_t*, MipsContext* c) {
            focused.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        });
    }

    // The message through the popup's handler; v0 what the default handler answered.
    std::uint32_t handle(std::uint32_t box, std::uint32_t msg, std::uint32_t param = 0) {
        call_at(popup_handler, {box, msg, param, 0});
        // Every message the tests send must reach the default handler for the same box and message
        // with sound flag 0; a swallowed message still gets there and shows only as handled 1.
        EXPECT_EQ(defaults.back().obj, box);
        EXPECT_EQ(defaults.back().msg, msg);
        EXPECT_EQ(defaults.back().sound, 0u);
        return v0() - 100;  // the handled flag the popup passed on
    }
    void tick(std::uint32_t box, float dt) {
        put_f32(elapsed, dt);
        handle(box, 5, elapsed);
    }

    // Counts every record handed out by any creation fake and is never reset, so addresses keep
    // rising across loop iterations even when created is cleared.
    std::uint32_t made = 0;
    // created holds (record, handler), attached holds (parent, child) and focused holds the two
    // arguments of each ui_focus call.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> created, attached, focused;
    std::vector<std::uint32_t> common_c, closes;
    std::vector<DefaultCall> defaults;
};

TEST_F(PopupBoxTest, APopupIsATranslucentBoxWithAnInnerPanel) {
    for (std::uint32_t flag : {0u, 1u}) {
        created.clear();
        call(game::ui_popup_create, {flag});
        const std::uint32_t box = v0();
        ASSERT_EQ(created.size(), 2u);
        EXPECT_EQ(created[0], std::make_pair(box, popup_handler));
        const std::uint32_t panel = created[1].first;
        EXPECT_EQ(attached.back(), std::make_pair(box, panel));
        // The flag adds only bit 0x800000 to the style: 0x84800000 when it is nonzero, 0x84000000
        // when it is zero.
        EXPECT_EQ(u32_at(box + field::style), flag != 0 ? 0x84800000u : 0x84000000u);
        EXPECT_EQ(u32_at(box + field::text_style), 5u);
        EXPECT_EQ(u8_at(box + field::box_alpha), 0x3F);
        EXPECT_FLOAT_EQ(f32_at(box + field::rel_w), 0.6f);
        EXPECT_FLOAT_EQ(f32_at(box + field::rel_h), 0.6f);
        EXPECT_EQ(u8_at(panel + field::box_alpha), 0x7F);
        EXPECT_EQ(u32_at(panel + field::style), 0x80402u);
    }
}

TEST_F(PopupBoxTest, APopupFadesInOnActivationWithACursorOfItsOwn) {
    call(game::ui_popup_create, {0});
    const std::uint32_t box = v0();
    // Activation passes the flag through as 0, calls ui_handler_common_c once with the box and
    // creates one more record, the cursor, which is attached to the box and stored in its cursor
    // field.
    EXPECT_EQ(handle(box, 2), 0u);
    EXPECT_EQ(common_c, std::vector<std::uint32_t>{box});
    const std::uint32_t cursor = created.back().first;
    EXPECT_EQ(attached.back(), std::make_pair(box, cursor));
    EXPECT_EQ(u32_at(box + field::cursor), cursor);
    // A step of 0.1 leaves the fade partway. A further 0.5 ends it at exactly 1.0, so opacity
    // stops at 1 instead of running past it.
    tick(box, 0.1f);
    const float half = f32_at(box + field::opacity);
    EXPECT_GT(half, 0.01f);
    EXPECT_LT(half, 1.0f);
    tick(box, 0.5f);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 1.0f) << "in over 0.5";
}

TEST_F(PopupBoxTest, TheFirstCloseRequestFadesOutSwallowingButtonsAndTheSecondGoesThrough) {
    call(game::ui_popup_create, {0});
    const std::uint32_t box = v0();
    handle(box, 2);
    // A full second opens the box completely, so the button and close checks below start from the
    // open state.
    tick(box, 1.0f);
    EXPECT_EQ(handle(box, 8), 0u) << "buttons pass while open";
    EXPECT_EQ(handle(box, 3), 1u) << "the first request is kept from the default handling";
    // The fade-out time comes from the 0.25 seeded in SetUp.
    EXPECT_FLOAT_EQ(f32_at(box + field::timer), 0.25f);
    EXPECT_EQ(handle(box, 8), 1u) << "buttons are swallowed while closing";
    put_f32(delay_at, 9.0f);
    handle(box, 31, delay_at);
    EXPECT_FLOAT_EQ(f32_at(box + field::timer), 0.25f) << "a close delay after the request changes nothing";
    // 0.05 of the 0.25 leaves the box partly faded. The next 0.25 takes the total to 0.3, and
    // opacity stops at 0 rather than going negative.
    tick(box, 0.05f);
    const float fading = f32_at(box + field::opacity);
    EXPECT_LT(fading, 1.0f);
    EXPECT_GT(fading, 0.0f);
    tick(box, 0.25f);
    EXPECT_FLOAT_EQ(f32_at(box + field::opacity), 0.0f);
    EXPECT_TRUE(closes.empty());
    // Message 12 is what makes the popup send its own close request through obj_send_message3; the
    // ticks alone sent none.
    handle(box, 12);
    EXPECT_EQ(closes, std::vector<std::uint32_t>{box}) << "the timer sends the second request";
    EXPECT_EQ(handle(box, 3), 0u) << "the second request reaches the default handling, which removes the popup";
}

TEST_F(PopupBoxTest, ACloseDelaySetsTheTimerBeforeTheRequest) {
    call(game::ui_popup_create, {0});
    const std::uint32_t box = v0();
    put_f32(delay_at, 3.5f);
    // Before any close request, message 31 is passed on with handled 0 and copies the pointed-at
    // delay into the timer.
    EXPECT_EQ(handle(box, 31, delay_at), 0u);
    EXPECT_FLOAT_EQ(f32_at(box + field::timer), 3.5f);
}

TEST_F(PopupBoxTest, AChoiceBoxHasTitleSecondLineAndTwoChoicesWithTheAskedFocus) {
    // Arbitrary distinct values: a and b become the two choices' routines, and routine the box's
    // routine.
    constexpr std::uint32_t title = 0x80390000, a = 0x00540000, b = 0x00540100, routine = 0x00540200;
    struct Case {
        std::int64_t first_focused;
        std::uint32_t routine, expected_routine;
        std::size_t focused_choice;  // 0 the first, 1 the second
    };
    // A nonzero first_focused focuses the first choice and zero the second. A routine of 0 makes
    // the box fall back to b, the second choice's routine.
    for (const Case& k : {Case{1, routine, routine, 0}, Case{0, routine, routine, 1}, Case{0, 0, b, 1}}) {
        created.clear();
        focused.clear();
        call(game::ui_choice_box_create, {title, k.first_focused, a, b, k.routine});
        const std::uint32_t box = v0();
        // Order matters, because the records are taken by index: box, panel, title line, second
        // line, first choice, second choice.
        ASSERT_EQ(created.size(), 6u);  // box, panel, two lines, two choices
        const std::uint32_t panel = created[1].first, line1 = created[2].first, line2 = created[3].first,
                            choice1 = created[4].first, choice2 = created[5].first;
        EXPECT_EQ(u32_at(line1 + field::text2), title);
        // The second line and both choice texts come from fixed data addresses, not from
        // arguments.
        EXPECT_EQ(u32_at(line2 + field::text2), 0x800F35A0u);
        EXPECT_FLOAT_EQ(f32_at(line2 + field::text_scale_x), 0.8f);
        EXPECT_EQ(u32_at(choice1 + field::text2), 0x800F35A4u);
        EXPECT_EQ(u32_at(choice1 + field::routine), a);
        EXPECT_EQ(u32_at(choice2 + field::text2), 0x800F35A8u);
        EXPECT_EQ(u32_at(choice2 + field::routine), b);
        // Exactly one focus call is expected: the panel, with the chosen choice.
        EXPECT_EQ(focused, (decltype(focused){{panel, k.focused_choice == 0 ? choice1 : choice2}}));
        EXPECT_EQ(u32_at(box + field::routine), k.expected_routine);
        // Besides the popup style with its flag bit, the box carries 0x1020001, the bits
        // ui_add_child_b sets on a popup in the routines tests, and 0x21800000.
        EXPECT_EQ(u32_at(box + field::style), 0x84800000u | 0x1020001u | 0x21800000u);
    }
}

}  // namespace
}  // namespace popup_box_test
