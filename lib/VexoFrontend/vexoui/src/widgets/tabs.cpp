// Tab strips.

#include "vexoui/widgets/tabs.hpp"

#include <utility>

#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

constexpr std::uint32_t kTabEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                     event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);
// Typography index passed to the label.
constexpr int kTabTypography = 2;
constexpr float kTabPaddingVertical = 20.0f;
constexpr float kTabPaddingHorizontal = 24.0f;
constexpr float kIndicatorHeight = 2.0f;
constexpr float kIndicatorBottom = 2.0f;

}  // namespace

// The four state styles start with empty resource ids and are registered under their state names
// at the end. apply_enabled runs first, so a new tab is enabled, shown and focusable.
Tab::Tab(ResourceId resource_id, Element* parent, int index, std::string_view label,
         std::function<void(int)> select_callback)
    : Element(resource_id, parent, kTabEvents, "button", false),
      index_(index),
      select_callback_(std::move(select_callback)),
      hover_style_(ResourceId{}),
      checked_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}) {
    apply_enabled(true);

    set_position(Position::Relative);
    set_margin(0, Unit::Dp);
    set_padding_top(kTabPaddingVertical, Unit::Dp);
    set_padding_bottom(kTabPaddingVertical, Unit::Dp);
    set_padding_left(kTabPaddingHorizontal, Unit::Dp);
    set_padding_right(kTabPaddingHorizontal, Unit::Dp);
    set_focusable(true);
    set_tab_index_auto();
    set_cursor(Cursor::Pointer);
    set_color(kTextInactive, kThemeAlpha);
    set_background_color(kTransparent, kThemeAlpha);
    set_opacity(1);

    const ContextId context = get_current_context();
    label_ = context.create_element<Label>(this, label, kTabTypography);
    // The indicator is a 2 dp line sitting 2 dp above the tab's bottom and spanning its full
    // width. It stays transparent until mark_active gives it a colour.
    indicator_ = context.create_element<Element>(this, 0, "div", false);
    indicator_->set_display(Display::Block);
    indicator_->set_position(Position::Absolute);
    indicator_->set_height(kIndicatorHeight, Unit::Dp);
    indicator_->set_bottom(kIndicatorBottom, Unit::Dp);
    indicator_->set_left(0, Unit::Dp);
    indicator_->set_right(0, Unit::Dp);
    indicator_->set_background_color(kTransparent, kThemeAlpha);

    hover_style_.set_color(kWhiteA80, kThemeAlpha);
    checked_style_.set_color(kWhite, kThemeAlpha);
    focus_style_.set_color(kWhiteA80, kThemeAlpha);
    disabled_style_.set_cursor(Cursor::None);
    disabled_style_.set_color(kTextDim, kThemeAlpha);
    disabled_style_.set_opacity(0.5f);
    add_style(hover_style_, "hover");
    add_style(checked_style_, "checked");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
}

Tab::~Tab() = default;

// Keeps the active flag, preferred focus, the checked style and the indicator colour in step.
// TabSet calls this for every tab whenever the active index changes.
void Tab::mark_active(bool active) {
    is_active_ = active;
    set_preferred_focus(active);
    set_style_enabled("checked", active);
    indicator_->set_background_color(active ? kBorderSolid : kTransparent, kThemeAlpha);
}

// A disabled tab is hidden with Display::None and also gives up preferred focus, so it cannot stay
// the focus target while invisible.
void Tab::apply_enabled(bool enabled) {
    tab_enabled_ = enabled;
    set_enabled(enabled);
    set_focusable(enabled);
    if (enabled) {
        set_display(Display::Block);
    } else {
        set_display(Display::None);
        set_preferred_focus(false);
    }
}

