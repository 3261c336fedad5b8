// One screen's road through the real object core: built from a template list, pushed and
// activated with its first usable child focused, covered by a second screen and shown again
// when that one is dropped, and a controller button that moves its focus down the column.

#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace screen_road_test {
namespace {

namespace ob = game::uiobj;
namespace tp = game::uitemplate;

// build_screen writes its four template records here, tp::size bytes apart.
constexpr std::uint32_t templates = 0x80400000;
// The fake mem_alloc hands out blocks upward from here.
constexpr std::uint32_t heap = 0x80500000;
// The first slot of the release queue; dropping the popup must leave the popup there.
constexpr std::uint32_t release_queue = 0x80125D50;
constexpr std::uint32_t port = 1;
// Each port's controller record is 548 bytes apart, so port 1 starts at 0x80131ED0 + 548.
constexpr std::uint32_t controller = 0x80131ED0 + 548 * port;
// SetUp writes one pair here: button_down, then 21, the message the test expects that button to
// produce.
constexpr std::uint32_t button_table = 0x800F5A78;
constexpr std::uint32_t button_down = 0x0400;

class ScreenRoadTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(ob::unit_float, 1.0f);
        // A bump allocator that rounds each request up to 16 bytes; a request of 40 moves
        // next_block on by 48.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t at = next_block;
            next_block += (vexo::arg_u32(c, 0) + 15) & ~15u;
            vexo::return_s32(c, static_cast<std::int32_t>(at));
        });
        // Freeing does nothing, so no block is handed out twice during a test.
        fake(game::mem_free, [](std::uint8_t*, MipsContext*) {});
        fake(game::input_port_connected, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        put_u32(button_table, button_down);
        put_u32(button_table + 4, 21);
        // The pool is set up only after the allocator and port fakes are in place, so it uses
        // them.
        call(game::ui_obj_pool_init);
    }

    // A screen: a vertical list root and three items, the first inactive; items stacked 20 apart.
    std::uint32_t build_screen(std::uint32_t first_id) {
        // These are the root's style and then one style per item; the 0x800 item is the inactive
        // first child.
        const std::uint32_t styles[] = {0x8000 | 0x100000, 0x800, 0x1, 0x1};
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t t = templates + tp::size * i;
            put_u32(t + tp::id, first_id + i);
            put_u32(t + tp::style, styles[i]);
        }
        // Creates the tree from the four templates; v0 is the root.
        call(game::ui_obj_create, {templates, 4, 0});
        const std::uint32_t root = v0();
        std::uint32_t n = 0;
        // Places each child 20 apart, at y values 0, 20 and 40, all 100 wide and 16 high.
        for (std::uint32_t c = u32_at(root + ob::first_child); c != 0; c = u32_at(c + ob::next), ++n) {
            put_f32(c + ob::y, 20.0f * static_cast<float>(n));
            put_f32(c + ob::w, 100.0f);
            put_f32(c + ob::h, 16.0f);
        }
        return root;
    }

    // Follows the next links n times from the first child, so n = 0 gives the first item.
    std::uint32_t child(std::uint32_t root, std::uint32_t n) {
        std::uint32_t c = u32_at(root + ob::first_child);
        while (n-- > 0) c = u32_at(c + ob::next);
        return c;
    }
    bool shown(std::uint32_t obj) { return (u32_at(obj + ob::state) & ob::state_visible) != 0; }

    std::uint32_t next_block = heap;
};

TEST_F(ScreenRoadTest, PushActivateCoverDropAndNavigate) {
    const std::uint32_t menu = build_screen(10);
    ASSERT_NE(menu, 0u);
    // Three children under the root; the root template is not counted.
    ASSERT_EQ(u32_at(menu + ob::child_count), 3u);
    call(game::ui_push_screen, {menu, 12, 15});
    for (std::uint32_t obj : {menu, child(menu, 0), child(menu, 1), child(menu, 2)})
        EXPECT_NE(u32_at(obj + ob::tree_flags) & ob::tree_activated, 0u);
    // Child 0 is the inactive item, so focus starts on child 1.
    EXPECT_EQ(u32_at(menu + ob::focus), child(menu, 1)) << "the first usable child";

    const std::uint32_t popup = build_screen(20);
    // Pushing the popup with flags 12 hides the menu below it.
    call(game::ui_push_screen, {popup, 12, 15});
    EXPECT_FALSE(shown(menu));
    EXPECT_TRUE(shown(popup));
    call(game::ui_drop_screen);
    EXPECT_TRUE(shown(menu));
    EXPECT_EQ(u32_at(release_queue), popup);
    EXPECT_EQ(u32_at(popup + ob::state) & ob::state_alive, 0u) << "marked for removal";
    EXPECT_NE(u32_at(popup + ob::tree_flags) & ob::tree_marked, 0u);

    // Writes 0 and button_down into two words of port 1's controller record before dispatching.
    put_u32(controller + 0xAC, 0);
    put_u32(controller + 0xB0, button_down);
    call(game::ui_obj_dispatch_buttons, {menu, port});
    EXPECT_EQ(u32_at(menu + ob::focus), child(menu, 2)) << "message 8 untaken, then 21 moved the focus down";
    // The ids run from 10 for the root to 13 for the third item, so id 13 must find child 2.
    call(game::obj_find_by_id, {menu, 13});
    EXPECT_EQ(v0(), child(menu, 2));
}

}  // namespace
}  // namespace screen_road_test
