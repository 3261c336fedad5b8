// The score table of the match: a rank label, the name and the score of each listed
// player, the own row brighter than the others.

#include <cstdint>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "front_records.hpp"
#include "game/functions.hpp"
#include "hud_overlay.hpp"
#include "overlay_player_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = overlay_player;

// Address of the row count. The loop rereads it on every pass.
constexpr std::uint32_t rank_count = match_rec::at(match_rec::side_count);
constexpr std::uint32_t ranked_ids = 0x8012506C;    // id at each rank position
constexpr std::uint32_t player_kinds = 0x80124F37;  // byte per id
constexpr std::uint32_t player_ranks = 0x8012507B;  // byte per id, 1 to 4 labelled
constexpr std::uint32_t rank_labels = 0x800F2AB4;   // text per rank 1 to 4
// Name template for players without a record. The record8 text is composed into it after it is
// copied.
constexpr std::uint32_t computer_name_template = 0x800F3D18;
constexpr std::uint32_t record8_text = 0x04;
constexpr std::uint8_t kind_with_record = 2;  // kinds below have a player record
// Only stored ranks from 1 to 4 get a label; 0 and anything above 4 leave the rank column empty.
// Rank 1 reads the first word of rank_labels.
constexpr std::uint32_t first_label_rank = 1;
constexpr std::uint32_t last_label_rank = 4;

// The columns are cumulative: x0 comes from the view's x plus its width times this share, and x1
// and x2 each add an f32 offset scaled by xf to the previous column.
constexpr std::uint32_t rank_column = 0x800F2AD0;  // f64, share of the view's width
constexpr std::uint32_t name_column = 0x800F2AD8;
constexpr std::uint32_t score_column = 0x800F2ADC;
constexpr std::uint32_t first_row = 0x800F2AC8;  // f64, share of the view's height
constexpr std::uint32_t text_scale = 0x800F2AE0;
constexpr std::uint32_t row_step = 0x800F2AE4;
constexpr std::uint32_t table_style = 6;
// The own row is drawn with alpha 0xF0, every other row with 0xB4.
constexpr std::uint32_t own_alpha = 0xF0;
constexpr std::uint32_t other_alpha = 0xB4;
// Size of the one stack buffer that put_name overwrites for each row.
constexpr std::uint32_t name_bytes = 64;

// The name of a player into `buffer`; it stays empty for a player without a record.
void put_name(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t buffer) {
    // Cleared first, so a player whose record lookup returns 0 is drawn as an empty name.
    vexo::store_u8(rdram, buffer, 0);
    // Kinds below 2 take the name from the player's selection record. Other kinds take the
    // template plus the text word at offset 4 of their find_record8 record.
    if (vexo::load_u8(rdram, player_kinds + id) < kind_with_record) {
        const std::uint32_t player = abi::call(rdram, ctx, biglist_find_by_b26, {id});
        if (player == 0) return;
        const std::uint32_t selection = vexo::load_u32(rdram, player + op::selection);
        abi::call(rdram, ctx, strcpy, {buffer, selection + op::selection_record::name});
        return;
    }
    abi::call(rdram, ctx, strcpy, {buffer, hud::text_or_default(rdram, ctx, computer_name_template)});
    const std::uint32_t record = abi::call(rdram, ctx, find_record8, {id});
    const std::uint32_t text = hud::text_or_default(rdram, ctx, vexo::load_u32(rdram, record + record8_text));
    abi::call(rdram, ctx, text_compose, {buffer, text, 0});
}

}  // namespace

// a0 player record, a1 view record.
GAME_FUNCTION(hud_draw_scoreboard) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const hud::View v = hud::view_at(rdram, vexo::arg_u32(ctx, 1));
    const float xf = hud::screen_x_factor(rdram);
    const float yf = hud::screen_y_factor(rdram);
    // For example, a view at x 0 with width 320 and a share of 0.1 puts the rank column at 32.
    const std::int32_t x0 = abi::truncate_to_s32(static_cast<double>(v.x) +
                                                 static_cast<double>(v.width) * vexo::load_f64(rdram, rank_column));
    const std::int32_t x1 = abi::truncate_to_s32(static_cast<float>(x0) + xf * vexo::load_f32(rdram, name_column));
    const std::int32_t x2 = abi::truncate_to_s32(static_cast<float>(x1) + xf * vexo::load_f32(rdram, score_column));
    auto y = static_cast<float>(abi::truncate_to_s32(static_cast<double>(v.y) +
                                                     static_cast<double>(v.height) * vexo::load_f64(rdram, first_row)));
    const float s = vexo::load_f32(rdram, text_scale);
    const std::uint32_t own = hud::own_id(rdram, p);
    abi::call(rdram, ctx, gfx2d_reset_select, {table_style});
    // The name buffer lives on the emulated stack for the whole loop.
    abi::StackFrame frame(ctx, name_bytes);
    const std::uint32_t name = frame.at(0);
    for (std::int32_t i = 0; i < vexo::load_s32(rdram, rank_count); ++i) {
        // The id comes from rank position i. player_ranks and the score are then read by that id,
        // not by i.
        const std::uint32_t id = vexo::load_u32(rdram, ranked_ids + 4 * static_cast<std::uint32_t>(i));
        const std::uint32_t alpha = id == own ? own_alpha : other_alpha;
        const std::int32_t row_y = abi::truncate_to_s32(y);
        const std::uint32_t rank = vexo::load_u8(rdram, player_ranks + id);
        if (rank >= first_label_rank && rank <= last_label_rank) {
            const std::uint32_t label =
                hud::text_or_default(rdram, ctx, vexo::load_u32(rdram, rank_labels + 4 * (rank - first_label_rank)));
            hud::draw_string(rdram, ctx, label, x0, row_y, alpha, hud::Shade::off, s);
        }
        put_name(rdram, ctx, id, name);
        hud::draw_string(rdram, ctx, name, x1, row_y, alpha, hud::Shade::off, s);
        // The game mode word is passed with the score, so how the score text is formatted depends
        // on the mode.
        const std::uint32_t score = abi::call(rdram, ctx, text_format_value,
                                              {vexo::load_u32(rdram, front_records::game_mode_word),
                                               static_cast<std::uint32_t>(hud::score_of(rdram, id))});
        hud::draw_string(rdram, ctx, score, x2, row_y, alpha, hud::Shade::off, s);
        y += vexo::load_f32(rdram, row_step) * yf;
    }
}

}  // namespace game
