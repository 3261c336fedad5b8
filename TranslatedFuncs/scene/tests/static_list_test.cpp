// The prebuilt form of the world pass: building the level's static list into a kept block,
// and every camera calling it with the frame's deferred sub-lists.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "world_pass_fixture.hpp"

namespace {

using Commands = std::vector<testkit::DisplayListCommand>;

class StaticListTest : public scene_test::WorldPassFixture {
protected:
    static constexpr std::uint32_t static_mode = 2;
    static constexpr std::uint32_t cell_data_base = 0x80580000;

    void SetUp() override {
        WorldPassFixture::SetUp();
        fake_draw_routines();
        fake_world_updates();
        put_u32(mode_word, static_mode);
        put_u32(0x800FAC9C + 4 * static_mode, piece);
        // Baked and deferred models leave a vertex load and a triangle.
        fake(game::obj_model_draw_type, [this](std::uint8_t*, MipsContext* c) {
            drawn.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            append(rdram, 0x01003006, vexo::arg_u32(c, 0));
            append(rdram, 0x05000204, 0);
        });
        fake(game::obj_model_aux_slot, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_NE(u32_at(vexo::arg_u32(c, 0) + 0x18), 0u) << "the aux slot lies in the type record";
            vexo::return_s32(c, material.count(vexo::arg_u32(c, 0)) != 0 ? material[vexo::arg_u32(c, 0)] : 0);
        });
        fake(game::obj_model_base_slot, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 5); });
        // The preload keeps the entry's header and, when asked, further handles after it.
        fake(game::obj_model_preload, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), 5u);
            const std::uint32_t texture = alloc(28);
            preloaded.push_back(texture);
            const std::uint32_t model = vexo::arg_u32(c, 0);
            const std::uint32_t words = preload_words.count(model) != 0 ? preload_words[model] : 1;
            for (std::uint32_t i = 0; i < words; ++i) put_u32(vexo::arg_u32(c, 3) + 4 * i, texture);
            vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 3) + 4 * words));
        });
        fake(game::res_switch_entry, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 5u);
            const std::uint32_t model = vexo::arg_u32(c, 0);
            put_u32(vexo::arg_u32(c, 2), points.count(model) != 0 ? points[model] : 0);
            put_u32(vexo::arg_u32(c, 3), model_handle(textured.count(model) != 0 ? textured[model] : 0));
        });
        fake(game::math_mtx_build_d, [](std::uint8_t*, MipsContext*) {});
        fake(game::math_mtx_xform_point, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t in = vexo::arg_u32(c, 1), out = vexo::arg_u32(c, 2);
            put_f32(out, f32_at(in));
            put_f32(out + 4, f32_at(in + 4) - 3.0f);
            put_f32(out + 8, f32_at(in + 8));
        });
        fake(game::mem_block_mark_100, [this](std::uint8_t*, MipsContext* c) { marked.push_back(vexo::arg_u32(c, 0)); });
        fake(game::mem_purge_all, [this](std::uint8_t*, MipsContext*) { ++purges; });
        fake(game::res_get, [this](std::uint8_t* ram, MipsContext* c) {
            const std::uint32_t j = vexo::stack_arg_u32(ram, c, 0);
            requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), j,
                                vexo::stack_arg_u32(ram, c, 1), vexo::stack_arg_u32(ram, c, 2),
                                vexo::stack_arg_u32(ram, c, 3)});
            vexo::return_s32(c, handles.count(j) != 0 ? static_cast<std::int32_t>(handles[j]) : 0);
        });
        fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
            allocations.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            if (!allocation_works) {
                vexo::return_s32(c, 0);
                return;
            }
            const std::uint32_t block = alloc(28);
            put_u32(block, alloc(vexo::arg_u32(c, 0)));
            vexo::return_s32(c, static_cast<std::int32_t>(block));
        });
    }

    // A grid of columns x rows cells {chunk 0: word, columns; chunk 2: word, rows; chunk 4:
    // two words, the cell entries} whose data entries are 0x100 bytes apart.
    void make_grid(std::uint32_t columns, std::uint32_t rows, const std::vector<std::uint32_t>& never_loaded) {
        const std::uint32_t cells = columns * rows;
        const std::uint32_t offsets[] = {0x1C, 0x24, 0x24, 0x2C, 0x2C};
        const std::uint32_t entries = offsets[4] + 8;
        const std::uint32_t grid = alloc(entries + 20 * cells);
        put_u32(grid, 5);
        for (std::uint32_t i = 0; i < 5; ++i) put_u32(grid + 4 + 4 * i, offsets[i]);
        put_u32(grid + 0x18, entries + 20 * cells);
        put_u32(grid + offsets[0] + 4, columns);
        put_u32(grid + offsets[2] + 4, rows);
        for (const std::uint32_t j : never_loaded) put_u32(grid + entries + 20 * j + 0x10, 1);
        put_u32(world + 0x6C, grid);

        const std::uint32_t table = alloc(8 + 4 * cells);
        put_u32(table, cells);
        for (std::uint32_t j = 0; j <= cells; ++j) put_u32(table + 4 + 4 * j, 0x100 * j);
        put_u32(world + 0x68, table);
        put_u32(world + 0x34, cell_data_base);
    }

    // A handle whose block's chunk 0 is a table of points {stride 8, count, s16 x, y, z}.
    std::uint32_t point_table(const std::vector<std::int16_t>& heights) {
        const auto count = static_cast<std::uint32_t>(heights.size());
        const std::uint32_t block = alloc(12 + 8 + 8 * count);
        put_u32(block, 1);
        put_u32(block + 4, 12);
        put_u32(block + 8, 12 + 8 + 8 * count);
        put_u32(block + 12, 8);
        put_u32(block + 16, count);
        for (std::uint32_t i = 0; i < count; ++i) put_u16(block + 20 + 8 * i + 2, static_cast<std::uint16_t>(heights[i]));
        const std::uint32_t handle = alloc(28);
        put_u32(handle, block);
        return handle;
    }

    // The handle of an entry's model data: a counted block of `parts` parts, each a counted
    // block whose chunk 0 is a material with a texture (all parts share one record).
    std::uint32_t model_handle(std::uint32_t parts) {
        if (model_handles.count(parts) != 0) return model_handles[parts];
        const std::uint32_t part_at = 4 + 4 * (parts + 1);
        const std::uint32_t block = alloc(part_at + 0x30);
        put_u32(block, parts);
        for (std::uint32_t i = 0; i <= parts; ++i) put_u32(block + 4 + 4 * i, part_at);
        const std::uint32_t part = block + part_at;
        put_u32(part, 2);
        put_u32(part + 4, 0x10);
        put_u32(part + 8, 0x30);
        put_u32(part + 12, 0x30);
        put_u32(part + 0x10 + 8, 0x12345);  // the material's texture
        const std::uint32_t handle = alloc(28);
        put_u32(handle, block);
        return model_handles[parts] = handle;
    }

    Commands draw(std::uint32_t for_camera = camera) {
        const testkit::DisplayListCapture capture = capture_display_list();
        call(game::scene_draw_world, {world, for_camera});
        return capture.commands();
    }

    std::vector<std::uint32_t> words(std::uint32_t at, std::uint32_t count) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back(u32_at(at + 4 * i));
        return out;
    }

    Commands commands_at(std::uint32_t at, std::uint32_t count) const {
        Commands out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back({u32_at(at + 8 * i), u32_at(at + 8 * i + 4)});
        return out;
    }

    // A level of a 3 x 2 grid: cell 0 with six models of every kind, cell 1 never loaded,
    // cell 2 without a handle, cell 3 not built yet, cell 4 with one baked model and one
    // without a type record.
    struct Level {
        Cell first, last;
        std::uint32_t baked_first, sorted, unbakeable, baked_last;
    };
    Level make_level() {
        make_grid(3, 2, {1});
        Level level;
        level.first = make_cell(6, 0);
        level.last = make_cell(2, 0);
        const Cell unbuilt = make_cell(0, 0);
        put_u32(u32_at(unbuilt.handle), 0);
        handles = {{0, level.first.handle}, {3, unbuilt.handle}, {4, level.last.handle}};
        const std::uint32_t statics = type_record(piece);
        const std::vector<std::uint32_t>& m = level.first.models;
        put_model(m[0], statics);
        put_model(m[1], statics, 0x4);
        put_model(m[2], statics);
        material[m[2]] = -1;
        put_model(m[3], statics, 0x40);
        put_model(m[4], type_record(piece | 0x1000));
        put_model(m[5], type_record(0x2));
        put_model(level.last.models[0], statics);
        put_model(level.last.models[1], 0);
        level.baked_first = m[0];
        level.sorted = m[1];
        level.unbakeable = m[2];
        level.baked_last = level.last.models[0];
        return level;
    }

    struct Drawn {
        std::uint32_t model, camera;
        bool operator==(const Drawn&) const = default;
    };

    std::map<std::uint32_t, std::uint32_t> handles;  // by cell index
    std::map<std::uint32_t, std::int32_t> material;  // by model, 0 when not given
    std::map<std::uint32_t, std::uint32_t> points;   // switch-entry handle by model
    std::map<std::uint32_t, std::uint32_t> textured;  // textured parts of the entry's model, by model
    std::map<std::uint32_t, std::uint32_t> preload_words;  // words the preload keeps, by model
    std::map<std::uint32_t, std::uint32_t> model_handles;  // by part count
    std::vector<std::vector<std::uint32_t>> requests;
    std::vector<std::vector<std::uint32_t>> allocations;
    std::vector<std::uint32_t> marked;
    std::vector<std::uint32_t> preloaded;
    std::vector<Drawn> drawn;
    int purges = 0;
    bool allocation_works = true;
};

