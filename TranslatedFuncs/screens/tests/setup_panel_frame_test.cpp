// The rows object of a player panel: side buttons moving the controller between players, the
// focus dropped from a panel without a controller, and the arrows' pulse following the focus.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "vexo/native_args.hpp"

namespace setup_panel_frame_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ss = game::setup_slots;
namespace ob = game::uiobj;
namespace rec = game::player_slot;

// A screen holds four panels, each created with rows 20 and 26; the rows object under test sits in
// each panel and holds a child 27. handle(n, ...) calls the frame handler on panel n's rows
// object. One sound call is counted as sounds and the side-marker drawing as arrows, so tests can
// check when the controller moved and when the arrows were drawn. Contestant records and port
// bindings are set per test before the side buttons and focus messages are sent.
constexpr std::uint32_t frame_handler = 0x00426510;

class SetupPanelFrameTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        fake(game::ui_play_sound_504, [this](std::uint8_t*, MipsContext*) { ++sounds; });
        fake(game::ui_draw_side_markers, [this](std::uint8_t*, MipsContext*) { ++arrows; });
        screen = make(1);
        for (std::uint32_t n = 1; n <= 4; ++n) {
            panels[n] = panel(n, {20, 26});
            attach(screen, panels[n]);
            rows[n] = ret(game::ui_obj_create_handler, {0, frame_handler, 0});
            attach(panels[n], rows[n]);
            attach(rows[n], make(27));
        }
    }
    std::uint32_t handle(std::uint32_t n, std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(frame_handler, {rows[n], msg, a2, 0});
        return v0();
    }

    std::uint32_t screen = 0;
    std::uint32_t panels[5] = {}, rows[5] = {};
    int sounds = 0, arrows = 0;
};

TEST_F(SetupPanelFrameTest, AReadyPanelSwallowsTheSideButtonsSilently) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    bind(1, 0, true);
    contestant(2, {.active = true, .computer = true});
    // A ready panel answers 1 to both side buttons, plays no sound and keeps port 0.
    EXPECT_EQ(handle(1, 21, 0), 1u);
    EXPECT_EQ(handle(1, 20, 0), 1u);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(s32_at(entry(1) + ss::port), 0);
}

TEST_F(SetupPanelFrameTest, ASideButtonMovesTheControllerToTheNextEligiblePlayer) {
    contestant(1, {.active = true, .controlled = true, .port = 0});
    bind(1, 0);
    for (std::uint32_t n = 2; n <= 4; ++n) contestant(n, {.active = true, .controlled = true, .port = 3});
    // Every other contestant is controlled on port 3, so none is eligible. The handler still
    // returns 0, but the port stays put and there is no sound.
    EXPECT_EQ(handle(1, 21, 0), 0u) << "nobody else is eligible";
    EXPECT_EQ(s32_at(entry(1) + ss::port), 0);
    EXPECT_EQ(sounds, 0);

    // Contestant 2 is still controlled, so the controller skips it and lands on computer
    // contestant 3. Panel 1's port becomes -1, panel 3 gets port 0 with ready cleared, and there
    // is one sound.
    contestant(3, {.active = true, .computer = true});
    EXPECT_EQ(handle(1, 21, 0), 0u);
    EXPECT_EQ(s32_at(entry(1) + ss::port), -1);
    EXPECT_EQ(s32_at(entry(3) + ss::port), 0);
    EXPECT_EQ(s32_at(entry(3) + ss::ready), 0);
    EXPECT_EQ(u32_at(panels[3] + ob::focus), find(panels[3], 26)) << "an active record's panel focuses row 26";
    EXPECT_EQ(sounds, 1);
}

TEST_F(SetupPanelFrameTest, FocusOnAPanelWithoutAControllerIsDropped) {
    call(game::ui_focus_child_by_id, {panels[2], 20});
    ASSERT_NE(u32_at(panels[2] + ob::focus), 0u);
    // Without a bound port, message 10 clears the focus and returns 1; once port 1 is bound it
    // returns 0.
    EXPECT_EQ(handle(2, 10), 1u);
    EXPECT_EQ(u32_at(panels[2] + ob::focus), 0u);
    bind(2, 1);
    EXPECT_EQ(handle(2, 10), 0u);
}

TEST_F(SetupPanelFrameTest, LeftAndRightPassOnlyWhileTheRecordIsActive) {
    // A free record swallows left silently with 1; an active one plays a sound and returns 0 for
    // right.
    EXPECT_EQ(handle(2, 22), 1u);
    EXPECT_EQ(sounds, 0);
    contestant(2, {.active = true, .computer = true});
    EXPECT_EQ(handle(2, 23), 0u);
    EXPECT_EQ(sounds, 1);
}

TEST_F(SetupPanelFrameTest, ChangingTheFocusedRowRestartsThePulse) {
    // The pulse time lives at offset 0x14 + 0xC of the rows object's local data.
    const std::uint32_t local_pulse_time = u32_at(rows[1] + ob::local_data) + 0x14 + 0xC;
    put_f32(0x800F610C, 0.75f);
    call(game::ui_focus_child, {rows[1], find(rows[1], 27)});
    // Each message 7 draws the arrows once, which is why there are three after three draws.
    EXPECT_EQ(handle(1, 7), 1u);
    EXPECT_EQ(arrows, 1);
    EXPECT_EQ(f32_at(local_pulse_time), 0.75f);
    put_f32(local_pulse_time, 0.5f);
    handle(1, 7);
    EXPECT_EQ(f32_at(local_pulse_time), 0.5f) << "the same row keeps the pulse";
    const std::uint32_t other = ret(game::ui_obj_create_id, {28});
    attach(rows[1], other);
    call(game::ui_focus_child, {rows[1], other});
    handle(1, 7);
    // Focusing another row resets the pulse time to 0.75.
    EXPECT_EQ(f32_at(local_pulse_time), 0.75f);
    EXPECT_EQ(arrows, 3);
}

}  // namespace
}  // namespace setup_panel_frame_test
