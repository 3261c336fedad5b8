// The assign-players modal in its own context over the input's real player tables: the card
// grid for each player count, an assignment joined by keys and virtual controllers through the
// input's event pump, reviewing the current players, Retry, and an assignment the input ends.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "element_probes.hpp"
#include "sdl_event_steps.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/assign_players_modal.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/player_card.hpp"

namespace vexoui {
namespace assign_players_modal_test {

using engine::PropertyId;

using element_probes::displayed;
using element_probes::first_text;
using element_probes::length_of;

// Every case changes the player tables and the process-wide modal: one process each.
class AssignPlayers : public ::testing::Test {
protected:
    // Uses the dummy video driver so SDL starts without a display, and only the event and
    // controller subsystems. The single-player profiles exist before the modal's context is
    // created, and the context id is taken right after; every case needs a real context, so a none
    // id stops the case here.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        programconfig::set_program_name("Vexo test");
        vexoinput::create_sp_profiles();
        create_assign_players_context();
        context = assign_players_context_id();
        ASSERT_FALSE(context.is_none());
    }
    // Quitting SDL after each case drops the virtual controllers and queued events, so no case
    // sees another's devices.
    void TearDown() override { SDL_Quit(); }

    AssignPlayersModal& modal() { return *get_assign_players_modal(); }
    // One UI frame of the modal's context: its queued updates and texts.
    void frame() {
        context.open();
        context.process_updates();
        context.close();
    }
    // Compares the engine document's focused element with the widget's underlying element, since
    // focus lives in the engine context, not in the widget.
    bool has_focus(const Element* element) {
        return context.get_document()->context().focus_element() == element->rml_element();
    }
    // Sends Back straight to the modal as a menu action, with no key or controller event behind
    // it.
    void back() { modal().dispatch_event({EventType::MenuAction, EventMenuAction{MenuAction::Back}}); }
    // Dispatches a Click on the widget itself, so no layout or pointer position is needed.
    void press(Element* button) { button->dispatch_event({EventType::Click, EventClick{}}); }

    static void push_and_pump(SDL_Event event) { sdl_event_steps::push_and_pump(event); }
    static void press_key(SDL_Scancode key) { sdl_event_steps::press_key(key); }
    static SDL_Joystick* attach_controller() { return sdl_event_steps::attach_virtual_controller(); }
    // Builds an A-button press addressed by the joystick's instance id, then pushes and pumps it
    // so the input handles it before the call returns.
    static void press_button(SDL_Joystick* joystick) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERBUTTONDOWN;
        event.cbutton.which = SDL_JoystickInstanceID(joystick);
        event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        push_and_pump(event);
    }
    // Runs a whole assignment of `count` keyboard players and applies it, so the tables hold live
    // players and no assignment is running afterwards.
    static void make_live_keyboard_players(int count) {
        vexoinput::start_player_assignment();
        for (int i = 0; i < count; ++i) vexoinput::add_keyboard_player();
        vexoinput::stop_player_assignment_and_apply();
        press_key(SDL_SCANCODE_X);  // the event after the end hides nothing yet
    }

    // The modal's context, read once in SetUp and used by every frame and visibility check.
    ContextId context;
};

// One grid layout: the player limit, the expected number of cards in each row, the filler count
// over all rows, and whether the grid scrolls.
struct GridCase {
    std::uint64_t max_players;
    std::vector<std::size_t> cards_per_row;
    std::size_t fillers;
    bool scrolling;
};

class AssignPlayersGrid : public AssignPlayers, public ::testing::WithParamInterface<GridCase> {};

// A limit of 1 goes through single-player mode rather than count limits. Non-card children of a
// row are fillers of width 128; with 6 players the rows hold 4 and 2 cards, and 2 fillers fill out
// the second row to four slots.
TEST_P(AssignPlayersGrid, CardsFillRowsOfFourWithFillersAndScrollFromThirteen) {
    const GridCase& c = GetParam();
    if (c.max_players == 1) {
        vexoinput::set_single_player_mode(true);
    } else {
        vexoinput::set_player_count_limits(1, c.max_players);
    }
    vexoinput::start_player_assignment();
    open_assign_players_modal();
    EXPECT_TRUE(is_context_shown(context));
    context.open();
    const std::vector<Element*>& rows = modal().card_grid()->children();
    ASSERT_EQ(rows.size(), c.cards_per_row.size());
    std::size_t fillers = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r]->get_id(), "PlayerCardRowWrapper" + std::to_string(r));
        std::size_t cards = 0;
        for (Element* child : rows[r]->children()) {
            if (child->get_type_name() == "PlayerCard") {
                ++cards;
            } else {
                ++fillers;
                EXPECT_EQ(length_of(*child, PropertyId::Width), 128.0f);
            }
        }
        EXPECT_EQ(cards, c.cards_per_row[r]) << "row " << r;
    }
    EXPECT_EQ(fillers, c.fillers);
    EXPECT_EQ(modal().player_cards().size(), c.max_players);
    EXPECT_TRUE(modal().player_cards()[0]->compact());
    // A scrolling grid is capped at 528 with a 1.1 top border; otherwise the cap is 1080 and there
    // is no border.
    EXPECT_EQ(length_of(*modal().card_grid(), PropertyId::MaxHeight), c.scrolling ? 528.0f : 1080.0f);
    EXPECT_EQ(length_of(*modal().card_grid(), PropertyId::BorderTopWidth), c.scrolling ? 1.1f : 0.0f);
    if (c.max_players == 6) {
        EXPECT_EQ(length_of(*modal().player_cards()[0], PropertyId::PaddingBottom), 20.0f);
    }
    if (c.scrolling) {
        // Card 12 is the thirteenth, the only card of the fourth row, and gets a -20 top margin
        // once the grid scrolls.
        EXPECT_EQ(length_of(*modal().player_cards()[12], PropertyId::MarginTop), -20.0f);
    }
    context.close();
}

