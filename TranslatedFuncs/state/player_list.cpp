// The player list: one heap block of large records, a free and an active list, and the
// slots that map the contestant records to their large record; binding a record to its
// contestant and controller, its place in the split screen, and the passes over the active
// records.

#include <cstdint>

#include "../core/controller_records.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "match_records.hpp"
#include "player_list.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ps = player_slot;
using abi::call;

// block_kind and records_tag go to mem_alloc_block with the block of large records.
constexpr std::uint32_t block_kind = 35;
constexpr std::uint32_t records_tag = 0x800FE0A4;
// Cartridge floats for the record's node check time: bound in the one-player game, in a
// match, or alone.
constexpr std::uint32_t node_time_one_player = 0x800FE0B0;
constexpr std::uint32_t node_time_match = 0x800FE0AC;
constexpr std::uint32_t node_time_alone = 0x800FE134;

// Active-list walks start here and stop at a zero next link.
std::uint32_t active_head(const std::uint8_t* rdram, std::uint32_t list) {
    return vexo::load_u32(rdram, list + bigrec::holder_list_head);
}

std::uint32_t next(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u32(rdram, record + bigrec::next_player);
}

// Both lists are set up with the same prev/next link fields of the large record. This is why
// activate takes a record off the free list before pushing it onto the active one.
void empty_lists(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    call(rdram, ctx, list_init, {list + bigrec::holder_free_list, bigrec::prev_player, bigrec::next_player});
    call(rdram, ctx, list_init, {list + bigrec::holder_list_head, bigrec::prev_player, bigrec::next_player});
}

// Binds the large record r to the contestant record p. The contestant's computer byte picks the
// input: nonzero uses the single computer controller record, zero uses the controller record of
// the contestant's port. The node check time is the float read from the given address.
void bind(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t p, std::uint32_t node_time) {
    vexo::store_u32(rdram, r + bigrec::view_mode, 0);
    const std::uint8_t computer = vexo::load_u8(rdram, p + ps::computer);
    vexo::store_u32(rdram, r + bigrec::ai_driven, computer);
    vexo::store_u8(rdram, r + bigrec::byte_6e1, 0);
    // The port byte is sign-extended: 0xFF stores player_index as -1, and 2 selects
    // controller::records + 2 * controller::size.
    const auto port = static_cast<std::int8_t>(vexo::load_u8(rdram, p + ps::control_entry));
    vexo::store_u32(rdram, r + bigrec::player_index, static_cast<std::uint32_t>(static_cast<std::int32_t>(port)));
    const std::uint32_t input =
        computer != 0
            ? controller::computer_record
            : controller::records + controller::size * static_cast<std::uint32_t>(static_cast<std::int32_t>(port));
    call(rdram, ctx, rec_init_clear, {r + bigrec::input, input});
    vexo::store_u32(rdram, r + bigrec::sel, p);
    vexo::store_u8(rdram, r + bigrec::held_variant, 0);
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u32(rdram, r + bigrec::sound_nodes + 4 * i, 0);
    vexo::store_u32(rdram, r + bigrec::area_code, 0);
    vexo::store_u32(rdram, r + bigrec::word_fc0, 0);
    vexo::store_u32(rdram, r + bigrec::word_fc4, 0);
    vexo::store_u32(rdram, r + bigrec::self, r);
    // A block is allocated for every bound record, human or computer. If allocation fails,
    // heap_exhausted is called. plist_build frees these blocks for the records on the active list.
    const std::uint32_t block = call(rdram, ctx, mem_alloc, {bigrec::ai_block_size});
    if (block == 0) heap_exhausted("bigrec_bind", "computer-player block", 1, "block", bigrec::ai_block_size);
    vexo::store_u32(rdram, r + bigrec::ai, block);
    call(rdram, ctx, objb_record_attach, {block, r});
    vexo::store_u32(rdram, r + bigrec::word_13a8, 0);
    call(rdram, ctx, bigrec_reset_fields, {r});
    vexo::store_u32(rdram, r + bigrec::link_flag, 0);
    vexo::store_u16(rdram, r + bigrec::capped_value, 0);
    vexo::store_u32(rdram, r + bigrec::no_hit_time, 0);
    vexo::store_u32(rdram, r + bigrec::target_object, 0);
    vexo::store_u32(rdram, r + bigrec::slope_drop, 0);
    vexo::store_u32(rdram, r + bigrec::vertical_hit_value, 0);
    vexo::store_f32(rdram, r + bigrec::node_check_time, vexo::load_f32(rdram, node_time));
    // Every pending id byte is set to 0xFF.
    for (std::uint32_t i = 0; i < bigrec::pending_id_count; ++i)
        vexo::store_u8(rdram, r + bigrec::pending_ids + i, 0xFF);
}

