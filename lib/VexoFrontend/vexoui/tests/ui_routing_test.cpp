// The frame's input routing: SDL events posted as the main thread posts them, drained by the
// frame into a shown context that captures input, with the key-repeat clock in the test's hands.
// Each case runs in a process of its own (the routing keeps program-wide state).
#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include "vexo/runtime_start.hpp"
#include "vexoinput/binding_capture.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/debug_overlay.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/event.hpp"
#include "vexoui/menu_actions.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/sdl_events.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_frame.hpp"
#include "vexoui/ui_state.hpp"

namespace {

using namespace vexoui;

// The UI clock's unit as these cases use it: every millisecond moved below is 10,000 ticks.
constexpr std::int64_t ticks_per_ms = 10'000;
std::int64_t clock_now = 1'000'000'000;
// SetUp installs this in place of the UI's own clock, so a repeat can only become due when a case
// moves clock_now forward by hand; it is never reset, since each case runs in a fresh process.
std::int64_t test_clock() { return clock_now; }

SDL_Event key_down(SDL_Scancode scancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    // The key code comes from the current keyboard layout for the scancode, as in an event SDL
    // itself would post.
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    return event;
}

SDL_Event button(Uint32 type, Uint8 which_button) {
    SDL_Event event{};
    event.type = type;
    // Every controller event built here names device 7, so button and stick events all come from
    // one controller.
    event.cbutton.which = 7;
    event.cbutton.button = which_button;
    return event;
}

SDL_Event stick(Uint8 axis, Sint16 value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = 7;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

SDL_Event mouse_motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event mouse_click() {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    return event;
}

class UiRouting : public ::testing::Test {
protected:
    // The clock and the profiles are in place before the context is made, and the listener is
    // attached before the context is shown and any frame runs.
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        set_ui_clock(&test_clock);
        // As the program has them before the UI runs.
        vexoinput::create_sp_profiles();
        context = create_context();
        context.set_captures_input(true);
        context.set_captures_mouse(true);
        // Records each keydown the document receives; an event without a key_identifier is stored
        // as KI_UNKNOWN rather than skipped.
        context.get_document()->add_event_listener("keydown", [this](engine::Event& event) {
            keys.push_back(event.get_int("key_identifier", engine::KI_UNKNOWN));
        });
        show_context(context);
    }
    // Puts the UI back on its own clock so no pointer to test_clock outlives the fixture.
    void TearDown() override { set_ui_clock(nullptr); }

    // One frame with these events queued before it; the keys the context heard in it.
    std::vector<int> frame(const std::vector<SDL_Event>& events = {}) {
        // Only keys heard in this frame are returned; the events are queued first, and
        // run_ui_frame drains them.
        keys.clear();
        for (const SDL_Event& event : events) post_sdl_event(event);
        run_ui_frame(state);
        return keys;
    }

    UiState state;
    ContextId context;
    std::vector<int> keys;
};

TEST_F(UiRouting, EscapeOpensTheModalForEachPressInOneFrameWhileTheGameRuns) {
    const ContextId modal = create_context();
    int opened = 0;
    // The callback counts every call but shows the modal only when it is hidden, so the count
    // tells how often the frame asked for it.
    set_config_modal(modal, [&] {
        ++opened;
        if (!is_context_shown(modal)) show_context(modal);
    });
    frame({key_down(SDL_SCANCODE_ESCAPE)});
    EXPECT_EQ(opened, 0) << "not before the game starts";

    vexo::start_game("game.id", "");
    // Two presses in one frame give two calls: the second press still finds the modal hidden,
    // although the first call showed it.
    frame({key_down(SDL_SCANCODE_ESCAPE), key_down(SDL_SCANCODE_ESCAPE)});
    EXPECT_EQ(opened, 2) << "whether the modal is shown is read once per frame";
    frame({key_down(SDL_SCANCODE_ESCAPE)});
    EXPECT_EQ(opened, 2) << "shown now";
}

TEST_F(UiRouting, StickRepeatsAfterHalfASecondThenEvery50Milliseconds) {
    // Left X at 20000 is about 0.61 of full deflection and presses KI_RIGHT once; 30000 in the
    // next frame is the same direction held, not a new press.
    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_LEFTX, 20000)}), std::vector<int>{engine::KI_RIGHT});
    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_LEFTX, 30000)}), std::vector<int>{}) << "held already";
    // 499 ms after the press is one millisecond short of the first repeat.
    clock_now += 499 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{});
    clock_now += 1 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{engine::KI_RIGHT});
    EXPECT_EQ(frame(), std::vector<int>{}) << "the next one is 50 ms later";
    clock_now += 50 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{engine::KI_RIGHT});
    // 500 ms covers ten 50 ms steps, yet the frame gives a single KI_RIGHT.
    clock_now += 500 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{engine::KI_RIGHT}) << "at most one per frame";

    // Between the thresholds nothing changes; back under 0.15 on the other side releases the
    // axis but leaves the repeat of this side running.
    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_LEFTX, 9830)}), std::vector<int>{engine::KI_RIGHT});
    // The clock stands still for this frame and the one above, so each KI_RIGHT is the repeat
    // still due after the 500 ms jump; -1000 is about 0.03 of full deflection on the left, under
    // 0.15, which releases the axis without stopping that repeat.
    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_LEFTX, -1000)}), std::vector<int>{engine::KI_RIGHT});
    // Pushed again it presses again; back on this side it stops.
    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_LEFTX, 20000), stick(SDL_CONTROLLER_AXIS_LEFTX, 1000)}),
              std::vector<int>{engine::KI_RIGHT});
    // With the stick left at 1000, a whole second brings no KI_RIGHT: the repeat has ended.
    clock_now += 1000 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{});

    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_LEFTY, -20000)}), std::vector<int>{engine::KI_UP});
    // RIGHTX at full deflection presses nothing.
    EXPECT_EQ(frame({stick(SDL_CONTROLLER_AXIS_RIGHTX, 32767)}), std::vector<int>{}) << "only the left stick";
}

