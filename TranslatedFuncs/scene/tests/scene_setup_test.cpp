// Loading a scene into the world record, with the level's loaders, the section-1 set-up
// routines and the player and behaviour code as fakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/child_process.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Runs game::scene_setup on a fake guest memory at fixed addresses, with every loader, allocator
// and set-up routine replaced by a fake that records its arguments in the fixture's vectors. The
// table-entry fake gives entry n a handle at setup_handles + 16*n that points to setup_entry_data
// + 0x1000*n, and loading entry 3 builds the object array, so tests can check what the set-up
// reads back. The watched routines log their name, the word at setup_world and their first
// argument, so the order of steps can be checked against that load state. A test sets the
// fixture's fields, calls set_up_scene and compares the recorded vectors.
constexpr std::uint32_t setup_world = 0x8013DC70;
constexpr std::uint32_t setup_scene_table = 0x80400000;
constexpr std::uint32_t setup_directory = 0x80410000;
constexpr std::uint32_t setup_entry12_block = 0x80418000;
constexpr std::uint32_t setup_handles = 0x80430000;  // 16 bytes per entry number
constexpr std::uint32_t setup_entry_data = 0x80440000;  // 0x1000 bytes per entry number
constexpr std::uint32_t setup_grid_handle = 0x80438000;
constexpr std::uint32_t setup_grid_data = 0x80439000;
constexpr std::uint32_t setup_matrix_handle = 0x80450000;
constexpr std::uint32_t setup_node_array = 0x80470000;
constexpr std::uint32_t setup_objects = 0x80500000;
constexpr std::uint32_t setup_kind13_type = 0x80580000;
constexpr std::uint32_t setup_other_type = 0x80580100;
constexpr std::uint32_t setup_name_text = 0x80590000;

class SceneSetupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(setup_world + 0x1CE38, 0xFFFFFFFF);  // nothing loaded yet
        put_u32(setup_world + 0x1C, 0x00900000);
        put_u32(setup_world + 0x50, setup_scene_table);
        // Two scene words follow the count; with the base 0x00900000 at +0x1C, set_up_scene(1)
        // leaves +0x20 at 0x00900000 + 0x200 = 0x00900200.
        put_u32(setup_scene_table, 2);
        put_u32(setup_scene_table + 4, 0x100);
        put_u32(setup_scene_table + 8, 0x200);
        // The directory's first word is the entry count; 13 covers entries 0 to 12, and a test
        // lowers it to 9 to drop entries 11 and 12.
        put_u32(setup_directory, 13);
        put_u32(setup_world + 0x7C, 0x80420000);  // a counter block without entries
        put_u32(setup_world + 0xB4, 0x80421000);
        put_u32(setup_kind13_type, 13);
        put_u32(setup_other_type, 2);
        // Of the six grid words only index 4 is nonzero (7), so the first test can tell a copied
        // grid from an empty one.
        for (std::uint32_t i = 0; i < 6; ++i) put_u32(setup_grid_data + 4 * i, i == 4 ? 7 : 0);
        set_name("castle#keep");

        fake(game::res_load_counted, [this](std::uint8_t*, MipsContext* ctx) {
            const std::uint32_t out = vexo::arg_u32(ctx, 0);
            // Loading into world+0x90 yields the block that the entry-12 path of
            // res_load_table_entry recognises; every other counted load yields the directory.
            put_u32(out, out == setup_world + 0x90 ? setup_entry12_block : setup_directory);
            // The returned address is built from the low 12 bits of the output word, e.g.
            // setup_world+0x90 = 0x8013DD00 gives 0x80428D00; the tests' counted lambdas repeat
            // this to predict freed handles.
            ctx->gpr[2] = 0x80428000 + (out & 0xFFF);
            put_u32(static_cast<std::uint32_t>(ctx->gpr[2]), u32_at(out));
        });
        fake(game::res_load_table_entry, [this](std::uint8_t*, MipsContext* ctx) {
            const std::uint32_t entry = vexo::arg_u32(ctx, 1);
            // Entry 12 arrives through the entry-12 block, so it returns the grid handle and is
            // never pushed to loads, which is why loads never lists 12.
            if (vexo::arg_u32(ctx, 0) == setup_entry12_block) {
                put_u32(setup_grid_handle, setup_grid_data);
                ctx->gpr[2] = setup_grid_handle;
                return;
            }
            const std::uint32_t handle = setup_handles + 16 * entry;
            const std::uint32_t data = setup_entry_data + 0x1000 * entry;
            put_u32(handle, data);
            // Entry 9's node count sits in the second word of its data, where
            // Entry9NodesAreListedInOrder and the heap test set it.
            if (entry == 9) put_u32(data + 4, static_cast<std::uint32_t>(entry9_count));
            // Building the objects from inside the entry-3 load lets create_objects check the load
            // state at the moment the loader runs.
            if (entry == 3) create_objects();
            loads.push_back(entry);
            ctx->gpr[2] = handle;
        });
        fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* ctx) {
            alloc_bytes.push_back(vexo::arg_u32(ctx, 0));
            // The handle's data word is written even when the fake returns 0, so only the returned
            // value marks an exhausted heap.
            put_u32(setup_matrix_handle, 0x80460000);
            ctx->gpr[2] = matrix_heap_exhausted ? 0 : setup_matrix_handle;
        });
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* ctx) {
            node_bytes.push_back(vexo::arg_u32(ctx, 0));
            ctx->gpr[2] = node_heap_exhausted ? 0 : setup_node_array;
        });
        // Both free routines push to the same vector, so the tests check one order across block
        // and plain frees.
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(vexo::arg_u32(ctx, 0)); });
        fake(game::scene_mtx_pool_init, [this](std::uint8_t*, MipsContext* ctx) {
            // The pool must be laid out in the world at +0x128, over the block that the allocation
            // fake's handle points to.
            EXPECT_EQ(vexo::arg_u32(ctx, 0), setup_world + 0x128);
            EXPECT_EQ(vexo::arg_u32(ctx, 1), 0x80460000u);
            matrix_counts.push_back(vexo::arg_u32(ctx, 2));
        });
        fake(game::objb_entry_init, [this](std::uint8_t*, MipsContext* ctx) {
            nodes.push_back({vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
        });
        // Routines whose order against the load state is checked.
        const std::pair<const char*, MipsFunction> watched[] = {
            {"release links", game::world_placement_release_links},
            {"release sound nodes", game::rec_release_snd_nodes},
            {"attach links", game::world_placement_activate_all},
            {"created", game::obj_created_hook},
            {"cameras", game::view_cameras_update},
            {"water", game::view_water_setup},
            {"mark taken", game::scene_models_mark_taken},
        };
        // Each log line is "name state arg", with state the decimal word at setup_world, e.g.
        // "created 3 <object address>".
        for (const auto& [name, function] : watched) {
            // The name is copied into a std::string captured by value, so every lambda keeps its
            // own label after the loop moves on.
            const std::string n = name;
            fake(function, [this, n](std::uint8_t*, MipsContext* ctx) {
                seen.push_back(n + " " + std::to_string(u32_at(setup_world)) + " " + std::to_string(vexo::arg_u32(ctx, 0)));
            });
        }
        for (MipsFunction quiet : {game::warp_slots_reset,      game::current_rec_field38,
                                   game::scene_lists_end_frame, game::job_drain,
                                   game::mem_purge_all,         game::snd_list_stop_all,
                                   game::snd_req_detach_all,    game::snd_req_stop_flags,
                                   game::scene_lists_clear,     game::scene_fx_pool_init,
                                   game::scene_chain_init,      game::scene_pool888_init,
                                   game::scene_lists_init,      game::s0_entries_reset,
                                   game::scene_node32_init,     game::snd_list_init,
                                   game::s1_rec_clear_98,       game::s1_table16_lookup,
                                   game::world_light_setup,     game::world_link_nodes,
                                   game::world_mark_special,    game::objb_record_init,
                                   game::path_nearest_node,     game::world_placement_activate_kinds,
                                   game::obj_update_sub180,     game::obj_update_frame,
                                   game::objb_graph_bind_items, game::objb_graph_bind_users,
                                   game::viewset_init_subpools, game::bigrec_list_refresh,
                                   game::view_reset_records,    game::scene_extra_release}) {
            // Returning 0 keeps any branch that depends on these results on its zero path.
            fake(quiet, [](std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] = 0; });
        }
        // Registered after the loop, so it replaces that loop's zero-returning fake for this
        // routine; the banner test registers its own again.
        fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] = 1; });  // no banner
    }

    // The name goes into entry 8's data block (setup_entry_data + 0x1000*8): its first word is the
    // text address and its second the length with the terminator, e.g. "castle#keep" gives 12.
    void set_name(const std::string& name) {
        for (std::size_t i = 0; i <= name.size(); ++i) put_u8(setup_name_text + static_cast<std::uint32_t>(i), i < name.size() ? name[i] : 0);
        put_u32(setup_entry_data + 0x8000, setup_name_text);
        put_u32(setup_entry_data + 0x8004, static_cast<std::uint32_t>(name.size() + 1));
    }

    // What the objects loader does: the object array and its count.
    void create_objects() {
        // The objects loader must run at load state 1 and before any object count has been stored.
        EXPECT_EQ(u32_at(setup_world), 1u);
        EXPECT_EQ(u32_at(setup_world + 0x140), 0u);
        // Objects are 872 (0x368) bytes apart, each with its type pointer at +0x18; kind 13 and
        // kind 2 are told apart by the first word of that type.
        for (std::uint32_t i = 0; i < object_types.size(); ++i) put_u32(setup_objects + 872 * i + 0x18, object_types[i]);
        put_u32(setup_world + 0x138, setup_objects);
        put_u32(setup_world + 0x13C, 0);
        put_u32(setup_world + 0x140, static_cast<std::uint32_t>(object_types.size()));
    }

    // Reads bytes until a zero byte, with no length limit, so the checked text must be terminated
    // in guest memory.
    std::string text_at(std::uint32_t at) const {
        std::string s;
        for (char c; (c = static_cast<char>(u8_at(at))) != 0; ++at) s += c;
        return s;
    }

    // The third argument is the found flag, passed as 1 or 0.
    void set_up_scene(std::int32_t n, bool found = true) { call(game::scene_setup, {setup_world, n, found ? 1 : 0}); }

    // By default one object of kind 2, so the kind-13 list stays empty unless a test changes this.
    std::vector<std::uint32_t> object_types{setup_other_type};
    std::int32_t entry9_count = 0;
    bool matrix_heap_exhausted = false;
    bool node_heap_exhausted = false;
    std::vector<std::uint32_t> loads, alloc_bytes, node_bytes, freed, matrix_counts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> nodes;
    std::vector<std::string> seen;
};

