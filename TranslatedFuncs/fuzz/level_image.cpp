/*
 * Installs a cartridge image of the master directory into emulated memory, laid out the way the
 * world and scene set-ups leave it. Block reads chunked blocks: a big-endian count word followed
 * by count+1 offset words, where entry i holds the bytes between offsets i and i+1. Arena hands
 * out addresses from the placement's arena range in 16-byte steps; it holds the copies of offset
 * tables, entry data and 16-byte handles. Installer first writes the world record words from the
 * master entries. It then takes the level's directory from master entry 5, loads that level's
 * entries, and relocates the loaded triangles and path nodes. The arena's end is reported whether
 * or not the install succeeds.
 */
#include "level_image.hpp"

#include <cstddef>
#include <optional>
#include <utility>

#include "testkit/level_data.hpp"
#include "vexo/memory.hpp"

namespace loader_fuzz {

namespace {

namespace header = testkit::level_header;

// The master block needs at least this many entries, and a level directory needs at least
// loaded_level_entries.
constexpr std::uint32_t master_entry_count = 20;
constexpr std::uint32_t loaded_level_entries = 8;
constexpr std::uint32_t primary_flag_buffer = 0x8016CB30;
constexpr std::uint32_t secondary_flag_buffer = 0x8016AB30;
constexpr std::uint32_t flag_buffer_size = 8192;
constexpr std::uint32_t table_header = 8;
// Triangle and path tables begin with an 8-byte header, followed by fixed-size records; entries 2
// and 1 of the geometry block and of each path hold them.
constexpr std::uint32_t triangle_size = 32;
constexpr std::uint32_t path_node_size = 56;
constexpr std::uint32_t geometry_triangles = 2;
constexpr std::uint32_t path_nodes = 1;

using testkit::level_header::LevelLoad;
using testkit::level_header::level_loads;
using testkit::level_header::master_data;

// Reads the big-endian word at `at`; the caller must keep at+3 inside the span. For example, the
// bytes 00 00 01 02 give 0x102.
std::uint32_t be_word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

// A chunked block at the start of `bytes` (the entry that holds it) whose offset table lies
// inside those bytes; `absolute` is its offset in the whole image.
class Block {
public:
    // The bytes must hold the count word and all count+1 offsets. For count 2 that is 4 + 12 = 16
    // bytes. The count is widened to 64 bits, so a huge count fails the check instead of wrapping.
    static std::optional<Block> in(std::optional<std::span<const std::uint8_t>> bytes, std::uint64_t absolute) {
        if (!bytes || bytes->size() < 4) return std::nullopt;
        const std::uint64_t count = be_word(*bytes, 0);
        if (4 + 4 * (count + 1) > bytes->size()) return std::nullopt;
        return Block(*bytes, absolute, static_cast<std::uint32_t>(count));
    }

    std::uint32_t count() const { return count_; }
    std::uint64_t offset() const { return absolute_; }
    // The count word and its offsets, copied unchanged so that the loaded offset table keeps the
    // image's offsets.
    std::span<const std::uint8_t> offset_table() const { return bytes_.first(4 + 4 * (std::size_t{count_} + 1)); }

    // Entry i's bytes, when i is an entry and they lie inside this block's bytes.
    std::optional<std::span<const std::uint8_t>> bytes_of(std::uint32_t i) const {
        if (i >= count_) return std::nullopt;
        const std::uint64_t start = entry_offset(i), end = entry_offset(i + 1);
        // Rejects offsets that go backwards or run past this block's bytes, so every returned span
        // lies inside the image.
        if (start > end || end > bytes_.size()) return std::nullopt;
        return bytes_.subspan(start, end - start);
    }
    // A nested block; its absolute offset is this block's offset plus the entry's offset.
    std::optional<Block> entry(std::uint32_t i) const { return in(bytes_of(i), entry_start(i)); }
    std::uint64_t entry_start(std::uint32_t i) const { return absolute_ + entry_offset(i); }

private:
    Block(std::span<const std::uint8_t> bytes, std::uint64_t absolute, std::uint32_t count)
        : bytes_(bytes), absolute_(absolute), count_(count) {}
    std::uint32_t entry_offset(std::uint32_t i) const { return be_word(bytes_, 4 + 4 * std::size_t{i}); }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t absolute_;
    std::uint32_t count_;
};

// A bump allocator over [start, end) that never frees; on failure it returns nullopt without
// advancing.
class Arena {
public:
    Arena(std::uint8_t* rdram, std::uint32_t start, std::uint32_t end) : rdram_(rdram), next_(start), end_(end) {}

