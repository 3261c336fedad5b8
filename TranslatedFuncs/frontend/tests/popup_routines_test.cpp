// The small screen routines: rows of numbered children, the key-value lookup, the popup's
// panel, its text and choice lines, its alpha scaling and its opening as a screen or a child.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace popup_routines_test {
namespace {

// Tests small screen routines: a row of numbered children, a key-value lookup, finding a popup's
// panel, adding text and choice lines, scaling the two box alphas, opening a popup, and sending
// its close delay. record() and the creation fakes share one counter, so hand-built objects and
// routine-made ones never overlap. The attach fake writes the parent into the child's parent
// field, which lets ui_popup_open tell a child from a top-level popup. The message fake logs
// message 31 by the float its parameter points at.
constexpr std::uint32_t records = 0x80400000;
constexpr std::uint32_t stride = 0x110;
// Returned by the lookup for a matched entry whose value is zero.
constexpr std::uint32_t default_text = 0x800F30E0;

namespace field {
constexpr std::uint32_t id = 0x00, age = 0x08, style = 0x10, routine = 0x1C, routine_arg = 0x20, rel_y = 0x2C,
                        text2 = 0x38, text = 0x3C, text_style = 0x40, colour = 0x50, box_alpha = 0x67, parent = 0xEC,
                        first_child = 0xF4;
}

std::int64_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// One logged obj_send_message. For message 31, param is stored as 0 and value holds the pointed-at
// float, so comparisons do not depend on where the caller kept the float. For other messages value
// is 0.
struct Sent {
    std::uint32_t obj, msg, param;
    float value;  // the float the param points at, for message 31
    bool operator==(const Sent&) const = default;
};

class PopupRoutinesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        auto next_record = [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t obj = records + stride * made++;
            // Logs the record with the first two arguments; the child-row test shows these are the
            // id and the handler.
            created.push_back({obj, vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, static_cast<std::int32_t>(obj));
        };
        fake(game::ui_obj_create_handler0, next_record);
        fake(game::ui_obj_new, next_record);
        fake(game::ui_obj_attach, [this](std::uint8_t*, MipsContext* c) {
            attached.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
            put_u32(vexo::arg_u32(c, 1) + field::parent, vexo::arg_u32(c, 0));
        });
        fake(game::ui_obj_set_words_54, [this](std::uint8_t*, MipsContext* c) {
            // Logged as (object, image, frame), with the third argument reinterpreted as a float.
            images.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), std::bit_cast<float>(vexo::arg_u32(c, 2))});
        });
        fake(game::obj_send_message, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t msg = vexo::arg_u32(c, 1);
            sent.push_back({vexo::arg_u32(c, 0), msg, msg == 31 ? 0u : vexo::arg_u32(c, 2),
                            msg == 31 ? f32_at(vexo::arg_u32(c, 2)) : 0.0f});
            vexo::return_s32(c, 0);
        });
        fake(game::ui_push_screen, [this](std::uint8_t*, MipsContext* c) {
            pushed.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
    }

    // Hands out the next record without any routine, bumping the same counter the creation fakes
    // use.
    std::uint32_t record() { return records + stride * made++; }

    struct Image {
        std::uint32_t obj, image;
        float frame;
        bool operator==(const Image&) const = default;
    };
    std::uint32_t made = 0;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> created, pushed;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> attached;
    std::vector<Image> images;
    std::vector<Sent> sent;
};

TEST_F(PopupRoutinesTest, AChildRowNumbersItsChildrenAndStepsTheirFrames) {
    constexpr std::uint32_t handler = 0x00520000;
    struct Case {
        std::uint32_t first_id, image;
        std::int32_t frame;
        std::vector<std::uint32_t> ids;
        std::vector<float> frames;
    };
    // Id 5, image 9 and frame 2 give ids 5, 6, 7 and frames 2, 3, 4. A first id of 0 gives every
    // child id 0. An image of 0 keeps every frame at 2.
    for (const Case& k : {Case{5, 9, 2, {5, 6, 7}, {2, 3, 4}}, Case{0, 9, 2, {0, 0, 0}, {2, 3, 4}},
                          Case{5, 0, 2, {5, 6, 7}, {2, 2, 2}}}) {
        const std::uint32_t parent = record();
        created.clear();
        attached.clear();
        images.clear();
        // Arguments: parent, child count 3, style bits 0x40 to set on each child, first id,
        // handler, image, start frame.
        call(game::ui_create_child_row, {parent, 3, 0x40, k.first_id, handler, k.image, k.frame});
        ASSERT_EQ(created.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t child = std::get<0>(created[i]);
            EXPECT_EQ(std::get<1>(created[i]), k.ids[i]);
            EXPECT_EQ(std::get<2>(created[i]), handler);
            EXPECT_EQ(attached[i], std::make_pair(parent, child));
            EXPECT_EQ(images[i], (Image{child, k.image, k.frames[i]}));
            EXPECT_EQ(u32_at(child + field::id), k.ids[i]);
            // Only the requested bit is checked, as the child may carry others.
            EXPECT_EQ(u32_at(child + field::style) & 0x40, 0x40u);
        }
    }
    created.clear();
    call(game::ui_create_child_row, {0, 3, 0, 1, handler, 9, 0});
    EXPECT_TRUE(created.empty()) << "no parent, no row";
}