// The split-screen place of a contestant that may be controlled, with `placed` such players
// placed before it: two share the screen in places 2 and 3, three or four take the quarters
// 4..7 by their record, any other number the whole screen.
std::uint32_t screen_place(std::uint32_t k, std::uint32_t humans, std::uint32_t placed) {
    // With two humans, the first placed gets 2 and the second 3. With three or four, the place
    // follows the slot number, so slot 1 gives 4 and slot 4 gives 7, however many were placed
    // before.
    if (humans == 2) return 2 + placed;
    if (humans == 3 || humans == 4) return 3 + k;
    return 1;
}

// Moves the record from the free list to the front of the active list.
void activate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list, std::uint32_t r) {
    call(rdram, ctx, list_remove, {list + bigrec::holder_free_list, r});
    call(rdram, ctx, list_push_front, {list + bigrec::holder_list_head, r});
}

// Slots 1 to ps::count are filled here; slot 0 of the by-player table is used only by the
// one-player record. Each activate takes the head off the free list, so the next pass reads the
// next free record. Because records are pushed to the front, the active list ends up in reverse
// slot order.
void bind_match_contestants(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list) {
    call(rdram, ctx, rec264_apply_pending_all, {});
    std::uint32_t placed = 0;
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        const std::uint32_t p = ps::record(k);
        if (vexo::load_u8(rdram, p + ps::active) == 0) continue;
        // More active contestants than records: the rest stay without one.
        const std::uint32_t r = vexo::load_u32(rdram, list + bigrec::holder_free_list);
        if (r == 0) break;
        vexo::store_u32(rdram, list + bigrec::holder_by_player + 4 * k, r);
        bind(rdram, ctx, r, p, node_time_match);
        call(rdram, ctx, bigrec_player_init, {r});
        std::uint32_t place = 0;
        if (vexo::load_u8(rdram, p + ps::may_be_controlled) != 0) {
            // The human count is asked for again for each contestant that may be controlled.
            // Contestants that may not be controlled keep place 0.
            place = screen_place(k, call(rdram, ctx, rec264_count_b21, {}), placed);
            ++placed;
        }
        vexo::store_u32(rdram, r + bigrec::screen_place, place);
        activate(rdram, ctx, list, r);
    }
}

}  // namespace

// Mode 0 or 3 gives 1, and mode 6 gives the match item count plus one. Any other mode gives -1,
// which bigrec_reset_for_restart stores as 0xFFFF in the 16-bit lives field.
std::int32_t restart_value(const std::uint8_t* rdram) {
    const std::uint32_t mode = vexo::load_u32(rdram, game_state::state_mode);
    if (mode == 0 || mode == 3) return 1;
    if (mode == 6) return vexo::load_s32(rdram, match_rec::at(match_rec::item_count)) + 1;
    return -1;
}

// a0 player list.
GAME_FUNCTION(plist_clear) {
    // Nothing is freed: the holder is zeroed and its two lists are set up empty.
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, memset, {list, 0, bigrec::holder_size});
    empty_lists(rdram, ctx, list);
    for (std::uint32_t field : {bigrec::holder_handle, bigrec::holder_array, bigrec::holder_count,
                                bigrec::holder_word_48, bigrec::holder_word_4c})
        vexo::store_u32(rdram, list + field, 0);
}

