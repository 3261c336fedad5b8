#pragma once
// A plain box that turns a left-button press and each step of a drag into callbacks with the
// pointer position, and mirrors its enabled state into its looks.

#include <functional>
#include <vector>

#include "vexoui/element.hpp"

namespace vexoui {

class Clickable : public Element {
public:
    Clickable(ResourceId resource_id, Element* parent, bool draggable);
    std::string_view get_type_name() const override { return "Clickable"; }
    void handle_event(const Event& event) override;

    void add_pressed_callback(std::function<void(float x, float y)> callback);
    void add_dragged_callback(std::function<void(float x, float y, DragPhase phase)> callback);

private:
    std::vector<std::function<void(float, float)>> pressed_callbacks_;
    std::vector<std::function<void(float, float, DragPhase)>> dragged_callbacks_;
};

}  // namespace vexoui
