/*
 * Shows a full-screen overlay where the player chooses how to launch a game: a plain card for the
 * game itself, then one card for each enabled or auto-enabled custom game-mode mod. open stores
 * the game and clears the list, and the next Update event builds the cards through make_options,
 * queues their thumbnails from bytes and focuses the last-used mode or the plain card. Clicking a
 * card records its id in chosen_mode_ and starts the game with it. Back, Toggle or the Go back
 * button close the menu. The registered thumbnail images are released on every rebuild and when
 * the menu is destroyed.
 */
#include "vexoui/game_mode_menu.hpp"

#include <string_view>
#include <variant>

#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/runtime_start.hpp"
#include "vexoui/launcher.hpp"
#include "vexoui/shown_contexts.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/ui_state.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

namespace {

constexpr float kPanelMaxWidth = 1376.0f;
constexpr float kBarHeight = 112.0f;
constexpr float kHeaderGap = 16.0f;
// Caps the scrolling card list: 612 / 136 shows four and a half cards before scrolling starts.
constexpr float kViewportMaxHeight = 612.0f;
constexpr std::int32_t kBackButtonSize = 48;
// One card is 136 dp tall: the 120 dp thumbnail plus 8 dp of padding above and below (8 + 120 +
// 8).
constexpr float kCardHeight = 136.0f;
constexpr float kCardPadding = 8.0f;
constexpr float kCardBorder = 2.0f;
constexpr float kThumbSize = 120.0f;
constexpr float kTextGap = 16.0f;
// Typography preset indices passed to Label for the title and the card names.
constexpr int kTitlePreset = 2;
constexpr int kNamePreset = 1;
// The preselected card is scrolled into view this many update passes after the rebuild, once
// the new cards have been laid out.
constexpr std::int32_t kScrollDelay = 2;

// A theme name that does not resolve falls back to opaque white.
Color named_color(std::string_view name) { return theme_color_by_name(name).value_or(Color{255, 255, 255, 255}); }

Element* make_div(ContextId context, Element* parent) { return context.create_element<Element>(parent, 0u, "div", false); }

// Image sources are keyed by id; game id "abc" gives "?/game/abc/thumb". The same string names the
// queued image and is the key that release_images frees later.
std::string game_thumb_source(const std::string& game_id) { return "?/game/" + game_id + "/thumb"; }
std::string mod_thumb_source(const std::string& mod_id) { return "?/mods/" + mod_id + "/thumb"; }

}  // namespace

// One selectable card. The plain game card uses an empty game_mode_id, and the id is passed to
// select_callback on click.
GameModeOption::GameModeOption(ResourceId resource_id, Element* parent,
                               std::function<void(const std::string&)> select_callback, std::string game_mode_id,
                               std::string_view display_name, std::string_view image_source)
    : Element(resource_id, parent,
              event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                  event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Update),
              "div", false),
      game_mode_id_(std::move(game_mode_id)),
      select_callback_(std::move(select_callback)),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}) {
    const ContextId context = get_current_context();
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    set_height(kCardHeight, Unit::Dp);
    set_padding(kCardPadding, Unit::Dp);
    set_border_left_width(kCardBorder, Unit::Dp);
    set_border_color(named_color("Transparent"));
    set_background_color(named_color("Transparent"));
    set_cursor(Cursor::Pointer);
    set_color(named_color("Text"));
    set_focusable(true);
    set_tab_index_auto();

    // The hover and focus styles take effect only while handle_event has their names enabled.
    hover_style_.set_background_color(named_color("Elevated"));
    focus_style_.set_color(named_color("SecondaryA80"));
    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");

    image_ = context.create_element<Image>(this, image_source);
    image_->set_width(kThumbSize, Unit::Dp);
    image_->set_height(kThumbSize, Unit::Dp);
    image_->set_min_width(kThumbSize, Unit::Dp);
    image_->set_min_height(kThumbSize, Unit::Dp);

    text_column_ = make_div(context, this);
    text_column_->set_display(Display::Flex);
    text_column_->set_flex_direction(FlexDirection::Column);
    text_column_->set_justify_content(JustifyContent::Center);
    text_column_->set_align_items(AlignItems::FlexStart);
    text_column_->set_width_auto();
    text_column_->set_margin_left(kTextGap, Unit::Dp);
    text_column_->set_padding_top(kCardPadding, Unit::Dp);
    text_column_->set_padding_bottom(kCardPadding, Unit::Dp);
    // The text column is fixed to the thumbnail height and hides overflow, so a long name cannot
    // make the card taller.
    text_column_->set_height(kThumbSize, Unit::Dp);
    text_column_->set_max_height(kThumbSize, Unit::Dp);
    text_column_->set_overflow_y(Overflow::Hidden);
    name_label_ = context.create_element<Label>(text_column_, display_name, kNamePreset);
}

