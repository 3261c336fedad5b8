#pragma once
// Layout and decoration elements: a flex box, a scrolling box that fills its parent, a click-through
// frame drawn over or around its parent, and the pulsing focus ring that buttons place around
// themselves.

#include <cstdint>

#include "vexoui/element.hpp"

namespace vexoui {

enum class ScrollDirection : std::uint32_t { Horizontal = 0, Vertical = 1 };

inline constexpr float kThemeBorderWidth = 1.1f;

class Container : public Element {
public:
    // A direction out of range sets none; a justification above SpaceEvenly is FlexStart.
    Container(ResourceId resource_id, Element* parent, FlexDirection direction, JustifyContent justify,
              std::uint32_t event_mask = 0);
    std::string_view get_type_name() const override { return "Container"; }
};

class ScrollContainer : public Element {
public:
    // A direction out of range fills the parent but scrolls in neither axis.
    ScrollContainer(ResourceId resource_id, Element* parent, ScrollDirection direction);
    std::string_view get_type_name() const override { return "ScrollContainer"; }
};

class PseudoBorder : public Element {
public:
    // A border width of 0 or less takes the theme border width. Inside: the frame lies border_width
    // in from the parent's edges; outside: border_width + gap out from them.
    PseudoBorder(ResourceId resource_id, Element* parent, bool inside, float border_width, float gap);
    std::string_view get_type_name() const override { return "PseudoBorder"; }
};

class FocusBorder : public PseudoBorder {
public:
    static constexpr std::uint32_t kPulsePeriodMs = 750;

    // Outside its parent, 2.2 dp wide, 2.2 dp away (4.4 dp with wide_gap); invisible until the
    // parent holds the "focus" state.
    FocusBorder(ResourceId resource_id, Element* parent, bool wide_gap);
    std::string_view get_type_name() const override { return "FocusBorder"; }
    // Every update follows the parent's focus, then asks for the next one.
    void handle_event(const Event& event) override;
};

}  // namespace vexoui
