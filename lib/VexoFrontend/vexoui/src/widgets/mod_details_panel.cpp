// The mod details panel.

#include "vexoui/widgets/mod_details_panel.hpp"

#include <string>

#include "theme_colors.hpp"
#include "vexo/mod_management.hpp"
#include "vexoui/ui_context.hpp"
#include "vexoui/widgets/basic_elements.hpp"
#include "vexoui/widgets/containers.hpp"
#include "vexoui/widgets/toggle.hpp"

namespace vexoui {

namespace {

using namespace theme_index;

constexpr float kPanelPadding = 16.0f;

// Joins the names after a fixed prefix, for example {"A", "B"} gives "Authors: A, B". An empty
// list leaves just "Authors:".
std::string authors_text(const std::vector<std::string>& authors) {
    std::string text = "Authors:";
    for (std::size_t i = 0; i < authors.size(); ++i) {
        text += i == 0 ? " " : ", ";
        text += authors[i];
    }
    return text;
}

}  // namespace

ModDetailsPanel::ModDetailsPanel(ResourceId resource_id, Element* parent)
    : Element(resource_id, parent, 0, "div", false) {
    // The panel is a full-height column of header, scrolling body and footer, with flex grow and
    // shrink of 1 from a 200% basis.
    set_flex(1, 1, 200, Unit::Percent);
    set_height(100, Unit::Percent);
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_background_color(kBGOverlay, kThemeAlpha);

    const ContextId context = get_current_context();
    // With no grow or shrink the header keeps its natural height, so changes in panel height go to
    // the body.
    header_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart);
    header_->set_flex_grow(0);
    header_->set_flex_shrink(0);
    header_->set_flex_basis_auto();
    header_->set_padding(kPanelPadding, Unit::Dp);
    header_->set_gap(kPanelPadding, Unit::Dp);
    header_->set_background_color(kBGShadow, kThemeAlpha);
    header_->set_border_bottom_width(kThemeBorderWidth, Unit::Dp);
    header_->set_border_bottom_color(kBorderSoft, kThemeAlpha);

    thumbnail_frame_ = context.create_element<Container>(header_, FlexDirection::Column, JustifyContent::SpaceEvenly);
    // Flex 0 0 stops the 100 × 100 thumbnail from being squeezed by the growing title column.
    thumbnail_frame_->set_flex(0, 0);
    thumbnail_frame_->set_flex_basis_auto();
    // The empty source shows only the background until set_mod_details supplies one.
    thumbnail_ = context.create_element<Image>(thumbnail_frame_, "");
    thumbnail_->set_width(100, Unit::Dp);
    thumbnail_->set_height(100, Unit::Dp);
    thumbnail_->set_background_color(kBGOverlay, kThemeAlpha);

    title_column_ = context.create_element<Container>(header_, FlexDirection::Column, JustifyContent::SpaceEvenly);
    // The title column takes all header width the thumbnail leaves.
    title_column_->set_flex_grow(1);
    title_column_->set_flex_shrink(1);
    title_column_->set_flex_basis(100, Unit::Percent);
    title_column_->set_text_align(TextAlign::Left);
    name_label_ = context.create_element<Label>(title_column_, LabelStyle::Header);
    version_label_ = context.create_element<Label>(title_column_, LabelStyle::Large);

    // A vertical scroll container lets a long description scroll inside the panel instead of
    // pushing the footer down.
    body_ = context.create_element<ScrollContainer>(this, ScrollDirection::Vertical);
    body_->set_text_align(TextAlign::Left);
    body_->set_padding(kPanelPadding, Unit::Dp);
    authors_label_ = context.create_element<Label>(body_, LabelStyle::Large);
    authors_label_->set_margin_bottom(kPanelPadding, Unit::Dp);
    description_label_ = context.create_element<Label>(body_, LabelStyle::Large);

    footer_ = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::SpaceAround);
    footer_->make_nav_container(NavigationType::Horizontal);
    footer_->set_flex(0, 0);
    footer_->set_flex_basis_auto();
    footer_->set_padding(kPanelPadding, Unit::Dp);
    // This SpaceBetween replaces the SpaceAround given at creation and pushes the toggle row and
    // the Configure button to opposite ends.
    footer_->set_justify_content(JustifyContent::SpaceBetween);
    footer_->set_border_top_width(kThemeBorderWidth, Unit::Dp);
    footer_->set_border_top_color(kBorderSoft, kThemeAlpha);
    footer_->set_background_color(kBGShadow, kThemeAlpha);

    toggle_row_ = context.create_element<Container>(footer_, FlexDirection::Row, JustifyContent::FlexStart);
    toggle_row_->set_align_items(AlignItems::Center);
    toggle_row_->set_gap(kPanelPadding, Unit::Dp);
    enable_toggle_ = context.create_element<Toggle>(toggle_row_, 1u);
    // The handler is read when the toggle fires, so one assigned after construction still takes
    // effect. Nothing happens while it is unset.
    enable_toggle_->add_toggle_handler([this](bool on) {
        if (toggle_handler_) toggle_handler_(on);
    });
    reason_label_ = context.create_element<Label>(toggle_row_, "", LabelStyle::Small);
    // The reason label stays hidden unless set_mod_details is told the mod is blocked.
    reason_label_->set_color(kPrimary, kThemeAlpha);

    configure_button_ = context.create_element<Button>(footer_, "Configure", ButtonStyle::Secondary);
    // Presses are forwarded the same way, and only if configure_handler_ is set.
    configure_button_->add_press_handler([this] {
        if (configure_handler_) configure_handler_();
    });
}

ModDetailsPanel::~ModDetailsPanel() = default;

void ModDetailsPanel::set_mod_details(const vexo::mods::ModDetails& mod, std::string_view thumbnail_source,
                                      bool enabled, bool toggle_enabled, bool blocked, bool has_config,
                                      std::int32_t incompatibility_reason) {
    // The panel keeps its own copy of the details, and all labels are filled from that copy.
    details_ = mod;
    thumbnail_->set_src(thumbnail_source);
    name_label_->set_text(details_.display_name);
    version_label_->set_text(details_.version.to_string());
    authors_label_->set_text(authors_text(details_.authors));
    description_label_->set_text(details_.description);
    enable_toggle_->set_checked(enabled, false, false, false);
    enable_toggle_->set_enabled(toggle_enabled);
    // Configure can be pressed only for a mod that has a configuration.
    configure_button_->set_enabled(has_config);
    reason_label_->set_display(blocked ? Display::Block : Display::None);
    // A mod that is not blocked returns here, so its reason label keeps any earlier text but stays
    // hidden.
    if (!blocked) return;
    // A non-zero reason is turned into text by the mod library. Zero means the block comes from an
    // enabled mod depending on this one.
    if (incompatibility_reason != 0) {
        reason_label_->set_text(vexo::mods::incompatibility_reason_text(
            static_cast<vexo::mods::IncompatibilityReason>(incompatibility_reason)));
    } else {
        reason_label_->set_text("A currently enabled mod requires this mod");
    }
}

// Only disables the toggle; the next set_mod_details sets it again from `toggle_enabled`.
void ModDetailsPanel::disable_toggle() { enable_toggle_->set_enabled(false); }

}  // namespace vexoui
