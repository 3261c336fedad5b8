// Labels, buttons, images, SVG icons and the focus pulse.

#include "vexoui/widgets/basic_elements.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "ostrel/time.hpp"
#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// Every button receives Click, Focus, Hover and Enable, the four cases that handle_event acts on.
constexpr std::uint32_t kButtonEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                        event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);
// The focus ring's corner radius is the button's corner radius widened by four theme border
// widths.
constexpr float kButtonRingRadius = kThemeBorderWidth * 4 + kCornerRadius;

// A style without a preset (label_style_preset returns -1) leaves the typography the element was
// built with.
void apply_label_style(Label& label, LabelStyle style) {
    const int preset = label_style_preset(style);
    if (preset >= 0) label.set_typography(preset);
}

// The alphas of one button kind: base, hover and focus; the disabled looks are these shifted right by two.
struct KindAlphas {
    // The order matches the braced lists in set_style. For the default kinds the disabled alphas
    // are 204>>2=51, 13>>2=3, 255>>2=63 and 77>>2=19.
    int base_border, base_background, hover_border, hover_background;
};

// Guards the injected clock, so that replacing it in set_pulse_clock never overlaps a read in
// get_pulse_color.
std::mutex pulse_clock_mutex;
// An empty function here makes get_pulse_color fall back to ostrel::time_since_start.
std::function<std::uint64_t()>& pulse_clock() {
    static std::function<std::uint64_t()> clock;
    return clock;
}

}  // namespace

// Maps each LabelStyle to a typography preset index. The -1 is reached only by a value outside the
// four enumerators.
int label_style_preset(LabelStyle style) {
    switch (style) {
        case LabelStyle::Small: return 6;
        case LabelStyle::Normal: return 7;
        case LabelStyle::Large: return 4;
        case LabelStyle::Header: return 2;
    }
    return -1;
}

Label::Label(ResourceId resource_id, Element* parent, LabelStyle style) : Element(resource_id, parent, 0, "div", true) {
    apply_label_style(*this, style);
}

// Delegating first applies the style's preset, then sets the text.
Label::Label(ResourceId resource_id, Element* parent, std::string_view text, LabelStyle style)
    : Label(resource_id, parent, style) {
    Element::set_text(text);
}

// Unlike the LabelStyle forms, the preset number goes to set_typography with no check for a
// negative value.
Label::Label(ResourceId resource_id, Element* parent, std::string_view text, int typography_preset)
    : Element(resource_id, parent, 0, "div", true) {
    set_typography(typography_preset);
    Element::set_text(text);
}

Button::Button(ResourceId resource_id, Element* parent, std::string_view text, ButtonStyle style, std::int32_t size)
    : Element(resource_id, parent, kButtonEvents, "button", false),
      style_(style),
      size_(size),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      hover_disabled_style_(ResourceId{}) {
    enable_focus();
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);

    // Only sizes 32 and 48 count as compact, with 12 dp of side space instead of 24. The border
    // width is taken off so that border plus padding adds up to that space.
    const bool compact = size == 32 || size == 48;
    const float padding = (compact ? 12.0f : 24.0f) - 2 * kThemeBorderWidth;
    set_padding_right(padding, Unit::Dp);
    set_padding_left(padding, Unit::Dp);
    set_width_auto();
    // The border is inside the given size.
    const float height = static_cast<float>(size) - 2 * kThemeBorderWidth;
    set_height(height, Unit::Dp);
    set_min_height(height, Unit::Dp);
    set_max_height(height, Unit::Dp);
    set_border_width(kThemeBorderWidth, Unit::Dp);
    set_border_radius(kCornerRadius, Unit::Dp);

    // The ring and the label are created in whichever context is current while the button is being
    // built.
    const ContextId context = get_current_context();
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(kButtonRingRadius, Unit::Dp);
    // A size of 48 gets Normal text, 32 gets Small, and any other size gets Large.
    const LabelStyle label_style = size == 48 ? LabelStyle::Normal : size == 32 ? LabelStyle::Small : LabelStyle::Large;
    label_ = context.create_element<Label>(this, text, label_style);

    set_cursor(Cursor::Pointer);
    set_color(kText, kThemeAlpha);
    set_tab_index_auto();
    hover_style_.set_color(kText, kThemeAlpha);
    focus_style_.set_color(kText, kThemeAlpha);
    // Disabled text is dimmed to alpha 128. Hover-and-disabled keeps the full text colour at that
    // alpha.
    disabled_style_.set_color(kTextDim, 128);
    hover_disabled_style_.set_color(kText, 128);
    // Later registrations win where two apply, so hover-and-disabled overrides both of its parts.
    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
    add_style(hover_disabled_style_, {"hover", "disabled"});
    // set_style runs after all four state styles are registered, so its apply_styles covers each
    // of them.
    set_style(style);
}

