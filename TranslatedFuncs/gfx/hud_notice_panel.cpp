// The notice panel of a player's view: a title with a name, a player count line, a
// status line with its button prompt, a second prompt, then the score table.

#include <cstdint>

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

// Byte offset of this panel's s16 x and y pair within the player's layout entry.
constexpr std::uint32_t panel_element = 0x04;
constexpr std::uint32_t panel_style = 6;
constexpr std::uint32_t full_alpha = 255;
// When this byte is nonzero, the status line uses start_choice_text in place of start_text.
constexpr std::uint32_t prompt_choice = 0x14;  // byte of the game mode's 48-byte record
// Image id shared by both buttons: frame 1 marks the status line and frame 0 marks the prompt.
constexpr std::uint32_t button_image = 0xD20;
constexpr std::uint32_t status_button_frame = 1;
constexpr std::uint32_t prompt_button_frame = 0;
// Size of the stack buffer that holds the composed name.
constexpr std::uint32_t name_bytes = 64;

// Multiplied by the screen y factor to give the vertical step after each drawn line.
constexpr std::uint32_t line_step = 0x800F2AE8;
constexpr std::uint32_t title_text = 0x800F3D30;
constexpr std::uint32_t title_scale = 0x800F2AEC;
constexpr std::uint32_t name_template = 0x800F3CFC;
constexpr std::uint32_t name_gap = 0x800F2AF0;
constexpr std::uint32_t waiting_text = 0x800F3C48;
constexpr std::uint32_t players_text = 0x800F3C60;
constexpr std::uint32_t count_scale = 0x800F2AF4;
constexpr std::uint32_t status_text = 0x800F3CBC;
constexpr std::uint32_t start_text = 0x800F3C7C;
constexpr std::uint32_t start_choice_text = 0x800F3C90;
constexpr std::uint32_t status_button_scale = 0x800F2AF8;  // f64
constexpr std::uint32_t status_button_x = 0x800F2B00;
constexpr std::uint32_t status_button_y = 0x800F2B04;
constexpr std::uint32_t status_text_x = 0x800F2B08;
constexpr std::uint32_t status_scale = 0x800F2B0C;
constexpr std::uint32_t prompt_text = 0x800F3CA4;
constexpr std::uint32_t final_prompt_text = 0x800F3CB0;
constexpr std::uint32_t prompt_button_scale = 0x800F2B10;  // f64
constexpr std::uint32_t prompt_button_x = 0x800F2B18;
constexpr std::uint32_t prompt_size = 0x800F2B1C;  // text scale and the button's lift
constexpr std::uint32_t prompt_text_x = 0x800F2B20;

// Draw helpers take the pen by value, so only the caller moves it down.
struct Pen {
    float x;
    float y;
};

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// Resolves the text through text_or_default, truncates the position to integers and draws at full
// alpha, shaded; returns the pen x after the text.
float line(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, float x, float y, float scale) {
    return hud::draw_string(rdram, ctx, hud::text_or_default(rdram, ctx, text), abi::truncate_to_s32(x),
                            abi::truncate_to_s32(y), full_alpha, hud::Shade::on, scale);
}

// The scale is read as an f64 and multiplied by each screen factor. Before the draw, gfx2d_begin
// is called with full alpha; afterwards the panel_style select is restored for the text that
// follows.
void button(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame, hud::Position at, std::uint32_t scale_word) {
    const double scale = vexo::load_f64(rdram, scale_word);
    abi::call(rdram, ctx, gfx2d_begin, {full_alpha});
    hud::draw_image(rdram, ctx, button_image, frame, at,
                    static_cast<float>(static_cast<double>(hud::screen_x_factor(rdram)) * scale),
                    static_cast<float>(static_cast<double>(hud::screen_y_factor(rdram)) * scale));
    abi::call(rdram, ctx, gfx2d_reset_select, {panel_style});
}

// The title and, when the panel names another player, that player's name after it.
void draw_title(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t p, Pen pen) {
    // The same scale is reused for the name, so the name matches the title's size.
    const float t = f32(rdram, title_scale);
    const float title_end = line(rdram, ctx, title_text, pen.x, pen.y, t);
    const std::uint32_t other = vexo::load_u32(rdram, p + op::notice_other);
    if (other == 0) return;
    // The buffer receives a copy of the template, then text_compose fills in the name from the
    // other player's selection record.
    abi::StackFrame frame(ctx, name_bytes);
    const std::uint32_t name = frame.at(0);
    abi::call(rdram, ctx, strcpy, {name, hud::text_or_default(rdram, ctx, name_template)});
    const std::uint32_t selection = vexo::load_u32(rdram, other + op::selection);
    abi::call(rdram, ctx, text_compose, {name, selection + op::selection_record::name, 0});
    // If composing leaves an empty string, nothing is drawn after the title.
    if (vexo::load_u8(rdram, name) == 0) return;
    // The name starts name_gap, scaled by the screen x factor, after the title's end, on the same
    // line.
    hud::draw_string(rdram, ctx, name,
                     abi::truncate_to_s32(title_end + hud::screen_x_factor(rdram) * f32(rdram, name_gap)),
                     abi::truncate_to_s32(pen.y), full_alpha, hud::Shade::on, t);
}

