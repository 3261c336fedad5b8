// Highlight boxes queued by widgets during a frame and drawn over everything once, the
// four-band image frame drawn for a box without an image, and the per-port widget slots.

#include <bit>
#include <cstdint>

#include "../gfx/gfx2d_records.hpp"
#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "box_queue_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace bq = ui_boxes;

using screen_helpers::bits;
using screen_helpers::f32;
using screen_helpers::put_f32;
// Truncates toward zero into a signed 32-bit value, used both for the image frame number and for
// the pixel-aligned band geometry below.
std::int32_t trunc(float value) { return abi::truncate_to_s32(value); }

// The opacity float travels as its raw bits in an integer argument slot.
void draw_image_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t image, std::uint32_t frame, std::uint32_t rect,
                   float opacity, std::uint32_t tint) {
    abi::call(rdram, ctx, gfx2d_draw_image_at, {image, frame, rect, bits(opacity), tint});
}

// The slot in use, taken inside the five slots whatever the index word holds.
std::uint32_t current_slot(const std::uint8_t* rdram) {
    // The index word is stored unchecked by ui_slot_select, so it is clamped here on every use.
    const std::int32_t i = vexo::load_s32(rdram, ui_slots::index);
    constexpr std::int32_t lowest = -1;  // the block's first 16 bytes sit before slot 0
    constexpr std::int32_t highest = 3;
    // Clamping to -1..3 keeps every slot within the 80-byte block: index -1 maps to the block
    // start, 16 bytes before slot 0, and index 7 clamps to 3, which is first + 48 and ends exactly
    // at the block end.
    const std::int32_t slot = i < lowest ? lowest : i > highest ? highest : i;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(ui_slots::first) +
                                      slot * static_cast<std::int32_t>(ui_slots::slot_bytes));
}

}  // namespace

// a0 rectangle, a1 tint or 0, a2 image id (0 = the frame), a3 frame number (f32), stack +0x10
// opacity (f32). A full queue drops the box.
GAME_FUNCTION(ui_box_queue_add) {
    const std::int32_t count = vexo::load_s32(rdram, bq::count);
    // A negative or full count queues nothing, so the entry address below is always one of the ten
    // entries.
    if (count < 0 || count >= bq::max_boxes) return;
    const std::uint32_t rect = vexo::arg_u32(ctx, 0);
    const std::uint32_t tint = vexo::arg_u32(ctx, 1);
    const std::uint32_t entry = bq::box_at(count);
    // The rectangle's four floats are copied as raw words, so the caller's rectangle need not
    // outlive the call.
    for (std::uint32_t i = 0; i < 4; ++i)
        vexo::store_u32(rdram, entry + bq::box::rect + 4 * i, vexo::load_u32(rdram, rect + 4 * i));
    vexo::store_u32(rdram, entry + bq::box::image, vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, entry + bq::box::frame, vexo::arg_u32(ctx, 3));
    vexo::store_u32(rdram, entry + bq::box::opacity, vexo::stack_arg_u32(rdram, ctx, 0));
    vexo::store_u32(rdram, entry + bq::box::has_tint, tint != 0 ? 1 : 0);
    // Only three tint bytes are copied; with no tint the bytes are zeroed and has_tint is 0.
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, entry + bq::box::tint + i, tint != 0 ? vexo::load_u8(rdram, tint + i) : 0);
    // The count is raised only after the entry is complete.
    vexo::store_u32(rdram, bq::count, static_cast<std::uint32_t>(count + 1));
}

GAME_FUNCTION(ui_box_queue_draw) {
    const std::int32_t count = vexo::load_s32(rdram, bq::count);
    // A count above ten in memory draws only the ten entries; a negative one draws none.
    for (std::int32_t i = 0; i < count && i < bq::max_boxes; ++i) {
        const std::uint32_t entry = bq::box_at(i);
        const std::uint32_t image = vexo::load_u32(rdram, entry + bq::box::image);
        const float opacity = f32(rdram, entry + bq::box::opacity);
        if (image != 0) {
            const std::uint32_t tint =
                vexo::load_u32(rdram, entry + bq::box::has_tint) != 0 ? entry + bq::box::tint : 0;
            // The entry address serves as the rectangle because the rectangle sits at offset 0.
            draw_image_at(rdram, ctx, image, static_cast<std::uint32_t>(trunc(f32(rdram, entry + bq::box::frame))),
                          entry, opacity, tint);
        } else {
            // Boxes without an image get the four-band frame at frame number 0.
            abi::call(rdram, ctx, gfx2d_draw_image_frame, {entry, 0, bits(opacity)});
        }
    }
    // The queue empties after each draw, whatever the count held, so the next frame starts from
    // nothing.
    vexo::store_u32(rdram, bq::count, 0);
}

