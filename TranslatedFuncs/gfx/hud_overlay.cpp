// Shared pieces of the overlay routines of a player's view.

#include "hud_overlay.hpp"

#include <bit>

#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "overlay_player_records.hpp"
#include "vexo/memory.hpp"

namespace game::hud {

namespace {

namespace op = overlay_player;

// Passed as the first argument of every frame_overlay_dl call from overlay_fill.
constexpr std::uint32_t overlay_record = 0x8013D8C0;
constexpr std::uint32_t layout_table = 0x800F2770;
// Each layout index takes 96 bytes, split into 32-byte parts per video mode; index 2 in mode 1 is
// at table + 192 + 32 = +224.
constexpr std::uint32_t layout_size = 96;
constexpr std::uint32_t layout_mode_size = 32;
constexpr std::uint32_t score_ids = match_rec::at(match_rec::side_count);  // count, then the ids
constexpr std::uint32_t scores = 0x80124F90;     // s32 per id

}  // namespace

View view_at(const std::uint8_t* rdram, std::uint32_t view) {
    return {vexo::load_f32(rdram, view + op::view_record::width), vexo::load_f32(rdram, view + op::view_record::height),
            vexo::load_f32(rdram, view + op::view_record::x), vexo::load_f32(rdram, view + op::view_record::y)};
}

std::uint32_t layout_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    const std::uint32_t index = vexo::load_u32(rdram, player + op::layout_index);
    const std::uint32_t mode = abi::call(rdram, ctx, video_mode_word, {});
    return layout_table + layout_size * index + layout_mode_size * mode;
}

// The offsets are signed 16-bit, with x at the element offset and y 2 bytes later, so a panel can
// sit left of or above the view origin.
Position layout_position(const std::uint8_t* rdram, std::uint32_t entry, std::uint32_t element, const View& view) {
    return {view.x + static_cast<float>(vexo::load_s16(rdram, entry + element)),
            view.y + static_cast<float>(vexo::load_s16(rdram, entry + element + 2))};
}

std::int32_t score_of(const std::uint8_t* rdram, std::uint32_t id) { return vexo::load_s32(rdram, scores + 4 * id); }

// Follows the player's selection pointer and reads the id byte from that record.
std::uint32_t own_id(const std::uint8_t* rdram, std::uint32_t player) {
    return vexo::load_u8(rdram, vexo::load_u32(rdram, player + op::selection) + op::selection_record::player_id);
}

// A best_id of 0 means no best has been taken yet, so the first other listed id sets the best even
// when its score is negative; only a strictly greater score replaces it. An id of 0 never holds
// the best, because the next listed id replaces it whatever its score.
std::int32_t own_lead(const std::uint8_t* rdram, std::uint32_t own) {
    std::int32_t best = 0;
    std::uint32_t best_id = 0;
    const std::int32_t count = vexo::load_s32(rdram, score_ids);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t id = vexo::load_u32(rdram, score_ids + 4 + 4 * static_cast<std::uint32_t>(i));
        if (id == own) continue;
        const std::int32_t score = score_of(rdram, id);
        if (best_id == 0 || score > best) {
            best = score;
            best_id = id;
        }
    }
    // With no other listed ids, best stays 0 and the lead is the own score. The subtraction is
    // done unsigned so that it wraps, for example own 5 and best 8 give -3.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(score_of(rdram, own)) -
                                     static_cast<std::uint32_t>(best));
}

void draw_image(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame, Position at,
                float x_scale, float y_scale) {
    // Truncates, keeps the low 16 bits as a signed value and sign-extends it to a word, so 70000.0
    // becomes 4464.
    const auto coordinate = [](float v) {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<std::int16_t>(abi::truncate_to_s32(v))));
    };
    abi::call(rdram, ctx, gfx2d_draw_image_id,
              {image, frame, coordinate(at.x), coordinate(at.y), bits(x_scale), bits(y_scale), 1});
}

float draw_string(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text, std::int32_t x, std::int32_t y,
                  std::uint32_t alpha, Shade shade, float scale) {
    abi::call(rdram, ctx, gfx2d_draw_string,
              {text, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), alpha, 0,
               shade == Shade::on ? 1u : 0u, bits(scale), bits(scale)});
    // The pen x after the text is read from f0, where the call leaves it.
    return vexo::fpr_f32(ctx, 0);
}

std::uint32_t text_or_default(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t text) {
    return abi::call(rdram, ctx, ptr_or_default, {text});
}

Rgba colour_of(const std::uint8_t* rdram, std::uint32_t record, std::uint8_t alpha) {
    return {vexo::load_u8(rdram, record), vexo::load_u8(rdram, record + 1), vexo::load_u8(rdram, record + 2), alpha};
}

void overlay_fill(std::uint8_t* rdram, MipsContext* ctx, const Rgba& colour, std::int32_t left, std::int32_t top,
                  std::int32_t right, std::int32_t bottom) {
    // The colour is written as four bytes r, g, b, a into a stack slot whose address is passed to
    // the display-list routine.
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t at = frame.at(0);
    vexo::store_u8(rdram, at, colour.r);
    vexo::store_u8(rdram, at + 1, colour.g);
    vexo::store_u8(rdram, at + 2, colour.b);
    vexo::store_u8(rdram, at + 3, colour.a);
    const auto w = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    abi::call(rdram, ctx, frame_overlay_dl, {overlay_record, at, w(left), w(top), w(right), w(bottom)});
}

float screen_x_factor(const std::uint8_t* rdram) { return vexo::load_f32(rdram, gfx2d::screen_x_factor); }
float screen_y_factor(const std::uint8_t* rdram) { return vexo::load_f32(rdram, gfx2d::screen_y_factor); }
// Reinterprets the float's bits so it can be passed in an integer argument slot.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace game::hud
