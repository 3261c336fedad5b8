// Node jolts: the chain of the hit node and its ancestors, the restart rule, the nodes and
// objects that take no jolt, node records checked against the model's node table, the axis
// from the hit, and the per-step turn of a node matrix.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

constexpr std::uint32_t jolt_obj = 0x80410000;
constexpr std::uint32_t jolt_rec = jolt_obj + ob::brain;
constexpr std::uint32_t jolt_reference = 0x80420000;  // matrix whose row 3 is the reference point
constexpr std::uint32_t jolt_handle = 0x80430000;
constexpr std::uint32_t jolt_item = 0x80440000;
constexpr std::uint32_t jolt_stride = 0x70;

// Jolt record fields as the object's offsets.
constexpr std::uint32_t jolt_countdown = 0x192;
constexpr std::uint32_t jolt_chain = 0x194;
constexpr std::uint32_t jolt_axis = 0x198;
constexpr std::uint32_t jolt_refusal = 0x1B4;

struct JoltNode {
    std::int8_t parent;
    std::uint8_t flags;
};

class NodeJoltTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u8(jolt_obj + ob::type_byte_12, 2);
        fake(game::res_load_1339, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), jolt_obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), 2u);
            vexo::store_u32(r, vexo::arg_u32(c, 2), pair_loaded ? jolt_handle : 0);
            vexo::store_u32(r, vexo::arg_u32(c, 3), pair_loaded ? jolt_handle : 0);
            vexo::return_s32(c, pair_loaded ? 1 : 0);
        });
        fake(game::sqrtf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sqrt(vexo::fpr_f32(c, 12))); });
        // Numerators of the four normalisations: the second one negative, so that its use
        // shows in the sign of the axis.
        put_f32(0x800F8FD8, 2.0f);
        put_f32(0x800F8FDC, -3.0f);
        put_f32(0x800F8FE0, 5.0f);
        put_f32(0x800F8FE4, 7.0f);
        put_f32(jolt_reference + 0x30, 10.0f);
        put_f32(jolt_reference + 0x34, 20.0f);
        put_f32(jolt_reference + 0x38, 30.0f);
        model({{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 3}, {1, 1}});
    }

    // The pair's first item: chunks 0 to 3 empty, chunk 4 the node table, cut to
    // `table_bytes` when that is given.
    void model(const std::vector<JoltNode>& nodes, std::size_t table_bytes = 0) {
        testkit::LevelBytes table;
        table.u32(0, jolt_stride);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            table.u8(8 + i * jolt_stride + 0x64, static_cast<std::uint8_t>(nodes[i].parent));
            table.u8(8 + i * jolt_stride + 0x65, nodes[i].flags);
        }
        table.resize(table_bytes != 0 ? table_bytes : 8 + nodes.size() * jolt_stride);
        const std::uint32_t start = 4 + 4 * 6;
        testkit::LevelBytes item;
        item.u32(0, 5);
        for (std::uint32_t k = 0; k <= 4; ++k) item.u32(4 + 4 * k, start);
        item.u32(4 + 4 * 5, start + static_cast<std::uint32_t>(table.size()));
        item.append(table);
        put_bytes(jolt_item, item.data());
        put_u32(jolt_handle, jolt_item);
        put_u32(jolt_handle + 4, static_cast<std::uint32_t>(item.size()));
    }

    // A hit at `point` in `direction` on `node`.
    void hit(std::int32_t node, std::array<float, 3> point = {11.0f, 20.0f, 30.0f},
             std::array<float, 3> direction = {0.0f, 0.0f, 1.0f}) {
        const auto b = [](float f) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f)); };
        call(game::obj_node_jolt_start, {jolt_obj, jolt_rec, jolt_reference, b(point[0]), b(point[1]), b(point[2]),
                                         b(direction[0]), b(direction[1]), b(direction[2]), node});
    }
    std::array<std::int8_t, 4> chain() const {
        return {static_cast<std::int8_t>(u8_at(jolt_obj + jolt_chain)),
                static_cast<std::int8_t>(u8_at(jolt_obj + jolt_chain + 1)),
                static_cast<std::int8_t>(u8_at(jolt_obj + jolt_chain + 2)),
                static_cast<std::int8_t>(u8_at(jolt_obj + jolt_chain + 3))};
    }
    std::array<float, 3> axis() const {
        return {f32_at(jolt_obj + jolt_axis), f32_at(jolt_obj + jolt_axis + 4), f32_at(jolt_obj + jolt_axis + 8)};
    }
    // Marks the record so that an unchanged one can be told from a started one.
    void mark_untouched(std::int8_t countdown) {
        put_u8(jolt_obj + jolt_countdown, static_cast<std::uint8_t>(countdown));
        for (std::uint32_t i = 0; i < 4; ++i) put_u8(jolt_obj + jolt_chain + i, 0x55);
        put_f32(jolt_obj + jolt_axis, 9.0f);
    }
    bool untouched(std::int8_t countdown) const {
        return static_cast<std::int8_t>(u8_at(jolt_obj + jolt_countdown)) == countdown &&
               u32_at(jolt_obj + jolt_chain) == 0x55555555u && f32_at(jolt_obj + jolt_axis) == 9.0f;
    }

    bool pair_loaded = true;
};

