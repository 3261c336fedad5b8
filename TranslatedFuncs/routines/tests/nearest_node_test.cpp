// The nearest live model node: box centres placed by the node matrices of this frame (or
// of the last one), the part mask, ties, the distance limit, the factor override for
// attached objects and a node table that does not fit its chunk.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

class NearestNodeTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t handles = 0x80420000;
    static constexpr std::uint32_t item = 0x80430000;
    static constexpr std::uint32_t table = item + 0x40;  // chunk 4
    static constexpr std::uint32_t blocks = 0x80440000;
    static constexpr std::uint32_t previous_blocks = 0x80450000;
    static constexpr std::uint32_t out = 0x80460000;
    static constexpr std::uint32_t stride = 0x74;
    static constexpr std::uint32_t nodes = 3;

    void SetUp() override {
        GameTest::SetUp();
        put_f32(0x800FA26C, 1.0f / 65536.0f);
        put_f32(0x800FA270, 1.0f);
        put_f32(0x800F9160, 10000.0f);  // starting best squared distance
        put_f32(0x800F9164, 0.125f);    // corner average
        put_f32(0x800F9168, 9.5f);      // factor for attached objects
        put_u8(obj + ob::type_byte_12, 4);
        put_u32(obj + ob::matrix_word, blocks);
        put_u32(obj + ob::part_mask, 0x3);
        fake(game::res_load_1339, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 4u);
            vexo::store_u32(r, vexo::arg_u32(c, 2), handles);
            vexo::return_s32(c, pair_loaded ? 1 : 0);
        });
        node_item(nodes, stride);
        // Nodes 0 and 1 lie 5 to either side of node 2 along x.
        const float x[] = {5, -5, 0};
        for (std::uint32_t n = 0; n < nodes; ++n) {
            node(n, 0x1, 1.0f + static_cast<float>(n));
            translation(blocks + 64 * n, static_cast<std::int16_t>(x[n]), 0, 0);
            translation(previous_blocks + 64 * n, static_cast<std::int16_t>(x[n]), 40, 0);
        }
        for (std::uint32_t i = 0; i < 0x70; i += 4) put_u32(out + i, 0xCDCDCDCD);
    }

    // A node item whose chunk 4 holds `count` records `record_stride` apart and ends
    // right after them, unless `short_by` bytes are cut off.
    void node_item(std::uint32_t count, std::uint32_t record_stride, std::uint32_t short_by = 0) {
        const std::uint32_t end = 0x40 + 8 + (count - 1) * record_stride + 0x70 - short_by;
        put_u32(handles, item);
        put_u32(handles + 4, end);
        put_u32(item, 5);
        for (std::uint32_t k = 0; k < 5; ++k) put_u32(item + 4 + 4 * k, 0x40);
        put_u32(item + 4 + 4 * 5, end);
        put_u32(table, record_stride);
        put_u32(table + 4, count);
    }

    // Node n: a box from (0, 0, 0) to (2, 2, 2) (centre (1, 1, 1)), its part mask and factor.
    void node(std::uint32_t n, std::uint32_t mask, float factor) {
        const std::uint32_t record = table + 8 + n * stride;
        for (std::uint32_t corner = 0; corner < 8; ++corner)
            for (std::uint32_t axis = 0; axis < 3; ++axis)
                put_f32(record + 12 * corner + 4 * axis, ((corner >> axis) & 1) != 0 ? 2.0f : 0.0f);
        put_f32(record + 0x60, 3.0f);
        put_u32(record + 0x64, 0x01020304 + n);
        put_f32(record + 0x68, factor);
        put_u32(record + 0x6C, mask);
    }

    // A G_MTX identity matrix moved by whole units.
    void translation(std::uint32_t at, std::int16_t x, std::int16_t y, std::int16_t z) {
        const std::int16_t e[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        for (std::uint32_t w = 0; w < 8; ++w) {
            put_u32(at + 4 * w, (static_cast<std::uint32_t>(static_cast<std::uint16_t>(e[2 * w])) << 16) |
                                    static_cast<std::uint16_t>(e[2 * w + 1]));
            put_u32(at + 32 + 4 * w, 0);
        }
    }

    std::uint32_t nearest(float x, float y, float z) {
        call(game::obj_nearest_node, {obj, std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                                      std::bit_cast<std::uint32_t>(z), out});
        return v0();
    }

    void expect_copy_of(std::uint32_t n) {
        const std::uint32_t record = table + 8 + n * stride;
        for (std::uint32_t i = 0; i < 0x70; i += 4) EXPECT_EQ(u32_at(out + i), u32_at(record + i)) << n << " +" << i;
    }

    bool pair_loaded = true;
};

