#pragma once
// The level's navigation graph holder at 0x8015ABD0: node, link and sight arrays whose first
// word is the element size (elements from +8), the counts, the per-node graph entries of the
// path search (an array in node order that is also a doubly linked list), and the goal list.
// The arrays are level data that a mod's ROM patch can change: indices read from them are
// checked against the counts before they index anything.

#include <cstdint>

namespace game::nav_graph {

inline constexpr std::uint32_t holder = 0x8015ABD0;
inline constexpr std::uint32_t nodes = 0x00;
inline constexpr std::uint32_t node_count = 0x04;  // s32, 0: the level has no graph
inline constexpr std::uint32_t links = 0x08;
inline constexpr std::uint32_t link_count = 0x0C;   // s32
inline constexpr std::uint32_t sight_table = 0x10;  // one byte per (row, column) node pair
inline constexpr std::uint32_t found_node = 0x18;   // s32, goal node of the last successful search
inline constexpr std::uint32_t reset_value = 0x1C;  // f32, written by each search reset, never read
inline constexpr std::uint32_t last_result = 0x20;  // s32, -1 after each search reset
// Entry list header (five words): first entry, which is also the base of the entry array,
// last entry, the offsets of the previous and next links inside an entry, and the count.
inline constexpr std::uint32_t entries = 0x24;
inline constexpr std::uint32_t entries_last = 0x28;
inline constexpr std::uint32_t entries_prev_offset = 0x2C;  // s32, 12
inline constexpr std::uint32_t entries_next_offset = 0x30;  // s32, 16
inline constexpr std::uint32_t entries_count = 0x34;        // s32
inline constexpr std::uint32_t mover = 0x38;                // player record of the current search
inline constexpr std::uint32_t goals = 0x3C;                // s32[goal_capacity]
inline constexpr std::uint32_t goal_count = 0x13C;          // s32, 0..goal_capacity
inline constexpr std::uint32_t goal_capacity = 64;

// Arrays: element size, then elements.
inline constexpr std::uint32_t element_size = 0x0;
inline constexpr std::uint32_t elements = 0x8;

namespace node {
inline constexpr std::uint32_t position = 0x00;    // f32 x, y, z (y is height)
inline constexpr std::uint32_t flags = 0x0C;       // u16
inline constexpr std::uint32_t item_code = 0x0E;   // u16, of an item node
inline constexpr std::uint32_t link_slots = 0x10;  // u16 x16, 1-based link numbers, 0 empty
inline constexpr std::uint32_t link_slot_count = 16;

// Flag bits of the halfword at +0x0C.
inline constexpr std::uint16_t item = 0x0001;
inline constexpr std::uint16_t preset_scale = 0x0002;  // also: steer to the entry's use point
inline constexpr std::uint16_t restrict_a = 0x0010;
inline constexpr std::uint16_t restrict_b = 0x0020;
inline constexpr std::uint16_t weighted = 0x0040;
inline constexpr std::uint16_t weighted_second = 0x0080;
inline constexpr std::uint16_t use = 0x0200;
inline constexpr std::uint16_t costly = 0x0400;
// The same bits where a caller tests the word at +0x0C (flags in its high half).
inline constexpr std::uint32_t word_costly_or_restricted = 0x04300000;
inline constexpr std::uint32_t word_restricted = 0x00300000;
}  // namespace node

namespace link {
inline constexpr std::uint32_t node_a = 0x0;  // u16, the node the link leads from
inline constexpr std::uint32_t node_b = 0x2;  // u16, the node the link leads to
inline constexpr std::uint32_t kind = 0x4;    // u8
}  // namespace link

// One 80-byte graph entry per node.
namespace entry {
inline constexpr std::uint32_t size = 0x50;
inline constexpr std::uint32_t node = 0x00;         // s32
inline constexpr std::uint32_t reset_value = 0x04;  // f32
inline constexpr std::uint32_t reset_word = 0x08;   // s32, -1 at set-up and after a reset
inline constexpr std::uint32_t prev = 0x0C;
inline constexpr std::uint32_t next = 0x10;        // 0 ends the list
inline constexpr std::uint32_t scale = 0x14;       // f32
inline constexpr std::uint32_t extra_cost = 0x18;  // f32
inline constexpr std::uint32_t cost = 0x1C;        // f32
inline constexpr std::uint32_t estimate = 0x20;    // f32
inline constexpr std::uint32_t total = 0x24;       // f32
inline constexpr std::uint32_t state = 0x28;       // s32: state_none, state_open, state_closed
inline constexpr std::uint32_t is_goal = 0x2C;     // s32
inline constexpr std::uint32_t parent = 0x30;      // entry address, 0 at the start entry
inline constexpr std::uint32_t item_binding = 0x34;
inline constexpr std::uint32_t weight = 0x38;         // s32
inline constexpr std::uint32_t weight_second = 0x3C;  // s32
inline constexpr std::uint32_t use_binding = 0x40;
inline constexpr std::uint32_t use_point = 0x44;  // f32 x, y, z
// A search reset clears the seven words from extra_cost to parent.
inline constexpr std::uint32_t search_words = extra_cost;
inline constexpr std::uint32_t search_word_count = 7;

inline constexpr std::int32_t state_none = 0;
inline constexpr std::int32_t state_open = 1;
inline constexpr std::int32_t state_closed = 2;
}  // namespace entry

// Cartridge constants of the search and the node queries.
namespace constants {
inline constexpr std::uint32_t sight_reset_value = 0x800FCA08;  // entry +0x04 in the sight search's reset
inline constexpr std::uint32_t sight_reset_holder = 0x800FCA0C;
inline constexpr std::uint32_t link_kind_best = 0x800FCA10;
inline constexpr std::uint32_t link_kind_step_best = 0x800FCA14;
inline constexpr std::uint32_t estimate_start = 0x800FCA18;
inline constexpr std::uint32_t estimate_link_start = 0x800FCA1C;
inline constexpr std::uint32_t open_sentinel = 0x800FCA20;
inline constexpr std::uint32_t open_best = 0x800FCA24;
inline constexpr std::uint32_t costly_surcharge = 0x800FCA28;
inline constexpr std::uint32_t advance_near_current = 0x800FCA30;
inline constexpr std::uint32_t advance_near_next = 0x800FCA34;
inline constexpr std::uint32_t entry_setup_value = 0x800FCA38;
inline constexpr std::uint32_t preset_scale = 0x800FCA3C;
inline constexpr std::uint32_t line_clear_raise = 0x800FCA40;
inline constexpr std::uint32_t reset_value = 0x800FCA44;
inline constexpr std::uint32_t reset_holder = 0x800FCA48;
inline constexpr std::uint32_t take_best_sentinel = 0x800FCA4C;
}  // namespace constants

inline constexpr std::uint32_t neighbour_capacity = 64;

}  // namespace game::nav_graph
