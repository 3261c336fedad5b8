// Drop-down selects and their options.

#include "vexoui/widgets/select.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The select also takes text events, through which the chosen value arrives.
constexpr std::uint32_t kSelectEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                        event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable) |
                                        event_mask_bit(EventType::Text);
constexpr std::uint32_t kSelectOptionEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                        event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);

constexpr float kSelectHeight = 48;
constexpr float kSelectPadding = 16;
constexpr float kSelectMinWidth = 192;
constexpr float kSelectCaretSize = 24;
constexpr float kSelectOptionMinWidth = 128;
constexpr int kSelectTypography = 7;
constexpr int kSelectOptionTypography = 6;
// Alpha for dimmed text of disabled options and selects.
constexpr int kSelectDimmedAlpha = 128;
// A quarter of ElevatedBorder's own alpha.
constexpr int kSelectDisabledBorderAlpha = 51;
// The caret turns over while the list is open.
constexpr float kSelectCaretOpenDegrees = 180;

// Centres vertically: top at 50 % of the parent, then moved up by 50 % of its own height.
void center_select_part(Style& style) {
    style.set_position(Position::Absolute);
    style.set_top(50, Unit::Percent);
    style.set_translate_2D(0, -50, Unit::Percent);
}

}  // namespace

Option::Option(ResourceId resource_id, Element* parent, SelectOption option)
    : Element(resource_id, parent, kSelectOptionEvents, "option", false),
      option_(std::move(option)),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      active_style_(ResourceId{}) {
    // The input text is the option's value, which is what a later text event on the select is
    // matched against.
    set_input_text(option_.value);
    set_position(Position::Relative);
    Label* label = get_current_context().create_element<Label>(this, option_.text, kSelectOptionTypography);
    label->set_padding_left(8, Unit::Dp);
    // The engine's select copies the chosen option's content when its value is set, which happens
    // before the frame delivers queued texts: the label's text goes in at once as well.
    label->rml_element()->set_inner_rml(escape_text(option_.text));

    // The 4 dp left border stays transparent until the active style colours it.
    set_border_left_width(4, Unit::Dp);
    set_border_left_color(kTransparent, kThemeAlpha);
    set_color(kTextDim, kThemeAlpha);
    set_padding(12, Unit::Dp);
    set_height_auto();
    set_width_auto();
    set_overflow(Overflow::Hidden);
    set_min_width(kSelectOptionMinWidth, Unit::Dp);
    set_typography(kSelectOptionTypography);
    set_background_color(kTransparent, kThemeAlpha);
    set_cursor(Cursor::Pointer);

    // Hover and focus share one look.
    for (Style* state : {&hover_style_, &focus_style_}) {
        state->set_color(kTextActive, kThemeAlpha);
        state->set_background_color(kElevated, kThemeAlpha);
        state->set_border_left_color(kElevated, kThemeAlpha);
    }
    disabled_style_.set_color(kTextDim, kSelectDimmedAlpha);
    disabled_style_.set_background_color(kTransparent, kThemeAlpha);
    disabled_style_.set_border_left_color(kTransparent, kThemeAlpha);
    disabled_style_.set_cursor(Cursor::None);
    // Marks the chosen option.
    active_style_.set_border_left_color(kPrimaryL, kThemeAlpha);
    active_style_.set_color(kPrimaryL, kThemeAlpha);

    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
    add_style(active_style_, "active");
}

Option::~Option() = default;

void Option::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.payload).active); break;
        case EventType::Hover: {
            std::printf("Option hovered: %s\n", option_.text.c_str());
            // A disabled option does not take the hover style.
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        }
        case EventType::Enable: show_pressable_enabled(std::get<EventEnable>(event.payload).active); break;
        default: break;  // the engine's select makes the choice and reports it to the select
    }
}

