// The model view: a front-end object that shows one model of the world data spinning, wobbling
// and lit by a colour that may bounce, drawn under the main view's projection, while a texture
// hook rotates the rows of one captured texture over time. Beside it the creator of the fixed
// three-object template.

#include <bit>
#include <cstdint>

#include "../core/game_records.hpp"
#include "../gfx/gfx_state_records.hpp"
#include "../gfx/texture_records.hpp"
#include "../math/float_call.hpp"
#include "../screens/screen_helpers.hpp"
#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "camera_hooks.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "model_view_records.hpp"
#include "section0_table_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace mv = model_view;
namespace tr = model_view::tex_rotate;

// The three-record template that ui_template3_create passes to ui_obj_create, with the caller's a0
// as the third argument.
constexpr std::uint32_t template_address = 0x00414CD0;
constexpr std::uint32_t template_count = 3;
constexpr std::uint32_t matrix_bytes = 64;

using screen_helpers::bits;
using screen_helpers::f32;
using screen_helpers::put;
using screen_helpers::put_f32;
using screen_helpers::u32;

// cvt to an unsigned word as the compiled code does it: values from 2^31 up lose 2^31 first.
std::uint8_t low_byte_unsigned(float value) {
    // Values under 2^31, negatives included, truncate straight to a signed word; larger ones lose
    // 2^31 first and get bit 31 back, so 3000000000.0 becomes 3000000000 again and -1.5 becomes
    // 0xFFFFFFFF.
    constexpr float two_31 = 2147483648.0f;
    const std::uint32_t word = value < two_31 ? static_cast<std::uint32_t>(abi::truncate_to_s32(value))
                                              : static_cast<std::uint32_t>(abi::truncate_to_s32(value - two_31)) | 0x80000000u;
    // Only the low byte survives: 300.0 gives 44, and -1.5 gives 255.
    return static_cast<std::uint8_t>(word);
}

// Shifts by a register take the low five bits of the amount, as sllv does.
std::uint32_t shifted(std::uint32_t value, std::uint32_t amount) { return value << (amount & 31); }

void copy_bytes(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) vexo::store_u8(rdram, to + i, vexo::load_u8(rdram, from + i));
}

std::uint32_t msg_activate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data) {
    // A model id of 0 means none is chosen yet, and only then is the default stored.
    if (u32(rdram, mv::model_id) == 0) {
        // Only advances the shared random seed.
        abi::call(rdram, ctx, rand_range, {1, 100});
        put(rdram, mv::model_id, mv::default_model_id);
    }
    // Saved so that destroy can write back the view float that draw_model changes and the fog
    // switch that msg_draw clears.
    put(rdram, data + mv::saved_view_float, u32(rdram, mv::view_float));
    put(rdram, data + mv::saved_fog_switch, u32(rdram, gfx_state::fog_switch));
    // The earlier capture is freed first because the zeroing below drops the only pointer to it;
    // zeroing also disarms the hook and resets the row position to 0.
    if (const std::uint32_t buffer = u32(rdram, tr::address + tr::buffer); buffer != 0)
        abi::call(rdram, ctx, mem_free, {buffer});
    vexo::fill_rdram(rdram, tr::address, 0, tr::size);
    // Comes back through ui_model_view_handler, whose reset case runs view_init on the main view
    // record.
    abi::call(rdram, ctx, obj_send_message, {obj, mv::msg_reset_view, 0, 0});

    put(rdram, data + mv::active, 1);
    put_f32(rdram, data + mv::angles + 4, 0.0f);
    put_f32(rdram, data + mv::angles + 8, 0.0f);
    put_f32(rdram, data + mv::position, 0.0f);
    put(rdram, data + mv::angles, u32(rdram, mv::start_angle_x));
    put(rdram, data + mv::position + 4, u32(rdram, mv::start_position_y));
    put(rdram, data + mv::position + 8, u32(rdram, mv::start_position_z));
    // set_lights rescales this direction to light_length at each draw and writes it back, so its
    // starting length does not matter.
    put(rdram, data + mv::light_direction, u32(rdram, mv::start_light_x));
    put(rdram, data + mv::light_direction + 4, u32(rdram, mv::start_light_y));
    put(rdram, data + mv::light_direction + 8, u32(rdram, mv::start_light_z));
    for (std::uint32_t c = 0; c < 3; ++c)
        put(rdram, data + mv::colour_velocity + 4 * c, u32(rdram, mv::start_velocities + 4 * c));
    // Armed only after the clear above, so the next texture of a suitable kind that the hook sees
    // is captured.
    put(rdram, tr::address + tr::armed, 1);
    return 0;
}

