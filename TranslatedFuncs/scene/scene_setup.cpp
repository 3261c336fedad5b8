// Loading one scene of the current level into the world record: the previous scene's
// resources are released, the pools rebuilt, the scene's directory entries loaded, the
// objects created and set up, and the load state taken from 0 to 4.


#include "../player/computer_player_record.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "../world/large_records.hpp"
#include "../world/play_modes.hpp"
#include "game/functions.hpp"
#include "scene_setup_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace w = scene_setup_words;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Globals.
constexpr std::uint32_t water_move_frames = 0x80104F78;
constexpr std::uint32_t word_80104df0 = 0x80104DF0;
constexpr std::uint32_t frame_counter = 0x80104E70;
constexpr std::uint32_t word_80114974 = 0x80114974;
constexpr std::uint32_t request_mode = 0x80128054;
constexpr std::uint32_t request_mode_scene = 8;
constexpr std::uint32_t noise_word = 0x80103A40;
constexpr std::uint32_t banner_block = 0x801660F4;
constexpr std::uint32_t overlay_hold = 0x801660CC;
constexpr std::uint32_t camera_set = 0x801647C0;
constexpr std::uint32_t job_thread_record = 0x8012D150;
constexpr std::uint32_t draw3d_record = 0x8015B168;
constexpr std::uint32_t draw3d_aux = 0x8015B0A0;
constexpr std::uint32_t sound_list = 0x80138A80;
constexpr std::uint32_t sound_nodes = 0x80138AB0;
// objpool and list sizes: snd_list_init gets this many nodes at sound_nodes.
constexpr std::uint32_t sound_node_count = 15;
constexpr std::uint32_t stop_flags = 0x1000;

// Game data.
constexpr std::uint32_t lowest_height_start = 0x800FAD9C;
constexpr std::uint32_t overlay_hold_time = 0x800FADA0;
constexpr std::uint32_t banner_time = 0x800FADA4;

// Loader callbacks handed with the directory entries.
constexpr std::uint32_t geometry_loader = 0x00449DA0;
// Shared by entries 4, 9, 10, 11 and 6.
constexpr std::uint32_t default_loader = 0x00276250;
constexpr std::uint32_t entry7_loader = 0x00449AD4;
constexpr std::uint32_t paths_loader = 0x0044B8A4;
constexpr std::uint32_t objects_loader = 0x0044A180;

// 800 matrices of 64 bytes is 51200 bytes in single player; 1312 matrices is 83968 bytes in the
// other modes.
constexpr std::uint32_t matrices_single_player = 800;
constexpr std::uint32_t matrices_other_modes = 1312;
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::uint32_t matrix_heap_kind = 3;
constexpr std::uint32_t matrix_tag = 0x800FACCC;

// object_size equals held_object (872 is 0x368). A player record's held object therefore starts
// one object further on, at r + held_object.
constexpr std::uint32_t object_size = 872;
constexpr std::uint32_t held_object = 0x368;

// number is the directory index given to res_load_table_entry. handle is the world-record word
// that receives the returned handle. loader is the callback passed along with it, and tag is the
// last argument.
struct Entry {
    std::uint32_t number;
    std::uint32_t handle;
    std::uint32_t loader;
    std::uint32_t tag;
};
constexpr Entry geometry_entry{1, w::geometry_handle, geometry_loader, 0x800FACE4};
constexpr Entry cell_grid_entry{4, w::cell_grid_handle, default_loader, 0x800FACF0};
constexpr Entry entry7{7, w::entry7_handle, entry7_loader, 0x800FAD28};
constexpr Entry paths_entry{2, w::paths_handle, paths_loader, 0x800FAD30};
// The header entry is loaded with no loader callback.
constexpr Entry header_entry{0, w::header_handle, 0, 0x800FAD3C};
constexpr Entry entry9{9, w::entry9_handle, default_loader, 0x800FAD48};
constexpr Entry entry10{10, w::entry10_handle, default_loader, 0x800FAD58};
constexpr Entry entry11{11, w::entry11_handle, default_loader, 0x800FAD68};
constexpr Entry entry6{6, w::entry6_handle, default_loader, 0x800FAD7C};
constexpr Entry objects_entry{3, w::objects_handle, objects_loader, 0x800FAD88};
constexpr std::uint32_t directory_tag = 0x800FACD8;
constexpr std::uint32_t entry5_tag = 0x800FACFC;
constexpr std::uint32_t entry12_tag = 0x800FAD10;
constexpr std::uint32_t camera_grid_tag = 0x800FAD1C;
constexpr std::uint32_t camera_grid_words = 6;

