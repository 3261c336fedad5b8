// Frame passes over real screens on the real object pool: which screens get the tick, layout
// and draw messages, which screen each controller port reaches, the skip watch, the screen
// fade through its delay, run, hold and end, the reaping of removed screens, and the queries
// over the stack and the call list.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/screen_stack_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace frame_passes_test {

using object_tree_fixture::Message;
namespace st = game::ui_stack;

constexpr std::uint32_t full_cover = 12;  // hide below and block input
constexpr std::uint32_t skip_threshold = 0x800F59F8;
constexpr std::uint32_t rising_end = 0x800F59FC;
constexpr std::uint32_t hold_time = 0x800F5A00;
constexpr std::uint32_t port_buttons = 0x80131F80;
constexpr std::uint32_t port_stride = 548;

struct Served {
    std::uint32_t obj, port;
    bool operator==(const Served&) const = default;
};

class FramePassesTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F59D0, 1.0f);
        put_f32(skip_threshold, 0.5f);
        put_f32(rising_end, 1.0f);
        put_f64(hold_time, 0.5);
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        fake(game::ui_obj_dispatch_buttons, [this](std::uint8_t*, MipsContext* c) {
            served.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        fake(game::input_port_connected,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, (connected >> vexo::arg_u32(c, 0)) & 1); });
    }

    std::uint32_t push(std::uint32_t id, std::uint32_t flags, std::uint32_t ports) {
        const std::uint32_t root = make(id);
        call(game::ui_push_screen, {root, flags, ports});
        return root;
    }
    void update(float dt) {
        set_f12(dt);
        call(game::ui_frame_update);
    }
    std::vector<std::uint32_t> receivers(std::uint32_t msg) const {
        std::vector<std::uint32_t> list;
        for (const Message& m : of_number(msg)) list.push_back(m.obj);
        return list;
    }
    void press(std::uint32_t port, std::uint32_t buttons) { put_u32(port_buttons + port_stride * port, buttons); }

    std::vector<Served> served;
    std::uint32_t connected = 0xF;
};

TEST_F(FramePassesTest, HiddenScreensAreTickedButNotLaidOutOrDrawnAndBlockedOnesAreNotTicked) {
    const std::uint32_t below = push(1, 0, 1);
    const std::uint32_t above = push(2, full_cover, 1);
    messages.clear();
    call(game::ui_frame_draw);
    EXPECT_EQ(receivers(6), (std::vector<std::uint32_t>{above}));
    EXPECT_EQ(receivers(7), (std::vector<std::uint32_t>{above}));
    // The root fills the screen at the screen's scale.
    EXPECT_EQ(f32_at(above + game::uiobj::rel_w), 1.0f);
    EXPECT_EQ(f32_at(above + game::uiobj::scale_x), f32_at(0x801149E8));

    messages.clear();
    update(0.25f);
    EXPECT_EQ(receivers(5), (std::vector<std::uint32_t>{above}));  // the one below is blocked
    ASSERT_EQ(of_number(5).size(), 1u);
    EXPECT_EQ(f32_at(of_number(5)[0].param), 0.25f);  // the frame time, by address

    // Hidden but not blocked: still ticked.
    call(game::ui_drop_screen);
    call(game::ui_reap_screens);
    put_u32(st::screen_at(0) + st::screen::hidden, 1);
    messages.clear();
    update(0.25f);
    call(game::ui_frame_draw);
    EXPECT_EQ(receivers(5), (std::vector<std::uint32_t>{below}));
    EXPECT_TRUE(receivers(6).empty());
    EXPECT_TRUE(receivers(7).empty());
}

TEST_F(FramePassesTest, AScreenWithAViewFillsTheViewsArea) {
    const std::uint32_t root = push(1, 0, 1);
    constexpr std::uint32_t view = 0x80600000;
    put_u32(st::screen_at(0) + st::screen::group, view);
    put_f32(view + 0x29C, 160.0f);
    put_f32(view + 0x2A0, 60.0f);
    put_f32(view + 0x2A4, 80.0f);
    put_f32(view + 0x2A8, 120.0f);
    call(game::ui_frame_draw);
    EXPECT_EQ(f32_at(root + game::uiobj::scale_x), 0.5f);
    EXPECT_EQ(f32_at(root + game::uiobj::scale_y), 0.25f);
    EXPECT_EQ(f32_at(root + game::uiobj::rel_x), 0.25f);
    EXPECT_EQ(f32_at(root + game::uiobj::rel_y), 0.5f);
    EXPECT_EQ(f32_at(root + game::uiobj::rel_w), 0.5f);
    EXPECT_EQ(f32_at(root + game::uiobj::rel_h), 0.25f);
}