// a0 player list, a1 number of large records; 0 leaves the list empty.
GAME_FUNCTION(plist_build) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    // The blocks of the active records are freed while the active list can still be walked, before
    // empty_lists drops the links. Only then is the records block freed.
    call(rdram, ctx, input_rumble_req_a, {0});
    call(rdram, ctx, mem_purge_all, {});
    for (std::uint32_t r = active_head(rdram, list); r != 0; r = next(rdram, r)) {
        const std::uint32_t block = vexo::load_u32(rdram, r + bigrec::ai);
        if (block != 0) call(rdram, ctx, mem_free, {block});
        vexo::store_u32(rdram, r + bigrec::ai, 0);
    }
    const std::uint32_t handle = vexo::load_u32(rdram, list + bigrec::holder_handle);
    if (handle != 0) {
        call(rdram, ctx, mem_free_block, {handle});
        vexo::store_u32(rdram, list + bigrec::holder_handle, 0);
        vexo::store_u32(rdram, list + bigrec::holder_array, 0);
        vexo::store_u32(rdram, list + bigrec::holder_count, 0);
    }
    empty_lists(rdram, ctx, list);
    if (n == 0) return;

    vexo::store_u32(rdram, list + bigrec::holder_count, n);
    // The size is formed in 64 bits, so a product above 32 bits becomes a failed allocation and
    // heap_exhausted instead of a wrapped small size.
    const std::uint64_t bytes = static_cast<std::uint64_t>(n) * bigrec::size;
    const std::uint32_t block =
        bytes > 0xFFFFFFFFu
            ? 0
            : call(rdram, ctx, mem_alloc_block, {static_cast<std::uint32_t>(bytes), block_kind, records_tag});
    if (block == 0) heap_exhausted("plist_build", "large records", n, "records", static_cast<std::uint32_t>(bytes));
    // The allocation returns a handle whose first word is the address of the records array.
    const std::uint32_t first = vexo::load_u32(rdram, block);
    vexo::store_u32(rdram, list + bigrec::holder_handle, block);
    vexo::store_u32(rdram, list + bigrec::holder_array, first);
    call(rdram, ctx, memset, {first, 0, static_cast<std::uint32_t>(bytes)});
    // Records go onto the free list in array order, so record 0 is the first one taken.
    for (std::uint32_t i = 0; i < n; ++i)
        call(rdram, ctx, list_push_back, {list + bigrec::holder_free_list, first + bigrec::size * i});
    for (std::uint32_t k = 0; k < bigrec::holder_slots; ++k)
        vexo::store_u32(rdram, list + bigrec::holder_by_player + 4 * k, 0);

    // In mode 0, record 0 is bound to the profile contestant, put in slot 0 with screen place 1,
    // and made active.
    if (vexo::load_u32(rdram, game_state::state_mode) == 0) {
        vexo::store_u32(rdram, list + bigrec::holder_by_player, first);
        bind(rdram, ctx, first, ps::profile, node_time_one_player);
        call(rdram, ctx, bigrec_player_init, {first});
        vexo::store_u32(rdram, first + bigrec::screen_place, 1);
        activate(rdram, ctx, list, first);
    } else {
        bind_match_contestants(rdram, ctx, list);
    }
    call(rdram, ctx, util_empty_c, {});
}

// a0 large record, a1 contestant record.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(bigrec_bind) {
    // This entry binds with the node time used outside the list build.
    bind(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), node_time_alone);
}

// a0 player list: each active record's level refresh, scene cell and view.
GAME_FUNCTION(bigrec_list_refresh) {
    // The cell from scene_helper_a goes into both the companion and own floor fields. The view
    // pass runs only for a record that has a view, and entries are spawned only in mode 0, for the
    // world's current area.
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    for (std::uint32_t r = active_head(rdram, list); r != 0; r = next(rdram, r)) {
        call(rdram, ctx, bigrec_level_refresh, {r});
        const std::uint32_t cell = call(rdram, ctx, scene_helper_a, {world::record, r + bigrec::pos, 0, 0});
        vexo::store_u32(rdram, r + bigrec::companion_floor_tri, cell);
        vexo::store_u32(rdram, r + bigrec::floor_tri, cell);
        call(rdram, ctx, view_frame_draw, {r, r});
        const std::uint32_t view = vexo::load_u32(rdram, r + bigrec::view);
        if (view != 0) call(rdram, ctx, current_rec_run_359, {view});
        if (vexo::load_u32(rdram, game_state::state_mode) == 0)
            call(rdram, ctx, bigrec_spawn_entries, {r, vexo::load_u32(rdram, world::record + world::current_area)});
    }
}

GAME_FUNCTION(bigrec_list_walk_a) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    for (std::uint32_t r = active_head(rdram, list); r != 0; r = next(rdram, r))
        call(rdram, ctx, bigrec_kinds_init, {r});
}

GAME_FUNCTION(bigrec_list_walk_b) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    for (std::uint32_t r = active_head(rdram, list); r != 0; r = next(rdram, r))
        call(rdram, ctx, bigrec_kinds_reset, {r});
}

// a0 large record: its first two sound-list nodes dropped.
GAME_FUNCTION(rec_release_snd_nodes) {
    // Only the first two of the three sound nodes are removed from the sound list and zeroed; the
    // third is left as it is.
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t field = r + bigrec::sound_nodes + 4 * i;
        call(rdram, ctx, snd_list_remove, {call(rdram, ctx, snd_state_addr, {}), vexo::load_u32(rdram, field)});
        vexo::store_u32(rdram, field, 0);
    }
}

// a0 large record: reset for a restart of the player.
GAME_FUNCTION(bigrec_reset_for_restart) {
    // restart_value is truncated to 16 bits for lives. The third argument to bigrec_state_reset is
    // 2 when the global record count is above 1, otherwise 0.
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    vexo::store_u16(rdram, r + bigrec::lives, static_cast<std::uint16_t>(restart_value(rdram)));
    vexo::store_u32(rdram, r + bigrec::word_13a8, 0);
    call(rdram, ctx, bigrec_state_init, {r});
    const std::uint32_t shared = vexo::load_s32(rdram, bigrec::count) > 1 ? 2 : 0;
    call(rdram, ctx, bigrec_state_reset, {r, vexo::load_u32(rdram, r + bigrec::area_code), shared, 1, 0});
}

}  // namespace game
