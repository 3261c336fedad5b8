#pragma once

namespace vexoui::engine {

class Document;

// Recomputes the values of every element whose style is out of date, and of their descendants.
void resolve_styles(Document& document, float dp_ratio);

}  // namespace vexoui::engine

#include "vexoui/engine/computed.hpp"

namespace vexoui::engine {

class Element;
class StyleSheetContainer;

// Computes an element and its whole subtree now, under a parent whose values are given.
void resolve_subtree(Element& element, const ComputedValues* parent, const StyleSheetContainer* sheet, float dp_ratio);

}  // namespace vexoui::engine
