#pragma once
// The text of the coverage check: per section, how many game functions are built, and
// optionally every function that is still a stand-in.

#include <span>
#include <string>

#include "game/tables.hpp"

namespace game {

// "section S: N of T game functions built" for each section, then with `list_missing`
// one "0xADDRESS name" line per stand-in, in table order.
std::string coverage_report(std::span<const CoverageEntry> entries, bool list_missing);

}  // namespace game