GameModeOption::~GameModeOption() = default;

void GameModeOption::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            // An empty callback throws std::bad_function_call, the same exception that calling an
            // empty std::function would raise.
            if (!select_callback_) throw std::bad_function_call();
            select_callback_(game_mode_id_);
            break;
        case EventType::Focus:
            set_style_enabled("focus", std::get<EventFocus>(event.payload).active);
            // Passes false for the first focus after make_options marks the card just_selected,
            // and true for every later focus. The flag is consumed here. queue_update starts the
            // pulse loop under Update.
            scroll_into_view(!just_selected_);
            just_selected_ = false;
            queue_update();
            break;
        case EventType::Hover:
            set_style_enabled("hover", std::get<EventHover>(event.payload).active);
            break;
        case EventType::Update:
            // While focused, the card recolours its focus style with the pulse colour and requeues
            // itself. On the first Update after focus is lost it breaks without requeueing, which
            // ends the loop.
            if (!is_style_enabled("focus")) break;
            focus_style_.set_color(get_pulse_color(kPulsePeriodMs));
            apply_styles();
            queue_update();
            break;
        default:
            break;
    }
}

// Builds an overlay that covers the parent and holds a panel with a header, a scrollable viewport
// containing options_list_, and a footer with a Go back button.
GameModeMenu::GameModeMenu(ResourceId resource_id, Element* parent)
    : Element(resource_id, parent, event_mask_bit(EventType::MenuAction), "div", false) {
    const ContextId context = get_current_context();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_position(Position::Absolute);
    set_left(0, Unit::Dp);
    set_top(0, Unit::Dp);
    set_height(100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_background_color(named_color("ModalOverlay"));

    panel_ = make_div(context, this);
    panel_->set_position(Position::Relative);
    panel_->set_height_auto();
    panel_->set_width(100, Unit::Percent);
    panel_->set_max_width(kPanelMaxWidth, Unit::Dp);
    // Navigation is nested: the panel and the options list are vertical containers, and the footer
    // is horizontal.
    panel_->make_nav_container(NavigationType::Vertical);

    Element* header = make_div(context, panel_);
    header->set_display(Display::Flex);
    header->set_align_items(AlignItems::Center);
    header->set_justify_content(JustifyContent::Center);
    header->set_height(kBarHeight, Unit::Dp);
    header->set_width(100, Unit::Percent);
    header->set_gap(kHeaderGap, Unit::Dp);
    context.create_element<Label>(header, std::string_view("Select Game Mode"), kTitlePreset);

    Element* viewport = make_div(context, panel_);
    viewport->set_position(Position::Relative);
    viewport->set_height_auto();
    viewport->set_max_height(kViewportMaxHeight, Unit::Dp);
    viewport->set_width(100, Unit::Percent);
    viewport->set_overflow_y(Overflow::Scroll);

    options_list_ = make_div(context, viewport);
    options_list_->set_position(Position::Relative);
    options_list_->set_height_auto();
    options_list_->set_width(100, Unit::Percent);
    options_list_->make_nav_container(NavigationType::Vertical);

    Element* footer = make_div(context, panel_);
    footer->set_display(Display::Flex);
    footer->set_justify_content(JustifyContent::SpaceBetween);
    footer->set_align_items(AlignItems::Center);
    footer->set_height(kBarHeight, Unit::Dp);
    footer->set_width(100, Unit::Percent);
    footer->make_nav_container(NavigationType::Horizontal);

    Element* group = make_div(context, footer);
    group->set_flex(1, 1);
    group->set_flex_basis_auto();
    group->set_display(Display::Flex);
    group->set_flex_direction(FlexDirection::Row);
    group->set_justify_content(JustifyContent::FlexStart);
    group->set_align_items(AlignItems::Center);

    auto* back = context.create_element<Button>(group, "Go back", ButtonStyle::Basic, kBackButtonSize);
    back->set_width_auto();
    back->set_white_space(WhiteSpace::Nowrap);
    back->add_press_handler([] { launcher_menu()->close_game_mode_menu(); });
}

GameModeMenu::~GameModeMenu() { release_images(); }

void GameModeMenu::release_images() {
    for (const std::string& image : images_) release_image(image);
    images_.clear();
}

// thumbnail is kept only as a span, and its bytes are copied in make_options on a later Update.
// The caller's buffer must therefore stay valid until then. Building is deferred by setting
// rebuild_pending_.
void GameModeMenu::open(const std::string& game_id, const std::string& display_name,
                        std::span<const std::uint8_t> thumbnail) {
    game_id_ = game_id;
    display_name_ = display_name;
    thumbnail_ = thumbnail;
    unhide();
    options_list_->clear_children();
    options_.clear();
    rebuild_pending_ = true;
    queue_update();
}

// Frees the previous images first. Resetting chosen_mode_ to empty makes the plain game the
// default choice.
void GameModeMenu::make_options() {
    release_images();
    chosen_mode_.clear();
    const std::string latest = vexo::mods::get_latest_game_mode();
    const ContextId context = get_current_context();
    // Every card shares this lambda. A click stores the card's id, then starts the game at once.
    const auto select = [this](const std::string& mode) {
        chosen_mode_ = mode;
        start_game_mode();
    };

    const std::string game_image = game_thumb_source(game_id_);
    // The game thumbnail is queued only when bytes were given, but the plain card always gets the
    // source string.
    if (!thumbnail_.empty()) {
        queue_image_from_bytes(game_image, std::vector<std::uint8_t>(thumbnail_.begin(), thumbnail_.end()));
        images_.insert(game_image);
    }
    GameModeOption* plain =
        context.create_element<GameModeOption>(options_list_, select, std::string(), display_name_, game_image);
    options_.push_back(plain);

    bool latest_found = false;
    // Mods of the current game that are flagged custom_gamemode and are enabled or auto-enabled
    // each get a card, in the order returned.
    for (const vexo::mods::ModDetails& details : vexo::mods::get_mod_details(get_game_mod_id())) {
        if (!details.custom_gamemode) continue;
        if (!vexo::mods::is_mod_enabled(details.mod_id) && !vexo::mods::is_mod_auto_enabled(details.mod_id)) continue;
        const std::string image = mod_thumb_source(details.mod_id);
        const std::vector<std::uint8_t>& bytes = vexo::mods::get_mod_thumbnail(details.mod_id);
        if (!bytes.empty()) {
            queue_image_from_bytes(image, bytes);
            images_.insert(image);
        }
        GameModeOption* card =
            context.create_element<GameModeOption>(options_list_, select, details.mod_id, details.display_name, image);
        options_.push_back(card);
        // The card whose id equals the last-used mode gets focus and the just-selected flag.
        if (!latest.empty() && latest == details.mod_id) {
            card->set_just_selected(true);
            card->focus();
            latest_found = true;
        }
    }
    // If the latest mode is empty or matches no card, the plain card is focused and chosen_mode_
    // stays empty. Otherwise chosen_mode_ is set to the latest mode, so the delayed scroll finds
    // that card.
    if (!latest_found) {
        plain->set_just_selected(true);
        plain->focus();
    } else {
        chosen_mode_ = latest;
    }
}

// Closes the menu, then starts the game with the chosen mode (empty for the plain game), then
// hides every context.
void GameModeMenu::start_game_mode() {
    launcher_menu()->close_game_mode_menu();
    vexo::start_game(game_id_, chosen_mode_);
    hide_all_contexts();
}

// Update events step through a small sequence. The rebuild pass builds the cards and sets the
// countdown to 2. The next pass (was == 2) only requeues. The one after (was == 1) scrolls the
// card matching chosen_mode_ into view and does not requeue, leaving the countdown at 0. An empty
// chosen_mode_ matches the plain card, whose id is empty.
void GameModeMenu::handle_event(const Event& event) {
    if (event.type == EventType::MenuAction) {
        const MenuAction action = std::get<EventMenuAction>(event.payload).action;
        if (action == MenuAction::Back || action == MenuAction::Toggle) launcher_menu()->close_game_mode_menu();
        return;
    }
    if (event.type != EventType::Update) return;
    if (rebuild_pending_) {
        make_options();
        rebuild_pending_ = false;
        scroll_countdown_ = kScrollDelay;
        queue_update();
        return;
    }
    if (scroll_countdown_ == 0) return;
    const std::int32_t was = scroll_countdown_--;
    if (was == kScrollDelay) {
        queue_update();
        return;
    }
    for (GameModeOption* option : options_) {
        if (option->game_mode_id() == chosen_mode_) {
            option->scroll_into_view(false);
            break;
        }
    }
}

}  // namespace vexoui