TEST_F(UiRouting, ButtonsPressTheirMenuKeyThroughPlayerOnesProfile) {
    // ACCEPT_MENU's bindings are cleared and button A is bound to it, then the profile goes to
    // player 0, so A has to pass through this binding to become KI_RETURN.
    const std::int32_t profile = vexoinput::add_input_profile("pad", "Pad", vexoinput::DeviceKind::Controller, true);
    vexoinput::clear_input_bindings(profile, vexoinput::GameInput::ACCEPT_MENU);
    vexoinput::set_input_binding(profile, vexoinput::GameInput::ACCEPT_MENU, 1,
                                 {vexoinput::InputType::ControllerButton, SDL_CONTROLLER_BUTTON_A});
    vexoinput::set_player_profile(0, profile, vexoinput::DeviceKind::Controller);

    EXPECT_EQ(frame({button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A)}), std::vector<int>{engine::KI_RETURN});
    EXPECT_TRUE(state.last_input_controller);
    // Its release stops the repeat it started.
    EXPECT_EQ(frame({button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A)}), std::vector<int>{});
    // 600 ms is past the 500 ms first-repeat delay, so a repeat left running would fire in this
    // frame.
    clock_now += 600 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{});

    // D-pad up still reaches KI_UP, although this case binds nothing to it.
    EXPECT_EQ(frame({button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP)}),
              std::vector<int>{engine::KI_UP});
    // The click puts the UI in mouse mode first, so the next frame can show the unbound button
    // leaving it.
    frame({mouse_click()});
    ASSERT_TRUE(is_mouse_mode_active());
    EXPECT_EQ(frame({button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_MISC1)}), std::vector<int>{})
        << "an unbound button presses nothing";
    EXPECT_FALSE(is_mouse_mode_active()) << "but still means navigation";
}

TEST_F(UiRouting, AMouseMoveOf100PixelsAfterKeysReturnsToMouseMode) {
    // This frame sets the pointer at 0,0 and the key leaves mouse mode; the distances below are
    // measured from that point.
    frame({mouse_motion(0, 0), key_down(SDL_SCANCODE_A)});
    ASSERT_FALSE(is_mouse_mode_active());
    frame({mouse_motion(99, 0)});
    EXPECT_FALSE(is_mouse_mode_active()) << "99 pixels away";
    // (60, 80) is sqrt(60² + 80²) = 100 pixels from 0,0, while (99, 0) was only 99.
    frame({mouse_motion(60, 80)});
    EXPECT_TRUE(is_mouse_mode_active()) << "100 pixels away";

    frame({button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN)});
    ASSERT_FALSE(is_mouse_mode_active());
    // After a controller press, even a long move does not bring back mouse mode.
    frame({mouse_motion(500, 500)});
    EXPECT_FALSE(is_mouse_mode_active()) << "after a controller only a click returns";
    frame({mouse_click()});
    EXPECT_TRUE(is_mouse_mode_active());
    // Both in one frame: navigation wins.
    frame({mouse_click(), key_down(SDL_SCANCODE_B)});
    EXPECT_FALSE(is_mouse_mode_active());
}

