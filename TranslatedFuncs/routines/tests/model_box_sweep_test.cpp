// The boxed object's narrow test: part boxes chosen by the part mask and the sphere pre-tests,
// the model box placed by the object's matrix, the world bounds without a model, and part
// tables that do not fit their chunk.

#include <algorithm>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

struct FacesCall {
    std::vector<Vec> corners;
    std::uint32_t entry;
    std::uint32_t index;
};

class ModelBoxTest : public SweepTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t obj_type = 0x80411000;
    static constexpr std::uint32_t poses = 0x80412000;
    static constexpr std::uint32_t first_handle = 0x80413000;
    static constexpr std::uint32_t first_data = 0x80414000;
    static constexpr std::uint32_t parts = first_data + 0x40;  // chunk 4
    static constexpr std::uint32_t model_handle = 0x80415000;
    static constexpr std::uint32_t model_data = 0x80416000;
    static constexpr std::uint32_t start_copy = 0x80417000;
    static constexpr std::uint32_t entry_size = 0x80;

    void SetUp() override {
        SweepTest::SetUp();
        put_u32(obj + ob::type_record, obj_type);
        put_u32(obj_type, 4);
        put_vec(obj + ob::scale, {1, 1, 1});
        put_f32(0x800F8BE0, 0.0f);  // radius margin
        put_f64(0x800F8BE8, 2.0);   // radius growth
        put_f32(0x800F8BDC, 3.0f);  // matrix growth
        put_u8(obj + ob::type_byte_12, 2);
        put_u32(model_handle, model_data);
        put_u32(model_handle + 4, 0x40);
        fake(game::res_load_1339, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            EXPECT_EQ(vexo::arg_u32(c, 1), 2u);
            put_u32(vexo::arg_u32(c, 2), pair_loaded ? first_handle : 0);
            vexo::return_s32(c, pair_loaded ? 1 : 0);
        });
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            model_requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2),
                                      vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1),
                                      vexo::stack_arg_u32(r, c, 2), vexo::stack_arg_u32(r, c, 3)});
            vexo::return_s32(c, model_cached ? static_cast<std::int32_t>(model_handle) : 0);
        });
        // The pose as a float matrix: no turn, the integer translation.
        fake(game::math_mtx_build_d, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t m = vexo::arg_u32(c, 0), pose = vexo::arg_u32(c, 1);
            for (std::uint32_t i = 0; i < 16; ++i) put_f32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
            for (std::uint32_t j = 0; j < 3; ++j)
                put_f32(m + 48 + 4 * j, static_cast<std::int16_t>(u16_at(pose + 0x18 + 2 * j)));
        });
        fake(game::sweep_box_faces, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), query);
            EXPECT_EQ(vexo::arg_u32(c, 1), query + sq::bounds_min);
            EXPECT_EQ(vexo::arg_u32(c, 2), obj);
            EXPECT_EQ(vexo::arg_u32(c, 3), start_copy);
            FacesCall call{{}, vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 2)};
            for (std::uint32_t i = 0; i < 8; ++i) call.corners.push_back(vec_at(vexo::stack_arg_u32(r, c, 0) + 12 * i));
            calls.push_back(call);
        });
        // The sweep runs along x at y = z = 0 through the swept bounds below.
        segment({-10, 0, 0}, {10, 0, 0});
    }

    void segment(Vec start, Vec end) {
        put_vec(query + sq::start, start);
        put_vec(start_copy, start);
        put_vec(query + sq::end, end);
        put_vec(query + sq::delta, {end.x - start.x, end.y - start.y, end.z - start.z});
        put_f32(query + sq::best_fraction, 1.0f);
        put_vec(query + sq::bounds_min, {std::min(start.x, end.x), std::min(start.y, end.y) - 1, -1});
        put_vec(query + sq::bounds_max, {std::max(start.x, end.x), std::max(start.y, end.y) + 1, 1});
    }

    // Parts in chunk 4 of the first pair item, each a unit cube about its origin with the
    // given mask and radius, posed at `at`; the item holds `item_bytes` bytes.
    struct Part {
        std::uint32_t mask;
        float radius;
        Vec at;
    };
    void make_parts(const std::vector<Part>& list, std::uint32_t item_bytes = 0) {
        const std::uint32_t count = static_cast<std::uint32_t>(list.size());
        const std::uint32_t chunk_end = 0x40 + 8 + entry_size * count;
        put_u32(first_handle, first_data);
        put_u32(first_handle + 4, item_bytes != 0 ? item_bytes : chunk_end);
        put_u32(first_data, 5);
        for (std::uint32_t k = 0; k < 5; ++k) put_u32(first_data + 4 + 4 * k, 0x20);
        put_u32(first_data + 4 + 4 * 4, 0x40);
        put_u32(first_data + 4 + 4 * 5, chunk_end);
        put_u32(parts, entry_size);
        put_u32(parts + 4, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t e = parts + 8 + entry_size * i;
            write_cube(e, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
            put_f32(e + 0x60, list[i].radius);
            put_u32(e + 0x6C, list[i].mask);
            const std::uint32_t pose = poses + 64 * i;
            put_u16(pose + 0x18, static_cast<std::uint16_t>(static_cast<std::int16_t>(list[i].at.x)));
            put_u16(pose + 0x1A, static_cast<std::uint16_t>(static_cast<std::int16_t>(list[i].at.y)));
            put_u16(pose + 0x1C, static_cast<std::uint16_t>(static_cast<std::int16_t>(list[i].at.z)));
        }
        put_u32(obj + ob::part_poses, poses);
        pair_loaded = true;
    }
    void write_cube(std::uint32_t at, Vec lo, Vec hi) {
        for (std::uint32_t i = 0; i < 8; ++i) put_vec(at + 12 * i, cube_corner(lo, hi, i));
    }
    // Corner i in the box order: the bottom face from (min x, min z) round by (max x, min z),
    // then the top face.
    static Vec cube_corner(Vec lo, Vec hi, std::uint32_t i) {
        const bool x_max = (i % 4) == 1 || (i % 4) == 2;
        const bool z_max = (i % 4) >= 2;
        return {x_max ? hi.x : lo.x, i >= 4 ? hi.y : lo.y, z_max ? hi.z : lo.z};
    }
    static std::vector<Vec> cube(Vec lo, Vec hi) {
        std::vector<Vec> c;
        for (std::uint32_t i = 0; i < 8; ++i) c.push_back(cube_corner(lo, hi, i));
        return c;
    }
    void run() { call(game::sweep_obj_model_box, {query, obj, start_copy, query + sq::bounds_min}); }
    std::uint32_t entry(std::uint32_t i) const { return parts + 8 + entry_size * i; }

    std::vector<FacesCall> calls;
    std::vector<std::vector<std::uint32_t>> model_requests;
    bool pair_loaded = false;
    bool model_cached = false;
};

