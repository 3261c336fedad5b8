// The title menu: the unattended paths by the random draw and the hidden combination, the
// countdown held short, and the controller that presses on items 7 and 8 taking the front end.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/menu_screen_records.hpp"
#include "screens/setup_screen_records.hpp"
#include "screens/tests/menu_screen_fixture.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace title_menu_screen_test {
namespace {

namespace gs = game::game_state;
namespace ms = game::menu_screen;
namespace ob = game::uiobj;

class TitleMenuTest : public menu_screen_fixture::MenuScreenTest {
protected:
    void SetUp() override {
        MenuScreenTest::SetUp();
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 1u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 100u);
            vexo::return_s32(c, draw);
        });
        fake(game::ui_set_enabled_ports,
             [this](std::uint8_t*, MipsContext* c) { ports.push_back(vexo::arg_u32(c, 0)); });
        fake(game::ui_enable_single_port,
             [this](std::uint8_t*, MipsContext* c) { picked.push_back(vexo::arg_u32(c, 0)); });
    }
    std::int32_t draw = 50;
    std::vector<std::uint32_t> ports, picked;
};

TEST_F(TitleMenuTest, TheDrawChoosesTheUnattendedPath) {
    const struct {
        std::int32_t r;
        std::vector<std::uint32_t> deferred;
        std::uint32_t e4;
    } cases[] = {
        {1, {0x00417E24}, 100},
        {40, {0x00417E24}, 100},
        {41, {0x00418218, 0x0021ECB0, 0x00419B2C, 0x00419990}, 7},
        {80, {0x00418218, 0x0021ECB0, 0x00419B2C, 0x00419990}, 7},
        {81, {0x00419990, 0x00418218}, 7},
        {100, {0x00419990, 0x00418218}, 7},
    };
    for (const auto& c : cases) {
        draw = c.r;
        deferred.clear();
        closes.clear();
        put_u32(gs::front_value_e4, 7);
        const std::uint32_t screen = make(0);
        handle(game::scr_title_menu_handler, screen, 12);
        EXPECT_EQ(deferred, c.deferred) << c.r;
        EXPECT_EQ(u32_at(gs::front_value_e4), c.e4) << c.r;
        EXPECT_EQ(closes, (std::vector<std::uint32_t>{screen}));
        EXPECT_NE(field(screen, ob::state) & ob::state_input_blocked, 0u) << "buttons are ignored while it closes";
    }
}

TEST_F(TitleMenuTest, TheSecondCombinationStartsThePlainDemonstration) {
    draw = 90;
    put_u32(ms::first_pad_buttons, ms::title_demo_combination);
    put_u32(gs::front_value_e4, 7);
    handle(game::scr_title_menu_handler, make(0), 12);
    EXPECT_EQ(deferred, (std::vector<std::uint32_t>{0x00417E24}));
    EXPECT_EQ(u32_at(gs::front_value_e4), 0u);
}

TEST_F(TitleMenuTest, OpeningBindsAllControllersAndStartsTheWait) {
    put_f32(0x800F7414, 20.0f);
    put_f32(0x800F7418, 9.0f);
    put_f32(0x800F741C, 2.0f);
    put_u32(game::setup_screen::ui_gate_flag, 0);
    const std::uint32_t screen = make(0);
    handle(game::scr_title_menu_handler, screen, 2);
    EXPECT_EQ(ports, (std::vector<std::uint32_t>{15}));
    EXPECT_EQ(u32_at(game::setup_screen::ui_gate_flag), 1u);
    EXPECT_EQ(f32_at(screen + ob::timer), 20.0f);

    handle(game::scr_title_menu_handler, screen, 5);
    EXPECT_EQ(f32_at(screen + ob::timer), 20.0f);
    put_u32(ms::first_pad_buttons, ms::title_hurry_combination);
    handle(game::scr_title_menu_handler, screen, 5);
    EXPECT_EQ(f32_at(screen + ob::timer), 2.0f);
    put_f32(screen + ob::timer, 1.0f);
    handle(game::scr_title_menu_handler, screen, 5);
    EXPECT_EQ(f32_at(screen + ob::timer), 1.0f) << "a shorter wait stays";
    handle(game::scr_title_menu_handler, screen, 8);
    EXPECT_EQ(f32_at(screen + ob::timer), 9.0f);
    handle(game::scr_title_menu_handler, screen, 9);
    EXPECT_EQ(f32_at(screen + ob::timer), 9.0f);
}

TEST_F(TitleMenuTest, APressOnItemSevenOrEightTakesTheFrontEnd) {
    const struct {
        std::uint32_t item_id, msg, port;
        bool picks;
    } cases[] = {{7, 17, 2, true}, {8, 18, 3, true}, {6, 18, 1, false}, {9, 17, 0, false}};
    for (const auto& c : cases) {
        picked.clear();
        const std::uint32_t screen = make(0);
        const std::uint32_t item = make(c.item_id);
        put_u32(item + ob::style, ob::style_focusable);
        attach(screen, item);
        call(game::ui_focus_child, {screen, item});
        handle(game::scr_title_menu_handler, screen, c.msg, c.port);
        EXPECT_EQ(u32_at(ms::ui_bigrec_key), c.port) << "the port is recorded on every item";
        EXPECT_EQ(picked, c.picks ? std::vector<std::uint32_t>{c.port} : std::vector<std::uint32_t>{}) << c.item_id;
    }
}

TEST_F(TitleMenuTest, ClosingRunsTheDeferredCalls) {
    const std::uint32_t screen = make(0);
    EXPECT_EQ(handle(game::scr_title_menu_handler, screen, 3), 1u);
    EXPECT_EQ(closing_forward.back(), 1u);
    handle(game::scr_title_menu_handler, screen, 30);
    EXPECT_EQ(continued, (std::vector<char>{'F'}));
    EXPECT_NE(field(screen, ob::tree_flags) & ob::tree_marked, 0u);
}

}  // namespace
}  // namespace title_menu_screen_test
