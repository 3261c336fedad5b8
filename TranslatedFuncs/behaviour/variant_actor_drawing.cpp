// The variant actor's remaining handlers: its draw with the fade of a dying or flashing
// actor, its model matrix with two tilt angles and the carrier it may ride, the joint
// callback that bends the look-tracking joints, and its reactions to touching elements.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/hit_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "actor_variants.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using actor_step::start_state;
using vexo::load_f32;
using vexo::load_s8;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Set to 1 around each fade pass of actor_a_draw and put back to 0 before that draw returns.
constexpr std::uint32_t draw_mode = 0x80103A50;
constexpr std::uint32_t draw_alpha = 0x80103A60;  // f32, 0 to 255
// Read as a word and multiplied by 24 in frame_slot, so it picks which 24-byte block of the
// object's init_blocks a model draw is given.
constexpr std::uint32_t frame_parity = 0x80104E6C;
// Handed as the first argument of gfx_draw_model_direct in the fade pass.
constexpr std::uint32_t fade_record = 0x8015AB60;
// When the flag bit is set, actor_a_transform multiplies each scale float by large_scale before
// scaling the matrix.
constexpr std::uint32_t sound_flags = 0x801659C8, sound_flag_large = 0x100;
// Only the low two bits are tested: unless they equal 1, a lifting touch moves the element to the
// object's marker point.
constexpr std::uint32_t watched_part = 0x8012706D;   // u8
// Copied into the actor's held_point when a lift starts.
constexpr std::uint32_t watched_point = 0x801270E0;  // f32 x3
// Receives the touch point each time alert raises the actor's word +0x44.
constexpr std::uint32_t last_alert_point = 0x8010594C;
// Transformed by the carrier yaw matrix; the result, scaled by carrier_offset, is added to the
// attached position.
constexpr std::uint32_t carrier_attach_point = 0x80106A30;

// A fade timer at or above fade_full draws at full alpha; below it, alpha is the timer times
// fade_scale, truncated.
constexpr std::uint32_t fade_full = 0x800FBA04, fade_scale = 0x800FBA08;
// tilt_return is the target both tilts are moved toward while the actor has no hit points;
// half_yaw multiplies the heading before its sine and cosine are taken.
constexpr std::uint32_t tilt_return = 0x800FBA24, half_yaw = 0x800FBA28;
// Read as a double and multiplied with each scale float, the product narrowed back to f32.
constexpr std::uint32_t large_scale = 0x800FBA30;          // f64
constexpr std::uint32_t position_limit_bits = 0x469C4000;  // 20000.0
// The carrier scale multiplies the large record's three floats; the carrier half-yaw and offset
// shape the attach point's shift.
constexpr std::uint32_t carrier_scale = 0x800FBC20, carrier_half_yaw = 0x800FBC24, carrier_offset = 0x800FBC28;
// The alert reach is the sub-record radius times alert_radius_scale; alert_strength is the value
// at zero distance.
constexpr std::uint32_t alert_radius_scale = 0x800FBABC, alert_strength = 0x800FBAC0;
// Each flashing touch adds flash_step to the flash timer, which is held at flash_limit.
constexpr std::uint32_t flash_step = 0x800FBB58, flash_limit = 0x800FBB5C;
constexpr std::uint32_t lift_base = 0x800FBB54, lift_scale = 0x800FBB48, lift_factor = 0x800FBB50;  // f32, f64, f32

// Called with the object; a result of 1 stops a flashing touch from raising the flash timer.
constexpr std::uint32_t class_test_at = 0x0029ABDC;

// Actor fields.
constexpr std::uint32_t tilt_x = 0x160, tilt_z = 0x164;  // f32
// The same actor word that holds the linked object; attach reads it as the carrier object.
constexpr std::uint32_t carrier = brain::linked_actor_object;
// Any positive value sends actor_a_draw down the fade path.
constexpr std::uint32_t fade_timer = 0x188;  // f32
// Zero here makes actor_a_draw return without drawing anything.
constexpr std::uint32_t draw_enable = brain::word_1a0;
constexpr std::uint32_t lift = brain::word_64;         // f32
constexpr std::uint32_t held_point = 0x0E4;            // f32 x3
constexpr std::uint32_t flash_timer = brain::word_d4;  // f32
// Raised by 20 per lifting touch while already lifted, held at 255.
constexpr std::uint32_t blend_byte = brain::type_byte_cc;
// Read from the object's brain by actor_joint_rotate, z turn applied before x turn.
constexpr std::uint32_t joint_turn_z = 0x024, joint_turn_x = 0x028;  // f32

