// Elements: their own properties and the styles attached for named states.

#include "vexoui/element.hpp"

#include "vexoui/engine/element.hpp"

namespace vexoui {

// The property is written to the engine element and also kept in the element's own Style, so that
// apply_styles can set it again later.
void Element::set_property(engine::PropertyId id, engine::Property property) {
    rml_element_->set_property(id, property);
    Style::set_property(id, std::move(property));
}

void Element::remove_property(engine::PropertyId id) {
    rml_element_->remove_property(id);
    Style::remove_property(id);
}

// Only properties whose local value differs are set, so unchanged ones do not restyle the element.
void Element::apply_style(const Style& style) {
    for (const auto& [id, property] : style.properties()) {
        const engine::Property* local = rml_element_->get_local_property(id);
        if (local == nullptr || !local->same_value(property)) rml_element_->set_property(id, property);
    }
}

// The element's own properties go first, then each attached style whose states are all enabled, in
// the order they were added, so a later style overrides an earlier one on the same property.
void Element::apply_styles() {
    apply_style(*this);
    for (std::size_t index = 0; index < styles_.size(); ++index)
        if (missing_states_[index] == 0) apply_style(*styles_[index]);
}

// Missing counts the listed states that are not enabled yet. For example, states {"hover",
// "disabled"} with only "hover" enabled give 1. The style is not applied here; it is applied at
// the next set_style_enabled. A state listed twice is indexed and counted twice, so toggling it
// still balances the count.
void Element::add_style(Style& style, const std::vector<std::string_view>& states) {
    const auto index = static_cast<std::uint32_t>(styles_.size());
    std::uint32_t missing = 0;
    for (std::string_view state : states) {
        state_styles_.emplace(state, index);
        if (!enabled_states_.contains(state)) ++missing;
    }
    styles_.push_back(&style);
    missing_states_.push_back(missing);
}

void Element::add_style(Style& style, std::initializer_list<std::string_view> states) {
    add_style(style, std::vector<std::string_view>(states));
}

void Element::add_style(Style& style, std::string_view state) { add_style(style, std::vector<std::string_view>{state}); }

void Element::set_style_enabled(std::string_view state, bool enabled) {
    // Returning early when nothing changes keeps each missing count equal to the number of that
    // style's states that are off.
    if (enabled == enabled_states_.contains(state)) return;
    if (enabled) {
        enabled_states_.insert(state);
    } else {
        enabled_states_.erase(state);
    }
    // Every style registered under the state has its missing count adjusted. A style is applied
    // once its count reaches 0.
    const auto [first, last] = state_styles_.equal_range(state);
    for (auto it = first; it != last; ++it) {
        if (enabled) {
            --missing_states_[it->second];
        } else {
            ++missing_states_[it->second];
        }
    }
    apply_styles();
}

bool Element::is_style_enabled(std::string_view state) const { return enabled_states_.contains(state); }

// Turning a pressable element on or off sets the "disabled" state style, the cursor and
// focusability together.
void Element::show_pressable_enabled(bool enabled) {
    set_style_enabled("disabled", !enabled);
    set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    set_focusable(enabled);
}

}  // namespace vexoui