TEST_F(NodeJoltTest, AHitRecordsTheNodeAndThreeAncestorsAndTheAxis) {
    hit(4);
    EXPECT_EQ(chain(), (std::array<std::int8_t, 4>{4, 3, 2, 1}));
    EXPECT_EQ(u8_at(jolt_obj + jolt_countdown), 25u);
    // R = (1, 0, 0) from the reference point, D = (0, 0, 1): V = R x D = (0, -1, 0). With the
    // reach normalised to -3, E = V x R points along -z, so s < 0 and the axis flips to +y.
    EXPECT_EQ(axis(), (std::array<float, 3>{0.0f, 7.0f, 0.0f}));
}

TEST_F(NodeJoltTest, TheChainEndsWithMinusOnePastTheRoot) {
    struct Case {
        std::int32_t node;
        std::array<std::int8_t, 4> chain;
    };
    for (const Case& k :
         {Case{0, {0, -1, -1, -1}}, Case{1, {1, 0, -1, -1}}, Case{3, {3, 2, 1, 0}}, Case{6, {6, 1, 0, -1}}}) {
        SCOPED_TRACE(k.node);
        put_u8(jolt_obj + jolt_countdown, 0);
        hit(k.node);
        EXPECT_EQ(chain(), k.chain);
        EXPECT_EQ(u8_at(jolt_obj + jolt_countdown), 25u);
    }
}

TEST_F(NodeJoltTest, AJoltLessThanThreeStepsOldIsNotRestarted) {
    mark_untouched(23);
    hit(4);
    EXPECT_TRUE(untouched(23));
    mark_untouched(25);
    hit(4);
    EXPECT_TRUE(untouched(25));
    mark_untouched(22);
    hit(4);
    EXPECT_EQ(u8_at(jolt_obj + jolt_countdown), 25u);
    EXPECT_EQ(chain(), (std::array<std::int8_t, 4>{4, 3, 2, 1}));
}

TEST_F(NodeJoltTest, NoJoltForARefusingObjectANoJoltNodeOrAnAbsentPair) {
    put_u8(jolt_obj + jolt_refusal, 62);
    mark_untouched(0);
    hit(4);
    EXPECT_TRUE(untouched(0));
    put_u8(jolt_obj + jolt_refusal, 61);
    hit(5);  // flags 0x03
    EXPECT_TRUE(untouched(0));
    hit(6);  // flags 0x01 only: takes the jolt
    EXPECT_EQ(chain(), (std::array<std::int8_t, 4>{6, 1, 0, -1}));

    mark_untouched(3);
    pair_loaded = false;
    hit(4);
    EXPECT_TRUE(untouched(3));
}

