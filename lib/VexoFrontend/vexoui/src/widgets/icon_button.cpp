// Round icon buttons.

#include "vexoui/widgets/icon_button.hpp"

#include "pressable_looks.hpp"
#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// These are the four event types handle_event acts on.
constexpr std::uint32_t kIconButtonEvents = event_mask_bit(EventType::Click) | event_mask_bit(EventType::Focus) |
                                            event_mask_bit(EventType::Hover) | event_mask_bit(EventType::Enable);

// The resting border and background alphas, then the ones set_style writes into both the hover and
// focus styles.
struct IconButtonAlphas {
    int base_border, base_background, active_border, active_background;
};

}  // namespace

// Maps the supported button sizes to icon widths: 20 gives 16, 32 gives 24 and 72 gives 40. Any
// other size gets 32.
float IconButton::icon_size_for(std::int32_t size) {
    switch (size) {
        case 20: return 16;
        case 32: return 24;
        case 72: return 40;
        default: return 32;
    }
}

IconButton::IconButton(ResourceId resource_id, Element* parent, std::string_view svg_file, ButtonStyle style,
                       std::int32_t size)
    : Element(resource_id, parent, kIconButtonEvents, "button", false),
      style_(style),
      size_(size),
      hover_style_(ResourceId{}),
      focus_style_(ResourceId{}),
      disabled_style_(ResourceId{}),
      hover_disabled_style_(ResourceId{}) {
    enable_focus();
    // The border lies inside the given size.
    const float inner = static_cast<float>(size) - 2 * kThemeBorderWidth;
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::Center);
    // Width and height are each pinned at min, preferred and max, so flex layout can neither
    // stretch nor squeeze the button.
    set_width(inner, Unit::Dp);
    set_min_width(inner, Unit::Dp);
    set_max_width(inner, Unit::Dp);
    set_height(inner, Unit::Dp);
    set_min_height(inner, Unit::Dp);
    set_max_height(inner, Unit::Dp);
    set_border_width(kThemeBorderWidth, Unit::Dp);
    // Half the inner size as the radius turns the square into a circle.
    set_border_radius(inner * 0.5f, Unit::Dp);
    set_round_pressable_looks(*this, hover_style_, focus_style_, disabled_style_, hover_disabled_style_);

    const ContextId context = get_current_context();
    // The `true` selects the focus ring's wide gap, so it sits further from the button edge.
    FocusBorder* ring = context.create_element<FocusBorder>(this, true);
    ring->set_border_radius(static_cast<float>(size) + 4 * kThemeBorderWidth, Unit::Dp);
    icon_ = context.create_element<Svg>(this, svg_file);
    // The icon starts dim and brightens only while the button is hovered or focused.
    icon_->set_width(icon_size_for(size), Unit::Dp);
    icon_->set_color(kTextDim, kThemeAlpha);

    // Later registrations win where two apply, so hover-and-disabled overrides both of its parts.
    add_style(hover_style_, "hover");
    add_style(focus_style_, "focus");
    add_style(disabled_style_, "disabled");
    add_style(hover_disabled_style_, {"hover", "disabled"});
    // This must come after the state styles are created and registered, because set_style writes
    // colours into hover_style_ and focus_style_.
    set_style(style);
}

IconButton::~IconButton() = default;

void IconButton::set_style(ButtonStyle style) {
    style_ = style;
    // -1 remains only for a ButtonStyle value not listed below. Such a value leaves all colours as
    // they are, though the styles are still reapplied.
    int family = -1;
    switch (style) {
        case ButtonStyle::Primary: family = kPrimary; break;
        case ButtonStyle::Secondary: family = kSecondary; break;
        case ButtonStyle::Tertiary:
        case ButtonStyle::Basic: family = kElevated; break;
        case ButtonStyle::Success: family = kSuccess; break;
        case ButtonStyle::Warning: family = kWarning; break;
        case ButtonStyle::Danger: family = kDanger; break;
    }
    if (family >= 0) {
        // The elevated kinds take their alphas from the theme's elevated entries.
        const int elevated = theme_color(kElevated).a;
        // Primary, Secondary, Success, Warning and Danger keep these fixed alphas. Tertiary reads
        // four from consecutive elevated theme entries. Basic is fully transparent at rest and
        // takes the elevated alpha when active.
        IconButtonAlphas alphas{204, 13, 255, 77};
        if (style == ButtonStyle::Tertiary)
            alphas = {theme_color(kElevated + 2).a, theme_color(kElevated + 1).a, theme_color(kElevated + 3).a, elevated};
        if (style == ButtonStyle::Basic) alphas = {0, 0, elevated, elevated};
        set_border_color(family, alphas.base_border);
        set_background_color(family, alphas.base_background);
        // Hover and focus share one active look. The disabled styles are left as
        // set_round_pressable_looks made them.
        for (Style* state : {&hover_style_, &focus_style_}) {
            state->set_border_color(family, alphas.active_border);
            state->set_background_color(family, alphas.active_background);
        }
    }
    apply_styles();
}

void IconButton::handle_event(const Event& event) {
    switch (event.type) {
        case EventType::Click:
            // Clicks on a disabled button are dropped. Otherwise every press handler runs, in the
            // order they were added.
            if (!is_enabled()) return;
            for (const auto& handler : press_handlers_) handler();
            break;
        case EventType::Focus: {
            const bool active = std::get<EventFocus>(event.payload).active;
            set_style_enabled("focus", active);
            icon_->set_color(active ? kText : kTextDim, kThemeAlpha);
            break;
        }
        case EventType::Hover: {
            // The `is_enabled` check keeps a disabled button from brightening under the pointer.
            const bool hovered = std::get<EventHover>(event.payload).active && is_enabled();
            set_style_enabled("hover", hovered);
            icon_->set_color(hovered ? kText : kTextDim, kThemeAlpha);
            break;
        }
        case EventType::Enable:
            // After any enable change the icon returns to dim, whatever the hover or focus state.
            show_pressable_enabled(std::get<EventEnable>(event.payload).active);
            icon_->set_color(kTextDim, kThemeAlpha);
            break;
        default: break;
    }
}

}  // namespace vexoui
