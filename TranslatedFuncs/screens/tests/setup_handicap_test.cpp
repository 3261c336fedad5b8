// The handicap of a player panel: the slider's steps and bounds, its bar, the row's number and
// box, and the page handing left and right to its slider.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "vexo/native_args.hpp"

namespace setup_handicap_test {
namespace {

namespace ss = game::setup_slots;
namespace ob = game::uiobj;
namespace rec = game::player_slot;

// The slider, row and page of a panel's handicap are tested by creating them under panel 3 and
// calling their handlers directly. The handicap is the signed percent byte in contestant 3's
// record. Sounds are counted, each drawn border records its colour argument, and the side-record
// lookup returns side_colour plus the index, so a drawn box shows which group was looked up. The
// fixture also stores a width per unit of 0.5 and a "%d" format for the row's number.
constexpr std::uint32_t slider_handler = 0x0042432C;
constexpr std::uint32_t row_handler = 0x004246A8;
constexpr std::uint32_t page_handler = 0x00426364;
// A base address only; the fake lookup adds the group index to it, so a box drawn with side_colour
// + 7 means group 7 was asked for.
constexpr std::uint32_t side_colour = 0x80331000;

class SetupHandicapTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        fake(game::gfx2d_draw_border, [this](std::uint8_t*, MipsContext* c) { boxes.push_back(vexo::arg_u32(c, 1)); });
        fake(game::find_record8, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(side_colour + vexo::arg_u32(c, 0)));
        });
        put_f32(0x800F5F14, 0.5f);  // width per unit
        const char format[] = "%d";
        // sizeof includes the terminating zero, so the stored format is terminated.
        for (std::uint32_t i = 0; i < sizeof format; ++i) put_u8(0x800F5F18 + i, static_cast<std::uint8_t>(format[i]));
        contestant(3, {.active = true, .controlled = true, .port = 2});
        bind(3, 2);
        root = panel(3, {});
    }

    std::uint32_t under_panel(std::uint32_t handler, std::uint32_t id = 0) {
        const std::uint32_t obj = ret(game::ui_obj_create_handler, {id, handler, 0});
        attach(root, obj);
        return obj;
    }
    std::uint32_t handle(std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(u32_at(obj + ob::handler), {obj, msg, a2, 0});
        return v0();
    }
    void set_handicap(std::int32_t h) { put_u8(rec::record(3) + rec::percent_adjust, static_cast<std::uint8_t>(h)); }
    // The read goes through int8_t so that negative handicaps come back negative.
    std::int32_t handicap() { return static_cast<std::int8_t>(u8_at(rec::record(3) + rec::percent_adjust)); }
    std::string text_of(std::uint32_t obj) {
        std::string s;
        // A null text pointer or an immediate zero byte both give an empty string, which the zero
        // case depends on.
        for (std::uint32_t a = ret(game::obj_field_3c, {obj}); a != 0 && u8_at(a) != 0; ++a)
            s += static_cast<char>(u8_at(a));
        return s;
    }

    std::uint32_t root = 0;
    int sounds = 0;
    std::vector<std::uint32_t> boxes;
};

TEST_F(SetupHandicapTest, StepsOfTenStayWithinNinetyAndSoundOnlyOnAChange) {
    struct Case {
        std::int32_t from;
        std::uint32_t msg;
        std::int32_t to;
        int sound;
    };
    // Steps are ten, clamped to -90 and 90, and there is a sound only when the value changes. 90
    // up stays 90 in silence; 85 up clamps to 90 with a sound. Odd values are not snapped to tens:
    // -79 down gives -89 and 5 down gives -5.
    const Case cases[] = {
        {90, 27, 90, 0},   {-90, 28, -90, 0}, {85, 27, 90, 1}, {-85, 28, -90, 1}, {0, 27, 10, 1},
        {-80, 28, -90, 1}, {-79, 28, -89, 1}, {80, 27, 90, 1}, {5, 28, -5, 1},
    };
    // One slider serves every case because each case resets the handicap before its message.
    const std::uint32_t slider = under_panel(slider_handler, 48);
    for (const Case& c : cases) {
        set_handicap(c.from);
        sounds = 0;
        handle(slider, c.msg);
        EXPECT_EQ(handicap(), c.to) << c.from << " by " << c.msg;
        EXPECT_EQ(sounds, c.sound) << c.from << " by " << c.msg;
    }
    // Left and right become the steps down and up.
    set_handicap(0);
    // Message 22 steps down like 28, and 23 steps up like 27.
    handle(slider, 22);
    EXPECT_EQ(handicap(), -10);
    handle(slider, 23);
    handle(slider, 23);
    EXPECT_EQ(handicap(), 10);
}

