// Player cards over the input's real player tables: the full card of the controls page with its
// profile chooser, and the compact card of the assign-players modal following an assignment
// that keys and a virtual controller join through the input's event pump.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "element_probes.hpp"
#include "open_context_fixture.hpp"
#include "sdl_event_steps.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controllers.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/pill_button.hpp"
#include "vexoui/widgets/player_card.hpp"
#include "vexoui/widgets/select.hpp"

namespace vexoui {
namespace player_card_test {

using engine::PropertyId;
using vexoinput::DeviceKind;

// One clock in nanoseconds, read by both the input's player clock and the card clock, so a test
// moves both by storing one value.
std::atomic<std::int64_t> test_now{0};
std::int64_t test_clock() { return test_now.load(); }

using element_probes::displayed;
using element_probes::first_text;

// The icon's transform as (rotation, scale x); an icon without one turns 0 and scales 1.
struct IconTransform {
    float rotate = 0;
    float scale = 1;
};
// Reads the icon's own Transform property. If several Rotate or Scale primitives are present, the
// last of each wins, and only their x component is used. With no property or no transform list,
// the result is the defaults 0 and 1.
IconTransform icon_transform(const PlayerCard& card) {
    IconTransform result;
    const engine::Property* transform = card.icon()->rml_element()->get_local_property(PropertyId::Transform);
    if (transform == nullptr || !transform->transform) return result;
    for (const engine::TransformPrimitive& primitive : *transform->transform) {
        if (primitive.kind == engine::TransformPrimitive::Kind::Rotate) result.rotate = primitive.x;
        if (primitive.kind == engine::TransformPrimitive::Kind::Scale) result.scale = primitive.x;
    }
    return result;
}

// Option texts in list order, for comparing the chooser's contents in one check.
std::vector<std::string> option_texts(const Select& select) {
    std::vector<std::string> texts;
    for (const SelectOption& option : select.options()) texts.push_back(option.text);
    return texts;
}

// Changes the player tables, so each case runs in a process of its own.
class PlayerCards : public OpenContextTest {
protected:
    // The dummy video driver is set before SDL_Init so the tests run with no display. The events
    // and game controller subsystems serve the virtual controllers and the input's event pump. The
    // single-player profiles must exist before any card lists them, and the clocks are installed
    // before the time is set to 10 s, so nothing reads a real clock.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        OpenContextTest::SetUp();
        vexoinput::create_sp_profiles();
        vexoinput::set_player_clock(test_clock);
        set_player_card_clock([] { return static_cast<std::uint64_t>(test_now.load()); });
        test_now.store(10'000'000'000);
    }
    // Runs in reverse order: the context is closed first, then both clocks are cleared so nothing
    // later reads the test clock, then SDL is shut down.
    void TearDown() override {
        OpenContextTest::TearDown();
        set_player_card_clock({});
        vexoinput::set_player_clock(nullptr);
        SDL_Quit();
    }

