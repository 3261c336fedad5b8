// The level pass: loaded cells and their models gathered by where the segment enters their
// widened bounds, tested nearest first against their display lists or collision meshes.

#include <map>
#include <vector>

#include "level_fixture.hpp"
#include "testkit/level_geometry.hpp"

namespace routines_test {
namespace {

constexpr std::uint32_t loaded_count = 0x8013DC70 + 0x15C4;
constexpr std::uint32_t loaded_entries = 0x8013DC70 + 0x15C8;
constexpr std::uint32_t use_meshes = 0x80102B84;
constexpr std::uint32_t single_spacing = 0x800F8C40;
constexpr std::uint32_t cells_area = 0x80500000;  // per cell: handle, rectangle, block

struct Tested {
    std::uint32_t element;
    std::string test;
    std::uint32_t mover_code;
    std::uint32_t class_13;
};

class LevelBlockSweepTest : public LevelSweepTest {
protected:
    void SetUp() override {
        LevelSweepTest::SetUp();
        put_f32(0x800FA184, 1.0f);  // the look-at matrix's corner element
        put_f32(0x800FA160, -1.0f);  // the look-at's axis scale: ahead is negative z
        put_f32(single_spacing, 0.25f);
        put_vec(0x80103A90, {0, 1, 0});  // the look-at's up vector
        // The candidates' order: by entry fraction.
        fake_at(0x0022F600, [this](std::uint8_t*, MipsContext* c) {
            const float a = f32_at(vexo::arg_u32(c, 0) + 4);
            const float b = f32_at(vexo::arg_u32(c, 1) + 4);
            vexo::return_s32(c, a < b ? -1 : a > b ? 1 : 0);
        });
        fake_at(0x0022F5C4, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t a = vexo::arg_u32(c, 0);
            const std::uint32_t b = vexo::arg_u32(c, 1);
            for (std::uint32_t w = 0; w < 8; w += 4) {
                const std::uint32_t t = u32_at(a + w);
                put_u32(a + w, u32_at(b + w));
                put_u32(b + w, t);
            }
        });
        fake(game::obj_kind_category, [this](std::uint8_t*, MipsContext* c) {
            const auto it = class_codes.find(vexo::arg_u32(c, 0));
            vexo::return_s32(c, it == class_codes.end() ? 0 : static_cast<std::int32_t>(it->second));
        });
        const std::pair<MipsFunction, const char*> element_tests[] = {{game::sweep_elem_dlist, "dlist"},
                                                                     {game::sweep_elem_mesh, "mesh"}};
        for (const auto& [function, name] : element_tests) {
            fake(function, [this, name](std::uint8_t*, MipsContext* c) {
                const std::uint32_t ctx_record = vexo::arg_u32(c, 0);
                seen_context = ctx_record;
                const std::uint32_t element = u32_at(ctx_record + lv::element);
                tested.push_back({element, name, u32_at(mover + 0x3C), u32_at(ctx_record + lv::class_13)});
                if (auto it = hits.find(element); it != hits.end()) put_f32(query + sq::best_fraction, it->second);
            });
        }
        make_query({0, 0, 0}, {100, 0, 0}, 0.0f, 0.0f, 0.0f, 1.0f);
    }

    // A model whose box spans x0..x1 around the segment's line.
    static testkit::LevelModel model_at(float x0, float x1, std::uint16_t flags = 0) {
        testkit::LevelModel m;
        m.box_min = {x0, -1, -1};
        m.box_max = {x1, 1, 1};
        m.flags = flags;
        return m;
    }

