// The grid cells under the view: the column and row ranges, the cameras' boxes, cells never
// streamed, handles without data, the 128-cell limit and the camera's own cell; and the
// models and objects of the loaded cells that enter the draw list.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "frame_driver_fixture.hpp"
#include "game/functions.hpp"

namespace {

// The seven arguments of one res_get call, in call order: the entry (which is also passed again as
// argument 1), size, flags, and then four stack words.
struct CellRequest {
    std::uint32_t entry, size, flags, argument, completion, tag, synchronous;
    bool operator==(const CellRequest&) const = default;
};

class SceneCellsTest : public scene_test::FrameDriverFixture {
protected:
    static constexpr std::uint32_t grid = 0x80700000;
    static constexpr std::uint32_t cell_table = 0x80710000;
    static constexpr std::uint32_t camera_cell_table = 0x80720000;
    // Cell i's request entry is this base plus cell i's offset from cell_table; camera_cartridge
    // plays the same role for camera_cell_table.
    static constexpr std::uint32_t cartridge = 0x10000000;
    static constexpr std::uint32_t camera_cartridge = 0x10800000;
    static constexpr std::uint32_t handles = 0x80730000;
    static constexpr std::uint32_t cam_a = 0x80400000;
    static constexpr std::uint32_t cam_b = 0x80401000;

    void SetUp() override {
        FrameDriverFixture::SetUp();
        // Each request is recorded and answered with the handle that give_handle registered for
        // its entry, or with 0 when there is none.
        fake(game::res_get, [this](std::uint8_t* rdram, MipsContext* c) {
            const std::uint32_t entry = vexo::arg_u32(c, 0);
            EXPECT_EQ(vexo::arg_u32(c, 1), entry);
            requests.push_back({entry, vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(rdram, c, 0),
                                vexo::stack_arg_u32(rdram, c, 1), vexo::stack_arg_u32(rdram, c, 2),
                                vexo::stack_arg_u32(rdram, c, 3)});
            const auto h = handle_of.find(entry);
            vexo::return_s32(c, h == handle_of.end() ? 0 : static_cast<std::int32_t>(h->second));
        });
        // The first camera pointer; cameras chain through their word at +4.
        put_u32(0x801647E0, cam_a);
    }

    // A chunked block: the count, one offset per chunk and the end, then the chunks.
    void put_chunked(std::uint32_t at, const std::vector<std::vector<std::uint32_t>>& chunks) {
        put_u32(at, static_cast<std::uint32_t>(chunks.size()));
        std::uint32_t offset = 4 + 4 * static_cast<std::uint32_t>(chunks.size() + 1);
        for (std::uint32_t i = 0; i < chunks.size(); ++i) {
            put_u32(at + 4 + 4 * i, offset);
            for (std::uint32_t w = 0; w < chunks[i].size(); ++w) put_u32(at + offset + 4 * w, chunks[i][w]);
            offset += 4 * static_cast<std::uint32_t>(chunks[i].size());
        }
        put_u32(at + 4 + 4 * static_cast<std::uint32_t>(chunks.size()), offset);
    }

    static std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

    // An n x n grid of 10-unit cells from the origin, and offset tables of 0x100-byte entries.
    void put_grid(std::uint32_t n) {
        // Each chunk opens with two words. Only the first mins chunk's second word carries n; the
        // bounds that follow are cell edges 0, 10, ..., 10n.
        std::vector<std::uint32_t> mins{0, n}, maxs{0, 0}, cells{0, 0};
        for (std::uint32_t i = 0; i < n; ++i) {
            mins.push_back(bits(10.0f * i));
            maxs.push_back(bits(10.0f * (i + 1)));
        }
        for (std::uint32_t row = 0; row < n; ++row)
            for (std::uint32_t column = 0; column < n; ++column)
                for (float v : {10.0f * column, 10.0f * row, 10.0f * (column + 1), 10.0f * (row + 1)}) cells.push_back(bits(v));
        // Adds a zero fifth word after each cell's four floats, making 20-byte cells. Cell i's
        // floats end at 2 + 5i + 4 because the earlier cells already have their fifth word. Tests
        // set this word at +0x10 to 1 to mark a cell as never streamed.
        for (std::uint32_t i = 0; i < n * n; ++i) cells.insert(cells.begin() + 2 + 5 * i + 4, 0);
        put_chunked(grid, {mins, maxs, mins, maxs, cells});
        put_u32(world + 0x6C, grid);
        // Both tables hold n*n + 1 as their count and n*n + 2 offsets 0x100 apart, so cell i's
        // data is at offset 0x100 * i with size 0x100.
        for (std::uint32_t t : {cell_table, camera_cell_table}) {
            put_u32(t, n * n + 1);
            for (std::uint32_t i = 0; i <= n * n + 1; ++i) put_u32(t + 4 + 4 * i, 0x100 * i);
        }
        put_u32(world + 0x68, cell_table);
        put_u32(world + 0x34, cartridge);
        put_u32(world + 0x90, camera_cell_table);
        put_u32(world + 0x44, camera_cartridge);
        columns = n;
    }

