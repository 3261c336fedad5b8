// Pill buttons.

#include "vexoui/widgets/pill_button.hpp"

#include "pressable_looks.hpp"
#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// The mask admits click, focus, hover and enable events, the four cases handle_event acts on.
constexpr std::uint32_t kPillEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                      event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);
constexpr float kPillLabelGap = 8.0f;

// Horizontal padding per pill size, matched exactly: 32 gives 6 dp, 20 gives 2 dp, and any other
// size, such as 48, gives 16 dp.
float pill_padding(std::int32_t size) {
    if (size == 32) return 6;
    if (size == 20) return 2;
    return 16;
}

// Icon height per pill size; an unlisted size such as 48 falls to the 32 dp default.
float pill_icon_height(std::int32_t size) {
    switch (size) {
        case 20: return 16;
        case 72: return 40;
        case 32: return 12;
        default: return 32;
    }
}

}  // namespace

PillButton::PillButton(ResourceId resource_id, Element* parent, const std::string& text, const std::string& icon_path,
                       ButtonStyle style, std::int32_t size)
    : Element(resource_id, parent, kPillEvents, "button", false),
      style_(style),
      size_(size),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      hover_disabled_style_(ResourceId{}) {
    enable_focus();
    set_display(Display::Flex);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);

    // The border lies inside the given height.
    const float inner = static_cast<float>(size) - 2 * kThemeBorderWidth;
    // Height, min and max height are all the inner size, so the height is fixed; width is auto but
    // never below that height, so an icon-only pill is at least a circle once the radius is half
    // the inner size.
    set_min_width(inner, Unit::Dp);
    set_width_auto();
    set_padding_right(pill_padding(size), Unit::Dp);
    set_padding_left(pill_padding(size), Unit::Dp);
    set_height(inner, Unit::Dp);
    set_min_height(inner, Unit::Dp);
    set_max_height(inner, Unit::Dp);
    set_border_width(kThemeBorderWidth, Unit::Dp);
    set_border_radius(inner / 2, Unit::Dp);
    // The shared looks write the base style of this element and the four state style objects,
    // which set_style attaches below.
    set_round_pressable_looks(*this, hover_style_, focus_style_, disabled_style_, hover_disabled_style_);

    const ContextId context = get_current_context();
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    // The ring's radius is the pill's half height plus four border widths.
    ring->set_border_radius(inner / 2 + 4 * kThemeBorderWidth, Unit::Dp);
    if (!icon_path.empty()) {
        icon_ = context.create_element<Svg>(this, icon_path);
        icon_->set_height(pill_icon_height(size), Unit::Dp);
        icon_->set_image_color(kTextDim, kThemeAlpha);
    }
    if (!text.empty()) {
        label_ = context.create_element<Label>(this, text, LabelStyle::Large);
        // The gap only separates an icon from a label; a label-only pill gets no left margin.
        if (icon_ != nullptr) label_->set_margin_left(kPillLabelGap, Unit::Dp);
    }
    // Calling set_style last applies the colours and attaches the state styles after all looks are
    // set.
    set_style(style);
}

PillButton::~PillButton() = default;

// May be called again after construction; only the first call attaches the state styles, later
// calls recolour them.
void PillButton::set_style(ButtonStyle style) {
    style_ = style;
    apply_style_colors();
    // The states are attached once; later kinds only recolour the same style objects.
    if (!states_registered_) {
        add_style(hover_style_, "hover");
        add_style(focus_style_, "focus");
        add_style(disabled_style_, "disabled");
        // This style applies only while hover and disabled hold together.
        add_style(hover_disabled_style_, {"hover", "disabled"});
        states_registered_ = true;
    }
    // Applied after the colours change so the new kind shows at once.
    apply_styles();
}

// Maps the kind to a theme colour; Basic uses the text colour with alpha 0 on the base border and
// background, and a hover and focus border alpha of 77 instead of 255.
void PillButton::apply_style_colors() {
    int colour = -1;
    bool borderless = false;
    switch (style_) {
        case ButtonStyle::Primary: colour = kPrimary; break;
        case ButtonStyle::Secondary: colour = kSecondary; break;
        case ButtonStyle::Tertiary: colour = kText; break;
        case ButtonStyle::Success: colour = kSuccess; break;
        case ButtonStyle::Warning: colour = kWarning; break;
        case ButtonStyle::Danger: colour = kDanger; break;
        case ButtonStyle::Basic:
            colour = kText;
            borderless = true;
            break;
    }
    // The colour stays -1 only for a kind no case names; then nothing is recoloured.
    if (colour < 0) return;
    set_border_color(colour, borderless ? 0 : 204);
    set_background_color(colour, borderless ? 0 : 13);
    // Hover and focus get the same colours.
    for (Style* state : {&hover_style_, &focus_style_}) {
        state->set_border_color(colour, borderless ? 77 : 255);
        state->set_background_color(colour, 77);
    }
}

void PillButton::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            // A disabled pill ignores clicks; otherwise every press handler runs, in the order
            // added.
            if (!is_enabled()) return;
            for (const auto& handler : press_handlers_) handler();
            break;
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", active);
            // Focus and hover both set the icon colour, so whichever event came last decides it.
            if (icon_ != nullptr) icon_->set_image_color(active ? kText : kTextDim, kThemeAlpha);
            break;
        }
        case EventType::Hover: {
            // Hovering a disabled pill counts as not hovered, so neither the style nor the icon
            // brightens.
            const bool hovered = std::get<EventHover>(event.payload).active && is_enabled();
            set_style_enabled("hover", hovered);
            if (icon_ != nullptr) icon_->set_image_color(hovered ? kText : kTextDim, kThemeAlpha);
            break;
        }
        case EventType::Enable:
            show_pressable_enabled(std::get<EventEnable>(event.payload).active);
            // Both enabling and disabling reset the icon to the dim colour.
            if (icon_ != nullptr) icon_->set_image_color(kTextDim, kThemeAlpha);
            break;
        default: break;
    }
}

}  // namespace vexoui
