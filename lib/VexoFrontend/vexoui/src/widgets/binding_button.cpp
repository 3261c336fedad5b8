// Binding buttons.

#include "vexoui/widgets/binding_button.hpp"

#include <cmath>

#include "injected_clock.hpp"
#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The same event set as a plain button: Click, Focus, Hover and Enable.
constexpr std::uint32_t kBindingButtonEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                               event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);
// The row's 56 dp, the border inside it.
constexpr float kBindingButtonHeight = 56.0f - 2 * kThemeBorderWidth;
// The sizes below are in dp.
constexpr float kBindingButtonPadding = 8;
constexpr float kBindingGlyphSize = 32;
constexpr float kBindingQuestionIconSize = 32;
constexpr float kBindingDotSize = 24;
constexpr float kBindingRingSize = 36;
// One full pulse of the focus colour, as get_pulse_color uses it.
constexpr std::uint32_t kBindingPulsePeriodMs = 750;
// A binding whose text is exactly this (case-sensitive) shows the question icon in place of a
// glyph.
constexpr std::string_view kBindingUnknownText = "UNKNOWN";

// The dot breathes between 0.775 and 0.925 of its size every one and a half seconds.
constexpr float kBindingDotPeriodMs = 1500.0f;
constexpr float kBindingDotAmplitude = 0.15f;
// Pi to five digits, used in recording_dot_scale.
constexpr float kBindingPi = 3.14159f;

// One shared clock for every binding button, replaced through set_binding_button_clock.
InjectedClock& button_clock() {
    static InjectedClock clock;
    return clock;
}

// Top and left at 50% place the corner at the parent's centre. The -50% translate, measured on the
// element's own size, moves its centre there.
void center_absolutely(Style& style) {
    style.set_position(Position::Absolute);
    style.set_top(50, Unit::Percent);
    style.set_left(50, Unit::Percent);
    style.set_translate_2D(-50, -50, Unit::Percent);
}

}  // namespace

// The nanoseconds are cut to whole milliseconds before the float conversion. At 0 ms sin is 0,
// giving 0.85. At 375 ms sin is 1, giving 0.925. At 1125 ms sin is -1, giving 0.775.
float recording_dot_scale(std::uint64_t nanoseconds) {
    const auto milliseconds = static_cast<float>(nanoseconds / 1'000'000);
    return 1.0f + (std::sin(milliseconds / kBindingDotPeriodMs * 2.0f * kBindingPi) * kBindingDotAmplitude * 0.5f -
                   kBindingDotAmplitude);
}

BindingButton::BindingButton(ResourceId resource_id, Element* parent, std::string_view text)
    : Element(resource_id, parent, kBindingButtonEvents, "button", false),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}) {
    // The context is taken once, and every child below is created in it.
    const ContextId context = get_current_context();
    enable_focus();

    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1, 100, Unit::Percent);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    set_width(100, Unit::Percent);
    set_height(kBindingButtonHeight, Unit::Dp);
    set_padding(kBindingButtonPadding, Unit::Dp);
    set_border_width(kThemeBorderWidth, Unit::Dp);
    set_border_radius(kSmallCornerRadius, Unit::Dp);
    set_border_color(kElevatedSoft, kThemeAlpha);
    set_background_color(kElevatedSoft, kThemeAlpha);
    set_color(kTextDim, kThemeAlpha);
    set_cursor(Cursor::Pointer);

    hover_style_.set_border_color(kElevatedBorder, kThemeAlpha);
    hover_style_.set_background_color(kElevated, kThemeAlpha);
    hover_style_.set_color(kText, kThemeAlpha);
    focus_style_.set_border_color(kElevatedBorderHard, kThemeAlpha);
    focus_style_.set_background_color(kElevated, kThemeAlpha);
    focus_style_.set_color(kTextActive, kThemeAlpha);
    disabled_style_.set_color(kTextDim, kThemeAlpha);
    disabled_style_.set_opacity(0.5f);
    disabled_style_.set_cursor(Cursor::None);
    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");

    // The glyph text is drawn in the "promptfont" family, sized by kBindingGlyphSize.
    glyph_label_ = context.create_element<Element>(this, 0u, "div", true);
    center_absolutely(*glyph_label_);
    glyph_label_->set_font_family("promptfont");
    glyph_label_->set_font_size(kBindingGlyphSize, Unit::Dp);
    glyph_label_->set_line_height(kBindingGlyphSize, Unit::Dp);
    glyph_label_->set_font_style(FontStyle::Normal);
    glyph_label_->set_font_weight(FontWeight::Normal);
    glyph_label_->set_opacity(1);

    // The question icon sits in the same centred spot as the glyph; set_binding decides which of
    // the two is displayed.
    question_icon_ = context.create_element<Svg>(this, "icons/Question.svg");
    center_absolutely(*question_icon_);
    question_icon_->set_width(kBindingQuestionIconSize, Unit::Dp);
    question_icon_->set_height(kBindingQuestionIconSize, Unit::Dp);

    // The overlay covers the whole button (inset 0) and starts fully transparent; set_recording
    // only changes its opacity.
    recording_overlay_ = context.create_element<Element>(this, 0u, "div", false);
    recording_overlay_->set_display(Display::Flex);
    recording_overlay_->set_position(Position::Absolute);
    recording_overlay_->set_inset(0, Unit::Dp);
    recording_overlay_->set_align_items(AlignItems::Center);
    recording_overlay_->set_justify_content(JustifyContent::Center);
    recording_overlay_->set_opacity(0);

    // The dot is centred as a flex child of the overlay. The ring holder is absolutely centred, so
    // ring and dot overlap.
    recording_dot_ = context.create_element<Element>(recording_overlay_, 0u, "div", false);
    recording_dot_->set_width(kBindingDotSize, Unit::Dp);
    recording_dot_->set_height(kBindingDotSize, Unit::Dp);
    recording_dot_->set_border_radius(kBindingDotSize / 2, Unit::Dp);
    recording_dot_->set_background_color(kDanger, kThemeAlpha);

    recording_ring_holder_ = context.create_element<Element>(recording_overlay_, 0u, "div", false);
    center_absolutely(*recording_ring_holder_);
    recording_ring_holder_->set_width(kBindingRingSize, Unit::Dp);
    recording_ring_holder_->set_height(kBindingRingSize, Unit::Dp);
    recording_ring_ = context.create_element<Svg>(recording_ring_holder_, "icons/RecordBorder.svg");
    recording_ring_->set_width(kBindingRingSize, Unit::Dp);
    recording_ring_->set_height(kBindingRingSize, Unit::Dp);
    recording_ring_->set_image_color(kDanger, kThemeAlpha);

    // Sets the first face: the glyph, or the question icon for an unknown binding.
    set_binding(text);
}

