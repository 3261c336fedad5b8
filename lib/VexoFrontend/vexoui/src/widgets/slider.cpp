// Sliders: a value text and a bar with a handle.

#include "vexoui/widgets/slider.hpp"

#include <cmath>
#include <cstdio>

#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/clickable.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// handle_event reacts only to these four event types. The slider sends Update to itself through
// queue_update so the focused handle keeps pulsing.
constexpr std::uint32_t kSliderEvents = event_mask_bit(EventType::Focus) | event_mask_bit(EventType::Enable) |
                                        event_mask_bit(EventType::Update) | event_mask_bit(EventType::Navigate);
// Caps every value text at 31 characters plus the terminator. The Double branch gets this cap from
// snprintf, and the other branches get it from cut_to_buffer.
constexpr std::size_t kValueTextBuffer = 32;

// The whole part of a value as decimal digits, however large; "%.0f" of the truncated value never
// rounds, since a truncated double is already whole.
std::string whole_part(double value) {
    char buffer[kValueTextBuffer];
    // trunc moves toward zero, so 2.7 gives "2" and -2.7 gives "-2", never "-3".
    const double whole = std::trunc(value);
    // -0 reads as "0", as an integer would.
    std::snprintf(buffer, sizeof buffer, "%.0f", whole == 0 ? 0.0 : whole);
    return buffer;
}

// Makes the Percent and whole-number texts as long as the Double text can be. When whole_part
// already fills 31 characters, the added "%" is the part cut off.
std::string cut_to_buffer(std::string text) {
    if (text.size() > kValueTextBuffer - 1) text.resize(kValueTextBuffer - 1);
    return text;
}

}  // namespace

// Double prints precision digits after the point, so 0.456 with precision 2 gives "0.46". Percent
// truncates and adds a sign, so 45.9 gives "45%". Every other type truncates only. A negative
// precision passed through "%.*f" acts as if no precision were given, which prints six digits.
std::string format_slider_value(SliderType type, double value, std::int32_t precision) {
    switch (type) {
        case SliderType::Double: {
            char buffer[kValueTextBuffer];
            std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(precision), value);
            return buffer;
        }
        case SliderType::Percent: return cut_to_buffer(whole_part(value) + "%");
        default: return cut_to_buffer(whole_part(value));
    }
}

double round_to_step(double value, double step) {
    if (step == 0) return value;
    const double rounded = std::round(value / step) * step;
    return std::isfinite(rounded) ? rounded : value;
}

// Lays out a row of a fixed 60 dp value label, then a bar area that takes the rest of the width.
// Pressing or dragging on the area or on the thin bar inside it sets the value from the pointer's
// x.
Slider::Slider(ResourceId resource_id, Element* parent, SliderType type)
    : Element(resource_id, parent, kSliderEvents, "div", false), type_(type) {
    set_cursor(Cursor::Pointer);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Row);
    set_text_align(TextAlign::Left);
    set_min_width(120, Unit::Dp);
    enable_focus();
    set_nav_none(NavDirection::Left);
    set_nav_none(NavDirection::Right);

    const ContextId context = get_current_context();
    value_text_ = context.create_element<Label>(this, "0", LabelStyle::Normal);
    value_text_->set_margin_right(20, Unit::Dp);
    value_text_->set_min_width(60, Unit::Dp);
    value_text_->set_max_width(60, Unit::Dp);

    // The client width and absolute left of this area are what set_from_pointer measures against,
    // so the handle's range is the whole area, not the handle's own box.
    bar_area_ = context.create_element<Clickable>(this, true);
    bar_area_->set_flex_grow(1);
    bar_area_->set_flex_shrink(0);
    bar_area_->set_flex_basis_auto();
    bar_area_->add_pressed_callback([this](float x, float) { set_from_pointer(x); });
    bar_area_->add_dragged_callback([this](float x, float, DragPhase) { set_from_pointer(x); });

    bar_ = context.create_element<Clickable>(bar_area_, true);
    bar_->set_width(100, Unit::Percent);
    bar_->set_height(2, Unit::Dp);
    bar_->set_margin_top(8, Unit::Dp);
    bar_->set_background_color(kWhiteA20, kThemeAlpha);
    bar_->add_pressed_callback([this](float x, float) { set_from_pointer(x); });
    bar_->add_dragged_callback([this](float x, float, DragPhase) { set_from_pointer(x); });

    // The handle is positioned relatively inside the bar at a left percentage. Margins of -8 dp on
    // a 16 dp box centre it on that point. The -7 dp top margin centres it on the 2 dp bar.
    handle_ = context.create_element<Clickable>(bar_, true);
    handle_->set_position(Position::Relative);
    handle_->set_width(16, Unit::Dp);
    handle_->set_height(16, Unit::Dp);
    handle_->set_margin_top(-7, Unit::Dp);
    handle_->set_margin_right(-8, Unit::Dp);
    handle_->set_margin_left(-8, Unit::Dp);
    handle_->set_background_color(kTextDim, kThemeAlpha);
    handle_->set_border_radius(kSmallCornerRadius, Unit::Dp);
    handle_->set_cursor(Cursor::Pointer);
    // Pressing the handle only focuses; dragging it moves the value.
    handle_->add_pressed_callback([this](float, float) { focus(); });
    handle_->add_dragged_callback([this](float x, float, DragPhase) { set_from_pointer(x); });

    // Brings the initial value onto the step grid before the handle and text are drawn the first
    // time.
    value_ = round_to_step(value_, step_);
    place_handle();
    update_value_text();
}

