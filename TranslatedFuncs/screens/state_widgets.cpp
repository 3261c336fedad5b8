// Widgets that show the game state: the selected mode's image and word, the match time, the
// mode's limit, the current entry's word, the ranking rows with a pulse on a sole leading side
// and the score table laid over its placeholders. Each reads the state again on message 26,
// which it sends itself when it opens.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ps = player_slot;

// Widgets that copy parts of the game and match state into UI objects: the selected mode's image
// and word, the time left, the mode's limit or an ended text, the current entry's word, the
// ranking rows and the score table. Every handler goes through refresh_asked, so it posts message
// 26 to itself when activated and redoes its work whenever message 26 arrives, whoever sends it.
// The ranking rows handler can swap the handler of leading rows for the pulse handler, which then
// fades the row's opacity back and forth on each tick. Text widgets allocate their buffer on
// creation, and the refresh only fills a buffer that exists.
constexpr std::uint32_t msg_refresh = 26;

constexpr std::uint32_t mode_image = 0x22;   // s16 in the mode record's data
constexpr std::uint32_t mode_word = 0x00;    // in the mode's 28-byte entry
constexpr std::uint32_t limit_label = 0x10;  // label with a limit set
constexpr std::uint32_t no_limit_label = 0x14;
constexpr std::uint32_t entry_word = 0x04;  // in the 24-byte entry

constexpr std::uint32_t time_text = 0x800F42C0;
constexpr std::uint32_t ended_text = 0x800F35FC;
constexpr std::uint32_t time_text_length = 20;

constexpr std::uint32_t crowded_spread = 0x800F6A0C;
constexpr std::uint32_t spread = 0x800F6A10;
constexpr std::uint32_t row_size = 0x800F6A14;
constexpr std::uint32_t header_x = 0x800F6A18;
constexpr std::uint32_t pulse_start = 0x800F6A1C;
constexpr std::uint32_t pulse_far = 0x800F6A20;
constexpr float header_width = 0.2f;
constexpr float pulse_near = 0.5f;
constexpr float pulse_leg = 1.0f;

constexpr std::uint32_t pulse_handler = 0x00430C70;
constexpr std::uint32_t box_id_base = 8;
constexpr std::uint32_t row_id_base = 4;
constexpr std::uint32_t crowded = 4;

// The fade record of the pulse.
constexpr std::uint32_t fade_start = 0x0;
constexpr std::uint32_t fade_current = 0x4;
constexpr std::uint32_t fade_size = 16;

using screen_helpers::bits;
using screen_helpers::call;
using screen_helpers::u32;
// Both the mode record and the mode's table entry are looked up by this word, so every mode widget
// follows the same selection.
std::uint32_t selected_mode(const std::uint8_t* rdram) { return u32(rdram, gs::state_selected_mode); }

// Message 2 asks for the first reading; returns whether `msg` is the reading.
bool refresh_asked(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg) {
    // Posting the refresh at activation gives the widget its first reading without a separate code
    // path; later refreshes come from whoever sends message 26.
    if (msg == uimsg::activate) call(rdram, ctx, obj_send_message, {obj, msg_refresh, 0, 0});
    return msg == msg_refresh;
}

// ptr_or_default sits between the source and strcpy because the limit text can pass a label of 0
// when the mode has no table entry.
void copy_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::uint32_t source) {
    call(rdram, ctx, strcpy, {text, call(rdram, ctx, ptr_or_default, {source})});
}

}  // namespace

