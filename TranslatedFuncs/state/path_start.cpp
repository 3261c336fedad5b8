// Starting the pending camera path: its converted block is loaded through the resource
// cache, and the current path record gets its times, its entry and the reference of a
// relative path.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/sequence_access.hpp"
#include "../world/sequence_records.hpp"
#include "camera_path_records.hpp"
#include "game/functions.hpp"
#include "path_entry_list.hpp"
#include "spline_table_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace seq = sequence;
namespace cp = camera_path;
namespace pe = camera_path::path_entry;
using abi::call;

// The key of an eye table's last entry, or nothing for an empty table.
bool last_key(const std::uint8_t* rdram, std::uint32_t table, float& key) {
    // The count is read as signed, so zero or a negative count means an empty table and `key` is
    // left as the caller set it. Otherwise the key sits in entry count-1; with a count of 3 it is
    // read from entries + 2 * entry_bytes + key.
    const auto count = vexo::load_s32(rdram, table + spline_table::count);
    if (count < 1) return false;
    key = vexo::load_f32(rdram, table + spline_table::entries +
                                    spline_table::entry_bytes * static_cast<std::uint32_t>(count - 1) +
                                    spline_table::key);
    return true;
}

// The camera part of the running path: the last eye keys of its items summed.
float camera_time(std::uint8_t* rdram, MipsContext* ctx) {
    // An item whose table is empty adds nothing, and a negative item count leaves the loop unrun
    // and the total at 0. For example, two items whose tables end at keys 2.0 and 3.5 give 5.5.
    float total = 0.0f;
    const auto items = static_cast<std::int32_t>(call(rdram, ctx, current_rec_item_count, {}));
    for (std::int32_t i = 0; i < items; ++i) {
        float key = 0.0f;
        if (last_key(rdram, call(rdram, ctx, current_rec_item_table_a, {static_cast<std::uint32_t>(i)}), key))
            total = total + key;
    }
    return total;
}

// Anchor words 0 to 2 take the three floats at `position`, and word 3 (offset 12) takes the yaw.
void set_reference(std::uint8_t* rdram, std::uint32_t position, float yaw) {
    for (std::uint32_t k = 0; k < 3; ++k)
        seq::set_field_f32(rdram, seq::anchor + 4 * k, vexo::load_f32(rdram, position + 4 * k));
    seq::set_field_f32(rdram, seq::anchor + 12, yaw);
}

// The whole entry is copied word by word into the record's entry copy, from offset 0 up to
// pe::bytes.
void copy_entry(std::uint8_t* rdram, std::uint32_t entry) {
    for (std::uint32_t w = 0; w < pe::bytes; w += 4)
        seq::set_field(rdram, seq::entry_copy + w, vexo::load_u32(rdram, entry + w));
}

