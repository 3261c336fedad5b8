// A large record's state for a new game, a restart or a new life, a level entry, a spawn at
// a placement record, a character and an equipment value, and from a stored snapshot.

#include <array>
#include <bit>
#include <cstdint>

#include "../scene/camera_set_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/sequence_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "player_list.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ps = player_slot;
using abi::call;

// The mode id in which bigrec_set_character may look up selection_roster instead of the roster id
// it was given; it does so when the contestant's pending_retype byte is also set.
constexpr std::uint32_t mode_selection = 5;
constexpr std::uint32_t selection_roster = 0x12;  // the roster record mode 5 shows
// In the match modes, a contestant whose marker byte equals this id gets held_variant 4; any other
// marker gets 0.
constexpr std::uint32_t marked_roster = 0x11;
constexpr std::uint32_t roster_key = 0x10;    // word of the roster record: its character's type key
constexpr std::uint32_t roster_model = 0x14;  // word of the roster record: its model id
// The model passed to scene_helper_b in the one-player game (state_mode 0), where no roster record
// is read for the model.
constexpr std::uint32_t one_player_model = 0x66;
constexpr std::uint32_t kind_character = 11;
// All ones: the wildcard handed to lookups such as scene_find_entry7c and snd_req_stream_start,
// and also the -1 written into id words that hold nothing.
constexpr std::uint32_t any = 0xFFFFFFFF;
constexpr std::int32_t none = -1;

// Globals.
constexpr std::uint32_t level_value = 0x8015AAD0;      // s32, the current level's value
// slot_of_kind reads entry j at kind_slot_table + 4*j. bigrec_player_init uses an entry only when
// the word it points to equals j itself.
constexpr std::uint32_t kind_slot_table = 0x8010BAC8;  // 27 pointers to a slot number each
// take_snapshot prefers this pointer to the built-in snapshot. bigrec_apply_snapshot frees it with
// mem_free and zeroes the pointer once the snapshot has been applied.
constexpr std::uint32_t stored_snapshot = 0x8010A290;  // pointer, 0 none
constexpr std::uint32_t builtin_snapshot = 0x801713B0;
// When non-zero and no snapshot is stored, take_snapshot copies from builtin_snapshot instead.
constexpr std::uint32_t request_builtin_snapshot = 0x8016610C;
// When non-zero, bigrec_apply_snapshot passes request_loadout_value to bigrec_set_loadout after
// the snapshot has been copied.
constexpr std::uint32_t request_loadout = 0x80166108;
constexpr std::uint32_t request_loadout_value = 0x80166100;
// When non-zero, bigrec_level_refresh runs apply_requested_progress, which sets it back to 0.
constexpr std::uint32_t request_progress = 0x801660FC;
constexpr std::uint32_t progress_port = 0x801027B4;  // s32, -1 none
constexpr std::uint32_t progress_restored = 0x80100400;
// raise_to_restore_floor picks its floor from this word: 2 and 3 choose lower floors, and any
// other value chooses the highest.
constexpr std::uint32_t difficulty = 0x801659CC;     // s32
constexpr std::uint32_t frame_counter = 0x80104E70;  // s32
// bigrec_state_init reads entry `lives` of this table. It does so only when lives is below
// life_sound_count and frame_counter has reached life_sound_min_frames.
constexpr std::uint32_t life_sounds = 0x8010A9A4;    // s16 per restart value
constexpr std::int32_t life_sound_min_frames = 11;
constexpr std::int32_t life_sound_count = 11;
// enter_level_value records no checkpoint while this is above 0.0. bigrec_state_init resets it to
// 0.0 and sets both checkpoint ids to -1.
constexpr std::uint32_t checkpoint_time = 0x8015B078;  // f32
constexpr std::uint32_t checkpoint_ids = 0x8015B07C;   // s32 x2, -1 none
constexpr std::uint32_t event_word = 0x8015AD28;
constexpr std::uint32_t event_bits = 0x8015AD24;
constexpr std::uint32_t spawn_entry_off = 0x8015AD20;
constexpr std::uint32_t selection_flags = 0x801659CA;       // s16
constexpr std::uint32_t screen_height_halves = 0x801149E4;  // two halfwords

// Cartridge data.
constexpr std::uint32_t companion_scale_one_player = 0x800FD85C;
constexpr std::uint32_t companion_scale_match = 0x800FD858;
// bigrec_set_loadout walks all 21 entries in order. Byte 0 picks the owned byte, and byte 1 is
// compared with the kit level.
constexpr std::uint32_t loadout_table = 0x800FD878;  // 21 entries {s8 id, u8 minimum level, 2 bytes}
constexpr std::uint32_t loadout_entries = 21;
constexpr std::uint32_t loadout_entry_size = 4;
constexpr std::uint32_t overlay_value_d = 0x800FD900;
constexpr std::uint32_t overlay_value_a = 0x800FD904;
constexpr std::uint32_t overlay_value_b = 0x800FD908;
constexpr std::uint32_t overlay_value_c = 0x800FD90C;
constexpr std::uint32_t hud_source_a = 0x8010A2A8;
constexpr std::uint32_t hud_source_b = 0x8010A294;
constexpr std::uint32_t hud_source_c = 0x8010A3E4;

