#pragma once
// Search and insertion in a material-sorted tree, which keeps every node both in a binary
// tree by key and in a list in ascending key order.

#include <cstdint>

namespace game::sort_tree {

// The node with `key`, else the last node visited (the parent of a new node), 0 for an
// empty tree.
std::uint32_t find(const std::uint8_t* rdram, std::uint32_t root_word, std::uint32_t key);

// Links `node` (its key already set) below `parent` from `find`, or as the root of an
// empty tree when `parent` is 0, and into the ordered list at once.
void insert(std::uint8_t* rdram, std::uint32_t list_head_word, std::uint32_t root_word, std::uint32_t node,
            std::uint32_t parent);

}  // namespace game::sort_tree