TEST_F(UiRouting, F8TogglesTheDebuggerOnlyInDebugModeAndAlwaysCountsAsKeys) {
    // The general tab provides the debug_mode option read below; the overlay is installed in the
    // state the frames use.
    vexo::config::Config& general = config::create_general_tab({}, "General");
    state.debugger = std::make_unique<engine::DebugOverlay>();
    // Mouse mode comes first so the frame can show that F8 leaves it even when it toggles nothing.
    frame({mouse_click()});
    frame({key_down(SDL_SCANCODE_F8)});
    EXPECT_FALSE(state.debugger->visible());
    EXPECT_FALSE(is_mouse_mode_active());

    general.set_option_value("debug_mode", vexo::config::Value(true));
    frame({key_down(SDL_SCANCODE_F8)});
    EXPECT_TRUE(state.debugger->visible());
    frame({key_down(SDL_SCANCODE_F8)});
    EXPECT_FALSE(state.debugger->visible());
}

TEST_F(UiRouting, RawCaptureKeepsEventsFromTheUiButReleasesStillStopTheRepeat) {
    // D-pad left starts a KI_LEFT and its repeat before the capture begins.
    EXPECT_EQ(frame({button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT)}),
              std::vector<int>{engine::KI_LEFT});
    vexoinput::begin_binding_capture(0, vexoinput::GameInput::A, 0, vexoinput::DeviceKind::Keyboard);
    ASSERT_TRUE(vexoinput::is_binding_capture_active());
    // During the capture no key or button reaches the context, including the D-pad left release in
    // this frame, which must still end the repeat.
    EXPECT_EQ(frame({key_down(SDL_SCANCODE_A), button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_UP),
                     button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT)}),
              std::vector<int>{});
    vexoinput::cancel_binding_capture();
    // Two seconds is far past the repeat delay, so a repeat that survived the capture would fire
    // here.
    clock_now += 2000 * ticks_per_ms;
    EXPECT_EQ(frame(), std::vector<int>{}) << "the release during the capture stopped the repeat";
}

TEST_F(UiRouting, NothingShownMeansNoUpdatesAndTheModeStillFollows) {
    hide_context(context);
    EXPECT_FALSE(run_ui_frame(state));
    // Even with nothing shown, the key is drained and leaves the mode on navigation.
    post_sdl_event(key_down(SDL_SCANCODE_A));
    EXPECT_FALSE(run_ui_frame(state));
    EXPECT_FALSE(is_mouse_mode_active());
    show_context(context);
    EXPECT_TRUE(run_ui_frame(state));
}

TEST(MenuActionTable, KeysInputsAndHiddenPromptKeys) {
    // KI_F17 is the last key with an action; F15 through F17 are hidden prompt keys with both
    // bounds included, and the game input for None is checked as a plain number.
    EXPECT_EQ(menu_action_for_key(engine::KI_RETURN), MenuAction::Accept);
    EXPECT_EQ(menu_action_for_key(engine::KI_F17), MenuAction::TabRight);
    EXPECT_EQ(menu_action_for_key(engine::KI_F17 + 1), MenuAction::None);
    EXPECT_EQ(get_menu_action_game_input(MenuAction::Toggle), static_cast<std::int32_t>(vexoinput::GameInput::TOGGLE_MENU));
    EXPECT_EQ(get_menu_action_game_input(MenuAction::None), 24);
    EXPECT_TRUE(is_hidden_prompt_key(SDL_SCANCODE_F15));
    EXPECT_TRUE(is_hidden_prompt_key(SDL_SCANCODE_F17));
    EXPECT_FALSE(is_hidden_prompt_key(SDL_SCANCODE_F14));
    EXPECT_FALSE(is_hidden_prompt_key(SDL_SCANCODE_F18));
}

}  // namespace