// Handlers a spawn stores.
constexpr std::uint32_t handler_match_routine = 0x002C696C;
constexpr std::uint32_t handler_hook = 0x002C62A0;
constexpr std::uint32_t handler_2d0 = 0x002D8E74;
constexpr std::uint32_t handler_matrix = 0x00238B60;
constexpr std::uint32_t handler_node = 0x002D8D98;
constexpr std::uint32_t handler_companion_matrix = 0x002DA2D0;
// OR-ed into obj_flags on every spawn. spawn_flag_one_player is added as well when state_mode is
// 0.
constexpr std::uint32_t spawn_flags = 0x100000 | 0x3010000;
constexpr std::uint32_t spawn_flag_one_player = 0x10000000;
// During a spawn, the companion's flags gain companion_flag_set first and lose
// companion_flag_clear later.
constexpr std::uint32_t companion_flag_set = 0x200000;
constexpr std::uint32_t companion_flag_clear = 0x10000;

// Counter ids bumped by bigrec_set_loadout. The band id is bumped for marker 2 or 3 with a
// non-zero level. The top-band id is bumped for band 4 in a flagged area.
constexpr std::uint32_t counter_band_id = 0x70F;
constexpr std::uint32_t counter_top_band_id = 0x7AC;

// Health limits a restored player is raised to: {value, percent of the kind caps} by the
// difficulty word (2 and 3 lower them).
struct RestoreFloor {
    // The least value in whole units; the record's value is compared with 256 times this.
    std::int32_t value;
    // The least share of each kind's cap from rec_kind_cap, in percent. Integer division rounds it
    // down.
    std::int32_t percent;
};

std::uint32_t mode(const std::uint8_t* rdram) { return vexo::load_u32(rdram, game_state::state_mode); }
// The record's sel word holds the address of its contestant record, which callers index with
// player_slot offsets.
std::uint32_t selection(const std::uint8_t* rdram, std::uint32_t r) { return vexo::load_u32(rdram, r + bigrec::sel); }

void zero(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t bytes) { vexo::fill_rdram(rdram, addr, 0, bytes); }
void words(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t count, std::uint32_t value) {
    for (std::uint32_t i = 0; i < count; ++i) vexo::store_u32(rdram, addr + 4 * i, value);
}
// 0xFF marks a slot as holding no kind; this resets every one of the record's slots.
void clear_slot_kinds(std::uint8_t* rdram, std::uint32_t r) {
    for (std::uint32_t j = 0; j < bigrec::owned_count; ++j)
        vexo::store_u8(rdram, r + bigrec::slot_kind + bigrec::slot_kind_stride * j, 0xFF);
}
void clear_pending_ids(std::uint8_t* rdram, std::uint32_t r) {
    for (std::uint32_t i = 0; i < bigrec::pending_id_count; ++i)
        vexo::store_u8(rdram, r + bigrec::pending_ids + i, 0xFF);
}

// The slot number the kind-slot table gives kind j; -1 for a kind outside the table, a
// missing pointer or a slot outside the record's slots (the kind comes from stored data).
std::int32_t slot_of_kind(const std::uint8_t* rdram, std::int32_t j) {
    // Negative kinds and kinds past the record's slots are rejected before the table is indexed,
    // because the kind comes from stored data.
    if (j < 0 || j >= static_cast<std::int32_t>(bigrec::owned_count)) return none;
    const std::uint32_t pointer = vexo::load_u32(rdram, kind_slot_table + 4 * static_cast<std::uint32_t>(j));
    if (pointer == 0) return none;
    const std::int32_t slot = vexo::load_s32(rdram, pointer);
    return slot >= 0 && slot < static_cast<std::int32_t>(bigrec::owned_count) ? slot : none;
}

// Copies the whole snapshot, byte by byte, over the record starting at char_type. The area code is
// read first and written back afterwards, so the snapshot never changes the level value. With
// neither a stored pointer nor a request for the built-in snapshot, the record is left untouched.
void take_snapshot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    std::uint32_t source = vexo::load_u32(rdram, stored_snapshot);
    if (source == 0 && vexo::load_u32(rdram, request_builtin_snapshot) != 0) source = builtin_snapshot;
    if (source == 0) return;
    const std::uint32_t area = vexo::load_u32(rdram, r + bigrec::area_code);
    for (std::uint32_t i = 0; i < bigrec::snapshot_size; ++i)
        vexo::store_u8(rdram, r + bigrec::char_type + i, vexo::load_u8(rdram, source + i));
    vexo::store_u32(rdram, r + bigrec::area_code, area);
    // The kind that is now current is kept as the restored type, and the pending ids are cleared,
    // so no pending id carried in the snapshot survives.
    vexo::store_u32(rdram, r + bigrec::restored_type, vexo::load_u32(rdram, r + bigrec::cur_kind));
    clear_pending_ids(rdram, r);
    call(rdram, ctx, bigrec_clear_ccc, {r});
}

