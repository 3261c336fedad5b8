/*
 * Maps each source option to the options that depend on it, and each dependent to the source
 * values that trigger it. `evaluate` reports, for every dependent of one source, whether that
 * source's value is in the dependent's list.
 */
#include <algorithm>

#include "vexo/config/schema.hpp"

namespace vexo::config {

// Each dependent has one list of trigger values. Adding it again replaces the values but leaves it
// listed under the earlier source as well, so it is then tested against the new values for both
// sources.
void DependencyMap::add(std::size_t dependent, std::size_t source, std::vector<Value> values) {
    dependents[source].insert(dependent);
    matches[dependent] = std::move(values);
}

// For example, if option 4 depends on option 2 with values {true}, then evaluate(2, false) gives
// {(4, false)} and evaluate(2, true) gives {(4, true)}. A source with no dependents gives an empty
// list.
std::vector<std::pair<std::size_t, bool>> DependencyMap::evaluate(std::size_t source, const Value& value) const {
    std::vector<std::pair<std::size_t, bool>> results;
    const auto source_entry = dependents.find(source);
    if (source_entry == dependents.end()) return results;
    for (std::size_t dependent : source_entry->second) {
        const auto match_entry = matches.find(dependent);
        const bool affected = match_entry != matches.end() &&
                              std::find(match_entry->second.begin(), match_entry->second.end(), value) !=
                                  match_entry->second.end();
        results.emplace_back(dependent, affected);
    }
    return results;
}

}  // namespace vexo::config