// Tested in entry_flags; when set, actor_a_transform first copies the carrier's place and pose
// into the object.
constexpr std::uint32_t state_flag_carried = 0x10000;

// Carrier chain: the carrier's large record and the record whose point it is held at.
constexpr std::uint32_t large_scale_floats = 0xF7C;  // f32 x3
// Offset inside the record found through the carrier's large record's view word; its three floats
// become the object's position.
constexpr std::uint32_t attached_position = 0x128;   // f32 x3

// Draw context.
constexpr std::uint32_t dc_model = 0x00, dc_extra = 0x04, dc_word_c = 0x0C, dc_word_10 = 0x10;

// Sub-record (the flags in its word +0x18).
constexpr std::uint32_t sub_alert_radius = 0x68;  // f32
// Tested in the sub-record's link flags: set, actor_a_draw uses the extra and model passes instead
// of the simple draw.
constexpr std::uint32_t sub_flag_second_pass = 0x200000;
// Of the two, the lift flag is tested first, so a sub-record with both flags only ever lifts.
constexpr std::uint32_t sub_flag_lifts = 0x400, sub_flag_shakes = 0x2000;

// Joint context and model record.
constexpr std::uint32_t joint_index = 0x04, joint_object = 0x08, joint_model = 0x1C;
// Inclusive bounds of the joint indices that actor_joint_rotate turns.
constexpr std::uint32_t model_first_joint = 0x18, model_last_joint = 0x19;  // s8

// An object of this type draws nothing at all in the tinted state.
constexpr std::uint16_t type_untinted = 700;
// state_second_model and state_stunned share 32, and state_lifted and state_lifting share 33, so a
// lifting touch in state 33 adds lift instead of restarting the state.
constexpr std::int8_t state_tinted = 62, state_second_model = 32, state_fading = 25, state_lifted = 33;
constexpr std::uint32_t state_stunned = 32, state_lifting = 33, state_shaking = 34, state_grabbed = 61;
constexpr std::uint32_t sound_held = 3980, sound_lifted = 3960;

std::uint32_t sub_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return load_u32(rdram, obj + object::type_record);
}
std::int8_t state_of(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s8(rdram, actor + brain::current_id);
}
// Picks the byte of state_bytes at the signed state_index; alert and immune test its value.
std::int8_t variant_byte(const std::uint8_t* rdram, std::uint32_t actor) {
    return load_s8(rdram,
                   actor + brain::state_bytes + static_cast<std::uint32_t>(load_s8(rdram, actor + brain::state_index)));
}
// Sign-extends the byte so it can be passed as a whole argument word.
std::uint32_t signed_byte_3(const std::uint8_t* rdram, std::uint32_t obj) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(load_s8(rdram, obj + object::type_byte_16)));
}
// For example, parity 1 gives init_blocks + 24.
std::uint32_t frame_slot(const std::uint8_t* rdram, std::uint32_t obj) {
    return obj + object::init_blocks + 24 * load_u32(rdram, frame_parity);
}

// Draws with draw context words +0x0C and +0x10, the object's matrix word, a zero float and the
// current frame slot.
void draw_model_with_slot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t dc) {
    abi::call(rdram, ctx, gfx_draw_model_b,
              {load_u32(rdram, dc + dc_word_c), load_u32(rdram, dc + dc_word_10), obj,
               load_u32(rdram, obj + object::matrix_word), 1, frame_slot(rdram, obj), math::bits(0.0f),
               signed_byte_3(rdram, obj)});
}