// A restored progress block lifts the player to at least the difficulty's share of its
// value and of each kind's cap.
void raise_to_restore_floor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    // Worked example: difficulty 2 gives {30, 18}. A value below 30*256 = 7680 is raised to 7680,
    // and a kind whose cap is 50 has its count raised to at least 50*18/100 = 9. Difficulty 3
    // gives {0, 0}, which lifts only negative entries to 0.
    RestoreFloor floor{50, 30};
    const std::int32_t level = vexo::load_s32(rdram, difficulty);
    if (level == 2) floor = {30, 18};
    if (level == 3) floor = {0, 0};
    // The point-entry total goes up by one before any floor is applied, whether or not a floor
    // then changes anything.
    vexo::store_u16(rdram, r + bigrec::point_entry_total,
                    static_cast<std::uint16_t>(vexo::load_u16(rdram, r + bigrec::point_entry_total) + 1));
    if (vexo::load_s32(rdram, r + bigrec::value) < 256 * floor.value)
        vexo::store_u32(rdram, r + bigrec::value, static_cast<std::uint32_t>(256 * floor.value));
    for (std::uint32_t k = 0; k < bigrec::kind_count; ++k) {
        // Here the cap is asked for with third argument 1; bigrec_set_loadout asks with 0.
        const auto cap = static_cast<std::int32_t>(call(rdram, ctx, rec_kind_cap, {r, k, 1}));
        const std::int32_t least = cap * floor.percent / 100;
        const std::uint32_t field = r + bigrec::counts + 2 * k;
        if (vexo::load_s16(rdram, field) < least) vexo::store_u16(rdram, field, static_cast<std::uint16_t>(least));
    }
}

void apply_requested_progress(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    // A port of -1, meaning none, ends up stored as 0 in the contestant's control entry.
    std::int32_t port = vexo::load_s32(rdram, progress_port);
    if (port == -1) port = 0;
    call(rdram, ctx, progress_apply_obj, {});
    // The floors are applied and progress_update_obj runs only when progress_apply_obj left
    // progress_restored set. The flag is cleared here, so a later refresh does not apply the
    // floors a second time.
    if (vexo::load_u32(rdram, progress_restored) != 0) {
        raise_to_restore_floor(rdram, ctx, r);
        call(rdram, ctx, progress_update_obj, {});
        vexo::store_u32(rdram, progress_restored, 0);
    }
    const std::int32_t kind = vexo::load_s32(rdram, r + bigrec::cur_kind);
    vexo::store_u32(rdram, r + bigrec::restored_type, static_cast<std::uint32_t>(kind));
    // When there is a current kind, its byte is also written into the slot the kind-slot table
    // gives it. A kind with no valid slot is recorded only as the restored type.
    if (kind != none) {
        const std::int32_t slot = slot_of_kind(rdram, kind);
        if (slot != none)
            vexo::store_u8(rdram, r + bigrec::slot_kind + bigrec::slot_kind_stride * static_cast<std::uint32_t>(slot),
                           static_cast<std::uint8_t>(kind));
    }
    vexo::store_u32(rdram, request_progress, 0);
    vexo::store_u8(rdram, selection(rdram, r) + ps::control_entry, static_cast<std::uint8_t>(port));
}

// In the one-player game a level entered anew is recorded as a checkpoint, unless a
// sequence is playing or the checkpoint time still runs.
void enter_level_value(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    const std::uint32_t value = vexo::load_u32(rdram, level_value);
    // A level counts as new only in the one-player game, and only when the record's area code
    // differs from the current level value.
    const bool new_level = mode(rdram) == 0 && vexo::load_u32(rdram, r + bigrec::area_code) != value;
    // The tests run left to right and stop at the first that fails, so later helpers are called
    // only when the earlier tests pass. The time test is written as "not above zero", so a NaN
    // checkpoint time also allows a checkpoint.
    if (new_level && call(rdram, ctx, current_rec_field38, {}) == 0 && call(rdram, ctx, float_helper_1257, {}) == 0 &&
        call(rdram, ctx, game_mode_is_one, {}) != 0 && !(vexo::load_f32(rdram, checkpoint_time) > 0.0f)) {
        const std::uint32_t area = call(rdram, ctx, s1_table16_lookup, {value});
        // The area code is updated before bigrec_checkpoint runs, so the checkpoint sees the new
        // level. progress_capture runs only when s1_table16_lookup finds an entry for the level
        // value.
        vexo::store_u32(rdram, r + bigrec::area_code, value);
        call(rdram, ctx, bigrec_checkpoint, {r});
        if (area != 0) call(rdram, ctx, progress_capture, {});
        return;
    }
    // Every other path also takes the current level value, so refreshing the same level again is
    // never counted as new.
    vexo::store_u32(rdram, r + bigrec::area_code, value);
}

// The item is given its size with gfx2d_item_init before gfx2d_item_start starts it with its
// source.
void start_hud_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item, std::uint32_t width,
                    std::uint32_t height, std::uint32_t source) {
    call(rdram, ctx, gfx2d_item_init, {item, width, height});
    call(rdram, ctx, gfx2d_item_start, {item, source});
}

}  // namespace