// Logging the load state on each watched call shows links attached at 2, each object created at 3,
// and the view routines running at 4.
TEST_F(SceneSetupTest, LoadStateRisesAsTheStepsFinish) {
    object_types = {setup_kind13_type, setup_other_type};
    set_up_scene(1);
    EXPECT_EQ(u32_at(setup_world), 4u);
    EXPECT_EQ(u32_at(setup_world + 0x1CE38), 1u);
    const std::string w = std::to_string(setup_world);
    const std::string o = std::to_string(setup_objects);
    const std::string o2 = std::to_string(setup_objects + 872);
    EXPECT_EQ(seen, (std::vector<std::string>{"attach links 2 " + w, "created 3 " + o, "created 3 " + o2,
                                              "cameras 4 " + std::to_string(0x801647C0u), "water 4 " + w, "mark taken 4 " + w}));
    // Each table entry is loaded in this order; 12 is missing because it goes through the entry-12
    // block, and 5 is never requested.
    EXPECT_EQ(loads, (std::vector<std::uint32_t>{8, 1, 4, 7, 2, 0, 9, 10, 11, 6, 3}));
    // Entry 1's data is stored at +0x70, entry 0's at +0x1CC70, and entry 6's data plus 8 at
    // +0x1CD00.
    EXPECT_EQ(u32_at(setup_world + 0x70), setup_entry_data + 0x1000);
    EXPECT_EQ(u32_at(setup_world + 0x1CC70), setup_entry_data);
    EXPECT_EQ(u32_at(setup_world + 0x1CD00), setup_entry_data + 0x6008);
    EXPECT_EQ(u32_at(setup_world + 0x1D3F8), 7u);  // grid words copied
    EXPECT_EQ(u32_at(setup_world + 0x1D404), 1u);  // its fifth word is set
    EXPECT_EQ(u32_at(setup_world + 0x20), 0x00900200u);
}

