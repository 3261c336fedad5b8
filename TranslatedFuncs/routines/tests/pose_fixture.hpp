#pragma once
// Model and animation items for pose tests, as the cartridge holds them once loaded: the
// pair's first item with its node table, the model item with its animation id table, the
// animation archive table and decoded animation blocks with keyed node tracks, and a
// loaded item laid into RDRAM behind a heap handle.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "../../core/heap_records.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/memory.hpp"

namespace routines_test::pose_fixture {

using testkit::ChunkedBlock;
using testkit::LevelBytes;

// A model node (ModelPartBox): its parent index (-1: the object), its flags byte and the
// part mask that makes it live.
struct PoseNode {
    std::int8_t parent = -1;
    std::uint8_t flags = 0;
    std::uint32_t part_mask = 1;
};

inline constexpr std::uint32_t node_stride = 0x70;
inline constexpr std::uint32_t node_parent = 0x64;
inline constexpr std::uint32_t node_flags = 0x65;
inline constexpr std::uint32_t node_part_mask = 0x6C;
inline constexpr std::uint32_t node_table_chunk = 4;
inline constexpr std::uint32_t marker_table_chunk = 2;

// The node table: stride, count, then one record per node.
inline LevelBytes pose_node_table(std::span<const PoseNode> nodes, std::uint32_t stride = node_stride) {
    std::vector<LevelBytes> records;
    for (const PoseNode& n : nodes) {
        LevelBytes r(stride);
        r.u8(node_parent, static_cast<std::uint8_t>(n.parent));
        r.u8(node_flags, n.flags);
        if (stride >= node_part_mask + 4) r.u32(node_part_mask, n.part_mask);
        records.push_back(r);
    }
    return testkit::counted_table(stride, records);
}

// The pair's first item: chunk 2 an empty marker point table, chunk 4 the node table.
inline LevelBytes pose_pair_item(std::span<const PoseNode> nodes, std::uint32_t stride = node_stride) {
    ChunkedBlock item;
    item.add(LevelBytes::words({0}));
    item.add(LevelBytes::words({0}));
    item.add(LevelBytes::words({0x20, 0}));
    item.add(LevelBytes::words({0}));
    item.add(pose_node_table(nodes, stride));
    return item.bytes();
}

// The model item: chunk 0 the model header (its first six floats the model box), chunk 1
// the animation id table (entry size, count, ids).
inline LevelBytes pose_model_item(std::array<float, 6> box, std::span<const std::uint32_t> animation_ids) {
    ChunkedBlock item;
    LevelBytes header(32);
    for (std::size_t k = 0; k < 6; ++k) header.f32(4 * k, box[k]);
    item.add(header);
    item.add(testkit::counted_u32(animation_ids));
    return item.bytes();
}

// One node's keyed tracks; an empty list leaves the node on its rest pose for that track.
struct PoseNodeKeys {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 4>> rotations;  // x, y, z, w
};

struct PoseRest {
    std::array<float, 3> position{};
    std::array<std::int16_t, 4> rotation{};  // x, y, z, w, scaled by the game's rest factor
};

// A decoded animation block. Frame f of a keyed track is key f; `frames` is the frame
// count of the animation, `rate` its sample rate.
struct PoseAnimation {
    std::uint16_t frames = 2;
    float rate = 1.0f;
    std::uint16_t loop_frame = 0xFFFF;
    std::vector<PoseRest> rest;      // one per node
    std::vector<PoseNodeKeys> keys;  // one per node
};

inline LevelBytes pose_key_stream(const std::vector<float>& values) {
    LevelBytes s;
    for (std::size_t k = 0; k < values.size(); ++k) s.f32(4 * k, values[k]);
    return s;
}

// Chunks: 0 the yaw table, 1 the node key table, 2 the rest pose table, 3 the motion table,
// 4 the event list, 5 the tracks (header, position streams, rotation streams), 6 the info.
// Every key is 16 bytes (x, y, z and a pad or w), the layout the frame locator indexes.
inline LevelBytes pose_animation_block(const PoseAnimation& a) {
    const std::size_t nodes = a.rest.size();
    ChunkedBlock block;

    LevelBytes yaw = LevelBytes::words({2, 0});
    yaw.u16(6, a.frames);
    for (std::uint16_t f = 0; f < a.frames; ++f) yaw.u16(8 + 2 * f, 0);
    block.add(yaw);

    ChunkedBlock positions;
    ChunkedBlock rotations;
    LevelBytes key_table = LevelBytes::words({4, static_cast<std::uint32_t>(nodes)});
    for (std::size_t n = 0; n < nodes; ++n) {
        const PoseNodeKeys* keys = n < a.keys.size() ? &a.keys[n] : nullptr;
        std::uint16_t position_stream = 0xFFFF;
        std::uint16_t rotation_stream = 0xFFFF;
        if (keys != nullptr && !keys->positions.empty()) {
            std::vector<float> v;
            for (const auto& p : keys->positions) v.insert(v.end(), {p[0], p[1], p[2], 0.0f});
            position_stream = static_cast<std::uint16_t>(positions.add(pose_key_stream(v)));
        }
        if (keys != nullptr && !keys->rotations.empty()) {
            std::vector<float> v;
            for (const auto& q : keys->rotations) v.insert(v.end(), q.begin(), q.end());
            rotation_stream = static_cast<std::uint16_t>(rotations.add(pose_key_stream(v)));
        }
        key_table.u16(8 + 4 * n, position_stream);
        key_table.u16(10 + 4 * n, rotation_stream);
    }
    block.add(key_table);

    LevelBytes rest = LevelBytes::words({20, static_cast<std::uint32_t>(nodes)});
    for (std::size_t n = 0; n < nodes; ++n) {
        const std::size_t at = 8 + 20 * n;
        for (std::size_t k = 0; k < 3; ++k) rest.f32(at + 4 * k, a.rest[n].position[k]);
        for (std::size_t k = 0; k < 4; ++k) rest.u16(at + 12 + 2 * k, static_cast<std::uint16_t>(a.rest[n].rotation[k]));
    }
    rest.resize(8 + 20 * nodes);
    block.add(rest);

    ChunkedBlock motion;
    LevelBytes motion_record(16);
    motion_record.u16(2, a.loop_frame);
    motion.add(motion_record);
    block.add(motion.bytes());

    block.add(LevelBytes::words({16, 0}));

    ChunkedBlock tracks;
    LevelBytes header(32);
    header.u32(0x04, a.frames);
    header.u32(0x10, static_cast<std::uint32_t>(rotations.count()));
    header.u32(0x14, static_cast<std::uint32_t>(positions.count()));
    header.f32(0x18, static_cast<float>(a.frames));
    header.f32(0x1C, a.rate);
    tracks.add(header);
    tracks.add(positions.bytes());
    tracks.add(rotations.bytes());
    block.add(tracks.bytes());

    block.add(LevelBytes(24));
    return block.bytes();
}

// The animation archive table: a count and offsets rebased on the table's own key, so
// animation i lies at key + offset(i) with offset(i + 1) - offset(i) bytes. An object's
// descriptor item and its pair table take the same form, with the items' sizes as blocks.
struct PoseArchive {
    LevelBytes table;
    std::vector<std::uint32_t> offsets;  // count + 1 entries