// Tertiary and Basic share the elevated colour. A value outside the cases gives -1, which records
// style_ and reapplies styles without changing any colour.
void Button::set_style(ButtonStyle style) {
    style_ = style;
    int colour = 0;
    switch (style) {
        case ButtonStyle::Primary: colour = kPrimary; break;
        case ButtonStyle::Secondary: colour = kSecondary; break;
        case ButtonStyle::Tertiary:
        case ButtonStyle::Basic: colour = kElevated; break;
        case ButtonStyle::Success: colour = kSuccess; break;
        case ButtonStyle::Warning: colour = kWarning; break;
        case ButtonStyle::Danger: colour = kDanger; break;
        default: colour = -1;
    }
    if (colour >= 0) {
        // Tertiary and Basic take their alphas from the theme's elevated entries as they are now.
        const int elevated = theme_color(kElevated).a;
        const int elevated_soft = theme_color(kElevated + 1).a;
        const int elevated_border = theme_color(kElevated + 2).a;
        const int elevated_border_hard = theme_color(kElevated + 3).a;
        // These defaults cover Primary, Secondary, Success, Warning and Danger: a border at 204
        // and a faint background at 13 at rest, rising to 255 and 77 on hover or focus.
        KindAlphas alphas{204, 13, 255, 77};
        if (style == ButtonStyle::Tertiary) alphas = {elevated_border, elevated_soft, elevated_border_hard, elevated};
        // Basic has no border or background at rest and shows them only on hover or focus, at the
        // elevated alpha.
        if (style == ButtonStyle::Basic) alphas = {0, 0, elevated, elevated};

        set_border_color(colour, alphas.base_border);
        set_background_color(colour, alphas.base_background);
        // Hover and focus share one set of alphas.
        for (Style* state : {&hover_style_, &focus_style_}) {
            state->set_border_color(colour, alphas.hover_border);
            state->set_background_color(colour, alphas.hover_background);
        }
        // The disabled looks are a quarter of the enabled alphas, e.g. a border of 204 becomes 51.
        disabled_style_.set_border_color(colour, alphas.base_border >> 2);
        disabled_style_.set_background_color(colour, alphas.base_background >> 2);
        hover_disabled_style_.set_border_color(colour, alphas.hover_border >> 2);
        hover_disabled_style_.set_background_color(colour, alphas.hover_background >> 2);
    }
    apply_styles();
}

void Button::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            // A disabled button ignores clicks. Handlers run in the order they were added.
            if (!is_enabled()) return;
            for (const auto& handler : press_handlers_) handler();
            break;
        case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.payload).active); break;
        case EventType::Hover:
            // A button disabled while hovered keeps "hover" until the pointer leaves.
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        // Enabling or disabling is passed to show_pressable_enabled, which switches the button's
        // looks.
        case EventType::Enable: show_pressable_enabled(std::get<EventEnable>(event.payload).active); break;
        default: break;
    }
}

// Only the inner label's text changes; the button element itself keeps no text.
void Button::set_text(std::string_view text) { label_->set_text(text); }

// Handlers stay for the button's lifetime; there is no way to remove one.
void Button::add_press_handler(std::function<void()> handler) { press_handlers_.push_back(std::move(handler)); }

Image::Image(ResourceId resource_id, Element* parent, std::string_view source)
    : Element(resource_id, parent, 0, "img", false) {
    set_src(source);
}

Svg::Svg(ResourceId resource_id, Element* parent, std::string_view path) : Element(resource_id, parent, 0, "svg", false) {
    set_src(path);
}

// t is not clamped. Each channel is clamped to 0..255 and truncated, and a NaN gives 0 through the
// negated comparison. From 100 to 200, t=0.5 gives 150 and t=2 gives 300, clamped to 255.
Color lerp_color(Color from, Color to, float t) {
    auto channel = [t](std::uint8_t a, std::uint8_t b) {
        const float value = static_cast<float>(a) + t * (static_cast<float>(b) - static_cast<float>(a));
        if (!(value > 0.0f)) return std::uint8_t{0};
        if (value >= 255.0f) return std::uint8_t{255};
        return static_cast<std::uint8_t>(value);
    };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a)};
}

// t is a triangle wave over the period: 1 at phase 0, 0 at half the period, 1 again at the end.
// With 750 ms, phase 375 gives |2*375/750-1|=0, which is plain kSecondary. A zero period pins t at
// 1, always kSecondaryL.
Color pulse_color_at(std::uint64_t nanoseconds, std::uint32_t period_ms) {
    const std::uint64_t milliseconds = nanoseconds / 1'000'000;
    const std::uint32_t phase = period_ms == 0 ? 0 : static_cast<std::uint32_t>(milliseconds % period_ms);
    const float t = period_ms == 0 ? 1.0f
                                   : std::fabs(2.0f * static_cast<float>(phase) / static_cast<float>(period_ms) - 1.0f);
    return lerp_color(theme_color(kSecondary), theme_color(kSecondaryL), t);
}

// The clock is read under the lock, but the colour is worked out after the lock is released.
Color get_pulse_color(std::uint32_t period_ms) {
    std::uint64_t now = 0;
    {
        std::lock_guard lock(pulse_clock_mutex);
        now = pulse_clock() ? pulse_clock()() : ostrel::time_since_start();
    }
    return pulse_color_at(now, period_ms);
}

// Passing an empty function restores the time_since_start fallback.
void set_pulse_clock(std::function<std::uint64_t()> clock) {
    std::lock_guard lock(pulse_clock_mutex);
    pulse_clock() = std::move(clock);
}

}  // namespace vexoui
