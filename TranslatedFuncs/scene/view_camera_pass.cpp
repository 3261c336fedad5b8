// The camera pass: the active cameras' viewports laid out on the screen, the positioned
// shake sources stepped, the cameras updated and their view boxes merged for the next
// frame's culling; and the animated step of one viewport toward a new rectangle.

#include <bit>
#include <iterator>

#include "../support/abi.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "view_pass_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace vp = view_pass;
using abi::call;

// Viewport rectangle in screen units: left x, top y, width and height.
struct Rect {
    float x, y, w, h;
};

// Usable screen area after the margins, plus its halves, which every split layout uses.
struct Layout {
    float left, top, width, height, half_width, half_height;
};

float f32_at(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }

// These are the four fields that view_viewport_step animates.
void set_viewport(std::uint8_t* rdram, std::uint32_t cam, const Rect& r) {
    vexo::store_f32(rdram, cam + camera::viewport_width, r.w);
    vexo::store_f32(rdram, cam + camera::viewport_height, r.h);
    vexo::store_f32(rdram, cam + camera::viewport_left, r.x);
    vexo::store_f32(rdram, cam + camera::viewport_top, r.y);
}

// With fewer than two active views the area is the whole screen. With two or more, margins read
// from global layout values are cut off each side. Example: screen 320 wide, left 16, width cut 16
// gives left 16 and width 288. The halves are the size times the global vp::half value.
Layout screen_layout(const std::uint8_t* rdram, std::uint32_t set, float screen_w, float screen_h) {
    float left = 0.0f;
    float top = 0.0f;
    float right = screen_w;
    float bottom = screen_h;
    if (vexo::load_u32(rdram, set + vp::set::active_count) >= 2) {
        bottom = screen_h - f32_at(rdram, vp::layout_height_cut);
        top = f32_at(rdram, vp::layout_top);
        left = f32_at(rdram, vp::layout_left);
        right = screen_w - f32_at(rdram, vp::layout_width_cut);
    }
    const float width = right - left;
    const float height = bottom - top;
    const float half = f32_at(rdram, vp::half);
    return {left, top, width, height, width * half, height * half};
}

// Bit 0 of i picks the right column and bit 1 the lower row, so 0 is top left, 1 top right, 2
// bottom left and 3 bottom right.
Rect quadrant(const Layout& l, std::uint32_t i) {
    const float x = (i & 1) != 0 ? l.left + l.half_width : l.left;
    const float y = (i & 2) != 0 ? l.top + l.half_height : l.top;
    return {x, y, l.half_width, l.half_height};
}

void step_shake_sources(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set) {
    namespace shake = camera::shake;
    std::uint32_t source = vexo::load_u32(rdram, set + vp::set::active_shakes);
    while (source != 0) {
        // next is read before the source may be unlinked, because moving it to the free list
        // rewrites its link.
        const std::uint32_t next = vexo::load_u32(rdram, source + shake::source_next);
        bool died_out = true;
        // &= still makes every call, so all three channels are stepped each frame. The source dies
        // out only when each channel returns exactly 1.
        for (std::uint32_t c = 0; c < 3; ++c)
            died_out &= call(rdram, ctx, view_helper_b, {source + shake::source_channels + shake::channel_size * c}) == 1;
        if (died_out) {
            call(rdram, ctx, list_remove, {set + vp::set::active_shakes, source});
            call(rdram, ctx, list_push_front, {set + vp::set::free_shakes, source});
        }
        source = next;
    }
}