// The lead record and the pending request are read first, so the values used at the end are those
// from before current_rec_clear_for_load can run.
bool start_entry(std::uint8_t* rdram, MipsContext* ctx, std::int32_t index) {
    const std::uint32_t lead = vexo::load_u32(rdram, bigrec::list_head);
    const std::uint32_t requested = seq::field(rdram, seq::request_pending);
    // Without a level path base or table, nothing is cleared or changed.
    if (cp::level_path_base(rdram) == 0 || cp::level_path_table(rdram) == 0) return false;
    // A running path is cleared before the index is checked, so an out-of-range index still ends
    // it and then returns false.
    if (seq::field(rdram, seq::active) != 0) call(rdram, ctx, current_rec_clear_for_load, {});
    if (index < 0 || index >= cp::level_entry_count(rdram)) return false;

    const auto entry_index = static_cast<std::uint32_t>(index);
    // The chunk number is the entry index plus one, so entry 0 loads chunk 1.
    const cp::Chunk path = cp::level_path_chunk(rdram, ctx, entry_index + 1);
    // A zero slot means the request failed. In that case only the clear above has touched the
    // record. Otherwise data_handle keeps the slot and data keeps the word the slot points to.
    const std::uint32_t slot = cp::request_path_item(rdram, ctx, path, cp::convert_routine);
    if (slot == 0) return false;
    seq::set_field(rdram, seq::data_handle, slot);
    seq::set_field(rdram, seq::data, vexo::load_u32(rdram, slot));

    const float camera_end = camera_time(rdram, ctx);
    float earliest = 0.0f, latest = camera_end;
    const std::uint32_t colours = call(rdram, ctx, current_rec_colour_track, {});
    const auto keys = vexo::load_s32(rdram, colours + cp::array_block::count);
    // Colour keys can only widen the range that starts as 0 to camera_end. For example, with
    // camera_end 10 and colour keys -1 and 12, earliest becomes -1 and end_time 12, while the
    // window stays 0 to 10.
    for (std::int32_t k = 0; k < keys; ++k) {
        const float key =
            vexo::load_f32(rdram, colours + cp::array_block::elements +
                                      cp::colour_key::bytes * static_cast<std::uint32_t>(k) + cp::colour_key::key);
        if (key < earliest) earliest = key;
        if (key > latest) latest = key;
    }
    seq::set_field_f32(rdram, seq::window_start, 0.0f);
    seq::set_field_f32(rdram, seq::window_end, camera_end);
    seq::set_field_f32(rdram, seq::earliest_time, earliest);
    seq::set_field_f32(rdram, seq::end_time, latest);
    for (std::uint32_t field : {seq::time, seq::previous_time, seq::first_time})
        seq::set_field_f32(rdram, field, earliest);

    // Loading the path may have pushed the list out of the cache: it is asked for again.
    const std::uint32_t previous_key = seq::field(rdram, seq::entry_key);
    const cp::EntryList list = cp::load_entry_list(rdram, ctx);
    // When the reloaded list is now shorter than the index, the path just loaded is cleared and
    // nothing is started.
    if (entry_index >= list.count) {
        call(rdram, ctx, current_rec_clear_for_load, {});
        return false;
    }
    // selected_entry is then taken from entry_key as it stands after this copy. previous_key holds
    // the value from before the copy.
    copy_entry(rdram, list.entry(entry_index));

    seq::set_field(rdram, seq::save_player_place, requested);
    seq::set_field(rdram, seq::active, 1);
    seq::set_field(rdram, seq::triggered, 0);
    // The trigger, window-close and end flags are reset for the new path.
    for (std::uint32_t field : {seq::trigger_done, seq::window_close_done, seq::end_done})
        seq::set_field(rdram, field, 0);
    seq::set_field(rdram, seq::selected_entry, seq::field(rdram, seq::entry_key));

    const std::uint32_t flags = seq::field(rdram, seq::follow_flags);
    const std::uint32_t followed = seq::field(rdram, seq::follow_object);
    // The anchor is the followed object's position, plus its heading added to a double offset from
    // the cartridge and then narrowed to float. When relative_to_lead is also set, the block below
    // runs afterwards and overwrites this anchor.
    if ((flags & pe::relative_to_object) != 0 && followed != 0) {
        const double yaw =
            vexo::load_f64(rdram, cp::follow_yaw_offset) + vexo::load_f32(rdram, followed + object::heading);
        set_reference(rdram, followed + object::position, static_cast<float>(yaw));
    }
    if ((flags & pe::relative_to_lead) != 0) {
        // With no lead record, all four anchor words become 0.
        if (lead == 0) {
            for (std::uint32_t k = 0; k < 4; ++k) seq::set_field_f32(rdram, seq::anchor + 4 * k, 0.0f);
        } else {
            set_reference(rdram, lead + bigrec::pos, vexo::load_f32(rdram, lead + bigrec::heading));
        }
    }

    // Without a request, the earlier key is restored when the new entry_key is below 3 (compared
    // as signed), and time is moved from earliest to window_start, which is 0 here. With a
    // request, the two completion routines move into the clear and window-close slots and are
    // zeroed, and return_player keeps just the copied_flag bit of the flags.
    if (requested == 0) {
        if (seq::field_s32(rdram, seq::entry_key) < 3) seq::set_field(rdram, seq::selected_entry, previous_key);
        seq::set_field(rdram, seq::save_player_place, 0);
        seq::set_field(rdram, seq::time, seq::field(rdram, seq::window_start));
    } else {
        seq::set_field(rdram, seq::player_return_done, 0);
        seq::set_field(rdram, seq::save_player_place, 1);
        seq::set_field(rdram, seq::clear_routine, seq::field(rdram, seq::completion_routines));
        seq::set_field(rdram, seq::window_close_routine, seq::field(rdram, seq::completion_routines + 4));
        seq::set_field(rdram, seq::completion_routines, 0);
        seq::set_field(rdram, seq::completion_routines + 4, 0);
        seq::set_field(rdram, seq::return_player, flags & pe::copied_flag);
    }
    return true;
}

}  // namespace

// a0 entry index: v0 = 1 when its path was loaded and started, else 0.
GAME_FUNCTION(current_rec_start_entry) {
    // The argument is cast to signed, so values of 0x80000000 or more are negative and fail the
    // range check.
    const bool started = start_entry(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)));
    vexo::return_s32(ctx, started ? 1 : 0);
}

// v0 = float f0: the camera part's length in time.
GAME_FUNCTION(current_rec_total_time) { vexo::set_fpr_f32(ctx, 0, camera_time(rdram, ctx)); }

}  // namespace game