    std::uint32_t key_of(std::uint32_t table_key, std::size_t i) const { return table_key + offsets[i]; }
    std::uint32_t size_of(std::size_t i) const { return offsets[i + 1] - offsets[i]; }
};

inline PoseArchive pose_archive(std::span<const LevelBytes> blocks) {
    PoseArchive a;
    std::uint32_t offset = 4 + 4 * static_cast<std::uint32_t>(blocks.size() + 1);
    a.table.u32(0, static_cast<std::uint32_t>(blocks.size()));
    for (std::size_t i = 0; i <= blocks.size(); ++i) {
        a.offsets.push_back(offset);
        a.table.u32(4 + 4 * i, offset);
        if (i < blocks.size()) offset += static_cast<std::uint32_t>((blocks[i].size() + 7) & ~std::size_t{7});
    }
    return a;
}

// Lays `bytes` into RDRAM at `data` in the console's byte order and fills the heap handle
// at `handle` (data address, size, held), as the resource cache leaves a loaded item.
inline void pose_install_item(std::uint8_t* rdram, std::uint32_t handle, std::uint32_t data, const LevelBytes& bytes) {
    const auto b = bytes.data();
    for (std::size_t i = 0; i < b.size(); ++i) vexo::store_u8(rdram, data + static_cast<std::uint32_t>(i), b[i]);
    vexo::store_u32(rdram, handle + game::heap::block::mem, data);
    vexo::store_u32(rdram, handle + game::heap::block::size, static_cast<std::uint32_t>(b.size()));
    vexo::store_u32(rdram, handle + game::heap::block::flags, game::heap::flag::held);
}

}  // namespace routines_test::pose_fixture
