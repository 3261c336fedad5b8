/*
 * Builds a navigation graph in RDRAM at ng::holder for tests. build_empty writes the holder words,
 * points the holder at the node, link and sight tables, and lays out one zeroed entry per node,
 * chained into a two-way list in node order. add_link writes one link record and enters it at its
 * end nodes. build_grid calls build_empty and then places nodes and adds links, so add_link must
 * come after build_empty, which zeroes the link count it raises.
 */
#include "nav_grid.hpp"

#include <cstdint>

#include "vexo/memory.hpp"

namespace nav_grid {

void build_empty(std::uint8_t* rdram, std::uint32_t count) {
    using vexo::store_u32;
    const std::uint32_t graph = ng::holder;
    // Zeroes every holder word up to and including goal_count, so counts and lists left by an
    // earlier test do not leak in.
    for (std::uint32_t at = 0; at < ng::goal_count + 4; at += 4) store_u32(rdram, graph + at, 0);
    store_u32(rdram, graph + ng::nodes, grid_nodes);
    store_u32(rdram, graph + ng::node_count, count);
    store_u32(rdram, graph + ng::links, grid_links);
    store_u32(rdram, graph + ng::link_count, 0);
    store_u32(rdram, graph + ng::sight_table, grid_sight);
    store_u32(rdram, grid_nodes + ng::element_size, node_size);
    store_u32(rdram, grid_links + ng::element_size, link_size);
    store_u32(rdram, grid_sight + ng::element_size, 1);
    // The sight table has one byte per node pair, cleared a word at a time: for count 5, i steps
    // 0, 4 … 24, clearing 28 bytes to cover 25.
    for (std::uint32_t i = 0; i < count * count; i += 4) store_u32(rdram, grid_sight + ng::elements + i, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t at = 0; at < node_size; at += 4) store_u32(rdram, node_at(i) + at, 0);
        const std::uint32_t entry = entry_at(i);
        for (std::uint32_t at = 0; at < ng::entry::size; at += 4) store_u32(rdram, entry + at, 0);
        store_u32(rdram, entry + ng::entry::node, i);
        // Each entry links to its neighbours in node order; the first has no prev and the last has
        // no next.
        store_u32(rdram, entry + ng::entry::reset_word, 0xFFFFFFFFu);
        store_u32(rdram, entry + ng::entry::prev, i == 0 ? 0 : entry_at(i - 1));
        store_u32(rdram, entry + ng::entry::next, i + 1 == count ? 0 : entry_at(i + 1));
    }
    // An empty graph gets no list head or tail.
    store_u32(rdram, graph + ng::entries, count == 0 ? 0 : grid_entries);
    store_u32(rdram, graph + ng::entries_last, count == 0 ? 0 : entry_at(count - 1));
    store_u32(rdram, graph + ng::entries_prev_offset, ng::entry::prev);
    store_u32(rdram, graph + ng::entries_next_offset, ng::entry::next);
    store_u32(rdram, graph + ng::entries_count, count);
    // 0xFFFFFFFF means no found node, which the search tests read back as a path of only -1.
    store_u32(rdram, graph + ng::found_node, 0xFFFFFFFFu);
}

void add_link(std::uint8_t* rdram, std::uint32_t e, std::uint16_t a, std::uint16_t b, std::uint8_t kind) {
    const std::uint32_t link = link_at(e);
    vexo::store_u32(rdram, link, 0);
    vexo::store_u32(rdram, link + 4, 0);
    vexo::store_u16(rdram, link + ng::link::node_a, a);
    vexo::store_u16(rdram, link + ng::link::node_b, b);
    vexo::store_u8(rdram, link + ng::link::kind, kind);
    // The count only grows, so links may be added out of order: adding link 3 to a count of 0
    // makes it 4.
    if (vexo::load_u32(rdram, ng::holder + ng::link_count) <= e)
        vexo::store_u32(rdram, ng::holder + ng::link_count, e + 1);
    const std::uint16_t ends[2] = {a, b};
    // A loop (a == b) is entered once, so it does not take two slots of one node.
    for (std::uint32_t end = 0; end < (a == b ? 1u : 2u); ++end) {
        for (std::uint32_t k = 0; k < ng::node::link_slot_count; ++k) {
            const std::uint32_t slot = node_at(ends[end]) + ng::node::link_slots + 2 * k;
            // A zero slot is free, which is why slots hold e + 1: link 0 is stored as 1. If all
            // slots are taken, that end gets no entry.
            if (vexo::load_u16(rdram, slot) != 0) continue;
            vexo::store_u16(rdram, slot, static_cast<std::uint16_t>(e + 1));
            break;
        }
    }
}

std::uint32_t build_grid(std::uint8_t* rdram, const Grid& g) {
    build_empty(rdram, g.width * g.depth);
    std::uint32_t links = 0;
    for (std::uint32_t z = 0; z < g.depth; ++z) {
        for (std::uint32_t x = 0; x < g.width; ++x) {
            const std::uint32_t n = node_index(g, x, z);
            vexo::store_f32(rdram, node_at(n) + 0, static_cast<float>(x) * g.spacing);
            vexo::store_f32(rdram, node_at(n) + 4, 0.0f);
            vexo::store_f32(rdram, node_at(n) + 8, static_cast<float>(z) * g.spacing);
            // With wall_column 2, width 5 and depth 4, the link from column 1 to column 2 is left
            // out in rows 0 to 2 and kept in row 3, the gap.
            const bool walled =
                g.wall_column >= 1 && static_cast<std::int32_t>(x + 1) == g.wall_column && z + 1 < g.depth;
            if (x + 1 < g.width && !walled) {
                add_link(rdram, links++, static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(n + 1),
                         two_way_kind);
            }
            // The link down a row joins node n to n + width, the same column in row z + 1.
            if (z + 1 < g.depth) {
                add_link(rdram, links++, static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(n + g.width),
                         two_way_kind);
            }
        }
    }
    return links;
}

}  // namespace nav_grid
