// The preset record's numeric rows: coarse and fine steps around each threshold, the clamps and
// the change sound, float words stepped by their level, ids outside an adjuster's table, and the
// displays' fill, bar and number text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "libc/print_record.hpp"
#include "screens/tests/settings_screens_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace preset_option_rows_test {
namespace {

namespace gs = game::game_state;
namespace ob = game::uiobj;

constexpr std::uint32_t word(std::uint32_t n) { return gs::state_mode_options + 4 * n; }

constexpr std::uint32_t number_format = 0x800F83F4;
constexpr std::uint32_t label_template = 0x800F3794;
constexpr std::uint32_t none_text = 0x800F3644;

class PresetOptionRowsTest : public settings_screens_fixture::SettingsScreensTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::ui_play_sound_516, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        record(game::obj_send_message, "send", 4);
        record(game::ui_input_repeat_init, "repeat_init", 1);
        record(game::text_measure_pass, "measure", 1);
        fake(game::text_compose, [this](std::uint8_t*, MipsContext* c) {
            composed.push_back({text_at(vexo::arg_u32(c, 0)), text_at(vexo::arg_u32(c, 1))});
        });
        put_text(game::print::lower_digits, "0123456789abcdef");
        put_text(number_format, "%d");
        put_text(label_template, "Level\t");
        put_text(none_text, "Off");
        // Float pairs: level = trunc(0.5 + f x 100), stored back as level x 0.01.
        for (const std::uint32_t base : {0x800F84F4u, 0x800F859Cu, 0x800F8644u, 0x800F86ECu, 0x800F8794u}) {
            put_f32(base, 100.0f);
            put_f64(base + 4, 0.5);
            put_f32(base + 12, 0.01f);
        }
    }
    void step(MipsFunction adjuster, std::uint32_t id, std::uint32_t msg) { handle(adjuster, object(id), msg); }

    // A display's objects linked row -> value text -> frame -> bar.
    struct Display {
        std::uint32_t row, text, frame, bar, buf;
    };
    Display display(std::uint32_t id) {
        Display d{object(id), object(0), object(0), object(0), 0x80680000 + 0x100 * next_buf++};
        put_u32(d.row + ob::link_a4, d.text);
        put_u32(d.text + ob::link_a4, d.frame);
        put_u32(d.frame + ob::link_a4, d.bar);
        put_u32(d.text + ob::text, d.buf);
        return d;
    }

    struct Composed {
        std::string into, number;
    };
    int sounds = 0;
    std::uint32_t next_buf = 0;
    std::vector<Composed> composed;
};

TEST_F(PresetOptionRowsTest, IntegerRowsStepCoarseAboveTheThresholdAndClamp) {
    const struct {
        MipsFunction adjuster;
        std::uint32_t id, addr;
        std::int32_t from;
        std::uint32_t msg;
        std::int32_t to;
    } cases[] = {
        {game::ui_opt_a_adjust, 0, word(1), 200, 27, 300},  {game::ui_opt_a_adjust, 0, word(1), 200, 28, 190},
        {game::ui_opt_a_adjust, 0, word(1), 210, 28, 110},  {game::ui_opt_a_adjust, 0, word(1), 1000, 27, 1000},
        {game::ui_opt_a_adjust, 0, word(1), 950, 27, 1000}, {game::ui_opt_a_adjust, 0, word(1), 10, 28, 10},
        {game::ui_opt_a_adjust, 0, word(1), 15, 28, 10},    {game::ui_opt_g_adjust, 7, word(2), 100, 27, 105},
        {game::ui_opt_g_adjust, 7, word(2), 100, 28, 99},   {game::ui_opt_g_adjust, 7, word(2), 498, 27, 500},
        {game::ui_opt_g_adjust, 7, word(2), 1, 28, 1},      {game::ui_opt_g_adjust, 7, word(2), 2, 28, 1},
        {game::ui_opt_g_adjust, 7, word(2), 500, 27, 500},
    };
    for (const auto& c : cases) {
        put_u32(c.addr, static_cast<std::uint32_t>(c.from));
        sounds = 0;
        step(c.adjuster, c.id, c.msg);
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(c.addr)), c.to) << c.from << " by " << c.msg;
        EXPECT_EQ(sounds, c.to != c.from ? 1 : 0) << c.from << " by " << c.msg;
    }
}