// The product of the half-yaw rotation and `orientation` as a matrix at `out`; the half
// angle's sine is kept where the rotation routines keep it.
void yaw_rotation(std::uint8_t* rdram, MipsContext* ctx, float yaw_scale, float yaw, std::uint32_t orientation,
                  std::uint32_t out) {
    // The sine and cosine are of the scaled angle h; the quaternion built from them is stored as
    // the four floats 0, s, 0, c.
    const float h = yaw_scale * yaw;
    const float s = math::call_sinf(rdram, ctx, h);
    const float c = math::call_cosf(rdram, ctx, h);
    store_f32(rdram, math::half_angle_sine, s);
    // Reserves room for the axis quaternion and the product on the emulated stack.
    abi::StackFrame frame(ctx, 2 * math::quat_bytes);
    const std::uint32_t q = frame.at(0), product = frame.at(math::quat_bytes);
    store_f32(rdram, q + 0x0, 0.0f);
    store_f32(rdram, q + 0x4, s);
    store_f32(rdram, q + 0x8, 0.0f);
    store_f32(rdram, q + 0xC, c);
    abi::call(rdram, ctx, math_quat_mul, {product, q, orientation});
    abi::call(rdram, ctx, math_quat_to_mtx, {product, out});
}

// Variant bytes 9 to 13 and 15 resist stun and grab.
bool variant_resists(std::int8_t vb) { return (vb >= 9 && vb <= 13) || vb == 15; }

// True when the object type flag call returns nonzero or the variant byte resists; either one
// blocks stun and grab.
bool immune(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    return abi::call(rdram, ctx, obj_typeflag_100, {obj}) != 0 || variant_resists(variant_byte(rdram, actor));
}

// The alert of a touch: as an alert of the point's own reach and strength.
void alert(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t point) {
    const std::int8_t vb = variant_byte(rdram, actor);
    // Only variant bytes 0, 1, 2 and 8 react to alerts.
    if (!((vb >= 0 && vb <= 2) || vb == 8)) return;
    const float radius = load_f32(rdram, sub_of(rdram, obj) + sub_alert_radius) * load_f32(rdram, alert_radius_scale);
    const float strength = load_f32(rdram, alert_strength);
    abi::call(rdram, ctx, math_vec3_dist, {obj + object::position, point});
    // The distance comes back in the first float register.
    const float d = vexo::fpr_f32(ctx, 0);
    if (!(d < radius)) return;
    // For example, radius 100, distance 25 and strength 2 give 75 / 100 * 2 = 1.5.
    const float value = (radius - d) / radius * strength;
    const float current = load_f32(rdram, actor + brain::word_44);
    // A weaker alert never lowers the stored value.
    if (!(value > current)) return;
    const float sum = current + value;
    // The smaller of value and current + value is kept: with current 0.5 and value 1.5 it stores
    // 1.5; with current -1 and value 1.5 it stores 0.5.
    store_f32(rdram, actor + brain::word_44, value < sum ? value : sum);
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, last_alert_point + 4 * i, load_u32(rdram, point + 4 * i));
}

void lifted(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t element) {
    // Without a chosen hit object the touch does nothing here.
    if (load_u32(rdram, hit::chosen) == 0) return;
    if ((vexo::load_u8(rdram, watched_part) & 0x3) != 1)
        for (std::uint32_t i = 0; i < 3; ++i)
            store_u32(rdram, element + object::position + 4 * i,
                      load_u32(rdram, obj + object::marker_point_40 + 4 * i));
    const std::uint32_t sub_flags = load_u32(rdram, sub_of(rdram, obj) + actor_variant::sub_link_flags);
    if ((sub_flags & sub_flag_lifts) != 0) {
        const std::uint32_t p = obj + object::position;
        abi::call(rdram, ctx, snd_req_server_a,
                  {sound_lifted, load_u32(rdram, p), load_u32(rdram, p + 4), load_u32(rdram, p + 8), 0, 0xFFFFFFFFu});
        if (state_of(rdram, actor) == state_lifted) {
            // The sum is taken as an unsigned word so the clamp sees it: 250 becomes 255, not a
            // wrapped 14.
            const std::uint32_t blend = vexo::load_u8(rdram, actor + blend_byte) + 20u;
            vexo::store_u8(rdram, actor + blend_byte, static_cast<std::uint8_t>(blend > 255 ? 255 : blend));
            // The f64 scale times the clamped blend byte, narrowed to f32.
            const auto scaled =
                static_cast<float>(vexo::load_f64(rdram, lift_scale) * vexo::load_u8(rdram, actor + blend_byte));
            // Lift grows by lift_base plus the scaled blend times lift_factor on each such touch.
            store_f32(
                rdram, actor + lift,
                load_f32(rdram, actor + lift) + (load_f32(rdram, lift_base) + scaled * load_f32(rdram, lift_factor)));
        } else {
            // First lifting touch: the watched point is kept as the held point before the lifting
            // state starts.
            for (std::uint32_t i = 0; i < 3; ++i)
                store_u32(rdram, actor + held_point + 4 * i, load_u32(rdram, watched_point + 4 * i));
            start_state(rdram, ctx, obj, actor, state_lifting);
        }
    } else if ((sub_flags & sub_flag_shakes) != 0) {
        start_state(rdram, ctx, obj, actor, state_shaking);
    }
}

}  // namespace