// a0 rectangle, a1 frame number, a2 opacity (f32): four image bands around the rectangle.
GAME_FUNCTION(gfx2d_draw_image_frame) {
    const std::uint32_t rect = vexo::arg_u32(ctx, 0);
    const std::uint32_t frame = vexo::arg_u32(ctx, 1);
    const float opacity = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const float factor = f32(rdram, bq::frame_band_factor);
    // Band thickness in whole pixels is the game-data factor scaled by each screen factor.
    const std::int32_t bx = trunc(factor * f32(rdram, gfx2d::screen_x_factor));
    const std::int32_t by = trunc(factor * f32(rdram, gfx2d::screen_y_factor));
    const float x = f32(rdram, rect);
    const float y = f32(rdram, rect + 4);
    const float w = f32(rdram, rect + 8);
    const float h = f32(rdram, rect + 12);
    const auto fbx = static_cast<float>(bx);
    const auto fby = static_cast<float>(by);
    // The outer rectangle grows by one band on every side; e.g. x=10, y=20, w=100, h=50 with bands
    // of 4 gives lx=6, ly=16, lw=108, lh=58, then my=20, mh=50.
    const auto lx = static_cast<float>(trunc(x - fbx));
    const auto ly = static_cast<float>(trunc(y - fby));
    const auto lw = static_cast<float>(trunc(w + 2.0f * fbx));
    const auto lh = static_cast<float>(trunc(h + 2.0f * fby));
    const float my = ly + fby;
    const float mh = lh - 2.0f * fby;

    // One 16-byte stack rectangle is rewritten and reused for all four band draws.
    abi::StackFrame band(ctx, 16);
    const auto draw_band = [&](std::uint32_t image, float bxp, float byp, float bw, float bh) {
        put_f32(rdram, band.at(0), bxp);
        put_f32(rdram, band.at(4), byp);
        put_f32(rdram, band.at(8), bw);
        put_f32(rdram, band.at(12), bh);
        draw_image_at(rdram, ctx, image, frame, band.at(0), opacity, bq::frame_tint);
    };
    // With that example the top band is at y 16, the bottom at y 66, both 108 wide and 4 high; the
    // left band is at x 6 and the right at x 110, both 50 high.
    draw_band(bq::frame_top_image, lx, ly, lw, fby);
    draw_band(bq::frame_bottom_image, lx, my + mh, lw, fby);
    draw_band(bq::frame_left_image, lx, my, fbx, mh);
    draw_band(bq::frame_right_image, lx + lw - fbx, my, fbx, mh);
}

// The raw index is stored without checks; current_slot clamps it when it is used.
GAME_FUNCTION(ui_slot_select) { vexo::store_u32(rdram, ui_slots::index, vexo::arg_u32(ctx, 0)); }

// Clearing covers the whole block, including the 16 bytes before slot 0 that index -1 reaches.
GAME_FUNCTION(ui_slots_clear) { vexo::fill_rdram(rdram, ui_slots::block, 0, ui_slots::block_bytes); }

// a0 source: 16 bytes into the slot in use.
GAME_FUNCTION(ui_slot_store) {
    const std::uint32_t from = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = current_slot(rdram);
    // The copy moves four words, so a 16-byte source is read whole into the slot.
    for (std::uint32_t i = 0; i < ui_slots::slot_bytes; i += 4)
        vexo::store_u32(rdram, slot + i, vexo::load_u32(rdram, from + i));
}

// a0 destination: the 16 bytes of the slot in use.
GAME_FUNCTION(ui_slot_load) {
    const std::uint32_t to = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = current_slot(rdram);
    // The slot is copied out word by word, the reverse of ui_slot_store.
    for (std::uint32_t i = 0; i < ui_slots::slot_bytes; i += 4)
        vexo::store_u32(rdram, to + i, vexo::load_u32(rdram, slot + i));
}

}  // namespace game