// a0 large record: the state of a new life or a restart.
GAME_FUNCTION(bigrec_state_init) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    call(rdram, ctx, input_rumble_set, {vexo::load_u32(rdram, r + bigrec::pad), 1});
    zero(rdram, r + bigrec::message_block, 16);
    zero(rdram, r + bigrec::push_accumulators, 16);
    vexo::store_u32(rdram, r + bigrec::heal_value, 0);
    // In the one-player game, value and mp_health both start at 0x6400, which is 100 shifted left
    // by 8, the scale bigrec_set_character uses. Match modes take theirs from bigrec_retype_heal
    // instead. The float passed to bigrec_set_block_cf8 also differs: 4.0 here, 1.0 in matches.
    if (mode(rdram) == 0) {
        vexo::store_u32(rdram, r + bigrec::value, 0x6400);
        vexo::store_u32(rdram, r + bigrec::mp_health, 0x6400);
        call(rdram, ctx, bigrec_set_block_cf8, {r, std::bit_cast<std::uint32_t>(4.0f), 0});
    } else {
        call(rdram, ctx, bigrec_retype_heal, {r});
        call(rdram, ctx, bigrec_set_block_cf8, {r, std::bit_cast<std::uint32_t>(1.0f), 0});
    }
    call(rdram, ctx, bigrec_reset_fields, {r});
    words(rdram, r + bigrec::position_push, 3, 0);
    // The glow and kind blocks start empty; the protection block keeps the time just set.
    zero(rdram, r + bigrec::glow_time, bigrec::timed_block_size);
    zero(rdram, r + bigrec::kind_time, bigrec::timed_block_size);
    vexo::store_u8(rdram, r + bigrec::kit_byte_e30, 0);
    vexo::store_u8(rdram, r + bigrec::kit_byte_e31, 0);
    for (std::uint32_t field :
         {bigrec::last_hit_source, bigrec::last_hit_record, bigrec::shake_hit_source, bigrec::last_history,
          bigrec::notice_count, bigrec::notice_time, bigrec::last_band, bigrec::word_13c0})
        vexo::store_u32(rdram, r + field, 0);
    zero(rdram, r + bigrec::block_1388, 16);
    vexo::store_u8(rdram, r + bigrec::respawn_byte, 0);

    // lives is read as a signed halfword and indexes life_sounds at 2 bytes per restart value.
    const std::int32_t lives = vexo::load_s16(rdram, r + bigrec::lives);
    // The sound plays only in the one-player game, once frame_counter is at least 11, and only for
    // a lives value below 11. The sound id is sign-extended and passed with 1.0 and the wildcard.
    if (call(rdram, ctx, game_mode_is_one, {}) != 0 && mode(rdram) == 0 &&
        vexo::load_s32(rdram, frame_counter) >= life_sound_min_frames && lives < life_sound_count) {
        const auto id = vexo::load_s16(rdram, life_sounds + static_cast<std::uint32_t>(2 * lives));
        call(rdram, ctx, snd_req_stream_start,
             {static_cast<std::uint32_t>(static_cast<std::int32_t>(id)), std::bit_cast<std::uint32_t>(1.0f), any});
    }
    // Match modes restart the kit on every new life; the one-player game does not restart it here.
    if (mode(rdram) != 0) call(rdram, ctx, bigrec_start_kit, {r});

    words(rdram, r + bigrec::look_lock, 2, 0);
    vexo::store_u32(rdram, r + bigrec::word_13a8, 0);
    // The AI block is set up again with the record's pad only when the record is AI-driven and its
    // block pointer is non-zero.
    const std::uint32_t block = vexo::load_u32(rdram, r + bigrec::ai);
    if (vexo::load_u32(rdram, r + bigrec::ai_driven) != 0 && block != 0)
        call(rdram, ctx, objb_record_init, {block, vexo::load_u32(rdram, r + bigrec::pad)});
    for (std::uint32_t field : {bigrec::link_saved_record, bigrec::link_saved_value, bigrec::attached_created})
        vexo::store_u32(rdram, r + field, 0);
    // The checkpoint time and ids are globals, so a new life or restart of any record resets them.
    vexo::store_f32(rdram, checkpoint_time, 0.0f);
    words(rdram, checkpoint_ids, 2, any);
    call(rdram, ctx, util_empty_c, {});
}

