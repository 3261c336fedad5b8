// The controls page.

#include "vexoui/controls_page.hpp"

#include <map>
#include <mutex>

#include "../widgets/theme_colors.hpp"
#include "ui_mutex.hpp"
#include "vexoinput/binding_capture.hpp"
#include "vexoinput/game_inputs.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/assign_players_modal.hpp"
#include "vexoui/config/modal.hpp"
#include "vexoui/engine/property.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/binding_button.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/modal.hpp"
#include "vexoui/widgets/player_card.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {

namespace {

using vexoinput::DeviceKind;
using vexoinput::GameInput;

constexpr std::int32_t kControlsHeaderButtonSize = 72;
constexpr std::uint64_t kControlsCardsPerRow = 4;
constexpr float kControlsCardWidth = 256;
constexpr float kControlsGridPadding = 64;
constexpr float kControlsListPadding = 8;
constexpr float kControlsSectionMargin = 8;
constexpr std::uint32_t kControlsLargeToggle = 1;

}  // namespace

// Last constructed page. request_controls_page_refresh reaches the page through it, and the
// destructor clears it only if it still points at that page.
ConfigPageControls* ConfigPageControls::instance = nullptr;

// The player mode is read before rendering because header, body and footer all branch on
// multiplayer and showing_mappings.
ConfigPageControls::ConfigPageControls(ResourceId resource_id, Element* parent) : ConfigPage(resource_id, parent, 0) {
    instance = this;
    read_player_mode();
    make_nav_container(NavigationType::Vertical);
    render_header();
    render_body();
    render_footer();
}

ConfigPageControls::~ConfigPageControls() {
    if (instance == this) instance = nullptr;
}

// Single-player mode treats the page as one player and opens directly on the mappings. Multiplayer
// starts on the player cards.
void ConfigPageControls::read_player_mode() {
    multiplayer = !vexoinput::is_single_player_mode();
    max_players = multiplayer ? vexoinput::get_max_players() : 1;
    showing_mappings = !multiplayer;
}

// In single-player mode the device toggle decides the kind. In multiplayer, Keyboard is chosen
// only if the toggle is set and the selected player has a keyboard profile active; otherwise the
// player's own input device is used.
DeviceKind ConfigPageControls::edited_device_kind() const {
    if (!multiplayer) return keyboard_selected ? DeviceKind::Keyboard : DeviceKind::Controller;
    if (keyboard_selected && vexoinput::is_player_keyboard_profile_active(selected_player)) return DeviceKind::Keyboard;
    return vexoinput::get_player_input_device(selected_player, false);
}

void ConfigPageControls::set_single_player_edited_profile() {
    edited_profile = keyboard_selected ? vexoinput::get_sp_keyboard_profile() : vexoinput::get_sp_controller_profile();
}

// On each Update this does two things. It refreshes bindings once a started binding capture has
// ended, and it rebuilds all three parts when a refresh has been requested. queue_update keeps the
// next Update coming.
void ConfigPageControls::handle_event(const Event& event) {
    if (event.type != EventType::Update) return;
    if (awaiting_scan && !vexoinput::is_binding_capture_active()) {
        awaiting_scan = false;
        update_bindings();
        // A menu input may have been rebound, so the config modal's button prompts are refreshed,
        // provided that modal exists.
        if (scan_was_menu_input) {
            if (config::modal_initialized()) config::get_modal()->update_button_prompts();
        }
    }
    const std::int32_t requested = refresh_count.load();
    // Any difference from the last seen count causes one rebuild, however many refreshes were
    // requested since.
    if (requested != seen_refresh_count) {
        seen_refresh_count = requested;
        // If the player mode changed since it was read, the mode is re-read and the selection goes
        // back to player 0.
        if (multiplayer != !vexoinput::is_single_player_mode()) {
            read_player_mode();
            selected_player = 0;
        }
        render_header();
        render_body();
        render_footer();
    }
    queue_update();
}