BindingButton::~BindingButton() = default;

// Display picks between glyph and icon here, while set_recording works only on opacity, so the two
// settings never overwrite each other.
void BindingButton::set_binding(std::string_view text) {
    binding_text_ = text;
    const bool unknown = text == kBindingUnknownText;
    glyph_label_->set_text(unknown ? std::string_view{} : text);
    glyph_label_->set_display(unknown ? Display::None : Display::Block);
    question_icon_->set_display(unknown ? Display::Block : Display::None);
}

// Which of glyph and icon shows stays with their display, so ending a recording brings back
// exactly the face it hid.
void BindingButton::set_recording(bool recording) {
    recording_ = recording;
    glyph_label_->set_opacity(recording ? 0.0f : 1.0f);
    question_icon_->set_opacity(recording ? 0.0f : 1.0f);
    recording_overlay_->set_opacity(recording ? 1.0f : 0.0f);
    // Starting a recording queues the first update. The Update case queues the next one only while
    // recording_ holds, so stopping just lets the chain end.
    if (recording) queue_update();
}

void BindingButton::handle_event(const Event& event) {
    switch (event.type) {
        // Press handlers run before the recording state flips.
        case EventType::Click:
            if (!is_enabled()) return;
            for (const auto& handler : press_handlers_) handler();
            set_recording(!recording_);
            break;
        case EventType::Focus: {
            const bool focused = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", focused);
            // Gaining focus starts the pulse chain. Update re-queues only while "focus" is
            // enabled, so losing focus ends it.
            if (focused) queue_update();
            break;
        }
        case EventType::Hover:
            set_style_enabled("hover", std::get<EventHover>(event.payload).active && is_enabled());
            break;
        case EventType::Enable:
            show_pressable_enabled(std::get<EventEnable>(event.payload).active);
            break;
        case EventType::Update:
            if (recording_) {
                queue_update();
                // The dot's size follows the injected clock through recording_dot_scale.
                const float scale = recording_dot_scale(button_clock().now());
                recording_dot_->set_scale_2D(scale, scale);
            }
            if (is_style_enabled("focus")) {
                // From the first update on, the pulse replaces the focus text and border colours
                // the constructor set.
                const Color pulse = get_pulse_color(kBindingPulsePeriodMs);
                focus_style_.set_color(pulse);
                focus_style_.set_border_color(pulse);
                apply_styles();
                queue_update();
            }
            break;
        default:
            break;
    }
}

// Replaces the clock that every binding button uses for its recording dot.
void set_binding_button_clock(std::function<std::uint64_t()> clock) { button_clock().set(std::move(clock)); }

}  // namespace vexoui
