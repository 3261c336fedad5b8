// The controls tab of the settings modal over the input's real profiles and players: the
// single-player bindings list with its device toggle, the players view with its cards, editing
// a player's profile and going back, resets, a binding scan ended by a virtual controller's
// button through the input's event pump, "controls.json" written when the tab is left, and a
// refresh asked for from another thread.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "element_probes.hpp"
#include "sdl_event_steps.hpp"
#include "temp_folder.hpp"
#include "vexo/data_folder.hpp"
#include "vexoinput/binding_capture.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/config/general.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/config/registry.hpp"
#include "vexoui/config/tabs.hpp"
#include "vexoui/controls_page.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/game_input_rows.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/binding_button.hpp"
#include "vexoui/widgets/config_page.hpp"
#include "vexoui/widgets/icon_button.hpp"
#include "vexoui/widgets/modal.hpp"
#include "vexoui/widgets/player_card.hpp"
#include "vexoui/widgets/select.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {
namespace controls_page_test {

using engine::PropertyId;
using vexoinput::DeviceKind;
using vexoinput::GameInput;
using vexoinput::InputBinding;
using vexoinput::InputType;

using element_probes::displayed;
using element_probes::first_text;
using element_probes::length_of;

// The settings with the real controls tab over a fresh data folder; each case in its own process.
class ControlsPage : public ::testing::Test {
protected:
    // The dummy video driver lets SDL start events and game controllers without a display. Both
    // tabs are created here, but finalize waits for open_controls, so a test can first change
    // player limits or add players.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        programconfig::set_program_name("Vexo test");
        vexo::set_data_folder(folder.path());
        config::create_general_tab({true, true, true}, "General");
        config::create_controls_tab("Controls");
    }
    void TearDown() override { SDL_Quit(); }

    // Builds the modal and shows the controls tab.
    void open_controls() {
        // Finalize loads the configurations from the test's folder. The modal is then built,
        // opened on the controls tab, and one frame builds the page.
        config::finalize();
        config::init_modal();
        config::open_modal();
        config::set_modal_tab("controls");
        frame();
    }
    // process_updates needs an open context, so it runs inside the modal's context.
    void frame() {
        config::with_modal_context([](TabbedModal&) { get_current_context().process_updates(); });
    }
    // Runs the action on the live page with the modal's context open.
    void on_page(const std::function<void(ConfigPageControls&)>& action) {
        config::with_modal_context([&](TabbedModal&) {
            ASSERT_NE(ConfigPageControls::instance, nullptr);
            action(*ConfigPageControls::instance);
        });
    }
    // Scans the page's rows; gives null when the input has no shown row.
    static GameInputRow* row_of(ConfigPageControls& page, GameInput input) {
        for (GameInputRow* row : page.get_rows())
            if (row->input() == input) return row;
        return nullptr;
    }
    // Sends a click event straight to the element, with no pointer position.
    static void click(Element* element) { element->dispatch_event({EventType::Click, EventClick{}}); }
    // True when the engine's focused element is this element's own engine element.
    static bool has_focus(const Element* element) {
        return element->rml_element()->owner_document()->context().focus_element() == element->rml_element();
    }
    // Runs a whole assignment round, so the keyboard players it adds become the live players.
    static void make_live_keyboard_players(int count) {
        vexoinput::start_player_assignment();
        for (int i = 0; i < count; ++i) vexoinput::add_keyboard_player();
        vexoinput::stop_player_assignment_and_apply();
    }
    static void press_key(SDL_Scancode key) { sdl_event_steps::press_key(key); }

    vexoui_test::TempFolder folder;
};

