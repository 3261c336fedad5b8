// The pose builder over synthetic model and animation items: node matrices against a
// reference computed from the keys, the matrix pool, node tables at the pass's limits,
// the root flag, the hide list, the jolt, the packing limit and the failures.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "../../math/game_math.hpp"
#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "pose_fixture.hpp"
#include "pose_reference.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

namespace pr = pose_reference;

// Builds poses for one object whose matrices come from a pool. The word at pool + 8 counts free
// 64-byte matrices and pool + 0xC is the cursor. Resources are found through a faked res_get that
// maps installed keys to handles.
class PoseBuilderTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t obj_type = 0x80411000;
    static constexpr std::uint32_t pool = 0x8013DD98;
    static constexpr std::uint32_t pool_memory = 0x80500000;
    static constexpr std::uint32_t pair_handle = 0x8041F000;
    static constexpr std::uint32_t pair_data = 0x80420000;
    static constexpr std::uint32_t model_key = 0x00A00000;
    static constexpr std::uint32_t table_key = 0x00B00000;
    static constexpr float fixed_one = 65536.0f;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(obj + ob::type_record, obj_type);
        // 200 free matrices from pool_memory. Tests expect the count to fall by the node count and
        // the cursor to move 64 bytes per node.
        put_u32(pool + 8, 200);
        put_u32(pool + 0xC, pool_memory);
        // Constants the builder reads. 0x800F9010 holds 65536, the fixed-point scale. The
        // packing-limit test replaces 0x800F901C with 131072.
        put_f32(0x800F9004, 1.0f);
        put_f32(0x800F9008, 1.0f);
        put_f32(0x800F900C, 0.0f);
        put_f32(0x800F9010, fixed_one);
        put_f32(0x800F9014, 1.0f / 16384);
        put_f32(0x800F9018, 0.0f);
        put_f32(0x800F901C, 2147483648.0f);
        put_f32(0x800F9020, 1.0f);
        put_f32(0x800F9038, 2.0f);
        put_f32(0x800FA184, 1.0f);
        put_f32(0x800F9A98, 1.0f);
        // Identity rotation with translation (100, 0, -50). Expected values such as 100 * 65536
        // and -45 * 65536 derive from this translation.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, -50, 1};
        for (std::uint32_t k = 0; k < 16; ++k) put_f32(obj + ob::matrix + 4 * k, identity[k]);
        put_u32(obj + ob::model_item, model_key);
        put_u32(obj + ob::anim_item, table_key);
        put_u8(obj + ob::anim_entry_count, 1);
        put_u32(obj + ob::flags, ob::flag_anim_table | ob::flag_class1_query);
        // At time 0.25, linear keys are a quarter of the way from key 0 to key 1.
        put_f32(obj + ob::anim_time, 0.25f);

        // Returns the handle installed for the key, or 0 when the key is missing. `requests`
        // counts the calls, so the empty-pool test can show that no resource was asked for.
        fake(game::res_get, [this](std::uint8_t*, MipsContext* c) {
            ++requests;
            const auto found = handles.find(vexo::arg_u32(c, 0));
            vexo::return_s32(c, found == handles.end() ? 0 : static_cast<std::int32_t>(found->second));
        });
        fake(game::float_helper_1257, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // util_1361 returns 0.0 in f0, and scene_helper_c stores its third argument in
        // lighting_out.
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::scene_helper_c, [this](std::uint8_t*, MipsContext* c) { lighting_out = vexo::arg_u32(c, 2); });
        fake(game::obj_marker_points, [](std::uint8_t*, MipsContext*) {});
        fake(game::draw3d_trail_add_from_bones, [](std::uint8_t*, MipsContext*) {});
    }

    void install(std::uint32_t key, std::uint32_t handle, std::uint32_t data, const testkit::LevelBytes& bytes) {
        pose_fixture::pose_install_item(rdram, handle, data, bytes);
        handles[key] = handle;
    }

    // The model of `nodes` with one animation, bound as the object's current animation 0.
    void make_model(const std::vector<pose_fixture::PoseNode>& nodes, const pose_fixture::PoseAnimation& animation,
                    std::uint32_t id = 5) {
        make_model(nodes, std::vector<pose_fixture::PoseAnimation>{animation}, id);
    }
    // Writes the node pair item at pair_data, which build passes directly and not through res_get.
    // It also writes a model item whose id table holds id and id + 1, the archive table and each
    // animation block at its own handle and data. Both anim_index halfwords then point at
    // animation 0. Every call rewrites the same addresses, so it replaces the previous model.
    void make_model(const std::vector<pose_fixture::PoseNode>& nodes,
                    const std::vector<pose_fixture::PoseAnimation>& animations, std::uint32_t id = 5) {
        pose_fixture::pose_install_item(rdram, pair_handle, pair_data, pose_fixture::pose_pair_item(nodes));
        const std::uint32_t ids[] = {id, id + 1};
        install(model_key, 0x80430000, 0x80430100, pose_fixture::pose_model_item({-1, -1, -1, 1, 1, 1}, ids));
        std::vector<testkit::LevelBytes> blocks;
        for (const pose_fixture::PoseAnimation& a : animations) blocks.push_back(pose_fixture::pose_animation_block(a));
        const pose_fixture::PoseArchive archive = pose_fixture::pose_archive(blocks);
        install(table_key, 0x80440000, 0x80440100, archive.table);
        for (std::uint32_t i = 0; i < blocks.size(); ++i)
            install(archive.key_of(table_key, i), 0x80450000 + 0x100 * i, 0x80460000 + 0x4000 * i, blocks[i]);
        put_u8(obj + ob::anim_entry_count, static_cast<std::uint8_t>(blocks.size()));
        put_u16(obj + ob::anim_index, 0);
        put_u16(obj + ob::anim_index + 2, 0);
    }

    // A chain of `count` resting nodes, node n the child of `parent_of(n)`.
    template <typename ParentOf>
    void make_rest_model(std::uint32_t count, ParentOf parent_of) {
        std::vector<pose_fixture::PoseNode> nodes(count);
        pose_fixture::PoseAnimation a;
        for (std::uint32_t n = 0; n < count; ++n) {
            nodes[n].parent = static_cast<std::int8_t>(parent_of(n));
            a.rest.push_back({{0, 1, 0}, {0, 0, 0, 16384}});
        }
        make_model(nodes, a);
    }

    // The third argument reaches the node routine, which sees it at +0x1C of its record. v0 is 1
    // when a pose is built and 0 when it is refused.
    std::uint32_t build() {
        call(game::obj_pose_build, {obj, pair_data, 0x12345678});
        return v0();
    }

    // Element (r, c) of node n's G_MTX matrix at `block`, in fixed-point units.
    std::int32_t fixed(std::uint32_t block, std::uint32_t n, std::uint32_t r, std::uint32_t c) const {
        const std::uint32_t e = 4 * r + c;
        const std::uint32_t at = block + 64 * n + 4 * (e / 2);
        const std::uint32_t high = e % 2 == 0 ? u32_at(at) >> 16 : u32_at(at) & 0xFFFF;
        const std::uint32_t low = e % 2 == 0 ? u32_at(at + 0x20) >> 16 : u32_at(at + 0x20) & 0xFFFF;
        return static_cast<std::int32_t>((high << 16) | low);
    }

    // Checks rows 0 to 3 of columns 0 to 2 only, within 2 fixed-point units.
    void expect_node(std::uint32_t n, const pr::Matrix& expected) const {
        const std::uint32_t block = u32_at(obj + ob::matrix_word);
        for (std::uint32_t r = 0; r < 4; ++r)
            for (std::uint32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(fixed(block, n, r, c), expected[r][c], 2.0)
                    << "node " << n << " [" << r << "][" << c << "]";
    }

    // Scales the object's float matrix by 65536 so it compares with the packed values.
    pr::Matrix root() const {
        pr::Matrix m{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = fixed_one * f32_at(obj + ob::matrix + 16 * i + 4 * j);
        return m;
    }

    std::map<std::uint32_t, std::uint32_t> handles;
    int requests = 0;
    std::uint32_t lighting_out = 0;
};

// Node 0's translation key runs from (0, 0, 0) to (4, 8, 12), which gives (1, 2, 3) at t = 0.25.
// Node 1's rotation goes from identity toward a 90° turn about y. Three nodes take 3 matrices: the
// count drops to 197 and the cursor moves 192 bytes.
TEST_F(PoseBuilderTest, ThreeNodesChainTheirInterpolatedKeysFromTheObjectMatrix) {
    const double h = std::sqrt(0.5);
    pose_fixture::PoseAnimation a;
    a.rest = {{{0, 0, 0}, {0, 0, 0, 16384}}, {{0, 10, 0}, {0, 0, 0, 16384}}, {{5, 0, 0}, {0, 0, 0, 16384}}};
    a.keys = {
        {{{0, 0, 0}, {4, 8, 12}}, {}}, {{}, {{0, 0, 0, 1}, {0, static_cast<float>(h), 0, static_cast<float>(h)}}}, {}};
    make_model({{-1}, {0}, {1}}, a);
    put_u32(0x80104E6C, 1);
    ASSERT_EQ(build(), 1u);

    EXPECT_EQ(u32_at(obj + ob::matrix_word), pool_memory);
    EXPECT_EQ(u32_at(pool + 0xC), pool_memory + 3 * 64);
    EXPECT_EQ(u32_at(pool + 8), 197u);
    EXPECT_NE(u32_at(obj + ob::flags) & ob::flag_pose_built, 0u);
    EXPECT_EQ(u32_at(obj + ob::anim_time + 0x10), 0u) << "the stream is released";
    EXPECT_EQ(lighting_out, obj + 0x150 + 24);

    // Linear keys at t = 0.25: the rotation is not normalised.
    const pr::Quat q1{0, 0.25 * h, 0, 0.75 + 0.25 * h};
    const pr::Matrix m0 = pr::chain(pr::local_matrix({0, 0, 0, 1}, {1, 2, 3}), root());
    const pr::Matrix m1 = pr::chain(pr::local_matrix(q1, {0, 10, 0}), m0);
    const pr::Matrix m2 = pr::chain(pr::local_matrix({0, 0, 0, 1}, {5, 0, 0}), m1);
    expect_node(0, m0);
    expect_node(1, m1);
    expect_node(2, m2);
    // e = 15 is the lower half of word 7, and its integer part is 1.
    EXPECT_EQ(u32_at(pool_memory + 64 * 2 + 4 * 7) & 0xFFFF, 1u) << "element [3][3] of G_MTX";
}

// At most 128 nodes are allowed, and a parent must be -1 or below the node's own index. 129 nodes
// with an otherwise valid chain are refused on count alone. A refusal writes 0 over the 0xDEAD0000
// marker and leaves the pool untouched.
TEST_F(PoseBuilderTest, NodeTablesAreTakenUpToTheArrayAndWithEarlierParentsOnly) {
    struct Case {
        const char* what;
        std::uint32_t count;
        std::int32_t last_parent;  // parent of the last node; the others chain
        bool accepted;
    };
    const Case cases[] = {
        {"128 nodes", 128, 126, true}, {"129 nodes", 129, 127, false}, {"parent n - 1", 4, 2, true},
        {"parent -1", 4, -1, true},    {"parent n", 4, 3, false},      {"parent past n", 4, 100, false},
        {"parent -2", 4, -2, false},
    };
    for (const Case& k : cases) {
        make_rest_model(k.count, [&](std::uint32_t n) {
            return n + 1 == k.count ? k.last_parent : static_cast<std::int32_t>(n) - 1;
        });
        // Accepted builds use up the pool, so each case starts from 200 again.
        put_u32(pool + 8, 200);
        put_u32(pool + 0xC, pool_memory);
        put_u32(obj + ob::matrix_word, 0xDEAD0000);
        EXPECT_EQ(build(), k.accepted ? 1u : 0u) << k.what;
        EXPECT_EQ(u32_at(obj + ob::matrix_word), k.accepted ? pool_memory : 0u) << k.what;
        EXPECT_EQ(u32_at(pool + 8), k.accepted ? 200 - k.count : 200u) << k.what;
    }
}

// The node table's offset is word 4 of the item's offset list. Raising the table's count above
// what its chunk holds gets it refused. A first word of 4 means the item has too few chunks to
// reach chunk 4, and restoring 5 lets the build succeed again.
TEST_F(PoseBuilderTest, NodeTableOutsideItsChunkIsRefused) {
    make_rest_model(3, [](std::uint32_t n) { return static_cast<std::int32_t>(n) - 1; });
    const std::uint32_t table = pair_data + u32_at(pair_data + 4 + 4 * 4);
    put_u32(table + 4, 4);  // one node more than the chunk holds
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(u32_at(obj + ob::matrix_word), 0u);
    EXPECT_EQ(u32_at(pool + 8), 200u);

    put_u32(table + 4, 3);
    put_u32(pair_data, 4);  // an item without the node table's chunk
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(u32_at(pool + 8), 200u);
    put_u32(pair_data, 5);
    EXPECT_EQ(build(), 1u);
}

// 3 nodes need 3 matrices and only 2 are left. The build returns 0 before any resource request and
// leaves the cursor and the built flag alone.
TEST_F(PoseBuilderTest, EmptyPoolLeavesNoBlockAndTouchesNothingElse) {
    make_rest_model(3, [](std::uint32_t n) { return static_cast<std::int32_t>(n) - 1; });
    put_u32(pool + 8, 2);
    put_u32(obj + ob::matrix_word, 0xDEAD0000);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(u32_at(obj + ob::matrix_word), 0u);
    EXPECT_EQ(u32_at(pool + 0xC), pool_memory);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(u32_at(obj + ob::flags) & ob::flag_pose_built, 0u);
}

// With no nodes, the block pointer is the cursor, which does not move. The object type word is 0,
// so the height offset is reset to 0.
TEST_F(PoseBuilderTest, ModelWithoutNodesTakesAnEmptyBlockAndFinishes) {
    make_rest_model(0, [](std::uint32_t) { return -1; });
    put_f32(obj + ob::height_offset, 9.0f);
    EXPECT_EQ(build(), 1u);
    EXPECT_EQ(u32_at(obj + ob::matrix_word), pool_memory);
    EXPECT_EQ(u32_at(pool + 0xC), pool_memory);
    EXPECT_EQ(f32_at(obj + ob::height_offset), 0.0f) << "kind 0";
    EXPECT_NE(u32_at(obj + ob::flags) & ob::flag_pose_built, 0u);
}

// A type word of 4 makes the builder copy the float at type + 0x3C.
TEST_F(PoseBuilderTest, KindFourTakesItsHeightOffsetFromTheType) {
    make_rest_model(1, [](std::uint32_t) { return -1; });
    put_u32(obj_type, 4);
    put_f32(obj_type + 0x3C, 7.5f);
    EXPECT_EQ(build(), 1u);
    EXPECT_EQ(f32_at(obj + ob::height_offset), 7.5f);
}

// Two refusals: the animation table's key is not found, or the word at the block handle + 8 is 0.
// Neither sets the built flag.
TEST_F(PoseBuilderTest, MissingAnimationTableOrStreamBuildsNothing) {
    make_rest_model(2, [](std::uint32_t n) { return static_cast<std::int32_t>(n) - 1; });
    handles.erase(table_key);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(u32_at(obj + ob::matrix_word), 0u);

    make_rest_model(2, [](std::uint32_t n) { return static_cast<std::int32_t>(n) - 1; });
    put_u32(0x80450000 + 8, 0);  // the animation block is not loaded yet
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(u32_at(obj + ob::matrix_word), 0u);
    EXPECT_EQ(u32_at(obj + ob::flags) & ob::flag_pose_built, 0u);
}

// Node 0 rests at (3, 4, 5) from the root (100, 0, -50). When rooted, its x and y stay at the
// root's 100 and 0, but z always becomes -45. Node 1 adds (3, 4, 5) to node 0, so its y is 4 when
// rooted and 8 otherwise. The cases show that the type word, flag 1, the animation id range 11100
// to 11899 and the 0x100000 and 0x200000 flags decide this.
TEST_F(PoseBuilderTest, RootFlagClearsOnlyNodeZerosHorizontalPlace) {
    struct Case {
        const char* what;
        std::int32_t kind;
        std::uint32_t flags;
        std::uint32_t id;
        bool rooted;
    };
    const Case cases[] = {
        {"kind 0 without flag 1", 0, 0, 5, true},
        {"kind 3 with flag 1", 3, 0x1, 5, false},
        {"kind 9 with flag 1", 9, 0x1, 5, true},
        {"kind 9, id 11100", 9, 0x1, 11100, false},
        {"kind 9, id 11899", 9, 0x1, 11899, false},
        {"kind 9, id 11900", 9, 0x1, 11900, true},
        {"kind 3, attached with bit 20", 3, 0x1 | 0x100000, 5, true},
        {"kind 0, attached without bit 20", 0, 0x200000, 5, false},
    };
    for (const Case& k : cases) {
        pose_fixture::PoseAnimation a;
        a.rest = {{{3, 4, 5}, {0, 0, 0, 16384}}, {{3, 4, 5}, {0, 0, 0, 16384}}};
        make_model({{-1}, {0}}, a, k.id);
        put_u32(obj_type, static_cast<std::uint32_t>(k.kind));
        put_u32(obj + ob::flags, ob::flag_anim_table | k.flags);
        ASSERT_EQ(build(), 1u) << k.what;
        const std::uint32_t block = u32_at(obj + ob::matrix_word);
        EXPECT_EQ(fixed(block, 0, 3, 0), k.rooted ? 100 * 65536 : 103 * 65536) << k.what;
        EXPECT_EQ(fixed(block, 0, 3, 1), k.rooted ? 0 : 4 * 65536) << k.what;
        EXPECT_EQ(fixed(block, 0, 3, 2), -45 * 65536) << k.what;
        EXPECT_EQ(fixed(block, 1, 3, 1), (k.rooted ? 4 : 8) * 65536) << k.what << ": node 1 keeps its place";
    }
}

// Each node's second byte is its flag byte. A diagonal of 0 means the node is scaled to nothing.
// For kind 1 with 0x400, node 0 (0xC3) and node 3 (0xC7) collapse, while node 1, the second 0xC3,
// stays. Game flag 0x40 doubles node 2 (0x01) for kinds 1 and 11. Kind 2 changes nothing.
TEST_F(PoseBuilderTest, HideListScalesTheFirstNodeOfEachListedFlag) {
    pose_fixture::PoseAnimation a;
    std::vector<pose_fixture::PoseNode> nodes = {{-1, 0xC3}, {-1, 0xC3}, {-1, 0x01}, {-1, 0xC7}};
    for (std::size_t n = 0; n < nodes.size(); ++n) a.rest.push_back({{0, 0, 0}, {0, 0, 0, 16384}});
    struct Case {
        std::int32_t kind;
        std::uint32_t game_flags;
        std::array<std::int32_t, 4> diagonal;  // element [0][0] per node, in units
    };
    const Case cases[] = {
        {1, 0x400, {0, 1, 1, 0}},
        {1, 0x400 | 0x40, {0, 1, 2, 0}},
        {11, 0x40, {1, 1, 2, 1}},
        {2, 0x400 | 0x40, {1, 1, 1, 1}},
    };
    for (const Case& k : cases) {
        make_model(nodes, a);
        put_u32(obj_type, static_cast<std::uint32_t>(k.kind));
        put_u32(0x801659C8, k.game_flags);
        ASSERT_EQ(build(), 1u);
        const std::uint32_t block = u32_at(obj + ob::matrix_word);
        for (std::uint32_t n = 0; n < 4; ++n)
            EXPECT_EQ(fixed(block, n, 0, 0), k.diagonal[n] * 65536) << "kind " << k.kind << " node " << n;
    }
}

TEST_F(PoseBuilderTest, JoltTurnsNodesOtherThanTheRootOnlyWithANodeRoutine) {
    const std::uint32_t routine = 0x00299990;
    int routine_calls = 0;
    // The node routine's second argument is a record holding the object at +0x08 and build's third
    // argument at +0x1C. Its first argument is that record + 0x80. The routine runs once per node.
    fake_at(routine, [&](std::uint8_t*, MipsContext* c) {
        ++routine_calls;
        EXPECT_EQ(u32_at(vexo::arg_u32(c, 1) + 0x08), obj);
        EXPECT_EQ(u32_at(vexo::arg_u32(c, 1) + 0x1C), 0x12345678u);
        EXPECT_EQ(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1) + 0x80);
    });
    std::vector<float> angles;
    fake(game::math_mtx_rot_axis,
         [&](std::uint8_t*, MipsContext* c) { angles.push_back(game::math::float_arg(c, 1)); });
    // The jolt angle table: 25 floats at 0x80102BF4, holding 0 to 24.
    for (std::uint32_t i = 0; i < 25; ++i) put_f32(0x80102BF4 + 4 * i, static_cast<float>(i));
    put_f32(0x800F9024, 1.0f);
    put_f64(0x800F9028, 0.5);

    struct Case {
        const char* what;
        std::int8_t hit;
        std::uint32_t node_routine;
        std::vector<float> angles;
        std::int8_t countdown_after;
    };
    const Case cases[] = {
        {"hit on node 0", 0, routine, {}, 25},
        {"hit on node 1", 1, routine, {0.0f * 4}, 24},
        {"no node routine", 1, 0, {}, 25},
    };
    for (const Case& k : cases) {
        make_rest_model(3, [](std::uint32_t n) { return static_cast<std::int32_t>(n) - 1; });
        put_u32(obj + ob::node_routine, k.node_routine);
        put_u8(obj + ob::jolt_countdown, 25);
        put_u8(obj + ob::jolt_nodes, static_cast<std::uint8_t>(k.hit));
        // Jolt bytes are hit, hit - 1, hit - 2, hit - 3 as signed values. A hit on node 0 turns
        // nothing and keeps the countdown at 25. A hit on node 1 makes one rotation and lowers the
        // countdown to 24, and only when a node routine is set.
        for (std::uint32_t i = 1; i < 4; ++i)
            put_u8(obj + ob::jolt_nodes + i, static_cast<std::uint8_t>(k.hit - static_cast<std::int8_t>(i)));
        angles.clear();
        routine_calls = 0;
        ASSERT_EQ(build(), 1u) << k.what;
        EXPECT_EQ(angles, k.angles) << k.what;
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(obj + ob::jolt_countdown)), k.countdown_after) << k.what;
        EXPECT_EQ(routine_calls, k.node_routine != 0 ? 3 : 0) << k.what;
    }
    // Later steps take later angles of the table, weighted down the chain.
    make_rest_model(3, [](std::uint32_t n) { return static_cast<std::int32_t>(n) - 1; });
    put_u32(obj + ob::node_routine, routine);
    put_u8(obj + ob::jolt_countdown, 20);
    const std::int8_t chain[4] = {2, 1, 0, -1};
    for (std::uint32_t i = 0; i < 4; ++i) put_u8(obj + ob::jolt_nodes + i, static_cast<std::uint8_t>(chain[i]));
    angles.clear();
    ASSERT_EQ(build(), 1u);
    // At countdown 20 with the chain 2, 1, 0, -1, two rotations of 7.5 and 10.0 are made and the
    // countdown drops to 19.
    EXPECT_EQ(angles, (std::vector<float>{2.5f * 3, 2.5f * 4}));
    EXPECT_EQ(u8_at(obj + ob::jolt_countdown), 19u);
}