    std::uint32_t cell(std::uint32_t row, std::uint32_t column) const {
        // Skips the 28-byte header of five chunks, the four bound chunks of n + 2 words each (16 *
        // (n + 2) bytes), and the cells chunk's 8-byte header. For n = 3, cell(1, 0) is grid + 116
        // + 60.
        return grid + 28 + 16 * (columns + 2) + 8 + 20 * (row * columns + column);
    }

    // Cell index i's data answers with a handle, whose first word is its data (0: not here).
    std::uint32_t give_handle(std::uint32_t entry, std::uint32_t data) {
        // Handles are handed out 0x10 apart in registration order; registering an entry again
        // replaces its handle in the map.
        const std::uint32_t h = handles + 0x10 * static_cast<std::uint32_t>(handle_of.size());
        put_u32(h, data);
        handle_of[entry] = h;
        return h;
    }

    // The camera's box corners are at +0x368/+0x370 and +0x374/+0x37C; next is the following
    // camera, where 0 ends the chain.
    void put_camera(std::uint32_t cam, float x0, float z0, float x1, float z1, std::uint32_t next = 0) {
        put_f32(cam + 0x368, x0);
        put_f32(cam + 0x370, z0);
        put_f32(cam + 0x374, x1);
        put_f32(cam + 0x37C, z1);
        put_u32(cam + 4, next);
    }

    void put_view(float x0, float z0, float x1, float z1) {
        put_f32(0x8016A4E0, x0);
        put_f32(0x8016A4E8, z0);
        put_f32(0x8016A4EC, x1);
        put_f32(0x8016A4F4, z1);
    }

    // One 12-byte entry of the loaded-cell list: the handle, the cell record's address, and column
    // and row as signed halfwords.
    struct Loaded {
        std::uint32_t handle, entry;
        std::int16_t column, row;
        bool operator==(const Loaded&) const = default;
    };

    std::vector<Loaded> loaded() const {
        std::vector<Loaded> out;
        // The list's count is at world + 0x15C4, and its entries start at world + 0x15C8.
        for (std::uint32_t i = 0; i < u32_at(world + 0x15C4); ++i) {
            const std::uint32_t e = world + 0x15C8 + 12 * i;
            out.push_back({u32_at(e), u32_at(e + 4), static_cast<std::int16_t>(u16_at(e + 8)),
                           static_cast<std::int16_t>(u16_at(e + 10))});
        }
        return out;
    }

    void stream() { call(game::scene_cells_stream, {world}); }

