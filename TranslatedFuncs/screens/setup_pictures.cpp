// The roster and side pictures of a player panel. Both dim while the panel's player is ready and
// draw a box in the side's colour over themselves; the side picture cross-fades from the side
// it showed to the new one whenever the record's side changes. Confirming either opens the page
// on which its value is chosen.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;
namespace rec = player_slot;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Side picture local data.
constexpr std::uint32_t shown_side = 0x00;     // s32, 0 before the first frame
// Takes shown_side's old value when the side changes, and is cleared once the cross-fade finishes,
// so the old picture is drawn only during the fade.
constexpr std::uint32_t previous_side = 0x04;  // s32, the side fading out, 0 none
// The cross-fade tween spans 0x08 to 0x18, which gives side_local_size 24. Its current value sits
// 4 bytes in, at 0x0C.
constexpr std::uint32_t cross_fade = 0x08;     // 16-byte tween of the new picture's weight
constexpr std::uint32_t cross_fade_current = 0x0C;
constexpr std::uint32_t side_local_size = 24;

// The roster image is the record's marker byte plus this base, so marker 2 gives image 3301.
constexpr std::uint32_t roster_image_base = 3299;  // roster id 1 shows the carousel's first picture

// Side record fields.
constexpr std::uint32_t side_image = 0xA;        // s16
constexpr std::uint32_t side_image_frame = 0xC;  // s32

// Game data.
constexpr std::uint32_t roster_dim_free = 0x800F5E80;   // f32
constexpr std::uint32_t roster_dim_ready = 0x800F5E84;  // f32
constexpr std::uint32_t roster_box_alpha = 0x800F5E88;  // f32
constexpr std::uint32_t side_rest = 0x800F5E8C;         // f32, where the fade rests
constexpr std::uint32_t side_full = 0x800F5E90;         // f32
constexpr std::uint32_t side_dim_ready = 0x800F5E94;    // f32
constexpr std::uint32_t side_dim_free = 0x800F5E98;     // f32
constexpr std::uint32_t side_box_alpha = 0x800F5E9C;    // f32
// When the panel's record is inactive, its border uses this colour record instead of a side's.
constexpr std::uint32_t free_colour = 0x800F5E34;       // colour record of a free record

using screen_helpers::bits;
using screen_helpers::call;

// A snapshot of a panel's slot state. With no slot entry it stays all zero and false, and callers
// check entry first.
struct Panel {
    std::uint32_t entry = 0, record = 0;
    bool active = false, ready = false;
};

// Looks up the slot entry that owns object, then reads the player's record, its active byte and
// the entry's ready word.
Panel panel_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object) {
    Panel p;
    p.entry = ss::scr_slot_of(rdram, ctx, object);
    if (p.entry == 0) return p;
    p.record = rec::record(static_cast<std::uint32_t>(load_s32(rdram, p.entry + ss::player)));
    p.active = vexo::load_u8(rdram, p.record + rec::active) != 0;
    p.ready = load_s32(rdram, p.entry + ss::ready) != 0;
    return p;
}

// Maps a side number to its side record. The result doubles as a colour record: draw_side and
// set_colour read its first three bytes as the colour.
std::uint32_t side_record(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t side) {
    return call(rdram, ctx, find_record8, {side});
}

std::uint32_t record_side(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_u8(rdram, record + rec::second_group);
}

// The border's alpha is the box's current effective opacity times the float at factor. For
// example, 0.8 × 0.5 draws at 0.4.
void draw_side_box(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t box, std::uint32_t colour,
                   std::uint32_t factor) {
    const float alpha = load_f32(rdram, box + uiobj::eff_opacity) * load_f32(rdram, factor);
    call(rdram, ctx, gfx2d_draw_border, {box + uiobj::x, colour, bits(alpha), 0, 0, 1, 1, 1});
}

// Copies three colour bytes from the record at from, or writes zeros when from is 0.
void set_colour(std::uint8_t* rdram, std::uint32_t box, std::uint32_t from) {
    for (std::uint32_t c = 0; c < 3; ++c)
        vexo::store_u8(rdram, box + uiobj::colour + c, from != 0 ? vexo::load_u8(rdram, from + c) : 0);
}

// The box drawn with the picture of side record `side` at `alpha`.
void draw_side(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t box, std::uint32_t side, float alpha) {
    // A side of 0 leaves the box's image and frame as they are, but still zeroes its colour and
    // sets the opacity.
    if (side != 0) {
        vexo::store_u16(rdram, box + uiobj::image, vexo::load_u16(rdram, side + side_image));
        store_f32(rdram, box + uiobj::image_frame, static_cast<float>(load_s32(rdram, side + side_image_frame)));
    }
    set_colour(rdram, box, side);
    store_f32(rdram, box + uiobj::eff_opacity, alpha);
    call(rdram, ctx, obj_draw, {box});
}

