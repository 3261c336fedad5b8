// The per-port sliders and text panels: the slider's range and fractional steps, the number and
// bar shown for a value, and the panels' lines by the four-way choice.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "libc/print_record.hpp"
#include "screens/port_settings_records.hpp"
#include "vexo/native_args.hpp"

namespace port_sliders_test {
namespace {

namespace ps = game::portset;
namespace ob = game::uiobj;

constexpr std::uint32_t rec = 0x80166090;  // port 2's record

class PortSlidersTest : public object_tree_fixture::ObjectTreeTest {
protected:
    PortSlidersTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_u32(ps::record, rec);
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        fake(game::gfx2d_draw_text, [this](std::uint8_t*, MipsContext* c) {
            drawn.push_back(vexo::arg_u32(c, 0));
            ys.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
        });
        const char digits[] = "0123456789abcdef";
        for (std::uint32_t i = 0; i < sizeof digits; ++i)
            put_u8(game::print::lower_digits + i, static_cast<std::uint8_t>(digits[i]));
        const char format[] = "%d";
        for (std::uint32_t i = 0; i < sizeof format; ++i) put_u8(0x800F6580 + i, static_cast<std::uint8_t>(format[i]));
    }
    std::uint32_t handle(MipsFunction f, std::uint32_t obj, std::uint32_t msg) {
        call(f, {obj, msg, 0, 0});
        return v0();
    }
    std::string text_at(std::uint32_t addr) {
        std::string s;
        for (; addr != 0 && u8_at(addr) != 0; ++addr) s += static_cast<char>(u8_at(addr));
        return s;
    }

    int sounds = 0;
    std::vector<std::uint32_t> drawn;
    std::vector<float> ys;
};

TEST_F(PortSlidersTest, StepsStayWithinTheRangeAndAFractionChangesNothing) {
    const struct {
        float up, down;
        std::uint32_t from, msg, to;
        int sound;
    } cases[] = {
        {4.0f, -4.0f, 248, 27, 248, 0}, {4.0f, -4.0f, 8, 28, 8, 0},     {4.0f, -4.0f, 246, 27, 248, 1},
        {4.0f, -4.0f, 10, 28, 8, 1},    {4.0f, -4.0f, 128, 27, 132, 1}, {0.5f, -0.5f, 100, 27, 100, 0},
        {0.5f, -0.5f, 100, 28, 99, 1},  {4.0f, -4.0f, 250, 28, 246, 1}, {4.0f, -4.0f, 2, 28, 8, 1},
    };
    const std::uint32_t slider = make(19);
    for (const auto& c : cases) {
        put_f32(0x800F657C, c.up);
        put_f32(0x800F6578, c.down);
        put_u8(rec + ps::slider_a, static_cast<std::uint8_t>(c.from));
        sounds = 0;
        handle(game::scr_portset_slider_handler, slider, c.msg);
        EXPECT_EQ(u8_at(rec + ps::slider_a), c.to) << c.from << " by " << c.msg << " step " << c.up;
        EXPECT_EQ(sounds, c.sound) << c.from << " by " << c.msg << " step " << c.up;
    }
    // Id 17 works on the other byte.
    put_f32(0x800F6578, -1.0f);
    put_u8(rec + ps::slider_b, 100);
    handle(game::scr_portset_slider_handler, make(17), 28);
    EXPECT_EQ(u8_at(rec + ps::slider_b), 99u);
}

TEST_F(PortSlidersTest, TheNumberShowsQuartersAroundTheCentreAndZeroEmpty) {
    put_f32(0x800F658C, 0.5f);
    const std::uint32_t shower = make(20);
    handle(game::scr_portset_slider_bar_handler, shower, 2);
    const std::uint32_t bar = u32_at(u32_at(shower + ob::link_a4) + ob::link_a4);
    const std::uint32_t number = ret(game::ui_obj_find_descendant, {shower, 21});
    ASSERT_NE(number, 0u);
    const struct {
        std::uint32_t v;
        const char* shown;
        float w;
    } cases[] = {{124, "-1", 59.5f},  {127, "", 61.0f},    {131, "", 63.0f}, {132, "1", 63.5f},
                 {248, "30", 121.5f}, {255, "30", 121.5f}, {0, "-30", 1.5f}};
    for (const auto& c : cases) {
        put_u8(rec + ps::slider_a, static_cast<std::uint8_t>(c.v));
        handle(game::scr_portset_slider_bar_handler, shower, 6);
        EXPECT_EQ(text_at(u32_at(number + ob::text)), c.shown) << c.v;
        EXPECT_EQ(f32_at(bar + ob::rel_w), c.w) << c.v;
    }
}

TEST_F(PortSlidersTest, TheTextPanelsDrawTheLinesOfTheChoice) {
    const std::uint32_t panel = make(0);
    put_f32(panel + ob::y, 10.0f);
    put_f32(panel + ob::h, 100.0f);
    put_f64(0x800F64A8, 0.1);  // line height
    put_f64(0x800F64B0, 0.05);
    put_f64(0x800F64B8, 0.0);
    put_f64(0x800F64C0, 0.0);
    put_f64(0x800F64C8, 0.0);
    put_u16(rec + ps::choice, 1);
    handle(game::scr_portset_text7_handler, panel, 7);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0x00412818, 0x00412820, 0x00412828, 0x00412890, 0x00412848, 0x00412880,
                                                 0x00412838}));
    ASSERT_EQ(ys.size(), 7u);
    EXPECT_FLOAT_EQ(ys[0], 10.0f);
    EXPECT_FLOAT_EQ(ys[1], 15.0f);
    EXPECT_FLOAT_EQ(ys[2], 25.0f);
    EXPECT_FLOAT_EQ(ys[6], 55.0f);

    drawn.clear();
    put_u16(rec + ps::choice, 257);
    handle(game::scr_portset_text6_handler, panel, 7);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0x0041286C, 0x00412874, 0x00412888, 0x00412850, 0x00412860}));

    drawn.clear();
    put_u16(rec + ps::choice, 2);
    handle(game::scr_portset_text7_handler, panel, 7);
    put_u16(rec + ps::choice, 0);
    put_u32(ps::record, 0);
    handle(game::scr_portset_text6_handler, panel, 7);
    EXPECT_TRUE(drawn.empty()) << "an unknown choice or no record draws nothing";
}

}  // namespace
}  // namespace port_sliders_test
