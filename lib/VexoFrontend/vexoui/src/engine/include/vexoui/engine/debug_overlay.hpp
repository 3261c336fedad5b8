#pragma once
// A debugging layer over a context, toggled with F8: the outline of every element box of the shown
// documents, and the hovered element's tag, id and box written in the top-left corner.

#include <string>

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/font_engine.hpp"
#include "vexoui/engine/render_interface.hpp"

namespace vexoui::engine {

class DebugOverlay {
public:
    bool visible() const { return visible_; }
    void set_visible(bool visible) { visible_ = visible; }
    // F8 toggles the overlay; returns true when the key was F8.
    bool process_key_down(int key_identifier);

    // The line shown for the hovered element: "tag#id x,y width×height"; empty when nothing is hovered.
    static std::string describe(const Element* element);

    // Draws over whatever was drawn before; nothing while hidden.
    void render(const Context& context, RenderInterface& render, FontEngine& fonts) const;

private:
    bool visible_ = false;
};

}  // namespace vexoui::engine
