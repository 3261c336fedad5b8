#pragma once
// Addressing inside the navigation graph with the counts checked: node and link indices come
// from level data (link slots, link ends) or from records that keep them, and an index at or
// past its count, or negative, names nothing.

#include <cstdint>

#include "nav_graph_records.hpp"
#include "vexo/memory.hpp"

namespace game::nav_graph {

// Element `index` of the array whose header is at `array`, in the game's 32-bit arithmetic.
inline std::uint32_t element(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t index) {
    return array + elements + vexo::load_u32(rdram, array + element_size) * index;
}

inline bool has_node(const std::uint8_t* rdram, std::uint32_t graph, std::int64_t index) {
    return index >= 0 && index < vexo::load_s32(rdram, graph + node_count);
}

inline bool has_link(const std::uint8_t* rdram, std::uint32_t graph, std::int64_t index) {
    return index >= 0 && index < vexo::load_s32(rdram, graph + link_count);
}

inline std::uint32_t node_at(const std::uint8_t* rdram, std::uint32_t graph, std::uint32_t index) {
    return element(rdram, vexo::load_u32(rdram, graph + nodes), index);
}

inline std::uint32_t link_at(const std::uint8_t* rdram, std::uint32_t graph, std::uint32_t index) {
    return element(rdram, vexo::load_u32(rdram, graph + links), index);
}

inline std::uint32_t entry_at(const std::uint8_t* rdram, std::uint32_t graph, std::uint32_t index) {
    return vexo::load_u32(rdram, graph + entries) + entry::size * index;
}

}  // namespace game::nav_graph
