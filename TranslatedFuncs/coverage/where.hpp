#pragma once
// `game_coverage --where NAME|ADDRESS`: the file and line that define a game function.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "definition_locations.hpp"
#include "game/tables.hpp"

namespace game {

// The query is a function's name or its game address in hex ("0x" optional). Returns
// "file:line: name (0xADDRESS)", or "name (0xADDRESS) is not built yet: a generated
// stand-in" for a stand-in; nothing when no function matches. `entries` and `locations`
// are parallel (both in function-list order).
std::optional<std::string> where_defined(std::string_view query, std::span<const CoverageEntry> entries,
                                         std::span<const DefinitionLocation> locations);

}  // namespace game