TEST_F(PopupRoutinesTest, TheLookupFindsTheFirstEntryAndGivesTheDefaultTextForAValueOfZero) {
    constexpr std::uint32_t list = 0x80350000;
    // Eight-byte entries of key then value. Key 3 appears twice, and a key of 0 ends the list, so
    // key 9 after it is never reached.
    const std::uint32_t entries[][2] = {{3, 0x80361000}, {7, 0}, {3, 0x80362000}, {0, 0x80363000}, {9, 0x80364000}};
    for (std::uint32_t i = 0; i < 5; ++i) {
        put_u32(list + 8 * i, entries[i][0]);
        put_u32(list + 8 * i + 4, entries[i][1]);
    }
    struct Case {
        std::uint32_t list, key, value;
    };
    // Cases: 3 gives the first of its two entries. 7 matches a value of 0 and gives default_text.
    // 9 lies past the zero key and gives 0. 4 is absent and gives 0. A null list gives 0.
    for (const Case& k : {Case{list, 3, 0x80361000}, Case{list, 7, default_text}, Case{list, 9, 0},
                          Case{list, 4, 0}, Case{0, 3, 0}}) {
        call(game::ui_lookup_pair, {k.list, k.key});
        EXPECT_EQ(v0(), k.value) << "key " << k.key;
    }
}

TEST_F(PopupRoutinesTest, ThePanelIsAFirstChildWithoutTexts) {
    const std::uint32_t bare = record();
    const std::uint32_t popup = record(), panel = record();
    put_u32(popup + field::first_child, panel);
    const std::uint32_t texted = record(), line = record();
    put_u32(texted + field::first_child, line);
    put_u32(line + field::text, 0x80370000);
    const std::uint32_t texted2 = record(), line2 = record();
    put_u32(texted2 + field::first_child, line2);
    put_u32(line2 + field::text2, 0x80370000);
    // Only a first child with both text and text2 zero counts as the panel; a textless object with
    // no child, or one whose child has either text, returns itself.
    for (auto [obj, expected] : {std::pair{bare, bare}, std::pair{popup, panel}, std::pair{texted, texted},
                                 std::pair{texted2, texted2}}) {
        call(game::ui_popup_content, {obj});
        EXPECT_EQ(v0(), expected);
    }
}

TEST_F(PopupRoutinesTest, TextAndChoiceLinesGoIntoThePanel) {
    const std::uint32_t popup = record(), panel = record();
    put_u32(popup + field::first_child, panel);
    // These three bytes are copied into the choice's colour below.
    put_bytes(0x801029EC, std::vector<std::uint8_t>{0x11, 0x22, 0x33});

    // The line is attached to the panel, not the popup, and the popup's style is left untouched.
    call(game::ui_add_child_a, {popup, 0x80370000});
    const std::uint32_t text_line = v0();
    EXPECT_EQ(attached.back(), std::make_pair(panel, text_line));
    EXPECT_EQ(u32_at(text_line + field::text2), 0x80370000u);
    EXPECT_EQ(u32_at(text_line + field::text_style), 5u);
    EXPECT_EQ(u32_at(text_line + field::style), 0x12u);
    EXPECT_EQ(u32_at(popup + field::style), 0u);

    // Arguments: popup, text, routine, routine argument.
    call(game::ui_add_child_b, {popup, 0x80371000, 0x00530000, 77});
    const std::uint32_t choice = v0();
    EXPECT_EQ(attached.back(), std::make_pair(panel, choice));
    // Adding a choice also marks the popup with 0x1020001 and the panel with 0x20001.
    EXPECT_EQ(u32_at(popup + field::style), 0x1020001u);
    EXPECT_EQ(u32_at(panel + field::style), 0x20001u);
    EXPECT_EQ(u32_at(choice + field::routine), 0x00530000u);
    EXPECT_EQ(u32_at(choice + field::routine_arg), 77u);
    EXPECT_EQ(u32_at(choice + field::text2), 0x80371000u);
    EXPECT_EQ(u32_at(choice + field::text_style), 5u);
    EXPECT_EQ(u32_at(choice + field::style), 0x8000013u);
    EXPECT_EQ(u8_at(choice + field::colour), 0x11);
    EXPECT_EQ(u8_at(choice + field::colour + 1), 0x22);
    EXPECT_EQ(u8_at(choice + field::colour + 2), 0x33);
}

