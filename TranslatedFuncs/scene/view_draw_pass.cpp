// The view pass: the whole screen cleared while views move or a quadrant stays empty, then
// every active camera's view with its overlays, and last the main camera's texts.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "camera_set_records.hpp"
#include "frame_driver_records.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "view_pass_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace vp = view_pass;
using abi::call;

// Second argument to view_setup_dl; nonzero makes its header fill the viewport.
constexpr std::uint32_t full_setup = 1;
constexpr std::uint32_t three_views = 3;

// Writes one two-word command at the shared display-list pointer and moves the pointer on by 8
// bytes.
void append(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = vexo::load_u32(rdram, variables::display_list_pointer);
    vexo::store_u32(rdram, at, w0);
    vexo::store_u32(rdram, at + 4, w1);
    vexo::store_u32(rdram, variables::display_list_pointer, at + 8);
}

// Runs the screen-clear timer down; true while it is running.
bool clear_timer_running(std::uint8_t* rdram, std::uint32_t set) {
    // While paused, or with exactly three views (one quadrant has no camera), the timer is
    // reloaded every frame, so the clear never stops.
    if (vexo::load_u8(rdram, vp::pause) != 0 || vexo::load_u32(rdram, set + vp::set::active_count) == three_views)
        vexo::store_u32(rdram, vp::screen_clear_timer, vexo::load_u32(rdram, vp::clear_time));
    float timer = vexo::load_f32(rdram, vp::screen_clear_timer);
    if (timer != 0.0f) {
        timer -= vexo::load_f32(rdram, math::frame_time_factor);
        // Compared in double against the f64 floor; once below it the timer snaps to 0 instead of
        // running past zero.
        if (static_cast<double>(timer) < vexo::load_f64(rdram, vp::clear_timer_floor)) timer = 0.0f;
        vexo::store_f32(rdram, vp::screen_clear_timer, timer);
    }
    return timer != 0.0f;
}

// Fills the whole colour image with black through the first camera's viewport slot.
void clear_screen(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first) {
    const std::uint32_t width = vexo::load_u32(rdram, vp::screen_width);
    const std::uint32_t height = vexo::load_u32(rdram, vp::screen_height);
    // The first camera's viewport record for the current frame buffer is overwritten with the full
    // screen size so the clear covers everything.
    const std::uint32_t slot =
        first + camera::viewport + camera::viewport_record_size * vexo::load_u32(rdram, vp::frame_buffer_index);
    vexo::store_u16(rdram, slot + 0, static_cast<std::uint16_t>(width));
    vexo::store_u16(rdram, slot + 2, static_cast<std::uint16_t>(height));
    vexo::store_u16(rdram, slot + 8, static_cast<std::uint16_t>(width));
    vexo::store_u16(rdram, slot + 10, static_cast<std::uint16_t>(height));

    const float scale = vexo::load_f32(rdram, vp::scissor_scale);
    // (extent - 1) times the scale, truncated and kept to 12 bits. Example: extent 320 and scale 4
    // give 1276.
    auto scissor = [&](std::uint32_t extent) {
        return static_cast<std::uint32_t>(abi::truncate_to_s32(static_cast<float>(static_cast<std::int32_t>(extent - 1)) * scale)) &
               0xFFF;
    };
    const std::uint32_t colour_image =
        vexo::load_u32(rdram, vexo::load_u32(rdram, vp::frame_record) + vp::frame_colour_image);
    // These words go out in this fixed order. The slot word points at the viewport record just
    // written, and the last command carries width and height kept to 10 bits each.
    append(rdram, 0xE7000000, 0);
    append(rdram, 0xDE000000, vp::clear_list_a);
    append(rdram, 0xDE000000, vp::clear_list_b);
    append(rdram, 0xDC080008, slot);
    append(rdram, 0xED000000, scissor(width) << 12 | scissor(height));
    append(rdram, 0xFF100000 | ((width - 1) & 0xFFF), colour_image);
    append(rdram, 0xE3000A01, 0x00300000);
    append(rdram, 0xFCFFFFFF, 0xFFFE793C);
    append(rdram, 0xE200001C, 0);
    append(rdram, 0xF7000000, 0x00010001);
    append(rdram, 0xF6000000 | (width & 0x3FF) << 14 | (height & 0x3FF) << 2, 0);
    call(rdram, ctx, gfx_cache_reset, {});
}

bool sequence_takes_view(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, current_rec_field38, {}) != 0 || call(rdram, ctx, float_helper_1257, {}) != 0;
}

// View header, scene, optional static-effect sprites, hooks, messages, and the rectangles only in
// a nonzero game mode, in that order so the overlays land on the scene.
void draw_view(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, std::uint32_t w, std::uint32_t cam) {
    call(rdram, ctx, view_setup_dl, {cam, full_setup});
    call(rdram, ctx, view_draw_scene, {cam, w});
    if (vexo::load_u32(rdram, cam + camera::static_effect) != 0)
        call(rdram, ctx, hud_draw_sprites, {cam, vexo::load_u16(rdram, cam + vp::static_effect_percent)});
    call(rdram, ctx, view_hud_hooks, {cam});
    call(rdram, ctx, hud_draw_messages, {set, cam});
    if (vexo::load_u32(rdram, vp::game_mode) != 0) call(rdram, ctx, hud_draw_rects, {cam});
}

}  // namespace

// a0 camera set record, a1 world record.
GAME_FUNCTION(view_draw_all) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t w = vexo::arg_u32(ctx, 1);
    const std::uint32_t main = set + camera_set::main_camera;
    // Zeroes the main camera's fog colour each frame before any header reads it.
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, main + camera::fog_colour + i, 0);

    const std::uint32_t first = vexo::load_u32(rdram, set + camera_set::active_cameras);
    // The clear borrows the first camera's viewport slot, so it needs at least one active camera.
    if (clear_timer_running(rdram, set) && first != 0) clear_screen(rdram, ctx, first);
    for (std::uint32_t cam = first; cam != 0; cam = vexo::load_u32(rdram, cam + camera::next)) {
        draw_view(rdram, ctx, set, w, cam);
        // The check comes after each view, so while a sequence takes the view only the first
        // camera draws.
        if (sequence_takes_view(rdram, ctx)) break;
    }

    // The main camera comes last so its header and texts go over every split view.
    call(rdram, ctx, view_setup_dl, {main, full_setup});
    if (vexo::load_u32(rdram, set + vp::set::active_count) == 0) call(rdram, ctx, view_hud_hooks, {main});
    call(rdram, ctx, hud_draw_messages, {set, main});
    // The timer text is drawn only while the world countdown is above zero.
    if (vexo::load_f32(rdram, w + frame_driver::world::countdown) > 0.0f)
        call(rdram, ctx, view_draw_timer_text, {bigrec::holder, main});
}

}  // namespace game