// obj_node_wobble runs only with flag_node_wobble, once per node in node order, with the object
// and that node's flag byte.
TEST_F(PoseBuilderTest, WobbleGetsEachNodesFlagsAndMatrix) {
    std::vector<std::uint32_t> flags_seen;
    fake(game::obj_node_wobble, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), obj);
        flags_seen.push_back(vexo::arg_u32(c, 1));
    });
    pose_fixture::PoseAnimation a;
    a.rest = {{{0, 0, 0}, {0, 0, 0, 16384}}, {{0, 0, 0}, {0, 0, 0, 16384}}};
    make_model({{-1, 0x05}, {0, 0x82}}, a);
    ASSERT_EQ(build(), 1u);
    EXPECT_TRUE(flags_seen.empty());
    put_u32(obj + ob::flags, u32_at(obj + ob::flags) | ob::flag_node_wobble);
    ASSERT_EQ(build(), 1u);
    EXPECT_EQ(flags_seen, (std::vector<std::uint32_t>{0x05, 0x82}));
}

// Node 0's rest cancels the root translation, so node 1 sits at y = 2.0, which equals the limit
// 131072 in fixed units. It packs as integer half 0x8000 with fraction 0, which is bit 31 of the
// value. Node 2 at 2 - 1/65536 packs normally as 131071.
TEST_F(PoseBuilderTest, ElementsAtThePackingLimitArePackedWithBitThirtyOne) {
    pose_fixture::PoseAnimation a;
    a.rest = {{{-100, 0, 50}, {0, 0, 0, 16384}},
              {{0, 2, 0}, {0, 0, 0, 16384}},
              {{0, 2.0f - 1.0f / 65536, 0}, {0, 0, 0, 16384}}};
    make_model({{-1}, {0}, {0}}, a);
    put_f32(0x800F901C, 131072.0f);  // 2.0 in fixed point
    put_u32(obj + ob::flags, ob::flag_anim_table | ob::flag_class1_query);
    ASSERT_EQ(build(), 1u);
    const std::uint32_t block = u32_at(obj + ob::matrix_word);
    EXPECT_EQ(u32_at(block + 64 + 4 * 6), 0x00008000u) << "row 3 of node 1: x 0, y at the limit";
    EXPECT_EQ(u32_at(block + 64 + 0x20 + 4 * 6), 0x00000000u);
    EXPECT_EQ(fixed(block, 2, 3, 1), 131071) << "just below the limit";
}