// a0 object, a1 actor, a2 draw context.
GAME_FUNCTION(actor_a_draw) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t dc = vexo::arg_u32(ctx, 2);
    // Not used by the fade-free paths; passed through to the tinted draw and to s0_1311.
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    if (load_u32(rdram, actor + draw_enable) == 0) return;
    const std::int8_t state = state_of(rdram, actor);

    // The tinted state draws only through actor_draw_tinted and skips every other path.
    if (state == state_tinted) {
        if (vexo::load_u16(rdram, obj + object::type_id) != type_untinted)
            abi::call(rdram, ctx, actor_draw_tinted, {obj, actor, dc, a3});
        return;
    }
    // Draws the model with its slot, then a second effect draw from the same matrix word and slot.
    if (state == state_second_model) {
        draw_model_with_slot(rdram, ctx, obj, dc);
        abi::call(rdram, ctx, gfx_draw_model_fx,
                  {load_u32(rdram, dc + dc_word_c), load_u32(rdram, dc + dc_word_10),
                   load_u32(rdram, obj + object::matrix_word), 1, frame_slot(rdram, obj), math::bits(0.0f),
                   signed_byte_3(rdram, obj)});
        return;
    }

    const float fade = load_f32(rdram, actor + fade_timer);
    if (fade > 0.0f) {
        std::uint32_t alpha;
        if (state == state_fading) {
            // Alpha comes from the finished count in quarters: a count of 2 gives 2 * 255 / 4 =
            // 127.
            alpha = static_cast<std::uint8_t>(vexo::load_s8(rdram, actor + brain::finished_count) * 255 / 4);
        } else if (fade >= load_f32(rdram, fade_full)) {
            alpha = 255;
        } else {
            // Truncated as an unsigned word, the constant being the bound handed to the
            // truncation.
            alpha = math::truncate_unsigned(fade * load_f32(rdram, fade_scale), 2147483648.0f);
        }
        // A partly faded actor is drawn twice: first through s0_1311 at the complementary alpha
        // (alpha 100 gives 155), then the direct model at alpha itself.
        if (alpha != 255) {
            store_u32(rdram, draw_mode, 1);
            store_f32(rdram, draw_alpha, static_cast<float>(255 - static_cast<std::int32_t>(alpha)));
            abi::call(rdram, ctx, s0_1311, {obj, actor, dc, a3});
            // At alpha 0 only the complementary pass is drawn; the draw mode is cleared before
            // returning.
            if (alpha == 0) {
                store_u32(rdram, draw_mode, 0);
                return;
            }
        }
        // Full alpha skips the complementary pass and reaches here directly.
        store_f32(rdram, draw_alpha, static_cast<float>(alpha));
        store_u32(rdram, draw_mode, 1);
        abi::call(
            rdram, ctx, gfx_draw_model_direct,
            {fade_record, 0xFFFFFFFFu, load_u32(rdram, dc + dc_word_c), load_u32(rdram, dc + dc_word_10),
             load_u32(rdram, obj + object::matrix_word), 1, frame_slot(rdram, obj), 0, signed_byte_3(rdram, obj)});
        store_u32(rdram, draw_mode, 0);
        return;
    }

    if ((load_u32(rdram, sub_of(rdram, obj) + actor_variant::sub_link_flags) & sub_flag_second_pass) != 0) {
        // Each pass runs only when its draw context word is nonzero, so both, one or neither may
        // be drawn.
        if (load_u32(rdram, dc + dc_extra) != 0) abi::call(rdram, ctx, s0_1330, {obj, actor, dc});
        if (load_u32(rdram, dc + dc_model) != 0) {
            draw_model_with_slot(rdram, ctx, obj, dc);
            abi::call(rdram, ctx, obj_spawn_model_fx, {obj, dc});
        }
    } else {
        abi::call(rdram, ctx, gfx_draw_obj_simple, {obj, actor, dc});
    }
}