// The line of how many players are waiting; true when one was drawn.
bool draw_player_count(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t p, Pen pen) {
    // No line is drawn when rec264_none_open returns 0 or the count is zero or negative.
    if (abi::call(rdram, ctx, rec264_none_open, {}) == 0) return false;
    const auto n = static_cast<std::int32_t>(abi::call(rdram, ctx, rec264_count_flag6, {}));
    if (n <= 0) return false;
    std::uint32_t text = waiting_text;
    // With another player named, a count of exactly 1 draws nothing and larger counts use
    // players_text; without one, any positive count uses waiting_text.
    if (vexo::load_u32(rdram, p + op::notice_other) != 0) {
        if (n == 1) return false;
        text = players_text;
    }
    line(rdram, ctx, text, pen.x, pen.y, f32(rdram, count_scale));
    return true;
}

// The status line, with a button before it when the match can start; true when drawn.
bool draw_status(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t p, Pen pen, bool start_choice) {
    // The hidden flag wins over the shown flag; the shown flag draws plain status text without a
    // button.
    if (vexo::load_u8(rdram, p + op::notice_status_hidden) != 0) return false;
    const float scale = f32(rdram, status_scale);
    if (vexo::load_u8(rdram, p + op::notice_status_shown) != 0) {
        line(rdram, ctx, status_text, pen.x, pen.y, scale);
        return true;
    }
    if (abi::call(rdram, ctx, rec264_none_open, {}) == 0) return false;
    const float xf = hud::screen_x_factor(rdram);
    // The button sits left of the pen by status_button_x times the x factor and is raised by an
    // unscaled status_button_y.
    button(rdram, ctx, status_button_frame,
           {pen.x - f32(rdram, status_button_x) * xf, pen.y - f32(rdram, status_button_y)}, status_button_scale);
    line(rdram, ctx, start_choice ? start_choice_text : start_text, pen.x + xf * f32(rdram, status_text_x), pen.y,
         scale);
    return true;
}

// Always draws; the button is lifted by the same value used as the text scale, and the final flag
// picks the final prompt text.
void draw_prompt(std::uint8_t* rdram, MipsContext* ctx, Pen pen, bool final) {
    const float xf = hud::screen_x_factor(rdram);
    const float k = f32(rdram, prompt_size);
    button(rdram, ctx, prompt_button_frame, {pen.x - f32(rdram, prompt_button_x) * xf, pen.y - k}, prompt_button_scale);
    line(rdram, ctx, final ? final_prompt_text : prompt_text, pen.x + xf * f32(rdram, prompt_text_x), pen.y, k);
}

}  // namespace

// a0 player record, a1 view record, a2 and a3 passed on to the score table.
GAME_FUNCTION(hud_draw_notice_panel) {
    const std::uint32_t p = vexo::arg_u32(ctx, 0);
    const std::uint32_t view = vexo::arg_u32(ctx, 1);
    // The origin is the view's x and y plus the s16 offsets stored for this panel element in the
    // layout entry.
    const hud::Position origin =
        hud::layout_position(rdram, hud::layout_entry(rdram, ctx, p), panel_element, hud::view_at(rdram, view));
    Pen pen{origin.x, origin.y};
    const float step = f32(rdram, line_step) * hud::screen_y_factor(rdram);
    // The byte read below comes from the record that find_record48 returns for the current game
    // mode word.
    const std::uint32_t mode_record =
        abi::call(rdram, ctx, find_record48, {vexo::load_u32(rdram, front_records::game_mode_word)});
    const bool start_choice = vexo::load_u8(rdram, mode_record + prompt_choice) != 0;
    // The panel style is selected before the first string, and button() restores it after each
    // image.
    abi::call(rdram, ctx, gfx2d_reset_select, {panel_style});
    draw_title(rdram, ctx, p, pen);
    pen.y += step;
    const bool final = vexo::load_u8(rdram, p + op::notice_final) != 0;
    // Each line that is drawn advances the pen, so a skipped line leaves no gap; if the count is
    // skipped and the status is drawn, the status sits one step below the title and the prompt two
    // steps below.
    if (!final) {
        if (draw_player_count(rdram, ctx, p, pen)) pen.y += step;
        if (draw_status(rdram, ctx, p, pen, start_choice)) pen.y += step;
    }
    draw_prompt(rdram, ctx, pen, final);
    // A final panel places the prompt directly under the title and draws no score table.
    if (!final) abi::call(rdram, ctx, hud_draw_scoreboard, {p, view, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)});
}

}  // namespace game
