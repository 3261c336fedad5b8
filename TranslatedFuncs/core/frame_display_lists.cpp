// The fixed parts of every frame's display list: its opening commands, the screen and
// z-buffer clear, the one-colour overlay of the fades and the playing modes' per-frame
// drawing entry.

#include "../support/abi.hpp"
#include "display_list_writer.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "game_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include <algorithm>
#include <array>

namespace game {

namespace {

using abi::call;
namespace R = game_record;
namespace fw = frame_words;

// Both static lists are called from the opening commands in frame_begin_dl, right after its first
// command.
constexpr std::uint32_t static_list_a = 0x80103340;
constexpr std::uint32_t static_list_b = 0x80103370;
// There are two 16-byte viewports, one per display-list half. frame_begin_dl picks the one at
// list_half and rewrites only that one, so each half's list points at its own copy.
constexpr std::uint32_t viewports = 0x80166140;
constexpr std::uint32_t viewport_size = 16;
constexpr std::uint32_t open_scissor_scale = 0x800FB0C8;
constexpr std::uint32_t clear_scissor_scale = 0x800FB090;
constexpr std::uint32_t area_leave_timer = 0x800FB094;
constexpr std::uint32_t area_172_timer = 0x800FB098;

constexpr std::uint32_t pipe_sync = 0xE7000000;
constexpr std::uint32_t set_cycle_type = 0xE3000A01;
constexpr std::uint32_t cycle_one = 0x00000000;
constexpr std::uint32_t cycle_two = 0x00100000;
constexpr std::uint32_t cycle_fill = 0x00300000;
constexpr std::uint32_t set_color_image_16 = 0xFF100000;
constexpr std::uint32_t set_fill_color = 0xF7000000;
constexpr std::uint32_t z_fill_color = 0xFFFCFFFC;
constexpr std::uint32_t fill_rect = 0xF6000000;
constexpr std::uint32_t set_scissor = 0xED000000;
// These are mode and combiner ids passed to gfx_set_rendermode and gfx_set_combine, not emitted as
// commands.
constexpr std::uint32_t z_render_mode = 20;
constexpr std::uint32_t overlay_render_mode = 19;
constexpr std::uint32_t overlay_combiner = 25;

// Areas whose leaving blanks the screen for a moment while the next area loads.
constexpr std::array<std::int32_t, 9> loading_areas = {173, 174, 178, 184, 193, 194, 204, 213, 214};
constexpr std::int32_t area_172 = 172;
// Frame count passed to res_set_sync_frames when the game leaves a loading area.
constexpr std::uint32_t area_sync_frames = 7;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

std::uint32_t building_record(const std::uint8_t* rdram) { return word(rdram, fw::building_pointer); }

// x goes into bits 14 to 23 and y into bits 2 to 11, each cut to 10 bits, so 1024 wraps to 0. For
// example, (320, 240) gives 0x005003C0.
std::uint32_t rect_corner(std::uint32_t x, std::uint32_t y) { return ((x & 0x3FF) << 14) | ((y & 0x3FF) << 2); }

// Scales width - 1 and height - 1 by the f32 at scale_addr, truncates, and packs x into bits 12 to
// 23 and y into bits 0 to 11. With a scale of 4, 320 by 240 gives 1276 and 956, so 0x4FC3BC. A
// zero size becomes -1 through the signed cast.
std::uint32_t scissor_corner(const std::uint8_t* rdram, std::uint32_t width, std::uint32_t height,
                             std::uint32_t scale_addr) {
    const float k = vexo::load_f32(rdram, scale_addr);
    const auto x = static_cast<std::uint32_t>(
        abi::truncate_to_s32(static_cast<float>(static_cast<std::int32_t>(width - 1)) * k));
    const auto y = static_cast<std::uint32_t>(
        abi::truncate_to_s32(static_cast<float>(static_cast<std::int32_t>(height - 1)) * k));
    return ((x << 12) & 0xFFF000) | (y & 0xFFF);
}

// The screen width minus one goes in the low 12 bits, the same packing that frame_clear_dl applies
// to its own width.
std::uint32_t color_image_word(const std::uint8_t* rdram) {
    return set_color_image_16 | ((word(rdram, fw::screen_width) - 1) & 0xFFF);
}

// Emits the fill colour once, then one one-row rectangle from (x0, y) to (x1, y) for each y in
// [y0, y1) that in_pass accepts. Only the colour is emitted when y1 <= y0.
void fill_rows(std::uint8_t* rdram, std::uint32_t x0, std::uint32_t x1, std::int32_t y0, std::int32_t y1,
               bool (*in_pass)(std::int32_t y, std::int32_t y0)) {
    dl::append(rdram, set_fill_color, z_fill_color);
    for (std::int32_t y = y0; y < y1; ++y) {
        if (!in_pass(y, y0)) continue;
        const auto row = static_cast<std::uint32_t>(y);
        dl::append(rdram, fill_rect | rect_corner(x1, row), rect_corner(x0, row));
    }
}

// Returns zero when current_rec_field38 returns zero, otherwise the result of current_rec_fielde0.
// A zero first result and an area of 0 therefore look the same to follow_area_change.
std::int32_t area_now(std::uint8_t* rdram, MipsContext* ctx) {
    if (call(rdram, ctx, current_rec_field38, {}) == 0) return 0;
    return static_cast<std::int32_t>(call(rdram, ctx, current_rec_fielde0, {}));
}

bool is_loading_area(std::int32_t area) {
    return std::find(loading_areas.begin(), loading_areas.end(), area) != loading_areas.end();
}

// Acts only when the area differs from the one stored in the record. Going from a loading area to
// one outside the list, such as 173 to 0, sets both timers and asks for 7 sync frames, while 173
// to 174 sets nothing. Going from 172 to 0 or below uses the 172 timer, and 172 to 5 only stores
// the new area.
void follow_area_change(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r) {
    const auto old_area = vexo::load_s32(rdram, r + R::area);
    const std::int32_t new_area = area_now(rdram, ctx);
    if (new_area == old_area) return;
    if (is_loading_area(old_area) && !is_loading_area(new_area)) {
        const float blank = vexo::load_f32(rdram, area_leave_timer);
        vexo::store_f32(rdram, r + R::timer_b, blank);
        vexo::store_f32(rdram, r + R::timer_c, blank);
        call(rdram, ctx, res_set_sync_frames, {area_sync_frames});
    } else if (old_area == area_172 && new_area <= 0) {
        const float blank = vexo::load_f32(rdram, area_172_timer);
        vexo::store_f32(rdram, r + R::timer_b, blank);
        vexo::store_f32(rdram, r + R::timer_c, blank);
    }
    vexo::store_u32(rdram, r + R::area, static_cast<std::uint32_t>(new_area));
}

}  // namespace

// a0 game record (not read): opens the list of the frame record being built.
GAME_FUNCTION(frame_begin_dl) {
    const std::uint32_t f = building_record(rdram);
    // Rewinds the write pointer to the frame record's list start, so this must run before any
    // other append of the frame. Every later dl::append lands after these opening commands.
    vexo::store_u32(rdram, variables::display_list_pointer, word(rdram, f + frame_record::list_start));
    const std::uint32_t width = word(rdram, fw::screen_width);
    const std::uint32_t height = word(rdram, fw::screen_height);

    dl::append(rdram, 0xDB060000, 0);
    dl::append(rdram, 0xDE000000, static_list_a);
    dl::append(rdram, 0xDE000000, static_list_b);
    dl::append(rdram, 0xFE000000, word(rdram, fw::z_buffer));

    const std::uint32_t vp = viewports + viewport_size * word(rdram, fw::list_half);
    // Eight halfwords: at 320 by 240 they are 640, 480, 0x3FF, 0, 640, 480, 0, 0.
    const std::array<std::uint16_t, 8> viewport = {
        static_cast<std::uint16_t>(2 * width), static_cast<std::uint16_t>(2 * height), 0x3FF, 0,
        static_cast<std::uint16_t>(2 * width), static_cast<std::uint16_t>(2 * height), 0, 0};
    for (std::uint32_t i = 0; i < viewport.size(); ++i) vexo::store_u16(rdram, vp + 2 * i, viewport[i]);
    // This command carries the viewport's address, so the halfwords above must be written first.
    dl::append(rdram, 0xDC080008, vp);
    dl::append(rdram, set_scissor, scissor_corner(rdram, width, height, open_scissor_scale));
}

// a0 game record, a1 width, a2 height.
GAME_FUNCTION(frame_clear_dl) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t w = vexo::arg_u32(ctx, 1);
    const std::uint32_t h = vexo::arg_u32(ctx, 2);
    // Fills the whole z-buffer rectangle first, without interleave. frame_fill_dl leaves the
    // colour image on the frame buffer and the cycle type at two, and the commands below override
    // both.
    call(rdram, ctx, frame_fill_dl, {r, 0, w, 0, h, 0});
    dl::append(rdram, set_scissor, scissor_corner(rdram, w, h, clear_scissor_scale));
    dl::append(rdram, set_color_image_16 | ((w - 1) & 0xFFF),
               word(rdram, building_record(rdram) + frame_record::frame_buffer));
    dl::append(rdram, set_cycle_type, cycle_fill);
    dl::append(rdram, 0xFCFFFFFF, 0xFFFE793C);
    dl::append(rdram, 0xE200001C, 0);
    dl::append(rdram, set_fill_color, 0x00010001);
    dl::append(rdram, fill_rect | rect_corner(w, h), 0);
}

