#pragma once
// The resource cache's hash table: key to request record.

#include <cstdint>

namespace game::resource_hash {

// The request record cached under the key, or 0.
std::uint32_t lookup(const std::uint8_t* rdram, std::uint32_t key);

}  // namespace game::resource_hash
