// The port markers: registering for the root's drawing, hiding without a controlled record, and
// gliding to the panel the port is bound to.

#include <gtest/gtest.h>

#include <cstdint>

#include "frontend/frontend_records.hpp"
#include "frontend/tween_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_screen_records.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"

namespace setup_markers_test {
namespace {

namespace ss = game::setup_slots;
namespace su = game::setup_screen;
namespace ob = game::uiobj;

// Markers are created with id 8 plus their port and are driven by calling the marker handler
// address directly. Message 7 registers a marker in su::markers, and su::marker_count stops at
// four. Message 6 shows or hides the marker from its port's record. A glide started by message 25
// moves only through tick, which writes dt to the frame time and then sends message 5 followed by
// message 6.
constexpr std::uint32_t marker_handler = 0x00426C54;
constexpr std::uint32_t frame_time = 0x80330000;

class SetupMarkersTest : public setup_screen_fixture::SetupScreenTest {
protected:
    std::uint32_t marker(std::uint32_t port, std::uint32_t parent) {
        const std::uint32_t m = ret(game::ui_obj_create_handler, {8 + port, marker_handler, 0});
        if (parent != 0) attach(parent, m);
        return m;
    }
    std::uint32_t handle(std::uint32_t obj, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(marker_handler, {obj, msg, a2, 0});
        return v0();
    }
    // Message 5 advances the motion by dt, and message 6 then applies its state to the marker.
    void tick(std::uint32_t m, float dt) {
        put_f32(frame_time, dt);
        handle(m, 5, frame_time);
        handle(m, 6);
    }
};

TEST_F(SetupMarkersTest, AFifthRegistrationInAFrameIsIgnored) {
    // The count is cleared so the registrations start at slot 0.
    put_u32(su::marker_count, 0);
    std::uint32_t markers[5];
    for (std::uint32_t i = 0; i < 5; ++i) {
        // Port i % 4 gives the fifth marker port 0 again. All five return 1, but only the first
        // four are stored.
        markers[i] = marker(i % 4, 0);
        EXPECT_EQ(handle(markers[i], 7), 1u);
    }
    EXPECT_EQ(u32_at(su::marker_count), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(su::markers + 4 * i), markers[i]);
}

TEST_F(SetupMarkersTest, AMarkerOfAPortWithoutAControlledRecordHides) {
    const std::uint32_t m = marker(2, 0);
    // No contestant is set up, so message 6 hides the marker and returns 1, and message 12 returns
    // 0.
    EXPECT_EQ(handle(m, 6), 1u);
    EXPECT_EQ(u32_at(m + ob::state) & ob::state_visible, 0u);
    EXPECT_EQ(handle(m, 12), 0u);
}

TEST_F(SetupMarkersTest, AMarkerGlidesToItsPanelInFourTenthsOfASecond) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    put_f32(game::tween::two::default_rate, 0.5f);
    put_f32(0x800F6188, 0.3f);
    put_f32(0x800F618C, 0.1f);
    put_f32(0x800F6184, 2.0f);  // frame while ready
    put_f32(0x800F6180, 1.0f);
    // Port 0's marker sits in panel 1 under a holder spanning y 100..300; panel 2 starts at y 150.
    const std::uint32_t root = make(1);
    const std::uint32_t owner = panel(1, {});
    attach(root, owner);
    const std::uint32_t holder = make(2);
    attach(owner, holder);
    put_f32(holder + ob::y, 100.0f);
    put_f32(holder + ob::h, 200.0f);
    const std::uint32_t panel2 = panel(2, {});
    attach(root, panel2);
    put_f32(panel2 + ob::y, 150.0f);
    const std::uint32_t m = marker(0, 0);
    attach(holder, m);
    // Activating the marker creates its child label.
    call(game::obj_send_message, {m, 2, 0, 0});
    ASSERT_NE(children(m).size(), 0u) << "the marker holds its port's label";

    put_f32(m + ob::rel_x, 0.9f);
    put_f32(m + ob::rel_y, 0.9f);
    // Message 25 with argument 2 aims the marker at panel 2.
    handle(m, 25, 2);
    EXPECT_EQ(f32_at(m + ob::rel_x), 0.9f) << "the message alone does not move it";
    EXPECT_EQ(handle(m, 6), 0u);
    EXPECT_NE(u32_at(m + ob::state) & ob::state_visible, 0u);
    EXPECT_EQ(f32_at(m + ob::image_frame), 1.0f);
    EXPECT_EQ(f32_at(m + ob::rel_x), 0.9f);
    tick(m, 0.2f);
    // After 0.2 seconds the marker is part way to its target.
    EXPECT_LT(f32_at(m + ob::rel_x), 0.9f);
    EXPECT_GT(f32_at(m + ob::rel_x), 0.3f);
    tick(m, 0.2f);
    tick(m, 0.2f);
    // Three ticks of 0.2 seconds cover the whole glide and end exactly on the target.
    EXPECT_FLOAT_EQ(f32_at(m + ob::rel_x), 0.3f);
    EXPECT_FLOAT_EQ(f32_at(m + ob::rel_y), 0.35f);

    // Marking port 0 as ready switches the marker to the ready frame on the next message 6.
    bind(1, 0, true);
    handle(m, 6);
    EXPECT_EQ(f32_at(m + ob::image_frame), 2.0f) << "the ready look";
}

}  // namespace
}  // namespace setup_markers_test
