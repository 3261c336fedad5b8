// Writes the seed corpus of the loaders' fuzz targets from the synthetic blocks of the
// tests: packed resource blocks of both methods, animation blocks in each stream mode,
// level data images of the test kit's installer, cell blocks and sound definition blocks,
// each family in a folder of its own under the folder given.
//
//   game_loader_seeds <corpus folder>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "animation_writer.hpp"
#include "loader_sandbox.hpp"
#include "rnc_packer.hpp"
#include "testkit/level_cells.hpp"
#include "testkit/level_data.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Creates the folder and its parents on every call; a write that fails ends the process.
void write_seed(const fs::path& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    loader_fuzz::require(out.good(), "a seed could not be written");
}

void packed_seeds(const fs::path& folder) {
    int n = 0;
    // Four text sizes, 0 to 5000 bytes, each with its own seed (size plus 3), each packed both
    // ways, giving huffman_0 to huffman_3 and lz_0 to lz_3.
    for (std::size_t size : {0, 40, 600, 5000}) {
        const Bytes data = core_test::sample_text(size, static_cast<std::uint32_t>(size) + 3);
        write_seed(folder, "huffman_" + std::to_string(n), core_test::pack_huffman(data));
        write_seed(folder, "lz_" + std::to_string(n), core_test::pack_lz(data));
        ++n;
    }
    // A twelve-byte block written as it stands, for the plain path.
    write_seed(folder, "plain", Bytes{'R', 'N', 'D', 1, 9, 8, 7, 6, 5, 4, 3, 2});
}

// The animation has two translation tracks, two rotation tracks, three joints and three poses,
// plus one yaw per frame, so the block's length follows the frame count.
anim_test::Animation animation(std::int32_t mode, std::int32_t radius, std::int32_t frames) {
    using anim_test::Ramp;
    anim_test::Animation a;
    a.frames = frames;
    a.mode = mode;
    a.radius = radius;
    a.translations = {{Ramp{3, 2}, Ramp{-10, 1}, Ramp{100, -4}}, {Ramp{0, 0}, Ramp{-128, 3}, Ramp{7, 0}}};
    a.rotations = {{Ramp{0.5f, -0.1f}, Ramp{0.0f, 0.1f}, Ramp{-0.5f, 0.0f}, Ramp{0.75f, 0.05f}},
                   {Ramp{0.0f, 0.0f}, Ramp{0.0f, 0.0f}, Ramp{0.0f, 0.0f}, Ramp{1.0f, 0.0f}}};
    a.joints = {{0, 0}, {1, 1}, {-1, -1}};
    a.pose_positions = std::vector<std::array<float, 3>>(3, {1.0f, 2.0f, 3.0f});
    a.pose_rotations = std::vector<std::array<std::int16_t, 4>>(3, {0, 0, 0, 0x4000});
    a.yaws = std::vector<std::int16_t>(static_cast<std::size_t>(frames), 0);
    a.events = {1, 3};
    a.info = {1, 2, 3, 4, 5, 6};
    return a;
}

void animation_seeds(const fs::path& folder) {
    // The write area lies above heap_end, outside both the heap and the range each run puts back.
    constexpr std::uint32_t write_area = 0x80500000;
    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    // The loops cover 3 modes, 2 radii and 2 frame counts, so they write 12 seeds. Each block is
    // written inside a run because the writer needs a game context; run waits for the job to
    // finish, so block is complete when write_seed reads it.
    for (std::int32_t mode : {0, 1, 2}) {
        for (std::int32_t radius : {0, 1}) {
            for (std::int32_t frames : {1, 5}) {
                Bytes block;
                sandbox.run([&](MipsContext* ctx) {
                    block = anim_test::write_animation(sandbox.rdram(), ctx, write_area, animation(mode, radius, frames));
                });
                write_seed(folder, "mode" + std::to_string(mode) + "_radius" + std::to_string(radius) + "_frames" +
                                       std::to_string(frames),
                           block);
            }
        }
    }
}

testkit::LevelBytes floats(std::initializer_list<float> values) {
    testkit::LevelBytes bytes;
    std::size_t at = 0;
    // The values are laid out as consecutive 32-bit floats at offsets 0, 4, 8 and so on.
    for (float v : values) bytes.f32((at++) * 4, v);
    return bytes;
}