// There are three outcomes. The header is hidden when single-player with fewer than 2 maximum
// players; it shows "Assign players" in single-player mode or the card view; it shows the editing
// label and "Go back" in the multiplayer mappings view. Buttons are created once and then hidden
// or unhidden, so press handlers are never added twice.
void ConfigPageControls::render_header() {
    if (vexoinput::get_max_players() < 2 && !multiplayer) {
        hide_header();
        return;
    }
    ConfigHeaderFooter* bar = show_header();
    bar->make_nav_container(NavigationType::Horizontal);
    const ContextId context = get_current_context();
    if (!multiplayer || !showing_mappings) {
        if (editing_label != nullptr) editing_label->hide();
        if (assign_players_button == nullptr) {
            assign_players_button = context.create_element<Button>(bar->right, "Assign players", ButtonStyle::Primary,
                                                                   kControlsHeaderButtonSize);
            assign_players_button->add_press_handler([this] { assign_players(); });
            assign_players_button->set_preferred_focus(true);
        }
        if (go_back_button != nullptr) go_back_button->hide();
        assign_players_button->unhide();
        return;
    }
    // set_text runs only when the profile name changed since the last render.
    const std::string text = "Editing: " + vexoinput::get_input_profile_name(edited_profile);
    if (editing_label == nullptr) {
        editing_label = context.create_element<Label>(bar->left, text, LabelStyle::Large);
    } else if (text != editing_text) {
        editing_label->set_text(text);
    }
    editing_text = text;
    editing_label->unhide();
    if (go_back_button == nullptr) {
        go_back_button =
            context.create_element<Button>(bar->right, "Go back", ButtonStyle::Tertiary, kControlsHeaderButtonSize);
        go_back_button->add_press_handler([this] { go_back(); });
        go_back_button->set_preferred_focus(true);
    }
    go_back_button->unhide();
    if (assign_players_button != nullptr) assign_players_button->hide();
}

// The card view hides the right column. The mappings view rebuilds it with an empty description
// paragraph that row_active fills.
void ConfigPageControls::render_body() {
    if (multiplayer && !showing_mappings) {
        body->right->set_display(Display::None);
        render_body_players();
        return;
    }
    body->right->set_display(Display::Flex);
    body->make_nav_container(NavigationType::Horizontal);
    render_control_mappings();
    body->right->clear_children();
    description_paragraph = get_current_context().create_element<Element>(body->right, 0u, "p", true);
    description_paragraph->set_text("");
}

void ConfigPageControls::render_body_players() {
    const ContextId context = get_current_context();
    body->make_nav_container(NavigationType::Horizontal);
    body->set_max_height(100, Unit::Percent);

    Element* grid = body->left;
    grid->clear_children();
    player_cards.clear();
    rows.clear();
    row_wrappers.clear();
    description_paragraph = nullptr;
    grid->set_display(Display::Block);
    grid->set_padding_top(0, Unit::Dp);
    grid->set_padding_bottom(0, Unit::Dp);
    grid->set_padding_left(kControlsGridPadding, Unit::Dp);
    grid->set_padding_right(kControlsGridPadding, Unit::Dp);
    grid->make_nav_container(NavigationType::Grid);
    grid->set_position(Position::Relative);
    grid->set_height_auto();
    grid->set_max_height(100, Unit::Percent);
    grid->set_overflow_y(Overflow::Auto);

    // For example, 6 players give rows starting at 0 and 4. The second row holds cards 4 and 5,
    // plus spacers for indexes 6 and 7 because the count exceeds 4. With 3 players the single row
    // stops at index 3.
    const std::uint64_t count = max_players;
    Element* row = nullptr;
    for (std::uint64_t first = 0; first < count; first += kControlsCardsPerRow) {
        row = context.create_element(grid);
        row->make_nav_container(NavigationType::GridRow);
        row->set_display(Display::Flex);
        row->set_flex_direction(FlexDirection::Row);
        row->set_justify_content(JustifyContent::Center);
        row->set_align_items(AlignItems::Center);
        row->set_width(100, Unit::Percent);
        row->set_height_auto();
        row->set_gap(kControlsGridPadding, Unit::Dp);
        // Each row's negative bottom margin overlaps it with the next row by the padding. After
        // the loop, the last row's margin is reset to zero.
        row->set_margin_bottom(-kControlsGridPadding, Unit::Dp);
        for (std::uint64_t index = first; index < first + kControlsCardsPerRow; ++index) {
            if (index >= count) {
                // Up to four players the row ends early; beyond, spacers keep the grid's columns.
                if (count <= kControlsCardsPerRow) break;
                context.create_element(row)->set_width(kControlsCardWidth, Unit::Dp);
                continue;
            }
            auto* card = context.create_element<PlayerCard>(row, static_cast<std::int32_t>(index), false);
            card->on_profile_selected = [this](std::int32_t player, std::int32_t profile) {
                profile_chosen(player, profile);
            };
            card->on_edit_profile = [this](std::int32_t player) { edit_profile(player); };
            if (index == 0) card->set_preferred_focus(true);
            player_cards.push_back(card);
        }
    }
    if (row != nullptr) row->set_margin_bottom(0, Unit::Dp);

    // After go_back, focus returns to the card of the player being edited. The card focuses its
    // edit-profile control on its next update.
    if (focus_player_card) {
        focus_player_card = false;
        if (selected_player >= 0 && static_cast<std::size_t>(selected_player) < player_cards.size()) {
            PlayerCard* card = player_cards[static_cast<std::size_t>(selected_player)];
            card->focus_edit_profile_on_update = true;
            card->queue_update();
        }
    }
}

