// The per-port settings screen: the record it opens on, the request used once, and the record
// following the port selector.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "screens/port_settings_records.hpp"
#include "vexo/native_args.hpp"

namespace port_settings_screen_test {
namespace {

namespace ob = game::uiobj;
namespace ps = game::portset;

class PortSettingsScreenTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        for (const MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_b, game::ui_handler_common_c})
            fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::ui_add_port_selector, [this](std::uint8_t*, MipsContext* c) {
            selector_args.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, 0);
        });
        fake(game::ui_ticker_create, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, make(9)); });
        fake(game::ui_default_handler, [this](std::uint8_t*, MipsContext* c) {
            handled.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
    }
    std::uint32_t handle(std::uint32_t obj, std::uint32_t msg) {
        call(game::scr_portset_handler, {obj, msg, 0, 0});
        return v0();
    }

    std::vector<std::vector<std::uint32_t>> selector_args;
    std::vector<std::uint32_t> handled;
};

TEST_F(PortSettingsScreenTest, OpeningSelectsTheRequestedPortsRecordAndClosingDropsTheRequest) {
    struct Case {
        std::uint32_t request;
        std::uint32_t port;
    };
    // A request outside the four ports would point the record past them: it opens on port 0.
    for (const Case c : {Case{0xFFFFFFFFu, 0}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{200, 0}}) {
        const std::uint32_t screen = make(100);
        const std::uint32_t holder = attach(screen, make(1));
        put_u32(ps::request, c.request);
        selector_args.clear();
        handle(screen, 2);
        EXPECT_EQ(u32_at(ps::port), c.port) << c.request;
        EXPECT_EQ(u32_at(ps::record), 0x80166080 + 8 * c.port) << c.request;
        EXPECT_EQ(selector_args, (std::vector<std::vector<std::uint32_t>>{{holder, 3}}));
        EXPECT_EQ(handle(screen, 3), 1u);
        EXPECT_EQ(u32_at(ps::request), 0xFFFFFFFFu);
        handle(screen, 4);
        EXPECT_EQ(u32_at(ps::port), 0xFFFFFFFFu);
    }
}

TEST_F(PortSettingsScreenTest, TheRecordFollowsTheSelectorOnlyWhenItMoves) {
    const std::uint32_t holder = make(1);
    const std::uint32_t item = attach(holder, make(5));
    put_u32(holder + ob::focus, item);
    put_u32(ps::port, 0);
    put_u32(ps::record, 0x80166080);
    std::uint32_t moved = 0;
    fake(game::obj_call_handler, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, moved); });
    call(game::scr_portset_port_handler, {holder, 23, 0, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(ps::record), 0x80166080u);
    moved = 1;
    call(game::scr_portset_port_handler, {holder, 22, 0, 0});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(ps::port), 2u);
    EXPECT_EQ(u32_at(ps::record), 0x80166090u);
    call(game::scr_portset_port_handler, {holder, 20, 0, 0});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace port_settings_screen_test
