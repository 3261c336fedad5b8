#include <algorithm>

#include "vexoui/engine/element.hpp"
#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::engine {

bool Compound::matches(const Element& element) const {
    if (pseudo & kNeverMatches) return false;
    if (!tag.empty() && tag != element.tag()) return false;
    if (!id.empty() && id != element.id()) return false;
    for (const auto& name : classes)
        if (!element.has_class(name)) return false;
    if ((element.pseudo_classes() & pseudo) != pseudo) return false;
    for (const auto& negated : negations)
        if (negated.matches(element)) return false;
    return true;
}

// Matches right to left over the ancestor chain, keeping every position at which the compounds so far
// can match, so descendant and child combinators mix without backtracking.
bool Selector::matches(const Element& element) const {
    if (!compounds.back().matches(element)) return false;
    if (compounds.size() == 1) return true;
    std::vector<const Element*> chain;  // chain[0] is the element, then its ancestors
    for (const Element* e = &element; e; e = e->parent()) chain.push_back(e);
    std::vector<char> reached(chain.size(), 0), next(chain.size(), 0);
    reached[0] = 1;
    for (std::size_t k = compounds.size() - 1; k-- > 0;) {
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        bool child = child_combinator[k];
        std::size_t lowest = chain.size();
        for (std::size_t i = 0; i < chain.size(); ++i)
            if (reached[i]) {
                lowest = i;
                break;
            }
        for (std::size_t i = lowest + 1; i < chain.size(); ++i) {
            bool allowed = child ? reached[i - 1] != 0 : true;
            if (allowed && compounds[k].matches(*chain[i])) next[i] = 1, any = true;
        }
        if (!any) return false;
        reached.swap(next);
    }
    return true;
}

}  // namespace vexoui::engine