// a0 large record, freshly bound to its contestant: the state of a new game.
GAME_FUNCTION(bigrec_player_init) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // p is the contestant record bound to r. Its marker becomes the character type, and its first
    // 4 bytes are zeroed further down.
    const std::uint32_t p = selection(rdram, r);
    vexo::store_u32(rdram, r + bigrec::view_mode, 1);
    vexo::store_u8(rdram, r + bigrec::char_type, vexo::load_u8(rdram, p + ps::marker));
    // Only a contestant that may be controlled takes a view from the camera set; any other gets 0.
    // bigrec_spawn tests the view for 0 before using it.
    const std::uint32_t view = vexo::load_u8(rdram, p + ps::may_be_controlled) != 0
                                   ? call(rdram, ctx, viewset_take_view, {camera_set::record})
                                   : 0;
    vexo::store_u32(rdram, r + bigrec::view, view);
    vexo::store_u32(rdram, r + bigrec::area_code, vexo::load_u32(rdram, level_value));
    call(rdram, ctx, ring_init, {r + bigrec::ring, r});

    clear_slot_kinds(rdram, r);
    // In match modes, each slot whose table entry points at its own index takes the next enabled
    // id for that slot. A slot whose lookup returns -1 keeps 0xFF.
    if (mode(rdram) != 0) {
        for (std::uint32_t j = 0; j < bigrec::owned_count; ++j) {
            const std::uint32_t pointer = vexo::load_u32(rdram, kind_slot_table + 4 * j);
            if (pointer == 0 || vexo::load_u32(rdram, pointer) != j) continue;
            const auto id = static_cast<std::int32_t>(call(rdram, ctx, obj_next_enabled_id, {r, j}));
            if (id != none)
                vexo::store_u8(rdram, r + bigrec::slot_kind + bigrec::slot_kind_stride * j,
                               static_cast<std::uint8_t>(id));
        }
    }

    call(rdram, ctx, bigrec_retype_heal, {r});
    vexo::store_u8(rdram, r + bigrec::hit_threshold_on, 1);
    vexo::store_u16(rdram, r + bigrec::tokens, 0);
    vexo::store_u16(rdram, r + bigrec::max_health_single, 100);
    vexo::store_u16(rdram, r + bigrec::lives, static_cast<std::uint16_t>(restart_value(rdram)));
    for (std::uint32_t field : {bigrec::word_13a8, bigrec::word_bcc, bigrec::word_bd0})
        vexo::store_u32(rdram, r + field, 0);
    zero(rdram, r + bigrec::byte_6e1, 4);
    // bigrec_start_kit runs before the protection, glow and kind blocks are zeroed.
    // bigrec_state_init then zeroes glow and kind once more.
    call(rdram, ctx, bigrec_start_kit, {r});
    zero(rdram, r + bigrec::protect_time, bigrec::timed_block_size);
    zero(rdram, r + bigrec::glow_time, bigrec::timed_block_size);
    zero(rdram, r + bigrec::kind_time, bigrec::timed_block_size);
    vexo::store_u32(rdram, r + bigrec::sub_mode, any);
    vexo::store_u32(rdram, r + bigrec::started_anim, any);
    zero(rdram, p, 4);
    vexo::store_u32(rdram, r + bigrec::word_fc4, 1);
    words(rdram, r + bigrec::list_a, bigrec::list_words, 0);
    words(rdram, r + bigrec::list_b, bigrec::list_words, 0);
    vexo::store_u32(rdram, r + bigrec::list_a_count, 0);
    vexo::store_u32(rdram, r + bigrec::list_b_count, 0);
    vexo::store_u16(rdram, r + bigrec::history_stamp, 0);
    vexo::store_u32(rdram, r + bigrec::last_history, 0);

    // bigrec_state_init runs after the per-game fields, so a new game also gets every new-life
    // reset. word_13c4 is cleared afterwards, but only in match modes.
    call(rdram, ctx, bigrec_state_init, {r});
    if (mode(rdram) != 0) vexo::store_u32(rdram, r + bigrec::word_13c4, 0);

    words(rdram, r + bigrec::marked_ids, bigrec::marked_id_count, 0);
    vexo::store_u32(rdram, r + bigrec::view_flags, 0);
    vexo::store_u32(rdram, r + bigrec::word_bd8, 0);
    words(rdram, r + bigrec::ids_bdc, bigrec::id_word_count, any);
    words(rdram, r + bigrec::ids_bf0, bigrec::id_word_count, any);
    vexo::store_u16(rdram, r + bigrec::point_entry_count, 0);
    vexo::store_u16(rdram, r + bigrec::point_entry_total, 0);
    vexo::store_u32(rdram, r + bigrec::effect_end_flag, 1);
    vexo::store_u32(rdram, r + bigrec::link_flag, 0);
    vexo::store_u32(rdram, event_word, 0);
    // Only bit 0 of event_bits is cleared; every other bit keeps its value.
    vexo::store_u32(rdram, event_bits, vexo::load_u32(rdram, event_bits) & ~1u);
    // The snapshot is applied last, so any stored snapshot overrides the defaults set above,
    // except for the level value.
    call(rdram, ctx, bigrec_apply_snapshot, {r});
}

// a0 large record: a stored snapshot replaces the player part of the record, the level
// value excepted; then a requested equipment value is applied.
GAME_FUNCTION(bigrec_apply_snapshot) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The stored snapshot is freed only after the requested loadout has been applied. The built-in
    // one is never freed, since only the stored pointer is tested.
    take_snapshot(rdram, ctx, r);
    if (vexo::load_u32(rdram, request_loadout) != 0)
        call(rdram, ctx, bigrec_set_loadout, {r, vexo::load_u32(rdram, request_loadout_value)});
    const std::uint32_t stored = vexo::load_u32(rdram, stored_snapshot);
    if (stored != 0) {
        call(rdram, ctx, mem_free, {stored});
        vexo::store_u32(rdram, stored_snapshot, 0);
    }
}

