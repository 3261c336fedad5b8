/*
 * Converts one cascaded property into the matching field of ComputedValues. to_length maps each
 * unit to a Length: dp is multiplied by the dp ratio, a percentage is kept for layout to resolve,
 * and a keyword becomes a zero length whose kind each field chooses. Width, height, insets,
 * margins and flex-basis use Auto, min sizes, padding and gaps use Px, and max sizes use None.
 * Font-size and line-height are turned into pixels here. A percentage line-height reads
 * v.font_size, so FontSize has to be applied before LineHeight for it to use this element's size.
 */
#include "vexoui/engine/computed.hpp"

namespace vexoui::engine {

namespace {

using P = PropertyId;

// A keyword gives a zero length of the given kind, so "width: auto" becomes {0, Auto}. Units not
// listed here are taken as pixels.
Length to_length(const Property& p, float dp_ratio, Length::Kind keyword_kind) {
    switch (p.unit) {
        case Unit::Keyword: return {0, keyword_kind};
        case Unit::Dp: return {p.number * dp_ratio, Length::Kind::Px};
        case Unit::Percent: return {p.number, Length::Kind::Percent};
        default: return {p.number, Length::Kind::Px};
    }
}

// A percentage is taken of percent_of: 50% of 16 gives 8. A keyword gives 0 because this passes Px
// as the keyword kind.
float to_pixels(const Property& p, float dp_ratio, float percent_of) {
    auto length = to_length(p, dp_ratio, Length::Kind::Px);
    return length.kind == Length::Kind::Percent ? length.value * percent_of / 100.f : length.value;
}

// Relies on each group of four ids being consecutive in top, right, bottom, left order (or corner
// order for radii). For example, Bottom minus Top gives 2.
int side_index(P id, P first) { return static_cast<int>(id) - static_cast<int>(first); }

}  // namespace

void apply_property(ComputedValues& v, PropertyId id, const Property& p, float parent_font_size, float dp_ratio) {
    auto length = [&](Length::Kind keyword_kind = Length::Kind::Auto) { return to_length(p, dp_ratio, keyword_kind); };
    // Border widths, radii and letter spacing accept no keywords and no percentages. Both become
    // 0, because percentages are resolved against 0.
    auto pixels = [&] { return p.unit == Unit::Keyword ? 0.f : to_pixels(p, dp_ratio, 0); };
    // Values that are not keywords read as keyword 0.
    int keyword = p.unit == Unit::Keyword ? p.keyword : 0;
    switch (id) {
        case P::Display: v.display = keyword; break;
        case P::Position: v.position = keyword; break;
        case P::Visibility: v.visibility = keyword; break;
        case P::BoxSizing: v.box_sizing = keyword; break;
        case P::Top: case P::Right: case P::Bottom: case P::Left: v.inset[side_index(id, P::Top)] = length(); break;
        case P::Width: v.width = length(); break;
        case P::Height: v.height = length(); break;
        // A keyword min size gives a 0px minimum, while a keyword max size gives the None kind.
        case P::MinWidth: v.min_width = length(Length::Kind::Px); break;
        case P::MinHeight: v.min_height = length(Length::Kind::Px); break;
        case P::MaxWidth: v.max_width = length(Length::Kind::None); break;
        case P::MaxHeight: v.max_height = length(Length::Kind::None); break;
        case P::PaddingTop: case P::PaddingRight: case P::PaddingBottom: case P::PaddingLeft:
            v.padding[side_index(id, P::PaddingTop)] = length(Length::Kind::Px);
            break;
        case P::MarginTop: case P::MarginRight: case P::MarginBottom: case P::MarginLeft:
            v.margin[side_index(id, P::MarginTop)] = length();
            break;
        case P::BorderTopWidth: case P::BorderRightWidth: case P::BorderBottomWidth: case P::BorderLeftWidth:
            v.border_width[side_index(id, P::BorderTopWidth)] = pixels();
            break;
        case P::BorderTopLeftRadius: case P::BorderTopRightRadius: case P::BorderBottomRightRadius:
        case P::BorderBottomLeftRadius:
            v.border_radius[side_index(id, P::BorderTopLeftRadius)] = pixels();
            break;
        case P::BorderTopColor: case P::BorderRightColor: case P::BorderBottomColor: case P::BorderLeftColor:
            v.border_colour[side_index(id, P::BorderTopColor)] = p.colour;
            break;
        case P::BackgroundColor: v.background = p.colour; break;
        case P::Color: v.colour = p.colour; break;
        case P::ImageColor: v.image_colour = p.colour; break;
        // Opacity is stored without clamping.
        case P::Opacity: v.opacity = p.number; break;
        case P::Cursor: v.cursor = p.text; break;
        case P::FlexDirection: v.flex_direction = keyword; break;
        case P::JustifyContent: v.justify_content = keyword; break;
        case P::AlignItems: v.align_items = keyword; break;
        case P::FlexGrow: v.flex_grow = p.number; break;
        case P::FlexShrink: v.flex_shrink = p.number; break;
        case P::FlexBasis: v.flex_basis = length(); break;
        case P::RowGap: v.row_gap = length(Length::Kind::Px); break;
        case P::ColumnGap: v.column_gap = length(Length::Kind::Px); break;
        case P::OverflowX: v.overflow_x = keyword; break;
        case P::OverflowY: v.overflow_y = keyword; break;
        case P::FontFamily: v.font_family = p.text; break;
        // A percentage font-size is taken of the parent's size: 150% of 16 gives 24.
        case P::FontSize: v.font_size = to_pixels(p, dp_ratio, parent_font_size); break;
        case P::FontStyle: v.font_style = keyword; break;
        case P::FontWeight: v.font_weight = keyword; break;
        case P::LetterSpacing: v.letter_spacing = pixels(); break;
        // A percentage line-height is taken of this element's font-size as it stands at this
        // point.
        case P::LineHeight: v.line_height = to_pixels(p, dp_ratio, v.font_size); break;
        case P::TextAlign: v.text_align = keyword; break;
        case P::WhiteSpace: v.white_space = keyword; break;
        case P::TextTransform: v.text_transform = keyword; break;
        case P::Drag: v.drag = keyword; break;
        case P::TabIndex: v.tab_index = keyword; break;
        case P::Focus: v.focus = keyword; break;
        case P::PointerEvents: v.pointer_events = keyword; break;
        case P::NavUp: case P::NavRight: case P::NavDown: case P::NavLeft:
            // The whole Property is stored, so its unit and text are kept for navigation to
            // interpret later.
            v.nav[side_index(id, P::NavUp)] = p;
            break;
        // Any value that is not a transform, such as a keyword, clears the transform.
        case P::Transform: v.transform = p.unit == Unit::Transform ? p.transform : nullptr; break;
        default: break;
    }
}

}  // namespace vexoui::engine
