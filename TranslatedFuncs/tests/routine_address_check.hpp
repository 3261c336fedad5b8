#pragma once
// Whether the routine addresses the game code names lead to built game functions: a literal
// equal to a game function's address names that function, which must not be a generated
// stand-in; and every literal of a namespace that holds only routine addresses must be the
// address of a game function.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "address_literals.hpp"
#include "game/tables.hpp"

namespace routine_address_check {

// One line per fault, "file:line: ...", in scan order; then one line for each routine
// namespace in which the scan found no literal at all (renamed or moved: the check would
// no longer see it).
std::vector<std::string> faults(std::span<const address_literals::SourceLiteral> literals,
                                std::span<const game::CoverageEntry> functions,
                                std::span<const std::string_view> routine_scopes);

}  // namespace routine_address_check
