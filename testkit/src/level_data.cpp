/*
 * Builds a cartridge image of a level set from LevelData and installs it into emulated RDRAM in a
 * loaded state. master_directory nests chunked blocks at fixed master indices. install_level_data
 * walks that image through CartridgeBlock, stores cartridge addresses and RDRAM copies into words
 * of the world record, and allocates copies, heap-style blocks and handles from an Arena. The
 * current level's geometry is rebuilt at its arena address, and its path nodes' triangle indices
 * become triangle addresses. InstalledLevel keeps the resulting addresses for lookups.
 */
#include "testkit/level_data.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "vexo/memory.hpp"

namespace testkit {

namespace {

namespace header = level_header;

constexpr std::uint32_t master_entry_count = 20;
constexpr std::uint32_t minimum_level_entries = 9;
constexpr std::uint32_t region_size = 136;
constexpr std::uint32_t vertex_size = 16;
constexpr std::uint32_t triangle_size = 32;
constexpr std::uint32_t group_size = 20;
constexpr std::uint32_t path_node_size = 56;
constexpr std::uint32_t table_header = 8;

using level_header::LevelLoad;
using level_header::level_loads;
using level_header::master_data;

// An empty block is 8 bytes: a count of 0 and a single end offset of 8.
LevelBytes empty_block() { return ChunkedBlock{}.bytes(); }

LevelBytes block_of(std::span<const LevelBytes> entries) {
    ChunkedBlock block;
    for (const LevelBytes& e : entries) block.add(e);
    return block.bytes();
}

// Pointers into level.groups, taken group by group, so the level must outlive them; every later
// table numbers triangles in this order.
std::vector<const FloorTriangle*> triangles_of(const LevelDirectory& level) {
    std::vector<const FloorTriangle*> triangles;
    for (const TriangleGroup& g : level.groups)
        for (const FloorTriangle& t : g.triangles) triangles.push_back(&t);
    return triangles;
}

// No vertex is shared: triangle 2, corner 1 starts at 16 * 7 = 112. Each vertex holds x, y and z,
// then y again at +12.
LevelBytes vertex_array(std::span<const FloorTriangle* const> triangles) {
    LevelBytes vertices;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            const LevelVertex& v = triangles[i]->corners[c];
            const std::size_t at = vertex_size * (3 * i + c);
            vertices.f32(at, v.x).f32(at + 4, v.y).f32(at + 8, v.z).f32(at + 12, v.y);
        }
    }
    return vertices;
}

// Each 32-byte record holds region and flags, then the three corner addresses at 4, 8 and 12; the
// rest stays zero. With first_vertex 0x100, triangle 1 corner 0 points at 0x100 + 48.
LevelBytes triangle_table(std::span<const FloorTriangle* const> triangles, std::uint32_t first_vertex) {
    std::vector<LevelBytes> records;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        LevelBytes t(triangle_size);
        t.u16(0, triangles[i]->region).u16(2, triangles[i]->flags);
        for (std::uint32_t c = 0; c < 3; ++c)
            t.u32(4 + 4 * c, first_vertex + vertex_size * static_cast<std::uint32_t>(3 * i + c));
        records.push_back(t);
    }
    return counted_table(triangle_size, records);
}

LevelBytes group_table(const LevelDirectory& level) {
    std::vector<LevelBytes> groups;
    for (const TriangleGroup& g : level.groups) {
        LevelBytes r(group_size);
        r.f32(0, g.min_x).f32(4, g.min_z).f32(8, g.max_x).f32(12, g.max_z);
        r.u32(16, static_cast<std::uint32_t>(g.triangles.size()));
        groups.push_back(r);
    }
    return counted_table(group_size, groups);
}

// Geometry block: region records, vertices, triangles, groups. The triangles' vertex words
// are addresses from `base` (the block's start: 0 in the cartridge, its RDRAM address
// once loaded).
ChunkedBlock geometry_block(const LevelDirectory& level, std::uint32_t base) {
    const std::vector<const FloorTriangle*> triangles = triangles_of(level);
    const auto build = [&](std::uint32_t first_vertex) {
        ChunkedBlock block;
        block.add(counted_table(region_size, level.regions));
        block.add(vertex_array(triangles));
        block.add(triangle_table(triangles, first_vertex));
        block.add(group_table(level));
        return block;
    };
    // The vertex words do not change the layout: lay it out once to find the vertices.
    return build(base + build(0).offset_of(1));
}