TEST_F(StaticListTest, BuildKeepsHandlesDeferredModelsAndCommandsInOneBlock) {
    const Level level = make_level();
    points[level.baked_first] = point_table({40, -7, 12});
    points[level.unbakeable] = point_table({-2});
    put_f32(world + 0x1CCFC, 100.0f);
    put_u32(0x80103A50, 1);
    const testkit::DisplayListCapture capture = capture_display_list();
    call(game::scene_static_dl_build, {world});

    EXPECT_EQ(capture.commands(), Commands{}) << "the built commands leave the frame's list";
    ASSERT_EQ(requests.size(), 5u);  // every cell but the never-loaded one
    EXPECT_EQ(requests[0], (std::vector<std::uint32_t>{cell_data_base, cell_data_base, 0x100, 7, 0, 0x00278B98,
                                                        0x800FAE24, 1}));
    EXPECT_EQ(requests[1][4], 2u);
    EXPECT_EQ(requests[4][0], cell_data_base + 0x500);
    EXPECT_EQ(marked, (std::vector<std::uint32_t>{level.first.handle, level.last.handle}));
    EXPECT_EQ(drawn, (std::vector<Drawn>{{level.baked_first, 0}, {level.baked_last, 0}}));
    EXPECT_EQ(u32_at(0x80103A50), 0u);
    EXPECT_EQ(f32_at(world + 0x1CCFC), -10.0f);

    const std::vector<std::uint32_t> kept{level.first.handle, preloaded[0], level.last.handle, preloaded[1], 0};
    const std::uint32_t commands_size = 8 * 12;
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0], (std::vector<std::uint32_t>{24 + 24 + 16 + commands_size, 3, 0x800FAE48}));
    const std::uint32_t block = u32_at(world + 0xF8);
    ASSERT_NE(block, 0u);
    const std::uint32_t data = u32_at(world + 0x8C);
    EXPECT_EQ(data, u32_at(block));
    EXPECT_EQ(words(data, 4), (std::vector<std::uint32_t>{3, 24, 48, 64}));
    EXPECT_EQ(words(data + 24, 5), kept);
    EXPECT_EQ(words(data + 48, 3), (std::vector<std::uint32_t>{level.sorted, level.unbakeable, 0}));
    EXPECT_EQ(commands_at(data + 64, 12),
              (Commands{{0xE7000000, 0},
                        {0xE3000A01, 0x00100000},
                        {0xDB040004, 2},
                        {0xDB04000C, 2},
                        {0xDB040014, 0xFFFE},
                        {0xDB04001C, 0xFFFE},
                        {0x01003006, level.baked_first},
                        {0x05000204, 0},
                        {0x01003006, level.baked_last},
                        {0x05000204, 0},
                        {flush, 0},
                        {0xDF000000, 0}}));
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) EXPECT_EQ(u32_at(kept[i] + 8) & 3u, 3u) << i;
    EXPECT_EQ(u32_at(level.last.models[1] + 0x28), level.last.handle) << "no type record: only its cell is noted";
}