    // Cell i with the rectangle and models given; returns the models' addresses.
    std::vector<std::uint32_t> add_cell(std::uint32_t i, std::array<float, 4> rect,
                                        const std::vector<testkit::LevelModel>& models, std::int32_t stated_count = -1) {
        const std::uint32_t base = cells_area + (i == 0 ? 0 : 0x20000 + 0x400 * i);  // cell 0 holds the most
        std::vector<testkit::LevelBytes> records;
        for (const auto& m : models) records.push_back(testkit::level_model(m));
        testkit::LevelBytes table = testkit::counted_table(testkit::level_model_size, records);
        if (stated_count >= 0) table.u32(4, static_cast<std::uint32_t>(stated_count));
        testkit::ChunkedBlock block;
        block.add(table);
        for (int k = 0; k < 3; ++k) block.add(testkit::LevelBytes{});
        const std::uint32_t data = base + 0x100;
        install(data, block.bytes());
        put_u32(base, data);
        for (std::uint32_t k = 0; k < 4; ++k) put_f32(base + 0x10 + 4 * k, rect[k]);
        const std::uint32_t entry = loaded_entries + 12 * i;
        put_u32(entry, base);
        put_u32(entry + 4, base + 0x10);
        put_u32(loaded_count, std::max(u32_at(loaded_count), i + 1));
        std::vector<std::uint32_t> at;
        for (std::size_t k = 0; k < models.size(); ++k)
            at.push_back(data + block.offset_of(0) + 8 + testkit::level_model_size * static_cast<std::uint32_t>(k));
        return at;
    }

    std::vector<std::uint32_t> tested_elements() const {
        std::vector<std::uint32_t> out;
        for (const Tested& t : tested) out.push_back(t.element);
        return out;
    }

