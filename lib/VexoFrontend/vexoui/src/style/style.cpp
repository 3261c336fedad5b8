/*
 * Keeps one engine property per id for an element's style and turns frontend enums, units and
 * colours into engine properties; each setter replaces the previous value. Display setters
 * remember the last display that was not zero, so hide and unhide can put it back. Every display
 * value read or written goes through clamp_display. Transform setters keep at most one primitive
 * of each kind in the stored list: a new one replaces an existing one of its kind, or is appended.
 */
#include "vexoui/style.hpp"

#include "vexoui/element.hpp"

namespace vexoui {

using engine::Property;
using engine::PropertyId;

namespace {

// PropertyId::Invalid comes back only for a value outside the four enum cases.
PropertyId nav_property(NavDirection direction) {
    switch (direction) {
        case NavDirection::Up: return PropertyId::NavUp;
        case NavDirection::Right: return PropertyId::NavRight;
        case NavDirection::Down: return PropertyId::NavDown;
        case NavDirection::Left: return PropertyId::NavLeft;
    }
    return PropertyId::Invalid;
}

// A unit outside the three cases maps to the engine's Unknown unit.
engine::Unit engine_unit(Unit unit) {
    switch (unit) {
        case Unit::Px: return engine::Unit::Px;
        case Unit::Dp: return engine::Unit::Dp;
        case Unit::Percent: return engine::Unit::Percent;
    }
    return engine::Unit::Unknown;
}

// Displays past the last keyword read as block.
int clamp_display(int display) { return display >= 14 ? engine::kw::Block : display; }

}  // namespace

Style::Style(ResourceId resource_id) : resource_id_(resource_id) {}

// insert_or_assign overwrites any existing value for the id, so the last setter call wins.
void Style::set_property(PropertyId id, Property property) { properties_.insert_or_assign(id, std::move(property)); }

void Style::remove_property(PropertyId id) { properties_.erase(id); }

void Style::set_nav_auto(NavDirection direction) { set_property(nav_property(direction), Property::make_keyword(1)); }

void Style::set_nav_none(NavDirection direction) { set_property(nav_property(direction), Property::make_keyword(0)); }

// The target becomes "#" followed by the element's id, so it points at that element by id and not
// by pointer.
void Style::set_nav(NavDirection direction, const Element& target) {
    set_property(nav_property(direction), Property::make_string("#" + target.get_id()));
}

void Style::set_nav_manual(NavDirection direction, std::string target) {
    set_property(nav_property(direction), Property::make_string(std::move(target)));
}

void Style::set_length(PropertyId id, float value, Unit unit) {
    set_property(id, Property::make_length(value, engine_unit(unit)));
}

void Style::set_keyword(PropertyId id, int keyword) { set_property(id, Property::make_keyword(keyword)); }

void Style::set_colour(PropertyId id, Color color) {
    set_property(id, Property::make_colour({color.r, color.g, color.b, color.a}));
}

// The raw value is kept for restoring before clamping. A value of 0 does not replace the
// remembered display, so a later unhide does not bring back 0.
void Style::set_display(Display display) {
    const int value = static_cast<int>(display);
    set_keyword(PropertyId::Display, clamp_display(value));
    if (value != 0) display_to_restore_ = value;
}

// No stored display reads as block. A stored value that is not a keyword reads as hidden.
int Style::get_display() const {
    const auto found = properties_.find(PropertyId::Display);
    if (found == properties_.end()) return engine::kw::Block;
    if (found->second.unit != engine::Unit::Keyword) return engine::kw::DisplayNone;
    return clamp_display(found->second.keyword);
}

// A style that is already hidden, or holds a value that is not a keyword, is left alone, so the
// remembered display is not overwritten with none. With no display set, block is remembered.
void Style::hide() {
    const auto found = properties_.find(PropertyId::Display);
    int current = engine::kw::Block;
    if (found != properties_.end()) {
        if (found->second.unit != engine::Unit::Keyword || found->second.keyword == engine::kw::DisplayNone) return;
        current = clamp_display(found->second.keyword);
    }
    display_to_restore_ = current;
    set_keyword(PropertyId::Display, engine::kw::DisplayNone);
}

// This goes through set_display, so the restored value is clamped and remembered again.
void Style::unhide() { set_display(static_cast<Display>(display_to_restore_)); }

void Style::set_typography(int preset_index) {
    const TypographyPreset& preset = typography_preset(preset_index);
    set_length(PropertyId::FontSize, preset.size, Unit::Dp);
    set_length(PropertyId::LetterSpacing, preset.letter_spacing, Unit::Dp);
    set_length(PropertyId::LineHeight, preset.line_height, Unit::Dp);
    // Only the low 16 bits of the preset weight become the font-weight keyword.
    set_keyword(PropertyId::FontWeight, static_cast<int>(preset.weight & 0xFFFFu));
    set_font_style(static_cast<FontStyle>(preset.style));
}

// Returns the stored shared transform, or null when none is set or the property holds another kind
// of value.
std::shared_ptr<const engine::Transform> Style::make_transform() const {
    const auto found = properties_.find(PropertyId::Transform);
    if (found == properties_.end() || found->second.unit != engine::Unit::Transform) return nullptr;
    return found->second.transform;
}

// Primitives keep their order. For example, with [Translate, Rotate], adding Scale gives
// [Translate, Rotate, Scale], while a new Translate replaces the first entry in place.
void Style::set_transform(const engine::TransformPrimitive& primitive) {
    engine::Transform combined;
    bool replaced = false;
    if (const auto current = make_transform()) {
        for (const engine::TransformPrimitive& existing : *current) {
            if (existing.kind == primitive.kind) {
                combined.push_back(primitive);
                replaced = true;
            } else {
                combined.push_back(existing);
            }
        }
    }
    if (!replaced) combined.push_back(primitive);
    set_property(PropertyId::Transform, Property::make_transform(std::move(combined)));
}

void Style::set_translate_2D(float x, float y, Unit unit) {
    set_transform({engine::TransformPrimitive::Kind::Translate, x, y, engine_unit(unit)});
}

void Style::set_scale_2D(float x, float y) {
    set_transform({engine::TransformPrimitive::Kind::Scale, x, y, engine::Unit::Number});
}

void Style::set_rotate(float degrees) {
    // Rotation uses only the first value; the second is fixed at 0 and the unit is a plain number.
    set_transform({engine::TransformPrimitive::Kind::Rotate, degrees, 0, engine::Unit::Number});
}

}  // namespace vexoui