TEST_F(PopupRoutinesTest, AlphaScalingLimitsAndConvertsBothBoxes) {
    put_f32(0x800F5748, 160.0f);
    put_f32(0x800F574C, 2147483648.0f);
    put_f32(0x800F5750, 255.0f);
    put_f32(0x800F5754, 128.0f);  // a small bias shows the unsigned conversion path
    const std::uint32_t popup = record(), panel = record();
    put_u32(popup + field::first_child, panel);
    put_u8(popup + field::box_alpha, 200);
    put_u8(panel + field::box_alpha, 100);
    // The first factor scales the popup and the second the panel. 200 × 2.0 = 400 is cut to the
    // 160 limit, while 100 × 1.5 = 150 stays under it and goes through the conversion with the 128
    // bias.
    call(game::ui_popup_scale_alpha, {popup, bits(2.0f), bits(1.5f)});
    EXPECT_EQ(u8_at(popup + field::box_alpha), 160) << "limited";
    EXPECT_EQ(u8_at(panel + field::box_alpha), 150 - 128) << "150 at or above the bias: 22 with bit 31";

    // A popup without a panel is scaled twice, the second time from its new alpha.
    const std::uint32_t lone = record();
    put_u8(lone + field::box_alpha, 200);
    // 200 × 0.5 = 100 on the first pass, then 100 × 0.5 = 50 on the second.
    call(game::ui_popup_scale_alpha, {lone, bits(0.5f), bits(0.5f)});
    EXPECT_EQ(u8_at(lone + field::box_alpha), 50);
}

TEST_F(PopupRoutinesTest, APopupWithoutAParentOpensAsAScreenAndOneWithAParentIsActivated) {
    // A nonzero delay below this float is raised to it; 3.0 later passes unchanged.
    put_f32(0x800F575C, 1.0f);
    const std::uint32_t popup = record(), panel = record();
    put_u32(popup + field::first_child, panel);
    // With no parent, the popup is pushed as a screen with 4 and the flag argument 3, and a zero
    // delay sends nothing.
    call(game::ui_popup_open, {popup, 0x3, bits(0.0f)});
    EXPECT_EQ(pushed, (decltype(pushed){{popup, 4, 3}}));
    EXPECT_TRUE(sent.empty()) << "no delay, no message 31";
    EXPECT_EQ(u32_at(panel + field::style), 0x4u) << "a panel at rel_y 0";

    // A parent in the child's parent field is what keeps the screen stack untouched and makes the
    // routine send activation, message 2, followed by the delay.
    const std::uint32_t parent = record(), child = record(), child_panel = record();
    put_u32(child + field::parent, parent);
    put_u32(child + field::first_child, child_panel);
    put_f32(child_panel + field::rel_y, 0.25f);
    pushed.clear();
    call(game::ui_popup_open, {child, 0x1, bits(0.5f)});
    EXPECT_TRUE(pushed.empty()) << "the screen stack is left alone";
    EXPECT_EQ(sent, (std::vector<Sent>{{child, 2, 0, 0.0f}, {child, 31, 0, 1.0f}})) << "the delay raised to 1.0";
    EXPECT_EQ(u32_at(child_panel + field::style), 0u);

    sent.clear();
    call(game::ui_popup_open, {child, 0x1, bits(3.0f)});
    EXPECT_EQ(sent.back(), (Sent{child, 31, 0, 3.0f}));
}

// The routine reads float registers 0 and 2 and sends the larger as message 31. With a NaN in
// register 0, comparisons with NaN are false, so register 2's value, 4.0, is sent.
TEST_F(PopupRoutinesTest, TheCloseDelayRoutineSendsTheLargerOfTheTwoResultFloats) {
    const std::uint32_t obj = record();
    struct Case {
        float a, b, expected;
    };
    const float nan = std::bit_cast<float>(0x7FC00000u);
    for (const Case& k : {Case{2.0f, 1.0f, 2.0f}, Case{1.0f, 2.0f, 2.0f}, Case{nan, 4.0f, 4.0f}}) {
        sent.clear();
        // Set directly in the fixture's context before the call, since the routine takes these
        // floats from the registers rather than from arguments.
        vexo::set_fpr_f32(&ctx, 0, k.a);
        vexo::set_fpr_f32(&ctx, 2, k.b);
        call(game::ui_popup_set_close_delay, {obj});
        EXPECT_EQ(sent, (std::vector<Sent>{{obj, 31, 0, k.expected}}));
    }
    call(game::ui_nothing, {obj, 1, 2, 3});
}

}  // namespace
}  // namespace popup_routines_test