    std::optional<std::uint32_t> copy(std::optional<std::span<const std::uint8_t>> bytes) {
        if (!bytes) return std::nullopt;
        const auto at = reserve(bytes->size());
        // Nothing is copied when the reservation fails, and the empty result then propagates to
        // the caller.
        if (at) vexo::copy_to_rdram(rdram_, *at, bytes->data(), bytes->size());
        return at;
    }
    // A copy laid as the heap lays a loaded block: after the 32-byte header of its region
    // block, whose used word counts the header and the rounded-up bytes.
    std::optional<std::uint32_t> heap_copy(std::optional<std::span<const std::uint8_t>> bytes) {
        constexpr std::uint32_t region_header = 32, used_word = 0x10;
        if (!bytes) return std::nullopt;
        // For example, 20 bytes give (32 + 20 + 15) rounded down to a multiple of 16, which is 64.
        const std::uint64_t used = (region_header + std::uint64_t{bytes->size()} + 15) & ~std::uint64_t{15};
        const auto block = reserve(used);
        if (!block) return std::nullopt;
        vexo::store_u32(rdram_, *block + used_word, static_cast<std::uint32_t>(used));
        vexo::copy_to_rdram(rdram_, *block + region_header, bytes->data(), bytes->size());
        return *block + region_header;
    }
    // A cache handle: its word +0 is the data's address.
    std::optional<std::uint32_t> handle(std::optional<std::uint32_t> data) {
        if (!data) return std::nullopt;
        // Only word 0 of the 16 reserved bytes is written.
        const auto at = reserve(16);
        if (at) vexo::store_u32(rdram_, *at, *data);
        return at;
    }
    std::optional<std::uint32_t> reserve(std::uint64_t size) {
        // The end is rounded up to 16 while the start stays at next_. With next_ at 0x100 and a
        // size of 20, the result is 0x100 and next_ becomes 0x120.
        const std::uint64_t next = (std::uint64_t{next_} + size + 15) & ~std::uint64_t{15};
        if (next > end_) return std::nullopt;
        const std::uint32_t at = next_;
        next_ = static_cast<std::uint32_t>(next);
        return at;
    }
    std::uint32_t end() const { return next_; }

private:
    std::uint8_t* rdram_;
    std::uint32_t next_;
    std::uint32_t end_;
};

// The installer writes to the world record at at.world_record. It needs world_setup before
// scene_setup, and the geometry must be relocated before the paths so that triangle_table_ is set.
class Installer {
public:
    Installer(std::uint8_t* rdram, std::span<const std::uint8_t> image, const LevelImagePlacement& at)
        : rdram_(rdram), image_(image), at_(at), arena_(rdram, at.arena, at.arena_end) {}

    bool install(std::uint32_t level, InstalledLevelImage& out) {
        const auto master = Block::in(image_, 0);
        if (!master || master->count() < master_entry_count) return false;
        if (!world_setup(*master)) return false;
        const auto levels = master->entry(5);
        const auto dir = levels ? levels->entry(level) : std::nullopt;
        if (!dir || dir->count() < loaded_level_entries) return false;
        // The chosen level number is stored before the scene set-up runs.
        vexo::store_u32(rdram_, at_.world_record + header::current_level, level);
        return scene_setup(*dir, out);
    }

    std::uint32_t arena_end() const { return arena_.end(); }

private:
    void put(std::uint32_t word, std::uint32_t value) { vexo::store_u32(rdram_, at_.world_record + word, value); }
    // Returns false when an allocation or lookup failed, which lets each step stop the install
    // with a single test.
    bool put(std::uint32_t word, std::optional<std::uint32_t> value) {
        if (value) put(word, *value);
        return value.has_value();
    }
    // Turns an offset in the image into a cartridge address by adding the placement's base.
    std::uint32_t cartridge(std::uint64_t offset) const { return at_.cartridge + static_cast<std::uint32_t>(offset); }
    std::uint32_t word_at(std::uint32_t addr) const { return vexo::load_u32(rdram_, addr); }

    // The base word gets the entry's cartridge address, and the table word gets the address of its
    // copied offset table.
    bool rebased(const Block& master, std::uint32_t k, std::uint32_t base_word, std::uint32_t table_word) {
        const auto entry = master.entry(k);
        if (!entry) return false;
        put(base_word, cartridge(entry->offset()));
        return put(table_word, arena_.copy(entry->offset_table()));
    }