// A click does not select the tab by itself; it reports the index to the owner's callback, which
// is TabSet::set_active_tab with notify set.
void Tab::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            if (select_callback_) select_callback_(index_);
            break;
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", active);
            if (active) queue_update();
            break;
        }
        case EventType::Hover: set_style_enabled("hover", std::get<EventHover>(event.payload).active); break;
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            set_style_enabled("disabled", !enabled);
            if (!enabled) indicator_->set_background_color(kTransparent, kThemeAlpha);
            break;
        }
        // Runs only while the tab is focused. The focus style and, on the active tab, the
        // indicator get the current pulse colour. apply_styles pushes the changed focus style, and
        // the next Update is queued to keep the pulse going.
        case EventType::Update: {
            if (!is_style_enabled("focus")) break;
            const Color pulse = get_pulse_color(kPulsePeriodMs);
            focus_style_.set_color(pulse);
            if (is_active_) {
                indicator_->set_background_color(pulse);
            } else {
                indicator_->set_background_color(kTransparent, kThemeAlpha);
            }
            apply_styles();
            queue_update();
            break;
        }
        default: break;
    }
}

// Receives no events of its own; arrow navigation between tabs is left to the horizontal nav
// container.
TabSet::TabSet(ResourceId resource_id, Element* parent) : Element(resource_id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_justify_content(JustifyContent::FlexStart);
    set_align_items(AlignItems::Stretch);
    set_gap(0, Unit::Dp);
    make_nav_container(NavigationType::Horizontal);
}

TabSet::~TabSet() = default;

// A tab's index is the count before it is added, so indices run 0, 1, 2 in the order added. The
// first tab becomes active without calling the select handler.
int TabSet::add_tab(std::string_view label) {
    const int index = static_cast<int>(tabs_.size());
    Tab* tab = get_current_context().create_element<Tab>(this, index, label,
                                                          [this](int chosen) { set_active_tab(chosen, true); });
    tabs_.push_back(tab);
    if (active_index_ < 0) {
        active_index_ = 0;
        tab->mark_active(true);
    } else {
        tab->mark_active(false);
    }
    return index;
}

// Ignores indices past the end and the current index. A negative index passes the check. -1, which
// get_adjacent_tab returns when no tab is enabled, clears the active tab: every tab is unmarked
// and the handler receives -1.
void TabSet::set_active_tab(int index, bool notify) {
    if (index >= static_cast<int>(tabs_.size()) || index == active_index_) return;
    active_index_ = index;
    for (Tab* tab : tabs_) tab->mark_active(tab->index() == index);
    if (notify && select_handler_) select_handler_(active_index_);
}

void TabSet::focus_active_tab() {
    if (active_index_ >= 0 && active_index_ < static_cast<int>(tabs_.size())) tabs_[active_index_]->focus();
}

// Walks from from by step and wraps to the opposite end rather than taking a modulo. Each step
// checks the tab it lands on and stops at the first enabled one. For example, with tabs 0, 1 and
// 2, tab 1 disabled, from 0 and step 1, the walk skips 1 and returns 2. A step of 0 returns from
// at once if that tab is enabled, else -1.
int TabSet::get_adjacent_tab(int from, int step) const {
    const int count = static_cast<int>(tabs_.size());
    if (count == 0) return -1;
    // At most one full round: a start that is no tab (-1 while none is active) never comes back,
    // so the walk ends after visiting every tab once.
    int r = from;
    for (int visited = 0; visited < count; ++visited) {
        r += step;
        if (r < 0) {
            r = count - 1;
        } else if (r >= count) {
            r = 0;
        }
        if (r == from) return tabs_[r]->tab_enabled() ? from : -1;
        if (tabs_[r]->tab_enabled()) return r;
    }
    return -1;
}

// Out-of-range indices do nothing. Disabling the active tab moves selection to the next enabled
// tab to the right, wrapping, and notifies. Because the just-disabled tab now reads as disabled,
// the walk returns -1 when no other tab is enabled. Enabling a tab never changes the selection.
void TabSet::set_tab_enabled(int index, bool enabled) {
    if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
    tabs_[index]->apply_enabled(enabled);
    if (!enabled && index == active_index_) set_active_tab(get_adjacent_tab(index, 1), true);
}

}  // namespace vexoui