// The geometry entry as the cartridge holds it, before the level's geometry builder makes
// the loaded form of geometry_block from it: byte grids of the region records, of the
// vertices (whole units, for a vertex scale of 1), of the packed triangles (three vertices
// each, no neighbours) and of the groups.
LevelBytes cartridge_geometry(const LevelDirectory& level) {
    constexpr std::uint32_t packed_triangle_size = 20;
    constexpr std::uint16_t no_neighbour = 0xFFFF;
    const std::vector<const FloorTriangle*> triangles = triangles_of(level);
    std::vector<LevelBytes> vertices, packed;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        LevelBytes t(packed_triangle_size);
        t.u16(0, triangles[i]->region).u16(2, triangles[i]->flags);
        for (std::uint32_t c = 0; c < 3; ++c) {
            const LevelVertex& v = triangles[i]->corners[c];
            // Rounds to the nearest whole number and keeps its two's-complement bits, so -2.6 is
            // stored as 0xFFFFFFFD.
            const auto whole = [](float f) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(f))); };
            vertices.push_back(LevelBytes(vertex_size).u32(0, whole(v.x)).u32(4, whole(v.y)).u32(8, whole(v.z)).u32(12, whole(v.y)));
            // Corner indices go at 4, 6 and 8 and the no-neighbour marker at 0xA, 0xC and 0xE;
            // bytes 16..19 stay zero.
            t.u16(4 + 2 * c, static_cast<std::uint16_t>(3 * i + c)).u16(0xA + 2 * c, no_neighbour);
        }
        packed.push_back(t);
    }
    std::vector<LevelBytes> groups;
    for (const TriangleGroup& g : level.groups) {
        LevelBytes r(group_size);
        r.f32(0, g.min_x).f32(4, g.min_z).f32(8, g.max_x).f32(12, g.max_z);
        r.u32(16, static_cast<std::uint32_t>(g.triangles.size()));
        groups.push_back(r);
    }
    ChunkedBlock block;
    block.add(byte_grid(region_size, level.regions));
    block.add(byte_grid(vertex_size, vertices));
    block.add(byte_grid(packed_triangle_size, packed));
    block.add(byte_grid(group_size, groups));
    return block.bytes();
}

// Each path is a two-entry block: steps, then a counted table of 56-byte nodes. The word at 12
// holds the triangle index here, and install_level_data later replaces it with an address.
ChunkedBlock path_block(const LevelDirectory& level) {
    ChunkedBlock block;
    for (const LevelPath& path : level.paths) {
        std::vector<LevelBytes> nodes;
        for (const PathNode& n : path.nodes) {
            LevelBytes node(path_node_size);
            node.f32(0, n.x).f32(4, n.y).f32(8, n.z).u32(12, static_cast<std::uint32_t>(n.triangle));
            nodes.push_back(node);
        }
        ChunkedBlock entry;
        entry.add(path.steps);
        entry.add(counted_table(path_node_size, nodes));
        block.add(entry);
    }
    return block;
}

LevelBytes level_directory(const LevelDirectory& level, bool geometry_as_grids) {
    std::uint32_t count = minimum_level_entries;
    // At least nine entries, or the last key plus one if that is larger; keys with no data are
    // filled, so entry indices stay fixed.
    if (!level.entries.empty()) count = std::max(count, level.entries.rbegin()->first + 1);
    ChunkedBlock dir;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Entries 1 and 2 are always generated, so supplied keys 1 and 2 are ignored. The non-grid
        // geometry's vertex words count from base 0.
        if (k == 1) {
            dir.add(geometry_as_grids ? cartridge_geometry(level) : geometry_block(level, 0).bytes());
        } else if (k == 2) {
            dir.add(path_block(level));
        } else if (const auto it = level.entries.find(k); it != level.entries.end()) {
            dir.add(it->second);
        } else {
            // Entries 5 and 12 must be chunked blocks, because install_level_data reads them as
            // nested blocks; other missing entries are zero-byte.
            dir.add(k == 5 || k == 12 ? empty_block() : LevelBytes{});
        }
    }
    return dir.bytes();
}

