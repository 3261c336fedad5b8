// The document's directional navigation: an arrow key bubbling up to the document moves the focus
// through the tree of navigation containers, rebuilt from the elements at every key press.

#include <algorithm>
#include <cmath>
#include <optional>

#include "vexoui/document.hpp"
#include "vexoui/engine/element.hpp"
#include "vexoui/ui_context.hpp"

namespace vexoui {

namespace {

// The pressed arrow key: the step along a list, the axis whose containers it moves through and
// its direction.
struct ArrowKey {
    int step;
    NavigationType axis;  // Vertical or Horizontal
    NavDirection direction;
};

std::optional<ArrowKey> arrow_key(int key_identifier) {
    switch (key_identifier) {
        case engine::KI_LEFT: return ArrowKey{-1, NavigationType::Horizontal, NavDirection::Left};
        case engine::KI_UP: return ArrowKey{-1, NavigationType::Vertical, NavDirection::Up};
        case engine::KI_RIGHT: return ArrowKey{+1, NavigationType::Horizontal, NavDirection::Right};
        case engine::KI_DOWN: return ArrowKey{+1, NavigationType::Vertical, NavDirection::Down};
        default: return std::nullopt;
    }
}

bool is_grid_part(const Element& element) {
    return element.is_nav_container() &&
           (element.nav_type() == NavigationType::Grid || element.nav_type() == NavigationType::GridRow);
}

// A grid steps vertically through its rows, a row horizontally through its entries.
bool serves_axis(const Element& container, NavigationType axis) {
    switch (container.nav_type()) {
        case NavigationType::Vertical:
        case NavigationType::Grid: return axis == NavigationType::Vertical;
        case NavigationType::Horizontal:
        case NavigationType::GridRow: return axis == NavigationType::Horizontal;
        case NavigationType::Spatial: return false;
    }
    return false;
}

struct ContentBox {
    float left, top, right, bottom;
};

ContentBox content_box(const Element& element) {
    const engine::Element& rml = *element.rml_element();
    const engine::LayoutBox& box = rml.box();
    const float left = rml.absolute_left() + box.border.left + box.padding.left;
    const float top = rml.absolute_top() + box.border.top + box.padding.top;
    return {left, top, left + box.width - box.border.horizontal() - box.padding.horizontal(),
            top + box.height - box.border.vertical() - box.padding.vertical()};
}

// The smaller of the distances from one span's near edge to the other's far edge and back.
float gap(float low, float high, float other_low, float other_high) {
    return std::min(std::fabs(low - other_high), std::fabs(high - other_low));
}

bool lies_beyond(const ContentBox& from, const ContentBox& candidate, NavDirection direction) {
    switch (direction) {
        case NavDirection::Up: return from.top >= candidate.bottom;
        case NavDirection::Right: return from.right <= candidate.left;
        case NavDirection::Down: return from.bottom <= candidate.top;
        case NavDirection::Left: return from.left >= candidate.right;
    }
    return false;
}

// Among the elements wholly beyond `from` in the direction: the smallest gap along the key's
// axis, then the smallest across it, then the earliest in the list.
Element* spatial_choice(const Element& from, const std::vector<Element*>& candidates, const ArrowKey& key) {
    const ContentBox origin = content_box(from);
    const bool vertical = key.axis == NavigationType::Vertical;
    Element* best = nullptr;
    float best_primary = 0, best_secondary = 0;
    for (Element* candidate : candidates) {
        if (candidate == &from) continue;
        const ContentBox box = content_box(*candidate);
        if (!lies_beyond(origin, box, key.direction)) continue;
        const float vertical_gap = gap(origin.top, origin.bottom, box.top, box.bottom);
        const float horizontal_gap = gap(origin.left, origin.right, box.left, box.right);
        const float primary = vertical ? vertical_gap : horizontal_gap;
        const float secondary = vertical ? horizontal_gap : vertical_gap;
        if (best == nullptr || primary < best_primary || (primary == best_primary && secondary < best_secondary)) {
            best = candidate;
            best_primary = primary;
            best_secondary = secondary;
        }
    }
    return best;
}

float edge_distance(const ContentBox& a, const ContentBox& b) {
    return std::min({std::fabs(a.left - b.right), std::fabs(a.top - b.bottom), std::fabs(a.right - b.left),
                     std::fabs(a.bottom - b.top)});
}

Element* nearest_to(const std::vector<Element*>& candidates, const Element& origin) {
    const ContentBox from = content_box(origin);
    Element* nearest = candidates.front();
    float nearest_distance = edge_distance(content_box(*nearest), from);
    for (Element* candidate : candidates) {
        const float distance = edge_distance(content_box(*candidate), from);
        if (distance < nearest_distance) {
            nearest = candidate;
            nearest_distance = distance;
        }
    }
    return nearest;
}

// Whether the rebuilt lists lead from the document down to the focused element. They do not when
// the focus sits under a hidden or switched-off element; the lists met on the way there are then
// left from an earlier key and may name elements that are gone.
bool is_in_navigation_tree(Element& focused) {
    for (Element* element = &focused; Element* container = element->find_nav_container();
         element = container) {
        const std::vector<Element*>& list = container->nav_candidates();
        if (std::find(list.begin(), list.end(), element) == list.end()) return false;
    }
    return true;
}

// The element the key moves to from the focused one, climbing the containers until one of them
// can move; the document itself when none can.
Element* find_target(Element& focused, const ArrowKey& key) {
    Element* from = &focused;
    int column = -1;
    for (;;) {
        Element* container = from->find_nav_container();
        if (container == nullptr) return from;
        const std::vector<Element*>& list = container->nav_candidates();
        const int position = static_cast<int>(std::find(list.begin(), list.end(), from) - list.begin());
        const int next = position + key.step;
        const bool has_next = next >= 0 && next < static_cast<int>(list.size());

        // Leaving a row (or a grid) for its neighbour keeps the column.
        if (column >= 0 && is_grid_part(*container) && is_grid_part(*from) && from->nav_type() != container->nav_type() &&
            has_next) {
            Element* neighbour = list[next];
            const std::vector<Element*>& entries = neighbour->nav_candidates();
            if (entries.empty()) return neighbour;
            return entries[std::min(column, static_cast<int>(entries.size()) - 1)];
        }
        if (serves_axis(*container, key.axis)) {
            if (has_next) return list[next];
            if (container->nav_type() == key.axis && container->nav_wrapping())
                return key.step > 0 ? list.front() : list.back();
        } else if (is_grid_part(*container)) {
            from = container;
            column = position;
            continue;
        } else if (container->nav_type() == NavigationType::Spatial) {
            if (Element* chosen = spatial_choice(*from, list, key)) return chosen;
        }
        from = container;
        column = -1;
    }
}

// Enters containers down to an element that can take the focus: along the key's axis the first
// or last entry, across it the preferred entry, else the one nearest to the focused element. The
// focused element's own list was not rebuilt with the others, so it is never entered.
Element* descend(Element* target, const ArrowKey& key, const Element& focused) {
    while (target != &focused && !target->nav_candidates().empty()) {
        const std::vector<Element*>& entries = target->nav_candidates();
        if (serves_axis(*target, key.axis)) {
            target = key.step > 0 ? entries.front() : entries.back();
            continue;
        }
        const auto preferred =
            std::find_if(entries.begin(), entries.end(), [](const Element* entry) { return entry->preferred_focus(); });
        target = preferred != entries.end() ? *preferred : nearest_to(entries, focused);
    }
    return target;
}

}  // namespace

bool Document::handle_key_navigation(engine::Event& event) {
    if (event.type() != "keydown" || event.phase() != engine::EventPhase::Bubble || event.is_propagation_stopped())
        return false;
    const std::optional<ArrowKey> key = arrow_key(event.get_int("key_identifier", 0) & 0xFF);
    if (!key) return false;
    Element* focused = get_current_context().get_focused_element();
    nav_candidates().clear();
    collect_nav_candidates(*this, focused);
    if (focused == nullptr || !is_in_navigation_tree(*focused)) return false;

    Element* target = find_target(*focused, *key);
    event.stop_propagation();
    if (target == this) return true;
    descend(target, *key, *focused)->focus();
    queue_update_once();
    return true;
}

}  // namespace vexoui