    vexoui::PlayerCard* card(std::int32_t player, bool compact) {
        return context.create_element<vexoui::PlayerCard>(&root(), player, compact);
    }
    static void press_key(SDL_Scancode key) { sdl_event_steps::press_key(key); }
    // A virtual controller, opened by the input through its device event.
    static SDL_GameController* attach_controller() {
        SDL_Joystick* joystick = sdl_event_steps::attach_virtual_controller();
        return vexoinput::get_controller_by_instance_id(SDL_JoystickInstanceID(joystick));
    }
    // A keyboard player made live, who then plays with the controller.
    static void make_controller_player_one(SDL_GameController* controller) {
        vexoinput::start_player_assignment();
        vexoinput::add_keyboard_player();
        vexoinput::stop_player_assignment_and_apply();
        vexoinput::set_player_slot(0, false, vexoinput::PlayerSlot{controller, 0, 0});
    }
};

// A custom keyboard profile and a controller profile are added, and player 0 has no keyboard
// profile before the card exists. The card creates that profile and lists it first, then the
// single-player one, then "Left hand". The controller profile "Pad" is left out. Because the
// player is unassigned, the chooser and the edit button are disabled, and a full card never gets
// an add-player pill.
TEST_F(PlayerCards, AnUnassignedPlayersFullCardOffersTheKeyboardProfilesDisabledAndCreatesItsOwn) {
    const std::int32_t custom_keys =
        vexoinput::add_input_profile("keys_custom", "Left hand", DeviceKind::Keyboard, true);
    vexoinput::add_input_profile("pad_custom", "Pad", DeviceKind::Controller, true);
    ASSERT_EQ(vexoinput::find_keyboard_player_profile(0), vexoinput::no_profile);

    vexoui::PlayerCard* full = card(0, false);
    context.process_updates();
    EXPECT_EQ(full->get_type_name(), "PlayerCard");
    EXPECT_EQ(first_text(*full->rml_element()), "Player 1");
    EXPECT_EQ(full->icon_state(), PlayerCardIcon::Hidden);
    EXPECT_FALSE(displayed(*full->icon()));
    EXPECT_TRUE(full->is_nav_container());
    EXPECT_EQ(full->nav_type(), NavigationType::Grid);

    const std::int32_t own = vexoinput::find_keyboard_player_profile(0);
    ASSERT_NE(own, vexoinput::no_profile) << "building the card creates the player's keyboard profile";
    ASSERT_NE(full->profile_select(), nullptr);
    EXPECT_EQ(option_texts(*full->profile_select()),
              (std::vector<std::string>{"Keyboard (Player 1)", "Keyboard (SP)", "Left hand"}));
    EXPECT_EQ(full->profile_select()->options()[2].value, std::to_string(custom_keys));
    EXPECT_EQ(full->profile_select()->options()[2].tag, 2);
    EXPECT_FALSE(full->profile_select()->is_enabled());
    ASSERT_NE(full->edit_profile_button(), nullptr);
    EXPECT_FALSE(full->edit_profile_button()->is_enabled());
    EXPECT_EQ(full->add_player_pill(), nullptr);
}

TEST_F(PlayerCards, AControllerPlayersCardListsItsStoredProfileFirstEvenWhenRepeated) {
    // With one player at most, a new controller waits for multiplayer before it gets a profile.
    vexoinput::set_player_count_limits(1, 1);
    SDL_GameController* controller = attach_controller();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(vexoinput::find_controller_profile(controller), vexoinput::no_profile);
    make_controller_player_one(controller);
    const std::int32_t pad = vexoinput::add_input_profile("pad_custom", "Pad", DeviceKind::Controller, true);
    const std::int32_t sp = vexoinput::get_sp_controller_profile();
    const std::string sp_name = vexoinput::get_input_profile_name(sp);

    // Without a stored profile the list starts with the single-player one.
    vexoui::PlayerCard* first = card(0, false);
    EXPECT_EQ(first->icon_state(), PlayerCardIcon::Controller);
    EXPECT_TRUE(displayed(*first->icon()));
    EXPECT_EQ(option_texts(*first->profile_select()), (std::vector<std::string>{sp_name, "Pad"}));
    EXPECT_TRUE(first->profile_select()->is_enabled());
    EXPECT_TRUE(first->edit_profile_button()->is_enabled());

    // The stored profile is listed as the controller's own and again in its other role.
    vexoinput::set_controller_guid_profile(vexoinput::get_controller_guid(controller), pad);
    vexoinput::set_player_profile(0, pad, DeviceKind::Controller);
    vexoui::PlayerCard* second = card(0, false);
    EXPECT_EQ(option_texts(*second->profile_select()), (std::vector<std::string>{"Pad", sp_name, "Pad"}));
    EXPECT_EQ(second->profile_select()->selected_value(), std::to_string(pad));
}

TEST_F(PlayerCards, TheProfileChooserAndEditProfileReachTheOwnersCallbacks) {
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    vexoinput::stop_player_assignment_and_apply();
    vexoui::PlayerCard* full = card(0, false);
    ASSERT_TRUE(full->profile_select()->is_enabled());

    // Missing callbacks are skipped.
    const std::string sp_value = std::to_string(vexoinput::get_sp_keyboard_profile());
    full->profile_select()->dispatch_event({EventType::Text, EventText{sp_value}});
    full->edit_profile_button()->dispatch_event({EventType::Click, EventClick{}});

    // With callbacks set, the same two events now reach them. The profile callback gets player 0
    // and the profile id parsed from the option's text value, and the edit callback gets player 0.
    std::vector<std::int32_t> chosen;
    std::vector<std::int32_t> edited;
    full->on_profile_selected = [&](std::int32_t player, std::int32_t profile) {
        chosen.push_back(player);
        chosen.push_back(profile);
    };
    full->on_edit_profile = [&](std::int32_t player) { edited.push_back(player); };
    full->profile_select()->dispatch_event({EventType::Text, EventText{sp_value}});
    full->edit_profile_button()->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(chosen, (std::vector<std::int32_t>{0, vexoinput::get_sp_keyboard_profile()}));
    EXPECT_EQ(edited, (std::vector<std::int32_t>{0}));
}

TEST_F(PlayerCards, AnUpdateFocusesEditProfileOnlyWhenTheOwnerAsks) {
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    vexoinput::stop_player_assignment_and_apply();
    show_context(context);  // focus goes only to a shown document
    vexoui::PlayerCard* full = card(0, false);
    context.process_updates();
    const engine::Element* focused_before = document().context().focus_element();
    EXPECT_NE(focused_before, full->edit_profile_button()->rml_element());

    // The update clears the flag after using it, so a later update does not pull focus back to the
    // edit button.
    full->focus_edit_profile_on_update = true;
    full->queue_update();
    context.process_updates();
    EXPECT_FALSE(full->focus_edit_profile_on_update);
    EXPECT_EQ(document().context().focus_element(), full->edit_profile_button()->rml_element());
    hide_context(context);
}

// Multiplayer mode is on and an assignment is running, with three compact cards labelled P1 to P3.
// Their icons stay hidden until the first call to update_assignment.
TEST_F(PlayerCards, TheCompactCardFollowsTheAssignmentWithSpinnerPopAndPill) {
    vexoinput::set_single_player_mode(false);
    vexoinput::start_player_assignment();
    std::vector<vexoui::PlayerCard*> cards;
    for (std::int32_t player = 0; player < 3; ++player) cards.push_back(card(player, true));
    context.process_updates();
    EXPECT_EQ(first_text(*cards[0]->card_box()->rml_element()), "P1");
    EXPECT_EQ(first_text(*cards[2]->card_box()->rml_element()), "P3");
    EXPECT_FALSE(displayed(*cards[0]->icon())) << "no icon before the first update";

    auto update_all = [&] {
        for (vexoui::PlayerCard* each : cards) each->update_assignment();
    };
    // The spinner turns half a turn per second, from the clock's whole milliseconds.
    test_now.store(1'000'000'000);
    update_all();
    EXPECT_EQ(cards[0]->icon_state(), PlayerCardIcon::NextToAssign);
    EXPECT_FLOAT_EQ(icon_transform(*cards[0]).rotate, 180.0f);
    EXPECT_FLOAT_EQ(icon_transform(*cards[0]).scale, 1.1f);
    EXPECT_EQ(local_colour(*cards[0]->card_box(), PropertyId::BackgroundColor), theme_colour("PrimaryL", 51));
    // Cards after the next one wait, with their icon in the dim text colour.
    EXPECT_EQ(cards[1]->icon_state(), PlayerCardIcon::Waiting);
    EXPECT_EQ(local_colour(*cards[1]->icon(), PropertyId::ImageColor), theme_colour("TextDim"));
    test_now.store(1'500'999'999);
    update_all();
    EXPECT_FLOAT_EQ(icon_transform(*cards[0]).rotate, 270.0f);
    EXPECT_EQ(cards[0]->add_player_pill(), nullptr) << "no keyboard player yet";

    // A key joins the keyboard; at age 0 the icon does not pop.
    press_key(SDL_SCANCODE_X);
    ASSERT_TRUE(vexoinput::is_player_assigned(0, true));
    update_all();
    // Once assigned, the icon stops spinning and drops its scale. It takes the Text colour at
    // alpha 200, and the box takes PrimaryA20.
    EXPECT_EQ(cards[0]->icon_state(), PlayerCardIcon::Keyboard);
    EXPECT_FLOAT_EQ(icon_transform(*cards[0]).rotate, 0.0f);
    EXPECT_FLOAT_EQ(icon_transform(*cards[0]).scale, 1.0f);
    EXPECT_EQ(local_colour(*cards[0]->icon(), PropertyId::ImageColor), theme_colour("Text", 200));
    EXPECT_EQ(local_colour(*cards[0]->card_box(), PropertyId::BackgroundColor), theme_colour("PrimaryA20"));

    struct Pop {
        std::int64_t age_ns;
        float scale;
        int alpha;
    };
    // Ages count from the moment the key joined, at 1'500'999'999 ns. At 1 ms the icon is at
    // 1.1494 and alpha 254, and at 125 ms it is at 1.075 and 227. 125.999999 ms gives the same
    // values as 125 ms, so the age is taken in whole milliseconds. By 250 ms it is back to rest at
    // 1.0 and 200.
    for (const Pop pop : {Pop{125'000'000, 1.075f, 227}, Pop{125'999'999, 1.075f, 227}, Pop{1'000'000, 1.1494f, 254},
                          Pop{250'000'000, 1.0f, 200}}) {
        test_now.store(1'500'999'999 + pop.age_ns);
        cards[0]->update_assignment();
        EXPECT_NEAR(icon_transform(*cards[0]).scale, pop.scale, 1e-4f) << pop.age_ns;
        EXPECT_EQ(local_colour(*cards[0]->icon(), PropertyId::ImageColor), theme_colour("Text", pop.alpha))
            << pop.age_ns;
    }

    // With a keyboard player in the table the next slot offers another one.
    update_all();
    EXPECT_EQ(cards[0]->add_player_pill(), nullptr);
    PillButton* pill = cards[1]->add_player_pill();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->get_id(), "AddMultiplayerPill");
    EXPECT_EQ(pill->parent(), cards[1]->card_box());
    pill->dispatch_event({EventType::Click, EventClick{}});
    EXPECT_EQ(vexoinput::get_player_input_device(1, true), DeviceKind::Keyboard);
    update_all();
    EXPECT_EQ(cards[1]->add_player_pill(), nullptr);
    EXPECT_EQ(cards[1]->icon_state(), PlayerCardIcon::Keyboard);
    ASSERT_NE(cards[2]->add_player_pill(), nullptr);
    EXPECT_EQ(cards[1]->card_box()->children().size(), cards[0]->card_box()->children().size())
        << "the pill is destroyed, not left behind";

    // A controller fills the last slot; past the end no card is next.
    SDL_GameController* controller = attach_controller();
    ASSERT_NE(controller, nullptr);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.which = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    ASSERT_EQ(SDL_PushEvent(&button), 1);
    vexoinput::pump_events();
    update_all();
    EXPECT_EQ(cards[2]->icon_state(), PlayerCardIcon::Controller);
    EXPECT_EQ(cards[2]->add_player_pill(), nullptr);
}

// Outside an assignment the compact card shows the applied table: player 1 on the keyboard and
// player 2 waiting. Unlike the unassigned full card, which hides its icon, the waiting card shows
// one.
TEST_F(PlayerCards, TheCompactCardShowsTheLiveTableOutsideAnAssignment) {
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    vexoinput::stop_player_assignment_and_apply();
    vexoui::PlayerCard* first = card(0, true);
    vexoui::PlayerCard* second = card(1, true);
    first->update_assignment();
    second->update_assignment();
    EXPECT_EQ(first->icon_state(), PlayerCardIcon::Keyboard);
    EXPECT_EQ(second->icon_state(), PlayerCardIcon::Waiting);
    EXPECT_TRUE(displayed(*second->icon()));
}

}  // namespace player_card_test
}  // namespace vexoui