// a0 object, a1 actor: the model matrix +0x74.
GAME_FUNCTION(actor_a_transform) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // Carried actors take the carrier's scale, heading, orientation and position first, so the
    // matrix below is built from them.
    if ((load_u32(rdram, actor + brain::entry_flags) & state_flag_carried) != 0)
        abi::call(rdram, ctx, actor_a_attach_to_carrier, {obj, actor});
    // While the actor has no hit points, each tilt is moved toward tilt_return, current value in
    // f12, target in f14 and the result read from f0.
    if (load_u32(rdram, actor + brain::hit_points) == 0) {
        for (const std::uint32_t at : {actor + tilt_x, actor + tilt_z}) {
            vexo::set_fpr_f32(ctx, 12, load_f32(rdram, at));
            vexo::set_fpr_f32(ctx, 14, load_f32(rdram, tilt_return));
            abi::call(rdram, ctx, math_approach_b, {});
            store_f32(rdram, at, vexo::fpr_f32(ctx, 0));
        }
    }

    // Two 64-byte matrices: the tilt and the yaw rotation.
    abi::StackFrame frame(ctx, 128);
    const std::uint32_t tilt = frame.at(0), rotation = frame.at(64);
    // The tilt matrix is a z rotation by tilt_z followed by an x rotation by tilt_x.
    abi::call(rdram, ctx, math_mtx_rot_z, {tilt, load_u32(rdram, actor + tilt_z)});
    abi::call(rdram, ctx, math_mtx_postrotate_x, {tilt, load_u32(rdram, actor + tilt_x)});
    yaw_rotation(rdram, ctx, load_f32(rdram, half_yaw), load_f32(rdram, obj + object::heading),
                 obj + object::orientation, rotation);
    const std::uint32_t matrix = obj + object::matrix;
    // The model matrix is built from the tilt and the rotation, then scaled, translated and
    // row-swapped in that order.
    abi::call(rdram, ctx, math_mtx_build_b, {matrix, tilt, rotation});

    const bool large = (load_u32(rdram, sound_flags) & sound_flag_large) != 0;
    std::uint32_t scale[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float s = load_f32(rdram, obj + object::scale + 4 * i);
        scale[i] = math::bits(large ? static_cast<float>(vexo::load_f64(rdram, large_scale) * s) : s);
    }
    abi::call(rdram, ctx, math_mtx_scale_rows, {matrix, scale[0], scale[1], scale[2]});
    const std::uint32_t p = obj + object::position;
    // Runs on the position with the limit constant before the position is read back for the
    // translation.
    abi::call(rdram, ctx, math_vec_op_a, {p, position_limit_bits});
    abi::call(rdram, ctx, math_mtx_translate,
              {matrix, load_u32(rdram, p), load_u32(rdram, p + 4), load_u32(rdram, p + 8)});
    abi::call(rdram, ctx, math_mtx_swap_rows_yz, {matrix});
}

// a0 object, a1 actor: the object takes the scale, heading, orientation and place of the
// carrier that holds it.
GAME_FUNCTION(actor_a_attach_to_carrier) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    // The chain is carrier object, then its linked large record, then that record's view record
    // holding the attach position.
    const std::uint32_t c = load_u32(rdram, actor + carrier);
    const std::uint32_t large = load_u32(rdram, c + object::linked_object);
    const std::uint32_t attached = load_u32(rdram, large + bigrec::view);

    const float k = load_f32(rdram, carrier_scale);
    for (std::uint32_t i = 0; i < 3; ++i)
        store_f32(rdram, obj + object::scale + 4 * i, k * load_f32(rdram, large + large_scale_floats + 4 * i));
    store_u32(rdram, obj + object::heading, load_u32(rdram, c + object::heading));
    for (std::uint32_t i = 0; i < 4; ++i)
        store_u32(rdram, obj + object::orientation + 4 * i, load_u32(rdram, c + object::orientation + 4 * i));
    for (std::uint32_t i = 0; i < 3; ++i)
        store_u32(rdram, obj + object::position + 4 * i, load_u32(rdram, attached + attached_position + 4 * i));
    // The floor reference is shared with the carrier as well.
    store_u32(rdram, obj + object::floor_ref, load_u32(rdram, c + object::floor_ref));

    abi::StackFrame frame(ctx, 64 + math::vec3_bytes);
    const std::uint32_t m = frame.at(0), v = frame.at(64);
    // Also leaves this half angle's sine in math::half_angle_sine, replacing any value left there
    // earlier.
    yaw_rotation(rdram, ctx, load_f32(rdram, carrier_half_yaw), load_f32(rdram, obj + object::heading),
                 obj + object::orientation, m);
    // The attach point is turned by the object's yaw, so the offset added to the position follows
    // the heading.
    abi::call(rdram, ctx, math_mtx_xform_point, {m, carrier_attach_point, v});
    const float offset = load_f32(rdram, carrier_offset);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t at = obj + object::position + 4 * i;
        store_f32(rdram, at, load_f32(rdram, at) + load_f32(rdram, v + 4 * i) * offset);
    }
}