    std::uint32_t columns = 0;
    // Entries that are missing here make res_get return 0.
    std::map<std::uint32_t, std::uint32_t> handle_of;
    std::vector<CellRequest> requests;
};

TEST_F(SceneCellsTest, WithoutAnActiveCameraNothingIsRequested) {
    put_grid(3);
    // With no first camera, nothing is requested, even though the camera-cell word at world +
    // 0x1D404 is set.
    put_u32(0x801647E0, 0);
    put_u32(world + 0x1D404, 1);
    stream();
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(u32_at(world + 0x15C4), 0u);
}

// Of the four cells under the view, only those that a camera also covers are requested. Cell (1,1)
// is marked never streamed, and cell (2,1) has no camera over it, so the requests are for cells 3
// and 6, with the cell index as the argument. Only cell 3's handle has data, so it is the only
// cell listed.
TEST_F(SceneCellsTest, CellsUnderTheViewAndACameraAreRequestedAndListedWhenTheirDataIsHere) {
    put_grid(3);
    put_view(5, 12, 18, 28);  // columns 0 and 1, rows 1 and 2
    put_camera(cam_a, 5, 11, 18, 19, cam_b);  // row 1
    put_camera(cam_b, 5, 21, 9, 29);          // row 2, column 0
    put_u32(cell(1, 1) + 0x10, 1);            // never streamed
    const std::uint32_t h3 = give_handle(cartridge + 0x300, 0x80740000);
    give_handle(cartridge + 0x600, 0);  // requested, not here yet
    stream();
    const CellRequest expected[] = {{cartridge + 0x300, 0x100, 8, 3, 0x00278B98, 0x800FAE24, 0},
                                    {cartridge + 0x600, 0x100, 8, 6, 0x00278B98, 0x800FAE24, 0}};
    EXPECT_EQ(requests, std::vector<CellRequest>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(loaded(), (std::vector<Loaded>{{h3, cell(1, 0), 0, 1}}));
    EXPECT_EQ(u32_at(world + 0x15C0), 1u);
    EXPECT_EQ(u32_at(world + 0x1D400), 0u) << "no camera-cell grid";
}

// All 144 cells are covered, but both the requests and the list stop at 128. The last one, index
// 127, is row 10 and column 7, because 127 = 10 * 12 + 7.
TEST_F(SceneCellsTest, TheScanEndsAtOneHundredAndTwentyEightCells) {
    put_grid(12);
    put_view(-1, -1, 121, 121);
    put_camera(cam_a, -1, -1, 121, 121);
    for (std::uint32_t i = 0; i < 144; ++i) give_handle(cartridge + 0x100 * i, 0x80740000);
    stream();
    EXPECT_EQ(requests.size(), 128u);
    EXPECT_EQ(u32_at(world + 0x15C4), 128u);
    EXPECT_EQ(loaded().back(), (Loaded{handle_of[cartridge + 0x100 * 127], cell(10, 7), 7, 10}));
}

// The view lies outside the grid, so only the camera cell can be requested. Its request uses flags
// 0, the world as its argument and the synchronous word 1. The handle goes to world + 0x1D188, the
// word at world + 0x1D400 becomes 1, and cellgrid_load receives the handle's data and the camera
// position at +0x128/+0x130.
TEST_F(SceneCellsTest, TheCameraCellIsLoadedWhileTheCameraIsInsideTheGrid) {
    put_grid(3);
    put_view(100, 100, 101, 101);  // no ordinary cell
    put_camera(cam_a, 0, 0, 0, 0);
    put_u32(world + 0x1D404, 1);
    put_f32(world + 0x1D3F0, 10.0f);
    put_f32(world + 0x1D3F4, 10.0f);
    std::vector<std::uint32_t> setup;
    fake(game::cellgrid_load, [&](std::uint8_t* rdram, MipsContext* c) {
        setup = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                 vexo::stack_arg_u32(rdram, c, 0)};
    });
    const std::uint32_t h = give_handle(camera_cartridge + 0x300, 0x80750000);
    put_f32(cam_a + 0x128, 25.0f);
    put_f32(cam_a + 0x130, 5.0f);
    stream();
    EXPECT_EQ(requests,
              (std::vector<CellRequest>{{camera_cartridge + 0x300, 0x100, 0, world, 0x00276250, 0x800FAE34, 1}}));
    EXPECT_EQ(u32_at(world + 0x1D188), h);
    EXPECT_EQ(u32_at(world + 0x1D400), 1u);
    EXPECT_EQ(setup, (std::vector<std::uint32_t>{world + 0x1D18C, 2, 0, 0x80750000, cam_a + 0x128}));

    struct Case {
        float x, z;
    };
    // For each position outside the grid, nothing is requested and the word at world + 0x1D400 is
    // cleared again, so it is recomputed on every call.
    for (const Case& c : {Case{-15.0f, 5.0f}, Case{35.0f, 5.0f}, Case{5.0f, 31.0f}}) {
        requests.clear();
        put_f32(cam_a + 0x128, c.x);
        put_f32(cam_a + 0x130, c.z);
        stream();
        EXPECT_TRUE(requests.empty()) << c.x << ", " << c.z;
        EXPECT_EQ(u32_at(world + 0x1D400), 0u) << c.x << ", " << c.z;
    }

    // Inside the grid again, but the entry at this position has no handle registered, so both
    // words read 0.
    put_f32(cam_a + 0x128, 5.0f);
    put_f32(cam_a + 0x130, 5.0f);
    stream();
    EXPECT_EQ(u32_at(world + 0x1D188), 0u) << "no handle";
    EXPECT_EQ(u32_at(world + 0x1D400), 0u);
}

// There is one loaded cell, whose handle's data holds a model chunk and an object chunk of three
// records each (312 and 464 bytes). Only model 0 and object 0 enter the draw list. Object 1, whose
// flags at +0x1A4 hold 0x40, gets no calls at all. Object 2 lies outside the view, yet it is still
// cleared and lit, though it is not prepared.
TEST_F(SceneCellsTest, LoadedCellsEnterTheirModelsAndObjectsInTheDrawList) {
    constexpr std::uint32_t data = 0x80760000;
    constexpr std::uint32_t type_in = 0x80770000;
    constexpr std::uint32_t type_out = 0x80770100;
    put_u32(type_in + 4, 0x1);
    put_u32(type_out + 4, 0x2);
    put_u32(0x800FAC90, 0x1);  // mask 1
    put_u32(0x800FACBC, 0x3);  // mask 2
    put_view(-10, -10, 10, 10);
    put_f32(0x8016A4E4, -10.0f);
    put_f32(0x8016A4F0, 10.0f);
    // Models: in view, outside the view, of a kind the masks reject. Objects: in view,
    // excluded by its flags, outside the view.
    std::vector<std::uint32_t> model_words(2 + 3 * 312 / 4), object_words(2 + 3 * 464 / 4);
    model_words[1] = 3;
    object_words[1] = 3;
    put_chunked(data, {model_words, object_words});
    // The model chunk starts at 16, as put_chunked lays out two chunks, and is followed by its
    // 8-byte header. The object records follow the three models and the objects' own 8-byte
    // header.
    const std::uint32_t models = data + 16 + 8;
    const std::uint32_t objects = models + 3 * 312 + 8;
    const float model_x[] = {0.0f, 50.0f, 0.0f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t m = models + 312 * i;
        // Only the model using type_out, whose word at +4 holds 2, is of the kind the masks
        // reject.
        put_u32(m + 0x18, i == 2 ? type_out : type_in);
        put_box(m + 0x108, model_x[i] - 1, model_x[i] + 1);
    }
    const float object_x[] = {0.0f, 0.0f, 50.0f};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t o = objects + 464 * i;
        put_u32(o + 0x18, type_in);
        put_box(o + 0x184, object_x[i] - 1, object_x[i] + 1);
        put_f32(o + 0x8, object_x[i]);
        put_f32(o + 0xC, 3.0f);
        put_f32(o + 0x10, 4.0f);
    }
    put_u16(objects + 464 + 0x1A4, 0x40);
    const std::uint32_t handle = give_handle(0, data);
    put_u32(world + 0x15C4, 1);
    put_u32(world + 0x15C8, handle);
    put_u32(0x80104AC4, 1);
    put_f64(0x800FAE40, 0.5);