// a0 large record: run on every scene set-up.
GAME_FUNCTION(bigrec_level_refresh) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The one-player game sets the rec28 id from the contestant's marker. Match modes instead
    // retype the record and attach its model.
    if (mode(rdram) == 0) {
        call(rdram, ctx, bigrec_set_rec28_id, {r, vexo::load_u8(rdram, selection(rdram, r) + ps::marker)});
    } else {
        call(rdram, ctx, bigrec_retype_plain, {r});
        call(rdram, ctx, bigrec_attach_model, {r});
    }

    // Both overlay ids become the wildcard, and the overlay scales are reloaded from cartridge
    // words. Scale a fills two consecutive floats.
    words(rdram, r + bigrec::overlay_ids, 2, any);
    vexo::store_u32(rdram, r + bigrec::overlay_word_fd8, 0);
    vexo::store_u32(rdram, r + bigrec::overlay_word_106c, 0);
    words(rdram, r + bigrec::overlay_words_1074, 3, 0);
    words(rdram, r + bigrec::overlay_words_1084, 2, 0);
    const float a = vexo::load_f32(rdram, overlay_value_a);
    vexo::store_f32(rdram, r + bigrec::overlay_scale_a, a);
    vexo::store_f32(rdram, r + bigrec::overlay_scale_a + 4, a);
    vexo::store_f32(rdram, r + bigrec::overlay_scale_b, vexo::load_f32(rdram, overlay_value_b));
    vexo::store_f32(rdram, r + bigrec::overlay_scale_c, vexo::load_f32(rdram, overlay_value_c));
    vexo::store_f32(rdram, r + bigrec::overlay_scale_d, vexo::load_f32(rdram, overlay_value_d));
    vexo::store_u32(rdram, r + bigrec::word_1350, 0);
    call(rdram, ctx, input_rumble_set, {vexo::load_u32(rdram, r + bigrec::pad), 1});

    start_hud_item(rdram, ctx, r + bigrec::items_2d, 60, 96, hud_source_a);
    start_hud_item(rdram, ctx, r + bigrec::items_2d_second, 48, 96, hud_source_b);
    start_hud_item(rdram, ctx, r + bigrec::counter_item, 40, 16, hud_source_c);
    call(rdram, ctx, hud_anim_icon_init, {r});
    // The fourth and fifth items are 24 wide. Their heights are 96 plus the first and the second
    // halfword of screen_height_halves respectively.
    call(rdram, ctx, gfx2d_item_init,
         {r + bigrec::items_2d_fourth, 24, vexo::load_u16(rdram, screen_height_halves) + 96u});
    call(rdram, ctx, gfx2d_item_init,
         {r + bigrec::items_2d_fifth, 24, vexo::load_u16(rdram, screen_height_halves + 2) + 96u});

    vexo::store_u32(rdram, r + bigrec::footstep_time, 0);
    vexo::store_u32(rdram, r + bigrec::marker_frame, 0);
    // Copies 16 bytes from offset 0x140 of the current sequence record, if there is one. With
    // none, the record's earlier copy stays as it was.
    const std::uint32_t current = vexo::load_u32(rdram, sequence::current_record);
    if (current != 0)
        for (std::uint32_t i = 0; i < 16; i += 4)
            vexo::store_u32(rdram, r + bigrec::current_rec_copy + i, vexo::load_u32(rdram, current + 0x140 + i));
    call(rdram, ctx, bigrec_reset_fields, {r});

    // Requested progress and its floors come before the level entry, so a checkpoint taken by
    // enter_level_value sees the restored player.
    if (vexo::load_u32(rdram, request_progress) != 0) apply_requested_progress(rdram, ctx, r);
    enter_level_value(rdram, ctx, r);

    // The floor-cell lookup is bracketed by current_rec_select_off and current_rec_select_on.
    // objlink_spawn_b runs only when the found triangle contains the record's x and z (pos and pos
    // + 8).
    call(rdram, ctx, current_rec_select_off, {});
    const std::uint32_t cell = call(rdram, ctx, scene_helper_a, {world::record, r + bigrec::pos, 0, 0});
    vexo::store_u32(rdram, r + bigrec::floor_tri, cell);
    if (cell != 0 &&
        call(rdram, ctx, coll_tri_contains_xz,
             {cell, vexo::load_u32(rdram, r + bigrec::pos), vexo::load_u32(rdram, r + bigrec::pos + 8)}) != 0)
        call(rdram, ctx, objlink_spawn_b, {r});
    call(rdram, ctx, current_rec_select_on, {});
    vexo::store_u32(rdram, r + bigrec::effect_end_flag, 1);
    vexo::store_u32(rdram, r + bigrec::link_saved_record, 0);
    vexo::store_u32(rdram, r + bigrec::link_saved_value, 0);
}