// Released in this order.
constexpr std::uint32_t released_handles[] = {w::entry12_handle, w::directory_handle, w::geometry_handle,
                                              w::cell_grid_handle, w::entry5_handle, w::header_handle,
                                              w::objects_handle, w::entry7_handle, w::paths_handle,
                                              w::entry6_handle, w::matrix_pool_handle, w::entry9_handle,
                                              w::entry10_handle, w::entry11_handle};

// Holds the memory base, context and world record address. scene_setup calls its stages in a fixed
// order, and each stage reads the world words that earlier stages wrote.
class SceneSetup {
public:
    SceneSetup(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world) : rdram_(rdram), ctx_(ctx), w_(world) {}

    std::uint32_t call(MipsFunction f, std::initializer_list<std::uint32_t> args) { return abi::call(rdram_, ctx_, f, args); }
    std::uint32_t word(std::uint32_t offset) const { return load_u32(rdram_, w_ + offset); }
    void set(std::uint32_t offset, std::uint32_t value) { store_u32(rdram_, w_ + offset, value); }
    bool single_player() const { return load_u32(rdram_, play_mode::multiplayer) == 0; }
    // current_scene holds -1 only until settle_index first writes a scene index.
    bool scene_loaded() const { return load_s32(rdram_, w_ + w::current_scene) != w::no_scene; }

    void show_banner(bool found);
    void release_previous();
    void rebuild_pools();
    std::int32_t settle_index(std::int32_t n, bool& found);
    void names(std::int32_t n);
    void matrix_pool();
    void load_directory(std::int32_t n);
    void create_objects();

private:
    std::uint32_t load(const Entry& e);
    void load_camera_grid();
    void build_entry9_nodes();
    template <typename Each>
    void each_object(Each each);

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t w_;
};

// Any of the four gates ends the step. v is derived from the world's code, and zero means no
// banner. Of the seen bit below, v of 3 gives 0x08 in the byte at r + 0x6E2.
void SceneSetup::show_banner(bool found) {
    if (call(current_rec_field38, {}) != 0 || load_u32(rdram_, banner_block) != 0 || !found ||
        word(w::banner_pending) == 0)
        return;
    const std::uint32_t v = call(util_code_from_thousand, {word(w::world_code)});
    if (v == 0) return;
    const std::uint32_t r = call(table_word_at, {0});
    const std::uint32_t e = call(table28_entry, {v});
    if (r == 0 || e == 0) return;
    // The selector byte decides whether the entry's word at +0xC or at +0x8 is the count tested
    // below.
    const bool second = vexo::load_u8(rdram_, load_u32(rdram_, r + bigrec::sel) + 8) == 2;
    const auto shown = static_cast<std::int32_t>(load_u32(rdram_, e + (second ? 0xC : 0x8)));
    const std::uint32_t seen_byte = r + 0x6E2;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (v & 31));
    // Selection and the overlay hold happen only the first time a code is met with a positive
    // count; the set bit makes later loads of the same code skip them.
    if (shown >= 1 && (vexo::load_u8(rdram_, seen_byte) & bit) == 0) {
        vexo::store_u8(rdram_, seen_byte, vexo::load_u8(rdram_, seen_byte) | bit);
        call(current_rec_select_if_enabled, {v});
        store_u32(rdram_, overlay_hold, load_u32(rdram_, overlay_hold_time));
    }
    // The message is posted on every call that got past the r and e checks, whether or not the
    // code had been seen.
    call(hud_msg_post_keyed, {camera_set, load_u32(rdram_, r + bigrec::view),
                              call(ptr_or_default, {load_u32(rdram_, e + 4)}), 0, load_u32(rdram_, banner_time)});
}

void SceneSetup::release_previous() {
    // Player sound nodes are released before the sound lists and requests are stopped.
    if (const std::uint32_t player = call(obj_get_34, {bigrec::holder}); player != 0) {
        call(rec_release_snd_nodes, {player});
    }
    call(snd_list_stop_all, {call(snd_state_addr, {})});
    call(snd_req_detach_all, {});
    call(snd_req_stop_flags, {stop_flags});
    // A handle is freed once and only when set: an entry the last scene did not load keeps
    // no handle of an earlier scene.
    for (std::uint32_t handle : released_handles) {
        if (word(handle) == 0) continue;
        call(mem_free_block, {word(handle)});
        set(handle, 0);
    }
    call(scene_extra_release, {w_});
    const std::uint32_t nodes = word(w::entry9_nodes);
    // next is read before list_remove because removal may rewrite the node's links. The head node
    // read from the list header is passed to mem_free once the list is empty.
    for (std::uint32_t node = nodes; node != 0;) {
        const std::uint32_t next = load_u32(rdram_, node + w::entry9_node_next);
        call(list_remove, {w_ + w::entry9_nodes, node});
        node = next;
    }
    // An empty list leaves nodes zero, so nothing is freed.
    if (nodes != 0) call(mem_free, {nodes});
}

