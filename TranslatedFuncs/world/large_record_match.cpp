// The match control of the first player (restart or leave), and small routines that run a
// record's stored routines or forward calls.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using abi::call;
using vexo::load_u32;
using vexo::store_u32;

// Only a lives value of exactly 1 on the first listed record starts the restart-or-leave choice;
// any other value skips it, and only the two match words are written.
constexpr std::int16_t asks_match_control = 1;
// When progress_rec_get returns this all-ones value, bigrec_first_respawn_or_leave restarts the
// record instead of leaving.
constexpr std::uint32_t no_progress = 0xFFFFFFFF;
constexpr std::uint32_t leave_flag = 0x80100400;
constexpr std::uint32_t match_done_word = 0x80104E14;
constexpr std::uint32_t match_word_a9f0 = 0x8010A9F0;
constexpr std::uint32_t idle_draw_enabled = 0x80114974;
constexpr std::uint32_t leave_routine = 0x0021EE44;
// Receives word_bcc at +0 and word_bd0 at +4 of the record passed to bigrec_copy_bcc_pair.
constexpr std::uint32_t bcc_copy = 0x8017189C;  // two words

// Without this bit in the object's flags, obj_run_resource_routine returns before any resource
// lookup.
constexpr std::uint32_t flag_resource_routine = 0x40000;
constexpr std::uint32_t resource_key = 0xC8;
constexpr std::uint32_t resource_size = 0xD4;
constexpr std::uint32_t resource_load_kind = 4;
constexpr std::uint32_t resource_name = 0x800FE0E4;

// Read from the a1 record, not from the large record whose word_fa8 is cleared.
constexpr std::uint32_t action_flags = 0x38;   // of the record given to the flag actions
constexpr std::uint32_t keeps_fa8 = 0x1000;
constexpr std::uint32_t runs_update = 0x8000;
constexpr std::uint32_t runs_sequence_call = 0x10000;

// Sets match flag 2d, stores the progress counters and clears idle_draw_enabled before
// leave_routine is handed to ui_defer_call, after which ui_run_deferred is called.
void leave(std::uint8_t* rdram, MipsContext* ctx) {
    call(rdram, ctx, match_set_flag_2d, {});
    call(rdram, ctx, progress_store_counters, {});
    store_u32(rdram, idle_draw_enabled, 0);
    call(rdram, ctx, ui_defer_call, {leave_routine});
    call(rdram, ctx, ui_run_deferred, {});
}

}  // namespace

// When the first player asks for it: a restart without saved progress, else the leave
// sequence. v0 1.
GAME_FUNCTION(bigrec_first_respawn_or_leave) {
    const std::uint32_t first = call(rdram, ctx, obj_get_34, {bigrec::holder});
    if (vexo::load_s16(rdram, first + bigrec::lives) == asks_match_control) {
        // Two when at least two records are counted, else 0; passed as the third argument of
        // bigrec_state_reset.
        const std::uint32_t players = vexo::load_s32(rdram, bigrec::count) >= 2 ? 2 : 0;
        if (call(rdram, ctx, progress_rec_get, {}) == no_progress) {
            // The reset keeps the record's own area code; bigrec_state_init then runs on the same
            // record.
            call(rdram, ctx, bigrec_state_reset, {first, load_u32(rdram, first + bigrec::area_code), players, 1, 0});
            call(rdram, ctx, bigrec_state_init, {first});
        } else {
            // 1 when the record's respawn byte is 0, else 0, written before the leave sequence
            // starts.
            store_u32(rdram, leave_flag, vexo::load_u8(rdram, first + bigrec::respawn_byte) == 0 ? 1 : 0);
            leave(rdram, ctx);
        }
    }
    // Both words are written on every path, including when the first player did not ask for match
    // control.
    store_u32(rdram, match_done_word, 1);
    store_u32(rdram, match_word_a9f0, 0);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(state_defer_21ee44) { leave(rdram, ctx); }

GAME_FUNCTION(bigrec_copy_bcc_pair) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    // A null record leaves both copied words as they were.
    if (record == 0) return;
    store_u32(rdram, bcc_copy, load_u32(rdram, record + bigrec::word_bcc));
    store_u32(rdram, bcc_copy + 4, load_u32(rdram, record + bigrec::word_bd0));
}

// a0 object: its stored routine runs on the first chunk of its resource, once loaded.
GAME_FUNCTION(obj_run_resource_routine) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if ((load_u32(rdram, obj + object::flags) & flag_resource_routine) == 0) return;
    const std::uint32_t key = load_u32(rdram, obj + resource_key);
    // The key goes in as both of the first two arguments.
    const std::uint32_t item = call(rdram, ctx, res_get,
                                    {key, key, load_u32(rdram, obj + resource_size), resource_load_kind, 0, 0,
                                     resource_name, 1});
    // Nothing runs while the resource is not available; chunk_ptr gets the item's first word and
    // chunk index 0.
    if (item == 0) return;
    const std::uint32_t block = call(rdram, ctx, chunk_ptr, {load_u32(rdram, item), 0});
    call(rdram, ctx, obj_run_routine_2d4, {obj, block});
}

// a0 large record, a1 record with its action flags, a2 enable.
GAME_FUNCTION(bigrec_flag_actions) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = vexo::arg_u32(ctx, 1);
    // A zero enable skips every action, so word_fa8 also keeps its value.
    if (vexo::arg_u32(ctx, 2) == 0) return;
    const std::uint32_t flags = load_u32(rdram, source + action_flags);
    // The actions are independent: with flags 0x18000 and no 0x1000, word_fa8 is cleared, then the
    // update runs, then the sequence call.
    if ((flags & keeps_fa8) == 0) store_u32(rdram, record + bigrec::word_fa8, 0);
    if ((flags & runs_update) != 0) call(rdram, ctx, bigrec_main_update_24, {record, source});
    if ((flags & runs_sequence_call) != 0) call(rdram, ctx, rec_call_1247_5_24, {record, source});
}

GAME_FUNCTION(bigrec_main_update_24) {
    // Forwards the two records with the fixed values 100, 2048 and 24.
    call(rdram, ctx, bigrec_hit_apply, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 100, 2048, 24, 0, 0});
}

GAME_FUNCTION(rec_call_1247_5_24) {
    // Appends the fixed 5 and 24 to the two records and returns the forwarded result.
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              call(rdram, ctx, current_rec_field38_fwd, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), 5, 24})));
}

GAME_FUNCTION(current_rec_field38_fwd) {
    // Passes a0 to a3 through unchanged and returns the callee's v0.
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, current_rec_field38,
                                                          {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                                                           vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)})));
}

}  // namespace game