// Viewports for one to four views; a count the layout does not know changes nothing, and
// cameras beyond those the layout places keep their rectangles.
void lay_out(std::uint8_t* rdram, std::uint32_t set, const Layout& l) {
    const std::uint32_t n = vexo::load_u32(rdram, set + vp::set::active_count);
    std::uint32_t cam = vexo::load_u32(rdram, set + camera_set::active_cameras);
    // Each call takes the next camera of the active list. Once the list is used up, further
    // rectangles are dropped.
    auto place = [&](const Rect& r) {
        if (cam == 0) return;
        set_viewport(rdram, cam, r);
        cam = vexo::load_u32(rdram, cam + camera::next);
    };
    if (n == 1) {
        // With one view no margins were cut, so the origin and full area are the whole screen.
        place({0.0f, 0.0f, l.width, l.height});
    } else if (n == 2 && vexo::load_u8(rdram, vp::side_by_side) == 0) {
        place({l.left, l.top, l.width, l.half_height});
        place({l.left, l.top + l.half_height, l.width, l.half_height});
    } else if (n == 2) {
        place({l.left, l.top, l.half_width, l.height});
        place({l.left + l.half_width, l.top, l.half_width, l.height});
    } else if (n == 3) {
        // Cameras take the quadrants of playing slots in slot order. Example: slots 0, 1 and 3
        // playing gives quadrants 0, 1 and 3 and leaves quadrant 2 empty.
        for (std::uint32_t i = 0; i < 4; ++i)
            if (vexo::load_u8(rdram, vp::player_slots + vp::player_slot_size * i + vp::player_slot_playing) == 1)
                place(quadrant(l, i));
    } else if (n == 4) {
        for (std::uint32_t i = 0; i < 4; ++i) place(quadrant(l, i));
    }
}

// Seeds the merged boxes with one camera's six words each (min x, y, z, then max x, y, z) and sets
// the mask, copied as raw words.
void copy_boxes(std::uint8_t* rdram, std::uint32_t cam, std::uint32_t mask) {
    for (std::uint32_t i = 0; i < 6; ++i) {
        vexo::store_u32(rdram, vp::merged_frustum_box + 4 * i, vexo::load_u32(rdram, cam + camera::frustum_box + 4 * i));
        vexo::store_u32(rdram, vp::merged_eye_box + 4 * i, vexo::load_u32(rdram, cam + camera::eye_box + 4 * i));
    }
    vexo::store_u32(rdram, vp::merged_mask, mask);
}

// Widens the merged box on each axis, only where the given box reaches further.
void merge_box(std::uint8_t* rdram, std::uint32_t merged, std::uint32_t box) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float lo = f32_at(rdram, box + 4 * i);
        const float hi = f32_at(rdram, box + 12 + 4 * i);
        if (lo < f32_at(rdram, merged + 4 * i)) vexo::store_f32(rdram, merged + 4 * i, lo);
        if (hi > f32_at(rdram, merged + 12 + 4 * i)) vexo::store_f32(rdram, merged + 12 + 4 * i, hi);
    }
}

// Short-circuit: current_rec_field3c is not called when the pause byte is set.
bool cameras_run_here(std::uint8_t* rdram, MipsContext* ctx) {
    return vexo::load_u8(rdram, vp::pause) != 0 || call(rdram, ctx, current_rec_field3c, {}) != 0;
}

// The first camera can be updated up to three times, once per true condition. Its boxes are copied
// only after those updates, then each later camera is updated at most once and merged in.
void update_active_cameras(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first) {
    if (cameras_run_here(rdram, ctx)) call(rdram, ctx, view_camera_update, {first});
    if (call(rdram, ctx, float_helper_1257, {}) != 0) call(rdram, ctx, view_camera_update, {first});
    if (call(rdram, ctx, current_rec_field38, {}) != 0) call(rdram, ctx, view_camera_update, {first});
    copy_boxes(rdram, first, vexo::load_u32(rdram, first + camera::visibility_mask));
    for (std::uint32_t cam = vexo::load_u32(rdram, first + camera::next); cam != 0;
         cam = vexo::load_u32(rdram, cam + camera::next)) {
        if (cameras_run_here(rdram, ctx)) call(rdram, ctx, view_camera_update, {cam});
        merge_box(rdram, vp::merged_frustum_box, cam + camera::frustum_box);
        merge_box(rdram, vp::merged_eye_box, cam + camera::eye_box);
        vexo::store_u32(rdram, vp::merged_mask,
                        vexo::load_u32(rdram, vp::merged_mask) | vexo::load_u32(rdram, cam + camera::visibility_mask));
    }
}

// A change in the active count restarts the countdown at 2 and records the new count; otherwise it
// counts down to 0 and stays there. Example: 1 to 2 views gives 2, then 1 and 0 on the next two
// frames.
void count_down_change(std::uint8_t* rdram, std::uint32_t set) {
    const std::uint32_t n = vexo::load_u32(rdram, set + vp::set::active_count);
    if (vexo::load_u32(rdram, set + vp::set::previous_count) == n) {
        const std::uint32_t countdown = vexo::load_u32(rdram, set + vp::set::change_countdown);
        if (countdown != 0) vexo::store_u32(rdram, set + vp::set::change_countdown, countdown - 1);
    } else {
        vexo::store_u32(rdram, set + vp::set::change_countdown, 2);
        vexo::store_u32(rdram, set + vp::set::previous_count, n);
    }
}