// With one player allowed, the page shows its single-player view: no header, plus a device toggle,
// a reset button and the footer. It edits the single-player controller profile until the toggle
// switches it to the keyboard profile, and back.
TEST_F(ControlsPage, SinglePlayerShowsTheControllerProfileUntilTheToggleSwitchesToTheKeyboard) {
    vexoinput::set_player_count_limits(1, 1);
    open_controls();
    on_page([&](ConfigPageControls& page) {
        EXPECT_FALSE(page.is_multiplayer());
        EXPECT_FALSE(page.header != nullptr && displayed(*page.header)) << "no header with one player at most";
        ASSERT_NE(page.get_device_toggle(), nullptr);
        ASSERT_NE(page.get_reset_button(), nullptr);
        EXPECT_TRUE(displayed(*page.footer));
        EXPECT_EQ(page.get_edited_profile(), vexoinput::get_sp_controller_profile());

        // One row per shown input; the menu-opening inputs reset, the others clear.
        std::size_t shown = 0;
        // Counts the inputs that are not hidden; the page must have exactly that many rows.
        for (std::size_t i = 0; i < vexoinput::game_input_count; ++i)
            if (!vexoinput::is_game_input_hidden(static_cast<GameInput>(i))) ++shown;
        EXPECT_EQ(page.get_rows().size(), shown);
        for (GameInputRow* row : page.get_rows()) {
            // TOGGLE_MENU and ACCEPT_MENU get a warning-styled reset, and every other row gets a
            // danger-styled clear.
            const bool resets = row->input() == GameInput::TOGGLE_MENU || row->input() == GameInput::ACCEPT_MENU;
            EXPECT_EQ(row->clear_or_reset_button()->style(), resets ? ButtonStyle::Warning : ButtonStyle::Danger);
        }
        // Two wrappers: game inputs first, then the menu section titled "Menu Inputs". The game
        // wrapper has 8 on top and 0 below while the menu section follows it, and the menu section
        // has 8 below.
        ASSERT_EQ(page.get_row_wrappers().size(), 2u);
        GameInputRowsWrapper* game = page.get_row_wrappers()[0];
        GameInputRowsWrapper* menu = page.get_row_wrappers()[1];
        EXPECT_TRUE(menu->is_menu_section);
        EXPECT_EQ(first_text(*menu->rml_element()), "Menu Inputs");
        EXPECT_EQ(length_of(*game, PropertyId::MarginTop), 8.0f);
        EXPECT_EQ(length_of(*game, PropertyId::MarginBottom), 0.0f);
        EXPECT_EQ(length_of(*menu, PropertyId::MarginBottom), 8.0f);

        const InputBinding a_button =
            vexoinput::get_input_binding(vexoinput::get_sp_controller_profile(), GameInput::A, 0);
        EXPECT_EQ(row_of(page, GameInput::A)->shown_bindings()[0], a_button);

        // Checking the toggle edits the keyboard profile. The menu section hides, and the game
        // wrapper takes the 8 bottom margin in its place.
        page.get_device_toggle()->set_checked(true, false, false, true);
        EXPECT_EQ(page.get_edited_profile(), vexoinput::get_sp_keyboard_profile());
        EXPECT_FALSE(displayed(*menu)) << "the keyboard edits no menu inputs";
        EXPECT_EQ(length_of(*game, PropertyId::MarginBottom), 8.0f);
        EXPECT_EQ(row_of(page, GameInput::A)->shown_bindings()[0],
                  vexoinput::get_input_binding(vexoinput::get_sp_keyboard_profile(), GameInput::A, 0));
        // Unchecking brings back the controller profile, the menu section and the controller's A
        // binding.
        page.get_device_toggle()->set_checked(false, false, false, true);
        EXPECT_TRUE(displayed(*menu));
        EXPECT_EQ(row_of(page, GameInput::A)->shown_bindings()[0], a_button);
    });
}

