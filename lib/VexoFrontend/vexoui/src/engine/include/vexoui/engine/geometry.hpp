#pragma once
// 2D affine transforms of elements, about the centre of their border box.

#include "vexoui/engine/element.hpp"

namespace vexoui::engine {

struct Affine {
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
    Affine then(const Affine& next) const;          // this first, then next
    Affine inverse() const;                         // identity when not invertible
    void apply(float& x, float& y) const;
};

// The element's own transform in document coordinates, or identity.
Affine element_transform(const Element& element);

// Painting order of an element's children: in-flow ones, then positioned ones, then scrollbars.
std::vector<Element*> paint_order(const Element& element);

}  // namespace vexoui::engine
