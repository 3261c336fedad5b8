/*
 * Builds the 2D affine matrices for element transforms and the child order used for painting and
 * hit testing.
 */
#include "vexoui/engine/geometry.hpp"

#include <cmath>

#include "vexoui/engine/select_element.hpp"

namespace vexoui::engine {

// Returns the matrix that applies this one first and n second; the fields map a point as x' = a x
// + c y + e and y' = b x + d y + f.
Affine Affine::then(const Affine& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b, n.a * c + n.c * d, n.b * c + n.d * d, n.a * e + n.c * f + n.e,
            n.b * e + n.d * f + n.f};
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A near-singular or non-finite determinant yields a default Affine instead of dividing.
    if (std::fabs(det) < 1e-12f || !std::isfinite(det)) return {};
    return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

void Affine::apply(float& x, float& y) const {
    // x is saved in nx so that y is computed from the original x.
    float nx = a * x + c * y + e;
    y = b * x + d * y + f;
    x = nx;
}

Affine element_transform(const Element& element) {
    const auto& transform = element.computed().transform;
    if (!transform || transform->empty()) return {};
    const auto& box = element.box();
    float cx = element.absolute_left() + box.width / 2, cy = element.absolute_top() + box.height / 2;
    // The transform origin is the box centre in document coordinates: the matrix moves that centre
    // to 0,0, applies the primitives, then moves it back.
    Affine m{1, 0, 0, 1, -cx, -cy};
    // Primitives apply right to left, as in a CSS transform list.
    for (auto it = transform->rbegin(); it != transform->rend(); ++it) {
        const auto& p = *it;
        Affine step;
        switch (p.kind) {
            case TransformPrimitive::Kind::Translate: {
                bool percent = p.unit == Unit::Percent;
                // Percentages are of the element's own box: translate(50%, 0) on a box 200 px wide
                // moves it 100 px.
                step.e = percent ? p.x * box.width / 100.f : p.x;
                step.f = percent ? p.y * box.height / 100.f : p.y;
                break;
            }
            case TransformPrimitive::Kind::Scale: step.a = p.x, step.d = p.y; break;
            case TransformPrimitive::Kind::Rotate: {
                // Degrees to radians.
                float r = p.x * 3.14159265f / 180.f;
                step = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
                break;
            }
        }
        m = m.then(step);
    }
    return m.then({1, 0, 0, 1, cx, cy});
}

std::vector<Element*> paint_order(const Element& element) {
    if (auto* select = dynamic_cast<const SelectElement*>(&element)) return select->paint_order();
    std::vector<Element*> order;
    order.reserve(element.child_count_with_non_dom());
    // Two passes keep document order within each group: non-positioned DOM children come first and
    // positioned ones after them, and non-DOM children come last. Children A static, B absolute
    // and C static, plus a non-DOM child S, give A, C, B, S.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < element.child_count(); ++i)
            if (element.child(i)->computed().is_positioned() == (pass == 1)) order.push_back(element.child(i));
    for (std::size_t i = element.child_count(); i < element.child_count_with_non_dom(); ++i)
        order.push_back(element.child(i));
    return order;
}

}  // namespace vexoui::engine