TEST_F(SceneSetupTest, FirstSetUpReleasesNothingAndTheNextReleasesItsHandles) {
    // Only the set-up's own passing loads are freed: the name's entry and the grid header's.
    const std::vector<std::uint32_t> passing{setup_handles + 16 * 8, setup_grid_handle};
    // With nothing loaded yet, only the name handle (entry 8) and the grid handle are freed, after
    // use.
    set_up_scene(0);
    EXPECT_EQ(freed, passing);
    for (const std::string& s : seen) EXPECT_EQ(s.find("release"), std::string::npos) << s;

    seen.clear();
    freed.clear();
    put_u32(0x801647A4, 0x80600000);  // the player's first large record
    // The second set-up first frees what the first one kept, and then its own passing loads.
    set_up_scene(1);
    // Mirrors the res_load_counted fake: 0x80428000 plus the low 12 bits of the world word's
    // address.
    const auto counted = [](std::uint32_t word) { return 0x80428000 + ((setup_world + word) & 0xFFF); };
    // Handles are freed in the order of the world words that hold them, not by entry number;
    // entries 5, 8 and 12 keep no handle, and the matrix block sits between entries 6 and 9.
    std::vector<std::uint32_t> expected{counted(0x90),        counted(0x64),       setup_handles + 16,
                                        setup_handles + 64,   counted(0x68),       setup_handles,
                                        setup_handles + 48,   setup_handles + 112, setup_handles + 32,
                                        setup_handles + 96,   setup_matrix_handle, setup_handles + 144,
                                        setup_handles + 160,  setup_handles + 176};
    expected.insert(expected.end(), passing.begin(), passing.end());
    EXPECT_EQ(freed, expected);
    ASSERT_GE(seen.size(), 2u);
    // The links are released while the word still reads 4 from the previous set-up; the sound
    // nodes are released after it has gone back to 0.
    EXPECT_EQ(seen[0], "release links 4 " + std::to_string(setup_world));
    EXPECT_EQ(seen[1], "release sound nodes 0 " + std::to_string(0x80600000u));
}

TEST_F(SceneSetupTest, HandlesOfEntriesALaterSceneLacksAreFreedOnce) {
    set_up_scene(0);  // 13 entries
    put_u32(setup_directory, 9);  // then scenes without entries 11 and 12
    set_up_scene(1);
    freed.clear();
    set_up_scene(0);
    const auto counted = [](std::uint32_t word) { return 0x80428000 + ((setup_world + word) & 0xFFF); };
    // The third set-up frees only what the 9-entry scene held: no entry-12 block, no entry-11
    // handle and no null handle.
    for (std::uint32_t not_held : {counted(0x90), setup_handles + 176, 0u}) {
        EXPECT_EQ(std::count(freed.begin(), freed.end(), not_held), 0) << std::hex << not_held;
    }
    // Entry 10 is outside the 9-entry directory, yet it is loaded each time and freed only once.
    EXPECT_EQ(std::count(freed.begin(), freed.end(), setup_handles + 160), 1);  // entry 10, loaded again
    EXPECT_EQ(u32_at(setup_world + 0x100), 0u);
    EXPECT_EQ(u32_at(setup_world + 0x1D404), 0u);  // no camera grid
}

TEST_F(SceneSetupTest, FirstVisitShowsTheAreaBannerAndSelectsItsEntryOnce) {
    constexpr std::uint32_t r = 0x80610000;
    constexpr std::uint32_t e = 0x80620000;
    // Returning 0 here, where the fixture returns 1, opens the banner path.
    fake(game::current_rec_field38, [](std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] = 0; });
    fake(game::table_word_at, [](std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] = r; });
    fake(game::table28_entry, [](std::uint8_t*, MipsContext* ctx) {
        EXPECT_EQ(vexo::arg_u32(ctx, 0), 3u);  // code of 3000
        ctx->gpr[2] = e;
    });
    // Returning the argument plus 1 shows in the posted message that the pointer went through this
    // routine: e + 4 holds 0x80650000 and arrives as 0x80650001.
    fake(game::ptr_or_default, [](std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] = vexo::arg_u32(ctx, 0) + 1; });
    std::vector<std::uint32_t> selected;
    fake(game::current_rec_select_if_enabled, [&](std::uint8_t*, MipsContext* ctx) { selected.push_back(vexo::arg_u32(ctx, 0)); });
    std::vector<std::vector<std::uint32_t>> posted;
    fake(game::hud_msg_post_keyed, [&](std::uint8_t* rd, MipsContext* ctx) {
        posted.push_back({vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3),
                          vexo::stack_arg_u32(rd, ctx, 0)});
    });
    put_u32(r + 0x6D8, 0x80630000);  // its slot record: byte +8 is not 2, so word e + 8 counts
    put_u32(r + 0x6DC, 0x80640000);
    put_u32(e + 4, 0x80650000);
    put_u32(e + 8, 1);
    put_u32(e + 0xC, 0);
    // The first float is copied to 0x801660CC on a first visit only; the second becomes the
    // message's stack argument, and 2.5f is 0x40200000 as a single-precision bit pattern.
    put_f32(0x800FADA0, 4.0f);
    put_f32(0x800FADA4, 2.5f);
    put_u32(setup_world + 0x1CE60, 3000);

    // On both visits the banner is posted, but only the first sets the float and selects entry 3,
    // because the first marks bit 3 of the byte at r + 0x6E2.
    for (int visit = 0; visit < 2; ++visit) {
        put_u32(setup_world + 0x1CE48, 1);
        put_f32(0x801660CC, 0.0f);
        set_up_scene(0);
        EXPECT_EQ(f32_at(0x801660CC), visit == 0 ? 4.0f : 0.0f) << visit;
    }
    EXPECT_EQ(u8_at(r + 0x6E2), 1u << 3);
    EXPECT_EQ(selected, std::vector<std::uint32_t>{3});
    const std::vector<std::uint32_t> message{0x801647C0, 0x80640000, 0x80650001, 0, 0x40200000};
    EXPECT_EQ(posted, (std::vector<std::vector<std::uint32_t>>{message, message}));

    put_u32(0x80630000 + 8, 0x02000000);  // slot byte 2: word e + 0xC (0) counts, no selection
    // Clearing the visited bit makes this a first visit again, yet with the slot byte at 2 the
    // selection is skipped while the banner is still posted.
    put_u8(r + 0x6E2, 0);
    put_u32(setup_world + 0x1CE48, 1);
    set_up_scene(0);
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(posted.size(), 3u);
    set_up_scene(0, false);  // not entered through a found entry: no banner
    EXPECT_EQ(posted.size(), 3u);
}