// a0 joint matrix, a1 joint context: the joints of the model's look range turn by the
// object's look angles.
GAME_FUNCTION(actor_joint_rotate) {
    const std::uint32_t matrix = vexo::arg_u32(ctx, 0);
    const std::uint32_t joint = vexo::arg_u32(ctx, 1);
    const auto index = vexo::load_s32(rdram, joint + joint_index);
    const std::uint32_t obj = load_u32(rdram, joint + joint_object);
    const std::uint32_t model = load_u32(rdram, joint + joint_model);
    // Joints outside the model's inclusive range are left untouched.
    if (index < load_s8(rdram, model + model_first_joint) || index > load_s8(rdram, model + model_last_joint)) return;
    // The turn angles live in the touched object's own brain, not in the joint context.
    const std::uint32_t actor = obj + object::brain;
    abi::call(rdram, ctx, math_mtx_postrotate_z, {matrix, load_u32(rdram, actor + joint_turn_z)});
    abi::call(rdram, ctx, math_mtx_postrotate_x, {matrix, load_u32(rdram, actor + joint_turn_x)});
}

// a0 object, a1 actor, a2 the touching element.
GAME_FUNCTION(actor_a_contact_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t element = vexo::arg_u32(ctx, 2);
    // An actor with no hit points ignores every touch, including the alert.
    if (load_u32(rdram, actor + brain::hit_points) == 0) return;

    const std::uint32_t owner = load_u32(rdram, element + object::owner);
    // The alert is measured from the element owner's position when there is an owner, otherwise
    // from the element's own.
    alert(rdram, ctx, obj, actor, (owner != 0 ? owner : element) + object::position);

    const std::uint32_t p = obj + object::position;
    switch (vexo::load_u16(rdram, element + object::kind_id)) {
        case 33:
            // Kind 33 stuns unless the object is immune.
            if (!immune(rdram, ctx, obj, actor)) start_state(rdram, ctx, obj, actor, state_stunned);
            break;
        case 40:
            // Kind 40 flashes: the timer rises by flash_step, never beyond flash_limit.
            if (abi::call_at(rdram, ctx, class_test_at, {obj}) != 1) {
                const float t = load_f32(rdram, actor + flash_timer) + load_f32(rdram, flash_step);
                const float limit = load_f32(rdram, flash_limit);
                store_f32(rdram, actor + flash_timer, t < limit ? t : limit);
            }
            break;
        case 48:
        case 49: {
            // Both kinds play the held sound; kind 48 hands over with flag 1 and kind 49 with flag
            // 0, which picks the handed or dropped state in actor_give_to_holder.
            const bool hold = vexo::load_u16(rdram, element + object::kind_id) == 48;
            abi::call(rdram, ctx, snd_req_server_a,
                      {sound_held, load_u32(rdram, p), load_u32(rdram, p + 4), load_u32(rdram, p + 8), 0, 0xFFFFFFFFu});
            abi::call(rdram, ctx, actor_give_to_holder, {obj, element, hold ? 1u : 0u});
            break;
        }
        case 50:
            // Kind 50 is handled by lifted.
            lifted(rdram, ctx, obj, actor, element);
            break;
        case 62:
        case 63:
        case 64:
            // Kinds 62 to 64 grab unless immune: the holder's record is pointed at this object
            // before the grabbed state starts.
            if (!immune(rdram, ctx, obj, actor)) {
                const std::uint32_t record = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
                abi::call(rdram, ctx, obj_set_67c, {record, obj});
                start_state(rdram, ctx, obj, actor, state_grabbed);
            }
            break;
        // Other kinds get only the alert above.
        default:
            break;
    }
}

}  // namespace game