// Clear empties slot 0 of START in the profile and in the row, and the page's reset button brings
// back the binding held before. The clear-or-reset button of TOGGLE_MENU restores its binding
// instead of clearing it.
TEST_F(ControlsPage, ClearResetAndResetToDefaultsChangeTheEditedProfileAndTheRows) {
    open_controls();
    const std::int32_t profile = vexoinput::get_sp_controller_profile();
    const InputBinding start = vexoinput::get_input_binding(profile, GameInput::START, 0);
    ASSERT_NE(start.input_type, InputType::None);
    on_page([&](ConfigPageControls& page) {
        EXPECT_TRUE(displayed(*page.header)) << "four players may play";
        GameInputRow* row = row_of(page, GameInput::START);
        click(row->clear_or_reset_button());
        EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::START, 0), InputBinding{});
        EXPECT_EQ(row->shown_bindings()[0], InputBinding{});
        click(page.get_reset_button());
        EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::START, 0), start);
        EXPECT_EQ(row->shown_bindings()[0], start);

        GameInputRow* toggle_menu = row_of(page, GameInput::TOGGLE_MENU);
        const InputBinding toggle = vexoinput::get_input_binding(profile, GameInput::TOGGLE_MENU, 0);
        // Rebinds TOGGLE_MENU first, so the reset has a change to undo.
        vexoinput::set_input_binding(profile, GameInput::TOGGLE_MENU, 0, InputBinding{InputType::ControllerButton, 2});
        click(toggle_menu->clear_or_reset_button());
        EXPECT_EQ(vexoinput::get_input_binding(profile, GameInput::TOGGLE_MENU, 0), toggle);

        // The row under the pointer describes its input.
        toggle_menu->dispatch_event({EventType::Hover, EventHover{true}});
        // The hovered row's description is applied at the next update pass, so updates are
        // processed before the paragraph is read.
        get_current_context().process_updates();
        EXPECT_EQ(first_text(*page.get_description_paragraph()->rml_element()),
                  vexoinput::game_input_description(GameInput::TOGGLE_MENU));
    });
}

// A virtual game controller's button-down, read through the input's pump, ends the scan started on
// B's second binding button. The next frame shows the Y binding on that button. Leaving the tab
// writes controls.json with the binding.
TEST_F(ControlsPage, AScanEndedByAControllerButtonShowsTheGlyphAndLeavingTheTabWritesIt) {
    open_controls();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Declares every standard axis and button with the game-controller type; the pump after
    // opening lets the input process the attach before the scan begins.
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    vexoinput::pump_events();

    const InputBinding y_button{InputType::ControllerButton, SDL_CONTROLLER_BUTTON_Y};
    on_page([&](ConfigPageControls& page) {
        // Index 1 is B's second binding slot, where the captured binding must land.
        BindingButton* button = row_of(page, GameInput::B)->binding_buttons()[1];
        click(button);
        EXPECT_TRUE(button->recording());
    });
    ASSERT_TRUE(vexoinput::is_binding_capture_active());
    SDL_Event event{};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    // The pushed event names the virtual controller by its joystick instance id.
    event.cbutton.which = SDL_JoystickInstanceID(joystick);
    event.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    vexoinput::pump_events();
    ASSERT_FALSE(vexoinput::is_binding_capture_active());

    // One frame applies the captured binding to the row's button.
    frame();
    on_page([&](ConfigPageControls& page) {
        GameInputRow* row = row_of(page, GameInput::B);
        EXPECT_EQ(row->shown_bindings()[1], y_button);
        EXPECT_EQ(row->binding_buttons()[1]->binding_text(), vexoinput::binding_to_text(y_button));
        EXPECT_FALSE(row->binding_buttons()[1]->recording());
    });

    const std::filesystem::path file = folder.path() / "controls.json";
    // Removing the file first means it can only exist afterwards if leaving the tab wrote it.
    std::filesystem::remove(file);
    config::set_modal_tab("general");
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    const nlohmann::json document = nlohmann::json::parse(in);
    const std::string key = vexoinput::get_input_profile_key(vexoinput::get_sp_controller_profile());
    bool found = false;
    // Finds the single-player controller profile by key and checks B's slot 1 as the raw numbers
    // the file stores.
    for (const nlohmann::json& profile : document["profiles"]) {
        if (profile["key"] != key) continue;
        found = true;
        const nlohmann::json& binding = profile["mappings"][vexoinput::game_input_identifier(GameInput::B)][1];
        EXPECT_EQ(binding["input_type"], 3);
        EXPECT_EQ(binding["input_id"], SDL_CONTROLLER_BUTTON_Y);
    }
    EXPECT_TRUE(found);

    // Leaving again writes again, changed or not.
    config::set_modal_tab("controls");
    std::filesystem::remove(file);
    config::set_modal_tab("general");
    EXPECT_TRUE(std::filesystem::exists(file));
    config::set_modal_tab("controls");
    std::filesystem::remove(file);
    // Closing the modal while on the controls tab writes the file as well.
    config::with_modal_context([](TabbedModal& built) { built.close(); });
    EXPECT_TRUE(std::filesystem::exists(file)) << "closing the modal leaves the tab too";
}