    bool flag_buffer(const Block& master, std::uint32_t k, std::uint32_t buffer) {
        const auto bytes = master.bytes_of(k);
        // Entries larger than the 8192-byte buffer, or with bad offsets, make the install fail.
        if (!bytes || bytes->size() > flag_buffer_size) return false;
        vexo::copy_to_rdram(rdram_, buffer, bytes->data(), bytes->size());
        return true;
    }

    bool world_setup(const Block& master) {
        if (!rebased(master, 5, header::level_table_base, header::level_table) ||
            !rebased(master, 3, header::table54_base, header::table54) ||
            !rebased(master, 0, header::type_data_base, header::type_data_table) ||
            !rebased(master, 9, header::resource_base, header::resource_table) ||
            !rebased(master, 16, header::image_base, header::image_table) ||
            !rebased(master, 18, header::table78_base, header::table78)) {
            return false;
        }
        // Each listed master entry is laid out as a loaded heap block, and its data address goes
        // into its word.
        for (const auto& [k, word] : master_data) {
            if (!put(word, arena_.heap_copy(master.bytes_of(k)))) return false;
        }
        if (!put(header::master4_handle, arena_.handle(arena_.copy(master.bytes_of(4))))) return false;
        if (!flag_buffer(master, 6, primary_flag_buffer) || !flag_buffer(master, 7, secondary_flag_buffer)) return false;
        put(header::primary_initial, cartridge(master.entry_start(6)));
        put(header::secondary_initial, cartridge(master.entry_start(7)));
        // Dereferencing is sound here because flag_buffer has already checked entries 6 and 7.
        put(header::primary_initial_size, static_cast<std::uint32_t>(master.bytes_of(6)->size()));
        put(header::secondary_initial_size, static_cast<std::uint32_t>(master.bytes_of(7)->size()));
        put(header::primary_flags, primary_flag_buffer);
        put(header::secondary_flags, secondary_flag_buffer);
        // The loaded world entries start from their initial values.
        const auto world = master.entry(1);
        if (!world) return false;
        // The block address is read back from the world record, so an earlier step must have
        // written header::world_entries.
        const std::uint32_t block = word_at(at_.world_record + header::world_entries);
        for (std::uint32_t i = 0; i < world->count(); ++i) {
            const auto entry = world->bytes_of(i);
            if (!entry) continue;
            // An entry's place in the loaded block is its offset inside master entry 1.
            const std::uint32_t at = block + static_cast<std::uint32_t>(world->entry_start(i) - world->offset());
            // Entries shorter than 12 bytes keep their loaded bytes unchanged.
            if (entry->size() >= 12) vexo::store_u32(rdram_, at + 4, word_at(at + 8));
        }
        return true;
    }

    // The triangles' vertex words hold offsets from the geometry block's start.
    void relocate_geometry(const Block& geometry, std::uint32_t loaded, InstalledLevelImage& out) {
        const auto triangles = geometry.bytes_of(geometry_triangles);
        if (!triangles || triangles->size() < table_header) return;
        // The triangle table's loaded address is the loaded block plus entry 2's offset within the
        // geometry block.
        const std::uint32_t table = loaded + static_cast<std::uint32_t>(geometry.entry_start(geometry_triangles) - geometry.offset());
        out.triangle_count = word_at(table + 4);
        // The count word comes from the data, so the loop is also bounded by the records that fit.
        // For example, 72 bytes give (72 - 8) / 32 = 2.
        const std::uint64_t whole = (triangles->size() - table_header) / triangle_size;
        for (std::uint64_t i = 0; i < whole && i < out.triangle_count; ++i) {
            const auto t = table + table_header + triangle_size * static_cast<std::uint32_t>(i);
            // Words +4, +8 and +12 (the three corners) are offsets that become loaded addresses.
            for (std::uint32_t corner = 4; corner <= 12; corner += 4) vexo::store_u32(rdram_, t + corner, word_at(t + corner) + loaded);
        }
        triangle_table_ = table;
    }

