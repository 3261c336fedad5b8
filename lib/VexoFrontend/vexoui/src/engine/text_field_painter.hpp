#pragma once
// A text field's inside: its shown text, the selection behind it and, while focused, the caret.

#include "glyph_run.hpp"
#include "vexoui/engine/input_element.hpp"

namespace vexoui::engine {

// The content box is (x, y, width, height); the text scrolls left to keep the caret inside it.
void paint_text_field(FontEngine& fonts, const InputElement& field, float x, float y, float width, float height,
                      float opacity, const MeshSink& sink);

}  // namespace vexoui::engine
