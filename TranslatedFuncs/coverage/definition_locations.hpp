#pragma once
// Where each game function is defined, as the build generates it from the sources.

#include <cstdint>
#include <span>

namespace game {

struct DefinitionLocation {
    std::uint32_t address;
    const char* file;  // relative to the project folder; null while the function is a stand-in
    unsigned line;
};

// Every game function, in function-list order (the order of coverage()).
std::span<const DefinitionLocation> definition_locations();

}  // namespace game
