// Radio groups of labelled options.

#include "vexoui/widgets/radio.hpp"

#include <cmath>

#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The group itself acts on focus and enable events.
constexpr std::uint32_t kRadioEvents =
    event_mask_bit(EventType::Focus) | event_mask_bit(EventType::Enable) | event_mask_bit(EventType::Update);
constexpr std::uint32_t kOptionEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                        event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable) |
                                        event_mask_bit(EventType::Update) | event_mask_bit(EventType::MouseButton);
// Typography index of option text.
constexpr int kOptionTypography = 5;
// Used for both row and column gaps between options.
constexpr float kOptionGap = 24.0f;

// An index no option can have: what a number that is no whole index in range selects.
constexpr std::uint32_t kNoOption = 0xFFFFFFFFu;

// A float or double index as the group takes it: truncated toward zero when that fits 32 bits.
template <typename Number>
std::uint32_t index_from_number(Number value) {
    // std::trunc drops the fraction toward zero: 2.9 gives 2, and -0.5 gives -0.0, which passes
    // the test below as index 0.
    const Number truncated = std::trunc(value);
    // NaN fails the negated comparison and maps to kNoOption, as do negatives below -0 and
    // 4294967296 and above.
    if (!(truncated >= 0) || truncated >= static_cast<Number>(4294967296.0)) return kNoOption;
    return static_cast<std::uint32_t>(truncated);
}

}  // namespace

RadioOption::RadioOption(ResourceId resource_id, Element* parent, std::string_view text, std::uint32_t index)
    : Element(resource_id, parent, kOptionEvents, "label", true),
      hover_style_(ResourceId{}),
      checked_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      index_(index) {
    enable_focus();
    set_text(text);
    set_cursor(Cursor::Pointer);
    set_typography(kOptionTypography);
    // Alpha 0 keeps the underline invisible until the checked style gives it the text colour at
    // theme alpha.
    set_border_color(kText, 0);
    set_border_bottom_width(kThemeBorderWidth, Unit::Dp);
    set_color(kTextInactive, kThemeAlpha);
    set_padding_top(8, Unit::Dp);
    // The bottom padding loses a border width so the underline keeps the option's height the same
    // as 8 dp padding on both sides.
    set_padding_bottom(8 - kThemeBorderWidth, Unit::Dp);
    set_text_transform(TextTransform::Uppercase);
    set_height_auto();
    set_opacity(1);

    hover_style_.set_color(kWhiteA80, kThemeAlpha);
    checked_style_.set_color(kWhite, kThemeAlpha);
    checked_style_.set_border_color(kText, kThemeAlpha);
    // The focus colour set here is replaced by the pulse colour on updates while focused.
    focus_style_.set_border_color(kSecondaryA80, kThemeAlpha);
    disabled_style_.set_color(kTextInactive, kThemeAlpha);
    disabled_style_.set_opacity(0.5f);
    disabled_style_.set_cursor(Cursor::None);
    add_style(hover_style_, "hover");
    add_style(checked_style_, "checked");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
}

void RadioOption::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            // Clicks select even a disabled option.
            if (pressed_callback_) pressed_callback_(index_);
            break;
        case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.payload).active); break;
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", active);
            // Gaining focus starts the pulse loop; each Update queues the next one while the focus
            // style is on and stops once it is off.
            if (active) queue_update();
            if (focus_callback_) focus_callback_(active);
            break;
        }
        case EventType::Enable: show_pressable_enabled(std::get<EventEnable>(event.payload).active); break;
        case EventType::Update:
            if (!is_style_enabled("focus")) break;
            focus_style_.set_color(get_pulse_color(kPulsePeriodMs));
            apply_styles();
            queue_update();
            break;
        default: break;
    }
}

Radio::Radio(ResourceId resource_id, Element* parent)
    : Container(resource_id, parent, FlexDirection::Row, JustifyContent::FlexStart, kRadioEvents) {
    set_row_gap(kOptionGap, Unit::Dp);
    set_column_gap(kOptionGap, Unit::Dp);
    set_align_items(AlignItems::FlexStart);
    make_nav_container(NavigationType::Horizontal);
}

