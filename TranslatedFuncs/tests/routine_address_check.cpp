/*
 * Compares each scanned literal with the game function table by address. A literal equal to an
 * unbuilt function's address is reported wherever it stands; a literal in a listed routine
 * namespace that matches no function is reported; after the literals, each routine namespace that
 * no literal fell in is reported.
 */
#include "routine_address_check.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace routine_address_check {

std::vector<std::string> faults(std::span<const address_literals::SourceLiteral> literals,
                                std::span<const game::CoverageEntry> functions,
                                std::span<const std::string_view> routine_scopes) {
    std::unordered_map<std::uint32_t, const game::CoverageEntry*> by_address;
    // emplace keeps the first entry when two share an address.
    for (const game::CoverageEntry& function : functions) by_address.emplace(function.address, &function);

    std::vector<std::string> found;
    std::vector<bool> scope_seen(routine_scopes.size(), false);
    char address[16];
    for (const address_literals::SourceLiteral& source : literals) {
        const address_literals::HexLiteral& literal = source.literal;
        // The buffer fits "0x", eight digits and the terminator, as value is 32 bits.
        std::snprintf(address, sizeof address, "0x%08X", literal.value);
        const std::string place = source.file + ":" + std::to_string(literal.line) + ": " + address;
        // The scope must match exactly, so a namespace nested inside a routine namespace is not
        // one.
        const auto scope = std::find(routine_scopes.begin(), routine_scopes.end(), literal.scope);
        // A namespace is marked as seen even when its literal is then reported.
        if (scope != routine_scopes.end()) scope_seen[static_cast<std::size_t>(scope - routine_scopes.begin())] = true;

        const auto function = by_address.find(literal.value);
        // Outside routine namespaces an unmatched value is ignored, since it may be data or any
        // other number.
        if (function == by_address.end()) {
            if (scope != routine_scopes.end())
                found.push_back(place + " in " + literal.scope + " is the address of no game function");
        } else if (!function->second->built) {
            found.push_back(place + " names " + function->second->name + ", which is not built (a generated stand-in)");
        }
    }
    for (std::size_t i = 0; i < routine_scopes.size(); ++i)
        if (!scope_seen[i]) found.push_back("no routine address found in " + std::string(routine_scopes[i]));
    return found;
}

}  // namespace routine_address_check
