// The turning-model panel: the choice carried out when its screen is left, the turn that grows
// with time and wraps at a full turn, and the model drawn under the colour override.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "frontend/screen_stack_records.hpp"
#include "frontend/tests/object_tree_fixture.hpp"
#include "game/functions.hpp"
#include "gfx/gfx_state_records.hpp"
#include "screens/menu_screen_records.hpp"
#include "state/game_state_records.hpp"
#include "vexo/native_args.hpp"

namespace model_menu_screen_test {
namespace {

namespace ob = game::uiobj;
namespace ms = game::menu_screen;
namespace st = game::ui_stack;

// Runs the panel handler and the model menu entry against the fixture's memory. The game functions
// they call are replaced by fakes that log names or capture arguments. Each test seeds memory
// words, sends one message and then reads back memory and the fakes' records. Message 3 to the
// panel carries out the stored menu choice, message 5 advances two stored angles by a time step,
// and message 7 draws the model. The draw fixture adds further fakes on top of the base fixture's
// chain of root, screen and panel.
constexpr std::uint32_t panel_handler = 0x004420F0;
// Entry called with the screen and message 2 to open the menu.
constexpr std::uint32_t model_menu = 0x00442568;

class ModelPanelTest : public object_tree_fixture::ObjectTreeTest {
protected:
    void SetUp() override {
        ObjectTreeTest::SetUp();
        // Builds a fake that logs only its name and returns 0, so those calls appear in calls in
        // order, interleaved with the focus and close entries.
        const auto log = [this](const char* name) {
            return [this, name](std::uint8_t*, MipsContext* c) {
                calls.push_back(name);
                vexo::return_s32(c, 0);
            };
        };
        // Focus requests are logged with their second argument, so a case can tell focus 9 from
        // focus 0.
        fake(game::ui_focus_child_by_id, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("focus " + std::to_string(vexo::arg_u32(c, 1)));
        });
        // Message sends are logged as closes of their first argument; in these cases that is the
        // screen, the panel's parent.
        fake(game::obj_send_message3, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back("close " + std::to_string(vexo::arg_u32(c, 0)));
            vexo::return_s32(c, 0);
        });
        fake(game::ui_run_deferred, log("run"));
        fake(game::progress_store_counters, log("counters"));
        fake(game::ui_slots_clear, log("slots"));
        // The panel sits under a screen, so the handler has a parent to close.
        root = make(0);
        screen = make(0);
        attach(root, screen);
        panel = make(0);
        attach(screen, panel);
    }
    // Reads deferred_count words starting at deferred, in order, so a case checks both which
    // entries were queued and how many.
    std::vector<std::uint32_t> deferred() {
        std::vector<std::uint32_t> list;
        for (std::uint32_t i = 0; i < u32_at(st::deferred_count); ++i) list.push_back(u32_at(st::deferred + 4 * i));
        return list;
    }
    // Calls the panel handler with the panel as first argument, then msg and an optional extra
    // word, and returns v0.
    std::uint32_t handle(std::uint32_t msg, std::uint32_t a2 = 0) {
        call_at(panel_handler, {panel, msg, a2, 0});
        return v0();
    }

    std::vector<std::string> calls;
    std::uint32_t root = 0, screen = 0, panel = 0;
};

// Message 3 always answers 1. Choice 0 only refocuses 9. Choices 1 and 2 both refocus 0, close the
// screen and run, and differ in the counters call and the entry queued. Choice 3 clears slots and
// queues two entries. Choice 4 does nothing.
TEST_F(ModelPanelTest, LeavingCarriesOutTheChoice) {
    const std::string s = std::to_string(screen);
    const struct {
        std::uint32_t choice;
        std::vector<std::string> calls;
        std::vector<std::uint32_t> deferred;
    } cases[] = {
        {0, {"focus 9"}, {}},
        {1, {"counters", "focus 0", "close " + s, "run"}, {0x0021EE44}},
        {2, {"focus 0", "close " + s, "run"}, {0x0021EEA8}},
        {3, {"slots", "close " + s, "focus 0"}, {0x004181B4, 0x004186E8}},
        {4, {}, {}},
    };
    for (const auto& c : cases) {
        calls.clear();
        // Zeroing the count keeps entries queued by the previous case out of this case's list.
        put_u32(st::deferred_count, 0);
        put_u32(ms::model_menu_choice, c.choice);
        EXPECT_EQ(handle(3), 1u);
        EXPECT_EQ(calls, c.calls) << c.choice;
        EXPECT_EQ(deferred(), c.deferred) << c.choice;
    }
}

// The handlers the opening calls are faked to return 0, and the ticker returns a fresh object for
// the menu to hold.
TEST_F(ModelPanelTest, OpeningTheMenuClearsTheChoiceAndThePendingDialog) {
    for (MipsFunction f : {game::ui_handler_common_a, game::ui_handler_common_c})
        fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::ui_default_handler, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    fake(game::ui_ticker_create,
         [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(make(3))); });
    // Nonzero values before the call make the clearing visible.
    put_u32(ms::model_menu_choice, 3);
    put_u32(ms::model_menu_pending_page, 0x80400000);
    call_at(model_menu, {screen, 2, 0, 0});
    EXPECT_EQ(u32_at(ms::model_menu_choice), 0u);
    EXPECT_EQ(u32_at(ms::model_menu_pending_page), 0u);
}