// A six-player limit with two live keyboard players gives the players view: no footer, no right
// panel, six cards in two grid rows of four children each. The first row has a bottom margin of
// -64 and the second row none.
TEST_F(ControlsPage, PlayersViewEditingAPlayerAndGoingBackFocusesItsEditProfile) {
    vexoinput::set_player_count_limits(1, 6);
    make_live_keyboard_players(2);
    ASSERT_FALSE(vexoinput::is_single_player_mode());
    open_controls();
    std::vector<PlayerCard*> cards_before;
    on_page([&](ConfigPageControls& page) {
        EXPECT_TRUE(page.is_multiplayer());
        EXPECT_FALSE(page.is_showing_mappings());
        EXPECT_FALSE(displayed(*page.footer));
        EXPECT_FALSE(displayed(*page.body->right));
        ASSERT_EQ(page.get_player_cards().size(), 6u);
        const std::vector<Element*>& grid_rows = page.body->left->children();
        ASSERT_EQ(grid_rows.size(), 2u);
        EXPECT_EQ(grid_rows[0]->children().size(), 4u);
        ASSERT_EQ(grid_rows[1]->children().size(), 4u);
        EXPECT_EQ(grid_rows[1]->children()[2]->get_type_name(), "Element");
        EXPECT_EQ(length_of(*grid_rows[1]->children()[3], PropertyId::Width), 256.0f);
        EXPECT_EQ(length_of(*grid_rows[0], PropertyId::MarginBottom), -64.0f);
        EXPECT_EQ(length_of(*grid_rows[1], PropertyId::MarginBottom), 0.0f);
        cards_before = page.get_player_cards();

        // A profile chosen on a card is the player's at once, without a rebuild.
        const std::string sp = std::to_string(vexoinput::get_sp_keyboard_profile());
        // A text event carrying the profile number as a string selects that profile on card 1, and
        // player 1 takes it at once.
        page.get_player_cards()[1]->profile_select()->dispatch_event({EventType::Text, EventText{sp}});
        EXPECT_EQ(vexoinput::get_player_profile(1, DeviceKind::Keyboard), vexoinput::get_sp_keyboard_profile());
    });
    frame();
    on_page([&](ConfigPageControls& page) {
        // After a frame the card pointers are unchanged, so the choice rebuilt no cards.
        EXPECT_EQ(page.get_player_cards(), cards_before);
        // Puts player 1 back on its own keyboard profile, so the profile edited next is that
        // player's.
        vexoinput::set_player_profile(1, vexoinput::get_keyboard_player_profile(1), DeviceKind::Keyboard);
        click(page.get_player_cards()[1]->edit_profile_button());
    });
    frame();
    on_page([&](ConfigPageControls& page) {
        EXPECT_TRUE(page.is_showing_mappings());
        EXPECT_EQ(page.get_selected_player(), 1);
        EXPECT_EQ(page.get_edited_profile(), vexoinput::get_keyboard_player_profile(1));
        // A further update pass sets the editing label's text.
        get_current_context().process_updates();
        ASSERT_NE(page.get_editing_label(), nullptr);
        // Player index 1 is shown to the user as "Player 2".
        EXPECT_EQ(first_text(*page.get_editing_label()->rml_element()), "Editing: Keyboard (Player 2)");
        EXPECT_TRUE(displayed(*page.get_go_back_button()));
        EXPECT_FALSE(displayed(*page.get_assign_players_button()));
        EXPECT_EQ(page.get_device_toggle(), nullptr) << "a keyboard player has no second device";
        ASSERT_FALSE(page.get_rows().empty());
        // Entering the mappings moves focus to the first row's first binding button.
        EXPECT_TRUE(has_focus(page.get_rows().front()->binding_buttons()[0]));
        click(page.get_go_back_button());
    });
    // The first frame after going back rebuilds the players view.
    frame();
    frame();  // the rebuilt card's own update takes the focus
    on_page([&](ConfigPageControls& page) {
        EXPECT_FALSE(page.is_showing_mappings());
        ASSERT_EQ(page.get_player_cards().size(), 6u);
        // Focus returns to the edit button of the card that was edited.
        EXPECT_TRUE(has_focus(page.get_player_cards()[1]->edit_profile_button()));
        EXPECT_FALSE(displayed(*page.get_editing_label()));
    });
}