// Rebuilds the scrolling list of binding rows, grouped into a game section and a menu section,
// then fills them with the edited profile's bindings.
void ConfigPageControls::render_control_mappings() {
    const ContextId context = get_current_context();
    Element* list_area = body->left;
    list_area->clear_children();
    player_cards.clear();
    list_area->set_display(Display::Block);
    list_area->set_padding(0, Unit::Dp);
    list_area->make_nav_container(NavigationType::Vertical);
    list_area->set_position(Position::Relative);
    list_area->set_height(100, Unit::Percent);
    list_area->set_max_height(100, Unit::Percent);
    list_area->set_overflow_y(Overflow::Auto);

    Element* scroll = context.create_element(list_area);
    scroll->set_display(Display::Block);
    scroll->set_width(100, Unit::Percent);
    scroll->set_max_height(100, Unit::Percent);
    scroll->set_overflow_y(Overflow::Scroll);
    scroll->make_nav_container(NavigationType::Grid);
    scroll->set_padding_left(kControlsListPadding, Unit::Dp);
    scroll->set_padding_right(kControlsListPadding, Unit::Dp);

    rows.clear();
    build_game_input_sections();
    // Single-player mode picks the profile from the device toggle before update_bindings reads
    // from it.
    if (!multiplayer) set_single_player_edited_profile();

    row_wrappers.clear();
    // A section with no visible inputs gets no wrapper. The menu wrapper is flagged so
    // update_bindings can hide it for the keyboard.
    for (GameInputSection* section : {&game_section, &menu_section}) {
        if (section->inputs.empty()) continue;
        auto* wrapper = context.create_element<GameInputRowsWrapper>(scroll, section->name, section == &menu_section);
        row_wrappers.push_back(wrapper);
        for (const GameInputContext& input : section->inputs) {
            const GameInput game_input = input.input;
            auto* row = context.create_element<GameInputRow>(
                wrapper, input, [this, game_input] { row_active(game_input); },
                [this](GameInput pressed, std::int32_t index) { binding_pressed(pressed, index); },
                [this](GameInput pressed, bool reset) { clear_or_reset(pressed, reset); });
            row->make_nav_container(NavigationType::GridRow);
            rows.push_back(row);
        }
    }

    update_bindings();

    // The flag is set by edit_profile. It is consumed here so that only the first rebuild after
    // opening a profile moves the focus.
    if (focus_first_binding && !rows.empty()) {
        if (BindingButton* first = rows.front()->binding_buttons()[0]) first->focus();
        focus_first_binding = false;
    }
}