// Current rest (8, 0, 0) and previous rest (0, 4, 0) at weight 0.25 give x = 100 + 0.25 * 8 = 102
// and y = 0.75 * 4 = 3, so the weight belongs to the current track. The slerp fake copies its
// fourth argument, the current rotation, to its output.
TEST_F(PoseBuilderTest, PreviousTrackFadesIntoTheCurrentOneByTheBlendWeight) {
    pose_fixture::PoseAnimation current;
    current.rest = {{{8, 0, 0}, {0, 0, 0, 16384}}};
    pose_fixture::PoseAnimation previous;
    previous.rest = {{{0, 4, 0}, {0, 0, 0, 16384}}};
    make_model({{-1}}, std::vector<pose_fixture::PoseAnimation>{current, previous});
    put_u16(obj + ob::previous_track + 4, 1);
    put_u16(obj + ob::previous_track + 6, 1);
    put_f32(obj + ob::blend_weight, 0.25f);
    put_u32(obj + ob::flags, ob::flag_anim_table | ob::flag_class1_query | ob::flag_blending);
    std::vector<std::uint32_t> blend;
    fake(game::math_quat_slerp_b, [&](std::uint8_t*, MipsContext* c) {
        blend = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        for (std::uint32_t k = 0; k < 16; k += 4) put_u32(vexo::arg_u32(c, 0) + k, u32_at(vexo::arg_u32(c, 3) + k));
    });
    ASSERT_EQ(build(), 1u);
    const std::uint32_t block = u32_at(obj + ob::matrix_word);
    EXPECT_EQ(fixed(block, 0, 3, 0), (100 + 2) * 65536);
    EXPECT_EQ(fixed(block, 0, 3, 1), 3 * 65536);
    ASSERT_EQ(blend.size(), 4u);
    EXPECT_EQ(blend[1], game::math::bits(0.25f));
    EXPECT_EQ(blend[2], blend[3] + 0x10) << "from the previous rotation to the current one";
    EXPECT_EQ(blend[0], blend[3] - 0x10);
    EXPECT_EQ(u32_at(obj + ob::previous_track + 0x10), 0u) << "both streams are released";
    EXPECT_EQ(u32_at(obj + ob::anim_time + 0x10), 0u);
}