void SceneSetup::rebuild_pools() {
    // The counter block holds a count at +0. Each entry's word at +8 is copied into its word at
    // +4.
    const std::uint32_t counters = word(w::counter_block);
    const std::int32_t count = load_s32(rdram_, counters);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = call(chunk_ptr, {counters, static_cast<std::uint32_t>(i)});
        store_u32(rdram_, entry + 4, load_u32(rdram_, entry + 8));
    }
    store_u32(rdram_, frame_counter, 0);
    store_u32(rdram_, request_mode, request_mode_scene);
    call(scene_lists_clear, {w_});
    // effect_definitions holds a handle, so its first word is the data address passed on.
    call(scene_fx_pool_init, {w_ + w::effect_system, load_u32(rdram_, word(w::effect_definitions))});
    call(scene_chain_init, {w_ + w::placed_pool});
    call(scene_pool888_init, {w_ + w::object_pool});
    call(scene_lists_init, {draw3d_record});
    call(s0_entries_reset, {});
    call(scene_node32_init, {w_ + w::timer_nodes});
    call(snd_list_init, {sound_list, sound_nodes, sound_node_count});
    call(s1_rec_clear_98, {draw3d_aux});
}

// With a table of 5 scenes, n of 7 becomes 4 and found turns false, which clears banner_pending. n
// equal to the count is clamped too. A negative n is not changed, and an empty table gives -1, the
// no_scene value.
std::int32_t SceneSetup::settle_index(std::int32_t n, bool& found) {
    const std::int32_t count = load_s32(rdram_, word(w::scene_table));
    if (n >= count) {
        n = count - 1;
        found = false;
    }
    set(w::current_scene, static_cast<std::uint32_t>(n));
    if (!found) set(w::banner_pending, 0);
    return n;
}

void SceneSetup::names(std::int32_t n) {
    const std::uint32_t stored = w_ + w::stored_name;
    // At most 63 characters go into the 64-byte buffer. The display name is the text after the
    // first '#' or, without one, the whole name: "AB#Cave" shows as "Cave".
    call(scene_name_get, {w_, static_cast<std::uint32_t>(n), stored, 63, 1});
    const std::uint32_t hash = call(strchr, {stored, '#'});
    call(strcpy, {w_ + w::display_name, hash != 0 ? hash + 1 : stored});
    const std::uint32_t entry = call(s1_table16_lookup, {word(w::world_code)});
    set(w::near_box, entry != 0 && vexo::load_u8(rdram_, entry + 1) != 0 ? 1 : 0);
}

// The views cannot be drawn without the matrix pool, so a heap without room for it ends the
// program with a message rather than following a null handle.
void SceneSetup::matrix_pool() {
    const std::uint32_t m = single_player() ? matrices_single_player : matrices_other_modes;
    // The heap is purged right before the allocation.
    call(mem_purge_all, {});
    const std::uint32_t handle = call(mem_alloc_block, {m * matrix_bytes, matrix_heap_kind, matrix_tag});
    if (handle == 0) {
        heap_exhausted("scene_setup", "matrix pool", m, "matrices", m * matrix_bytes);
    }
    set(w::matrix_pool_handle, handle);
    // The pool gets the data address the handle points to, and m as its capacity.
    call(scene_mtx_pool_init, {w_ + w::matrix_pool, load_u32(rdram_, handle), m});
}

// The returned handle is stored in the entry's handle word. The first word it points to is the
// loaded data address, which is returned.
std::uint32_t SceneSetup::load(const Entry& e) {
    const std::uint32_t handle =
        call(res_load_table_entry, {word(w::directory), e.number, word(w::scene_base), w_, e.loader, e.tag});
    set(e.handle, handle);
    return load_u32(rdram_, handle);
}