TEST_F(PresetOptionRowsTest, FloatRowsStepTheLevelAndStoreItScaled) {
    const struct {
        MipsFunction adjuster;
        std::uint32_t id, addr;
        float from;
        std::uint32_t msg;
        int to_level;
        int sound;
    } cases[] = {
        {game::ui_opt_b_adjust, 11, word(3), 0.20f, 27, 30, 1}, {game::ui_opt_b_adjust, 20, word(9), 0.20f, 28, 19, 1},
        {game::ui_opt_b_adjust, 11, word(3), 0.01f, 28, 1, 0},  {game::ui_opt_c_adjust, 0, word(10), 0.45f, 27, 50, 1},
        {game::ui_opt_c_adjust, 0, word(10), 0.50f, 27, 50, 0}, {game::ui_opt_d_adjust, 9, word(4), 0.01f, 28, 0, 1},
        {game::ui_opt_d_adjust, 16, word(7), 0.0f, 28, 0, 0},   {game::ui_opt_d_adjust, 18, word(8), 0.95f, 27, 100, 1},
        {game::ui_opt_e_adjust, 0, word(5), 0.21f, 28, 11, 1},  {game::ui_opt_f_adjust, 0, word(6), 1.0f, 27, 100, 0},
        // A value between levels snaps to its level: rewritten, yet silent at the bound.
        {game::ui_opt_f_adjust, 0, word(6), 1.003f, 27, 100, 0},
    };
    for (const auto& c : cases) {
        put_f32(c.addr, c.from);
        sounds = 0;
        step(c.adjuster, c.id, c.msg);
        EXPECT_EQ(f32_at(c.addr), static_cast<float>(c.to_level) * 0.01f) << c.from << " by " << c.msg;
        EXPECT_EQ(sounds, c.sound) << c.from << " by " << c.msg;
    }
}

TEST_F(PresetOptionRowsTest, AnIdOutsideTheAdjustersTableLeavesTheRecordAlone) {
    for (std::uint32_t n = 0; n < 11; ++n) put_u32(word(n), 0x01010101u * (n + 1));
    const struct {
        MipsFunction adjuster;
        std::uint32_t id;
    } cases[] = {{game::ui_opt_b_adjust, 12}, {game::ui_opt_b_adjust, 0}, {game::ui_opt_d_adjust, 10},
                 {game::ui_opt_d_adjust, 17}, {game::ui_opt_g_adjust, 8}};
    for (const auto& c : cases)
        for (std::uint32_t msg : {27u, 28u}) step(c.adjuster, c.id, msg);
    for (std::uint32_t n = 0; n < 11; ++n) EXPECT_EQ(u32_at(word(n)), 0x01010101u * (n + 1)) << "word " << n;
    EXPECT_EQ(sounds, 0);
}

TEST_F(PresetOptionRowsTest, SidewaysButtonsSendTheStepAndArmTheRepeat) {
    const std::uint32_t row = object(7);
    handle(game::ui_opt_g_adjust, row, 22);
    handle(game::ui_opt_g_adjust, row, 23);
    const auto sent = named("send");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].args, (std::vector<std::uint32_t>{row, 28, 0, 0}));
    EXPECT_EQ(sent[1].args, (std::vector<std::uint32_t>{row, 27, 0, 0}));
    EXPECT_EQ(named("repeat_init").size(), 2u);
    EXPECT_EQ(named("repeat_init")[0].args[0], row + ob::inline_data) << "the row's own repeat pair";
}

