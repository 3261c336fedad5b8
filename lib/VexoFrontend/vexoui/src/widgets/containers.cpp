// Flex containers, scroll containers, frames and focus rings.

#include "vexoui/widgets/containers.hpp"

#include "theme_colors.hpp"
#include "vexoui/widgets/basic_elements.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The ring's width and its two possible distances from the parent's edge are each a multiple of
// the theme border width.
constexpr float kFocusRingWidth = 2 * kThemeBorderWidth;
constexpr float kFocusRingGap = 2 * kThemeBorderWidth;
constexpr float kFocusRingWideGap = 4 * kThemeBorderWidth;

}  // namespace

Container::Container(ResourceId resource_id, Element* parent, FlexDirection direction, JustifyContent justify,
                     std::uint32_t event_mask)
    : Element(resource_id, parent, event_mask, "div", false) {
    set_display(Display::Flex);
    set_flex_direction(direction);
    set_justify_content(justify);
}

// Only the axis named by `direction` gets a 100% cap and auto overflow, so content larger than the
// parent scrolls on that axis. Any other direction value leaves overflow unset.
ScrollContainer::ScrollContainer(ResourceId resource_id, Element* parent, ScrollDirection direction)
    : Element(resource_id, parent, 0, "div", false) {
    set_flex(1, 1, 100, Unit::Percent);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    if (direction == ScrollDirection::Horizontal) {
        set_max_width(100, Unit::Percent);
        set_overflow_x(Overflow::Auto);
    } else if (direction == ScrollDirection::Vertical) {
        set_max_height(100, Unit::Percent);
        set_overflow_y(Overflow::Auto);
    }
}

PseudoBorder::PseudoBorder(ResourceId resource_id, Element* parent, bool inside, float border_width, float gap)
    : Element(resource_id, parent, 0, "div", false) {
    // Written as `!(x > 0)`, the test also sends NaN to the theme width, along with zero and
    // negative widths.
    if (!(border_width > 0)) border_width = kThemeBorderWidth;
    set_border_width(border_width, Unit::Dp);
    set_position(Position::Absolute);
    // The frame ignores pointer events, so clicks reach the element it is drawn around.
    set_pointer_events(PointerEvents::None);
    // An inside frame is pulled in by its own width. An outside frame is pushed out by width plus
    // gap: a width of 2 and a gap of 4 give an inset of -6 dp, leaving 4 dp between the ring and
    // the parent.
    set_inset(inside ? border_width : -(border_width + gap), Unit::Dp);
}

FocusBorder::FocusBorder(ResourceId resource_id, Element* parent, bool wide_gap)
    : PseudoBorder(resource_id, parent, false, kFocusRingWidth, wide_gap ? kFocusRingWideGap : kFocusRingGap) {
    // Alpha 0 keeps the ring invisible until handle_event sees its parent focused.
    set_border_color(kPrimaryL, 0);
}

// On every Update the ring pulses while the parent has its "focus" style enabled and goes
// transparent otherwise. It then queues the next update, so the check repeats on later frames.
void FocusBorder::handle_event(const Event& event) {
    if (event.type != EventType::Update) return;
    if (parent() != nullptr && parent()->is_style_enabled("focus")) {
        set_border_color(get_pulse_color(kPulsePeriodMs));
    } else {
        set_border_color(kPrimaryL, 0);
    }
    queue_update();
}

}  // namespace vexoui