TEST_F(FramePassesTest, EachPortReachesTheUppermostUnblockedScreenThatTakesIt) {
    const std::uint32_t lower = push(1, 0, 0x3);  // ports 0 and 1
    const std::uint32_t upper = push(2, 0, 0x1);  // port 0
    call(game::ui_set_enabled_ports, {0xB});      // port 2 disabled
    press(1, 0x8000);
    press(2, 0x4000);
    call(game::ui_input_dispatch);
    EXPECT_EQ(served, (std::vector<Served>{{upper, 0}, {lower, 1}}));
    EXPECT_EQ(u32_at(st::input_port), 1u);  // the last port with buttons down
    EXPECT_EQ(u32_at(0x80102790), 1u);      // the slot of the last port served

    // The upper screen blocked: the port falls through to the screen below.
    put_u32(st::screen_at(1) + st::screen::input_blocked, 1);
    served.clear();
    call(game::ui_input_dispatch);
    EXPECT_EQ(served, (std::vector<Served>{{lower, 0}, {lower, 1}}));

    // A port not connected is not served whatever its enable bit.
    connected = 0x2;
    served.clear();
    call(game::ui_input_dispatch);
    EXPECT_EQ(served, (std::vector<Served>{{lower, 1}}));
    call(game::ui_enable_single_port, {-1});
    served.clear();
    call(game::ui_input_dispatch);
    EXPECT_TRUE(served.empty());
    call(game::ui_enable_single_port, {3});
    call(game::ui_enabled_ports);
    EXPECT_EQ(v0(), 8u);
}

TEST_F(FramePassesTest, ASkipIsRecordedForANewNonZeroButtonSetAfterTheThreshold) {
    press(0, 0x10);
    update(0.25f);  // before the threshold: seen, not taken as a skip
    EXPECT_EQ(u8_at(st::skip_requested), 0);
    update(0.25f);  // held: no change
    update(0.25f);
    EXPECT_EQ(u8_at(st::skip_requested), 0);
    press(0, 0);
    update(0.25f);  // a change toward nothing
    EXPECT_EQ(u8_at(st::skip_requested), 0);
    press(0, 0x20);
    update(0.25f);
    EXPECT_EQ(u8_at(st::skip_requested), 1);
    call(game::ui_take_skip);
    EXPECT_EQ(f0(), 1.25f);
    EXPECT_EQ(u8_at(st::skip_requested), 0);
    call(game::ui_take_skip);
    EXPECT_EQ(f0(), 0.0f);
    update(0.25f);
    EXPECT_EQ(f32_at(st::skip_time), 0.25f);  // counting again
}

TEST_F(FramePassesTest, AFadeWaitsOutItsDelayRunsHoldsAndEnds) {
    put_f32(0x800F5A1C, 1.0f);
    put_f64(0x800F5A20, 2.0);
    set_f12(1.0f);
    set_f14(0.0f);  // the default duration
    call(game::ui_fade_start_zero);
    EXPECT_EQ(f32_at(st::fade_rate), 2.0f);
    for (int frame = 0; frame < 4; ++frame) {
        update(0.25f);
        EXPECT_EQ(f32_at(st::fade_level), 0.0f) << "frame " << frame;
    }
    update(0.25f);
    EXPECT_EQ(f32_at(st::fade_level), 0.5f);
    update(0.25f);
    EXPECT_EQ(f32_at(st::fade_level), 1.0f);
    EXPECT_EQ(f32_at(st::fade_hold), 0.0f);
    update(0.25f);  // at its end: holds
    EXPECT_EQ(u8_at(st::fade_active), 1);
    EXPECT_EQ(f32_at(st::fade_hold), 0.25f);
    update(0.25f);
    EXPECT_EQ(u8_at(st::fade_active), 0);

    // While it runs, the draw pass covers the screen at the level, up to the limit.
    put_u8(st::fade_active, 1);
    put_f32(st::fade_level, 3.0f);
    put_f32(0x800F59D4, 0.75f);
    std::vector<float> alphas;
    fake(game::ui_draw_fade_rect, [&](std::uint8_t* ram, MipsContext* c) {
        EXPECT_EQ(vexo::load_f32(ram, vexo::arg_u32(c, 0) + 8), 320.0f);
        EXPECT_EQ(vexo::load_f32(ram, vexo::arg_u32(c, 0) + 12), 240.0f);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0x800F59CCu);
        alphas.push_back(std::bit_cast<float>(vexo::arg_u32(c, 2)));
    });
    call(game::ui_frame_draw);
    EXPECT_EQ(alphas, (std::vector<float>{0.75f}));
}

