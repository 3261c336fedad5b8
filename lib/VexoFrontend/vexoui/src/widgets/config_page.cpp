// Settings page frames: header and footer bars, the two-column body and the page around them.

#include "vexoui/widgets/config_page.hpp"

#include "theme_colors.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/containers.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

// Space inside each header or footer bar, between the items of one bar half, and inside each body
// column.
constexpr float kBarPadding = 20.0f;
constexpr float kBarGap = 8.0f;
constexpr float kColumnPadding = 16.0f;

// Builds one half of a header or footer bar. It is a row sized to its content, with items centred
// across it, set 8 dp apart and reached by left/right navigation. FlexStart packs the left half's
// items from its start and FlexEnd packs the right half's items toward its end.
Container* make_bar_part(ContextId context, Element* bar, JustifyContent justify) {
    Container* part = context.create_element<Container>(bar, FlexDirection::Row, justify, 0u);
    part->set_align_items(AlignItems::Center);
    part->set_width_auto();
    part->set_height_auto();
    part->set_flex_basis_auto();
    part->set_gap(kBarGap, Unit::Dp);
    part->make_nav_container(NavigationType::Horizontal);
    return part;
}

// Every column grows and shrinks by 1 from a 100% basis, so the two columns a ConfigBody creates
// share its width equally.
Element* make_column(ContextId context, Element* body) {
    Element* column = context.create_element<Element>(body, 0u, "div", false);
    column->set_flex(1, 1, 100, Unit::Percent);
    column->set_width_auto();
    column->set_height_auto();
    column->set_padding(kColumnPadding, Unit::Dp);
    return column;
}

// Only the two lower corners change; a radius of 0 squares them again.
void set_bottom_radius(Element& element, float radius) {
    element.set_border_bottom_left_radius(radius, Unit::Dp);
    element.set_border_bottom_right_radius(radius, Unit::Dp);
}

}  // namespace

// `top` chooses which edge carries the divider line. A header gets a bottom border. A footer gets
// a top border and rounded bottom corners, because when shown it forms the page's lower edge.
ConfigHeaderFooter::ConfigHeaderFooter(ResourceId resource_id, Element* parent, bool top)
    : Element(resource_id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_direction(FlexDirection::Row);
    set_align_items(AlignItems::Center);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height_auto();
    make_nav_container(NavigationType::Horizontal);
    set_padding(kBarPadding, Unit::Dp);
    set_background_color(kBGShadow, kThemeAlpha);
    if (top) {
        set_border_bottom_width(kThemeBorderWidth, Unit::Dp);
        set_border_bottom_color(kBorderSoft, kThemeAlpha);
    } else {
        set_border_top_width(kThemeBorderWidth, Unit::Dp);
        set_border_top_color(kBorderSoft, kThemeAlpha);
        // This radius matches the page's own, so the outline keeps its shape when
        // ConfigPage::show_footer squares the page's corners.
        set_bottom_radius(*this, ConfigPage::kCornerRadius);
    }
    // The halves are created through whichever context is current while this constructor runs.
    const ContextId context = get_current_context();
    // The bar's SpaceBetween pushes these two halves to opposite ends, so callers add items to
    // `left` or `right` instead of to the bar itself.
    left = make_bar_part(context, this, JustifyContent::FlexStart);
    right = make_bar_part(context, this, JustifyContent::FlexEnd);
}

ConfigHeaderFooter::~ConfigHeaderFooter() = default;

// Grow and shrink of 1 let the body take whatever height the page has left beside its header and
// footer.
ConfigBody::ConfigBody(ResourceId resource_id, Element* parent) : Element(resource_id, parent, 0, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex_grow(1);
    set_flex_shrink(1);
    set_flex_basis_auto();
    set_flex_direction(FlexDirection::Row);
    set_width(100, Unit::Percent);
    const ContextId context = get_current_context();
    left = make_column(context, this);
    right = make_column(context, this);
}

ConfigBody::~ConfigBody() = default;

// Header, body and footer are always created, but the header and footer start hidden, so a new
// page shows only its body.
ConfigPage::ConfigPage(ResourceId resource_id, Element* parent, std::uint32_t event_mask)
    : Element(resource_id, parent, event_mask, "div", false) {
    set_display(Display::Flex);
    set_position(Position::Relative);
    set_flex(1, 1, 100, Unit::Percent);
    set_flex_direction(FlexDirection::Column);
    set_justify_content(JustifyContent::SpaceBetween);
    set_width(100, Unit::Percent);
    set_height(100, Unit::Percent);
    // While the footer is hidden the page's own edge is the bottom, so the page rounds it.
    // show_footer and hide_footer move this rounding between the page and the footer.
    set_bottom_radius(*this, kCornerRadius);
    const ContextId context = get_current_context();
    header = context.create_element<ConfigHeaderFooter>(this, true);
    header->set_display(Display::None);
    body = context.create_element<ConfigBody>(this);
    footer = context.create_element<ConfigHeaderFooter>(this, false);
    footer->set_display(Display::None);
}

ConfigPage::~ConfigPage() = default;

// The bar is returned so the caller can fill its left and right halves. The corners are not
// touched because the header is at the top.
ConfigHeaderFooter* ConfigPage::show_header() {
    header->set_display(Display::Flex);
    return header;
}

void ConfigPage::hide_header() { header->set_display(Display::None); }

// The footer already carries the rounded corners, so the page's own bottom corners are squared to
// 0. Otherwise they would round the page behind it.
ConfigHeaderFooter* ConfigPage::show_footer() {
    footer->set_display(Display::Flex);
    set_bottom_radius(*this, 0);
    return footer;
}

// With the footer gone, the page takes back the rounded bottom corners.
void ConfigPage::hide_footer() {
    footer->set_display(Display::None);
    set_bottom_radius(*this, kCornerRadius);
}

}  // namespace vexoui