LevelBytes flag_set(const LevelBytes& bitmap) { return block_of(std::vector<LevelBytes>{LevelBytes{}, bitmap}); }

// Each level gives a block of its three primary flag sets, and the outer block pairs all the
// levels with a block whose second entry is data.counters.
LevelBytes primary_flag_block(const LevelData& data) {
    std::vector<LevelBytes> levels;
    for (const LevelDirectory& level : data.levels) {
        const auto& sets = level.flags.primary;
        levels.push_back(block_of(std::vector<LevelBytes>{flag_set(sets[0]), flag_set(sets[1]), flag_set(sets[2])}));
    }
    const LevelBytes counter_block = block_of(std::vector<LevelBytes>{LevelBytes{}, data.counters});
    return block_of(std::vector<LevelBytes>{block_of(levels), counter_block});
}

LevelBytes secondary_flag_block(const LevelData& data) {
    std::vector<LevelBytes> levels;
    for (const LevelDirectory& level : data.levels)
        levels.push_back(block_of(std::vector<LevelBytes>{flag_set(level.flags.secondary)}));
    return block_of(std::vector<LevelBytes>{block_of(levels)});
}

LevelBytes id_items_block(const std::vector<IdItem>& items) {
    ChunkedBlock block;
    for (const IdItem& item : items) block.add(item.data);
    return block.bytes();
}

// Ids follow the order of id_items_block's entries, so the i-th id names the i-th data entry.
LevelBytes id_table(const std::vector<IdItem>& items) {
    std::vector<std::uint32_t> ids;
    for (const IdItem& item : items) ids.push_back(item.id);
    return counted_u32(ids);
}

LevelBytes master_directory(const LevelData& data) {
    // Indices 4, 8, 11 and 12 stay zero-byte unless master_entries supplies them.
    std::vector<LevelBytes> entries(master_entry_count);
    entries[0] = block_of(data.type_data);
    ChunkedBlock world;
    for (const LevelBytes& e : data.world_entries) world.add(e);
    entries[1] = world.bytes();
    entries[2] = counted_u16(data.type_ids);
    entries[3] = empty_block();
    std::vector<LevelBytes> directories;
    for (const LevelDirectory& level : data.levels) directories.push_back(level_directory(level, data.geometry_as_grids));
    entries[5] = block_of(directories);
    entries[6] = primary_flag_block(data);
    entries[7] = secondary_flag_block(data);
    entries[9] = id_items_block(data.resources);
    entries[10] = id_table(data.resources);
    entries[13] = counted_table(data.indexed_element_size, data.indexed_elements);
    std::vector<LevelBytes> keyed;
    std::vector<std::uint32_t> keys;
    // Keyed elements split into parallel tables: entry 14 holds the padded elements and entry 15
    // holds the keys in the same order.
    for (const KeyedElement& k : data.keyed_elements) {
        keyed.push_back(k.element);
        keys.push_back(k.key);
    }
    entries[14] = counted_table(data.keyed_element_size, keyed);
    entries[15] = counted_u32(keys);
    entries[16] = id_items_block(data.images);
    entries[17] = id_table(data.images);
    entries[18] = empty_block();
    entries[19] = counted_u32(data.counter_keys);
    // A supplied entry replaces the built one at its index, and an index past the end grows the
    // directory with zero-byte entries in between.
    for (const auto& [k, bytes] : data.master_entries) {
        if (k >= entries.size()) entries.resize(k + 1);
        entries[k] = bytes;
    }
    return block_of(entries);
}

std::uint32_t be_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// A chunked block inside a cartridge image: entry addresses and sizes.
struct CartridgeBlock {
    std::span<const std::uint8_t> image;
    // image_address is the cartridge address of image[0], and every read subtracts it to index the
    // span.
    std::uint32_t image_address;
    std::uint32_t at;  // cartridge address of the block