// One large record with one path record; both created calls land at 0x368 steps from the large
// record, the same stride as the objects.
TEST_F(SceneSetupTest, LargeRecordsAreCreatedAndTheirPathRecordsSetUp) {
    constexpr std::uint32_t large = 0x80600000;
    constexpr std::uint32_t objb = 0x80680000;
    put_u32(0x801647A4, large);
    put_u32(large + 0x146C, 1);
    put_u32(large + 0x1470, objb);
    put_u32(0x801659C0, 2);
    put_u32(setup_world + 0x1CE60, 4000);
    std::vector<std::uint32_t> path_records;
    fake(game::objb_record_init, [&](std::uint8_t*, MipsContext* ctx) { path_records.push_back(vexo::arg_u32(ctx, 0)); });
    fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* ctx) {
        // The nearest path node is looked up from the large record's +8 in the world's path data
        // at +0x1CF60, and the result is stored at +8 of the path record.
        EXPECT_EQ(vexo::arg_u32(ctx, 0), setup_world + 0x1CF60);
        EXPECT_EQ(vexo::arg_u32(ctx, 1), large + 8);
        ctx->gpr[2] = 0x806A0000;
    });
    object_types.clear();
    set_up_scene(0);
    EXPECT_EQ(path_records, std::vector<std::uint32_t>{objb});
    EXPECT_EQ(u32_at(objb + 8), 0x806A0000u);
    // The word at world+0x1CE60 (4000 here) is copied to +0xB14 of the large record.
    EXPECT_EQ(u32_at(large + 0xB14), 4000u);
    const std::string w = std::to_string(setup_world);
    EXPECT_EQ(seen, (std::vector<std::string>{"attach links 2 " + w, "created 3 " + std::to_string(large),
                                              "created 3 " + std::to_string(large + 0x368),
                                              "cameras 4 " + std::to_string(0x801647C0u), "water 4 " + w}));
}

TEST_F(SceneSetupTest, NameIsKeptWholeAndAfterItsHash) {
    const struct {
        const char* name;
        const char* display;
    } cases[] = {{"castle#keep", "keep"}, {"courtyard", "courtyard"}, {"a#b#c", "b#c"}};
    for (const auto& c : cases) {
        set_name(c.name);
        set_up_scene(0);
        EXPECT_EQ(text_at(setup_world + 0x1CC7C), c.name);
        EXPECT_EQ(text_at(setup_world + 0x1CCBC), c.display);
    }
}

