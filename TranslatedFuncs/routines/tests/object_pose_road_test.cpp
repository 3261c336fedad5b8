// One object along its whole road through a frame: a synthetic three-node model with a
// two-key animation is started from a start description, bound through the level's item
// tables, run through its per-frame update and composed into the frame's display list. The
// composition leaves one G_MTX matrix per node, and each equals the matrix this test
// computes from the same keys: the keys interpolated at the track's time, turned into a
// local matrix per node and chained from the object's matrix down the node tree.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "../../world/object_records.hpp"
#include "../object_draw_records.hpp"
#include "game/functions.hpp"
#include "pose_fixture.hpp"
#include "pose_reference.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;
namespace od = game::object_draw;
using namespace pose_fixture;

namespace pr = pose_reference;

template <std::size_t N>
std::array<double, N> road_lerp(const std::array<float, N>& a, const std::array<float, N>& b, double t) {
    std::array<double, N> out{};
    for (std::size_t k = 0; k < N; ++k) out[k] = a[k] + (b[k] - a[k]) * t;
    return out;
}

class ObjectPoseRoadTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t type = 0x80411000;
    static constexpr std::uint32_t view = 0x80412000;
    static constexpr std::uint32_t pool = od::matrix_pool;
    static constexpr std::uint32_t pool_memory = 0x80500000;
    static constexpr std::uint32_t type_keys = 0x80420000;  // the level's descriptor key table
    static constexpr std::uint32_t base_key = 0x00C00000;
    static constexpr std::uint32_t descriptor_key = base_key + 0x1000;
    static constexpr std::uint32_t model_key = descriptor_key + 0x100;
    static constexpr std::uint32_t pair_key = descriptor_key + 0x300;
    static constexpr std::uint32_t anim_key = descriptor_key + 0x500;
    static constexpr std::uint32_t nodes_key = pair_key + 0x40;   // entry 0 of the pair table
    static constexpr std::uint32_t parts_key = pair_key + 0x240;  // entry 1
    static constexpr std::uint32_t handles = 0x80600000;
    static constexpr std::uint32_t data = 0x80610000;
    static constexpr float fixed_one = 65536.0f;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(type, 0);  // kind 0: no motion step, no root motion
        put_u32(0x8013DCC8, type_keys);
        put_u32(0x8013DC98, base_key);
        put_u32(type_keys, 1);
        put_u32(type_keys + 4, 0x1000);
        put_u32(type_keys + 8, 0x2000);
        put_u32(pool + 8, 16);
        put_u32(pool + 0xC, pool_memory);
        put_f32(0x80104E78, 0.25f);  // frame step
        put_f32(0x800FA360, 1.0f);   // the identity's one
        put_f32(0x800FA26C, 1.0f / fixed_one);
        for (std::uint32_t k = 0; k < 16; ++k) {  // the 16.16 conversions
            put_f32(0x800FA188 + 8 * k, fixed_one);
            put_f32(0x800FA18C + 8 * k, 2147483648.0f);
        }
        put_f32(0x800F9004, 1.0f);
        put_f32(0x800F9008, 1.0f);
        put_f32(0x800F9010, fixed_one);
        put_f32(0x800F9014, 1.0f / 16384);
        put_f32(0x800F901C, 2147483648.0f);
        put_f32(0x800F9020, 1.0f);
        put_f32(0x800F9038, 2.0f);
        put_f32(0x800FA184, 1.0f);
        put_f32(0x800F9A98, 1.0f);
        set_box(view + od::view::box_min, -1000, -1000, -1000, 1000, 1000, 1000);

        fake(game::res_get, [this](std::uint8_t*, MipsContext* c) {
            const auto it = cached.find(vexo::arg_u32(c, 0));
            vexo::return_s32(c, it == cached.end() ? 0 : static_cast<std::int32_t>(it->second));
        });
        // The cached items stay in place while they are released.
        fake(game::mem_free_block, [](std::uint8_t*, MipsContext*) {});
        fake(game::res_load_counted_b, [this](std::uint8_t* r, MipsContext* c) {
            const auto it = cached.find(vexo::arg_u32(c, 1));
            if (it == cached.end()) return vexo::return_s32(c, 0);
            vexo::store_u32(r, vexo::arg_u32(c, 0), vexo::load_u32(r, it->second));
            vexo::return_s32(c, static_cast<std::int32_t>(it->second));
        });
        // Neighbouring services outside this road: the floor fit gives no turn, the brain
        // finds no path node; lighting, marker points and trails change nothing.
        fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, -1); });
        fake(game::obj_orient_solve, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t q = vexo::arg_u32(c, 0);
            for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(r, q + 4 * i, 0.0f);
            vexo::store_f32(r, q + 12, 1.0f);
        });
        const auto nothing = [](std::uint8_t*, MipsContext*) {};
        fake(game::scene_helper_c, nothing);
        fake(game::obj_marker_points, nothing);
        fake(game::draw3d_trail_add_from_bones, nothing);
        fake(game::gfx_batch_add, [this](std::uint8_t* r, MipsContext* c) {
            drawn_block = vexo::arg_u32(c, 2);
            drawn_nodes = vexo::load_u32(r, vexo::arg_u32(c, 0));
        });
    }

    void set_box(std::uint32_t at, float x0, float y0, float z0, float x1, float y1, float z1) {
        const float values[] = {x0, y0, z0, x1, y1, z1};
        for (int i = 0; i < 6; ++i) put_f32(at + 4 * i, values[i]);
    }

    void cache(std::uint32_t key, const testkit::LevelBytes& bytes) {
        const std::uint32_t n = next++;
        pose_install_item(rdram, handles + 0x20 * n, data + 0x2000 * n, bytes);
        cached[key] = handles + 0x20 * n;
    }

    // The level's items for one object type: its descriptor (model, pair table, animation
    // table), the model, the pair table with the node item and a display-list item, the
    // animation table and the one animation.
    void level_items(const std::vector<PoseNode>& nodes, const PoseAnimation& animation) {
        cache(descriptor_key, testkit::LevelBytes::words({3, 0x100, 0x300, 0x500, 0x600}));
        const std::uint32_t ids[] = {9};
        cache(model_key, pose_model_item({-1, -1, -1, 1, 1, 1}, ids));
        cache(pair_key, testkit::LevelBytes::words({2, 0x40, 0x240, 0x280}));
        cache(nodes_key, pose_pair_item(nodes));
        cache(parts_key, testkit::LevelBytes::words({1, 8, 16, 0, 0}));
        const testkit::LevelBytes block = pose_animation_block(animation);
        const PoseArchive archive = pose_archive(std::span<const testkit::LevelBytes>(&block, 1));
        cache(anim_key, archive.table);
        cache(archive.key_of(anim_key, 0), block);
        // The animation runs at one frame per unit of time: the speed of its motion record.
        const std::uint32_t block_data = u32_at(cached[archive.key_of(anim_key, 0)]);
        const std::uint32_t motions = block_data + u32_at(block_data + 4 + 4 * 3);
        put_f32(motions + u32_at(motions + 4) + 8, 1.0f);
        put_f64(0x800F9A60, 1.0);
    }

    static std::int64_t bits(float f) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f)); }

    void start() {
        call(game::obj_start, {obj, 0, 9, 0, type, -1, 0, bits(0.0f), bits(100.0f), bits(0.0f), bits(-50.0f), 0,
                               bits(1.0f), bits(1.0f), bits(1.0f), bits(0.0f), bits(0.0f), bits(0.0f)});
    }

    // Element (r, c) of node n's G_MTX matrix, in fixed-point units.
    std::int32_t fixed(std::uint32_t block, std::uint32_t n, std::uint32_t r, std::uint32_t c) const {
        const std::uint32_t e = 4 * r + c;
        const std::uint32_t at = block + 64 * n + 4 * (e / 2);
        const std::uint32_t high = e % 2 == 0 ? u32_at(at) >> 16 : u32_at(at) & 0xFFFF;
        const std::uint32_t low = e % 2 == 0 ? u32_at(at + 0x20) >> 16 : u32_at(at + 0x20) & 0xFFFF;
        return static_cast<std::int32_t>((high << 16) | low);
    }

    pr::Matrix object_matrix() const {
        pr::Matrix m{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m[i][j] = f32_at(obj + ob::matrix + 16 * i + 4 * j);
        return m;
    }

    std::map<std::uint32_t, std::uint32_t> cached;
    std::uint32_t next = 0;
    std::optional<std::uint32_t> drawn_block;
    std::uint32_t drawn_nodes = 0;
};