    // The nodes' triangle words hold indices into the triangle table.
    void relocate_paths(const Block& paths, std::uint32_t loaded, InstalledLevelImage& out) {
        // The count includes paths that are skipped below for missing or short node tables.
        out.path_count = paths.count();
        for (std::uint32_t p = 0; p < paths.count(); ++p) {
            const auto path = paths.entry(p);
            const auto nodes = path ? path->bytes_of(path_nodes) : std::nullopt;
            if (!nodes || nodes->size() < table_header) continue;
            const std::uint32_t table = loaded + static_cast<std::uint32_t>(path->entry_start(path_nodes) - paths.offset());
            const std::uint64_t whole = (nodes->size() - table_header) / path_node_size;
            for (std::uint64_t n = 0; n < whole; ++n) {
                const std::uint32_t node = table + table_header + path_node_size * static_cast<std::uint32_t>(n);
                const std::uint32_t triangle = word_at(node + 12);
                // An out-of-range index, or a missing triangle table, leaves 0. Index 3 otherwise
                // becomes triangle_table_ + 8 + 96.
                const bool valid = triangle_table_ != 0 && triangle < out.triangle_count;
                vexo::store_u32(rdram_, node + 12, valid ? triangle_table_ + table_header + triangle_size * triangle : 0);
            }
        }
    }

    bool scene_setup(const Block& dir, InstalledLevelImage& out) {
        put(header::level_directory_address, cartridge(dir.offset()));
        if (!put(header::level_directory, arena_.copy(dir.offset_table()))) return false;
        // The handle wraps the directory copy's address, which is read back from the word just
        // written.
        if (!put(header::directory_handle, arena_.handle(word_at(at_.world_record + header::level_directory)))) return false;

        for (const LevelLoad& load : level_loads) {
            // A missing entry or a full arena fails the whole install.
            const auto data = arena_.copy(dir.bytes_of(load.entry));
            if (!data) return false;
            if (load.entry == 1) {
                out.geometry = *data;
                if (const auto geometry = dir.entry(1)) relocate_geometry(*geometry, *data, out);
            }
            if (load.entry == 2) {
                out.paths = *data;
                if (const auto paths = dir.entry(2)) relocate_paths(*paths, *data, out);
            }
            // Entry 0's data address is also the scene header word.
            if (load.entry == 0) put(header::scene_header, *data);
            if (!put(load.handle, arena_.handle(data))) return false;
            // A non-zero data word means the load's address is stored a second time.
            if (load.data != 0) put(load.data, *data);
        }
        const auto cells = dir.entry(5);
        if (!cells) return false;
        put(header::cell_table_address, cartridge(cells->offset()));
        if (!put(header::cell_table, arena_.copy(cells->offset_table()))) return false;
        if (!put(header::cell_table_handle, arena_.handle(word_at(at_.world_record + header::cell_table)))) return false;
        const std::uint32_t entries = dir.count();
        // Optional entries: (entry, handle word).
        const std::pair<std::uint32_t, std::uint32_t> optional[] = {{9, 0xF0}, {10, 0xF4}, {11, 0xFC}};
        for (const auto& [entry, handle] : optional) {
            // Entries 9 and 10 need at least 9 directory entries, and entry 11 needs at least 12.
            // The test `entry < entries` then narrows this further. With 10 entries, only entry 9
            // is loaded.
            const bool present = entry == 11 ? entries > 11 : entries >= 9;
            if (present && entry < entries && !put(handle, arena_.handle(arena_.copy(dir.bytes_of(entry))))) return false;
        }
        // Entry 12 is a chunked table that is handled like the cell table, and it exists only in
        // directories of 13 or more entries.
        if (entries >= 13) {
            const auto table12 = dir.entry(12);
            if (!table12) return false;
            put(header::entry12_address, cartridge(table12->offset()));
            if (!put(header::entry12_table, arena_.copy(table12->offset_table()))) return false;
            if (!put(header::entry12_handle, arena_.handle(word_at(at_.world_record + header::entry12_table)))) return false;
        }
        // This is written last, after the loads of entry 2 have set out.paths.
        put(header::paths, out.paths);
        return true;
    }

    std::uint8_t* rdram_;
    std::span<const std::uint8_t> image_;
    LevelImagePlacement at_;
    Arena arena_;
    std::uint32_t triangle_table_ = 0;
};

}  // namespace

// The arena end is set even on failure, so a caller can clear everything the attempt wrote.
bool install_level_image(std::uint8_t* rdram, std::span<const std::uint8_t> image, std::uint32_t level,
                         const LevelImagePlacement& at, InstalledLevelImage& out) {
    Installer installer(rdram, image, at);
    const bool installed = installer.install(level, out);
    out.arena_end = installer.arena_end();
    return installed;
}

}  // namespace loader_fuzz
