// A scene played end to end on the game threads: a synthetic world of two scenes in the
// cartridge, set up through the real resource cache, then frame by frame with the cells
// streamed by the job thread and a transition to the second scene. The scene pools, lists,
// light, geometry, object-array, placement, view-set and player-list routines, the
// sub-level's path and placement-table routines and the player, effect and behaviour code
// are real.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "../../core/tests/core_services.hpp"
#include "display_list_markers.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/level_data.hpp"
#include "testkit/level_scenes.hpp"
#include "vexo/rom.hpp"

namespace {

constexpr std::uint32_t play_world = 0x8013DC70;
constexpr std::uint32_t play_rom_offset = 0x10000;
constexpr std::uint32_t play_cartridge = 0x10000000 + play_rom_offset;
constexpr std::uint32_t play_arena = 0x80500000;
constexpr std::uint32_t play_name_texts = 0x80680000;
constexpr std::uint32_t play_kind_descriptors = 0x80102BB0;
constexpr std::uint32_t play_descriptor = 0x806A0000;
constexpr std::uint32_t play_created_routine = 0x80003100;  // clear of the kit's thread entries
constexpr std::uint32_t play_attaching_done = 0x80114968;
constexpr std::uint32_t play_players = 0x80164774;
constexpr std::uint32_t play_player_count = 0x8016478C;
constexpr std::uint32_t play_player_list = 0x80164770;
constexpr std::uint32_t play_type_table = 0x8010BAC8;
constexpr std::uint32_t play_type_descriptors = 0x806A1000;
constexpr std::uint32_t play_type_info = 0x806A2000;
constexpr std::uint32_t play_start_raise = 0x800FADC8;
constexpr std::uint32_t play_last_start = 0x80164838;
constexpr std::uint32_t play_sequence = 0x806B0000;
constexpr std::uint32_t play_camera_set = 0x801647C0;
constexpr std::uint32_t play_camera = 0x806C0000;
constexpr std::uint32_t play_model_marker = 0xC0DE0100;
constexpr std::uint32_t play_projection = 0xDA380007;
constexpr std::uint32_t play_main_camera = 0x80164800;
constexpr std::uint32_t play_frame_pointer = 0x8013DC68;
constexpr std::uint32_t play_frame_record = 0x806BF000;
constexpr std::uint32_t play_frame_buffer = 0x80780000;
constexpr std::uint32_t play_sequence_pointer = 0x80114960;

// Level-directory entry numbers.
constexpr std::uint32_t play_entry_header = 0, play_entry_objects = 3, play_entry_grid = 4, play_entry_cells = 5,
                        play_entry_elements = 6, play_entry7 = 7, play_entry_name = 8, play_entry_camera_grid = 12,
                        play_entry_extras = 13;

struct PlayPlace {
    float x = 0.0f, z = 0.0f;
};

struct PlayScene {
    std::string name;
    testkit::CellGrid grid;
    std::vector<testkit::CellSources> cells;
    std::vector<PlayPlace> objects;  // the level's placed objects, all of world entry 0
};

// The level's placement records as the cartridge keeps them: a byte grid of 40-byte records,
// each at its point, unscaled, unturned, on no floor record and in no marker slot.
testkit::LevelBytes play_placements(const std::vector<PlayPlace>& objects) {
    std::vector<testkit::LevelBytes> records;
    for (const PlayPlace& at : objects) {
        testkit::LevelBytes r(40);
        r.f32(0x04, at.x).f32(0x0C, at.z).f32(0x10, 1.0f).f32(0x14, 1.0f).f32(0x18, 1.0f);
        r.u16(0x20, 0xFFFF).u16(0x22, 0).u8(0x27, 0xFF);
        records.push_back(r);
    }
    return testkit::byte_grid(40, records);
}

// A cell's models and objects at (x, z), boxed 10 units around it, all of world entry 0.
testkit::CellSources play_cell(float x, float z, std::uint32_t models, std::uint32_t objects) {
    testkit::CellSources cell;
    for (std::uint32_t k = 0; k < models; ++k) {
        testkit::LevelBytes m(testkit::full_model_source_size);
        m.f32(0x04, x).f32(0x0C, z).f32(0x10, 1.0f).f32(0x14, 1.0f).f32(0x18, 1.0f);
        for (std::uint32_t axis = 0; axis < 3; ++axis) m.u16(0x1C + 2 * axis, 0xC120).u16(0x22 + 2 * axis, 0x4120);
        m.u16(0x2A, 0xFFFF).u8(0x32, 127);  // no entry; no rotation
        cell.full_models.push_back(m);
    }
    for (std::uint32_t k = 0; k < objects; ++k) {
        testkit::LevelBytes o(testkit::object_source_size);
        o.f32(0x04, x).f32(0x0C, z).f32(0x10, 10.0f).u16(0x16, 0xFFFF);
        cell.objects.push_back(o);
    }
    return cell;
}

testkit::LevelDirectory play_directory(const PlayScene& scene, std::uint32_t name_text) {
    testkit::LevelDirectory dir;
    dir.regions.push_back(testkit::LevelBytes(136));
    dir.entries[play_entry_header] = testkit::LevelBytes(0x40);
    dir.entries[play_entry_objects] = play_placements(scene.objects);
    dir.entries[play_entry_grid] = testkit::cell_grid_block(scene.grid);
    dir.entries[play_entry_cells] = testkit::cell_data_block(scene.cells);
    dir.entries[play_entry_elements] = testkit::LevelBytes::words({0, 0});
    dir.entries[play_entry7] = testkit::LevelBytes::words({0});
    dir.entries[play_entry_name] = testkit::scene_name_entry(name_text, scene.name);
    for (std::uint32_t counted : {9u, 10u, 11u}) dir.entries[counted] = testkit::LevelBytes::words({0, 0});
    testkit::ChunkedBlock camera_grid;
    camera_grid.add(testkit::LevelBytes(24));
    dir.entries[play_entry_camera_grid] = camera_grid.bytes();
    dir.entries[play_entry_extras] = testkit::cell_extra_tables(scene.cells);
    return dir;
}

// Two scenes: a 2 x 2 grid whose cells hold 1, 1, 0 and 2 models, and a single cell.
std::vector<PlayScene> play_scenes() {
    return {{"hall#one",
             {2, 2, 0.0f, 0.0f, 100.0f},
             {play_cell(50, 50, 1, 1), play_cell(150, 50, 1, 0), play_cell(50, 150, 0, 1), play_cell(150, 150, 2, 0)},
             {{50, 50}, {50, 150}}},
            {"yard#two", {1, 1, 0.0f, 0.0f, 100.0f}, {play_cell(50, 50, 1, 1)}, {{50, 50}}}};
}

struct PlayFrame {
    std::uint32_t state = 0, scene = 0, cells = 0;
    std::string name;
    std::vector<std::string> drawn;
};

class ScenePlayTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        // The fakes left stand for services outside the scene, its level and its objects:
        // the cartridge transfer threads (the console services' own; the cartridge image is
        // read directly here), the sound server's stops (no sound server runs) and the
        // drawing code's model files and model drawing (a drawn model leaves a marker).
        fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});
        // Every placed object is of kind 0; the kind's descriptor names a creation routine
        // that notes the world's load state and the object it is run for.
        put_u32(play_kind_descriptors, play_descriptor);
        put_u32(play_descriptor + 4, play_created_routine);
        fake_at(play_created_routine, [this](std::uint8_t*, MipsContext* c) {
            load_states.push_back(u32_at(play_world));
            created.push_back(core_test::arg(c, 0));
        });
        put_u32(play_attaching_done, 0xDEADBEEF);  // no placement activation has run
        // No sound server runs here: the set-up's sounds of the previous scene are not stopped.
        for (MipsFunction f : {game::snd_list_stop_all, game::snd_req_detach_all, game::snd_req_stop_flags})
            fake(f, [](std::uint8_t*, MipsContext*) {});
        put_u32(play_sequence_pointer, play_sequence);  // an idle sequence record
        // Model files and their drawing are the drawing code's: a cell model drawn leaves a
        // marker with its address.
        fake(game::obj_reload_model, [](std::uint8_t*, MipsContext*) {});
        fake(game::obj_model_draw_lod, scene_test::marker_fake(play_model_marker));
    }

    void install(const std::vector<PlayScene>& scenes) {
        testkit::LevelData data;
        data.geometry_as_grids = true;  // rebuilt by the level's geometry builder
        data.type_data.push_back(testkit::LevelBytes(16));
        // World entry 0, the type of every model and object: kind bits 0x101, shown (words +4
        // and +8).
        data.world_entries.push_back(testkit::LevelBytes::words({0, 0x101, 0x101, 0, 0, 0, 0, 0}));
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            const std::uint32_t text = play_name_texts + 0x100 * static_cast<std::uint32_t>(i);
            put_text(text, scenes[i].name);
            data.levels.push_back(play_directory(scenes[i], text));
        }
        testkit::LevelPlacement at;
        at.world_record = play_world;
        at.arena = play_arena;
        at.cartridge = play_cartridge;
        const testkit::InstalledLevel level = testkit::install_level_data(rdram, data, at);
        world_entry0 = level.world_entry(0);
        const std::uint32_t end = level.master_entry_address(20);
        std::vector<std::uint8_t> image =
            testkit::make_cartridge_image(play_rom_offset + (end - play_cartridge), "SCENES");
        const auto bytes = level.cartridge_bytes(play_cartridge, end - play_cartridge);
        std::copy(bytes.begin(), bytes.end(), image.begin() + play_rom_offset);
        vexo::set_rom_contents(std::move(image));
        // Nothing of a scene loaded yet: the set-up loads it.
        put_u32(play_world + 0x1CE38, 0xFFFFFFFF);
        for (std::uint32_t handle = 0xB8; handle <= 0x100; handle += 4) put_u32(play_world + handle, 0);
    }

    // What every loader of the level does first: the fetched data into a block of its own.
    std::uint32_t fetch(std::uint8_t* rd, MipsContext* c) {
        const std::uint32_t request = core_test::arg(c, 1);
        game::abi::call(rd, c, game::res_fetch, {request, 0});
        return u32_at(u32_at(request));
    }

    // One active camera of the pool, above the middle of the first scene's grid.
    void place_camera() {
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
        put_u32(play_camera_set + 0x20, play_camera);
        put_u32(play_camera_set + 0x30, 1);
        // What the player's camera step leaves: the camera updated, its view over the grid.
        put_u32(play_camera + 0x7C, 1);
        put_f32(play_camera + 0x128, 100.0f);
        put_f32(play_camera + 0x12C, 50.0f);
        put_f32(play_camera + 0x130, 100.0f);
        put_view(50.0f, 150.0f);
        put_f32(play_camera + 0x29C, 320.0f);
        put_f32(play_camera + 0x2A0, 240.0f);
        put_u32(play_frame_pointer, play_frame_record);
        put_u32(0x800FAC90, 0xFFFFFFFF);  // the kind masks of the normal game mode let all through
        put_u32(0x800FACBC, 0xFFFFFFFF);

        put_u32(play_frame_record + 0x110, play_frame_buffer);
    }

    // The camera's view box over x and z from `lo` to `hi`.
    void put_view(float lo, float hi) {
        for (const std::uint32_t box : {0x350u, 0x368u}) {
            const float corners[] = {lo, -100.0f, lo, hi, 200.0f, hi};
            for (std::uint32_t i = 0; i < 6; ++i) put_f32(play_camera + box + 4 * i, corners[i]);
        }
    }

    // One frame of the main loop: the scene's frame, then the camera pass of the frame's
    // end. What it drew: each view's projection and the cell models drawn in it.
    PlayFrame play_frame(MipsContext* c) {
        const testkit::DisplayListCapture list = capture_display_list();
        call_on(c, game::scene_frame, {play_world});
        call_on(c, game::view_cameras_update, {play_camera_set});
        PlayFrame frame;
        frame.state = u32_at(play_world + 0x1CE40);
        frame.scene = u32_at(play_world + 0x1CE38);
        frame.name = text_at(play_world + 0x1CCBC);
        frame.cells = u32_at(play_world + 0x15C0);
        for (const testkit::DisplayListCommand& cmd : list.commands()) {
            if (cmd.w0 == play_projection && cmd.w1 == play_camera + 0x380) frame.drawn.push_back("view");
            if (cmd.w0 == play_projection && cmd.w1 == play_main_camera + 0x380) frame.drawn.push_back("main view");
            if (cmd.w0 == play_model_marker) {
                const float x = (f32_at(cmd.w1 + 0x108) + f32_at(cmd.w1 + 0x114)) / 2.0f;
                const float z = (f32_at(cmd.w1 + 0x110) + f32_at(cmd.w1 + 0x11C)) / 2.0f;
                frame.drawn.push_back("model " + std::to_string(static_cast<int>(x)) + " " +
                                      std::to_string(static_cast<int>(z)));
            }
        }
        return frame;
    }

    void put_text(std::uint32_t at, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(at + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }

    std::vector<std::uint32_t> load_states;  // the world's load state at each creation routine
    std::vector<std::uint32_t> created;      // the objects the creation routine ran for
    std::uint32_t world_entry0 = 0;          // the loaded world entry 0

    std::string text_at(std::uint32_t at) const {
        std::string s;
        for (char c; (c = static_cast<char>(u8_at(at))) != 0; ++at) s += c;
        return s;
    }
};

