// On/off switches and icon switches.

#include "vexoui/widgets/toggle.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ostrel/time.hpp"
#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// Update is handled in handle_event as well; each knob animation step queues the next Update.
constexpr std::uint32_t kToggleEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                        event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);

// All sizes are in dp. knob_off and knob_on are the knob's left offset in each state, each set so
// the gap to the frame edge equals inset. For the small size, 34 + 24 = 58 leaves 6 of 64. For the
// large size, 80 + 56 = 136 leaves 8 of 144.
struct ToggleSize {
    float width, height, knob, inset, knob_off, knob_on;
};
constexpr ToggleSize kSmallToggle{64, 36, 24, 6, 6, 34};
constexpr ToggleSize kLargeToggle{144, 72, 56, 8, 8, 80};
// Passed as an explicit alpha instead of kThemeAlpha for every disabled-state colour.
constexpr int kDisabledAlpha = 128;
constexpr float kToggleOpacity = 0.9f;

// A part and a state together select one of the owned styles. Each of the three parts registers
// all seven states, and the combined checked states apply only when both of their names are
// enabled.
enum TogglePart { kFramePart = 0, kInnerPart = 1, kKnobPart = 2 };
enum ToggleState { kHover = 0, kFocus, kDisabled, kChecked, kCheckedHover, kCheckedFocus, kCheckedDisabled };
enum ColorSlot { kBorderSlot = 0, kHighlightSlot, kKnobSlot, kKnobDisabledSlot };

const ToggleSize& toggle_size(bool large) { return large ? kLargeToggle : kSmallToggle; }

// Lets a caller replace the animation time source. toggle_now copies the function under the lock
// and calls it after releasing the lock, so a slow clock never holds the mutex. With no function
// set, it uses ostrel::time_since_start. animate_knob reads the result as nanoseconds.
std::mutex toggle_clock_mutex;
std::function<std::uint64_t()>& toggle_clock() {
    static std::function<std::uint64_t()> clock;
    return clock;
}

std::int64_t toggle_now() {
    std::function<std::uint64_t()> clock;
    {
        std::lock_guard lock(toggle_clock_mutex);
        clock = toggle_clock();
    }
    return static_cast<std::int64_t>(clock ? clock() : ostrel::time_since_start());
}

// Top 50% plus a translate of -50% of the element's own height puts its centre on the parent's
// vertical middle for any height.
void center_vertically(Element& element) {
    element.set_position(Position::Absolute);
    element.set_top(50, Unit::Percent);
    element.set_translate_2D(0, -50, Unit::Percent);
}

}  // namespace

// Passing an empty function brings back the default clock.
void set_toggle_clock(std::function<std::uint64_t()> clock) {
    std::lock_guard lock(toggle_clock_mutex);
    toggle_clock() = std::move(clock);
}

// Builds the frame, a focus ring, an inner border and the knob. It registers the state styles on
// the frame, inner border and knob, then applies both colour sets.
Toggle::Toggle(ResourceId resource_id, Element* parent, std::uint32_t large)
    : Element(resource_id, parent, kToggleEvents, "button", false), large_(large) {
    for (auto& owned : styles_) owned = std::make_unique<Style>(ResourceId{});
    const ToggleSize& size = toggle_size(large != 0);

    auto register_states = [this](Element& element, int part) {
        element.add_style(style(part, kHover), "hover");
        element.add_style(style(part, kFocus), "focus");
        element.add_style(style(part, kDisabled), "disabled");
        element.add_style(style(part, kChecked), "checked");
        element.add_style(style(part, kCheckedHover), {"checked", "hover"});
        element.add_style(style(part, kCheckedFocus), {"checked", "focus"});
        element.add_style(style(part, kCheckedDisabled), {"checked", "disabled"});
    };

    enable_focus();
    set_position(Position::Relative);
    set_width(size.width, Unit::Dp);
    set_height(size.height, Unit::Dp);
    // A radius of half the height gives the frame rounded ends.
    set_border_radius(size.height / 2, Unit::Dp);
    set_opacity(kToggleOpacity);
    set_cursor(Cursor::Pointer);
    set_background_color(kTransparent, kThemeAlpha);
    register_states(*this, kFramePart);

    const ContextId context = get_current_context();
    focus_ring_ = context.create_element<FocusBorder>(this, false);
    // The ring's radius is wider than the frame's by four border widths, so its rounded ends
    // follow the frame's.
    focus_ring_->set_border_radius((size.height + 8 * kThemeBorderWidth) / 2, Unit::Dp);

    inner_border_ = context.create_element<PseudoBorder>(this, true, kThemeBorderWidth, 0.0f);
    inner_border_->set_border_radius((size.height - 2 * kThemeBorderWidth) / 2, Unit::Dp);
    register_states(*inner_border_, kInnerPart);

    knob_ = context.create_element(this);
    center_vertically(*knob_);
    knob_->set_width(size.knob, Unit::Dp);
    knob_->set_height(size.knob, Unit::Dp);
    knob_->set_border_radius(size.knob / 2, Unit::Dp);
    register_states(*knob_, kKnobPart);

    apply_state_colors(false);
    apply_state_colors(true);
    // Through the virtual call: the icon form's icons take their opacities too.
    set_checked(false, false, true, false);
}