// Two levels, of which the second is empty. Level 0 has two 136-byte regions, one group of three
// triangles, and two paths, the second empty. The triangles' first field alternates 0, 1, 0, and
// the second corner's y takes the values 0, 1 and 2.
testkit::LevelData level_data() {
    testkit::LevelData data;
    testkit::LevelDirectory level;
    level.regions = {testkit::LevelBytes(136), testkit::LevelBytes(136)};
    testkit::TriangleGroup group{0, 0, 100, 100, {}};
    for (std::uint16_t i = 0; i < 3; ++i) {
        testkit::FloorTriangle t{static_cast<std::uint16_t>(i % 2), 0, {}};
        t.corners[0] = {0, 0, 0};
        t.corners[1] = {100, static_cast<float>(i), 0};
        t.corners[2] = {0, 0, 100};
        group.triangles.push_back(t);
    }
    level.groups = {group};
    testkit::LevelPath path;
    path.steps = testkit::LevelBytes::words({0x00020000, 1});
    path.nodes = {{0, 0, 0, 0}, {50, 0, 50, 2}, {90, 0, 10, 7}};
    level.paths = {path, testkit::LevelPath{}};
    data.levels = {level, testkit::LevelDirectory{}};
    data.type_ids = {7, 0x20, 9};
    data.type_data = {testkit::LevelBytes(8), testkit::LevelBytes(12), testkit::LevelBytes(4)};
    testkit::LevelBytes entry(20);
    // This first world entry has 0x1234 at offset 0, 5 at offset 8 and 3 at offset 0x10;
    // level_seeds queries key 0x1234 and id 3. A keyed element also uses key 0x1234.
    entry.u32(0, 0x1234).u32(8, 5).u16(0x10, 3);
    data.world_entries = {entry, testkit::LevelBytes(20)};
    data.resources = {{1, testkit::LevelBytes(16)}, {4, testkit::LevelBytes(8)}};
    data.images = {{2, testkit::LevelBytes(8)}};
    data.indexed_elements = {floats({1, 2}), floats({3, 4})};
    data.indexed_element_size = 8;
    data.keyed_elements = {{0x1234, floats({5})}, {0x99, floats({6})}};
    data.counter_keys = {3, 5};
    data.counters = testkit::LevelBytes(8);
    return data;
}

void level_seeds(const fs::path& folder) {
    constexpr std::uint32_t master_entries = 20;
    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    const testkit::LevelPlacement placement{};
    for (std::uint32_t level : {0u, 1u}) {
        testkit::LevelData data = level_data();
        data.current_level = static_cast<std::int32_t>(level);
        Bytes seed;
        sandbox.run([&](MipsContext*) {
            const testkit::InstalledLevel installed = testkit::install_level_data(sandbox.rdram(), data, placement);
            // The image runs from the cartridge address up to where master entry 20 would begin,
            // so it holds entries 0 to 19 and everything before them.
            const std::uint32_t size = installed.master_entry_address(master_entries) - placement.cartridge;
            const std::span<const std::uint8_t> image = installed.cartridge_bytes(placement.cartridge, size);
            // The query: level, type id, world entry key and id, point.
            const std::uint32_t words[] = {level, 0x20, 0x1234, 3};
            // With x at 40 and z at 45, the point lies within the x and z span of the triangles'
            // corners, which run from 0 to 100.
            const float point[] = {40.0f, 0.0f, 45.0f};
            // The seed is a 28-byte query header (four words, then three floats) followed by the
            // image bytes.
            seed.resize(sizeof words + sizeof point);
            std::memcpy(seed.data(), words, sizeof words);
            std::memcpy(seed.data() + sizeof words, point, sizeof point);
            seed.insert(seed.end(), image.begin(), image.end());
        });
        write_seed(folder, "level" + std::to_string(level), seed);
    }
}

// Cell blocks for the cell loader: a cell index word, then the block. Element ids name the
// harness level's four element entries.
testkit::LevelBytes cell_source(std::uint32_t size, std::uint32_t id_at, std::uint16_t id, std::uint8_t fill) {
    testkit::LevelBytes s(size);
    // Each byte is fill plus its offset, wrapping modulo 256; the id is then written over the
    // bytes at id_at.
    for (std::uint32_t i = 0; i < size; ++i) s.u8(i, static_cast<std::uint8_t>(fill + i));
    return s.u16(id_at, id);
}

