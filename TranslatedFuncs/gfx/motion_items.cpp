// Motion items: each step runs the item's script until a command waits, moves or stops,
// and moves the item on in its current state.

#include <cmath>
#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "gfx2d_records.hpp"
#include "motion_item_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace mi = motion_item;
namespace st = motion_item::states;
namespace cmd = motion_item::commands;

// Address of the s32 screen height, the extent a fall is tested against; a slide uses
// gfx2d::screen_width.
constexpr std::uint32_t screen_height = 0x801149E4;
// A glide ends once both of a step's moves are smaller than this distance.
constexpr std::uint32_t glide_end_distance = 0x800F21E0;  // f64
constexpr std::uint32_t screen_lower_bound = 0x800F21E8;  // f32, above and left
// glide_rate is this word divided by the glide's step count as a float.
constexpr std::uint32_t glide_rate_steps = 0x800F2228;    // f64, divided by the glide's steps
constexpr std::uint32_t acceleration_scale = 0x800F21D8;  // f64
// An item counts as off screen only past extent + 0x60 (96) on the high side.
constexpr std::int32_t off_screen_margin = 0x60;

// Holds only the item's address: every read and write goes straight to the item record in memory.
class Item {
public:
    Item(std::uint8_t* rdram, std::uint32_t item) : rdram_(rdram), item_(item) {}

    std::int32_t s32(std::uint32_t field) const { return vexo::load_s32(rdram_, item_ + field); }
    float f32(std::uint32_t field) const { return vexo::load_f32(rdram_, item_ + field); }
    void set(std::uint32_t field, std::int32_t v) {
        vexo::store_u32(rdram_, item_ + field, static_cast<std::uint32_t>(v));
    }
    void set(std::uint32_t field, float v) { vexo::store_f32(rdram_, item_ + field, v); }

    // The next operand word of the script.
    std::int32_t take() {
        const std::uint32_t at = vexo::load_u32(rdram_, item_ + mi::script);
        vexo::store_u32(rdram_, item_ + mi::script, at + 4);
        return vexo::load_s32(rdram_, at);
    }

private:
    std::uint8_t* rdram_;
    std::uint32_t item_;
};

float scaled_acceleration(const std::uint8_t* rdram, std::int32_t a) {
    return static_cast<float>(static_cast<double>(static_cast<float>(a)) * vexo::load_f64(rdram, acceleration_scale));
}

// Runs one command; true when the next is read at once.
bool run_command(const std::uint8_t* rdram, Item& item) {
    // A null script ends the item without reading anything.
    if (item.s32(mi::script) == 0) {
        item.set(mi::state, st::ended);
        return false;
    }
    switch (item.take()) {
        case cmd::place: {
            // x is taken into its own statement first, so x is read before y in script order.
            const std::int32_t x = item.take();
            item.set(mi::x, static_cast<float>(x));
            item.set(mi::y, static_cast<float>(item.take()));
            // place returns true, so the next command runs in the same step.
            return true;
        }
        case cmd::wait:
            item.set(mi::state, st::waiting);
            item.set(mi::wait, item.take());
            return false;
        case cmd::glide: {
            item.set(mi::visible, 1);
            item.set(mi::state, st::gliding);
            const std::int32_t x = item.take();
            const std::int32_t y = item.take();
            const std::int32_t steps = item.take();
            item.set(mi::target_x, static_cast<float>(x));
            item.set(mi::target_y, static_cast<float>(y));
            item.set(mi::glide_rate, static_cast<float>(vexo::load_f64(rdram, glide_rate_steps) /
                                                        static_cast<double>(static_cast<float>(steps))));
            return false;
        }
        case cmd::fall:
            item.set(mi::visible, 1);
            item.set(mi::state, st::falling);
            item.set(mi::fall_speed, 0.0f);
            item.set(mi::fall_acceleration, scaled_acceleration(rdram, item.take()));
            return false;
        case cmd::slide:
            item.set(mi::visible, 1);
            item.set(mi::state, st::sliding);
            item.set(mi::slide_speed, 0.0f);
            item.set(mi::slide_acceleration, scaled_acceleration(rdram, item.take()));
            return false;
        case cmd::stop:
            item.set(mi::state, st::stopped);
            item.set(mi::script, 0);
            return false;
        default:
            item.set(mi::state, st::ended);
            item.set(mi::script, 0);
            return false;
    }
}