void SceneSetup::load_camera_grid() {
    const std::uint32_t address = call(chunk_ptr_rebased, {word(w::directory), word(w::scene_base), 12});
    set(w::entry12_address, address);
    set(w::entry12_handle, call(res_load_counted, {w_ + w::entry12_data, address, entry12_tag}));
    const std::uint32_t grid =
        call(res_load_table_entry, {word(w::entry12_data), 0, word(w::entry12_address), w_, 0, camera_grid_tag});
    const std::uint32_t data = load_u32(rdram_, grid);
    for (std::uint32_t i = 0; i < camera_grid_words; ++i) set(w::camera_grid + 4 * i, load_u32(rdram_, data + 4 * i));
    // The six words are copied into the world record before the grid's block is freed, so only the
    // copy remains.
    call(mem_free_block, {grid});
    set(w::camera_grid_on, (word(w::camera_grid + 16) != 0 || word(w::camera_grid + 20) != 0) ? 1 : 0);
}

// The entry-9 nodes are what the behaviours walk; a heap without room for them ends the
// program with a message rather than writing through a null address.
void SceneSetup::build_entry9_nodes() {
    // The list is set up before the count test, so with a count below 1 release_previous later
    // finds an empty list and frees nothing.
    call(list_init, {w_ + w::entry9_nodes, w::entry9_node_prev, w::entry9_node_next});
    const std::int32_t count = load_s32(rdram_, w_ + w::entry9_count);
    if (count < 1) return;
    // 25 nodes of 80 bytes need 2000 bytes. Each node gets its index from objb_entry_init and is
    // appended in allocation order.
    const std::uint32_t bytes = static_cast<std::uint32_t>(count) * w::entry9_node_size;
    const std::uint32_t nodes = call(mem_alloc, {bytes});
    if (nodes == 0) {
        heap_exhausted("scene_setup", "path nodes", static_cast<std::uint32_t>(count), "nodes", bytes);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t node = nodes + w::entry9_node_size * static_cast<std::uint32_t>(i);
        call(objb_entry_init, {node, static_cast<std::uint32_t>(i)});
        call(list_push_back, {w_ + w::entry9_nodes, node});
    }
}

// The scene's directory is found through entry n of the scene table, rebased against level_base.
// The directory's count then gates the optional entries: 13 or more loads the camera grid, 9 or
// more loads entries 9 and 10, and 12 or more loads entry 11. A 12-entry directory therefore loads
// 9, 10 and 11 with the grid off.
void SceneSetup::load_directory(std::int32_t n) {
    set(w::scene_base, call(chunk_ptr_rebased, {word(w::scene_table), word(w::level_base), static_cast<std::uint32_t>(n)}));
    set(w::directory_handle, call(res_load_counted, {w_ + w::directory, word(w::scene_base), directory_tag}));
    const std::int32_t entries = load_s32(rdram_, word(w::directory));

    set(w::geometry, load(geometry_entry));
    set(w::cell_grid, load(cell_grid_entry));
    // Entry 5 is loaded as a counted table at its rebased address rather than through load.
    const std::uint32_t entry5 = call(chunk_ptr_rebased, {word(w::directory), word(w::scene_base), 5});
    set(w::entry5_address, entry5);
    set(w::entry5_handle, call(res_load_counted, {w_ + w::entry5_data, entry5, entry5_tag}));
    if (entries >= 13) {
        load_camera_grid();
    } else {
        set(w::camera_grid_on, 0);
    }
    load(entry7);
    load(paths_entry);
    const std::uint32_t header = load(header_entry);
    set(w::scene_header, header);
    // world_light_setup runs after scene_header has been set.
    call(world_light_setup, {w_});
    // Takes bit 2 of the header's byte at +0x10: 0x04 gives 1, 0x03 gives 0.
    store_u32(rdram_, noise_word, (vexo::load_u8(rdram_, header + 0x10) >> 2) & 1);
    if (entries >= 9) {
        const std::uint32_t data9 = load(entry9);
        set(w::entry9_data, data9);
        set(w::entry9_count, load_u32(rdram_, data9 + 4));
        const std::uint32_t data10 = load(entry10);
        set(w::entry10_data, data10);
        set(w::entry10_count, load_u32(rdram_, data10 + 4));
        build_entry9_nodes();
    }
    if (entries >= 12) {
        const std::uint32_t data11 = load(entry11);
        set(w::entry11_data, data11);
        set(w::entry11_count, load_u32(rdram_, data11 + 4));
    }
    const std::uint32_t elements = load(entry6);
    set(w::elements, elements + 8);
    set(w::element_count, load_u32(rdram_, elements + 4));
    set(w::load_state, 1);
    set(w::object_array, 0);
    set(w::object_count, 0);
    load(objects_entry);
}