Toggle::~Toggle() = default;

// Slot order is border, highlight, knob, then disabled knob, matching the ColorSlot names.
Toggle::ColorSet Toggle::get_unchecked_colors() const { return {kBW50, kWhiteA5, kTextDim, kTextDim}; }

Toggle::ColorSet Toggle::get_checked_colors() const { return {kPrimary, kPrimaryA30, kPrimary, kPrimaryD}; }

float Toggle::knob_target(bool checked) const {
    const ToggleSize& size = toggle_size(large());
    return checked ? size.knob_on : size.knob_off;
}

// Unchecked colours are written straight onto the three elements as their base look, so base is
// not used on that branch. Checked colours go into the kChecked styles. Hover and focus share one
// colour set, and disabled uses alpha 128. Each part then re-applies its styles so the changes
// take effect.
void Toggle::apply_state_colors(bool for_checked) {
    const ColorSet colors = for_checked ? get_checked_colors() : get_unchecked_colors();
    const int base = for_checked ? kChecked : -1;
    const int hover = for_checked ? kCheckedHover : kHover;
    const int focus = for_checked ? kCheckedFocus : kFocus;
    const int disabled = for_checked ? kCheckedDisabled : kDisabled;
    if (for_checked) {
        style(kFramePart, base).set_border_color(colors[kBorderSlot], kThemeAlpha);
        style(kInnerPart, base).set_border_color(colors[kBorderSlot], kThemeAlpha);
        style(kKnobPart, base).set_background_color(colors[kKnobSlot], kThemeAlpha);
    } else {
        set_border_color(colors[kBorderSlot], kThemeAlpha);
        inner_border_->set_border_color(colors[kBorderSlot], kThemeAlpha);
        knob_->set_background_color(colors[kKnobSlot], kThemeAlpha);
    }
    for (const int state : {hover, focus}) {
        style(kFramePart, state).set_border_color(colors[kBorderSlot], kThemeAlpha);
        style(kFramePart, state).set_background_color(colors[kHighlightSlot], kThemeAlpha);
        style(kInnerPart, state).set_border_color(colors[kBorderSlot], kThemeAlpha);
    }
    style(kFramePart, disabled).set_border_color(colors[kBorderSlot], kDisabledAlpha);
    style(kInnerPart, disabled).set_border_color(colors[kBorderSlot], kDisabledAlpha);
    style(kKnobPart, disabled).set_background_color(colors[kKnobDisabledSlot], kDisabledAlpha);
    apply_styles();
    inner_border_->apply_styles();
    knob_->apply_styles();
}

// force re-applies an unchanged state, as construction does. With animate set, knob_position_
// keeps its current value and animate_knob moves it from the recorded tick. Otherwise the knob
// jumps to its target. Handlers are called before the checked style is set on the parts.
void Toggle::set_checked(bool checked, bool animate, bool force, bool notify) {
    if (!force && checked == checked_) return;
    checked_ = checked;
    if (animate) {
        last_tick_ = toggle_now();
        queue_update();
    } else {
        knob_position_ = knob_target(checked);
    }
    knob_->set_left(knob_position_, Unit::Dp);
    if (notify)
        for (const auto& handler : toggle_handlers_) handler(checked);
    set_state_on_parts("checked", checked);
}