// Inputs are visited in enum order. Hidden ones are skipped, and each remaining input goes to
// either the menu section or the game section.
void ConfigPageControls::build_game_input_sections() {
    game_section.inputs.clear();
    menu_section.inputs.clear();
    for (std::size_t i = 0; i < vexoinput::game_input_count; ++i) {
        const auto input = static_cast<GameInput>(i);
        if (vexoinput::is_game_input_hidden(input)) continue;
        GameInputContext context{vexoinput::game_input_display_name(input), vexoinput::game_input_description(input),
                                 input, vexoinput::can_clear_game_input(input)};
        (vexoinput::is_menu_game_input(input) ? menu_section : game_section).inputs.push_back(std::move(context));
    }
}

void ConfigPageControls::update_bindings() {
    // Single-player mode always edits player 0 and re-reads the profile. The multiplayer card view
    // has no rows to update, so it returns early.
    if (!multiplayer) {
        selected_player = 0;
        set_single_player_edited_profile();
    } else if (!showing_mappings) {
        return;
    }
    for (GameInputRowsWrapper* wrapper : row_wrappers) {
        wrapper->set_margin_top(0, Unit::Dp);
        wrapper->set_margin_bottom(0, Unit::Dp);
        if (wrapper->is_menu_section) {
            // The keyboard's profile has no menu inputs of its own to edit.
            wrapper->set_display(edited_device_kind() == DeviceKind::Keyboard ? Display::None : Display::Block);
            // Only the first menu wrapper is examined.
            break;
        }
    }
    GameInputRowsWrapper* first_shown = nullptr;
    GameInputRowsWrapper* last_shown = nullptr;
    // Section margins go on the first and last visible wrappers only. With the keyboard, the menu
    // wrapper is hidden, so the game wrapper gets both margins.
    for (GameInputRowsWrapper* wrapper : row_wrappers) {
        if (wrapper->get_display() == engine::kw::DisplayNone) continue;
        if (first_shown == nullptr) first_shown = wrapper;
        last_shown = wrapper;
    }
    if (first_shown != nullptr) first_shown->set_margin_top(kControlsSectionMargin, Unit::Dp);
    if (last_shown != nullptr) last_shown->set_margin_bottom(kControlsSectionMargin, Unit::Dp);

    // Both binding slots, 0 and 1, are read for every input in both sections, and each row then
    // takes the pair for its own input.
    std::map<GameInput, std::array<vexoinput::InputBinding, 2>> bindings;
    for (const GameInputSection* section : {&game_section, &menu_section}) {
        for (const GameInputContext& context : section->inputs) {
            bindings[context.input] = {vexoinput::get_input_binding(edited_profile, context.input, 0),
                                       vexoinput::get_input_binding(edited_profile, context.input, 1)};
        }
    }
    for (GameInputRow* row : rows) row->set_bindings(bindings[row->input()]);
}

// The footer is hidden in the card view. The device toggle appears in single-player mode, or in
// multiplayer when the selected player has a keyboard profile active. Reset is always rebuilt.
void ConfigPageControls::render_footer() {
    if (multiplayer && !showing_mappings) {
        hide_footer();
        return;
    }
    ConfigHeaderFooter* bar = show_footer();
    bar->make_nav_container(NavigationType::Horizontal);
    const ContextId context = get_current_context();
    bar->left->clear_children();
    device_toggle = nullptr;
    if (!multiplayer || vexoinput::is_player_keyboard_profile_active(selected_player)) {
        device_toggle =
            context.create_element<IconToggle>(bar->left, "icons/Cont.svg", "icons/Keyboard.svg", kControlsLargeToggle);
        device_toggle->set_checked(keyboard_selected);
        device_toggle->add_toggle_handler([this](bool keyboard) { device_toggled(keyboard); });
    }
    bar->right->clear_children();
    reset_button = context.create_element<Button>(bar->right, "Reset to defaults", ButtonStyle::Warning,
                                                  kControlsHeaderButtonSize);
    reset_button->add_press_handler([this] { reset_to_defaults(); });
}