// Turns the pointer's x into a fraction of the bar area and clamps it to 0..1. With left 100,
// width 200 and x 150, the fraction is 0.25, so on a 0..10 range the value is 2.5 before step
// rounding. A NaN fraction becomes 0, because fmax ignores NaN.
void Slider::set_from_pointer(float x) {
    const float fraction = (x - bar_area_->get_absolute_left()) / bar_area_->get_client_width();
    double f = static_cast<double>(fraction);
    f = f > 1 ? 1 : std::fmax(0, f);
    change_value(minimum_ + (maximum_ - minimum_) * f, true);
    focus();
}

// Uses the same clamp as set_from_pointer. Value 2.5 on a 0..10 range puts the handle at 25%, and
// values outside the range pin it to 0% or 100%.
void Slider::place_handle() {
    const double f = (value_ - minimum_) / (maximum_ - minimum_);
    const double position = f > 1 ? 1 : std::fmax(0, f);
    handle_->set_left(static_cast<float>(position * 100), Unit::Percent);
}

void Slider::update_value_text() { value_text_->set_text(format_slider_value(type_, value_, precision_)); }

// Rounds to the step first and returns early when the rounded value is unchanged. This means
// handlers run only on a real change, each in the order it was added. notify is false for
// programmatic changes.
void Slider::change_value(double value, bool notify) {
    value = round_to_step(value, step_);
    if (value == value_) return;
    value_ = value;
    place_handle();
    update_value_text();
    if (notify)
        for (const auto& handler : value_handlers_) handler(value_);
}

void Slider::set_value(double value) { change_value(value, false); }

void Slider::add_value_handler(std::function<void(double)> handler) { value_handlers_.push_back(std::move(handler)); }

// Only one focus handler is kept; a later call replaces the earlier one.
void Slider::add_focus_handler(std::function<void(bool)> handler) { focus_handler_ = std::move(handler); }

ElementValue Slider::get_input_value() const { return value_; }

// Takes uint32_t, float or double alternatives; any other alternative is ignored. Handlers are not
// notified, because this goes through set_value.
void Slider::set_input_value(const ElementValue& value) {
    if (const auto* number = std::get_if<std::uint32_t>(&value)) set_value(static_cast<double>(*number));
    if (const auto* single = std::get_if<float>(&value)) set_value(static_cast<double>(*single));
    if (const auto* wide = std::get_if<double>(&value)) set_value(*wide);
}

void Slider::handle_event(const Event& event) {
    switch (event.type) {
        // Gaining focus turns on the handle's focus style and starts the Update loop that pulses
        // its colour.
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            handle_->set_style_enabled("focus", active);
            if (active) queue_update();
            if (focus_handler_) focus_handler_(active);
            break;
        }
        case EventType::Enable: {
            const bool enabled = std::get<EventEnable>(event.payload).active;
            set_cursor(enabled ? Cursor::Pointer : Cursor::None);
            set_focusable(enabled);
            handle_->set_background_color(enabled ? kTextDim : kBW25, kThemeAlpha);
            break;
        }
        // While enabled and focused, each Update sets a new pulse colour and queues the next
        // Update. The first Update after focus is lost restores the dim colour and queues none,
        // which ends the loop.
        case EventType::Update:
            if (!is_enabled()) {
                handle_->set_background_color(kBW25, kThemeAlpha);
            } else if (handle_->is_style_enabled("focus")) {
                handle_->set_background_color(get_pulse_color(kPulsePeriodMs));
                queue_update();
            } else {
                handle_->set_background_color(kTextDim, kThemeAlpha);
            }
            break;
        // Only Left and Right change the value; other directions are left to navigation. The
        // comparison with value_ runs before rounding. For example, with minimum 0, maximum 9,
        // step 2 and value 8, Right gives 10, clamped to 9, and change_value rounds round(4.5) * 2
        // to 10.
        case EventType::Navigate: {
            const NavDirection direction = std::get<EventNavigate>(event.payload).direction;
            if (direction != NavDirection::Left && direction != NavDirection::Right) break;
            double target = direction == NavDirection::Right ? value_ + step_ : value_ - step_;
            // Clamped first, then rounded: a maximum off the step grid can be passed.
            target = target > maximum_ ? maximum_ : std::fmax(minimum_, target);
            if (target != value_) change_value(target, true);
            break;
        }
        default: break;
    }
}

}  // namespace vexoui