// a0 not read, a1 x0, a2 x1, a3 y0, sp+0x10 y1, sp+0x14 interleave: fills the rectangle of
// the z-buffer with the farthest depth, every row or in two passes of alternate rows.
GAME_FUNCTION(frame_fill_dl) {
    const std::uint32_t x0 = vexo::arg_u32(ctx, 1);
    const std::uint32_t x1 = vexo::arg_u32(ctx, 2);
    const std::uint32_t y0 = vexo::arg_u32(ctx, 3);
    const std::uint32_t y1 = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t interleave = vexo::stack_arg_u32(rdram, ctx, 1);

    dl::append(rdram, pipe_sync, 0);
    call(rdram, ctx, gfx_set_rendermode, {z_render_mode});
    // The colour image points at the z-buffer so the fills write depth. After the fills it points
    // back at the frame buffer, and the cycle type is left at two.
    dl::append(rdram, color_image_word(rdram), word(rdram, fw::z_buffer));
    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, set_cycle_type, cycle_fill);

    if (interleave == 0) {
        dl::append(rdram, set_fill_color, z_fill_color);
        dl::append(rdram, fill_rect | rect_corner(x1, y1), rect_corner(x0, y0));
    } else {
        const auto first = static_cast<std::int32_t>(y0);
        const auto last = static_cast<std::int32_t>(y1);
        // When video_mode_word is nonzero, the passes split rows by bit 1 of y in absolute pairs;
        // otherwise they take alternate rows counted from y0. For y0 3 and y1 8 that gives 4, 5
        // then 3, 6, 7 in the first case, or 3, 5, 7 then 4, 6 in the second.
        if (call(rdram, ctx, video_mode_word, {}) != 0) {
            fill_rows(rdram, x0, x1, first, last, [](std::int32_t y, std::int32_t) { return (y & 2) == 0; });
            fill_rows(rdram, x0, x1, first, last, [](std::int32_t y, std::int32_t) { return (y & 2) != 0; });
        } else {
            fill_rows(rdram, x0, x1, first, last, [](std::int32_t y, std::int32_t start) { return ((y - start) & 1) == 0; });
            fill_rows(rdram, x0, x1, first, last, [](std::int32_t y, std::int32_t start) { return ((y - start) & 1) != 0; });
        }
    }

    dl::append(rdram, color_image_word(rdram), word(rdram, building_record(rdram) + frame_record::frame_buffer));
    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, set_cycle_type, cycle_two);
}