// Kind 1 with entry id 62 takes a second block of 2 matrices right after the 2-matrix node block.
// In it, node 0's y rises from 1 to 2 and node 1 reaches (102, 2), and the height offset follows
// as 2.0.
TEST_F(PoseBuilderTest, RaisedBlockLiftsTheArrayBeforeTheHeightOffsetIsTaken) {
    pose_fixture::PoseAnimation a;
    a.rest = {{{0, 1, 0}, {0, 0, 0, 16384}}, {{2, 0, 0}, {0, 0, 0, 16384}}};
    make_model({{-1}, {0}}, a);
    put_u32(obj_type, 1);
    put_u8(obj + ob::current_entry_id, 62);
    put_f32(obj + ob::raise_amount, 65536.0f);
    put_f32(0x800F9040, 1.0f);
    put_f32(0x800F9044, 2.0f);
    put_f32(0x800F9048, 0.5f);
    put_f32(0x800F904C, 2147483648.0f);
    put_f32(0x800F9058, 1.0f / 65536);
    put_f32(obj + ob::output_scale, 1.0f);
    ASSERT_EQ(build(), 1u);
    const std::uint32_t block = u32_at(obj + ob::matrix_word);
    const std::uint32_t raised = u32_at(obj + ob::raised_node_matrices);
    EXPECT_EQ(raised, block + 2 * 64);
    EXPECT_EQ(fixed(block, 0, 3, 1), 65536);
    EXPECT_EQ(fixed(raised, 0, 3, 1), 2 * 65536);
    EXPECT_EQ(fixed(raised, 1, 3, 1), 2 * 65536);
    EXPECT_EQ(fixed(raised, 1, 3, 0), 102 * 65536);
    EXPECT_FLOAT_EQ(f32_at(obj + ob::height_offset), 2.0f);

    // Without room for the raised block the node block stays and the result is 0.
    put_u32(pool + 8, 3);
    EXPECT_EQ(build(), 0u);
    EXPECT_EQ(u32_at(obj + ob::matrix_word), block + 4 * 64);
    EXPECT_EQ(u32_at(obj + ob::raised_node_matrices), 0u);
}