    std::uint32_t count() const { return be_word(image, at - image_address); }
    std::uint32_t offset(std::uint32_t i) const { return be_word(image, at - image_address + 4 + 4 * i); }
    // Follows offset i to a nested block, so master.entry(5).entry(n) reaches level n's directory.
    CartridgeBlock entry(std::uint32_t i) const { return {image, image_address, at + offset(i)}; }
    // i must be below count(), since this reads offset i + 1.
    std::uint32_t size(std::uint32_t i) const { return offset(i + 1) - offset(i); }
    std::span<const std::uint8_t> bytes_of(std::uint32_t i) const {
        return image.subspan(at + offset(i) - image_address, size(i));
    }
    // The count word and all count + 1 offsets, which is what install copies into RDRAM as a
    // table.
    std::span<const std::uint8_t> offset_table() const {
        return image.subspan(at - image_address, 4 + 4 * (count() + 1));
    }
};

// Hands out RDRAM addresses in order: each reservation returns next_ and then moves it past the
// size, rounded up to 16. Starting at 0x1000, reserve(20) returns 0x1000 and leaves next_ at
// 0x1020. Returned addresses are 16-aligned only if start is, and nothing is released.
class Arena {
public:
    Arena(std::uint8_t* rdram, std::uint32_t start) : rdram_(rdram), next_(start) {}

    std::uint32_t copy(std::span<const std::uint8_t> bytes) {
        const std::uint32_t at = reserve(static_cast<std::uint32_t>(bytes.size()));
        vexo::copy_to_rdram(rdram_, at, bytes.data(), bytes.size());
        return at;
    }
    // A copy laid as the heap lays a loaded block: after the 32-byte header of its region
    // block, whose used word counts the header and the rounded-up bytes.
    std::uint32_t heap_copy(std::span<const std::uint8_t> bytes) {
        constexpr std::uint32_t region_header = 32, used_word = 0x10;
        // Header plus data, rounded up to 16: 40 bytes give (32 + 40 + 15) & ~15 = 80.
        const auto used = static_cast<std::uint32_t>((region_header + bytes.size() + 15) & ~std::size_t{15});
        const std::uint32_t block = reserve(used);
        vexo::store_u32(rdram_, block + used_word, used);
        vexo::copy_to_rdram(rdram_, block + region_header, bytes.data(), bytes.size());
        return block + region_header;
    }
    // A cache handle: its word +0 is the data's address.
    std::uint32_t handle(std::uint32_t data) {
        const std::uint32_t at = reserve(16);
        vexo::store_u32(rdram_, at, data);
        return at;
    }
    std::uint32_t reserve(std::uint32_t size) {
        const std::uint32_t at = next_;
        next_ = (next_ + size + 15) & ~15u;
        return at;
    }
    std::uint32_t end() const { return next_; }

private:
    std::uint8_t* rdram_;
    std::uint32_t next_;
};

void put_flag_buffer(std::uint8_t* rdram, std::uint32_t buffer, std::span<const std::uint8_t> initial) {
    // Only the initial bytes are written; the rest of the buffer keeps what it held.
    if (initial.size() > flag_buffer_size) throw std::length_error("flag block larger than its buffer");
    vexo::copy_to_rdram(rdram, buffer, initial.data(), initial.size());
}

}  // namespace

std::uint32_t InstalledLevel::region(std::size_t i) const {
    return regions_ + table_header + region_size * static_cast<std::uint32_t>(i);
}

std::uint32_t InstalledLevel::triangle(std::size_t i) const {
    return triangles_ + table_header + triangle_size * static_cast<std::uint32_t>(i);
}

std::uint32_t InstalledLevel::vertex(std::size_t triangle, std::size_t corner) const {
    // The vertex array has no header; triangle i, corner c is record 3i + c.
    return vertices_ + vertex_size * static_cast<std::uint32_t>(3 * triangle + corner);
}

std::uint32_t InstalledLevel::path_node(std::size_t path, std::size_t node) const {
    // Only the path index is range-checked, by .at.
    return path_nodes_.at(path) + table_header + path_node_size * static_cast<std::uint32_t>(node);
}

std::uint32_t InstalledLevel::world_entry(std::size_t i) const { return world_entries_.at(i); }

std::uint32_t InstalledLevel::master_entry_address(std::size_t k) const {
    // Entry k's address is the cartridge base plus offset k from the master block's offset table.
    return cartridge_address_ + master_offsets_.at(k);
}