void Toggle::set_state_on_parts(std::string_view state, bool enabled) {
    set_style_enabled(state, enabled);
    inner_border_->set_style_enabled(state, enabled);
    knob_->set_style_enabled(state, enabled);
}

// Moves the knob toward its target by at most kKnobSpeed times the elapsed seconds, with a
// negative elapsed time treated as zero. For example, at 6 heading to 34 with a step allowance of
// 10, it reaches 16 and queues another Update. Within 0.0001 of the target it snaps there and
// stops queuing.
void Toggle::animate_knob() {
    const std::int64_t now = toggle_now();
    const float dt = std::max(0.0f, static_cast<float>(now - last_tick_) / 1e9f);
    last_tick_ = now;
    const float target = knob_target(checked_);
    if (knob_position_ > target) {
        knob_position_ += std::max(target - knob_position_, -kKnobSpeed * dt);
    } else {
        knob_position_ += std::min(target - knob_position_, kKnobSpeed * dt);
    }
    if (std::fabs(target - knob_position_) < 0.0001f) {
        knob_position_ = target;
        knob_->set_left(target, Unit::Dp);
        return;
    }
    knob_->set_left(knob_position_, Unit::Dp);
    queue_update();
}

// Only an enabled toggle flips on click, with animation and notification. Hover styles are shown
// only while the toggle is enabled.
void Toggle::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            if (is_enabled()) set_checked(!checked_, true, false, true);
            break;
        case EventType::Focus:
            set_state_on_parts("focus", std::get<EventFocus>(event.payload).active);
            queue_update();
            break;
        case EventType::Hover:
            set_state_on_parts("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            set_state_on_parts("disabled", !enabled);
            set_cursor(enabled ? Cursor::Pointer : Cursor::None);
            set_focusable(enabled);
            break;
        }
        case EventType::Update: animate_knob(); break;
        default: break;
    }
}

// Virtual calls made during Toggle's constructor resolve to Toggle's own functions. So the
// secondary unchecked palette from this class is applied here, after the base has finished.
IconToggle::IconToggle(ResourceId resource_id, Element* parent, std::string_view left_icon,
                       std::string_view right_icon, std::uint32_t large)
    : Toggle(resource_id, parent, large) {
    apply_state_colors(false);
    const ToggleSize& size = toggle_size(large != 0);
    // The icon side is the knob minus twice the inset: 24 - 12 = 12 dp small and 56 - 16 = 40 dp
    // large. Each icon sits twice the inset from its edge and passes pointer events through to the
    // toggle.
    const float icon_size = size.knob - 2 * size.inset;
    const ContextId context = get_current_context();
    left_icon_ = context.create_element<Svg>(this, left_icon);
    right_icon_ = context.create_element<Svg>(this, right_icon);
    for (Svg* icon : {left_icon_, right_icon_}) {
        center_vertically(*icon);
        icon->set_width(icon_size, Unit::Dp);
        icon->set_height(icon_size, Unit::Dp);
        icon->set_image_color(kWhite, kThemeAlpha);
        icon->set_pointer_events(PointerEvents::None);
    }
    left_icon_->set_left(2 * size.inset, Unit::Dp);
    right_icon_->set_right(2 * size.inset, Unit::Dp);
}

IconToggle::~IconToggle() = default;

Toggle::ColorSet IconToggle::get_unchecked_colors() const {
    return {kSecondary, kSecondaryA30, kSecondary, kSecondaryD};
}

// The state is read before the base call changes it, so the opacities are updated only on a real
// change or when forced. A checked toggle shows the right icon at full opacity and the left icon
// at half.
void IconToggle::set_checked(bool checked, bool animate, bool force, bool notify) {
    const bool was_checked = this->checked();
    Toggle::set_checked(checked, animate, force, notify);
    // The icons exist only once construction has passed the base's own first call.
    if (left_icon_ == nullptr || right_icon_ == nullptr) return;
    if (force || was_checked != checked) {
        left_icon_->set_opacity(checked ? 0.5f : 1.0f);
        right_icon_->set_opacity(checked ? 1.0f : 0.5f);
    }
}

}  // namespace vexoui