// Kind 11 takes the height offset from node 0 and the floor triangle's plane. Flag 0x20000000
// enables the ceiling clamp.
TEST_F(PoseBuilderTest, HeightOffsetOfActorsFollowsNodeZeroAndTheCeiling) {
    const std::uint32_t floor = 0x80470000;
    pose_fixture::PoseAnimation a;
    a.rest = {{{0, 1, 0}, {0, 0, 0, 16384}}};
    put_f32(0x800F9058, 1.0f / 65536);
    put_f64(0x800F9050, 2.0);
    put_f32(0x800F905C, 1.0f);
    put_u32(obj + ob::floor_ref, floor);
    put_u16(floor + 2, 0x40);
    float plane = 0.0f;
    fake(game::coll_tri_plane_height, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), floor);
        vexo::set_fpr_f32(c, 0, plane);
    });
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.25f); });
    struct Case {
        const char* what;
        float y;
        std::uint32_t flags;
        float plane;
        float offset;
    };
    // d = node 0's height - y - 2 * 0.25; the ceiling lowers it by (y + d + 0.25 - plane).
    const Case cases[] = {
        {"no clamp", 0.0f, 0, 0.0f, 0.5f},
        {"below node 0", 3.0f, 0, 0.0f, 0.0f},
        {"ceiling above", 0.0f, 0x20000000, 2.0f, 0.5f},
        {"ceiling below", 0.0f, 0x20000000, 0.5f, 0.25f},
    };
    for (const Case& k : cases) {
        make_model({{-1}}, a);
        put_u32(obj_type, 11);
        put_f32(obj + ob::position + 4, k.y);
        put_u32(obj + ob::flags, ob::flag_anim_table | ob::flag_class1_query | k.flags);
        plane = k.plane;
        ASSERT_EQ(build(), 1u) << k.what;
        EXPECT_FLOAT_EQ(f32_at(obj + ob::height_offset), k.offset) << k.what;
    }
}