// One glide step; true when the item arrived.
bool glide(const std::uint8_t* rdram, Item& item) {
    const float rate = item.f32(mi::glide_rate);
    const float dx = (item.f32(mi::target_x) - item.f32(mi::x)) * rate;
    const float dy = (item.f32(mi::target_y) - item.f32(mi::y)) * rate;
    item.set(mi::x, item.f32(mi::x) + dx);
    item.set(mi::y, item.f32(mi::y) + dy);
    const double end = vexo::load_f64(rdram, glide_end_distance);
    if (!(std::fabs(static_cast<double>(dx)) < end && std::fabs(static_cast<double>(dy)) < end)) return false;
    item.set(mi::x, item.f32(mi::target_x));
    item.set(mi::y, item.f32(mi::target_y));
    return true;
}

// One step of a fall or slide along one axis; true when the item left the screen.
bool accelerate(const std::uint8_t* rdram, Item& item, std::uint32_t position, std::uint32_t speed,
                std::uint32_t acceleration, std::uint32_t screen_extent) {
    // The position moves by the old speed before the speed gains the acceleration: speed 0 and
    // acceleration 2 give moves of 0, 2, 4 and so on.
    const float p = item.f32(position) + item.f32(speed);
    item.set(position, p);
    item.set(speed, item.f32(speed) + item.f32(acceleration));
    const float low = vexo::load_f32(rdram, screen_lower_bound);
    const float high = static_cast<float>(vexo::load_s32(rdram, screen_extent) + off_screen_margin);
    // Inside [low, extent + 96] the movement goes on; leaving that range hides the item and lets
    // the script continue.
    if (low <= p && p <= high) return false;
    item.set(mi::visible, 0);
    return true;
}

}  // namespace

// a0 motion item.
GAME_FUNCTION(gfx2d_item_step) {
    Item item(rdram, vexo::arg_u32(ctx, 0));
    // Whenever a state finishes, the state becomes reading and the loop runs the next command in
    // the same call.
    for (;;) {
        bool go_on = false;
        switch (item.s32(mi::state)) {
            case st::reading:
                go_on = run_command(rdram, item);
                break;
            case st::waiting: {
                const std::int32_t n = item.s32(mi::wait);
                item.set(mi::wait, n - 1);
                // The count drops once per call and the script goes on when it was already 0 or
                // less: wait 2 holds for two calls and continues on the third.
                go_on = n <= 0;
                break;
            }
            case st::gliding:
                go_on = glide(rdram, item);
                break;
            case st::falling:
                go_on = accelerate(rdram, item, mi::y, mi::fall_speed, mi::fall_acceleration, screen_height);
                break;
            case st::sliding:
                go_on = accelerate(rdram, item, mi::x, mi::slide_speed, mi::slide_acceleration, gfx2d::screen_width);
                break;
            // Stopped, ended and unknown states do nothing.
            default:
                return;
        }
        if (!go_on) return;
        item.set(mi::state, st::reading);
    }
}

// a0 motion item, a1 script.
GAME_FUNCTION(gfx2d_item_start) {
    const std::uint32_t item = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, item + mi::script, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, item + mi::state, static_cast<std::uint32_t>(st::reading));
    // Stepping at once runs the commands up to the first wait, move or stop immediately.
    abi::call(rdram, ctx, gfx2d_item_step, {item});
}

// a0 motion item, a1 x, a2 y (signed 16-bit in the low halves).
GAME_FUNCTION(gfx2d_item_init) {
    const std::uint32_t item = vexo::arg_u32(ctx, 0);
    // Only the low 16 bits count, sign-extended: 0xFFFF gives -1.0.
    vexo::store_f32(rdram, item + mi::x, static_cast<float>(static_cast<std::int16_t>(vexo::arg_u32(ctx, 1))));
    vexo::store_f32(rdram, item + mi::y, static_cast<float>(static_cast<std::int16_t>(vexo::arg_u32(ctx, 2))));
    // The item stays hidden until a glide, fall or slide sets visible.
    vexo::store_u32(rdram, item + mi::visible, 0);
    vexo::store_u32(rdram, item + mi::state, static_cast<std::uint32_t>(st::stopped));
    vexo::store_u32(rdram, item + mi::tag, 0xFFFFFFFFu);
}

}  // namespace game
