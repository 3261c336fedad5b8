// Elements: enabled state, text, attributes, input values, focus and geometry.

#include "vexoui/element.hpp"

#include <cstdint>
#include <stdexcept>

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/element_factory.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

// Each character is escaped on its own. For example, "a<b" followed by a newline becomes
// "a&lt;b<br/>".
std::string escape_text(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\n': escaped += "<br/>"; break;
            case '"': escaped += "&quot;"; break;
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// Propagation is rerun with the stored parent flag, so the element's own flag combines with
// whatever its parent imposes.
void Element::set_enabled(bool enabled) {
    enabled_ = enabled;
    propagate_enabled(disabled_by_parent_);
}

// An element is effectively disabled when its parent is disabled or its own flag is off. When that
// effective state does not change, the walk stops, so the subtree below is not visited again.
void Element::propagate_enabled(bool parent_disabled) {
    disabled_by_parent_ = parent_disabled;
    const bool disabled = parent_disabled || !enabled_;
    if (disabled == disabled_) return;
    disabled_ = disabled;
    if (disabled) {
        rml_element_->set_attribute("disabled", "true");
    } else {
        rml_element_->remove_attribute("disabled");
    }
    // The Enable event goes out only when its bit is in the mask, and it carries the new enabled
    // value.
    if ((event_mask_ & (1u << static_cast<std::uint32_t>(EventType::Enable))) != 0)
        dispatch_event({EventType::Enable, EventEnable{!disabled}});
    for (Element* child : children_) child->propagate_enabled(disabled);
}

void Element::set_text(std::string_view text) {
    // Text is ignored for elements that do not accept text. For the others it is escaped and
    // queued with the context rather than set at once.
    if (accepts_text_) get_current_context().queue_set_text(*this, escape_text(text));
}

void Element::set_text_unescaped(std::string text) {
    if (accepts_text_) get_current_context().queue_set_text(*this, std::move(text));
}

void Element::set_attribute(std::string_view name, std::string_view value) { rml_element_->set_attribute(name, value); }

void Element::set_src(std::string_view source) { set_attribute("src", source); }

// An element without a value attribute yields an empty string.
std::string Element::get_input_text() const { return rml_element_->get_attribute("value").value_or(""); }

void Element::set_input_text(std::string_view text) { set_attribute("value", text); }

// The base element has no value, so the u32 and float getters both return 0 for it.
ElementValue Element::get_input_value() const { return std::monostate{}; }

void Element::set_input_value(const ElementValue&) {}

namespace {

// Toward zero for values in range; beyond it the nearest end of the range, and 0 for NaN, since a
// plain conversion of those is undefined.
std::uint32_t saturate_to_u32(double value) {
    // NaN and values of zero or below give 0. For example, 3.9 gives 3 and 5e9 gives UINT32_MAX.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967296.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::uint32_t Element::get_input_value_u32() const {
    const ElementValue value = get_input_value();
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return *number;
    if (const auto* single = std::get_if<float>(&value)) return saturate_to_u32(*single);
    if (const auto* wide = std::get_if<double>(&value)) return saturate_to_u32(*wide);
    return 0;
}

float Element::get_input_value_float() const {
    const ElementValue value = get_input_value();
    if (const auto* number = std::get_if<std::uint32_t>(&value)) return static_cast<float>(*number);
    if (const auto* single = std::get_if<float>(&value)) return *single;
    if (const auto* wide = std::get_if<double>(&value)) return static_cast<float>(*wide);
    return 0;
}

bool Element::is_pseudo_class_set(std::string_view name) const { return rml_element_->is_pseudo_class_set(name); }

void Element::set_select_value(std::string_view value) {
    if (rml_element_->tag() == "select") engine::set_select_value(*rml_element_, value);
}

// Returns a wrapper with resource id 0 that does not own the child engine element, and throws when
// no child has the tag.
Element Element::find_child_by_tag(std::string_view tag) const {
    engine::Element* child = rml_element_->find_child_by_tag(tag);
    if (child == nullptr) throw std::runtime_error("Select element has no child with the specified tag name");
    return Element(ResourceId{0}, child);
}

// Returns false when the engine element has no owner document, or when its context refuses the
// focus.
bool Element::focus() {
    engine::Document* document = rml_element_->owner_document();
    return document != nullptr && document->context().focus(rml_element_);
}

// Sets an automatic tab index, focusability and automatic navigation in all four directions.
void Element::enable_focus() {
    set_tab_index_auto();
    set_focusable(true);
    for (NavDirection direction : {NavDirection::Up, NavDirection::Down, NavDirection::Left, NavDirection::Right})
        set_nav_auto(direction);
}

void Element::scroll_into_view(bool smooth) {
    engine::Document* document = rml_element_ != nullptr ? rml_element_->owner_document() : nullptr;
    if (document == nullptr) return;
    document->context().scroll_into_view(*rml_element_,
                                         smooth ? engine::ScrollBehavior::Smooth : engine::ScrollBehavior::Instant);
}

float Element::get_absolute_left() const { return rml_element_->absolute_left(); }
float Element::get_absolute_top() const { return rml_element_->absolute_top(); }
float Element::get_offset_top() const { return rml_element_->offset_top(); }
float Element::get_scroll_top() const { return rml_element_->scroll_top(); }
float Element::get_client_width() const { return rml_element_->client_width(); }
float Element::get_client_height() const { return rml_element_->client_height(); }

// The update is queued by resource id with the current context.
void Element::queue_update() { get_current_context().queue_element_update(resource_id()); }

void Element::add_mod_callback(ContextId context, std::uint32_t function, std::uint32_t user_data) {
    mod_callbacks_.push_back({context, function, user_data});
}

}  // namespace vexoui