GAME_FUNCTION(scr_mode_image_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (refresh_asked(rdram, ctx, obj, vexo::arg_u32(ctx, 1))) {
        const std::uint32_t mode = call(rdram, ctx, find_record48, {selected_mode(rdram)});
        // When no record exists for the selected mode, the image the object already had is kept.
        if (mode != 0) vexo::store_u16(rdram, obj + uiobj::image, vexo::load_u16(rdram, mode + mode_image));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_word_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (refresh_asked(rdram, ctx, obj, vexo::arg_u32(ctx, 1))) {
        const std::uint32_t entry = call(rdram, ctx, id_table28_slot, {selected_mode(rdram)});
        if (entry != 0) vexo::store_u32(rdram, obj + uiobj::text2, u32(rdram, entry + mode_word));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_match_time_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::create) call(rdram, ctx, obj_alloc_text, {obj, time_text_length});
    if (refresh_asked(rdram, ctx, obj, msg)) {
        // The float time is truncated, so 75.9 seconds left gives 75; at 0.9 or below the result
        // is 0 and the text is not rewritten, keeping whatever it last showed.
        const std::int32_t seconds = abi::truncate_to_s32(vexo::load_f32(rdram, mr::at(mr::time_left)));
        const std::uint32_t text = u32(rdram, obj + uiobj::text);
        if (seconds > 0 && text != 0) {
            // The time value is made before the fixed text is copied in; text_compose then
            // combines the copied text with that value.
            const std::uint32_t value = call(rdram, ctx, text_time_min_sec, {static_cast<std::uint32_t>(seconds), 1});
            copy_text(rdram, ctx, text, time_text);
            call(rdram, ctx, text_compose, {text, value, 0});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_limit_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    // Unlike the time widget's 20-byte request, a length of 0 is passed here.
    if (msg == uimsg::create) call(rdram, ctx, obj_alloc_text, {obj, 0});
    if (refresh_asked(rdram, ctx, obj, msg)) {
        const std::uint32_t mode = selected_mode(rdram);
        const std::uint32_t entry = call(rdram, ctx, id_table28_slot, {mode});
        const std::uint32_t text = u32(rdram, obj + uiobj::text);
        // Once the match end has been handled, the ended text replaces the limit text even while a
        // limit is set.
        if (text != 0 && u32(rdram, mr::at(mr::end_handled)) != 0) {
            copy_text(rdram, ctx, text, ended_text);
        } else if (text != 0) {
            const std::uint32_t limit = u32(rdram, gs::state_mode_limit);
            const std::uint32_t label =
                entry != 0 ? u32(rdram, entry + (limit != 0 ? limit_label : no_limit_label)) : 0;
            const std::uint32_t value = call(rdram, ctx, text_format_value, {mode, limit});
            copy_text(rdram, ctx, text, label);
            call(rdram, ctx, text_compose, {text, value, 0});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_entry_word_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (refresh_asked(rdram, ctx, obj, vexo::arg_u32(ctx, 1))) {
        // The entry pointer is used without a zero check, unlike the mode widgets.
        const std::uint32_t entry = call(rdram, ctx, table24_entry, {u32(rdram, gs::state_entry_current)});
        vexo::store_u32(rdram, obj + uiobj::text2, u32(rdram, entry + entry_word));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_ranking_rows_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (refresh_asked(rdram, ctx, obj, vexo::arg_u32(ctx, 1))) {
        // The frame holds one 4-byte word per player slot, the largest list rec264_rank_order can
        // be given room for.
        abi::StackFrame frame(ctx, 4 * ps::count);
        const std::uint32_t list = frame.at(0);
        const std::uint32_t n = call(rdram, ctx, rec264_rank_order, {list});
        // Four or more ranked entries switch to the crowded spread, so n = 4 reads crowded_spread
        // and n = 3 reads spread.
        const std::uint32_t f = u32(rdram, n >= crowded ? crowded_spread : spread);
        // Rows get ids from row_id_base (4, 5, ...) and their boxes from box_id_base (8, ...),
        // which is how the pulse loop below finds them by id.
        call(rdram, ctx, player_rows_build, {obj, list, n, 1, box_id_base, row_id_base, f});
        const auto sides = static_cast<std::int32_t>(call(rdram, ctx, match_update_ranking, {}));
        // The pulse is applied only when more than one side is ranked and the first rank holds
        // exactly one side, i.e. there is no tie for the lead.
        if (sides > 1 && vexo::load_u8(rdram, mr::at(mr::rank_sizes)) == 1) {
            const std::uint32_t leader = u32(rdram, mr::at(mr::rank_order));
            // A leader value outside 1..side_slots yields 0 members, so no row is touched.
            const std::uint32_t members = leader >= 1 && leader <= mr::side_slots
                                              ? vexo::load_u8(rdram, mr::side_entry(mr::side_sizes, leader, 1))
                                              : 0;
            // The leader's member count is used as the number of rows to mark, starting at id 4;
            // rows the search does not find are skipped.
            for (std::uint32_t m = 0; m < members; ++m) {
                const std::uint32_t row = call(rdram, ctx, ui_obj_find_descendant, {obj, m + row_id_base});
                if (row != 0) vexo::store_u32(rdram, row + uiobj::handler, pulse_handler);
            }
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_ranking_table_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (refresh_asked(rdram, ctx, obj, vexo::arg_u32(ctx, 1))) {
        abi::StackFrame frame(ctx, 4 * ps::count);
        const std::uint32_t list = frame.at(0);
        const std::uint32_t n = call(rdram, ctx, rec264_rank_order, {list});
        // The same word from row_size is passed twice to each score_row_build call and once to the
        // header's sizing call.
        const std::uint32_t k = u32(rdram, row_size);
        // The header is built with 0xFFFFFFFF in the place where each data row gets its list
        // entry, and with the second and third flags reversed relative to the data rows.
        const std::uint32_t header = call(rdram, ctx, score_row_build, {0xFFFFFFFFu, 1, 0, k, k});
        call(rdram, ctx, ui_obj_set_words_30, {header, bits(header_width), k});
        vexo::store_u32(rdram, header + uiobj::rel_x, u32(rdram, header_x));
        call(rdram, ctx, ui_obj_attach, {obj, header});
        // The count is also capped at ps::count, since the list was sized for that many entries.
        for (std::uint32_t i = 0; i < n && i < ps::count; ++i) {
            // Each data row is laid over the placeholder with id i + 4, taking its x and width; a
            // missing placeholder leaves that rank without a row.
            const std::uint32_t place = call(rdram, ctx, obj_find_by_id, {obj, i + row_id_base});
            if (place == 0) continue;
            const std::uint32_t row = call(rdram, ctx, score_row_build, {u32(rdram, list + 4 * i), 0, 1, k, k});
            call(rdram, ctx, ui_obj_attach, {obj, row});
            vexo::store_u32(rdram, row + uiobj::rel_x, u32(rdram, place + uiobj::rel_x));
            vexo::store_u32(rdram, row + uiobj::rel_w, u32(rdram, place + uiobj::rel_w));
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_pulse_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // The 16 bytes of local data hold the fade; if none can be had, every message is ignored.
    const std::uint32_t fade = call(rdram, ctx, obj_local_data, {obj, fade_size});
    if (fade != 0 && msg == uimsg::activate) {
        const std::uint32_t start = u32(rdram, pulse_start);
        // The first leg runs from the pulse_start value toward 0.5, with that same word also given
        // as the last argument.
        call(rdram, ctx, tween1_init, {fade, start, bits(pulse_near), start});
    } else if (fade != 0 && msg == uimsg::tick && a2 != 0) {
        const std::uint32_t far = u32(rdram, pulse_far);
        // A nonzero result from tween1_step ends the current leg; the word pointed to by a2 is
        // passed as the step, and ticks with a2 of 0 change nothing.
        if (call(rdram, ctx, tween1_step, {fade, u32(rdram, a2), far}) != 0) {
            // Each leg turns back toward the end it came from.
            if (vexo::load_f32(rdram, fade + fade_start) <= vexo::load_f32(rdram, fade + fade_current))
                call(rdram, ctx, tween1_init, {fade, far, bits(pulse_near), bits(pulse_leg)});
            else
                call(rdram, ctx, tween1_init, {fade, bits(pulse_near), far, bits(pulse_leg)});
        }
        // Opacity follows the fade's current value on every stepped tick, including the tick that
        // starts a new leg.
        vexo::store_u32(rdram, obj + uiobj::opacity, u32(rdram, fade + fade_current));
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