// The handle list holds 3000 words, its closing 0 included. An entry is preloaded only when
// all the handles it keeps fit: its header, one per textured part and its data. One that
// does not fit ends the list, and the models after it are deferred as after a full list.
struct StaticListRoomCase {
    const char* name;
    std::uint32_t textured;
    bool fits;
};

class StaticListRoomTest : public StaticListTest, public testing::WithParamInterface<StaticListRoomCase> {};

TEST_P(StaticListRoomTest, AnEntryIsKeptOnlyWhenAllItsHandlesFit) {
    const StaticListRoomCase& c = GetParam();
    make_grid(1, 1, {});
    const Cell cell = make_cell(2, 0);
    handles = {{0, cell.handle}};
    const std::uint32_t statics = type_record(piece);
    const std::uint32_t big = cell.models[0], small = cell.models[1];
    put_model(big, statics);
    put_model(small, statics);
    textured[big] = c.textured;
    preload_words[big] = c.textured + 2;
    const testkit::DisplayListCapture capture = capture_display_list();
    call(game::scene_static_dl_build, {world});

    const std::uint32_t data = u32_at(world + 0x8C);
    ASSERT_NE(data, 0u);
    const std::uint32_t kept_words = (u32_at(data + 8) - 24) / 4;
    const std::uint32_t deferred_at = data + u32_at(data + 8);
    if (c.fits) {
        EXPECT_EQ(drawn, (std::vector<Drawn>{{big, 0}}));
        ASSERT_EQ(preloaded.size(), 1u);
        EXPECT_EQ(u32_at(data + 24), cell.handle);
        EXPECT_EQ(u32_at(data + 24 + 4 * 2999), 0u);
        EXPECT_EQ(u32_at(data + 24 + 4 * 2998), preloaded[0]);
        EXPECT_EQ(kept_words, 3000u);
        EXPECT_EQ(words(deferred_at, 2), (std::vector<std::uint32_t>{small, 0}));
    } else {
        EXPECT_EQ(drawn, std::vector<Drawn>{});
        EXPECT_TRUE(preloaded.empty());
        EXPECT_EQ(words(data + 24, 2), (std::vector<std::uint32_t>{cell.handle, 0}));
        EXPECT_EQ(words(deferred_at, 3), (std::vector<std::uint32_t>{big, small, 0}));
    }
}