// a0 not read, a1 colour (red, green, blue, alpha bytes), a2 x0, a3 y0, sp+0x10 x1,
// sp+0x14 y1.
GAME_FUNCTION(frame_overlay_dl) {
    const std::uint32_t colour = vexo::arg_u32(ctx, 1);
    // A zero alpha returns before any command is appended. draw_fade in frame_build clears the
    // three colour bytes, so its overlays are black at the alpha it derives.
    const std::uint8_t alpha = vexo::load_u8(rdram, colour + 3);
    if (alpha == 0) return;
    // Negative values clamp to 0 and the rest keep their low 10 bits, so 1030 becomes 6. This
    // keeps the shifts below in the same fields that rect_corner uses.
    auto coordinate = [](std::uint32_t value) {
        return static_cast<std::int32_t>(value) < 0 ? 0u : value & 0x3FF;
    };
    const std::uint32_t x0 = coordinate(vexo::arg_u32(ctx, 2));
    const std::uint32_t y0 = coordinate(vexo::arg_u32(ctx, 3));
    const std::uint32_t x1 = coordinate(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t y1 = coordinate(vexo::stack_arg_u32(rdram, ctx, 1));
    // Colour bytes 0x10, 0x20, 0x30, 0x80 pack to 0x10203080, with red in the top byte.
    const std::uint32_t prim = static_cast<std::uint32_t>(vexo::load_u8(rdram, colour)) << 24 |
                               static_cast<std::uint32_t>(vexo::load_u8(rdram, colour + 1)) << 16 |
                               static_cast<std::uint32_t>(vexo::load_u8(rdram, colour + 2)) << 8 | alpha;

    dl::append(rdram, pipe_sync, 0);
    dl::append(rdram, set_cycle_type, cycle_one);
    const bool managed_state = call(rdram, ctx, video_mode_word, {}) != 0;
    if (managed_state) {
        call(rdram, ctx, gfx_set_rendermode, {overlay_render_mode});
        call(rdram, ctx, gfx_set_combine, {overlay_combiner});
    } else {
        dl::append(rdram, 0xE200001C, 0x00504240);
        dl::append(rdram, 0xFCFFFFFF, 0xFFFDF6FB);
    }
    dl::append(rdram, 0xFA00FFFF, prim);
    dl::append(rdram, fill_rect | (x1 << 14) | (y1 << 2), (x0 << 14) | (y0 << 2));
    // The render mode and combiner were set behind the drawing code's state cache.
    if (!managed_state) call(rdram, ctx, gfx_cache_reset, {});
}

// a0 game record: the per-frame drawing entry of the playing modes.
GAME_FUNCTION(main_frame_begin) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // Until the record is started, or while blank_timer is above zero, the screen is only cleared.
    // The area is followed only in the drawing branch, so a change made during blanking is acted
    // on once drawing resumes.
    if (word(rdram, r + R::started) == 0 || vexo::load_f32(rdram, r + R::blank_timer) > 0.0f) {
        call(rdram, ctx, frame_clear_dl, {r, word(rdram, fw::screen_width), word(rdram, fw::screen_height)});
    } else {
        follow_area_change(rdram, ctx, r);
        call(rdram, ctx, scene_frame, {r + R::scene});
    }
    // The UI, texture-view and remaining calls run in both branches.
    call(rdram, ctx, ui_frame_draw, {});
    call(rdram, ctx, frame_begin_nop, {r + R::pool_a});
    call(rdram, ctx, gfx2d_begin_global_alpha, {r + R::game_state});
    call(rdram, ctx, texview_frame, {});
}

}  // namespace game