template <typename Each>
void SceneSetup::each_object(Each each) {
    // object_count and object_array are re-read on every pass, so objects added by a callback are
    // visited too. The walk starts at first_object.
    for (std::int32_t i = load_s32(rdram_, w_ + w::first_object); i < load_s32(rdram_, w_ + w::object_count); ++i) {
        each(word(w::object_array) + object_size * static_cast<std::uint32_t>(i));
    }
}

// The load state is 2 during placement activation and 3 from the created hooks on.
void SceneSetup::create_objects() {
    call(world_collect_kind13, {w_});
    call(world_collect_kind14, {w_});
    call(world_collect_1643, {w_});
    call(world_collect_52, {w_});
    if (!single_player()) {
        call(world_find_3031_3034, {w_});
        call(world_link_nodes, {w_});
        call(world_mark_special, {w_});
    }
    set(w::load_state, 2);
    call(world_placement_activate_all, {w_});
    set(w::load_state, 3);
    each_object([&](std::uint32_t obj) { call(obj_created_hook, {obj}); });

    // Each player record and its held object get the created hook. AI-driven records also get
    // their AI record initialised and its current node set to the entry-9 node nearest the
    // record's position. In modes other than single player the record also takes the world code as
    // its area code.
    for (std::uint32_t r = load_u32(rdram_, bigrec::list_head); r != 0; r = load_u32(rdram_, r + bigrec::next_player)) {
        call(obj_created_hook, {r});
        call(obj_created_hook, {r + held_object});
        if (load_u32(rdram_, r + bigrec::ai_driven) == 0) continue;
        const std::uint32_t ai = load_u32(rdram_, r + bigrec::ai);
        call(objb_record_init, {ai});
        if (!single_player()) store_u32(rdram_, r + bigrec::area_code, word(w::world_code));
        store_u32(rdram_, ai + objb::cur_node, call(path_nearest_node, {w_ + w::entry9_data, r + bigrec::pos}));
    }

    // Kind activation and the per-object updates come after every created hook has run.
    call(world_placement_activate_kinds, {w_});
    each_object([&](std::uint32_t obj) {
        call(obj_update_sub180, {obj});
        call(obj_update_frame, {obj});
    });
    if (single_player()) call(objb_graph_bind_items, {w_ + w::entry9_data});
    call(objb_graph_bind_users, {w_ + w::entry9_data});
}

}  // namespace

// a0 world record, a1 scene index, a2 non-zero when entered through a found world-index entry.
GAME_FUNCTION(scene_setup) {
    // The scene index arrives unsigned and is read as signed, so settle_index can compare it with
    // the table count.
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    bool found = vexo::arg_u32(ctx, 2) != 0;
    SceneSetup s(rdram, ctx, world);

    s.call(warp_slots_reset, {});
    s.set(w::lowest_switch_height, load_u32(rdram, lowest_height_start));
    // Placement links are released only when an earlier scene set current_scene.
    if (s.scene_loaded()) s.call(world_placement_release_links, {world});
    s.set(w::pulse, 0);
    s.set(w::word_1d420, 0);
    store_u32(rdram, water_move_frames, 0);
    store_u32(rdram, word_80104df0, 0);
    s.set(w::weather_mode, 0);
    // The banner sees found as passed in, before settle_index can clear it.
    s.show_banner(found);

    s.call(scene_lists_end_frame, {world});
    // The load state drops to 0 before jobs are drained and memory purged, and reaches 4 only
    // after the objects exist.
    s.set(w::load_state, 0);
    s.call(job_drain, {job_thread_record});
    s.call(mem_purge_all, {});
    // Release is skipped on the first load, when current_scene is still -1. The heap is purged
    // both before and after it.
    if (s.scene_loaded()) s.release_previous();
    s.call(mem_purge_all, {});
    s.rebuild_pools();

    // From here on, n is the clamped index used for the names, the directory and current_scene.
    n = s.settle_index(n, found);
    s.names(n);
    s.matrix_pool();
    s.load_directory(n);
    s.create_objects();

    s.set(w::load_state, 4);
    store_u32(rdram, word_80114974, 0);
    s.call(viewset_init_subpools, {camera_set});
    s.call(bigrec_list_refresh, {bigrec::holder});
    s.call(view_cameras_update, {camera_set});
    s.set(w::weather_source, 0);
    s.call(view_reset_records, {});
    s.call(view_water_setup, {world});
    // Models are marked only in single player.
    if (s.single_player()) s.call(scene_models_mark_taken, {world});
}

}  // namespace game