TEST_F(ObjectPoseRoadTest, StartedUpdatedAndComposedObjectCarriesOneMatrixPerNodeFromItsKeys) {
    const double h = std::sqrt(0.5);
    PoseAnimation animation;
    animation.rest = {{{0, 0, 0}, {0, 0, 0, 16384}}, {{0, 10, 0}, {0, 0, 0, 16384}}, {{5, 0, 0}, {0, 0, 0, 16384}}};
    // Node 0 moves, node 1 turns a quarter about y, node 2 rests.
    const std::array<float, 3> p0{0, 0, 0}, p1{4, 8, 12};
    const std::array<float, 4> q0{0, 0, 0, 1}, q1{0, static_cast<float>(h), 0, static_cast<float>(h)};
    animation.keys = {{{p0, p1}, {}}, {{}, {q0, q1}}, {}};
    level_items({{-1}, {0}, {1}}, animation);

    start();
    ASSERT_NE(u32_at(obj + ob::flags) & ob::flag_anim_table, 0u) << "the model is bound";
    call(game::obj_update_frame, {obj});
    auto list = capture_display_list();
    call(game::dl_compose, {obj, view});

    // The draw routine drew the pair's node item with the block the composition posed.
    ASSERT_TRUE(drawn_block.has_value()) << "the object was drawn";
    const std::uint32_t block = u32_at(obj + ob::matrix_word);
    EXPECT_EQ(*drawn_block, block);
    EXPECT_EQ(block, pool_memory);
    EXPECT_EQ(u32_at(pool + 0xC), pool_memory + 3 * 64) << "one matrix per node";
    EXPECT_EQ(list.commands().size(), 3u) << "branch, G_ENDDL and the call around the batched draw";

    // One frame step of a quarter at one frame per unit: the keys a quarter of the way.
    const double t = f32_at(obj + ob::anim_time);
    EXPECT_EQ(t, 0.25);
    const pr::Matrix root = object_matrix();
    EXPECT_EQ(root[3][0], 100.0);
    EXPECT_EQ(root[3][2], -50.0);
    const pr::Matrix m0 = pr::chain(pr::local_matrix({0, 0, 0, 1}, road_lerp(p0, p1, t)), root);
    const pr::Matrix m1 = pr::chain(pr::local_matrix(road_lerp(q0, q1, t), {0, 10, 0}), m0);
    const pr::Matrix m2 = pr::chain(pr::local_matrix({0, 0, 0, 1}, {5, 0, 0}), m1);
    const pr::Matrix expected[] = {m0, m1, m2};
    for (std::uint32_t n = 0; n < 3; ++n)
        for (std::uint32_t r = 0; r < 4; ++r)
            for (std::uint32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(fixed(block, n, r, c), expected[n][r][c] * fixed_one, 2.0)
                    << "node " << n << " [" << r << "][" << c << "]";
}

}  // namespace
}  // namespace routines_test