// a0 large record, a1 placement record, a2 scene record, a3 index (not used).
GAME_FUNCTION(bigrec_spawn) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t placement = vexo::arg_u32(ctx, 1);
    const std::uint32_t scene = vexo::arg_u32(ctx, 2);
    const bool one_player = mode(rdram) == 0;

    // self is written both before and after obj_spawn_placed, so it holds r whatever the spawn
    // stores there. The companion's self word is handled the same way.
    vexo::store_u32(rdram, r + bigrec::self, r);
    call(rdram, ctx, obj_spawn_placed, {r, placement, scene, 0});
    vexo::store_u32(rdram, r + bigrec::self, r);
    std::uint32_t flags = vexo::load_u32(rdram, r + bigrec::obj_flags) | spawn_flags;
    if (one_player) flags |= spawn_flag_one_player;
    vexo::store_u32(rdram, r + bigrec::obj_flags, flags);
    vexo::store_u32(rdram, r + object::matrix_routine, handler_matrix);
    vexo::store_u32(rdram, r + object::node_routine, handler_node);
    vexo::store_u32(rdram, r + object::hook_routine, handler_hook);
    vexo::store_u32(rdram, r + bigrec::routine_2d0, handler_2d0);
    // Only match modes replace the main routine; in the one-player game the routine word the spawn
    // left stays as it is.
    if (!one_player) vexo::store_u32(rdram, r + object::routine, handler_match_routine);

    vexo::store_u32(rdram, r + bigrec::companion_self, r);
    call(rdram, ctx, obj_spawn_placed, {r + bigrec::companion, placement, scene, 0});
    vexo::store_u32(rdram, r + bigrec::companion_self, r);
    vexo::store_u32(rdram, r + bigrec::companion_flags,
                    vexo::load_u32(rdram, r + bigrec::companion_flags) | companion_flag_set);
    // The companion's three scale floats all take one value. It comes from a different cartridge
    // word for one-player and for match play.
    const float scale = vexo::load_f32(rdram, one_player ? companion_scale_one_player : companion_scale_match);
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(rdram, r + bigrec::companion_scale + 4 * i, scale);
    vexo::store_u32(rdram, r + bigrec::companion_matrix_routine, handler_companion_matrix);
    vexo::store_u32(rdram, r + bigrec::companion_hook_routine, handler_hook);
    vexo::store_u32(rdram, r + bigrec::companion_routine_2d0, handler_2d0);
    vexo::store_u8(rdram, r + bigrec::companion_state_code, 0xFF);
    // cur_kind starts as -1, meaning no kind, which apply_requested_progress treats as nothing to
    // place in a slot.
    vexo::store_u32(rdram, r + bigrec::cur_kind, any);
    vexo::store_u32(rdram, r + bigrec::companion_flags,
                    vexo::load_u32(rdram, r + bigrec::companion_flags) & ~companion_flag_clear);

    // The companion's entry starts only while spawn_entry_off is 0; carry_switch and
    // view_frame_draw run in every case.
    if (vexo::load_u32(rdram, spawn_entry_off) == 0)
        call(rdram, ctx, obj_start_entry_by_id, {r + bigrec::companion, r + bigrec::companion_brain, 0});
    call(rdram, ctx, carry_switch, {r + bigrec::companion, r + bigrec::companion_brain});
    call(rdram, ctx, view_frame_draw, {r, r});
    const std::uint32_t view = vexo::load_u32(rdram, r + bigrec::view);
    if (view != 0) call(rdram, ctx, current_rec_run_359, {view});

    const std::uint32_t type = vexo::load_u32(rdram, r + bigrec::type_rec);
    // Without a type record the spawn ends here. Otherwise the triple is copied, and the
    // floor-query flag is cleared in the type record itself, not in r.
    if (type == 0) return;
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u32(rdram, r + bigrec::type_copy + 4 * i,
                        vexo::load_u32(rdram, type + type_record::kind11_triple + 4 * i));
    vexo::store_u32(rdram, type + type_record::flags,
                    vexo::load_u32(rdram, type + type_record::flags) & ~type_record::flag_floor_query);
}

// a0 large record, a1 roster id.
GAME_FUNCTION(bigrec_set_character) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t p = selection(rdram, r);
    vexo::store_u8(rdram, r + bigrec::char_type, static_cast<std::uint8_t>(id));
    // shown_roster holds when state_mode is mode_selection and the contestant's pending_retype
    // byte is set. In that case selection_roster replaces the id in both roster lookups, and
    // held_variant stays 0xFF.
    const bool shown_roster = mode(rdram) == mode_selection && vexo::load_u8(rdram, p + ps::pending_retype) != 0;

    // The lookups fall back in turn: first a kind-11 entry with the roster's key, then any kind-11
    // entry, then any entry at all. A missing roster record goes straight to the second lookup.
    const std::uint32_t roster = call(rdram, ctx, find_record28, {shown_roster ? selection_roster : id});
    std::uint32_t entry = roster == 0
                              ? 0
                              : call(rdram, ctx, scene_find_entry7c,
                                     {world::record, kind_character, vexo::load_u32(rdram, roster + roster_key)});
    if (entry == 0) entry = call(rdram, ctx, scene_find_entry7c, {world::record, kind_character, any});
    if (entry == 0) entry = call(rdram, ctx, scene_find_entry7c, {world::record, any, any});
    vexo::store_u32(rdram, r + bigrec::type_rec, entry);
    // When no entry is found, type_rec becomes 0, and model_variant, type_byte_14 and the triple
    // keep their old values.
    if (entry != 0) {
        vexo::store_u8(rdram, r + bigrec::model_variant, vexo::load_u8(rdram, entry + type_record::model_near));
        vexo::store_u8(rdram, r + bigrec::type_byte_14, vexo::load_u8(rdram, entry + type_record::byte_14));
        for (std::uint32_t i = 0; i < 3; ++i)
            vexo::store_u32(rdram, r + bigrec::type_copy + 4 * i,
                            vexo::load_u32(rdram, entry + type_record::kind11_triple + 4 * i));
    }

    // obj_scaled_value is shifted left 8 into the value scale, and both value and mp_health take
    // the result; for example, 100 gives 0x6400.
    const std::uint32_t value = call(rdram, ctx, obj_scaled_value, {r}) << 8;
    vexo::store_u32(rdram, r + bigrec::value, value);
    vexo::store_u32(rdram, r + bigrec::mp_health, value);
    vexo::store_u8(rdram, r + bigrec::held_variant, 0xFF);
    call(rdram, ctx, bigrec_start_kit, {r});

    // In match modes the model is the roster record's model word, or 0 when that record is
    // missing.
    std::uint32_t model = one_player_model;
    if (mode(rdram) != 0) {
        const std::uint32_t source = call(
            rdram, ctx, find_record28, {shown_roster ? selection_roster : vexo::load_u8(rdram, r + bigrec::char_type)});
        model = source != 0 ? vexo::load_u32(rdram, source + roster_model) : 0;
        if (!shown_roster)
            vexo::store_u8(rdram, r + bigrec::held_variant,
                           vexo::load_u8(rdram, p + ps::marker) == marked_roster ? 4 : 0);
        // A negative selection_flags halfword (top bit set) clears word_118 and sets sub_mode to
        // -1, before scene_helper_b reads sub_mode.
        if (vexo::load_s16(rdram, selection_flags) < 0) {
            vexo::store_u32(rdram, r + bigrec::word_118, 0);
            vexo::store_u32(rdram, r + bigrec::sub_mode, any);
        }
    }
    call(rdram, ctx, scene_helper_b, {world::record, r, model, vexo::load_u32(rdram, r + bigrec::sub_mode)});
}