// The flag byte, the front end's mode and the first player's record choose the other colour.
bool alternative_colour(std::uint8_t* rdram, MipsContext* ctx) {
    // Any failed test gives false: no running match, a non-zero state mode, or a first record that
    // is 0 or whose tested byte is 0.
    if (vexo::load_u8(rdram, match_rec::at(match_rec::match_running)) == 0) return false;
    if (vexo::load_s32(rdram, game_state::state_mode) != 0) return false;
    const std::uint32_t first = abi::call(rdram, ctx, table_word_at, {0});
    return first != 0 && vexo::load_u8(rdram, first + bigrec::byte_6e1) != 0;
}

void msg_tick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, float dt) {
    // The one flag bit picks both the fast spin rate and the bouncing colours.
    const bool bouncing = (u32(rdram, game_state::state_active_bits) & mv::fast_spin_bit) != 0;
    if (u32(rdram, data + mv::active) != 0) {
        const float k = f32(rdram, bouncing ? mv::spin_fast : mv::spin_slow);
        // The spin restarts at exactly 0 once it passes spin_limit, and the overshoot is dropped:
        // with a limit of 360, 359.5 plus a step of 1 gives 0, not 0.5.
        float spin = f32(rdram, data + mv::angles + 4) + dt * k;
        if (spin > f32(rdram, mv::spin_limit)) spin = 0.0f;
        put_f32(rdram, data + mv::angles + 4, spin);
        // The row position moves only once the hook holds a capture.
        if (u32(rdram, tr::address + tr::buffer) != 0)
            put_f32(rdram, tr::address + tr::position,
                    f32(rdram, tr::address + tr::position) + dt * f32(rdram, mv::rotate_rate));
    }
    // Runs even when the view is inactive. With limit 1, value 0.9, velocity 0.5 and dt 0.4, the
    // sum 1.1 reaches the limit, so the channel becomes 1 and the velocity -0.5; the next tick
    // gives 0.8.
    if (bouncing) {
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t channel = data + mv::light_colour + 4 * c;
            const std::uint32_t velocity = data + mv::colour_velocity + 4 * c;
            const float limit = f32(rdram, mv::colour_limits + 4 * c);
            const float v = f32(rdram, velocity);
            float next = f32(rdram, channel) + v * dt;
            if (next >= limit) {
                put_f32(rdram, velocity, -v);
                next = limit;
            } else if (next <= 0.0f) {
                put_f32(rdram, velocity, -v);
                next = 0.0f;
            }
            put_f32(rdram, channel, next);
        }
        return;
    }
    // Each channel is a table byte times the f64 scale, narrowed to float; a bouncing tick returns
    // above and never reaches this.
    const std::uint32_t bytes = alternative_colour(rdram, ctx) ? mv::alt_colour_bytes : mv::colour_bytes;
    const double scale = vexo::load_f64(rdram, mv::colour_byte_scale);
    for (std::uint32_t c = 0; c < 3; ++c)
        put_f32(rdram, data + mv::light_colour + 4 * c,
                static_cast<float>(static_cast<double>(vexo::load_u8(rdram, bytes + c)) * scale));
}

// The wobble follows the frame counter, read as an unsigned word.
float wobble(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t unsigned_fix, MipsFunction trig, std::uint32_t amplitude) {
    const std::uint32_t frames = u32(rdram, frame_words::frames_submitted);
    // A count with bit 31 set converts as a negative int, so the f64 at the fix address is added
    // only in that case.
    double t = static_cast<double>(static_cast<std::int32_t>(frames));
    if ((frames & 0x80000000u) != 0) t += vexo::load_f64(rdram, unsigned_fix);
    const auto angle = static_cast<float>(t * vexo::load_f64(rdram, mv::wobble_rate));
    return math::call_f32(rdram, ctx, trig, angle) * f32(rdram, amplitude);
}

void set_lights(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data) {
    const std::uint32_t dir = data + mv::light_direction;
    float x = f32(rdram, dir), y = f32(rdram, dir + 4), z = f32(rdram, dir + 8);
    // A zero length skips the rescale and leaves the stored direction as it was.
    const float n = math::call_f32(rdram, ctx, sqrtf, x * x + y * y + z * z);
    if (n != 0.0f) {
        const float s = f32(rdram, mv::light_length) / n;
        x *= s;
        y *= s;
        z *= s;
        put_f32(rdram, dir, x);
        put_f32(rdram, dir + 4, y);
        put_f32(rdram, dir + 8, z);
    }
    const float direction[] = {x, y, z};
    // Each component and channel is multiplied by its own scale and cut to a byte by
    // low_byte_unsigned; the colour byte goes to both light_colour_bytes and light_colour_copy.
    for (std::uint32_t c = 0; c < 3; ++c) {
        vexo::store_u8(rdram, mv::light_direction_bytes + c,
                       low_byte_unsigned(direction[c] * f32(rdram, mv::direction_scales[c])));
        const std::uint8_t colour =
            low_byte_unsigned(f32(rdram, data + mv::light_colour + 4 * c) * f32(rdram, mv::colour_scales[c]));
        vexo::store_u8(rdram, mv::light_colour_bytes + c, colour);
        vexo::store_u8(rdram, mv::light_colour_copy + c, colour);
    }
}

