#pragma once
// Walks along chains that game data links (type chains, linked objects): a chain that
// cycles ends after as many steps as there are type ids.

#include <cstdint>

#include "type_descriptors.hpp"

namespace game {

inline constexpr std::int32_t chain_step_limit = type_desc::type_ids;

}  // namespace game
