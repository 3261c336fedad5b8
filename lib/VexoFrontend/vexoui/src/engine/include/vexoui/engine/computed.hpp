#pragma once
// Computed values: the cascade's result for one element, with dp turned into pixels and inheritance done.

#include <memory>
#include <string>

#include "vexoui/engine/property.hpp"

namespace vexoui::engine {

struct Length {
    enum class Kind : std::uint8_t { Px, Percent, Auto, None };
    float value = 0;
    Kind kind = Kind::Px;
    bool is_auto() const { return kind == Kind::Auto; }
    // Pixels against a reference size for percentages; nullopt for auto, none, or a percentage of nothing.
    std::optional<float> resolve(std::optional<float> reference) const {
        if (kind == Kind::Px) return value;
        if (kind == Kind::Percent && reference) return value * *reference / 100.f;
        return std::nullopt;
    }
};

struct Edges {
    float top = 0, right = 0, bottom = 0, left = 0;
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

struct ComputedValues {
    int display = kw::Inline;
    int position = kw::Static;
    int visibility = kw::Visible;
    int box_sizing = kw::ContentBox;
    Length inset[4] = {{0, Length::Kind::Auto}, {0, Length::Kind::Auto}, {0, Length::Kind::Auto},
                       {0, Length::Kind::Auto}};  // top, right, bottom, left
    Length width{0, Length::Kind::Auto}, height{0, Length::Kind::Auto};
    Length min_width, min_height;
    Length max_width{0, Length::Kind::None}, max_height{0, Length::Kind::None};
    Length padding[4], margin[4];  // top, right, bottom, left
    float border_width[4] = {};
    float border_radius[4] = {};   // top-left, top-right, bottom-right, bottom-left
    Colour border_colour[4] = {};  // top, right, bottom, left
    Colour background{0, 0, 0, 0};
    Colour colour{255, 255, 255, 255};
    Colour image_colour{255, 255, 255, 255};
    float opacity = 1;
    std::string cursor;
    int flex_direction = kw::Row;
    int justify_content = kw::JustifyFlexStart;
    int align_items = kw::AlignStretch;
    float flex_grow = 0, flex_shrink = 1;
    Length flex_basis{0, Length::Kind::Auto};
    Length row_gap, column_gap;
    int overflow_x = kw::OverflowVisible, overflow_y = kw::OverflowVisible;
    std::string font_family;
    float font_size = 16;
    int font_style = kw::FontNormal;
    int font_weight = 400;
    float letter_spacing = 0;
    float line_height = 0;  // 0: the measurer's own line height
    int text_align = kw::AlignLeft;
    int white_space = kw::Normal;
    int text_transform = kw::TransformNone;
    int drag = kw::DragNone;
    int tab_index = kw::None;
    int focus = kw::Auto;
    int pointer_events = kw::Auto;
    Property nav[4] = {Property::make_keyword(kw::None), Property::make_keyword(kw::None),
                       Property::make_keyword(kw::None), Property::make_keyword(kw::None)};  // up, right, down, left
    std::shared_ptr<const Transform> transform;

    bool is_positioned() const { return position != kw::Static; }
    bool is_out_of_flow() const { return position == kw::Absolute || position == kw::Fixed; }
    bool clips() const { return overflow_x != kw::OverflowVisible || overflow_y != kw::OverflowVisible; }
};

// Applies one cascaded value. Percent font sizes need the parent's size; dp lengths the context's ratio.
void apply_property(ComputedValues& values, PropertyId id, const Property& property, float parent_font_size,
                    float dp_ratio);

}  // namespace vexoui::engine
