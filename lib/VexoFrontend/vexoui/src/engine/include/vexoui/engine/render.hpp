#pragma once
// Drawing a document: the engine walks the painted boxes in order and hands them to a sink that owns
// the graphics (backgrounds, borders, images, text runs, clips and transforms).

#include "vexoui/engine/geometry.hpp"

namespace vexoui::engine {

struct DrawBox {
    const Element* element;
    float x, y, width, height;  // border box in document coordinates, before the transform
    Affine transform;           // every transform from the document down to this element
    float opacity;              // multiplied down the tree
};

class RenderSink {
public:
    virtual ~RenderSink() = default;
    // An element's background, border and (for images) picture; its computed values say how.
    virtual void draw_box(const DrawBox& box) = 0;
    // One line of a text run at its position in document coordinates.
    virtual void draw_text(const Element& text, const TextLine& line, float x, float y, const Affine& transform,
                           float opacity) = 0;
    // Clip rectangles nest: each push is matched by a pop.
    virtual void push_clip(float x, float y, float width, float height, const Affine& transform) = 0;
    virtual void pop_clip() = 0;
};

// Draws a shown document; hidden documents draw nothing. Visibility hidden skips an element's own box
// (its visible descendants still draw); display none skips the subtree.
void render_document(const Document& document, RenderSink& sink);

}  // namespace vexoui::engine