const GameInputContext* ConfigPageControls::find_game_input_context(GameInput input) const {
    for (const GameInputSection* section : {&game_section, &menu_section}) {
        for (const GameInputContext& context : section->inputs) {
            if (context.input == input) return &context;
        }
    }
    return nullptr;
}

// Assignment is started here only when there are too few players; otherwise the modal opens
// showing the current assignment.
void ConfigPageControls::assign_players() {
    if (!vexoinput::has_min_players()) vexoinput::start_player_assignment();
    open_assign_players_modal();
}

// Return to the cards happens on the next Update, when the refresh is picked up; the edited
// player's card regains focus then.
void ConfigPageControls::go_back() {
    showing_mappings = false;
    focus_player_card = true;
    queue_refresh();
}

// A choice is ignored for a player with no input device, since the profile is stored per device
// kind.
void ConfigPageControls::profile_chosen(std::int32_t player, std::int32_t profile) {
    const DeviceKind kind = vexoinput::get_player_input_device(player, false);
    if (kind == vexoinput::no_device) return;
    vexoinput::set_player_profile(player, profile, kind);
}

// The selection and the toggle change even when the player has no device, but the view then stays
// on the cards.
void ConfigPageControls::edit_profile(std::int32_t player) {
    selected_player = player;
    keyboard_selected = false;
    const DeviceKind kind = vexoinput::get_player_input_device(player, false);
    if (kind == vexoinput::no_device) return;
    edited_profile = vexoinput::get_player_profile(player, kind);
    showing_mappings = true;
    focus_first_binding = true;
    queue_refresh();
}

void ConfigPageControls::device_toggled(bool keyboard) {
    keyboard_selected = keyboard;
    // In multiplayer the profile depends on the chosen device, so it is re-read, and a refresh
    // rebuilds the header label and the footer. Single-player mode re-reads the profile inside
    // update_bindings.
    if (multiplayer) {
        edited_profile = vexoinput::get_player_profile(selected_player, edited_device_kind());
        queue_refresh();
    }
    update_bindings();
}

void ConfigPageControls::reset_to_defaults() {
    vexoinput::reset_profile_to_defaults(edited_profile, edited_device_kind());
    update_bindings();
}

void ConfigPageControls::row_active(GameInput input) {
    if (description_paragraph == nullptr) return;
    const GameInputContext* context = find_game_input_context(input);
    description_paragraph->set_text(context != nullptr ? context->description : std::string());
}

// The capture itself runs in the input layer. handle_event notices its end on a later Update and
// refreshes the bindings.
void ConfigPageControls::binding_pressed(GameInput input, std::int32_t binding_index) {
    vexoinput::begin_binding_capture(selected_player, input, binding_index, edited_device_kind());
    awaiting_scan = true;
    scan_was_menu_input = vexoinput::is_menu_game_input(input);
}

// Reset restores the defaults for this input on the edited device kind, while clear empties the
// input's bindings. Either way the rows are redrawn.
void ConfigPageControls::clear_or_reset(GameInput input, bool reset) {
    if (reset) {
        vexoinput::reset_input_binding_to_default(edited_profile, edited_device_kind(), input);
    } else {
        vexoinput::clear_input_bindings(edited_profile, input);
    }
    update_bindings();
}

// This uses the same steps as the modal functions: close the caller's context, take the UI lock,
// open the config modal's context, then reopen the caller's. It does nothing beyond that when no
// controls page exists.
void request_controls_page_refresh() {
    if (!config::modal_initialized()) return;
    const ContextId caller = close_current_context_if_open();
    {
        std::lock_guard lock(ui_mutex());
        const ContextId context = config::get_modal_context();
        context.open();
        if (ConfigPageControls::instance != nullptr) ConfigPageControls::instance->queue_refresh();
        context.close();
    }
    if (!caller.is_none()) caller.open();
}

}  // namespace vexoui