// The select is moved into a new wrapper inside the given parent; the wrapper also holds the focus
// ring and the caret, which are positioned against it.
Select::Select(ResourceId resource_id, Element* parent, std::vector<SelectOption> options, std::string selected_value)
    : Element(resource_id, parent, kSelectEvents, "select", false),
      selected_value_(std::move(selected_value)),
      options_(std::move(options)),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      hover_disabled_style_(ResourceId{}) {
    const ContextId context = get_current_context();
    wrapper_ = context.create_element<Element>(parent, 0u, "div", false);
    set_parent(*wrapper_);
    wrapper_->set_display(Display::Block);
    wrapper_->set_height(kSelectHeight, Unit::Dp);
    wrapper_->set_width(100, Unit::Percent);
    wrapper_->set_position(Position::Relative);

    FocusBorder* ring = context.create_element<FocusBorder>(wrapper_, true);
    // Ring radius is the corner radius plus four border widths.
    ring->set_border_radius(4 * kThemeBorderWidth + kCornerRadius, Unit::Dp);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_right(kSelectPadding, Unit::Dp);
    set_padding_left(kSelectPadding, Unit::Dp);
    set_height(kSelectHeight, Unit::Dp);
    set_width(100, Unit::Percent);
    set_min_width(kSelectMinWidth, Unit::Dp);
    set_border_width(kThemeBorderWidth, Unit::Dp);
    set_border_radius(kCornerRadius, Unit::Dp);
    set_border_color(kElevatedBorder, kThemeAlpha);
    set_typography(kSelectTypography);
    set_focusable(true);
    // Without a tab index the select would be skipped by arrow and controller navigation.
    set_tab_index_auto();
    set_color(kText, kThemeAlpha);
    set_background_color(kTransparent, kThemeAlpha);
    set_cursor(Cursor::Pointer);
    // Navigation in all four directions is left to automatic resolution.
    for (NavDirection direction : {NavDirection::Up, NavDirection::Right, NavDirection::Down, NavDirection::Left})
        set_nav_auto(direction);

    hover_style_.set_color(kTextActive, kThemeAlpha);
    hover_style_.set_background_color(kElevated, kThemeAlpha);
    hover_style_.set_border_color(kElevatedBorder, kThemeAlpha);
    focus_style_.set_color(kTextActive, kThemeAlpha);
    focus_style_.set_background_color(kElevated, kThemeAlpha);
    focus_style_.set_border_color(kElevatedBorderHard, kThemeAlpha);
    // Disabled and hover-disabled share one look, so hovering a disabled select shows no change.
    for (Style* state : {&disabled_style_, &hover_disabled_style_}) {
        state->set_color(kTextDim, kSelectDimmedAlpha);
        state->set_background_color(kTransparent, kThemeAlpha);
        state->set_border_color(kElevatedBorder, kSelectDisabledBorderAlpha);
        state->set_cursor(Cursor::None);
    }

    // The engine's own parts are styled before the options are built.
    style_engine_parts();
    rebuild_options();

    // The caret ignores pointer events so clicks on it reach the select underneath.
    caret_ = context.create_element<Svg>(wrapper_, "icons/Caret.svg");
    caret_->set_display(Display::Block);
    center_select_part(*caret_);
    caret_->set_right(kSelectPadding, Unit::Dp);
    caret_->set_width(kSelectCaretSize, Unit::Dp);
    caret_->set_height(kSelectCaretSize, Unit::Dp);
    caret_->set_color(kTextDim, kThemeAlpha);
    caret_->set_pointer_events(PointerEvents::None);

    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
    add_style(hover_disabled_style_, {"hover", "disabled"});

    // The update loop keeps the caret in step with the list from the first frame on.
    queue_update();
}

Select::~Select() = default;

// Looks up the engine-created children by tag: the drop-down list, the shown value and the default
// arrow, which is hidden since the caret replaces it.
void Select::style_engine_parts() {
    Element list = find_child_by_tag("selectbox");
    list.set_margin_top(4, Unit::Dp);
    list.set_width_auto();
    list.set_padding_top(8, Unit::Dp);
    list.set_padding_bottom(8, Unit::Dp);
    list.set_background_color(kBackground3, kThemeAlpha);
    list.set_border_width(kThemeBorderWidth, Unit::Dp);
    list.set_border_radius(kSmallCornerRadius, Unit::Dp);
    list.set_border_color(kBorderSoft, kThemeAlpha);

    Element shown = find_child_by_tag("selectvalue");
    shown.set_display(Display::Block);
    center_select_part(shown);
    shown.set_left(kSelectPadding, Unit::Dp);
    shown.set_width_auto();
    shown.set_height_auto();

    Element arrow = find_child_by_tag("selectarrow");
    arrow.set_display(Display::None);
}

void Select::rebuild_options() {
    // Options are rebuilt from options_ alone, so option_elements_ lines up with options_ by
    // index.
    clear_children();
    option_elements_.clear();
    const ContextId context = get_current_context();
    for (std::size_t i = 0; i < options_.size(); ++i) {
        Option* element = context.create_element<Option>(this, options_[i]);
        option_elements_.push_back(element);
        // An empty selected value matches nothing; with duplicate values every match is marked
        // active and selected_index_ ends on the last one; with no match selected_index_ is left
        // as it was.
        if (!selected_value_.empty() && selected_value_ == options_[i].value) {
            set_select_value(selected_value_);
            selected_index_ = static_cast<std::int32_t>(i);
            element->set_style_enabled("active", true);
        }
    }
}

void Select::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", active);
            // The wrapper follows the focus state too, so its focus style can apply.
            wrapper_->set_style_enabled("focus", active);
            break;
        }
        case EventType::Hover:
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable: show_pressable_enabled(std::get<EventEnable>(event.payload).active); break;
        case EventType::Text: {
            const std::string& reported = std::get<EventText>(event.payload).text;
            // Taking the shorter length keeps the loop inside both vectors.
            const std::size_t count = std::min(option_elements_.size(), options_.size());
            std::int32_t chosen = -1;
            // Every option's active mark is rewritten, so an unknown value clears all marks.
            for (std::size_t i = 0; i < count; ++i) {
                const bool match = options_[i].value == reported;
                option_elements_[i]->set_style_enabled("active", match);
                if (match) chosen = static_cast<std::int32_t>(i);
            }
            // An unknown value leaves selected_index_ unchanged and calls no handler; with
            // duplicates the last match wins.
            if (chosen < 0) break;
            selected_index_ = chosen;
            // Every change handler gets the chosen option by reference and its index.
            for (const ChangeHandler& handler : change_handlers_) handler(options_[static_cast<std::size_t>(chosen)], chosen);
            break;
        }
        case EventType::Update: {
            // The list's open state is polled from the shown value's checked pseudo class, and the
            // caret turns only when it changes.
            const bool open = find_child_by_tag("selectvalue").is_pseudo_class_set("checked");
            if (open != list_open_) {
                list_open_ = open;
                caret_->set_rotate(open ? kSelectCaretOpenDegrees : 0);
            }
            // Re-queued on every update, so the polling never stops.
            queue_update();
            break;
        }
        default: break;
    }
}

}  // namespace vexoui