TEST_F(ScenePlayTest, SetUpLoadsTheSceneThroughTheResourceCache) {
    install(play_scenes());
    run_main([&](MipsContext* c) {
        call_on(c, game::start_service_threads, {});
        call_on(c, game::scene_setup, {play_world, 0, 0});
    });
    // The placement entries offered to the activation, every object but the start object
    // told of its creation at state 3, done at 4.
    EXPECT_EQ(u32_at(play_attaching_done), 1u);
    EXPECT_EQ(load_states, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(u32_at(play_world), 4u);
    EXPECT_EQ(u32_at(play_world + 0x1CE38), 0u);
    EXPECT_EQ(text_at(play_world + 0x1CC7C), "hall#one");
    EXPECT_EQ(text_at(play_world + 0x1CCBC), "one");
    // The loaded directory and grid of scene 0, and its two objects.
    EXPECT_EQ(u32_at(u32_at(play_world + 0x64)), 14u);
    const std::uint32_t grid = u32_at(play_world + 0x6C);
    ASSERT_NE(grid, 0u);
    EXPECT_EQ(u32_at(grid + u32_at(grid + 4 + 4 * 4) + 4), 4u);  // four cell rectangles
    // The geometry rebuilt from its byte grids: four parts, the one region record.
    const std::uint32_t geometry = u32_at(play_world + 0x70);
    ASSERT_NE(geometry, 0u);
    EXPECT_EQ(u32_at(geometry), 4u);
    EXPECT_EQ(u32_at(geometry + u32_at(geometry + 4)), 136u);
    EXPECT_EQ(u32_at(geometry + u32_at(geometry + 4) + 4), 1u);
    EXPECT_EQ(u32_at(geometry + u32_at(geometry + 4 + 4 * 2)), 32u);
    // The object array built from the placement grid: record 0 is the start record, the
    // others follow it; each object at its record's point and of world entry 0.
    const std::uint32_t objects = u32_at(play_world + 0x138);
    ASSERT_NE(objects, 0u);
    EXPECT_EQ(u32_at(objects - 8), 872u);
    EXPECT_EQ(u32_at(objects - 4), 2u);
    EXPECT_EQ(u32_at(play_world + 0x13C), 1u);
    EXPECT_EQ(u32_at(play_world + 0x140), 2u);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{objects + 872}));
    const float places[][2] = {{50.0f, 50.0f}, {50.0f, 150.0f}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t obj = objects + 872 * i;
        EXPECT_EQ(u32_at(obj + 0x18), world_entry0) << i;
        EXPECT_EQ(f32_at(obj + 0x08), places[i][0]) << i;
        EXPECT_EQ(f32_at(obj + 0x10), places[i][1]) << i;
        EXPECT_EQ(u32_at(obj + 0x1E8), 0u) << i;  // no partner
    }
    // The matrix pool: a heap block of 800 matrices, half of them per frame.
    const std::uint32_t pool_handle = u32_at(play_world + 0xE8);
    ASSERT_NE(pool_handle, 0u);
    EXPECT_EQ(u32_at(play_world + 0x128), u32_at(pool_handle));
    EXPECT_EQ(u32_at(play_world + 0x128 + 4), 400u);
}