void draw_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t matrix, std::uint32_t index) {
    put(rdram, mv::view_word, 0);
    put(rdram, mv::view_float, u32(rdram, mv::draw_view_float));
    abi::call(rdram, ctx, view_setup_dl, {mv::main_view, 0});

    vexo::fill_rdram(rdram, data + mv::position_offset, 0, 12);
    abi::call(rdram, ctx, math_mtx_translation,
              {matrix, u32(rdram, data + mv::position), u32(rdram, data + mv::position + 4),
               u32(rdram, data + mv::position + 8)});

    // The wobble tilts the model about x by a sine and about z by a cosine of the frame count, and
    // never about y.
    put_f32(rdram, data + mv::wobble, wobble(rdram, ctx, mv::sine_unsigned_fix, sinf, mv::wobble_x));
    put_f32(rdram, data + mv::wobble + 4, 0.0f);
    put_f32(rdram, data + mv::wobble + 8, wobble(rdram, ctx, mv::cosine_unsigned_fix, cosf, mv::wobble_z));
    const float r = f32(rdram, mv::angle_scale);
    const MipsFunction rotations[] = {math_mtx_prerotate_x, math_mtx_prerotate_y, math_mtx_prerotate_z};
    // Each angle is the stored angle plus its wobble, times angle_scale. The rotations apply x,
    // then y, then z, and the y and z rows are swapped after them.
    for (std::uint32_t axis = 0; axis < 3; ++axis) {
        const float angle = r * (f32(rdram, data + mv::angles + 4 * axis) + f32(rdram, data + mv::wobble + 4 * axis));
        abi::call(rdram, ctx, rotations[axis], {matrix, bits(angle)});
    }
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {matrix});

    varkon::run_stretch_projection_hook(rdram, matrix);
    // The low bit of list_half picks one of the two 64-byte fixed matrices, so successive halves
    // alternate between the two slots.
    const std::uint32_t fixed =
        mv::fixed_matrices + mv::fixed_matrix_size * (u32(rdram, frame_words::list_half) & 1u);
    abi::call(rdram, ctx, math_mtx_f2l, {matrix, fixed});

    set_lights(rdram, ctx, data);

    const std::uint32_t model = abi::call(rdram, ctx, scene_table58_entry, {s0table::world_record, index});
    // The texture hook is set only around these draw calls, so the row rotation applies to this
    // model's textures.
    put(rdram, texture::hook, mv::tex_hook);
    abi::call(rdram, ctx, gfx_cache_reset, {});
    abi::call(rdram, ctx, gfx_state_clear, {});
    abi::call(rdram, ctx, gfx_draw_model_set1, {model, fixed, mv::lights, 0, 0});
    abi::call(rdram, ctx, gfx_draw_model_pair, {});
    put(rdram, texture::hook, 0);
}

std::uint32_t msg_draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t data) {
    abi::call(rdram, ctx, obj_draw, {obj});
    // The object's own drawing always runs; an inactive view stops right after it and still
    // answers 1.
    if (u32(rdram, data + mv::active) == 0) return 1;

    abi::StackFrame frame(ctx, matrix_bytes);
    const std::uint32_t matrix = frame.at(0);
    abi::call(rdram, ctx, math_mtx_identity, {matrix});
    put(rdram, gfx_state::fog_switch, 0);
    // Only the low 16 bits of the model id are searched. A result of -1 means no entry; the model
    // is then skipped, but the resets below still run.
    const auto index = static_cast<std::int32_t>(
        abi::call(rdram, ctx, scene_find_id, {s0table::world_record, u32(rdram, mv::model_id) & 0xFFFFu}));

    // The fog colour takes fog_level in red, green and blue. Its alpha is the effective opacity
    // times the level, clamped to the range 0 through the level, so an opacity of 0.5 gives half
    // the level and 1.3 gives the whole level.
    const float k = f32(rdram, mv::fog_level);
    for (std::uint32_t c = 0; c < 3; ++c) put_f32(rdram, gfx_state::fog_colour + 4 * c, k);
    put(rdram, gfx_state::fog_mode, 0);
    float alpha = f32(rdram, obj + uiobj::eff_opacity) * k;
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > k) alpha = k;
    put_f32(rdram, gfx_state::fog_colour + 12, alpha);

    if (index != -1) draw_model(rdram, ctx, data, matrix, static_cast<std::uint32_t>(index));

    abi::call(rdram, ctx, gfx2d_reset_state, {});
    put(rdram, gfx_state::fog_mode, 0);
    return 1;
}

}  // namespace

