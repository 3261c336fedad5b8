// Choosing a camera path of the level: by key, by trigger row or by name. A selection only
// marks the entry pending; the path driver starts it. Nothing is selected while path
// triggers are off.

#include "../support/abi.hpp"
#include "../world/sequence_access.hpp"
#include "../world/sequence_records.hpp"
#include "camera_path_records.hpp"
#include "game/functions.hpp"
#include "path_entry_list.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace seq = sequence;
namespace cp = camera_path;
namespace pe = camera_path::path_entry;
using vexo::load_u32;

bool triggers_enabled(const std::uint8_t* rdram) { return load_u32(rdram, seq::selection_enabled) != 0; }

void mark_pending(std::uint8_t* rdram, std::uint32_t index) {
    seq::set_field(rdram, seq::pending_id, index);
    seq::set_field(rdram, seq::request_pending, 1);
}

// The entry's name, when it ends inside its field; names from the level data that run on
// are matched by nothing.
bool name_is_terminated(const std::uint8_t* rdram, std::uint32_t entry) {
    for (std::uint32_t i = 0; i < pe::name_bytes; ++i) {
        if (vexo::load_u8(rdram, entry + pe::name + i) == 0) return true;
    }
    return false;
}

}  // namespace

// a0 key: the first entry with that key becomes pending; v0 = the selected id word.
GAME_FUNCTION(current_rec_select_entry) {
    const std::uint32_t key = vexo::arg_u32(ctx, 0);
    if (!triggers_enabled(rdram)) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, scene_reset_current, {});
    const cp::EntryList list = cp::load_entry_list(rdram, ctx);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::uint32_t entry = list.entry(i);
        if (load_u32(rdram, entry + pe::key) != key) continue;
        if ((load_u32(rdram, entry + pe::flags) & pe::relative_mask) == 0)
            seq::set_field(rdram, seq::switch_scene, load_u32(rdram, entry + pe::id));
        seq::set_field(rdram, seq::selected_entry, key);
        mark_pending(rdram, i);
        break;
    }
    abi::call(rdram, ctx, caption_clear, {});
    vexo::return_s32(ctx, seq::field_s32(rdram, seq::switch_scene));
}

// a0 object to follow or 0, a1 a level row: the last entry matching the row's second key
// and id, or failing that the last matching its key, becomes pending.
GAME_FUNCTION(current_rec_find_entry2) {
    const std::uint32_t object = vexo::arg_u32(ctx, 0);
    const std::uint32_t row = vexo::arg_u32(ctx, 1);
    if (!triggers_enabled(rdram) || row == 0) return;
    abi::call(rdram, ctx, scene_reset_current, {});
    const cp::EntryList list = cp::load_entry_list(rdram, ctx);
    const std::uint32_t r4 = vexo::load_u16(rdram, row + cp::level_row::second_key);
    const std::uint32_t r8 = vexo::load_u16(rdram, row + cp::level_row::key);
    const std::uint32_t r10 = vexo::load_u16(rdram, row + cp::level_row::id);
    std::int64_t match = -1;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::uint32_t entry = list.entry(i);
        if (load_u32(rdram, entry + pe::second_key) == r4 && load_u32(rdram, entry + pe::id) == r10) match = i;
    }
    if (match < 0) {
        for (std::uint32_t i = 0; i < list.count; ++i) {
            if (load_u32(rdram, list.entry(i) + pe::key) == r8) match = i;
        }
    }
    if (match < 0) return;
    const auto index = static_cast<std::uint32_t>(match);
    seq::set_field(rdram, seq::follow_object, object);
    seq::set_field(rdram, seq::switch_scene, load_u32(rdram, list.entry(index) + pe::id));
    mark_pending(rdram, index);
}

// a0 a zero-terminated name: the first entry of that name becomes pending.
GAME_FUNCTION(current_rec_select_by_name) {
    const std::uint32_t name = vexo::arg_u32(ctx, 0);
    if (!triggers_enabled(rdram)) return;
    const cp::EntryList list = cp::load_entry_list(rdram, ctx);
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const std::uint32_t entry = list.entry(i);
        if (!name_is_terminated(rdram, entry)) continue;
        if (abi::call(rdram, ctx, strcmp, {name, entry + pe::name}) != 0) continue;
        seq::set_field(rdram, seq::selected_entry, load_u32(rdram, entry + pe::key));
        mark_pending(rdram, i);
        seq::set_field(rdram, seq::switch_scene, load_u32(rdram, entry + pe::id));
        return;
    }
}

// a0 key: selects it when path triggers are on.
GAME_FUNCTION(current_rec_select_if_enabled) {
    if (triggers_enabled(rdram)) abi::call(rdram, ctx, current_rec_select_entry, {vexo::arg_u32(ctx, 0)});
}

// The running path is held at its latest time instead of finishing.
GAME_FUNCTION(current_rec_mark_b4) { seq::set_field(rdram, seq::hold_at_end, 1); }

}  // namespace game