// a0 large record, a1 equipment value: its band and area give the level of the kit.
GAME_FUNCTION(bigrec_set_loadout) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const auto band = static_cast<std::int32_t>(call(rdram, ctx, util_band_by_thousand, {v}));
    const std::uint32_t area = call(rdram, ctx, s1_table16_lookup, {v});
    // The flag is byte 1 of the area record, or 0 when the value has no area.
    const std::uint8_t flag = area != 0 ? vexo::load_u8(rdram, area + 1) : 0;
    vexo::store_u16(rdram, r + bigrec::max_health_single, 100);
    vexo::store_u16(rdram, r + bigrec::tokens, 0);
    // Example: band 3 in an area whose flag byte is 0 gives level 2; the same band in a flagged
    // area gives level 3.
    const std::int32_t level = band - (flag == 0 ? 1 : 0);

    call(rdram, ctx, bigrec_start_kit, {r});
    // All counts are zeroed before the table walk, so only the kinds of owned ids end up with a
    // count. Each such count is set to its full cap, asked for with third argument 0.
    zero(rdram, r + bigrec::counts, 2 * bigrec::kind_count);
    for (std::uint32_t i = 0; i < loadout_entries; ++i) {
        const std::uint32_t entry = loadout_table + loadout_entry_size * i;
        const std::int32_t id = vexo::load_s8(rdram, entry);
        // Ids outside the record's owned bytes are skipped: the table is cartridge data.
        if (id < 0 || id >= static_cast<std::int32_t>(bigrec::owned_count)) continue;
        const std::uint32_t owned = r + bigrec::owned + static_cast<std::uint32_t>(id);
        // An id is owned only when the level reaches its entry's minimum and obj_id_enabled
        // accepts the id; otherwise its owned byte is 0. A later entry with the same id overwrites
        // the result of an earlier one.
        if (level < static_cast<std::int32_t>(vexo::load_u8(rdram, entry + 1))) {
            vexo::store_u8(rdram, owned, 0);
            continue;
        }
        if (call(rdram, ctx, obj_id_enabled, {r, static_cast<std::uint32_t>(id)}) == 0) {
            vexo::store_u8(rdram, owned, 0);
            continue;
        }
        vexo::store_u8(rdram, owned, 1);
        const std::uint32_t info = call(rdram, ctx, obj_type_info, {static_cast<std::uint32_t>(id)});
        // An owned id with no type info, or with a kind outside the counts, keeps its owned byte
        // of 1 but gets no count.
        if (info == 0) continue;
        const std::int32_t kind = vexo::load_s8(rdram, info);
        if (kind < 0 || kind >= static_cast<std::int32_t>(bigrec::kind_count)) continue;
        const auto k = static_cast<std::uint32_t>(kind);
        vexo::store_u16(rdram, r + bigrec::counts + 2 * k,
                        static_cast<std::uint16_t>(call(rdram, ctx, rec_kind_cap, {r, k, 0})));
    }

    // Example: level 2 gives 0x3 | 0x4 = 0x7, level 4 gives 0x1F, and a level of 0 or below gives
    // 0.
    std::uint8_t bits = 0;
    if (level >= 1) bits |= 0x3;
    for (std::int32_t b = 2; b <= 4; ++b)
        if (level >= b) bits |= static_cast<std::uint8_t>(1u << b);
    vexo::store_u8(rdram, r + bigrec::band_bits, bits);

    zero(rdram, r + bigrec::id_counters, bigrec::id_counter_bytes);
    // The masked compare matches markers 2 and 3.
    if (level != 0 && (vexo::load_u8(rdram, selection(rdram, r) + ps::marker) & 0xFE) == 2)
        call(rdram, ctx, bigrec_bump_counter, {r, counter_band_id});
    if (band == 4 && flag != 0) call(rdram, ctx, bigrec_bump_counter, {r, counter_top_band_id});
    // The slot kinds are cleared last, so after a loadout no slot holds a kind.
    clear_slot_kinds(rdram, r);
}

}  // namespace game
