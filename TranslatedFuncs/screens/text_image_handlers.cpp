// Small handlers that fill an object's text when it is activated, or draw an image set with it:
// a fixed text by the menu choice, the current player's count and time, the world's name, up to
// seven rows of pending texts, and a forward of the confirm message to the class handler.

#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/popup_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../state/progress_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "settings_screen_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = settings_screen;

using vexo::load_u32;
using vexo::store_u32;

// Game data.
constexpr std::uint32_t indexed_texts = 0x00412940;  // four 8-byte texts by the menu choice
constexpr std::uint32_t indexed_text_size = 8;
constexpr std::uint32_t indexed_text_count = 4;
constexpr std::uint32_t none_text = 0x800F3644;
constexpr std::uint32_t count_format = 0x800F8098;
constexpr std::uint32_t world_name = 0x8015A92C;
constexpr std::uint32_t row_x = 0x800F81BC;  // f32

constexpr std::uint32_t time_chars = 20;
constexpr std::uint32_t row_chars = 100;
constexpr std::uint32_t row_style = 6;
constexpr std::uint32_t row_style_bits = 0x10;
constexpr std::uint32_t max_rows = 7;
constexpr std::int8_t empty_slot = -1;

using screen_helpers::call;

bool activated(MipsContext* ctx) { return vexo::arg_u32(ctx, 1) == uimsg::activate; }

// The current player's record, 0 when there is none.
std::uint32_t current_record(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, obj_get_34, {progress::player_slot});
}

// The text of an id in the current text set.
std::uint32_t text_of(const std::uint8_t* rdram, std::int32_t id) {
    const std::uint32_t list =
        load_u32(rdram, ss::texts_by_id + ss::text_entry_size * static_cast<std::uint32_t>(id));
    return load_u32(rdram, list + 4 * load_u32(rdram, progress::language));
}

void add_row(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::int32_t id) {
    const std::uint32_t row = call(rdram, ctx, ui_obj_new, {});
    call(rdram, ctx, ui_obj_attach, {obj, row});
    call(rdram, ctx, strcpy, {call(rdram, ctx, obj_alloc_text, {row, row_chars}), text_of(rdram, id)});
    store_u32(rdram, row + uiobj::text_style, row_style);
    for (std::uint32_t c = 0; c < 3; ++c)
        vexo::store_u8(rdram, row + uiobj::colour + c, vexo::load_u8(rdram, popup::choice_colour + c));
    store_u32(rdram, row + uiobj::rel_x, load_u32(rdram, row_x));
    store_u32(rdram, row + uiobj::style, load_u32(rdram, row + uiobj::style) | row_style_bits);
}

}  // namespace

GAME_FUNCTION(ui_text_by_index_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (activated(ctx)) {
        const std::uint32_t x = load_u32(rdram, game_state::state_menu_choice);
        store_u32(rdram, obj + uiobj::text2, x < indexed_text_count ? indexed_texts + indexed_text_size * x : 0);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_count_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (activated(ctx)) {
        if (const std::uint32_t r = current_record(rdram, ctx); r != 0) {
            const std::int32_t n = vexo::load_s16(rdram, r + bigrec::point_entry_total);
            const std::uint32_t buf = call(rdram, ctx, obj_alloc_text, {obj, 0});
            if (n <= 0)
                call(rdram, ctx, strcpy, {buf, call(rdram, ctx, ptr_or_default, {none_text})});
            else
                call(rdram, ctx, sprintf, {buf, count_format, static_cast<std::uint32_t>(n)});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_time_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (activated(ctx)) {
        if (const std::uint32_t r = current_record(rdram, ctx); r != 0) {
            const std::uint32_t buf = call(rdram, ctx, obj_alloc_text, {obj, time_chars});
            call(rdram, ctx, strcpy, {buf, call(rdram, ctx, text_time_hour_min, {load_u32(rdram, r + bigrec::word_bcc), 0})});
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_select_forward_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) != uimsg::action_b) return vexo::return_s32(ctx, 0);
    call(rdram, ctx, obj_call_handler, {obj, uimsg::action_b, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(ui_name_text_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (activated(ctx)) call(rdram, ctx, strcpy, {call(rdram, ctx, obj_alloc_text, {obj, 0}), world_name});
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_text_rows_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (activated(ctx)) {
        if (const std::uint32_t l = call(rdram, ctx, table_word_at, {0}); l != 0) {
            std::uint32_t made = 0;
            for (std::uint32_t k = 0; k < bigrec::pending_id_count && made < max_rows; ++k) {
                // -1 marks an empty slot; no id below it names a text.
                const std::int8_t id = vexo::load_s8(rdram, l + bigrec::pending_ids + k);
                if (id <= empty_slot) continue;
                add_row(rdram, ctx, obj, id);
                ++made;
            }
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_image_list_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) != uimsg::draw) return vexo::return_s32(ctx, 0);
    call(rdram, ctx, obj_draw, {obj, uimsg::draw, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
    call(rdram, ctx, hud_draw_image_list,
         {static_cast<std::uint32_t>(abi::truncate_to_s32(vexo::load_f32(rdram, obj + uiobj::x))),
          static_cast<std::uint32_t>(abi::truncate_to_s32(vexo::load_f32(rdram, obj + uiobj::y))),
          load_u32(rdram, obj + uiobj::eff_opacity), 0, 0});
    vexo::return_s32(ctx, 1);
}

}  // namespace game