// The cell's handle takes one word, so 2998 stay ahead of the closing 0.
INSTANTIATE_TEST_SUITE_P(Room, StaticListRoomTest,
                         testing::Values(StaticListRoomCase{"exactly fits", 2996, true},
                                         StaticListRoomCase{"one word short", 2997, false}),
                         [](const testing::TestParamInfo<StaticListRoomCase>& info) {
                             return std::string(info.param.fits ? "ExactlyFits" : "OneWordShort");
                         });

// No block for the list: nothing is kept, the built commands are dropped, no static list is
// called, and the next frame builds it again.
TEST_F(StaticListTest, FailedAllocationDrawsNothingAndTheNextFrameTriesAgain) {
    make_level();
    allocation_works = false;
    EXPECT_EQ(draw(), Commands{});
    EXPECT_EQ(u32_at(world + 0xF8), 0u);
    EXPECT_EQ(u32_at(world + 0x8C), 0u);
    EXPECT_EQ(u32_at(world + 0x120), 0u);
    EXPECT_EQ(calls, std::vector<std::string>{});

    allocation_works = true;
    const Commands next = draw();
    EXPECT_EQ(purges, 2);
    EXPECT_EQ(allocations.size(), 2u);
    ASSERT_NE(u32_at(world + 0xF8), 0u);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front(), (testkit::DisplayListCommand{0xDE000000, u32_at(world + 0x8C) + 64}));
}

// The first camera of a frame calls the prebuilt list and builds both sub-lists, each
// branched over; the second only calls the prebuilt list and the unsorted sub-list.
TEST_F(StaticListTest, SecondCameraOfAFrameOnlyCallsTheLists) {
    const Level level = make_level();
    const std::uint32_t second_camera = 0x80720000;
    put_box(second_camera + 0x350, -100.0f, 100.0f);
    const std::uint32_t start = 0x80E00000;
    const Commands first = draw();
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(u32_at(0x80128054), 8u);
    const std::uint32_t prebuilt = u32_at(world + 0x8C) + 64;
    const std::uint32_t solid = start + 16;
    const std::uint32_t sorted = solid + 8 * 4 + 8;
    EXPECT_EQ(first, (Commands{{0xDE000000, prebuilt},
                               {0xDE010000, sorted - 8},
                               {0x01003006, level.unbakeable},
                               {0x05000204, 0},
                               {flush, 0},
                               {0xDF000000, 0},
                               {0xDE010000, sorted + 8 * 4},
                               {0x01003006, level.sorted},
                               {0x05000204, 0},
                               {flush, 0},
                               {0xDF000000, 0},
                               {0xDE000000, solid}}));
    EXPECT_EQ(u32_at(world + 0x120), solid);
    EXPECT_EQ(u32_at(world + 0x124), sorted);
    EXPECT_EQ(drawn.back(), (Drawn{level.sorted, camera}));
    EXPECT_EQ(u32_at(0x801381F0), 9u);  // the baked list's two models and the unsorted sub-list's one
    EXPECT_EQ(u32_at(0x801381E0), 3u);

    drawn.clear();
    EXPECT_EQ(draw(second_camera), (Commands{{0xDE000000, prebuilt}, {0xDE000000, solid}}));
    EXPECT_EQ(drawn, std::vector<Drawn>{});
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(calls, std::vector<std::string>{}) << "the prebuilt form runs no world updates";
}

}  // namespace