// The 13-player case fills three rows of four, leaves one card in the fourth row and adds 3
// fillers there.
INSTANTIATE_TEST_SUITE_P(Counts, AssignPlayersGrid,
                         ::testing::Values(GridCase{1, {1}, 0, false}, GridCase{4, {4}, 0, false},
                                           GridCase{6, {4, 2}, 2, false}, GridCase{13, {4, 4, 4, 1}, 3, true}));

// Both controllers are attached before the assignment starts, so the input already knows them when
// their buttons join.
TEST_F(AssignPlayers, TwoControllersAndTheKeyboardJoinWhileTheTrapHoldsTheFocus) {
    vexoinput::set_player_count_limits(2, 4);
    SDL_Joystick* first = attach_controller();
    SDL_Joystick* second = attach_controller();
    vexoinput::start_player_assignment();
    open_assign_players_modal();
    frame();
    context.open();
    EXPECT_TRUE(modal().is_open());
    EXPECT_TRUE(displayed(modal()));
    EXPECT_EQ(first_text(*modal().rml_element()), "Assign Players");
    EXPECT_EQ(modal().get_id(), "AssignPlayersModal");
    EXPECT_EQ(modal().keep_players_button()->get_id(), "KeepPlayersButton");
    EXPECT_EQ(modal().retry_button()->get_id(), "RetryPlayerAssignmentButton");
    EXPECT_EQ(modal().confirm_button()->get_id(), "ConfirmPlayerAssignmentButton");
    EXPECT_FALSE(displayed(*modal().keep_players_button()));
    EXPECT_FALSE(modal().retry_button()->is_enabled());
    EXPECT_FALSE(modal().confirm_button()->is_enabled());
    // While players are being assigned, Keep players is hidden, Retry and Confirm stay disabled,
    // and the focus trap holds the focus.
    EXPECT_TRUE(has_focus(modal().focus_trap()));
    EXPECT_EQ(modal().player_cards()[0]->icon_state(), PlayerCardIcon::NextToAssign);
    context.close();

    // The key press joins the keyboard as the first player; the frame then brings its icon to card
    // 0.
    press_key(SDL_SCANCODE_X);
    frame();
    context.open();
    EXPECT_EQ(modal().player_cards()[0]->icon_state(), PlayerCardIcon::Keyboard);
    EXPECT_FALSE(modal().confirm_button()->is_enabled()) << "one player of the two needed";
    back();
    EXPECT_TRUE(has_focus(modal().focus_trap())) << "Back is ignored while players are missing";
    context.close();

    // Controllers join in the order their buttons are first pressed, so `first` becomes player two
    // and `second` player three, and card 3 becomes the next to assign.
    press_button(first);
    press_button(second);
    press_button(first);  // pressing again only renews the time
    frame();
    context.open();
    EXPECT_EQ(modal().player_cards()[1]->icon_state(), PlayerCardIcon::Controller);
    EXPECT_EQ(modal().player_cards()[2]->icon_state(), PlayerCardIcon::Controller);
    EXPECT_EQ(modal().player_cards()[3]->icon_state(), PlayerCardIcon::NextToAssign);
    EXPECT_TRUE(modal().confirm_button()->is_enabled());
    EXPECT_TRUE(modal().retry_button()->is_enabled());
    // Three of at most four players are enough, so Confirm applies the assignment and the live
    // player count becomes 3.
    press(modal().confirm_button());
    context.close();

    EXPECT_EQ(vexoinput::get_player_count(), 3u);
    EXPECT_TRUE(is_context_shown(context)) << "the input hides the modal on its next event";
    press_key(SDL_SCANCODE_X);
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal().is_open());
    EXPECT_FALSE(displayed(modal()));
}