TEST_F(ModelBoxTest, PartsNamedByTheMaskAreTestedInTheirPose) {
    make_parts({{0x1, 0.5f, {-4, 0, 0}}, {0x2, 0.5f, {0, 0, 0}}, {0x6, 0.5f, {5, 0, 0}}});
    put_u32(obj + ob::part_mask, 0x5);
    run();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].entry, entry(0));
    EXPECT_EQ(calls[0].index, 0u);
    EXPECT_EQ(calls[0].corners, cube({-4.5f, -0.5f, -0.5f}, {-3.5f, 0.5f, 0.5f}));
    EXPECT_EQ(calls[1].entry, entry(2));
    EXPECT_EQ(calls[1].index, 2u);
    EXPECT_EQ(calls[1].corners, cube({4.5f, -0.5f, -0.5f}, {5.5f, 0.5f, 0.5f}));
    EXPECT_TRUE(model_requests.empty());
}

TEST_F(ModelBoxTest, PartSpheresTouchingTheSweptBoundsAreSkipped) {
    // The swept bounds reach z = 1; a part at z = 2 with radius 1 touches them, one with
    // radius 1.25 overlaps. A part the segment's entry test misses (above the line, within
    // the bounds) is skipped too.
    segment({-10, 0, 0.9f}, {10, 0, 0.9f});
    put_vec(query + sq::bounds_max, {10, 5, 1});
    make_parts({{0x1, 1.0f, {0, 0, 2}}, {0x1, 1.25f, {0, 0, 2}}, {0x1, 0.5f, {0, 3, 0}}});
    put_u32(obj + ob::part_mask, 0x1);
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 1u);
}