void Radio::add_option(std::string_view text) {
    // The index is the option count before adding, so options are numbered 0, 1, 2 in insertion
    // order.
    const auto index = static_cast<std::uint32_t>(options_.size());
    RadioOption* option = get_current_context().create_element<RadioOption>(this, text, index);
    // Pressing focuses the option and selects it with notification; pressing the current option
    // notifies nobody, since force is false.
    option->set_pressed_callback([this](std::uint32_t pressed) {
        options_[pressed]->focus();
        select_index(pressed, false, true);
    });
    option->set_focus_callback([this](bool active) {
        if (focus_handler_) focus_handler_(active);
    });
    options_.push_back(option);
    if (options_.size() == 1) {
        // The first option is force-selected without notifying, so its checked style is applied
        // whatever index_ held.
        select_index(0, true, false);
    } else {
        // Each new option is linked left and right to the one before it.
        RadioOption* previous = options_[options_.size() - 2];
        previous->set_nav(NavDirection::Right, *option);
        option->set_nav(NavDirection::Left, *previous);
    }
}

// An out-of-range index such as kNoOption unchecks the previous option and is still stored, so
// get_input_value returns it.
void Radio::select_index(std::uint32_t index, bool force, bool notify) {
    if (index == index_ && !force) return;
    if (index_ < options_.size()) {
        options_[index_]->set_style_enabled("checked", false);
        // Preferred focus moves with the checked mark.
        options_[index_]->set_preferred_focus(false);
    }
    if (index < options_.size()) {
        options_[index]->set_style_enabled("checked", true);
        options_[index]->set_preferred_focus(true);
    }
    index_ = index;
    // Handlers receive the new index even when it matches no option.
    if (notify)
        for (const auto& handler : index_handlers_) handler(index);
}

// Programmatic selection never notifies index handlers.
void Radio::set_index(std::uint32_t index) { select_index(index, false, false); }

void Radio::add_index_handler(std::function<void(std::uint32_t)> handler) { index_handlers_.push_back(std::move(handler)); }

// Unlike index handlers, a new focus handler replaces the previous one.
void Radio::add_focus_handler(std::function<void(bool)> handler) { focus_handler_ = std::move(handler); }

ElementValue Radio::get_input_value() const { return index_; }

// Values of any other type leave the selection unchanged.
void Radio::set_input_value(const ElementValue& value) {
    if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        select_index(*number, false, false);
    } else if (const auto* single = std::get_if<float>(&value)) {
        select_index(index_from_number(*single), false, false);
    } else if (const auto* wide = std::get_if<double>(&value)) {
        select_index(index_from_number(*wide), false, false);
    }
}

// Up and Down go to every option; Right only to the last and Left only to the first, so neighbour
// links between options stay intact.
template <typename Apply>
void Radio::forward_nav(NavDirection direction, Apply apply) {
    if (options_.empty()) return;
    switch (direction) {
        case NavDirection::Up:
        case NavDirection::Down:
            for (RadioOption* option : options_) apply(*option);
            break;
        case NavDirection::Right: apply(*options_.back()); break;
        case NavDirection::Left: apply(*options_.front()); break;
    }
}

void Radio::set_nav_auto(NavDirection direction) {
    Container::set_nav_auto(direction);
    forward_nav(direction, [direction](Element& option) { option.set_nav_auto(direction); });
}

void Radio::set_nav_none(NavDirection direction) {
    Container::set_nav_none(direction);
    forward_nav(direction, [direction](Element& option) { option.set_nav_none(direction); });
}

void Radio::set_nav(NavDirection direction, const Element& target) {
    Container::set_nav(direction, target);
    forward_nav(direction, [direction, &target](Element& option) { option.set_nav(direction, target); });
}

void Radio::set_nav_manual(NavDirection direction, std::string target) {
    Container::set_nav_manual(direction, target);
    // The lambda holds target by reference, which lives until this call returns.
    forward_nav(direction, [direction, &target](Element& option) { option.set_nav_manual(direction, target); });
}

void Radio::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus:
            // A group without options does not report focus.
            if (!options_.empty() && focus_handler_) focus_handler_(std::get<EventFocus>(event.payload).active);
            break;
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            // Enabling or disabling the group applies to every option.
            for (RadioOption* option : options_) option->set_enabled(enabled);
            break;
        }
        default: break;
    }
}

}  // namespace vexoui
