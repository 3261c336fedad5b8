#pragma once
// The engine context that holds every UI document, with the registered fonts loaded into it.

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/font_engine.hpp"

namespace vexoui {

// Made on first use; the registered font files are loaded from the assets folder then.
engine::Context& ui_engine_context();
// The fonts of that context.
engine::FontEngine& ui_font_engine();
// A new empty hidden document whose sources resolve against the assets folder.
engine::Document* create_document();

}  // namespace vexoui