void cell_seeds(const fs::path& folder) {
    testkit::CellSources full;
    full.compact_models = {cell_source(testkit::compact_model_source_size, 0x08, 2, 0x10),
                           cell_source(testkit::compact_model_source_size, 0x08, 1, 0x20)};
    full.full_models = {cell_source(testkit::full_model_source_size, 0x28, 3, 0x30)};
    full.objects = {cell_source(testkit::object_source_size, 0x14, 1, 0x40).f32(0, 10.0f).u16(0x1E, 3),
                    cell_source(testkit::object_source_size, 0x14, 0, 0x48).f32(8, -4.0f).u16(0x1E, 9)};
    full.volumes = {cell_source(testkit::volume_source_size, 0, 0, 0x50)};
    testkit::ChunkedBlock sub;
    sub.add(testkit::LevelBytes::words({0x11111111, 0x22222222}));
    sub.add(testkit::LevelBytes::words({0x33333333}));
    full.sub_block = sub.bytes();
    // Cell 0 gets empty sources, while cells 1 and 2 both get the full set, so the two full seeds
    // differ only in the cell index word.
    const std::pair<std::uint32_t, testkit::CellSources> cells[] = {{0, {}}, {1, full}, {2, full}};
    for (const auto& [cell, sources] : cells) {
        const testkit::LevelBytes block = testkit::cell_block(sources);
        Bytes seed(4);
        // The cell index is copied in host byte order ahead of the block.
        std::memcpy(seed.data(), &cell, 4);
        seed.insert(seed.end(), block.data().begin(), block.data().end());
        // A seed is named _empty when its sources hold no objects.
        write_seed(folder, "cell" + std::to_string(cell) + (sources.objects.empty() ? "_empty" : "_models_objects_volumes"),
                   seed);
    }
}

// A sound definition block: the sound table (keys, weights, entries and three envelope
// tables) and the stream and music keys. Entries answering to one key lie together.
testkit::LevelBytes definition_block() {
    struct Entry {
        std::uint32_t key, weight, layers;
    };
    // Key 1 answers to two entries, with weights 3 and 1, kept next to each other; key 5 answers
    // to one. The entries hold 1, 2 and 1 layer records.
    const Entry entries[] = {{1, 3, 1}, {1, 1, 2}, {5, 2, 1}};
    constexpr std::uint32_t layer_stride = 24;
    std::vector<std::uint32_t> keys, weights;
    testkit::ChunkedBlock entry_table;
    for (const Entry& e : entries) {
        keys.push_back(e.key);
        weights.push_back(e.weight);
        testkit::LevelBytes layers;
        // The layer table starts with its stride and record count, and its records begin at offset
        // 8, so record 1 starts at 8 + 24 = 32.
        layers.u32(0, layer_stride).u32(4, e.layers);
        for (std::uint32_t k = 0; k < e.layers; ++k) {
            const std::size_t at = 8 + layer_stride * k;
            layers.u16(at, static_cast<std::uint16_t>(k + 2)).u8(at + 4, 10).u8(at + 5, 100);
            layers.u16(at + 8, 0xFFFF).u16(at + 10, 0).u16(at + 12, 0xFFFF).u16(at + 16, 60).u16(at + 20, 4);
        }
        testkit::ChunkedBlock entry;
        // Every entry has a four-byte head chunk whose first two bytes are 100, and its layer
        // table follows in a second chunk.
        entry.add(testkit::LevelBytes(4).u8(0, 100).u8(1, 100));
        entry.add(layers);
        entry_table.add(entry);
    }
    testkit::ChunkedBlock sounds;
    sounds.add(testkit::counted_u32(keys));
    sounds.add(testkit::counted_u32(weights));
    sounds.add(entry_table);
    const std::vector<std::uint32_t> envelope = {0x00400010, 0x7F000020};
    // The same two-word envelope fills all three envelope tables.
    for (int k = 0; k < 3; ++k) sounds.add(testkit::counted_u32(envelope));
    testkit::ChunkedBlock streams;
    const std::vector<std::uint32_t> stream_keys = {2, 9};
    streams.add(testkit::counted_u32(stream_keys));
    // An empty chunk follows the stream keys.
    streams.add(testkit::ChunkedBlock{});
    testkit::ChunkedBlock block;
    block.add(sounds);
    block.add(streams);
    return block.bytes();
}

void sound_seeds(const fs::path& folder) {
    const testkit::LevelBytes block = definition_block();
    // The two int16 ids fill the 4-byte query header. Ids 1 and 5 are both sound keys; 2 appears
    // only among the stream keys, and -1 matches no key.
    for (const auto& [name, ids] : {std::pair{"ids_1_5", std::array<std::int16_t, 2>{1, 5}},
                                    std::pair{"ids_2_missing", std::array<std::int16_t, 2>{2, -1}}}) {
        Bytes seed(sizeof ids);
        std::memcpy(seed.data(), ids.data(), sizeof ids);
        seed.insert(seed.end(), block.data().begin(), block.data().end());
        write_seed(folder, name, seed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Anything but exactly one argument prints the usage and exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    packed_seeds(corpus / "packed_blocks");
    animation_seeds(corpus / "animation_blocks");
    level_seeds(corpus / "level_data");
    cell_seeds(corpus / "cell_blocks");
    sound_seeds(corpus / "sound_tables");
    std::printf("seeds written under %s\n", corpus.c_str());
    return 0;
}
