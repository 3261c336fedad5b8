// Player cards.

#include "vexoui/widgets/player_card.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "injected_clock.hpp"
#include "theme_colors.hpp"
#include "vexoinput/controller_identity.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/pill_button.hpp"
#include "vexoui/widgets/select.hpp"

namespace vexoui {

namespace {

using namespace theme_index;
using vexoinput::DeviceKind;

// Only focus events are subscribed through the mask.
constexpr std::uint32_t kPlayerCardEvents = event_mask_bit(EventType::Focus);

constexpr float kPlayerCardFullSize = 256;
constexpr float kPlayerCardCompactSize = 128;
constexpr float kPlayerCardFullIconSize = 128;
constexpr float kPlayerCardCompactIconSize = 64;
constexpr float kPlayerCardGap = 8;
constexpr float kPlayerCardPaddingBlock = 64;
constexpr float kPlayerCardCornerInset = 8;
constexpr float kPlayerCardPillInset = 4;
constexpr std::int32_t kPlayerCardPillSize = 32;
constexpr std::int32_t kPlayerCardEditButtonSize = 48;
// Tag given to every profile option this card builds.
constexpr std::int32_t kPlayerCardOptionTag = 2;

// The pop of a joining device lasts a quarter second and starts 15 % larger and brighter.
constexpr float kPlayerCardPopSeconds = 0.25f;
constexpr float kPlayerCardPopScale = 0.15f;
// Added to the resting icon alpha at the start of the pop: 200 + 55 = 255, fading back to 200.
constexpr int kPlayerCardPopAlpha = 55;
constexpr int kPlayerCardIconAlpha = 200;
// Looks of the card whose player is next to be assigned.
constexpr float kPlayerCardNextScale = 1.1f;
constexpr int kPlayerCardNextBackgroundAlpha = 51;

// One function-local clock serves every card; set_player_card_clock replaces its source, and its
// reading is divided by 1'000'000 into the millisecond count used for the spinner.
InjectedClock& card_clock() {
    static InjectedClock clock;
    return clock;
}

// Hidden yields null, which set_icon_state turns into a hidden icon.
const char* icon_source(PlayerCardIcon state) {
    switch (state) {
        case PlayerCardIcon::Keyboard:
            return "icons/Keyboard.svg";
        case PlayerCardIcon::Controller:
            return "icons/Cont.svg";
        case PlayerCardIcon::Waiting:
            return "icons/RecordBorder.svg";
        case PlayerCardIcon::NextToAssign:
            return "icons/RecordSpinner.svg";
        case PlayerCardIcon::Hidden:
            break;
    }
    return nullptr;
}

SelectOption profile_option(std::int32_t profile) {
    // The value is the profile number as decimal text; the card's change handler parses it back.
    return SelectOption{vexoinput::get_input_profile_name(profile), std::to_string(profile), kPlayerCardOptionTag};
}

// The device's own profile, the single-player one, then the custom ones; a profile may appear
// twice, as the user sees it under each of these roles.
std::vector<SelectOption> profile_options(std::int32_t player, DeviceKind kind) {
    std::vector<SelectOption> options;
    if (kind == DeviceKind::Controller) {
        const std::int32_t own =
            vexoinput::find_controller_profile(vexoinput::get_player_slot(player, false).controller);
        // A controller without a profile of its own contributes no entry here.
        if (own != vexoinput::no_profile) options.push_back(profile_option(own));
        options.push_back(profile_option(vexoinput::get_sp_controller_profile()));
    } else {
        // Keyboard players start with their own keyboard profile.
        options.push_back(profile_option(vexoinput::get_keyboard_player_profile(player)));
        options.push_back(profile_option(vexoinput::get_sp_keyboard_profile()));
    }
    // Custom profiles for the device kind come last, in the order returned.
    for (const std::int32_t custom : vexoinput::get_input_profiles_for_device(kind)) {
        options.push_back(profile_option(custom));
    }
    return options;
}

}  // namespace

// A full card gets a heading, grid navigation, a profile select and an edit button; a compact card
// gets only a corner tag and the icon, and returns early.
PlayerCard::PlayerCard(ResourceId resource_id, Element* parent, std::int32_t player_index, bool compact)
    : Element(resource_id, parent, kPlayerCardEvents, "div", false), player_index_(player_index), compact_(compact) {
    const float card_size = compact ? kPlayerCardCompactSize : kPlayerCardFullSize;
    const float icon_size = compact ? kPlayerCardCompactIconSize : kPlayerCardFullIconSize;
    // Shown numbers are one-based: index 0 is labelled "Player 1" or "P1".
    const std::string player_number = std::to_string(player_index + 1);
    const ContextId context = get_current_context();

    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_align_items(AlignItems::FlexStart);
    set_justify_content(JustifyContent::FlexStart);
    set_width(card_size, Unit::Dp);
    set_height_auto();
    set_gap(kPlayerCardGap, Unit::Dp);
    if (!compact) {
        make_nav_container(NavigationType::Grid);
        set_padding_top(kPlayerCardPaddingBlock, Unit::Dp);
        set_padding_bottom(kPlayerCardPaddingBlock, Unit::Dp);
        context.create_element<Label>(this, "Player " + player_number, LabelStyle::Normal);
    }

    // The box is relatively positioned so the absolute corner tag and add-player pill sit against
    // its corners.
    card_box_ = context.create_element<Element>(this, 0u, "div", false);
    card_box_->set_display(Display::Flex);
    card_box_->set_position(Position::Relative);
    card_box_->set_flex_direction(FlexDirection::Column);
    card_box_->set_align_items(AlignItems::Center);
    card_box_->set_justify_content(JustifyContent::Center);
    card_box_->set_width(card_size, Unit::Dp);
    card_box_->set_height(card_size, Unit::Dp);
    card_box_->set_border_color(kBorderSoft, kThemeAlpha);
    card_box_->set_border_width(kThemeBorderWidth, Unit::Dp);
    card_box_->set_border_radius(kSmallCornerRadius, Unit::Dp);
    card_box_->set_background_color(kTransparent, kThemeAlpha);

    if (compact) {
        Label* corner = context.create_element<Label>(card_box_, "P" + player_number, LabelStyle::Small);
        corner->set_position(Position::Absolute);
        corner->set_top(kPlayerCardCornerInset, Unit::Dp);
        corner->set_left(kPlayerCardCornerInset, Unit::Dp);
        corner->set_color(kTextDim, kThemeAlpha);
    }

    icon_ = context.create_element<Svg>(card_box_, "icons/RecordBorder.svg");
    icon_->set_width(icon_size, Unit::Dp);
    icon_->set_height(icon_size, Unit::Dp);
    icon_->set_image_color(kTextDim, kThemeAlpha);
    // The icon starts hidden until an icon state is set.
    icon_->set_display(Display::None);
    // The compact card's icon comes with its first assignment update.
    if (compact) return;

    // A full card never reads the assignment table, so this shows the live assignment at once.
    update_icon();

    Label* profile_heading = context.create_element<Label>(this, "Profile", LabelStyle::Normal);
    profile_heading->set_margin_top(kPlayerCardGap, Unit::Dp);

    // An unassigned player is offered the keyboard's profiles.
    const DeviceKind kind = vexoinput::get_player_input_device(player_index, false) == DeviceKind::Controller
                                ? DeviceKind::Controller
                                : DeviceKind::Keyboard;
    // Read from the live table; the select and button stay disabled while the player is
    // unassigned.
    const bool assigned = vexoinput::is_player_assigned(player_index, false);
    // The initial choice is the player's profile for that device kind as decimal text, which must
    // equal one option's value to be marked.
    profile_select_ = context.create_element<Select>(this, profile_options(player_index, kind),
                                                     std::to_string(vexoinput::get_player_profile(player_index, kind)));
    profile_select_->set_width(100, Unit::Percent);
    profile_select_->add_change_handler([this](SelectOption& option, std::int32_t) {
        // The values are indices this card wrote itself.
        std::int32_t profile = vexoinput::no_profile;
        // If parsing fails, profile keeps no_profile and the callback still runs with it.
        std::from_chars(option.value.data(), option.value.data() + option.value.size(), profile);
        if (on_profile_selected) on_profile_selected(player_index_, profile);
    });
    profile_select_->set_enabled(assigned);

    edit_profile_button_ =
        context.create_element<Button>(this, "Edit Profile", ButtonStyle::Secondary, kPlayerCardEditButtonSize);
    edit_profile_button_->set_width(100, Unit::Percent);
    edit_profile_button_->add_press_handler([this] {
        if (on_edit_profile) on_edit_profile(player_index_);
    });
    edit_profile_button_->set_enabled(assigned);
}

PlayerCard::~PlayerCard() = default;

// Only a compact card during player assignment reads the assignment table; every other case reads
// the live one.
bool PlayerCard::reads_assignment_table() const { return compact_ && vexoinput::is_assigning_players(); }

// The state is stored before deciding visibility, so icon_state_ also records Hidden.
void PlayerCard::set_icon_state(PlayerCardIcon state) {
    icon_state_ = state;
    const char* source = icon_source(state);
    if (source == nullptr) {
        icon_->set_display(Display::None);
        return;
    }
    icon_->set_src(source);
    icon_->set_display(Display::Block);
}

// Assigned shows the device icon; an unassigned full card hides it; an unassigned compact card
// shows the spinner if next, else the waiting ring.
void PlayerCard::update_icon() {
    const bool assignment = reads_assignment_table();
    if (vexoinput::is_player_assigned(player_index_, assignment)) {
        set_icon_state(vexoinput::get_player_input_device(player_index_, assignment) == DeviceKind::Controller
                           ? PlayerCardIcon::Controller
                           : PlayerCardIcon::Keyboard);
    } else if (!compact_) {
        set_icon_state(PlayerCardIcon::Hidden);
    } else {
        set_icon_state(vexoinput::is_next_player_to_assign(player_index_) ? PlayerCardIcon::NextToAssign
                                                                          : PlayerCardIcon::Waiting);
    }
}

void PlayerCard::update_assignment() {
    update_icon();

    if (icon_state_ == PlayerCardIcon::NextToAssign) {
        // Rotation is ms × 0.18 degrees, half a turn per second: at 2000 ms, 2000 × 0.001 × 360 ×
        // 0.5 = 360.
        const auto milliseconds = static_cast<float>(card_clock().now() / 1'000'000);
        icon_->set_rotate(milliseconds * 0.001f * 360.0f * 0.5f);
    } else {
        icon_->set_rotate(0);
    }

    // Read on every call so a change of the next player takes effect at once.
    const bool next = vexoinput::is_next_player_to_assign(player_index_);
    if (next) {
        // While next, the pill is added only once the keyboard is assigned; show_add_player_pill
        // adds it at most once.
        if (vexoinput::is_keyboard_assigned()) show_add_player_pill();
        // Scrolls only on the call where the card becomes next, not on every call while it stays
        // next.
        if (!was_next_to_assign_) scroll_into_view(true);
    } else if (add_player_pill_ != nullptr) {
        // Clearing the pointer lets a later call create a fresh pill.
        card_box_->remove_child(add_player_pill_->resource_id(), true);
        add_player_pill_ = nullptr;
    }
    was_next_to_assign_ = next;

    if (vexoinput::is_player_assigned(player_index_, reads_assignment_table())) {
        card_box_->set_background_color(kPrimaryA20, kThemeAlpha);
        // Assignment age goes from nanoseconds to whole milliseconds, then to seconds.
        const std::int64_t milliseconds = vexoinput::get_player_assignment_age(player_index_) / 1'000'000;
        const float age = static_cast<float>(milliseconds) / 1000.0f;
        // The pop runs for ages strictly between 0 and 0.25 s; t falls from 1 to 0, so at 0.1 s t
        // = 0.6, scale 1.09 and alpha 33 + 200 = 233.
        if (age > 0 && age < kPlayerCardPopSeconds) {
            const float t = 1.0f - 4.0f * age;
            icon_->set_scale_2D(1.0f + kPlayerCardPopScale * t, 1.0f + kPlayerCardPopScale * t);
            icon_->set_image_color(kText, static_cast<int>(kPlayerCardPopAlpha * t) + kPlayerCardIconAlpha);
        } else {
            icon_->set_scale_2D(1, 1);
            icon_->set_image_color(kText, kPlayerCardIconAlpha);
        }
    } else if (next) {
        // Unassigned but next: enlarged icon on a tinted box.
        icon_->set_scale_2D(kPlayerCardNextScale, kPlayerCardNextScale);
        card_box_->set_background_color(kPrimaryL, kPlayerCardNextBackgroundAlpha);
        icon_->set_image_color(kPrimaryL, kThemeAlpha);
    } else {
        // Unassigned and not next: resting look.
        icon_->set_scale_2D(1, 1);
        card_box_->set_background_color(kTransparent, kThemeAlpha);
        icon_->set_image_color(kTextDim, kThemeAlpha);
    }
}

// Does nothing if the pill already exists; its empty text gives an icon-only pill whose press
// calls add_keyboard_player directly.
void PlayerCard::show_add_player_pill() {
    if (add_player_pill_ != nullptr) return;
    add_player_pill_ = get_current_context().create_element<PillButton>(card_box_, "", "icons/PlusKeyboard.svg",
                                                                        ButtonStyle::Tertiary, kPlayerCardPillSize);
    add_player_pill_->add_press_handler(vexoinput::add_keyboard_player);
    add_player_pill_->set_position(Position::Absolute);
    add_player_pill_->set_right(kPlayerCardPillInset, Unit::Dp);
    add_player_pill_->set_bottom(kPlayerCardPillInset, Unit::Dp);
    add_player_pill_->set_id("AddMultiplayerPill");
}

void PlayerCard::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Update:
            // Update only acts once focus_edit_profile_on_update has been set, and clears it so
            // the focus is moved just once.
            if (!focus_edit_profile_on_update) return;
            focus_edit_profile_on_update = false;
            if (edit_profile_button_ != nullptr) {
                // Makes the focus event that follows scroll instantly instead of animating.
                scroll_instantly_on_focus_ = true;
                edit_profile_button_->focus();
            }
            break;
        case EventType::Focus:
            // Compact cards and focus loss never scroll.
            if (compact_ || !std::get<EventFocus>(event.payload).active) return;
            scroll_into_view(!scroll_instantly_on_focus_);
            // The instant scroll flag lasts for one focus event only.
            scroll_instantly_on_focus_ = false;
            break;
        default:
            break;
    }
}

// Replaces the time source shared by every card.
void set_player_card_clock(std::function<std::uint64_t()> clock) { card_clock().set(std::move(clock)); }

}  // namespace vexoui
