#pragma once
// Style sheets: rules of selectors and declarations, parsed from text, merged and combined.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexoui/engine/value_parser.hpp"

namespace vexoui::engine {

class Element;

enum PseudoClass : std::uint32_t {
    kHover = 1, kActive = 2, kFocus = 4, kChecked = 8, kDisabled = 16,
    kNeverMatches = 1u << 31,  // :before and :after: parsed, match no element
};

struct Compound {
    std::string tag;  // empty: any
    std::string id;
    std::vector<std::string> classes;
    std::uint32_t pseudo = 0;
    std::vector<Compound> negations;  // :not() of simple selectors
    bool matches(const Element& element) const;
};

struct Selector {
    std::vector<Compound> compounds;     // left to right
    std::vector<bool> child_combinator;  // between compound i and i+1: true for '>', false for descendant
    std::uint32_t specificity = 0;
    bool matches(const Element& element) const;
};

struct Rule {
    Selector selector;
    std::shared_ptr<const std::vector<Declaration>> declarations;
    std::uint32_t order = 0;  // source order within the container
    std::shared_ptr<const std::string> source;
};

class StyleSheetContainer {
public:
    // Malformed text is dropped as locally as possible: a bad declaration, else its rule.
    static std::shared_ptr<StyleSheetContainer> parse(std::string_view text, std::string source_name);

    // Appends the other container's rules after this one's, so they win ties.
    void merge(const StyleSheetContainer& other);
    // A new container holding `beneath`'s rules first and then this one's.
    std::shared_ptr<StyleSheetContainer> combine(const StyleSheetContainer& beneath) const;

    const std::vector<Rule>& rules() const { return rules_; }

private:
    std::vector<Rule> rules_;
};

inline constexpr std::size_t kMaxStyleSheetBytes = 4u << 20;

}  // namespace vexoui::engine