TEST_F(SetupHandicapTest, TheBarsMiddlePieceGrowsWithTheHandicapAndHidesAtTheBottom) {
    const std::uint32_t slider = under_panel(slider_handler, 48);
    call(game::obj_send_message, {slider, 2, 0, 0});
    const std::uint32_t bar = u32_at(slider + ob::link_a4);
    ASSERT_NE(bar, 0u);
    const std::uint32_t middle = u32_at(bar + ob::link_a4);
    ASSERT_NE(middle, 0u);
    // The middle piece's width is (h + 90) × 0.5, so -80 gives 5, 0 gives 45 and 90 gives 90. The
    // last case goes back to -90 to check that the piece hides again after it was visible.
    const struct {
        std::int32_t h;
        float w;
    } cases[] = {{-90, 0.0f}, {-80, 5.0f}, {0, 45.0f}, {90, 90.0f}, {-90, 0.0f}};
    for (const auto& c : cases) {
        set_handicap(c.h);
        handle(slider, 6);
        EXPECT_EQ(f32_at(middle + ob::rel_w), c.w) << c.h;
        // The visible bit must be set exactly when the width is above zero.
        EXPECT_EQ((u32_at(middle + ob::state) & ob::state_visible) != 0, c.w > 0.0f) << c.h;
    }
}

TEST_F(SetupHandicapTest, TheRowShowsTheHandicapInTensAndNothingForZero) {
    const std::uint32_t row = under_panel(row_handler);
    call(game::obj_send_message, {row, 2, 0, 0});
    const std::uint32_t text = find(row, 29);
    ASSERT_NE(text, 0u);
    EXPECT_NE(find(row, 48), 0u) << "the row holds a slider";
    // The number is the handicap over ten, cut toward zero, so -15 shows "-1". Only an exact zero
    // shows nothing: 5 gives 0, yet it is printed as "0".
    const struct {
        std::int32_t h;
        const char* shown;
    } cases[] = {{30, "3"}, {0, ""}, {-30, "-3"}, {-15, "-1"}, {90, "9"}, {-90, "-9"}, {5, "0"}};
    for (const auto& c : cases) {
        set_handicap(c.h);
        handle(row, 6);
        EXPECT_EQ(text_of(text), c.shown) << c.h;
    }
}

TEST_F(SetupHandicapTest, TheRowDrawsItsBoxInTheSideColourOnlyForAnActiveRecord) {
    const std::uint32_t row = under_panel(row_handler);
    // The second group byte chooses the colour of the row's box.
    put_u8(rec::record(3) + rec::second_group, 7);
    EXPECT_EQ(handle(row, 7), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], side_colour + 7);
    // An empty Contestant frees the record; message 7 still returns 1 but draws no box.
    contestant(3, {});
    EXPECT_EQ(handle(row, 7), 1u);
    EXPECT_EQ(boxes.size(), 1u) << "nothing at all for a free record";
}

TEST_F(SetupHandicapTest, ThePageKeepsTheFocusAndHandsLeftAndRightToItsSlider) {
    // The page gets id 32, with child 33 attached before activation; message 2 then creates slider
    // 48 inside child 33.
    const std::uint32_t page = under_panel(page_handler, 32);
    attach(page, make(33));
    call(game::obj_send_message, {page, 2, 0, 0});
    ASSERT_NE(find(page, 48), 0u);
    EXPECT_EQ(u32_at(find(page, 48) + ob::parent), find(page, 33));
    // Messages 20 and 21 are swallowed with 1. Messages 22 and 23 return 0 after the slider has
    // changed the handicap, so left and right reach it.
    EXPECT_EQ(handle(page, 20), 1u);
    EXPECT_EQ(handle(page, 21), 1u);
    set_handicap(0);
    EXPECT_EQ(handle(page, 23), 0u);
    EXPECT_EQ(handicap(), 10);
    EXPECT_EQ(handle(page, 22), 0u);
    EXPECT_EQ(handicap(), 0);
}

}  // namespace
}  // namespace setup_handicap_test