void draw_side_picture(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t box, std::uint32_t local) {
    const float a = load_f32(rdram, box + uiobj::eff_opacity);
    const float f = load_f32(rdram, local + cross_fade_current);
    // w_old is computed before the slot lookup, from the box opacity as the handler received it.
    const float w_old = a * (load_f32(rdram, side_full) - f);
    const Panel p = panel_of(rdram, ctx, box);
    if (p.entry == 0) return;
    float w_new = f * a;
    // An active and ready player is dimmed by side_dim_ready; an inactive one by side_dim_free. An
    // active player who is not ready is not dimmed.
    if (p.active && p.ready) w_new *= load_f32(rdram, side_dim_ready);
    if (!p.active) w_new *= load_f32(rdram, side_dim_free);
    set_colour(rdram, box, 0);
    store_f32(rdram, box + uiobj::eff_opacity, w_new);
    // An inactive record leaves the box with no image and draws nothing here. The handler still
    // returns 1, so no default draw follows.
    if (!p.active) {
        vexo::store_u16(rdram, box + uiobj::image, 0);
        return;
    }
    const std::uint32_t previous = load_u32(rdram, local + previous_side);
    // previous_side is nonzero only between a side change and the end of its cross-fade.
    if (previous != 0) {
        // The box alone under the fading picture, then that picture.
        vexo::store_u16(rdram, box + uiobj::image, 0);
        store_f32(rdram, box + uiobj::image_frame, 0.0f);
        store_f32(rdram, box + uiobj::eff_opacity, w_old);
        call(rdram, ctx, obj_draw, {box});
        draw_side(rdram, ctx, box, side_record(rdram, ctx, previous), w_old);
    }
    const std::uint32_t current = side_record(rdram, ctx, record_side(rdram, p.record));
    draw_side(rdram, ctx, box, current, w_new);
    // The default draw runs with the image and opacity that draw_side just left on the box.
    call(rdram, ctx, obj_call_handler, {box, uimsg::draw, 0, 0});
    // Colour is reset after drawing. The border then reads the box's opacity, which is now w_new,
    // so its alpha is w_new × side_box_alpha.
    set_colour(rdram, box, 0);
    draw_side_box(rdram, ctx, box, current, side_box_alpha);
}

}  // namespace

GAME_FUNCTION(scr_roster_picture_handler) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::layout: {
            const Panel p = panel_of(rdram, ctx, box);
            if (p.entry == 0) break;
            // Layout shows the picture only while the record is active, and gives it the roster
            // image derived from the marker byte.
            const std::uint32_t state = load_u32(rdram, box + uiobj::state);
            store_u32(rdram, box + uiobj::state,
                      p.active ? state | uiobj::state_visible : state & ~uiobj::state_visible);
            if (!p.active) break;
            vexo::store_u16(
                rdram, box + uiobj::image,
                static_cast<std::uint16_t>(vexo::load_u8(rdram, p.record + rec::marker) + roster_image_base));
            store_f32(rdram, box + uiobj::image_frame, 0.0f);
            break;
        }
        case uimsg::draw: {
            const Panel p = panel_of(rdram, ctx, box);
            // A free panel is dimmed by roster_dim_free and a ready one by roster_dim_ready. An
            // active player who is not ready keeps full opacity.
            if (p.entry != 0 && (!p.active || p.ready)) {
                const float dim = load_f32(rdram, p.active ? roster_dim_ready : roster_dim_free);
                store_f32(rdram, box + uiobj::eff_opacity, load_f32(rdram, box + uiobj::eff_opacity) * dim);
            }
            call(rdram, ctx, obj_call_handler, {box, uimsg::draw, 0, 0});
            if (p.entry != 0) {
                // The border uses the colour of the record's side, or free_colour when the record
                // is inactive. Its alpha builds on the already-dimmed opacity.
                const std::uint32_t colour =
                    p.active ? side_record(rdram, ctx, record_side(rdram, p.record)) : free_colour;
                draw_side_box(rdram, ctx, box, colour, roster_box_alpha);
            }
            result = 1;
            break;
        }
        case uimsg::action_b:
            // Asks the ancestors to open the roster page and marks the button as handled.
            call(rdram, ctx, obj_send_to_ancestors, {box, ss::msg_roster_page, 0, 0});
            result = 1;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(scr_side_picture_handler) {
    const std::uint32_t box = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {box, side_local_size});
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::activate: {
            const std::uint32_t rest = load_u32(rdram, side_rest);
            // All three tween values are set to side_rest, so the cross-fade stays at rest until
            // the first side change.
            call(rdram, ctx, tween1_init, {local + cross_fade, rest, rest, rest});
            break;
        }
        case uimsg::tick: {
            const Panel p = panel_of(rdram, ctx, box);
            // Nothing is tracked while the panel has no entry or its record is inactive. A side
            // that changed in the meantime is therefore caught on the next active tick.
            if (p.entry == 0 || !p.active) break;
            const std::uint32_t side = record_side(rdram, p.record);
            // On the first active tick shown_side is still 0, so previous_side stays 0 and the new
            // picture fades in from 0.0 with nothing fading out.
            if (side != load_u32(rdram, local + shown_side)) {
                store_u32(rdram, local + previous_side, load_u32(rdram, local + shown_side));
                call(rdram, ctx, tween1_init, {local + cross_fade, bits(0.0f), bits(1.0f), bits(0.5f)});
            }
            store_u32(rdram, local + shown_side, side);
            // When the step toward 1.0 reports the run's end, the outgoing picture stops being
            // drawn.
            if (call(rdram, ctx, tween1_step, {local + cross_fade, load_u32(rdram, a2), bits(1.0f)}) != 0)
                store_u32(rdram, local + previous_side, 0);
            break;
        }
        case uimsg::draw:
            draw_side_picture(rdram, ctx, box, local);
            result = 1;
            break;
        case uimsg::action_b:
            // Asks the ancestors to open the side page.
            call(rdram, ctx, obj_send_to_ancestors, {box, ss::msg_side_page, 0, 0});
            result = 1;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