    fake(game::obj_model_touch, [this](std::uint8_t*, MipsContext* c) { calls.push_back("touch " + where(vexo::arg_u32(c, 0))); });
    fake(game::obj_kind_predicate, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    fake(game::obj_clear_dl_1c8, [this](std::uint8_t*, MipsContext* c) { calls.push_back("clear " + where(vexo::arg_u32(c, 0))); });
    fake(game::obj_prepare_draw, [this](std::uint8_t*, MipsContext* c) { calls.push_back("prepare " + where(vexo::arg_u32(c, 0))); });
    // The light point takes the object's x and its +0x10 word (4), while its y comes from this 6.0
    // and not from the object's 3.0.
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 6.0f); });
    fake(game::scene_helper_c, [this](std::uint8_t*, MipsContext* c) {
        const std::uint32_t p = vexo::arg_u32(c, 1);
        calls.push_back("light " + std::to_string(f32_at(p)) + " " + std::to_string(f32_at(p + 4)) + " " +
                        std::to_string(f32_at(p + 8)) + " " + where(vexo::arg_u32(c, 2)));
    });
    record_arg(game::objpool_collect, "placed");
    call(game::scene_cells_collect, {world});
    EXPECT_EQ(list(0x144, 0x944), (std::vector<std::uint32_t>{models, objects}));
    EXPECT_EQ(calls, (std::vector<std::string>{"touch " + where(models), "clear " + where(objects),
                                               "light 0.000000 6.000000 4.000000 " + where(objects + 0x1B0),
                                               "prepare " + where(objects), "clear " + where(objects + 928),
                                               "light 50.000000 6.000000 4.000000 " + where(objects + 928 + 0x1B0),
                                               "placed(w+0x12038)"}));

    calls.clear();
    // With the word at 0x80104AC4 cleared and the word at world + 0x944 zeroed, a second collect
    // takes no lights.
    put_u32(0x80104AC4, 0);
    put_u32(world + 0x944, 0);
    call(game::scene_cells_collect, {world});
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s.rfind("light", 0) == 0; }), 0)
        << "lights are taken again only when the game state changed";
}

}  // namespace