    std::map<std::uint32_t, std::uint32_t> class_codes;
    std::map<std::uint32_t, float> hits;  // element: best fraction its test leaves
    std::vector<Tested> tested;
    std::uint32_t seen_context = 0;
};

TEST_F(LevelBlockSweepTest, ModelsAreTestedNearestFirstUntilAHitComesBeforeTheNext) {
    // Table order far, near, middle; the middle one's hit ends the pass before the far one.
    const auto m = add_cell(0, {-10, -10, 200, 10}, {model_at(80, 90), model_at(20, 30), model_at(50, 60)});
    class_codes = {{m[0], 4}, {m[1], 13}, {m[2], 5}};
    hits[m[2]] = 0.55f;
    put_u32(filter, game::sweep::filter::test_level_blocks);
    call(game::sweep_level_blocks, {query});
    EXPECT_EQ(tested_elements(), (std::vector<std::uint32_t>{m[1], m[2]}));
    ASSERT_EQ(tested.size(), 2u);
    EXPECT_EQ(tested[0].test, "dlist");
    EXPECT_EQ(tested[0].mover_code, 13u) << "each tested model's class code reaches the mover";
    EXPECT_EQ(tested[0].class_13, 1u);
    EXPECT_EQ(tested[1].mover_code, 5u) << "also for a model that gives no hit before";
    EXPECT_EQ(tested[1].class_13, 0u);

    // What the context holds for the element tests.
    EXPECT_EQ(u32_at(seen_context + lv::query), query);
    EXPECT_EQ(u32_at(seen_context + lv::start), query + sq::start);
    EXPECT_EQ(u32_at(seen_context + lv::end), query + sq::end);
    EXPECT_FLOAT_EQ(f32_at(seen_context + lv::depth), 100.0f * 1.0f + 1.0f);
    EXPECT_EQ(u32_at(seen_context + lv::sphere_count), 1u);
    EXPECT_FLOAT_EQ(f32_at(seen_context + lv::sphere_spacing), 0.25f);
    // Points ahead of the start, towards the end, lie at negative z of the look-at frame.
    const float z_of_end = f32_at(seen_context + lv::look_at + 0x08) * 100.0f + f32_at(seen_context + lv::look_at + 0x38);
    EXPECT_LT(z_of_end, 0.0f);

    // With collision meshes the same models go to the mesh test; flag 0x40000000 keeps the
    // mover's word.
    tested.clear();
    hits.clear();
    put_f32(query + sq::best_fraction, 1.0f);
    put_u32(use_meshes, 1);
    put_u32(mover + 0x3C, sentinel);
    put_u32(filter, game::sweep::filter::test_level_blocks | game::sweep::filter::keep_class_code);
    call(game::sweep_level_blocks, {query});
    ASSERT_EQ(tested.size(), 3u);
    for (const Tested& t : tested) {
        EXPECT_EQ(t.test, "mesh");
        EXPECT_EQ(t.mover_code, sentinel);
    }
}

TEST_F(LevelBlockSweepTest, BroadPhaseLeavesOutFlaggedModelsAndCellsThatOnlyTouch) {
    // Reach 1 widens the cell to x 101..., touching the segment's end at 100 only.
    const auto touching = add_cell(0, {101, -10, 200, 10}, {model_at(10, 20)});
    const auto flagged = add_cell(1, {-10, -10, 200, 10}, {model_at(40, 50, 0x10), model_at(60, 70)});
    const auto wide = add_cell(2, {-10, -10, 200, 10}, {model_at(-1000, -900), model_at(99, 100)});
    call(game::sweep_level_blocks, {query});
    EXPECT_EQ(tested_elements(), (std::vector<std::uint32_t>{flagged[1], wide[1]}));
    (void)touching;
}

TEST_F(LevelBlockSweepTest, CountsFromLevelDataAreCutToWhatTheirTablesHold) {
    // A model table that claims three models but holds two, and a loaded-cell count past the
    // table's 128 entries whose 129th entry is never read.
    const auto m = add_cell(0, {-10, -10, 200, 10}, {model_at(10, 20), model_at(30, 40)}, 3);
    for (std::uint32_t i = 1; i < 128; ++i) add_cell(i, {500, 500, 600, 600}, {});
    add_cell(128, {-10, -10, 200, 10}, {model_at(5, 6)});
    ASSERT_EQ(u32_at(loaded_count), 129u);
    call(game::sweep_level_blocks, {query});
    EXPECT_EQ(tested_elements(), (std::vector<std::uint32_t>{m[0], m[1]}));
}

TEST_F(LevelBlockSweepTest, ALoadedCellEntryWithoutHandleOrRectangleIsPassedOver) {
    const auto m = add_cell(0, {-10, -10, 200, 10}, {model_at(10, 20)});
    put_u32(loaded_count, 3);
    put_u32(loaded_entries + 12 + 4, u32_at(loaded_entries + 4));  // a rectangle, no handle
    put_u32(loaded_entries + 24, u32_at(loaded_entries));          // a handle, no rectangle
    call(game::sweep_level_blocks, {query});
    EXPECT_EQ(tested_elements(), (std::vector<std::uint32_t>{m[0]}));
}

TEST_F(LevelBlockSweepTest, AtMost128CandidatesAreKept) {
    // 130 models; the two nearest come last in the table and are dropped with the rest.
    std::vector<testkit::LevelModel> models;
    for (int k = 0; k < 128; ++k) models.push_back(model_at(50.0f + 0.1f * static_cast<float>(k), 90));
    models.push_back(model_at(5, 90));
    models.push_back(model_at(6, 90));
    const auto m = add_cell(0, {-10, -10, 200, 10}, models);
    call(game::sweep_level_blocks, {query});
    ASSERT_EQ(tested.size(), 128u);
    EXPECT_EQ(tested.front().element, m[0]);
    for (const Tested& t : tested) EXPECT_NE(t.element, m[128]);
    for (const Tested& t : tested) EXPECT_NE(t.element, m[129]);
}

TEST_F(LevelBlockSweepTest, TheSphereColumnSpreadsOverTheHeight) {
    struct Case {
        float r, h;
        std::uint32_t n;
        float spacing;
    };
    const Case cases[] = {
        {0.0f, 5.0f, 1, 0.25f},     // one sphere, spacing from game data
        {1.0f, 5.0f, 6, 0.6f},      // (5 - 2) / 5
        {2.0f, 1.0f, 2, -3.0f},     // at least two; r > h/2 gives a negative spacing
        {1.0f, 1.5f, 2, -0.5f},
    };
    add_cell(0, {-10, -10, 200, 10}, {model_at(10, 20)});
    for (const Case& c : cases) {
        make_query({0, 0, 0}, {100, 0, 0}, c.r, 0.0f, c.h, 1.0f);
        call(game::sweep_level_blocks, {query});
        EXPECT_EQ(u32_at(seen_context + lv::sphere_count), c.n) << c.r << " " << c.h;
        EXPECT_FLOAT_EQ(f32_at(seen_context + lv::sphere_spacing), c.spacing) << c.r << " " << c.h;
    }
}

TEST_F(LevelBlockSweepTest, NoCandidatesNoTests) {
    add_cell(0, {-10, -10, 200, 10}, {model_at(200, 300)});
    call(game::sweep_level_blocks, {query});
    EXPECT_TRUE(tested.empty());
}

}  // namespace
}  // namespace routines_test