// For kind 1 with game flag 0x200, the axis is 2 * own_scale. Without 0x200 it is own_scale. Kind
// 11 ignores own_scale and gives 2, and kind 4 gives 1. The translation [3][0] is 101 + n in every
// case, so the array is never scaled.
TEST_F(PoseBuilderTest, OutputScaleScalesThePackedAxesButNotTheArray) {
    pose_fixture::PoseAnimation a;
    a.rest = {{{1, 0, 0}, {0, 0, 0, 16384}}, {{1, 0, 0}, {0, 0, 0, 16384}}};
    put_f32(0x800F9008, 2.0f);
    put_f32(0x800F900C, 1.0f);
    struct Case {
        std::int32_t kind;
        std::uint32_t game_flags;
        float own_scale;
        double axis;  // element [0][0] in units
    };
    const Case cases[] = {
        {1, 0x200, 1.0f, 2.0},   {1, 0x200, 0.25f, 0.5}, {1, 0, 0.25f, 0.25},
        {11, 0x200, 0.25f, 2.0}, {4, 0x200, 0.25f, 1.0},
    };
    for (const Case& k : cases) {
        make_model({{-1}, {0}}, a);
        put_u32(obj_type, static_cast<std::uint32_t>(k.kind));
        put_u32(0x801659C8, k.game_flags);
        put_f32(obj + ob::output_scale, k.own_scale);
        ASSERT_EQ(build(), 1u);
        const std::uint32_t block = u32_at(obj + ob::matrix_word);
        for (std::uint32_t n = 0; n < 2; ++n) {
            EXPECT_EQ(fixed(block, n, 0, 0), static_cast<std::int32_t>(k.axis * 65536)) << k.kind << " node " << n;
            EXPECT_EQ(fixed(block, n, 3, 0), static_cast<std::int32_t>(101 + n) * 65536) << k.kind << " node " << n;
        }
    }
}

