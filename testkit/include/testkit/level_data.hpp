#pragma once
// A synthetic world of level data: the master directory with the world-wide tables, one
// level directory per level (geometry block, path block, further entries) and the flag
// blocks. install_level_data() lays it into RDRAM and fills the level data header of the
// world record as the world set-up and then the scene set-up of the current level leave
// it: loaded copies in an arena (the master entries loaded whole behind the header of a
// heap block, as the heap lays them), a handle per loaded item, cartridge addresses and bases.
// The cartridge keeps a level's geometry in its loaded form (vertex words as offsets from the
// block), or, with geometry_as_grids, as the game's cartridge does: byte grids (whole-unit
// vertices, packed triangles) that the level's geometry builder rebuilds into that form.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "testkit/level_bytes.hpp"

namespace testkit {

// Offsets of the level data header words in the world record.
namespace level_header {
inline constexpr std::uint32_t level_table_base = 0x1C, level_directory_address = 0x20, table54_base = 0x24;
inline constexpr std::uint32_t type_data_base = 0x28, resource_base = 0x2C, image_base = 0x30, cell_table_address = 0x34;
inline constexpr std::uint32_t table78_base = 0x38, primary_initial = 0x3C, secondary_initial = 0x40;
inline constexpr std::uint32_t entry12_address = 0x44, primary_initial_size = 0x48, secondary_initial_size = 0x4C;
inline constexpr std::uint32_t level_table = 0x50, table54 = 0x54, type_data_table = 0x58, resource_table = 0x5C;
inline constexpr std::uint32_t image_table = 0x60, level_directory = 0x64, cell_table = 0x68, grid = 0x6C;
inline constexpr std::uint32_t geometry = 0x70, block74 = 0x74, table78 = 0x78, world_entries = 0x7C, paths = 0x80;
inline constexpr std::uint32_t primary_flags = 0x84, secondary_flags = 0x88, entry12_table = 0x90;
inline constexpr std::uint32_t type_ids = 0x94, resource_ids = 0x98, image_ids = 0x9C, blockA0 = 0xA0;
inline constexpr std::uint32_t indexed_elements = 0xA4, element_keys = 0xA8, keyed_elements = 0xAC;
inline constexpr std::uint32_t counter_keys = 0xB0, master4_handle = 0xB4, directory_handle = 0xB8;
inline constexpr std::uint32_t cell_table_handle = 0xC4, entry12_handle = 0x100;
inline constexpr std::uint32_t current_level = 0x1CE38;
inline constexpr std::uint32_t scene_header = 0x1CC70;

// Loaded handles of the level entries: (entry, handle word, data word or 0).
struct LevelLoad {
    std::uint32_t entry, handle, data;
};
inline constexpr LevelLoad level_loads[] = {
    {1, 0xBC, geometry}, {4, 0xC0, grid}, {0, 0xC8, 0}, {6, 0xCC, 0},
    {3, 0xD0, 0},                {7, 0xD4, 0},            {2, 0xEC, 0},
};

// Master entries loaded whole: (entry, header word).
inline constexpr std::pair<std::uint32_t, std::uint32_t> master_data[] = {
    {1, world_entries}, {2, type_ids},          {10, resource_ids},
    {17, image_ids},    {11, block74},          {12, blockA0},
    {13, indexed_elements}, {15, element_keys}, {14, keyed_elements},
    {19, counter_keys},
};
}  // namespace level_header

struct LevelVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the moving height at +0xC starts at y
};

struct FloorTriangle {
    std::uint16_t region = 0;
    std::uint16_t flags = 0;
    LevelVertex corners[3];
};

// The groups' triangles follow each other in the triangle table, in group order.
struct TriangleGroup {
    float min_x = 0.0f, min_z = 0.0f, max_x = 0.0f, max_z = 0.0f;
    std::vector<FloorTriangle> triangles;
};

struct PathNode {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::int32_t triangle = -1;  // index into the triangle table; the loaded copy holds its address
};

struct LevelPath {
    LevelBytes steps;
    std::vector<PathNode> nodes;
};