// Applying an assignment asks for the refresh only at the next input event. With a limit of four,
// the page switches to the players view with four cards at the frame after that, and not before.
TEST_F(ControlsPage, AnAppliedAssignmentRebuildsThePageInThePlayersViewAtItsNextFrame) {
    vexoinput::set_player_count_limits(1, 4);
    open_controls();
    on_page([&](ConfigPageControls& page) { EXPECT_FALSE(page.is_multiplayer()); });
    vexoinput::start_player_assignment();
    press_key(SDL_SCANCODE_X);
    vexoinput::stop_player_assignment_and_apply();
    press_key(SDL_SCANCODE_X);  // the event after the end asks for the refresh
    on_page([&](ConfigPageControls& page) { EXPECT_FALSE(page.is_multiplayer()) << "not before its update"; });
    frame();
    on_page([&](ConfigPageControls& page) {
        EXPECT_TRUE(page.is_multiplayer());
        EXPECT_FALSE(page.is_showing_mappings());
        EXPECT_EQ(page.get_player_cards().size(), 4u);
    });

    // Escape during an assignment ends it without asking the page for anything.
    vexoinput::start_player_assignment();
    // Escape ends the assignment without asking for a refresh. Even after switching to
    // single-player mode and pressing a key, the page keeps its players view at the next frame.
    press_key(SDL_SCANCODE_ESCAPE);
    vexoinput::set_single_player_mode(true);
    press_key(SDL_SCANCODE_X);
    frame();
    on_page([&](ConfigPageControls& page) { EXPECT_TRUE(page.is_multiplayer()); });
}

// The input's thread asks for the refresh while the UI thread may be rebuilding the tab: it
// waits for the modal's context instead of reaching into the page meanwhile.
TEST_F(ControlsPage, ARefreshFromAnotherThreadWaitsWhileTheUiHoldsTheModal) {
    // While the UI holds the modal's context, a thread's request_controls_page_refresh blocks, and
    // the page is rebuilt by switching tabs. Once the context is released the request goes
    // through. It shows up as the players view once a live player exists and a frame runs.
    open_controls();
    std::atomic<bool> requested{false};
    std::thread input_thread;
    config::with_modal_context([&](TabbedModal&) {
        input_thread = std::thread([&] {
            request_controls_page_refresh();
            requested.store(true);
        });
        // 100 ms gives the thread time to reach the held context; a request that did not wait
        // would already have set requested.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(requested.load());
        // The tab's page is torn down and built again meanwhile.
        config::get_modal()->set_selected_tab("general");
        config::get_modal()->set_selected_tab("controls");
    });
    input_thread.join();
    EXPECT_TRUE(requested.load());
    // With a higher limit and a live keyboard player, the pending refresh builds the players view
    // at the next frame.
    vexoinput::set_player_count_limits(1, 4);
    make_live_keyboard_players(1);
    frame();
    on_page([&](ConfigPageControls& page) {
        EXPECT_TRUE(page.is_multiplayer()) << "the request reached the page built meanwhile";
    });
}

}  // namespace controls_page_test
}  // namespace vexoui
