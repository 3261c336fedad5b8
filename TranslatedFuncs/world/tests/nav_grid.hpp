#pragma once
// A synthetic navigation graph in RDRAM: a square-cell grid of nodes joined to their four
// neighbours by two-way links, with an optional wall, and its graph entries laid out as the
// level set-up lays them (an array in node order that is also a list). The tests of the
// graph, the search and the computer player and the search benchmark build their levels
// with it.

#include <cstdint>

#include "../nav_graph_records.hpp"

namespace nav_grid {

namespace ng = game::nav_graph;

inline constexpr std::uint32_t grid_nodes = 0x80700000;
inline constexpr std::uint32_t grid_links = 0x80710000;
inline constexpr std::uint32_t grid_sight = 0x80720000;  // node_count squared bytes
inline constexpr std::uint32_t grid_entries = 0x80740000;
inline constexpr std::uint32_t node_size = 0x30;  // position, flags, code, 16 link slots
inline constexpr std::uint32_t link_size = 8;
inline constexpr std::uint8_t two_way_kind = 1;

struct Grid {
    std::uint32_t width = 4;
    std::uint32_t depth = 4;
    float spacing = 10.0f;
    // When >= 1, no link crosses between columns wall_column - 1 and wall_column, except in
    // the last row: a wall with one gap at its far end.
    std::int32_t wall_column = -1;
};

// Node index of column x, row z.
constexpr std::uint32_t node_index(const Grid& g, std::uint32_t x, std::uint32_t z) { return z * g.width + x; }

// Writes the graph into the holder at ng::holder; returns the number of links.
std::uint32_t build_grid(std::uint8_t* rdram, const Grid& g);

// Empty graph of `count` nodes at the origin with no links, entries laid out, for tests
// that place nodes and links by hand.
void build_empty(std::uint8_t* rdram, std::uint32_t count);

// Node and link addresses of the graph at ng::holder.
constexpr std::uint32_t node_at(std::uint32_t i) { return grid_nodes + ng::elements + node_size * i; }
constexpr std::uint32_t link_at(std::uint32_t e) { return grid_links + ng::elements + link_size * e; }
constexpr std::uint32_t entry_at(std::uint32_t i) { return grid_entries + ng::entry::size * i; }

// Adds link e from a to b of a kind, entered in the first free slot of each end (once for a
// loop), and raises the link count to cover it.
void add_link(std::uint8_t* rdram, std::uint32_t e, std::uint16_t a, std::uint16_t b, std::uint8_t kind);

}  // namespace nav_grid
