#pragma once
// Whether the animation bound to a track holds everything the node pass reads of it for a
// model's nodes: each node's entry of the key table and the rest pose table, each stream
// it names, and the two keys of that stream that the frame locator picked.

#include <cstdint>

namespace game::pose {

bool animation_covers_nodes(const std::uint8_t* rdram, std::uint32_t track, std::uint32_t locator,
                            std::uint32_t node_count);

}  // namespace game::pose
