#pragma once
// The level's scripted camera paths: the two block layouts they are made of, the stored
// form a path has in the cartridge data and the converted form the resource cache keeps,
// the level's path entries and the current path record.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::camera_path {

// Chunk block: a count, count + 1 offsets from the block's start, then the chunks; chunk i
// spans [offset[i], offset[i + 1]).
namespace chunk_block {
inline constexpr std::uint32_t count = 0x00;
inline constexpr std::uint32_t offsets = 0x04;
// The table a writer lays out for n chunks, rounded up to 8 bytes.
inline constexpr std::uint64_t header_bytes(std::uint64_t n) { return (4 * n + 15) & ~std::uint64_t{7}; }
}  // namespace chunk_block

// Array block: element size, element count, the elements.
namespace array_block {
inline constexpr std::uint32_t element_size = 0x00;
inline constexpr std::uint32_t count = 0x04;  // s32
inline constexpr std::uint32_t elements = 0x08;
inline constexpr std::uint32_t header_bytes = 8;
}  // namespace array_block

// A path's chunks, stored and converted alike.
inline constexpr std::uint32_t path_chunks = 5;
inline constexpr std::uint32_t items_chunk = 0;
inline constexpr std::uint32_t colour_chunk = 1;
inline constexpr std::uint32_t events_chunk = 2;
inline constexpr std::uint32_t track3_chunk = 3;
inline constexpr std::uint32_t track4_chunk = 4;

// Colour key, 20 bytes: red, green, blue, fade, key (floats).
namespace colour_key {
inline constexpr std::uint32_t red = 0x00;
inline constexpr std::uint32_t green = 0x04;
inline constexpr std::uint32_t blue = 0x08;
inline constexpr std::uint32_t fade = 0x0C;
inline constexpr std::uint32_t key = 0x10;
inline constexpr std::uint32_t bytes = 20;
}  // namespace colour_key

// Event, 12 bytes: time (float, a sentinel once done), table selector, row index.
namespace event {
inline constexpr std::uint32_t time = 0x00;
inline constexpr std::uint32_t table = 0x04;
inline constexpr std::uint32_t row = 0x08;
inline constexpr std::uint32_t bytes = 12;
}  // namespace event

// Scalar track key, 8 bytes: value, key (floats).
namespace track_key {
inline constexpr std::uint32_t value = 0x00;
inline constexpr std::uint32_t key = 0x04;
inline constexpr std::uint32_t bytes = 8;
}  // namespace track_key

// A stored item: five chunks, the point and key arrays of the eye and target curves and
// the two hold words.
namespace stored_item {
inline constexpr std::uint32_t chunks = 5;
inline constexpr std::uint32_t eye_points = 0;
inline constexpr std::uint32_t eye_keys = 1;
inline constexpr std::uint32_t target_points = 2;
inline constexpr std::uint32_t target_keys = 3;
inline constexpr std::uint32_t holds = 4;
inline constexpr std::uint32_t point_bytes = 12;
inline constexpr std::uint32_t key_bytes = 4;
}  // namespace stored_item

// A converted item: three chunks, the eye and target spline tables and the hold words.
namespace item {
inline constexpr std::uint32_t chunks = 3;
inline constexpr std::uint32_t eye_table = 0;
inline constexpr std::uint32_t target_table = 1;
inline constexpr std::uint32_t holds = 2;
inline constexpr std::uint32_t hold_eye = 0x00;
inline constexpr std::uint32_t hold_target = 0x04;
inline constexpr std::uint32_t hold_bytes = 8;
// The item's own bytes besides its spline entries: its 3-chunk table, the two table
// headers and the hold words.
inline constexpr std::uint32_t fixed_bytes = 48;
}  // namespace item

// A path entry of the level's entry list, 76 bytes from the list's +8.
namespace path_entry {
inline constexpr std::uint32_t id = 0x00;
inline constexpr std::uint32_t second_key = 0x04;
inline constexpr std::uint32_t key = 0x08;
inline constexpr std::uint32_t flags = 0x0C;
inline constexpr std::uint32_t name = 0x18;  // zero-terminated, ends before +0x3C
inline constexpr std::uint32_t name_bytes = 0x3C - 0x18;
inline constexpr std::uint32_t aspect = 0x3C;  // f32
inline constexpr std::uint32_t bytes = 76;
inline constexpr std::uint32_t list_header_bytes = 8;
// Flags: the path is relative to the followed object, or to the first large record; bit 3
// travels to the record.
inline constexpr std::uint32_t relative_to_object = 0x1;
inline constexpr std::uint32_t relative_to_lead = 0x2;
inline constexpr std::uint32_t relative_mask = 0x3;
inline constexpr std::uint32_t copied_flag = 0x8;
}  // namespace path_entry

// A 24-byte level row as path triggers and events read it.
namespace level_row {
inline constexpr std::uint32_t second_key = 0x04;  // u16
inline constexpr std::uint32_t key = 0x08;         // u16
inline constexpr std::uint32_t id = 0x0A;          // u16
inline constexpr std::uint32_t flags = 0x10;       // u8
inline constexpr std::uint32_t kind = 0x15;        // u8
inline constexpr std::uint32_t sub_kind = 0x16;    // u8
}  // namespace level_row

// Rows of these (kind, sub-kind) pairs chain another path instead of activating.
inline bool is_chain_row(const std::uint8_t* rdram, std::uint32_t row) {
    const std::uint8_t kind = vexo::load_u8(rdram, row + level_row::kind);
    const auto sub_kind = [&] { return vexo::load_u8(rdram, row + level_row::sub_kind); };
    return (kind == 9 && sub_kind() == 4) || (kind == 1 && sub_kind() == 5) || (kind == 10 && sub_kind() == 3);
}

// The unread descriptor word the entry list's cache requests carry.
inline constexpr std::uint32_t list_descriptor = 0x801146CC;
// Double added to the followed object's yaw for the reference yaw.
inline constexpr std::uint32_t follow_yaw_offset = 0x801146E8;

// The routine the loader hands to the cache to convert a path it brings in.
inline constexpr std::uint32_t convert_routine = 0x004008A8;
// The resource kind of paths and their entry list.
inline constexpr std::uint32_t resource_kind = 51;

}  // namespace game::camera_path
