// Timed notices, which show a fixed two-object layout and close by themselves after a time,
// and fade boxes, whose filled box fades in or out over the screens below, is drawn a few
// more times at its end value and then removes itself, continuing the flow when asked.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "notice_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace nt = notice;
namespace fb = fadebox;

std::uint32_t make_notice(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler) {
    const std::uint32_t first = abi::call(rdram, ctx, ui_obj_create, {nt::template_address, nt::template_count, 0});
    vexo::store_u32(rdram, first + ob::handler, handler);
    return first;
}

// The notices' shared messages; v0 the default handler's answer to the handled flag.
void notice_handler(std::uint8_t* rdram, MipsContext* ctx, bool timed_by_message) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t extra = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate:
            // Notice A's incoming transition ends with the message that starts its timer.
            abi::call(rdram, ctx, ui_handler_common_a,
                      {obj, timed_by_message ? 1u : 0u, timed_by_message ? nt::msg_start_timer : 0u, 0, 0, 1, 1});
            abi::call(rdram, ctx, ui_handler_common_c, {obj, 0, 0, 1, 1});
            if (!timed_by_message) vexo::store_u32(rdram, obj + ob::timer, vexo::load_u32(rdram, nt::timer_b));
            break;
        case uimsg::changed:
            abi::call(rdram, ctx, ui_handler_common_b, {obj, timed_by_message ? 0u : 1u, 0, nt::msg_transition_done, 1, 1});
            if (timed_by_message) handled = 1;
            break;
        case uimsg::timer_expired:
            abi::call(rdram, ctx, obj_send_message3, {obj});
            break;
        case nt::msg_start_timer:
            if (timed_by_message) vexo::store_u32(rdram, obj + ob::timer, vexo::load_u32(rdram, nt::timer_a));
            break;
        case nt::msg_transition_done:
            abi::call(rdram, ctx, ui_run_deferred, {});
            abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              abi::call(rdram, ctx, ui_default_handler, {obj, handled, 0, msg, param, extra})));
}

std::uint32_t make_fade_box(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler) {
    abi::StackFrame flag(ctx, 8);
    vexo::store_u32(rdram, flag.at(0), vexo::arg_u32(ctx, 0));
    return abi::call(rdram, ctx, ui_obj_create_handler, {0, handler, flag.at(0)});
}

struct FadeEnds {
    float start;                // opacity on activation
    double direction;           // +1 fades in, -1 fades out
    std::uint32_t floor_at;     // f64: at or below, 0.0
    std::uint32_t ceiling_at;   // f64: at or above, the full value
    std::uint32_t full_at;      // f32
};

// v0 1 when the draw is to be skipped, else 0.
void fade_box_handler(std::uint8_t* rdram, MipsContext* ctx, const FadeEnds& ends, bool fading_in) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {obj, fb::data_size});
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::create:
            vexo::store_u32(rdram, data + fb::continue_flag, vexo::load_u32(rdram, param));
            break;
        case uimsg::activate:
            vexo::store_f32(rdram, obj + ob::opacity, ends.start);
            vexo::store_u8(rdram, obj + ob::box_alpha, fb::box_alpha);
            break;
        case uimsg::tick: {
            if (vexo::load_u32(rdram, data + fb::end_draws) > fb::draws_before_close)
                abi::call(rdram, ctx, obj_send_message3, {obj});
            const double dt = vexo::load_f32(rdram, param);
            const double n = static_cast<double>(vexo::load_f32(rdram, obj + ob::opacity)) + ends.direction * fb::fade_speed * dt;
            float opacity;
            if (n <= vexo::load_f64(rdram, ends.floor_at))
                opacity = 0.0f;
            else if (n >= vexo::load_f64(rdram, ends.ceiling_at))
                opacity = vexo::load_f32(rdram, ends.full_at);
            else
                opacity = static_cast<float>(n);
            vexo::store_f32(rdram, obj + ob::opacity, opacity);
            break;
        }
        case uimsg::draw: {
            const float opacity = vexo::load_f32(rdram, obj + ob::opacity);
            const bool at_end = fading_in ? opacity >= vexo::load_f32(rdram, fb::in_counted) : opacity <= 0.0f;
            if (at_end) vexo::store_u32(rdram, data + fb::end_draws, vexo::load_u32(rdram, data + fb::end_draws) + 1);
            if (at_end && !fading_in) result = 1;
            break;
        }
        case uimsg::changed:
            abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
            if (vexo::load_u32(rdram, data + fb::continue_flag) != 0) abi::call(rdram, ctx, ui_run_deferred, {});
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace

// v0 the first object of a notice timed by message 29.
GAME_FUNCTION(ui_notice_a_create) { vexo::return_s32(ctx, static_cast<std::int32_t>(make_notice(rdram, ctx, nt::handler_a))); }

// v0 the first object of a notice timed from its activation.
GAME_FUNCTION(ui_notice_b_create) { vexo::return_s32(ctx, static_cast<std::int32_t>(make_notice(rdram, ctx, nt::handler_b))); }

GAME_FUNCTION(ui_notice_a_handler) { notice_handler(rdram, ctx, true); }
GAME_FUNCTION(ui_notice_b_handler) { notice_handler(rdram, ctx, false); }

// a0 continue flag: v0 a new box that fades in.
GAME_FUNCTION(ui_fade_box_in_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(make_fade_box(rdram, ctx, fb::in_handler)));
}

// a0 continue flag: v0 a new box that fades out.
GAME_FUNCTION(ui_fade_box_out_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(make_fade_box(rdram, ctx, fb::out_handler)));
}

GAME_FUNCTION(ui_fade_box_in_handler) {
    fade_box_handler(rdram, ctx, {0.0f, 1.0, fb::in_floor, fb::in_ceiling, fb::in_full}, true);
}

GAME_FUNCTION(ui_fade_box_out_handler) {
    fade_box_handler(rdram, ctx,
                     {vexo::load_f32(rdram, fb::out_start), -1.0, fb::out_floor, fb::out_ceiling, fb::out_full}, false);
}

}  // namespace game