TEST_F(ModelBoxTest, GrowingScalesThePartSpheresAndMatrices) {
    // A part of radius 0.5 posed at y = 1 misses the segment at y = 0; grown twice it reaches
    // it, and its corners grow threefold about the pose.
    make_parts({{0x1, 0.5f, {0, 0, 0}}});
    put_u16(poses + 0x1A, 1);
    put_vec(query + sq::bounds_max, {10, 5, 1});
    put_u32(obj + ob::part_mask, 0x1);
    run();
    EXPECT_TRUE(calls.empty());

    put_u32(filter, 0x20000);
    put_u32(obj_type, 1);
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].corners, cube({-1.5f, -0.5f, -1.5f}, {1.5f, 2.5f, 1.5f}));

    // Other kinds are not grown.
    calls.clear();
    put_u32(obj_type, 2);
    run();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ModelBoxTest, ALargestScaleSetsThePartSpheres) {
    make_parts({{0x1, 0.5f, {0, 2, 0}}});
    put_vec(query + sq::bounds_max, {10, 5, 1});
    put_u32(obj + ob::part_mask, 0x1);
    put_vec(obj + ob::scale, {1, 1, 4.5f});
    run();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ModelBoxTest, PartTablesMustFitTheirChunk) {
    // Two entries of 0x80 bytes: the last one's first 0x70 bytes must lie in the chunk.
    struct Case {
        std::int32_t shrink;  // bytes taken off the chunk's end
        bool tested;
    };
    for (const Case& k : {Case{0, true}, Case{0x10, true}, Case{0x11, false}}) {
        SCOPED_TRACE(k.shrink);
        calls.clear();
        make_parts({{0x1, 0.5f, {0, 0, 0}}, {0x1, 0.5f, {2, 0, 0}}});
        put_u32(first_data + 4 + 4 * 5, 0x40 + 8 + 2 * entry_size - static_cast<std::uint32_t>(k.shrink));
        put_u32(obj + ob::part_mask, 0x1);
        run();
        EXPECT_EQ(calls.size(), k.tested ? 2u : 0u);
    }
    // A count beyond the chunk, and a chunk beyond the item.
    calls.clear();
    make_parts({{0x1, 0.5f, {0, 0, 0}}});
    put_u32(parts + 4, 0x02000001);
    run();
    EXPECT_TRUE(calls.empty());
    make_parts({{0x1, 0.5f, {0, 0, 0}}}, 0x40 + 8 + entry_size - 1);
    run();
    EXPECT_TRUE(calls.empty());
    // A first item with fewer than five chunks.
    make_parts({{0x1, 0.5f, {0, 0, 0}}});
    put_u32(first_data, 4);
    run();
    EXPECT_TRUE(calls.empty());
}

TEST_F(ModelBoxTest, WithoutPartsTheModelBoxOrTheWorldBoundsAreTested) {
    put_u32(obj + ob::model_item, 0x00C00000);
    put_u32(obj + ob::model_item_size, 0x40);
    put_vec(obj + ob::box_min, {-1, -2, -3});
    put_vec(obj + ob::box_max, {1, 2, 3});
    // No model item at hand: the world bounds as they are.
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entry, 0u);
    EXPECT_EQ(calls[0].index, 0xFFFFFFFFu);
    EXPECT_EQ(calls[0].corners, cube({-1, -2, -3}, {1, 2, 3}));
    EXPECT_EQ(model_requests[0], (std::vector<std::uint32_t>{0x00C00000, 0x00C00000, 0x40, 4, 0, 0, 0x800F8BC8, 1}));

    // The model's box (chunk 0) moved by the object's matrix.
    model_cached = true;
    put_u32(model_data, 1);
    put_u32(model_data + 4, 0x10);
    put_u32(model_data + 8, 0x28);
    put_vec(model_data + 0x10, {0, 0, 0});
    put_vec(model_data + 0x1C, {1, 1, 1});
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(obj + ob::matrix + 4 * i, i % 5 == 0 ? 2.0f : 0.0f);
    put_vec(obj + ob::matrix + 48, {10, 20, 30});
    calls.clear();
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].corners, cube({10, 20, 30}, {12, 22, 32}));

    // A model whose box chunk lies outside the item counts as not at hand.
    put_u32(model_data + 8, 0x41);
    calls.clear();
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].corners, cube({-1, -2, -3}, {1, 2, 3}));

    // Part poses whose pair is not loaded fall back the same way.
    put_u32(model_data + 8, 0x28);
    put_u32(obj + ob::part_poses, poses);
    calls.clear();
    run();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace routines_test