TEST_F(FramePassesTest, RemovedScreensAreReapedAndTheirObjectsGetMessage4) {
    const std::uint32_t a = push(1, 0, 1);
    const std::uint32_t b = push(2, 0, 1);
    const std::uint32_t child = make(3);
    attach(b, child);
    const std::uint32_t c = push(4, 0, 1);
    put_u32(st::screen_at(2) + st::screen::tag, 77);
    call(game::ui_drop_screen_by_tag, {77});
    // Marked by hand: the record stays until the reaping finds its root removed.
    call(game::ui_obj_mark_removed, {b});
    messages.clear();
    update(0.25f);
    EXPECT_EQ(u32_at(st::screen_count), 1u);
    EXPECT_EQ(u32_at(st::screen_at(0)), a);
    EXPECT_EQ(u32_at(st::release_count), 0u);
    const std::vector<std::uint32_t> destroyed = receivers(4);
    EXPECT_EQ(destroyed.size(), 3u);
    for (std::uint32_t obj : {b, child, c})
        EXPECT_NE(std::find(destroyed.begin(), destroyed.end(), obj), destroyed.end()) << std::hex << obj;
    EXPECT_EQ(taken(), returned() + 1);
}

TEST_F(FramePassesTest, QueriesReadTheStackTheListsAndTheControllers) {
    const std::uint32_t a = push(1, 0x10, 0x2);
    const std::uint32_t b = push(2, 0x20, 0);
    put_u32(st::screen_at(0) + st::screen::tag, 9);
    const auto ask = [&](MipsFunction f, std::initializer_list<std::int64_t> args = {}) {
        call(f, args);
        return v0();
    };
    EXPECT_EQ(ask(game::ui_screen_flags_of, {b}), 0x20u);
    EXPECT_EQ(ask(game::ui_screen_flags_of, {0}), 0u);
    EXPECT_EQ(ask(game::ui_top_screen_object), b);
    EXPECT_EQ(ask(game::ui_screen_object_by_tag, {9}), a);
    EXPECT_EQ(ask(game::ui_screen_object_by_tag, {0}), 0u);
    // b takes no port: the active input screen is a.
    EXPECT_EQ(ask(game::ui_active_port_mask), 0x2u);
    press(0, 0x1);
    press(1, 0x2);
    EXPECT_EQ(ask(game::ui_active_buttons), 0x2u);
    EXPECT_EQ(ask(game::ui_all_buttons), 0x3u);
    EXPECT_EQ(ask(game::ui_port_buttons, {1}), 0x2u);
    put_u32(0x80132810, 0x7);
    EXPECT_EQ(ask(game::ui_port_buttons, {-1}), 0x7u);

    put_u32(st::call_list, 0x00400010);
    put_u32(st::call_list + 4, 0x00400020);
    put_u32(st::call_list_count, 2);
    EXPECT_EQ(ask(game::ui_call_list_size), 2u);
    EXPECT_EQ(ask(game::ui_call_list_entry, {1}), 0x00400020u);
    EXPECT_EQ(ask(game::ui_call_list_entry, {2}), 0u);
    EXPECT_EQ(ask(game::ui_call_list_entry, {-1}), 0u);
    EXPECT_EQ(ask(game::ui_deferred_top), 0u);
    put_u32(st::deferred, 0x00400030);
    put_u32(st::deferred + 4, 0x00400040);
    put_u32(st::deferred_count, 2);
    EXPECT_EQ(ask(game::ui_deferred_top), 0x00400040u);

    // Broadcast: every root from the bottom, a hidden one without layout and draw.
    put_u32(st::screen_at(0) + st::screen::hidden, 1);
    messages.clear();
    call(game::ui_broadcast, {7, 1, 2});
    call(game::ui_broadcast, {15, 1, 2});
    EXPECT_EQ(messages, (std::vector<Message>{{b, 7, 1, 2}, {a, 15, 1, 2}, {b, 15, 1, 2}}));
}

}  // namespace frame_passes_test
