// A player panel's status area: the controls for each status, rebuilt only when the status
// changes, and what the leave, drop and join controls do.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "vexo/native_args.hpp"

namespace setup_status_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ss = game::setup_slots;
namespace ob = game::uiobj;
namespace rec = game::player_slot;

// The status area's handler is passed to ui_obj_create_handler by open_area. The leave, drop and
// join handlers are each run directly through call_at, on a control created with that same
// handler.
constexpr std::uint32_t area_handler = 0x004238A8;
constexpr std::uint32_t leave_handler = 0x004233E8;
constexpr std::uint32_t drop_handler = 0x00423508;
constexpr std::uint32_t join_handler = 0x004236A4;

// Each test starts from the panel for slot 2 as root. Every contestant and bind call below fills
// that same slot, and the drop test checks that the slot's entry still points back at this panel.
class SetupStatusTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        // The default handler is faked to return its second argument, the message number. Messages
        // that a handler passes on therefore come back as that number rather than as zero.
        fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1)));
        });
        // The third argument of every rec264_init call is logged in order. The join test reads
        // these values from inits to see which port reached the record.
        fake(game::rec264_init, [this](std::uint8_t*, MipsContext* c) {
            inits.push_back(static_cast<std::int32_t>(vexo::arg_u32(c, 2)));
        });
        root = panel(2, {20, 26});
    }
    // Each call creates a new area and overwrites the area field, so control_ids and control read
    // only the newest one. The area is attached under root before message 2, and message 2 is what
    // fills it with controls.
    std::uint32_t open_area() {
        area = ret(game::ui_obj_create_handler, {0, area_handler, 0});
        attach(root, area);
        call(game::obj_send_message, {area, 2, 0, 0});
        return area;
    }
    std::vector<std::uint32_t> control_ids() {
        std::vector<std::uint32_t> ids;
        // Two pointer reads are needed here. The area's local data holds, at byte 4, the box whose
        // children are the status controls.
        const std::uint32_t box = u32_at(u32_at(area + ob::local_data) + 4);
        for (const std::uint32_t c : children(box))
            if ((u32_at(c + ob::tree_flags) & ob::tree_marked) == 0) ids.push_back(u32_at(c + ob::id));
        return ids;
    }
    std::uint32_t control(std::uint32_t id) { return find(area, id); }
    // Message 18 is sent straight to the handler with obj as its first argument; it does not go
    // through obj_send_message.
    void act(std::uint32_t handler, std::uint32_t obj) { call_at(handler, {obj, 18, 0, 0}); }

    std::uint32_t root = 0, area = 0;
    // This records the port argument of each rec264_init call, filled by the fake installed in
    // SetUp.
    std::vector<std::int32_t> inits;
};

// Each row sets slot 2's record and binding, then compares the unmarked control ids of a freshly
// opened area. For example, a ready computer shows only 24. A controlled record on port 1 shows 23
// and 24 before ready and only 22 after. An empty or merely active record shows 25.
TEST_F(SetupStatusTest, EachStatusHasItsControls) {
    const struct {
        Contestant record;
        bool ready;
        std::vector<std::uint32_t> ids;
    } cases[] = {
        {{}, false, {25}},
        {{.active = true}, false, {25}},
        {{.active = true, .computer = true}, true, {24}},
        {{.active = true, .controlled = true, .port = 1}, false, {23, 24}},
        {{.active = true, .controlled = true, .port = 1}, true, {22}},
    };
    // Earlier areas stay attached under root. Only the one just opened is inspected, because
    // open_area replaces area.
    for (const auto& c : cases) {
        contestant(2, c.record);
        bind(2, c.record.port, c.ready);
        open_area();
        EXPECT_EQ(control_ids(), c.ids);
    }
    // The ready control cannot take the focus; the others can.
    EXPECT_EQ(u32_at(control(22) + ob::style) & ob::style_focusable, 0u);
}

// Message 26 with an unchanged status leaves the same leave object at id 23 (the same address).
// Once the binding turns ready, the same message replaces the controls with the single ready
// control 22.
TEST_F(SetupStatusTest, TheControlsAreRebuiltOnlyWhenTheStatusChanges) {
    contestant(2, {.active = true, .controlled = true, .port = 1});
    bind(2, 1);
    open_area();
    const std::uint32_t leave = control(23);
    EXPECT_NE(u32_at(leave + ob::style) & ob::style_focusable, 0u);
    EXPECT_EQ(u32_at(leave + ob::text2), 0x800F4170u);
    call(game::obj_send_message, {area, 26, 0, 0});
    EXPECT_EQ(control(23), leave);
    bind(2, 1, true);
    call(game::obj_send_message, {area, 26, 0, 0});
    EXPECT_EQ(control_ids(), (std::vector<std::uint32_t>{22}));
}

// The leave control is created alone under root, with no status area. While the binding is ready,
// leaving keeps port 1. After ready is cleared, leaving sets the port to -1, and the entry's ready
// word then reads 1.
TEST_F(SetupStatusTest, LeaveReleasesTheControllerOnlyBeforeReady) {
    contestant(2, {.active = true, .controlled = true, .port = 1});
    bind(2, 1, true);
    const std::uint32_t leave = ret(game::ui_obj_create_handler, {23, leave_handler, 0});
    attach(root, leave);
    act(leave_handler, leave);
    EXPECT_EQ(s32_at(entry(2) + ss::port), 1);
    bind(2, 1, false);
    act(leave_handler, leave);
    EXPECT_EQ(s32_at(entry(2) + ss::port), -1);
    EXPECT_EQ(s32_at(entry(2) + ss::ready), 1);
}

// A ready computer record is dropped outright: the record goes inactive and ready reads 0. A
// controlled record bound to port -1 stays active. Bound to port 1, it is cleared, its port
// becomes -1, and the entry keeps root as its panel.
TEST_F(SetupStatusTest, DropClearsAComputerAndAControllersRecord) {
    const std::uint32_t drop = ret(game::ui_obj_create_handler, {24, drop_handler, 0});
    attach(root, drop);
    contestant(2, {.active = true, .computer = true});
    bind(2, -1, true);
    act(drop_handler, drop);
    EXPECT_EQ(u8_at(rec::record(2) + rec::active), 0u);
    EXPECT_EQ(s32_at(entry(2) + ss::ready), 0);

    contestant(2, {.active = true, .controlled = true, .port = 1});
    bind(2, -1);
    act(drop_handler, drop);
    EXPECT_NE(u8_at(rec::record(2) + rec::active), 0u) << "a controlled record without its port stays";
    bind(2, 1);
    act(drop_handler, drop);
    EXPECT_EQ(u8_at(rec::record(2) + rec::active), 0u);
    EXPECT_EQ(s32_at(entry(2) + ss::port), -1);
    EXPECT_EQ(u32_at(entry(2) + ss::panel), root);
}

// With slot 2 bound to port 1, join returns 1 and passes 1 to rec264_init. Rebound to port 3, the
// same press passes -1, which gives inits the order {1, -1}.
TEST_F(SetupStatusTest, JoinPassesThePortToTheRecordOnlyOnTheOwnPanel) {
    const std::uint32_t join = ret(game::ui_obj_create_handler, {25, join_handler, 0});
    attach(root, join);
    bind(2, 1);  // port 1 belongs to player 2
    call_at(join_handler, {join, 18, 0, 0});
    EXPECT_EQ(v0(), 1u);
    bind(2, 3);
    call_at(join_handler, {join, 18, 0, 0});
    EXPECT_EQ(inits, (std::vector<std::int32_t>{1, -1}));
}

}  // namespace
}  // namespace setup_status_test
