#pragma once
// The options of a configuration and the rules that disable or hide them.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexo/config/option.hpp"
#include "vexo/config/value.hpp"

namespace vexo::config {

// Rules of one kind: a dependent is affected while its source holds one of its values.
struct DependencyMap {
    std::map<std::size_t, std::set<std::size_t>> dependents;  // source index -> dependents
    std::map<std::size_t, std::vector<Value>> matches;        // dependent index -> values

    // A dependent has one value list per map: a later rule replaces the list (and adds
    // its source).
    void add(std::size_t dependent, std::size_t source, std::vector<Value> values);

    // (dependent, affected) for every dependent of the source holding `value`.
    std::vector<std::pair<std::size_t, bool>> evaluate(std::size_t source, const Value& value) const;
};

struct Schema {
    std::vector<Option> options;  // position = option index
    std::unordered_map<std::string, std::size_t> option_index;
    DependencyMap disabled_dependencies;
    DependencyMap hidden_dependencies;
};

}  // namespace vexo::config
