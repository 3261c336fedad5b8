#pragma once
// The engine context that holds every UI document, with the registered fonts loaded into it.

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/font_engine.hpp"

namespace vexoui {

// Made on first use with the system's fallback faces; the UI's start loads the registered faces.
engine::Context& ui_engine_context();
engine::FontEngine& ui_font_engine();
// A new empty hidden document whose sources resolve against the assets folder; takes the UI mutex.
engine::Document* create_document();

}  // namespace vexoui