// The marker routine gets the marker table + 8, its count, an output buffer, the object and the
// node table. The trail routine gets a fixed record, the object and that same buffer, whose +0x34
// holds node 0's y in fixed units. Type byte 3 has to match part_mask bit 3 for markers to run.
TEST_F(PoseBuilderTest, MarkerPointsAttachmentsAndLightingGetTheFloatMatrices) {
    std::vector<std::uint32_t> markers;
    std::vector<std::uint32_t> attached;
    fake(game::obj_marker_points, [&](std::uint8_t* r, MipsContext* c) {
        markers = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                   vexo::stack_arg_u32(r, c, 0)};
    });
    fake(game::draw3d_trail_add_from_bones, [&](std::uint8_t*, MipsContext* c) {
        attached = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        EXPECT_EQ(f32_at(vexo::arg_u32(c, 2) + 0x34), 65536.0f) << "node 0's float matrix";
    });
    pose_fixture::PoseAnimation a;
    a.rest = {{{0, 1, 0}, {0, 0, 0, 16384}}};
    make_model({{-1}}, a);
    const std::uint32_t marker_table = pair_data + u32_at(pair_data + 4 + 4 * 2);
    const std::uint32_t node_table = pair_data + u32_at(pair_data + 4 + 4 * 4);
    put_u32(marker_table + 4, 2);
    put_u8(obj + ob::type_byte_12, 3);
    put_u32(obj + ob::flags2, 2);
    put_u32(obj + ob::part_mask, 1u << 3);
    put_u8(obj + ob::node_attachments, 1);
    put_u32(obj + ob::flags, u32_at(obj + ob::flags) | ob::flag_init_blocks);
    ASSERT_EQ(build(), 1u);
    ASSERT_EQ(markers.size(), 5u);
    EXPECT_EQ(markers[0], marker_table + 8);
    EXPECT_EQ(markers[1], 2u);
    EXPECT_EQ(markers[3], obj);
    EXPECT_EQ(markers[4], node_table);
    EXPECT_EQ(attached, (std::vector<std::uint32_t>{0x8015B168, obj, markers[2]}));
    EXPECT_EQ(lighting_out, 0u) << "no lighting record with flag 0x8";

    markers.clear();
    put_u32(obj + ob::part_mask, 1u << 2);
    ASSERT_EQ(build(), 1u);
    EXPECT_TRUE(markers.empty()) << "the pair is not in the part mask";
}