// With live players and no assignment running, the modal opens to review them: Keep players is
// shown and focused, Retry reads Reassign, and Confirm is hidden.
TEST_F(AssignPlayers, ReviewingFocusesKeepPlayersAndBackOnItStops) {
    vexoinput::set_player_count_limits(1, 4);
    make_live_keyboard_players(1);
    open_assign_players_modal();
    frame();
    context.open();
    EXPECT_TRUE(displayed(*modal().keep_players_button()));
    EXPECT_TRUE(modal().keep_players_button()->is_enabled());
    EXPECT_TRUE(has_focus(modal().keep_players_button()));
    EXPECT_EQ(first_text(*modal().retry_button()->rml_element()), "Reassign");
    EXPECT_FALSE(displayed(*modal().confirm_button()));
    EXPECT_EQ(modal().player_cards()[0]->icon_state(), PlayerCardIcon::Keyboard);

    // The second Back, given while Keep players has the focus, stops the review; the key press
    // afterwards lets the input hide the modal, and the one live player stays.
    modal().retry_button()->focus();
    back();
    EXPECT_TRUE(has_focus(modal().keep_players_button())) << "the first Back focuses Keep players";
    back();
    context.close();
    press_key(SDL_SCANCODE_X);
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_EQ(vexoinput::get_player_count(), 1u);
}

// Pressing Reassign starts a new assignment at once: the trap takes the focus and the footer
// switches layout. The Retry text and the emptied cards need the queued updates processed first.
TEST_F(AssignPlayers, ReassignEmptiesTheTableAndTheTrapTakesTheFocus) {
    vexoinput::set_player_count_limits(1, 4);
    make_live_keyboard_players(2);
    open_assign_players_modal();
    frame();
    context.open();
    ASSERT_TRUE(has_focus(modal().keep_players_button()));
    press(modal().retry_button());
    EXPECT_TRUE(vexoinput::is_assigning_players());
    EXPECT_TRUE(has_focus(modal().focus_trap()));
    EXPECT_FALSE(displayed(*modal().keep_players_button()));
    EXPECT_TRUE(displayed(*modal().confirm_button()));
    context.process_updates();
    EXPECT_EQ(first_text(*modal().retry_button()->rml_element()), "Retry");
    EXPECT_EQ(modal().player_cards()[0]->icon_state(), PlayerCardIcon::NextToAssign);
    EXPECT_EQ(modal().player_cards()[1]->icon_state(), PlayerCardIcon::Waiting);
    context.close();
}

// Escape during an assignment stops it, but the modal stays shown even after the next event, and
// its cards fall back to the live table.
TEST_F(AssignPlayers, EscapeEndsTheAssignmentButLeavesTheModalOpenAndReleasesTheTrapOnceLeft) {
    vexoinput::set_player_count_limits(1, 4);
    make_live_keyboard_players(1);
    vexoinput::start_player_assignment();
    open_assign_players_modal();
    frame();
    press_key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(vexoinput::is_assigning_players());
    press_key(SDL_SCANCODE_X);
    EXPECT_TRUE(is_context_shown(context));
    frame();
    context.open();
    EXPECT_TRUE(modal().is_open());
    EXPECT_FALSE(displayed(*modal().keep_players_button())) << "the footer keeps the assigning layout";
    EXPECT_EQ(modal().player_cards()[0]->icon_state(), PlayerCardIcon::Keyboard) << "the live table again";
    EXPECT_TRUE(modal().focus_trap()->is_enabled()) << "the trap still holds the focus";
    // The trap releases the focus only after an enabled button holds it and the queued updates
    // have run.
    modal().confirm_button()->set_enabled(true);
    modal().confirm_button()->focus();
    context.process_updates();
    EXPECT_FALSE(modal().focus_trap()->is_enabled());
    context.close();
}

// A second open does not push the context again, but it builds new cards, so the first card's
// pointer changes.
TEST_F(AssignPlayers, OpeningTwiceShowsTheContextOnceAndRebuildsTheCards) {
    vexoinput::start_player_assignment();
    open_assign_players_modal();
    context.open();
    const PlayerCard* before = modal().player_cards()[0];
    context.close();
    open_assign_players_modal();
    EXPECT_EQ(shown_context_stack().size(), 1u);
    context.open();
    EXPECT_NE(modal().player_cards()[0], before);
    context.close();
    hide_assign_players_modal();
    EXPECT_FALSE(is_context_shown(context));
    hide_assign_players_modal();  // hiding a hidden modal does nothing
}

// The input's thread hides the modal after an assignment while the UI thread may be updating
// it: the hide waits for the modal's context.
TEST_F(AssignPlayers, HidingFromTheInputThreadWaitsWhileTheUiHoldsTheModal) {
    // Holding the context open from this thread keeps the hide on the other thread blocked. The
    // 100 ms sleep only shows the hide had not finished by then; closing the context lets it run,
    // and join waits for it.
    vexoinput::start_player_assignment();
    open_assign_players_modal();
    std::atomic<bool> hidden{false};
    context.open();
    std::thread input_thread([&] {
        hide_assign_players_modal();
        hidden.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(hidden.load());
    EXPECT_TRUE(modal().is_open());
    context.close();
    input_thread.join();
    EXPECT_TRUE(hidden.load());
    EXPECT_FALSE(is_context_shown(context));
    EXPECT_FALSE(modal().is_open());
}

}  // namespace assign_players_modal_test
}  // namespace vexoui