TEST_F(ScenePlayTest, SetUpPutsThePlayerOnTheStartRecord) {
    install(play_scenes());
    put_f32(play_start_raise, 2.5f);
    // The player's equipment types, as the cartridge data describes them: each of group 0,
    // ending its chain, with no count.
    put_u8(play_type_info, 0xFF);
    for (std::uint32_t id = 0; id < 27; ++id) {
        const std::uint32_t descriptor = play_type_descriptors + 0x80 * id;
        put_u32(play_type_table + 4 * id, descriptor);
        put_u32(descriptor + 0x04, 0xFFFFFFFF);
        put_u32(descriptor + 0x28, play_type_info);
        put_u16(descriptor + 0x18, 0xFFFF);  // no aim markers
    }
    std::uint32_t player = 0;
    run_main([&](MipsContext* c) {
        call_on(c, game::start_service_threads, {});
        // The one-player game's player list, as the main loop builds it on entering a game.
        call_on(c, game::plist_build, {play_player_list, 1});
        player = u32_at(play_players);
        put_u32(player + 0xE1C, 0);  // the equipment type the player comes in with
        call_on(c, game::scene_setup, {play_world, 0, 0});
    });
    ASSERT_NE(player, 0u);
    EXPECT_EQ(u32_at(play_player_count), 1u);
    // Placement record 0 starts the player: the character and its view model both stand on
    // its point, and the last start point is that point raised.
    EXPECT_EQ(u32_at(player + 0x1E8), player);
    for (const std::uint32_t part : {0u, 0x368u}) {
        EXPECT_EQ(f32_at(player + part + 0x08), 50.0f) << part;
        EXPECT_EQ(f32_at(player + part + 0x0C), 0.0f) << part;
        EXPECT_EQ(f32_at(player + part + 0x10), 50.0f) << part;
        EXPECT_EQ(u32_at(player + part + 0x18), world_entry0) << part;
    }
    EXPECT_EQ(f32_at(play_last_start), 50.0f);
    EXPECT_EQ(f32_at(play_last_start + 4), 2.5f);
    EXPECT_EQ(f32_at(play_last_start + 8), 50.0f);
    EXPECT_EQ(u32_at(play_world + 0x13C), 1u);
}