// Every node needs rest and key entries, and the frame must fall inside the keys. Frames 3 at time
// 1.5 reach key 2 of two and are refused. Stream indices -1 to 2 pass, while 3 and -3 fail. The
// stream is released whether the build succeeds or is refused.
TEST_F(PoseBuilderTest, AnimationMustHoldTheTablesStreamsAndKeysOfEveryNode) {
    const std::vector<pose_fixture::PoseNode> nodes = {{-1}, {0}, {1}};
    const pose_fixture::PoseRest rest{{0, 1, 0}, {0, 0, 0, 16384}};
    const pose_fixture::PoseNodeKeys keyed{{{0, 0, 0}, {1, 1, 1}}, {{0, 0, 0, 1}, {0, 0, 0, 1}}};
    struct Case {
        const char* what;
        std::size_t animated_nodes;  // nodes with entries in the key and rest tables
        std::uint16_t frames;        // the frame count the locator wraps at
        float time;
        std::int32_t stream_of_node_2;  // position stream named by node 2, or -2 to leave it
        bool accepted;
    };
    const Case cases[] = {
        {"tables for every node", 3, 2, 0.5f, -2, true},
        {"tables one node short", 2, 2, 0.5f, -2, false},
        {"keys 0 and 1 of two", 3, 3, 0.5f, -2, true},
        {"key 2 of two", 3, 3, 1.5f, -2, false},
        {"last stream", 3, 2, 0.5f, 2, true},
        {"stream past the last", 3, 2, 0.5f, 3, false},
        {"no stream", 3, 2, 0.5f, -1, true},
        {"negative stream", 3, 2, 0.5f, -3, false},
    };
    for (const Case& k : cases) {
        pose_fixture::PoseAnimation a;
        a.frames = k.frames;
        a.rest.assign(k.animated_nodes, rest);
        a.keys.assign(k.animated_nodes, keyed);
        make_model(nodes, a);
        if (k.stream_of_node_2 != -2) {
            const std::uint32_t block = 0x80460000;
            // The key table's offset is word 1 of the block's offset list, and its per-node
            // entries start at +8, 4 bytes each.
            const std::uint32_t key_table = block + u32_at(block + 4 + 4 * 1);
            put_u16(key_table + 8 + 4 * 2, static_cast<std::uint16_t>(k.stream_of_node_2));
        }
        put_f32(obj + ob::anim_time, k.time);
        put_u32(pool + 8, 200);
        put_u32(pool + 0xC, pool_memory);
        EXPECT_EQ(build(), k.accepted ? 1u : 0u) << k.what;
        EXPECT_EQ(u32_at(obj + ob::matrix_word), k.accepted ? pool_memory : 0u) << k.what;
        EXPECT_EQ(u32_at(obj + ob::anim_time + 0x10), 0u) << k.what << ": the stream is released";
    }
}

// Kind 9 with flag 1 is rooted unless the id is in 11100 to 11899. Animation 0 (11099) and
// animation 2, which has no id, stay rooted, while animation 1 (11100) does not. A count of 3 in a
// two-id table with 11100 placed just past it still leaves animation 2 rooted, so the lookup stops
// at the chunk.
TEST_F(PoseBuilderTest, AnimationIdComesFromTheModelsIdTableOnlyWithinIt) {
    pose_fixture::PoseAnimation a;
    a.rest = {{{3, 4, 5}, {0, 0, 0, 16384}}};
    put_u32(obj_type, 9);
    // Ids 11099 and 11100 for animations 0 and 1; animation 2 has no id.
    for (const std::uint32_t index : {0u, 1u, 2u}) {
        make_model({{-1}}, std::vector<pose_fixture::PoseAnimation>{a, a, a}, 11099);
        put_u16(obj + ob::anim_index, static_cast<std::uint16_t>(index));
        put_u16(obj + ob::anim_index + 2, static_cast<std::uint16_t>(index));
        ASSERT_EQ(build(), 1u) << index;
        const bool rooted = index != 1;
        EXPECT_EQ(fixed(u32_at(obj + ob::matrix_word), 0, 3, 1), rooted ? 0 : 4 * 65536) << "animation " << index;
    }
    // A count word past the table's chunk does not reach the word behind the model item.
    make_model({{-1}}, std::vector<pose_fixture::PoseAnimation>{a, a, a}, 11099);
    const std::uint32_t model_data = 0x80430100;
    const std::uint32_t ids = model_data + u32_at(model_data + 4 + 4 * 1);
    put_u32(ids + 4, 3);
    put_u32(model_data + u32_at(0x80430000 + 4), 11100);
    put_u16(obj + ob::anim_index, 2);
    put_u16(obj + ob::anim_index + 2, 2);
    ASSERT_EQ(build(), 1u);
    EXPECT_EQ(fixed(u32_at(obj + ob::matrix_word), 0, 3, 1), 0);
}

}  // namespace
}  // namespace routines_test
