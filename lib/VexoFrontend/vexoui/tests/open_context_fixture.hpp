#pragma once
// A fresh UI context, open on the test's thread for the whole test, and helpers to build elements in it.

#include <gtest/gtest.h>

#include <string_view>

#include "vexoui/document.hpp"
#include "vexoui/element.hpp"
#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/theme.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

// A colour property set on the element itself; {1, 2, 3, 4}, which no style gives, when it
// has none.
inline engine::Colour local_colour(const engine::Element& element, engine::PropertyId id) {
    const engine::Property* property = element.get_local_property(id);
    return property == nullptr ? engine::Colour{1, 2, 3, 4} : property->colour;
}

inline engine::Colour local_colour(const Element& element, engine::PropertyId id) {
    return local_colour(*element.rml_element(), id);
}

// A theme colour, with its own alpha or the one given.
inline engine::Colour theme_colour(const char* name, int alpha = -1) {
    const Color c = *theme_color_by_name(name);
    return engine::Colour{c.r, c.g, c.b, static_cast<std::uint8_t>(alpha < 0 ? c.a : alpha)};
}

class OpenContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        programconfig::set_program_name("Vexo test");
        context = create_context();
        context.open();
    }
    void TearDown() override { close_current_context_if_open(); }

    Element* make(Element* parent, bool accepts_text = false, std::uint32_t event_mask = 0) {
        return context.create_element<Element>(parent, event_mask, "div", accepts_text);
    }
    Document& root() { return *context.get_root_element(); }
    engine::Document& document() { return *context.get_document(); }
    // Resolves styles and layout, as the UI frame does before drawing.
    void update_layout() { document().context().update_document(document(), 0); }

    ContextId context;
};

}  // namespace vexoui