TEST_F(ScenePlayTest, FramesStreamTheCellsUnderTheViewAndDrawTheirModels) {
    install(play_scenes());
    place_camera();
    std::vector<PlayFrame> frames;
    run_main([&](MipsContext* c) {
        call_on(c, game::start_service_threads, {});
        call_on(c, game::scene_setup, {play_world, 0, 0});
        for (int frame = 0; frame < 3; ++frame) {
            if (frame == 2) put_view(120.0f, 180.0f);  // over cell 3 alone
            frames.push_back(play_frame(c));
        }
    });
    const std::vector<std::string> whole_grid = {"view",          "model 50 50",   "model 150 50",
                                                 "model 150 150", "model 150 150", "main view"};
    ASSERT_EQ(frames.size(), 3u);
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(frames[f].cells, 4u) << f;
        EXPECT_EQ(frames[f].drawn, whole_grid) << f;
    }
    EXPECT_EQ(frames[2].cells, 1u);
    EXPECT_EQ(frames[2].drawn, (std::vector<std::string>{"view", "model 150 150", "model 150 150", "main view"}));
}

TEST_F(ScenePlayTest, RequestedTransitionFadesOutLoadsTheSecondSceneAndFadesIn) {
    install(play_scenes());
    place_camera();
    put_f32(0x80104E18 + 8 * 2, 1.0f);  // fade kind 2: target 1.0
    put_f64(0x800FAED8, 200.0);
    put_f32(0x80104E78, 0.5f);  // frame time
    std::vector<PlayFrame> frames;
    run_main([&](MipsContext* c) {
        call_on(c, game::start_service_threads, {});
        call_on(c, game::scene_setup, {play_world, 0, 0});
        frames.push_back(play_frame(c));
        put_u32(play_world + 0x1CE3C, 2);           // fade kind
        put_u32(play_world + 0x1CE40, 1);           // fade out with the world held
        put_u32(play_world + 0x1CE64, 0xFFFFFFFE);  // scene 1 by its index
        for (int frame = 0; frame < 6; ++frame) frames.push_back(play_frame(c));
    });
    struct Expected {
        std::uint32_t state, scene;
        const char* name;
        std::uint32_t cells;
    };
    const Expected expected[] = {
        {0, 0, "one", 4},                    // playing
        {1, 0, "one", 4}, {1, 0, "one", 4},  // fading out
        {2, 1, "two", 1},                    // loaded at the top of the fade
        {2, 1, "two", 1}, {2, 1, "two", 1},  // fading in
        {0, 1, "two", 1},
    };
    ASSERT_EQ(frames.size(), std::size(expected));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f].state, expected[f].state) << f;
        EXPECT_EQ(frames[f].scene, expected[f].scene) << f;
        EXPECT_EQ(frames[f].name, expected[f].name) << f;
        EXPECT_EQ(frames[f].cells, expected[f].cells) << f;
    }
    EXPECT_EQ(frames.back().drawn, (std::vector<std::string>{"view", "model 50 50", "main view"}));
}

}  // namespace