std::span<const std::uint8_t> InstalledLevel::cartridge_bytes(std::uint32_t address, std::uint32_t size) const {
    // The end is computed in 64 bits, so address + size cannot wrap around and slip past the
    // check.
    const std::uint64_t end = std::uint64_t{address} + size;
    if (address < cartridge_address_ || end > std::uint64_t{cartridge_address_} + cartridge_.size())
        throw std::out_of_range("read outside the synthetic cartridge image");
    return cartridge_.data().subspan(address - cartridge_address_, size);
}

InstalledLevel install_level_data(std::uint8_t* rdram, const LevelData& data, const LevelPlacement& at) {
    if (data.current_level < 0 || static_cast<std::size_t>(data.current_level) >= data.levels.size())
        throw std::out_of_range("the current level has no directory");
    InstalledLevel out;
    out.cartridge_ = master_directory(data);
    out.cartridge_address_ = at.cartridge;
    const CartridgeBlock master{out.cartridge_.data(), at.cartridge, at.cartridge};
    for (std::uint32_t k = 0; k <= master.count(); ++k) out.master_offsets_.push_back(master.offset(k));

    Arena arena(rdram, at.arena);
    const std::uint32_t w = at.world_record;
    auto put = [&](std::uint32_t word, std::uint32_t value) { vexo::store_u32(rdram, w + word, value); };

    // World set-up: bases and loaded copies of the master entries.
    const auto rebased = [&](std::uint32_t k, std::uint32_t base_word, std::uint32_t table_word) {
        // The base word gets the entry's cartridge address and the table word an RDRAM copy of its
        // offset table, so base plus a copied offset gives a sub-entry's cartridge address.
        put(base_word, master.entry(k).at);
        put(table_word, arena.copy(master.entry(k).offset_table()));
    };
    rebased(5, header::level_table_base, header::level_table);
    rebased(3, header::table54_base, header::table54);
    rebased(0, header::type_data_base, header::type_data_table);
    rebased(9, header::resource_base, header::resource_table);
    rebased(16, header::image_base, header::image_table);
    rebased(18, header::table78_base, header::table78);
    // Each master_data entry becomes a heap block, and its world word gets the data address past
    // the block header.
    for (const auto& [k, word] : master_data) put(word, arena.heap_copy(master.bytes_of(k)));
    // Entry 4 is reached through a handle whose first word is the copy's address.
    put(header::master4_handle, arena.handle(arena.copy(master.bytes_of(4))));
    put(header::primary_initial, master.entry(6).at);
    put(header::secondary_initial, master.entry(7).at);
    put(header::primary_initial_size, master.size(6));
    put(header::secondary_initial_size, master.size(7));
    // Copying throws if either initial block exceeds flag_buffer_size; the world words keep both
    // the cartridge addresses and the buffer addresses.
    put_flag_buffer(rdram, primary_flag_buffer, master.bytes_of(6));
    put_flag_buffer(rdram, secondary_flag_buffer, master.bytes_of(7));
    put(header::primary_flags, primary_flag_buffer);
    put(header::secondary_flags, secondary_flag_buffer);
    // Read back from the world record, so it is whatever that word holds after the stores above.
    out.world_entry_block = vexo::load_u32(rdram, w + header::world_entries);

    // Scene set-up of the current level.
    const auto level_index = static_cast<std::uint32_t>(data.current_level);
    const LevelDirectory& level = data.levels[level_index];
    vexo::store_u32(rdram, w + header::current_level, level_index);
    const CartridgeBlock dir = master.entry(5).entry(level_index);
    put(header::level_directory_address, dir.at);
    put(header::level_directory, arena.copy(dir.offset_table()));
    put(header::directory_handle, arena.handle(vexo::load_u32(rdram, w + header::level_directory)));

    std::uint32_t geometry_at = 0, paths_at = 0;
    for (const LevelLoad& load : level_loads) {
        std::uint32_t data_at = 0;
        if (load.entry == 1) {
            // Geometry is not copied from the cartridge, even when the cartridge holds grids. It
            // is rebuilt with geometry_at as its base, so vertex words are absolute RDRAM
            // addresses, and the base-0 layout has the same size for the reservation.
            geometry_at = arena.reserve(static_cast<std::uint32_t>(geometry_block(level, 0).bytes().size()));
            const LevelBytes loaded = geometry_block(level, geometry_at).bytes();
            vexo::copy_to_rdram(rdram, geometry_at, loaded.data().data(), loaded.size());
            data_at = geometry_at;
        } else {
            data_at = arena.copy(dir.bytes_of(load.entry));
        }
        // The copy of entry 2 is kept for path relocation, and entry 0's address also becomes the
        // scene header.
        if (load.entry == 2) paths_at = data_at;
        if (load.entry == 0) put(header::scene_header, data_at);
        put(load.handle, arena.handle(data_at));
        if (load.data != 0) put(load.data, data_at);
    }
    const CartridgeBlock cells = dir.entry(5);
    put(header::cell_table_address, cells.at);
    put(header::cell_table, arena.copy(cells.offset_table()));
    put(header::cell_table_handle, arena.handle(vexo::load_u32(rdram, w + header::cell_table)));
    const std::uint32_t entries = dir.count();
    // Optional entries: (entry, handle word).
    const std::pair<std::uint32_t, std::uint32_t> optional[] = {{9, 0xF0}, {10, 0xF4}, {11, 0xFC}};
    for (const auto& [entry, handle] : optional) {
        // Both tests come down to entry < entries, so entries 9, 10 and 11 are each copied only
        // when the directory reaches them.
        const bool present = entry == 11 ? entries > 11 : entries >= 9;
        if (present && entry < entries) put(handle, arena.handle(arena.copy(dir.bytes_of(entry))));
    }
    // Entry 12 is read as a nested block only when the directory has 13 or more entries.
    if (entries >= 13) {
        const CartridgeBlock table12 = dir.entry(12);
        put(header::entry12_address, table12.at);
        put(header::entry12_table, arena.copy(table12.offset_table()));
        put(header::entry12_handle, arena.handle(vexo::load_u32(rdram, w + header::entry12_table)));
    }

    // The loaded world entries start from their initial values.
    const std::uint32_t block = out.world_entry_block;
    for (std::uint32_t i = 0; i < data.world_entries.size(); ++i) {
        // An entry's address is the block base plus its offset word; for initial data of 12 bytes
        // or more, the word at +8 is copied to +4.
        const std::uint32_t entry = block + vexo::load_u32(rdram, block + 4 + 4 * i);
        out.world_entries_.push_back(entry);
        if (data.world_entries[i].size() >= 12) vexo::store_u32(rdram, entry + 4, vexo::load_u32(rdram, entry + 8));
    }

    // Geometry and the relocated path block.
    out.geometry_block = geometry_at;
    // Rebuilding with the same base gives the layout that was just copied, so its offsets locate
    // regions, vertices and triangles.
    const ChunkedBlock geometry = geometry_block(level, geometry_at);
    out.regions_ = geometry_at + geometry.offset_of(0);
    out.vertices_ = geometry_at + geometry.offset_of(1);
    out.triangles_ = geometry_at + geometry.offset_of(2);
    out.triangle_count_ = vexo::load_u32(rdram, out.triangles_ + 4);
    out.path_block = paths_at;
    for (std::uint32_t p = 0; p < level.paths.size(); ++p) {
        const std::uint32_t path = paths_at + vexo::load_u32(rdram, paths_at + 4 + 4 * p);
        // The offset word at path + 8 is entry 1 of the path's two-entry block, the counted node
        // table.
        const std::uint32_t nodes = path + vexo::load_u32(rdram, path + 8);
        out.path_nodes_.push_back(nodes);
        for (std::uint32_t n = 0; n < level.paths[p].nodes.size(); ++n) {
            const std::int32_t tri = level.paths[p].nodes[n].triangle;
            // A negative or too-large index becomes 0; index 2 becomes triangles_ + 8 + 2 * 32.
            const bool valid = tri >= 0 && static_cast<std::uint32_t>(tri) < out.triangle_count_;
            vexo::store_u32(rdram, out.path_node(p, n) + 12, valid ? out.triangle(static_cast<std::size_t>(tri)) : 0);
        }
    }
    put(header::paths, paths_at);
    out.arena_end = arena.end();
    return out;
}

}  // namespace testkit