// Bitmaps of one level: primary flag sets 0, 1 and 2 and secondary set 0.
struct LevelFlags {
    LevelBytes primary[3];
    LevelBytes secondary;
};

struct LevelDirectory {
    std::vector<LevelBytes> regions;  // 136-byte region records
    std::vector<TriangleGroup> groups;
    std::vector<LevelPath> paths;
    LevelFlags flags;
    // Entries other than 1 (geometry) and 2 (paths), by number. The directory has every
    // entry up to the highest number given, and at least 9; missing ones are empty.
    std::map<std::uint32_t, LevelBytes> entries;
};

struct KeyedElement {
    std::uint32_t key = 0;
    LevelBytes element;
};

// An id and its item; id tables keep the order given (the game's are sorted).
struct IdItem {
    std::uint32_t id = 0;
    LevelBytes data;
};

struct LevelData {
    std::vector<LevelDirectory> levels;  // at least one
    std::int32_t current_level = 0;

    std::vector<std::uint16_t> type_ids;   // master entry 2
    std::vector<LevelBytes> type_data;     // master entry 0, item i for type index i
    std::vector<LevelBytes> world_entries; // master entry 1
    std::vector<IdItem> resources;         // master entries 10 (ids) and 9 (items)
    std::vector<IdItem> images;            // master entries 17 (ids) and 16 (items)
    std::uint32_t indexed_element_size = 4;
    std::vector<LevelBytes> indexed_elements;  // master entry 13
    std::uint32_t keyed_element_size = 4;
    std::vector<KeyedElement> keyed_elements;  // master entries 15 (keys) and 14 (elements)
    std::vector<std::uint32_t> counter_keys;   // master entry 19
    LevelBytes counters;                       // entry 1 of the counter block
    // Master entries of other contents by number (3, 4, 11, 12, 18 ...). Entries 3 and 18
    // are offset tables: give them the bytes of a chunked block.
    std::map<std::uint32_t, LevelBytes> master_entries;
    bool geometry_as_grids = false;
};

struct LevelPlacement {
    std::uint32_t world_record = 0x8013DC70;
    std::uint32_t arena = 0x80400000;      // RDRAM for the loaded copies and their handles
    std::uint32_t cartridge = 0x00800000;  // cartridge address of the master directory
};

inline constexpr std::uint32_t primary_flag_buffer = 0x8016CB30;
inline constexpr std::uint32_t secondary_flag_buffer = 0x8016AB30;
inline constexpr std::uint32_t flag_buffer_size = 8192;

// Where the installed data lies.
class InstalledLevel {
public:
    std::uint32_t geometry_block = 0;
    std::uint32_t path_block = 0;
    std::uint32_t world_entry_block = 0;
    std::uint32_t arena_end = 0;  // first free byte after everything installed

    std::uint32_t region(std::size_t i) const;
    std::uint32_t triangle(std::size_t i) const;
    std::uint32_t triangle_count() const { return triangle_count_; }
    std::uint32_t vertex(std::size_t triangle, std::size_t corner) const;
    std::uint32_t path_node(std::size_t path, std::size_t node) const;
    std::uint32_t world_entry(std::size_t i) const;
    // Cartridge address of master entry k.
    std::uint32_t master_entry_address(std::size_t k) const;
    // The cartridge image of the master directory: the bytes at [address, address + size).
    std::span<const std::uint8_t> cartridge_bytes(std::uint32_t address, std::uint32_t size) const;

private:
    friend InstalledLevel install_level_data(std::uint8_t*, const LevelData&, const LevelPlacement&);

    std::uint32_t regions_ = 0, vertices_ = 0, triangles_ = 0, triangle_count_ = 0;
    std::vector<std::uint32_t> path_nodes_;
    std::vector<std::uint32_t> world_entries_;
    std::uint32_t cartridge_address_ = 0;
    LevelBytes cartridge_;
    std::vector<std::uint32_t> master_offsets_;
};

InstalledLevel install_level_data(std::uint8_t* rdram, const LevelData& data, const LevelPlacement& at = {});

}  // namespace testkit
