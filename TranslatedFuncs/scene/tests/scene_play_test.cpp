// A scene played end to end on the game threads: a synthetic world of two scenes in the
// cartridge, set up through the real resource cache, then frame by frame with the cells
// streamed by the job thread and a transition to the second scene. The level's own loaders
// and the player, effect and behaviour code stand in as fakes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../core/tests/core_services.hpp"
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
constexpr std::uint32_t play_objects = 0x80690000;
constexpr std::uint32_t play_object_type = 0x806A0000;
constexpr std::uint32_t play_sequence = 0x806B0000;
constexpr std::uint32_t play_geometry_loader = 0x00449DA0;
constexpr std::uint32_t play_paths_loader = 0x0044B8A4;
constexpr std::uint32_t play_objects_loader = 0x0044A180;
constexpr std::uint32_t play_entry7_loader = 0x00449AD4;
constexpr std::uint32_t play_sequence_pointer = 0x80114960;

// Level-directory entry numbers.
constexpr std::uint32_t entry_header = 0, entry_objects = 3, entry_grid = 4, entry_cells = 5, entry_elements = 6,
                        entry7 = 7, entry_name = 8, entry12 = 12, entry_extras = 13;

struct PlayScene {
    std::string name;
    testkit::CellGrid grid;
    std::vector<testkit::CellSources> cells;
    std::uint32_t objects = 0;
};

testkit::CellSources play_cell(std::uint32_t models, std::uint32_t objects) {
    testkit::CellSources cell;
    for (std::uint32_t k = 0; k < models; ++k) {
        testkit::LevelBytes m(testkit::compact_model_source_size);
        cell.compact_models.push_back(m);
    }
    for (std::uint32_t k = 0; k < objects; ++k) {
        testkit::LevelBytes o(testkit::object_source_size);
        cell.objects.push_back(o);
    }
    return cell;
}

testkit::LevelDirectory play_directory(const PlayScene& scene, std::uint32_t name_text) {
    testkit::LevelDirectory dir;
    dir.regions.push_back(testkit::LevelBytes(136));
    dir.entries[entry_header] = testkit::LevelBytes(0x40);
    dir.entries[entry_objects] = testkit::LevelBytes::words({scene.objects});
    dir.entries[entry_grid] = testkit::cell_grid_block(scene.grid);
    dir.entries[entry_cells] = testkit::cell_data_block(scene.cells);
    dir.entries[entry_elements] = testkit::LevelBytes::words({0, 0});
    dir.entries[entry7] = testkit::LevelBytes::words({0});
    dir.entries[entry_name] = testkit::scene_name_entry(name_text, scene.name);
    for (std::uint32_t counted : {9u, 10u, 11u}) dir.entries[counted] = testkit::LevelBytes::words({0, 0});
    testkit::ChunkedBlock camera_grid;
    camera_grid.add(testkit::LevelBytes(24));
    dir.entries[entry12] = camera_grid.bytes();
    dir.entries[entry_extras] = testkit::cell_extra_tables(scene.cells);
    return dir;
}

class ScenePlayTest : public core_test::CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (HasFatalFailure()) return;
        fake(game::xfer_start_threads, [](std::uint8_t*, MipsContext*) {});
        // Routines not built yet that the scene reaches: they do nothing here.
        const MipsFunction not_built[] = {
            game::warp_slots_reset, game::warp_slots_update, game::match_restart, game::s0_entries_reset,
            game::s1_rec_clear_98, game::scene_chain_init, game::scene_fx_pool_init, game::scene_node32_init,
            game::scene_pool888_init, game::viewset_init_subpools, game::world_light_setup,
            game::world_placement_activate_all, game::world_placement_activate_kinds,
            game::world_placement_release_links, game::bigrec_list_refresh, game::rec_release_snd_nodes,
            game::obj_created_hook, game::obj_update_frame, game::obj_update_sub180, game::objb_graph_bind_items,
            game::objb_graph_bind_users, game::fx_list_update, game::players_frame_clear,
            game::players_update_submodels, game::players_collect,
        };
        for (MipsFunction f : not_built) fake(f, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        put_u32(play_sequence_pointer, play_sequence);  // an idle sequence record
        // The level's set-up routines, doing what the scene needs of them.
        fake(game::scene_mtx_pool_init, [this](std::uint8_t* rd, MipsContext* c) {
            const std::uint32_t pool = core_test::arg(c, 0);
            put_u32(pool, core_test::arg(c, 1));
            put_u32(pool + 4, core_test::arg(c, 2) / 2);
            game::abi::call(rd, c, game::scene_advance_counter, {pool});
        });
        fake_at(play_geometry_loader, [this](std::uint8_t* rd, MipsContext* c) {
            const std::uint32_t block = fetch(rd, c);
            const std::uint32_t triangles = block + u32_at(block + 4 + 4 * 2);
            for (std::uint32_t t = 0; t < u32_at(triangles + 4); ++t) {
                for (std::uint32_t corner = 0; corner < 3; ++corner) {
                    const std::uint32_t vertex_word = triangles + 8 + 32 * t + 4 + 4 * corner;
                    put_u32(vertex_word, u32_at(vertex_word) + block);
                }
            }
        });
        fake_at(play_paths_loader, [this](std::uint8_t* rd, MipsContext* c) { fetch(rd, c); });
        fake_at(play_entry7_loader, [this](std::uint8_t* rd, MipsContext* c) { fetch(rd, c); });
        fake_at(play_objects_loader, [this](std::uint8_t* rd, MipsContext* c) {
            const std::uint32_t count = u32_at(fetch(rd, c));
            for (std::uint32_t i = 0; i < count; ++i) put_u32(play_objects + 872 * i + 0x18, play_object_type);
            put_u32(play_world + 0x138, play_objects);
            put_u32(play_world + 0x13C, 0);
            put_u32(play_world + 0x140, count);
        });
    }

    void install(const std::vector<PlayScene>& scenes) {
        testkit::LevelData data;
        data.type_data.push_back(testkit::LevelBytes(16));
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
        const std::uint32_t end = level.master_entry_address(20);
        std::vector<std::uint8_t> image = testkit::make_cartridge_image(play_rom_offset + (end - play_cartridge), "SCENES");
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

    void put_text(std::uint32_t at, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i)
            put_u8(at + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }

    std::string text_at(std::uint32_t at) const {
        std::string s;
        for (char c; (c = static_cast<char>(u8_at(at))) != 0; ++at) s += c;
        return s;
    }
};

TEST_F(ScenePlayTest, SetUpLoadsTheSceneThroughTheResourceCache) {
    install({{"hall#one", {2, 2, 0.0f, 0.0f, 100.0f}, {play_cell(1, 1), play_cell(1, 0), play_cell(0, 1), play_cell(2, 0)}, 2},
             {"yard#two", {1, 1, 0.0f, 0.0f, 100.0f}, {play_cell(1, 1)}, 1}});
    run_main([&](MipsContext* c) {
        call_on(c, game::start_service_threads, {});
        call_on(c, game::scene_setup, {play_world, 0, 0});
    });
    EXPECT_EQ(u32_at(play_world), 4u);
    EXPECT_EQ(u32_at(play_world + 0x1CE38), 0u);
    EXPECT_EQ(text_at(play_world + 0x1CC7C), "hall#one");
    EXPECT_EQ(text_at(play_world + 0x1CCBC), "one");
}

}  // namespace