TEST_F(PresetOptionRowsTest, DisplaysShowTheFillAndTheNumber) {
    put_f32(0x800F8658, 100.0f);  // pair 4's level: trunc(0.5 + x * 100)
    put_f64(0x800F8660, 0.5);
    put_f32(0x800F8668, 101.0f);  // its fill divisor
    put_f64(0x800F8670, 0.05);    // pair 4's fraction bias and digits
    put_f64(0x800F8678, 10.0);
    const Display d = display(17);
    put_u32(d.bar + ob::state, 0x80000000u);
    put_f32(word(7), 0.25f);
    handle(game::ui_opt_d_display, d.row, 6);
    EXPECT_FLOAT_EQ(f32_at(d.bar + ob::rel_w), 26.0f / 101.0f);
    EXPECT_EQ(u32_at(d.bar + ob::state), 0xC0000000u);
    ASSERT_EQ(composed.size(), 1u);
    EXPECT_EQ(composed[0].into, "Level\t");
    EXPECT_EQ(composed[0].number, "0.3");

    // Level 0: the fixed text alone, the bar hidden and its fill one step.
    put_f32(word(7), 0.0f);
    handle(game::ui_opt_d_display, d.row, 6);
    EXPECT_EQ(text_at(d.buf), "Off");
    EXPECT_EQ(u32_at(d.bar + ob::state), 0x80000000u);
    EXPECT_FLOAT_EQ(f32_at(d.bar + ob::rel_w), 1.0f / 101.0f);
    EXPECT_EQ(composed.size(), 1u);

    // The integer word of pair 1 scaled into a number.
    put_f64(0x800F8470, 0.01);
    put_f32(0x800F8468, 991.0f);
    put_f64(0x800F8478, 0.05);
    put_f64(0x800F8480, 10.0);
    const Display a = display(0);
    put_u32(word(1), 250);
    handle(game::ui_opt_a_display, a.row, 6);
    EXPECT_FLOAT_EQ(f32_at(a.bar + ob::rel_w), 241.0f / 991.0f);
    EXPECT_EQ(composed.back().number, "2.5");

    // Pair 7 writes the word itself, and shows 0 on an id it does not read.
    put_f32(0x800F8938, 500.0f);
    const Display g = display(8);
    put_u32(word(2), 125);
    handle(game::ui_opt_g_display, g.row, 6);
    EXPECT_EQ(text_at(g.buf), "125");
    EXPECT_FLOAT_EQ(f32_at(g.bar + ob::rel_w), 0.25f);
    const Display other = display(9);
    handle(game::ui_opt_g_display, other.row, 6);
    EXPECT_EQ(text_at(other.buf), "0");
}

TEST_F(PresetOptionRowsTest, BuildingLinksTheValueTextAndThePanel) {
    const std::uint32_t text = object(0), panel = object(0);
    fake(game::ui_obj_new, [text](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(text)); });
    record(game::ui_create_panel, "panel", 4, panel);
    record(game::ui_obj_attach, "attach", 2);
    record(game::obj_alloc_text, "text", 2);
    put_f32(0x800F8654, 3.0f);
    const std::uint32_t row = object(10);
    handle(game::ui_opt_d_display, row, 2);
    EXPECT_EQ(named("panel")[0].args,
              (std::vector<std::uint32_t>{0x40400000u, 0x40400000u, 0x40400000u, 0x3DDF0CACu}));
    EXPECT_EQ(names(), (std::vector<std::string>{"panel", "attach", "attach", "text"}));
    EXPECT_EQ(named("attach")[0].args, (std::vector<std::uint32_t>{row, panel}));
    EXPECT_EQ(named("attach")[1].args, (std::vector<std::uint32_t>{row, text}));
    EXPECT_EQ(named("text")[0].args, (std::vector<std::uint32_t>{text, 30}));
    EXPECT_EQ(u32_at(text + ob::style), 0x6u);
    EXPECT_EQ(u32_at(row + ob::link_a4), text);
    EXPECT_EQ(u32_at(text + ob::link_a4), panel);
}

}  // namespace
}  // namespace preset_option_rows_test