// One of the four viewport fields: its offset and the three constants of its step.
struct ViewportField {
    std::uint32_t offset;
    // The three words lie at +0, +4 and +8, so the fields' constants are 12 bytes apart.
    std::uint32_t constants;  // step, timer when growing, timer when shrinking
};

constexpr ViewportField viewport_fields[] = {
    {camera::viewport_width, vp::viewport_steps},
    {camera::viewport_height, vp::viewport_steps + 12},
    {camera::viewport_left, vp::viewport_steps + 24},
    {camera::viewport_top, vp::viewport_steps + 36},
};

// A nonzero input_stub snaps the field to its target. Otherwise the field moves one step without
// passing the target and reloads the screen-clear timer. Example: value 100, target 110, step 4
// gives 104, 108, 110. An equal value leaves the timer alone.
void step_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const ViewportField& field, float target) {
    const std::uint32_t at = cam + field.offset;
    if (call(rdram, ctx, input_stub, {}) != 0) {
        vexo::store_f32(rdram, at, target);
        return;
    }
    const float value = f32_at(rdram, at);
    const float step = f32_at(rdram, field.constants);
    if (value < target) {
        // The timer constant is copied as a raw word; view_draw_pass reads the timer as f32.
        vexo::store_u32(rdram, vp::screen_clear_timer, vexo::load_u32(rdram, field.constants + 4));
        const float next = value + step;
        vexo::store_f32(rdram, at, next > target ? target : next);
    } else if (value > target) {
        vexo::store_u32(rdram, vp::screen_clear_timer, vexo::load_u32(rdram, field.constants + 8));
        const float next = value - step;
        vexo::store_f32(rdram, at, next < target ? target : next);
    }
}

}  // namespace

// a0 camera set record.
GAME_FUNCTION(view_cameras_update) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    // The screen size is kept as integers and converted for the float layout.
    const auto screen_w = static_cast<float>(vexo::load_s32(rdram, vp::screen_width));
    const auto screen_h = static_cast<float>(vexo::load_s32(rdram, vp::screen_height));
    const Layout layout = screen_layout(rdram, set, screen_w, screen_h);
    step_shake_sources(rdram, ctx, set);

    const std::uint32_t main = set + camera_set::main_camera;
    // The main camera always covers the whole screen and ignores the split margins.
    set_viewport(rdram, main, {0.0f, 0.0f, screen_w, screen_h});
    // While either query is nonzero the split layout is skipped, so the active cameras keep their
    // earlier rectangles.
    if (call(rdram, ctx, float_helper_1257, {}) == 0 && call(rdram, ctx, current_rec_field38, {}) == 0)
        lay_out(rdram, set, layout);
    // The merged boxes and mask keep the main camera's values only when no camera is active;
    // otherwise update_active_cameras seeds them again from the first active camera.
    copy_boxes(rdram, main, vexo::load_u32(rdram, vp::main_camera_mask));
    call(rdram, ctx, view_camera_update, {main});

    const std::uint32_t first = vexo::load_u32(rdram, set + camera_set::active_cameras);
    if (first != 0) update_active_cameras(rdram, ctx, first);
    count_down_change(rdram, set);
}

// a0 camera record, a1..a3 target width, height, left, sp+0x10 target top (f32 bits).
GAME_FUNCTION(view_viewport_step) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    // The targets arrive as raw float bits in integer registers plus one stack word, in the order
    // of viewport_fields.
    const float targets[] = {std::bit_cast<float>(vexo::arg_u32(ctx, 1)), std::bit_cast<float>(vexo::arg_u32(ctx, 2)),
                             std::bit_cast<float>(vexo::arg_u32(ctx, 3)),
                             std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, 0))};
    for (std::size_t i = 0; i < std::size(viewport_fields); ++i) step_field(rdram, ctx, cam, viewport_fields[i], targets[i]);
}

}  // namespace game