TEST_F(NodeJoltTest, NodeRecordsAreReadOnlyInsideTheNodeTable) {
    // The table ends exactly after the flags byte of node 2: node 2 still takes a jolt.
    const std::size_t through_node_2 = 8 + 2 * jolt_stride + 0x66;
    model({{-1, 0}, {0, 0}, {1, 0}}, through_node_2);
    hit(2);
    EXPECT_EQ(chain(), (std::array<std::int8_t, 4>{2, 1, 0, -1}));

    // One byte less and node 2 lies outside the table.
    model({{-1, 0}, {0, 0}, {1, 0}}, through_node_2 - 1);
    mark_untouched(0);
    hit(2);
    EXPECT_TRUE(untouched(0));
    hit(-1);
    EXPECT_TRUE(untouched(0));

    // A parent index outside the table (or below -1) starts no jolt either.
    for (const std::int8_t parent : {std::int8_t{3}, std::int8_t{100}, std::int8_t{-2}}) {
        SCOPED_TRACE(static_cast<int>(parent));
        model({{-1, 0}, {0, 0}, {parent, 0}});
        mark_untouched(0);
        hit(2);
        EXPECT_TRUE(untouched(0));
    }
}

TEST_F(NodeJoltTest, ADirectionAlongTheReachGivesNoAxis) {
    hit(4, {11.0f, 20.0f, 30.0f}, {2.0f, 0.0f, 0.0f});
    EXPECT_EQ(u8_at(jolt_obj + jolt_countdown), 25u);
    EXPECT_EQ(axis(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

class NodeJoltTurnTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t m = 0x80450000;
    static constexpr std::uint32_t expected = 0x80451000;

    void SetUp() override {
        GameTest::SetUp();
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        put_f32(0x800FA390, 1.0f);  // the matrix routines' ones
        put_f32(0x800FA184, 1.0f);
        for (std::uint32_t i = 0; i < 25; ++i) put_f32(0x80102BF4 + 4 * i, 0.01f * static_cast<float>(i + 1));
        put_f32(0x800F91F4, 2.0f);
        put_f64(0x800F91F8, 0.5);
        put_f64(0x800F9200, 3.0);
        put_f32(jolt_obj + jolt_axis + 8, 1.0f);  // about z
        put_u8(jolt_obj + jolt_chain, 4);
    }

    // A node matrix turned by 0.1 about x, placed at (5, 6, 7).
    void node_matrix() {
        const float c = std::cos(0.1f), s = std::sin(0.1f);
        const float rows[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 5, 6, 7, 1};
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(m + 4 * i, rows[i]);
    }
    void turn(std::int32_t node, std::int32_t weight) {
        call(game::obj_node_jolt_turn, {0, jolt_rec, m, node, weight});
    }
};

TEST_F(NodeJoltTurnTest, TheNodeTurnsAboutItsOwnOriginByTheWeightedStepAngle) {
    struct Case {
        std::int8_t countdown;
        std::int32_t weight;
        float angle;  // table[25 - countdown] * 2, times 0.5, then by the weight
    };
    const Case cases[] = {
        {25, 1, 0.01f},         // step 0
        {22, 3, 0.04f * 3.0f},  // step 3
        {21, 5, 0.05f * 3.0f},  // weight 5 takes the factor 3.0 in its place
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.weight);
        node_matrix();
        put_u8(jolt_obj + jolt_countdown, static_cast<std::uint8_t>(k.countdown));
        turn(2, k.weight);
        const float c = std::cos(k.angle), s = std::sin(k.angle);
        const float c1 = std::cos(0.1f), s1 = std::sin(0.1f);
        // Rows of the node times the rotation about z (row vectors), then the same place.
        const float want[16] = {c, s, 0, 0, -c1 * s, c1 * c, s1, 0, s1 * s, -s1 * c, c1, 0, 5, 6, 7, 1};
        for (std::uint32_t i = 0; i < 16; ++i) EXPECT_NEAR(f32_at(m + 4 * i), want[i], 2e-6f) << i;
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(jolt_obj + jolt_countdown)), k.countdown);  // not the hit node
    }
}

TEST_F(NodeJoltTurnTest, OnlyTheHitNodeCountsTheStepAndNodeZeroNeverTurns) {
    node_matrix();
    put_u8(jolt_obj + jolt_countdown, 20);
    turn(4, 4);
    EXPECT_EQ(u8_at(jolt_obj + jolt_countdown), 19u);

    node_matrix();
    put_u8(jolt_obj + jolt_chain, 0);
    turn(0, 4);
    EXPECT_EQ(u8_at(jolt_obj + jolt_countdown), 19u);
    EXPECT_EQ(f32_at(m), 1.0f);
    EXPECT_EQ(f32_at(m + 0x14), std::cos(0.1f));
}

}  // namespace
}  // namespace routines_test
