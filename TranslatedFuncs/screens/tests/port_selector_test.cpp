// The controller-port selector: the port it opens on, moving between connected ports with
// wrap, and what each port item shows for its controller and the current port.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/port_settings_records.hpp"
#include "vexo/native_args.hpp"

namespace port_selector_test {
namespace {

namespace ob = game::uiobj;

class PortSelectorTest : public object_tree_fixture::ObjectTreeTest {
protected:
    PortSelectorTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_u32(game::portset::request, 0xFFFFFFFFu);
        fake(game::input_port_connected, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t p = vexo::arg_u32(c, 0);
            vexo::return_s32(c, p < 4 && connected[p] ? 1 : 0);
        });
        // The first connected port after (before) `from`, -1 starting below (above) every port.
        fake(game::input_next_connected_port, [this](std::uint8_t*, MipsContext* c) {
            const auto from = static_cast<std::int32_t>(vexo::arg_u32(c, 0));
            std::int32_t found = -1;
            for (std::int32_t p = from + 1; p < 4 && found < 0; ++p)
                if (connected[static_cast<std::size_t>(p)]) found = p;
            vexo::return_s32(c, found);
        });
        fake(game::input_prev_connected_port, [this](std::uint8_t*, MipsContext* c) {
            const auto from = static_cast<std::int32_t>(vexo::arg_u32(c, 0));
            std::int32_t found = -1;
            for (std::int32_t p = (from < 0 ? 4 : from) - 1; p >= 0 && found < 0; --p)
                if (connected[static_cast<std::size_t>(p)]) found = p;
            vexo::return_s32(c, found);
        });
        fake(game::gfx2d_image_size, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    }

    // A selector under a parent, opened: its items exist and it has chosen its port.
    std::uint32_t open_selector() {
        const std::uint32_t parent = make(1);
        call(game::ui_add_port_selector, {parent, 6});
        const std::uint32_t selector = v0();
        call(game::obj_send_message, {selector, 2, 0, 0});
        return selector;
    }
    std::int32_t current_port(std::uint32_t selector) {
        return static_cast<std::int32_t>(u32_at(field(selector, ob::local_data) + 4));
    }
    std::uint32_t move(std::uint32_t selector, std::uint32_t msg) {
        call(game::ui_port_selector_handler, {selector, msg, 0, 0});
        return v0();
    }

    std::array<bool, 4> connected{};
};

TEST_F(PortSelectorTest, AParentOfZeroGetsNoSelector) {
    call(game::ui_add_port_selector, {0, 6});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(taken(), 0u);
}

TEST_F(PortSelectorTest, ItemsTakeTheIdsFromTheFirstAndTheFirstConnectedPortIsCurrent) {
    connected = {false, true, false, true};
    const std::uint32_t selector = open_selector();
    const std::vector<std::uint32_t> items = children(selector);
    ASSERT_EQ(items.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(field(items[i], ob::id), 6 + i);
    EXPECT_EQ(current_port(selector), 1);
    EXPECT_EQ(field(selector, ob::focus), items[1]);
}

TEST_F(PortSelectorTest, MovingVisitsOnlyConnectedPortsAndWraps) {
    struct Case {
        std::array<bool, 4> connected;
        std::uint32_t msg;
        std::int32_t from, to;
        std::uint32_t consumed;
    };
    const Case cases[] = {
        {{false, true, false, true}, 23, 3, 1, 1},   {{false, true, false, true}, 22, 1, 3, 1},
        {{false, true, false, true}, 23, 1, 3, 1},   {{false, false, true, false}, 22, 2, 2, 1},
        {{false, false, true, false}, 23, 2, 2, 1},  {{false, false, false, false}, 23, 0, 0, 0},
        {{false, false, false, false}, 22, 0, 0, 0},
    };
    for (const Case& c : cases) {
        connected = c.connected;
        const std::uint32_t selector = open_selector();
        put_u32(field(selector, ob::local_data) + 4, static_cast<std::uint32_t>(c.from));
        EXPECT_EQ(move(selector, c.msg), c.consumed) << c.msg << " from " << c.from;
        EXPECT_EQ(current_port(selector), c.to) << c.msg << " from " << c.from;
    }
}

TEST_F(PortSelectorTest, AnItemShowsItsControllerAndTheCurrentPortAndSizesItselfOnce) {
    connected = {true, true, false, false};
    const std::uint32_t selector = open_selector();
    const std::vector<std::uint32_t> items = children(selector);
    put_u32(field(selector, ob::local_data) + 4, 2);  // current but without a controller
    const float expected[] = {1.0f, 1.0f, 0.0f, 0.0f};
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(game::ui_port_item_handler, {items[i], 6, 0, 0});
        EXPECT_EQ(v0(), 1u) << "first refresh sizes the item";
        EXPECT_EQ(u16_at(items[i] + ob::image), 3361);
        EXPECT_EQ(f32_at(items[i] + ob::image_frame), expected[i]) << i;
        const std::uint32_t label = children(items[i]).at(0);
        EXPECT_EQ((field(label, ob::state) & ob::state_visible) != 0, connected[i]) << i;
    }
    put_u32(field(selector, ob::local_data) + 4, 0);
    call(game::ui_port_item_handler, {items[0], 6, 0, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(items[0] + ob::image_frame), 2.0f);
}

}  // namespace
}  // namespace port_selector_test