TEST_F(NearestNodeTest, NearestPlacedCentreWinsAndIsCopiedOut) {
    EXPECT_EQ(nearest(1.5f, 1, 1), 1u);
    expect_copy_of(2);
    EXPECT_EQ(nearest(5.5f, 1, 1), 1u);
    expect_copy_of(0);
}

TEST_F(NearestNodeTest, TiesKeepTheLowerNodeAndDeadNodesAreNeverChosen) {
    put_u32(table + 8 + 2 * stride + 0x6C, 0x4);  // node 2 shares no bit with the mask
    EXPECT_EQ(nearest(1, 1, 1), 1u);              // nodes 0 and 1 both 5 away
    expect_copy_of(0);
}

TEST_F(NearestNodeTest, NodesBeyondTheLimitGiveNothingAndLeaveTheRecord) {
    EXPECT_EQ(nearest(1, 101.5f, 1), 0u);
    for (std::uint32_t i = 0; i < 0x70; i += 4) EXPECT_EQ(u32_at(out + i), 0xCDCDCDCDu);
    EXPECT_EQ(nearest(1, 100.5f, 1), 1u);  // 99.5 away: inside the limit of 100
}

TEST_F(NearestNodeTest, PreviousFramesBlockStandsInAndNoBlockOrPairGivesNothing) {
    put_u32(obj + ob::matrix_word, 0);
    put_u32(obj + ob::part_poses, previous_blocks);
    EXPECT_EQ(nearest(-4, 41, 1), 1u);
    expect_copy_of(1);

    put_u32(obj + ob::part_poses, 0);
    EXPECT_EQ(nearest(-4, 41, 1), 0u);
    put_u32(obj + ob::matrix_word, blocks);
    pair_loaded = false;
    EXPECT_EQ(nearest(1, 1, 1), 0u);
}

TEST_F(NearestNodeTest, AttachedObjectsGetTheSharedFactorOutsideTheGameModes) {
    struct Case {
        std::uint32_t flags;
        std::uint32_t mode;
        float factor;
    };
    const Case cases[] = {{ob::flag_player_body, 0, 9.5f}, {ob::flag_player_own, 0, 9.5f},
                          {ob::flag_player_body, 1, 3.0f}, {0, 0, 3.0f}};
    for (const Case& k : cases) {
        put_u32(obj + ob::flags, k.flags);
        put_u32(0x801659C0, k.mode);
        EXPECT_EQ(nearest(1, 1, 1), 1u);
        EXPECT_EQ(f32_at(out + 0x68), k.factor) << k.flags << " " << k.mode;
    }
}

TEST_F(NearestNodeTest, NodeTableMustFitItsChunk) {
    node_item(nodes, stride);
    EXPECT_EQ(nearest(1, 1, 1), 1u);
    node_item(nodes, stride, 1);
    EXPECT_EQ(nearest(1, 1, 1), 0u);
    node_item(0x02000000, stride, 0);  // a count far beyond the item
    put_u32(handles + 4, 0x200);
    put_u32(item + 4 + 4 * 5, 0x200);
    EXPECT_EQ(nearest(1, 1, 1), 0u);
}

}  // namespace
}  // namespace routines_test
