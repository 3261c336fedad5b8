#pragma once
// A world record with loaded cells: each a rectangle and a run-time cell block (cell
// models, cell objects, light volumes) laid into RDRAM with its resource handle.

#include <cstdint>
#include <vector>

#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"

namespace scene_test {

struct VolumeBox {
    float min[3];
    float max[3];
};

class LoadedCellsFixture : public testkit::GameTest {
protected:
    static constexpr std::uint32_t world = 0x8013DC70;
    static constexpr std::uint32_t cell_arena = 0x80600000;
    static constexpr std::uint32_t cell_model_size = 312;
    static constexpr std::uint32_t cell_object_size = 464;
    static constexpr std::uint32_t light_volume_size = 192;

    static testkit::LevelBytes light_volume(const VolumeBox& box) {
        testkit::LevelBytes v(light_volume_size);
        for (std::uint32_t a = 0; a < 3; ++a) v.f32(0xA0 + 4 * a, box.min[a]).f32(0xAC + 4 * a, box.max[a]);
        return v;
    }

    // A cell model with its switch id and its type record (at `type`).
    static testkit::LevelBytes cell_model(std::uint16_t switch_id, std::uint32_t type) {
        return testkit::LevelBytes(cell_model_size).u32(0x18, type).u16(0x12E, switch_id);
    }

    // Loads a cell over [min_x, max_x] x [min_z, max_z]; returns its run-time block.
    std::uint32_t add_cell(float min_x, float min_z, float max_x, float max_z,
                           const std::vector<testkit::LevelBytes>& models,
                           const std::vector<testkit::LevelBytes>& volumes) {
        testkit::ChunkedBlock block;
        block.add(testkit::counted_table(cell_model_size, models));
        block.add(testkit::counted_table(cell_object_size, {}));
        block.add(testkit::counted_table(light_volume_size, volumes));
        block.add(testkit::ChunkedBlock{}.bytes());
        const testkit::LevelBytes bytes = block.bytes();

        const std::uint32_t entry = next_, handle = next_ + 20, at = next_ + 32;
        put_f32(entry, min_x);
        put_f32(entry + 4, min_z);
        put_f32(entry + 8, max_x);
        put_f32(entry + 12, max_z);
        put_u32(handle, at);
        put_bytes(at, bytes.data());
        next_ = (at + static_cast<std::uint32_t>(bytes.size()) + 15) & ~15u;

        const std::uint32_t n = u32_at(world + 0x15C4);
        put_u32(world + 0x15C8 + 12 * n, handle);
        put_u32(world + 0x15C8 + 12 * n + 4, entry);
        put_u32(world + 0x15C4, n + 1);
        return at;
    }

    // Address of element k of chunk c of a run-time block.
    std::uint32_t element(std::uint32_t block, std::uint32_t c, std::uint32_t size, std::uint32_t k) const {
        return block + u32_at(block + 4 + 4 * c) + 8 + size * k;
    }

private:
    std::uint32_t next_ = cell_arena;
};

}  // namespace scene_test