GAME_FUNCTION(ui_model_view_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_obj_create_handler0, {0, mv::handler})));
}

GAME_FUNCTION(ui_template3_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(
                              abi::call(rdram, ctx, ui_obj_create, {template_address, template_count, vexo::arg_u32(ctx, 0)})));
}

GAME_FUNCTION(ui_model_view_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    // Other messages answer 0 before obj_local_data is called, leaving the local data untouched.
    if (msg != uimsg::activate && msg != uimsg::destroy && msg != uimsg::tick && msg != uimsg::draw &&
        msg != mv::msg_reset_view)
        return vexo::return_s32(ctx, 0);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {obj, mv::data_size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::activate:
            result = msg_activate(rdram, ctx, obj, data);
            break;
        case mv::msg_reset_view:
            abi::call(rdram, ctx, view_init, {mv::main_view});
            break;
        case uimsg::destroy:
            put(rdram, mv::view_float, u32(rdram, data + mv::saved_view_float));
            put(rdram, gfx_state::fog_switch, u32(rdram, data + mv::saved_fog_switch));
            break;
        case uimsg::tick:
            // The param is the address of the float used as dt.
            msg_tick(rdram, ctx, data, f32(rdram, param));
            break;
        case uimsg::draw:
            result = msg_draw(rdram, ctx, obj, data);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 texture record, a1 its image: the first suitable texture after an activation is captured;
// later textures of the same size get the capture back rotated by the current number of rows.
GAME_FUNCTION(ui_model_view_tex_hook) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t image = vexo::arg_u32(ctx, 1);
    if (record == 0 || image == 0) return;
    const std::uint8_t kind = vexo::load_u8(rdram, record + texture::header::format);
    std::uint32_t divisor;
    // Kinds 1 and 3 halve the byte counts of the rotated parts and kind 0 keeps them whole; other
    // kinds are neither captured nor rotated.
    if (kind == 1 || kind == 3)
        divisor = 2;
    else if (kind == 0)
        divisor = 1;
    else
        return;
    const std::uint32_t a = vexo::load_u8(rdram, record + texture::header::log2_width);
    const std::uint32_t b = vexo::load_u8(rdram, record + texture::header::log2_height);
    const std::uint32_t state = tr::address;

    const std::uint32_t buffer = u32(rdram, state + tr::buffer);
    if (buffer == 0) {
        // A copy is taken only while armed. It holds 2^a times 2^b bytes whatever the kind, so a =
        // 5 and b = 4 copy 512 bytes.
        if (u32(rdram, state + tr::armed) == 0) return;
        const std::uint32_t size = shifted(shifted(1, a), b);
        // Disarming before allocating means a failed allocation gets no retry until the next
        // activation.
        put(rdram, state + tr::armed, 0);
        // A heap without room leaves nothing captured, rather than a copy at address 0.
        const std::uint32_t copy = abi::call(rdram, ctx, mem_alloc, {size});
        if (copy == 0) return;
        put(rdram, state + tr::exponent_a, a);
        put(rdram, state + tr::exponent_b, b);
        put(rdram, state + tr::buffer, copy);
        put(rdram, state + tr::bytes, size);
        copy_bytes(rdram, image, copy, size);
        return;
    }
    // Only textures whose two exponents both equal the captured ones are overwritten.
    if (u32(rdram, state + tr::exponent_a) != a || u32(rdram, state + tr::exponent_b) != b) return;
    // Rows are 2^b, and k is the truncated position modulo rows. With a = 5, b = 4, divisor 2 and
    // position 3.7: k = 3, tail = 13 * 32 / 2 = 208 and head = 3 * 32 / 2 = 48. The image then
    // gets capture bytes 48 to 255, followed by bytes 0 to 47.
    const std::uint32_t rows = shifted(1, b);
    const float position = f32(rdram, state + tr::position);
    const std::uint32_t k = static_cast<std::uint32_t>(abi::truncate_to_s32(position)) % rows;
    const std::uint32_t tail = shifted(rows - k, a) / divisor;
    const std::uint32_t head = shifted(k, a) / divisor;
    // Exponents whose shifts overflow a word describe no real texture: the parts would reach
    // beyond the capture.
    if (std::uint64_t{tail} + head > u32(rdram, state + tr::bytes)) return;
    copy_bytes(rdram, buffer + head, image, tail);
    copy_bytes(rdram, buffer, image + tail, head);
    // Once the position reaches the row count it drops by one full count and keeps the fraction:
    // 16.3 with 16 rows becomes 0.3.
    if (position >= static_cast<float>(rows)) put_f32(rdram, state + tr::position, position - static_cast<float>(rows));
}

}  // namespace game