TEST_F(SceneSetupTest, MatrixPoolHoldsMoreMatricesOutsideTheSinglePlayerGame) {
    // Mode 0 gets 800 matrices and modes 1 and 3 get 1312, at 64 bytes each, e.g. 800 * 64 = 51200
    // bytes.
    for (const auto& [mode, matrices] : {std::pair<std::uint32_t, std::uint32_t>{0, 800}, {1, 1312}, {3, 1312}}) {
        alloc_bytes.clear();
        matrix_counts.clear();
        put_u32(0x801659C0, mode);
        set_up_scene(0);
        EXPECT_EQ(alloc_bytes, std::vector<std::uint32_t>{matrices * 64}) << mode;
        EXPECT_EQ(matrix_counts, std::vector<std::uint32_t>{matrices}) << mode;
        EXPECT_EQ(u32_at(setup_world + 0xE8), setup_matrix_handle);
    }
}

TEST_F(SceneSetupTest, OnlyTheFirstSixteenKind13ObjectsAreListed) {
    // Twenty kind-13 objects with index 2 of kind 2: the list at +0x1D0BC skips index 2, so slot 2
    // holds object 3 and slot 15 holds object 16, and the count stops at 16.
    object_types.assign(20, setup_kind13_type);
    object_types[2] = setup_other_type;
    set_up_scene(0);
    EXPECT_EQ(u32_at(setup_world + 0x1D0FC), 16u);
    EXPECT_EQ(u32_at(setup_world + 0x1D0BC), setup_objects);
    EXPECT_EQ(u32_at(setup_world + 0x1D0BC + 4 * 2), setup_objects + 872 * 3);
    EXPECT_EQ(u32_at(setup_world + 0x1D0BC + 4 * 15), setup_objects + 872 * 16);
}

TEST_F(SceneSetupTest, IndexBeyondTheScenesTakesTheLastAndIsNotFound) {
    // With only two scenes, index 7 falls back to the last one and clears the word at +0x1CE48,
    // while an index in range leaves it as it was.
    put_u32(setup_world + 0x1CE48, 5);
    set_up_scene(7);
    EXPECT_EQ(u32_at(setup_world + 0x1CE38), 1u);
    EXPECT_EQ(u32_at(setup_world + 0x1CE48), 0u);
    put_u32(setup_world + 0x1CE48, 5);
    set_up_scene(0);
    EXPECT_EQ(u32_at(setup_world + 0x1CE48), 5u);
}

TEST_F(SceneSetupTest, Entry9NodesAreListedInOrder) {
    entry9_count = 3;
    set_up_scene(0);
    // Three nodes of 80 bytes make a 240-byte array, set up in order with each node's index.
    EXPECT_EQ(node_bytes, std::vector<std::uint32_t>{240});
    EXPECT_EQ(nodes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                         {setup_node_array, 0}, {setup_node_array + 80, 1}, {setup_node_array + 160, 2}}));
    // The nodes form a list in the world: head at +0x1CF84, tail at +0x1CF88 (the third node, 160
    // bytes in) and count at +0x1CF94.
    EXPECT_EQ(u32_at(setup_world + 0x1CF84), setup_node_array);        // head
    EXPECT_EQ(u32_at(setup_world + 0x1CF88), setup_node_array + 160);  // tail
    EXPECT_EQ(u32_at(setup_world + 0x1CF94), 3u);

    // The next set-up takes them out again and frees the array.
    freed.clear();
    entry9_count = 0;
    set_up_scene(0);
    EXPECT_EQ(u32_at(setup_world + 0x1CF84), 0u);
    EXPECT_NE(std::find(freed.begin(), freed.end(), setup_node_array), freed.end());
}

// The set-up ends the process when an allocation returns 0, so each case runs in a child process,
// and its exit status and stderr are checked.
TEST_F(SceneSetupTest, ExhaustedHeapEndsWithAMessageNamingIt) {
    const struct {
        bool matrices;
        const char* what;
    } cases[] = {{true, "no room for the matrix pool (800 matrices, 51200 bytes)"},
                 {false, "no room for the path nodes (4 nodes, 320 bytes)"}};
    for (const auto& c : cases) {
        matrix_heap_exhausted = c.matrices;
        // Only one heap fails per case; with 4 path nodes the node case asks for 4 * 80 = 320
        // bytes.
        node_heap_exhausted = !c.matrices;
        entry9_count = 4;
        const testkit::ChildResult result = testkit::run_in_child([&] { set_up_scene(0); });
        EXPECT_TRUE(result.exited) << c.what;
        EXPECT_EQ(result.exit_status, 1) << c.what;
        EXPECT_NE(result.err.find("the game heap is exhausted"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.what), std::string::npos) << result.err;
    }
}

}  // namespace