TEST_F(ModelPanelTest, TheTurnGrowsWithTimeFasterWithTheFeatureAndWrapsAtAFullTurn) {
    // With the feature bit clear only the first angle moves: 0 + 10 × 0.5 = 5, and the second
    // stays 0.
    put_f32(0x800F8124, 10.0f);
    put_f32(0x800F8128, 30.0f);
    put_f32(0x800F812C, 20.0f);
    put_f32(0x800F8130, 360.0f);
    const std::uint32_t dt = 0x80400000;
    put_f32(dt, 0.5f);
    handle(5, dt);
    const std::uint32_t local = field(panel, ob::local_data);
    EXPECT_EQ(f32_at(local + 0), 5.0f);
    EXPECT_EQ(f32_at(local + 4), 0.0f);
    // Bit 0x10000 switches both angles to the faster rates: 350 + 30 × 0.5 = 365 wraps to 5, and
    // 350 + 20 × 0.5 = 360 wraps to 0.
    put_u32(game::game_state::state_active_bits, 0x10000);
    put_f32(local + 0, 350.0f);
    put_f32(local + 4, 350.0f);
    handle(5, dt);
    EXPECT_EQ(f32_at(local + 0), 5.0f);
    EXPECT_EQ(f32_at(local + 4), 0.0f) << "reaching the full turn exactly wraps to 0";
}

// Adds fakes for the scene lookup and the draw calls. The lookup answers index, which a test sets
// to -1 when the model is absent. The model draw records its first three arguments, its first
// stack argument and fog_mode at the moment of the draw.
class ModelPanelDrawTest : public ModelPanelTest {
protected:
    void SetUp() override {
        ModelPanelTest::SetUp();
        fake(game::scene_find_id, [this](std::uint8_t*, MipsContext* c) {
            found_id = vexo::arg_u32(c, 1);
            vexo::return_s32(c, index);
        });
        // Returns 0x80350000 plus the index asked, so with index 4 the draw's first argument is
        // 0x80350004.
        fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(0x80350000 + vexo::arg_u32(c, 1)));
        });
        fake(game::frame_fill_dl, [this](std::uint8_t*, MipsContext*) { ++fills; });
        fake(game::view_setup_dl, [this](std::uint8_t*, MipsContext* c) { view = vexo::arg_u32(c, 0); });
        fake(game::gfx_draw_model_set1, [this](std::uint8_t* r, MipsContext* c) {
            drawn = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 0)};
            override_during_draw = vexo::load_u32(r, game::gfx_state::fog_mode);
        });
        for (MipsFunction f :
             {game::gfx_draw_model_pair, game::gfx_state_clear, game::gfx2d_reset_state, game::tex_set_palette_mode})
            fake(f, [](std::uint8_t*, MipsContext*) {});
        // 200 becomes the colour level for all four components. A 1 in the word the widget tests
        // call frame_parity makes the draw take the second matrix, 64 bytes past the first.
        put_f32(0x800F8134, 200.0f);
        put_u32(0x80104E6C, 1);
    }
    std::int32_t index = 4;
    std::uint32_t found_id = 0, view = 0, override_during_draw = 0;
    int fills = 0;
    std::vector<std::uint32_t> drawn;
};

// Message 7 returns 0, asks for model 3701, fills the area once and draws with fog_mode 1, then
// sets it back to 0. Alpha is opacity times the level, limited to the level: 1.5 × 200 is held at
// 200, while 0.25 × 200 gives 50.
TEST_F(ModelPanelDrawTest, TheModelIsDrawnUnderTheColourOverrideWithItsAlphaLimited) {
    put_f32(panel + ob::eff_opacity, 1.5f);
    EXPECT_EQ(handle(7), 0u);
    EXPECT_EQ(found_id, 3701u);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(view, 0x80164800u);
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{0x80350004, 0x80125F50 + 64, 0x80103328, 0xFFFFFFFF}));
    EXPECT_EQ(override_during_draw, 1u);
    EXPECT_EQ(u32_at(game::gfx_state::fog_mode), 0u) << "the override ends with the draw";
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(f32_at(game::gfx_state::fog_colour + 4 * c), 200.0f);
    EXPECT_EQ(f32_at(game::gfx_state::fog_colour + 12), 200.0f) << "alpha limited to the colour's level";
    put_f32(panel + ob::eff_opacity, 0.25f);
    handle(7);
    EXPECT_EQ(f32_at(game::gfx_state::fog_colour + 12), 50.0f);
}

// With index -1 the area is still filled, no model is drawn and fog_mode is left at 0. Once two
// children are attached, a second message 7 leaves fills at 1, so the panel draws nothing.
TEST_F(ModelPanelDrawTest, AMissingModelStillFillsTheAreaAndAPanelWithSeveralChildrenDrawsNothing) {
    index = -1;
    handle(7);
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(u32_at(game::gfx_state::fog_mode), 0u);
    attach(panel, make(1));
    attach(panel, make(2));
    handle(7);
    EXPECT_EQ(fills, 1);
}

}  // namespace
}  // namespace model_menu_screen_test
