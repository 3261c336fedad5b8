// The matrix with which an effect element is drawn this frame: its size by view distance,
// wobble, orientation (a sprite facing the view, or a model oriented in 3D), placement mode,
// scale, parent matrix, position and sway.

#include <cmath>
#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace el = effect::element;
namespace entry = effect::entry;
using math::bits;
using math::Vec3;

// Size factor constants, in order: depth offset, growth slope, growth cap, growth scale,
// size scale, flat size, view blend, view target, factor scale.
struct SizeConstants {
    // Each field holds the address of an f32 cartridge constant, not the value itself, so
    // size_factor reads every one through f32. Two instances feed the same formula with different
    // tuning: update_sizes for fx_update and view_sizes for fx_view_size_factor.
    std::uint32_t depth_offset, slope, cap, growth, size_scale, flat, blend, view_target, factor;
};
constexpr SizeConstants update_sizes{0x800FA838, 0x800FA83C, 0x800FA840, 0x800FA844, 0x800FA848,
                                     0x800FA84C, 0x800FA850, 0x800FA854, 0x800FA858};
constexpr SizeConstants view_sizes{0x800FAA4C, 0x800FAA50, 0x800FAA54, 0x800FAA58, 0x800FAA5C,
                                   0x800FAA60, 0x800FAA64, 0x800FAA68, 0x800FAA6C};
// fx_update uses this size factor directly when its view argument is 0, and never calls
// size_factor in that case.
constexpr std::uint32_t size_without_view = 0x800FA85C;
// The wobble weight once the element's age has passed the definition's ramp, and from the first
// frame when the ramp is 0.
constexpr std::uint32_t wobble_full = 0x800FA860;
// motion_pitch is added to the x angle only in facing mode -7, and model_yaw is added to the y
// angle only for the other model modes.
constexpr std::uint32_t motion_pitch = 0x800FA86C;
constexpr std::uint32_t motion_length = 0x800FA870;
constexpr std::uint32_t basis_length = 0x800FA874;
constexpr std::uint32_t model_yaw = 0x800FA878;
// These are read only in the facing-mode switch of fx_update: drift_scale in -8, floor_margin in
// -5, ground_snap and ground_lift in -3, and ceiling_margin in -2.
constexpr std::uint32_t drift_scale = 0x800FA8AC;
constexpr std::uint32_t floor_margin = 0x800FA8B0;
constexpr std::uint32_t ground_snap = 0x800FA8B4;
constexpr std::uint32_t ground_lift = 0x800FA8B8;
constexpr std::uint32_t ceiling_margin = 0x800FA8BC;
constexpr std::uint32_t alpha_scale = 0x800FA8C0;
constexpr std::uint32_t model_scale = 0x800FA8C4;
constexpr std::uint32_t flipped_scale = 0x800FA8C8;
constexpr std::uint32_t model_depth_scale = 0x800FA8CC;
constexpr std::uint32_t sprite_depth_scale = 0x800FA8D0;
constexpr std::uint32_t sway_unit = 0x800FA8D4;
constexpr std::uint32_t sway_weight = 0x800FA8D8;
constexpr std::uint32_t sway_yaw_rate = 0x800FA8DC;
constexpr std::uint32_t sway_yaw_scale = 0x800FA8E0;
constexpr std::uint32_t sway_roll_rate = 0x800FA8E4;

// Passed with the position to math_vec_op_a, and the position is reloaded from memory after that
// call.
constexpr float position_limit = 20000.0f;
// Raw float bits, passed unconverted as the angle of math_mtx_prerotate_x for flipped models.
constexpr std::uint32_t half_turn_bits = 0x40490FDC;
constexpr std::uint32_t sway_pivot_bits = 0x41CCCCCC;      // 25.6
constexpr std::uint32_t sway_pivot_back_bits = 0xC1CCCCCC; // -25.6

constexpr std::uint32_t view_zoom = 0x6C;        // f32 of the view record
// fx_element_refresh_matrix transforms the element position by the matrix at this offset of the
// view record. The absolute value of the result's third component becomes the depth.
constexpr std::uint32_t view_depth_matrix = 0x220;
constexpr std::uint32_t camera_mode = effect::globals::camera_mode;
constexpr std::uint32_t camera = effect::globals::camera;
// Selects which per-frame slot is used, both for the element's lighting sample and for its draw
// matrix.
constexpr std::uint32_t parity = effect::globals::frame_buffer_index;
constexpr std::uint32_t game_mode = effect::globals::game_mode;

// Definition fields named here only.
constexpr std::uint32_t def_model = 0x14;
constexpr std::uint32_t def_mode_byte = 0x08;     // s8 texture animation mode
constexpr std::uint32_t def_height_limits = 0x0A; // u8
constexpr std::uint32_t size_near = 0x1C, size_far = 0x20;
// These bits are in the definition's flags word. flag_grows enables growth in size_factor,
// flag_raised_pivot gives h, flag_ground_mode changes mode -3, and flag_alpha_size together with
// mode byte 1 scales the size by light_on.
constexpr std::uint32_t flag_grows = 0x4, flag_raised_pivot = 0x8, flag_ground_mode = 0x400, flag_alpha_size = 0x80000;
// This bit is in the element's flags. fx_update clears it on every call, and only the ground snap
// of mode -3 sets it again.
constexpr std::uint32_t flag_below_ground = 0x800000;
// If either bit is set in the element flags, the wobble is skipped.
constexpr std::uint32_t flags_no_wobble = 0x30000;
constexpr std::uint32_t flag_sway = 0x20000;
// The element holds one 24-byte lighting sample per parity value. Parity 1 selects e + 0xE0 + 24,
// which is e + 0xF8.
constexpr std::uint32_t lighting_samples = 0x0E0;
constexpr std::uint32_t lighting_sample_size = 24;

float f32(const std::uint8_t* rdram, std::uint32_t at) { return vexo::load_f32(rdram, at); }

// g starts as the flat constant. With flag_grows, w is 0 when depth is below depth_offset.
// Otherwise w is the cap once slope·t exceeds it, and t·growth below that. g then becomes
// size_scale · (near + (far − near)·w) · depth. Finally the view zoom z is pulled toward blend by
// view_target. For example, z 1, blend 2 and view_target 0.5 give 1.5, which then multiplies
// g·factor.
float size_factor(const std::uint8_t* rdram, std::uint32_t def, float depth, std::uint32_t view, const SizeConstants& c) {
    float g = f32(rdram, c.flat);
    if ((vexo::load_u32(rdram, def + entry::flags) & flag_grows) != 0) {
        const float t = depth - f32(rdram, c.depth_offset);
        float w = 0.0f;
        if (t >= 0.0f) w = f32(rdram, c.slope) * t > f32(rdram, c.cap) ? f32(rdram, c.cap) : t * f32(rdram, c.growth);
        // size_spread is a pointer in the definition to a record that holds the near size at 0x1C
        // and the far size at 0x20.
        const std::uint32_t sizes = vexo::load_u32(rdram, def + entry::size_spread);
        const float near = f32(rdram, sizes + size_near), far = f32(rdram, sizes + size_far);
        g = f32(rdram, c.size_scale) * (near + (far - near) * w) * depth;
    }
    const float z = f32(rdram, view + view_zoom);
    return (z + f32(rdram, c.view_target) * (f32(rdram, c.blend) - z)) * (g * f32(rdram, c.factor));
}

// Rescales v to the given length. A zero vector is returned unchanged, so the division by n never
// sees 0.
Vec3 scaled_to(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, float length) {
    const float n = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    if (n == 0.0f) return v;
    const float k = length / n;
    return {v.x * k, v.y * k, v.z * k};
}

// Ids 4004, 48, 49 and 50 are flipped in every game mode. Id 46 is flipped only when game_mode is
// 0, and 4019 only when it is not 0.
bool flipped_model(const std::uint8_t* rdram, std::uint16_t type) {
    if (type == 4004 || type == 48 || type == 49 || type == 50) return true;
    const bool mode_zero = vexo::load_s32(rdram, game_mode) == 0;
    return (type == 46 && mode_zero) || (type == 4019 && !mode_zero);
}

}  // namespace

// a0 element, a1 the console matrix to fill, a2 view record or 0, a3 view depth (float bits).
GAME_FUNCTION(fx_update) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    const std::uint32_t view = vexo::arg_u32(ctx, 2);
    const float depth = math::float_arg(ctx, 3);
    const std::uint32_t def = vexo::load_u32(rdram, e + el::definition);
    const std::uint32_t def_flags = vexo::load_u32(rdram, def + entry::flags);
    const bool model = vexo::load_u32(rdram, def + def_model) != 0;

    // Six 0x40-byte float matrices (m0 to m3, rot and basis) fill exactly 0x180 bytes. The second
    // frame holds the two Vec3 values p and q that fx_element_follow writes.
    abi::StackFrame frame(ctx, 0x180);
    const std::uint32_t m0 = frame.at(0x000), m1 = frame.at(0x040), m2 = frame.at(0x080), m3 = frame.at(0x0C0);
    const std::uint32_t rot = frame.at(0x100), basis = frame.at(0x140);
    abi::StackFrame points(ctx, 0x18);
    const std::uint32_t p_at = points.at(0x00), q_at = points.at(0x0C);

    float s = view == 0 ? f32(rdram, size_without_view) : size_factor(rdram, def, depth, view, update_sizes);
    // h is used twice: as a pivot shift of m0 below, and as a y raise in facing modes -6, -4 and
    // -1.
    const float h = (def_flags & flag_raised_pivot) != 0 ? f32(rdram, e + el::sizes + 4) * f32(rdram, e + el::sizes + 8) * s : 0.0f;
    abi::call(rdram, ctx, fx_element_follow, {e, p_at, q_at});
    Vec3 p = math::load_vec3(rdram, p_at);
    const Vec3 q = math::load_vec3(rdram, q_at);
    const Vec3 v = math::load_vec3(rdram, e + el::direction);

    const std::uint32_t flags = vexo::load_u32(rdram, e + el::flags);
    const float age = f32(rdram, e + el::age);
    // The wobble only applies to an element with positive age. k ramps linearly: with a ramp of
    // 10, an age of 4 gives k = 0.4, and from age 10 on k is wobble_full.
    if ((flags & flags_no_wobble) == 0 && age > 0.0f) {
        float k = f32(rdram, wobble_full);
        const std::int32_t ramp = vexo::load_s8(rdram, vexo::load_u32(rdram, def + entry::wobble_spread) + entry::wobble_ramp);
        if (ramp != 0 && age < static_cast<float>(ramp)) k = age / static_cast<float>(ramp);
        const float a0 = f32(rdram, e + el::wobble_amplitudes), a1 = f32(rdram, e + el::wobble_amplitudes + 4);
        // A negative amplitude turns a wobble on, with magnitude −a. The first offset runs along
        // (v.z, 0, −v.x), which is horizontal and perpendicular to v. The second offset is
        // perpendicular to both v and the first.
        if (a0 < 0.0f) {
            const float w = -a0 * math::call_sinf(rdram, ctx, f32(rdram, e + el::wobble_phases)) * k;
            p = {p.x + w * v.z, p.y + w * 0.0f, p.z + w * -v.x};
        }
        if (a1 < 0.0f) {
            const float w = -a1 * math::call_sinf(rdram, ctx, f32(rdram, e + el::wobble_phases + 4)) * k;
            p = {p.x + w * (v.x * v.y), p.y + w * -(v.x * v.x + v.z * v.z), p.z + w * (v.z * v.y)};
        }
    }

    // For sprites, az is a z rotation and −ax, −ay are a pivot pretranslation; fx_sprite_pivot_x
    // and fx_sprite_pivot_y return ax and ay. For models, all three are Euler angles.
    const float ax = f32(rdram, e + el::angles), ay = f32(rdram, e + el::angles + 4), az = f32(rdram, e + el::angles + 8);
    const std::int8_t mode = vexo::load_s8(rdram, e + el::facing);
    if (!model) {
        abi::call(rdram, ctx, math_mtx_rot_z, {m0, bits(az)});
        if (ax != 0.0f || ay != 0.0f) abi::call(rdram, ctx, math_mtx_pretranslate, {m0, bits(-ax), bits(-ay), 0});
    } else {
        // Mode -7 orients the model along its motion. It uses q, or v when q is the zero vector.
        // Rows a, b and d are mutually perpendicular (each dot product cancels term by term) and
        // are scaled to basis_length.
        if (mode == -7) {
            abi::call(rdram, ctx, math_mtx_from_euler, {rot, bits(ax + f32(rdram, motion_pitch)), bits(ay), bits(az)});
            Vec3 d = (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f) ? v : q;
            d = scaled_to(rdram, ctx, d, f32(rdram, motion_length));
            const float unit = f32(rdram, basis_length);
            const Vec3 a = scaled_to(rdram, ctx, {d.z, 0.0f, -d.x}, unit);
            const Vec3 b = scaled_to(rdram, ctx, {d.x * d.y, -(d.x * d.x + d.z * d.z), d.y * d.z}, unit);
            d = scaled_to(rdram, ctx, d, unit);
            const Vec3 rows[3] = {a, b, d};
            // store_vec3 writes only the first three floats of rows 0 to 2. The identity fill is
            // what leaves 0, 0, 0, 1 in the fourth column and fourth row.
            for (std::uint32_t r = 0; r < 4; ++r)
                for (std::uint32_t c = 0; c < 4; ++c) vexo::store_f32(rdram, basis + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
            for (std::uint32_t r = 0; r < 3; ++r) math::store_vec3(rdram, basis + 16 * r, rows[r]);
            abi::call(rdram, ctx, math_mtx_build_b, {m0, rot, basis});
        } else {
            abi::call(rdram, ctx, math_mtx_from_euler, {m0, bits(ax), bits(ay + f32(rdram, model_yaw)), bits(az)});
        }
        const std::uint32_t sample = e + lighting_samples + lighting_sample_size * vexo::load_u32(rdram, parity);
        abi::call(rdram, ctx, scene_helper_c, {effect::globals::world_record, e + el::position, sample});
    }
    // A pretranslate by h and a translate by −h shift the pivot the matrix turns and scales about,
    // without moving the final position.
    if (h != 0.0f) {
        abi::call(rdram, ctx, math_mtx_pretranslate, {m0, 0, bits(h), 0});
        abi::call(rdram, ctx, math_mtx_translate, {m0, 0, bits(-h), 0});
    }

    // Clearing the bit first means it stays set only on frames in which mode -3 snaps the element
    // to the ground.
    vexo::store_u32(rdram, e + el::flags, vexo::load_u32(rdram, e + el::flags) & ~flag_below_ground);
    const bool height_limits = vexo::load_u8(rdram, def + def_height_limits) != 0;
    switch (mode) {
        case -8: {
            const float k = f32(rdram, drift_scale);
            p = {p.x + v.x * k, p.y + v.y * k, p.z + v.z * k};
            break;
        }
        case -6: case -4: case -1: p.y += h; break;
        case -5:
            if (height_limits) {
                abi::call(rdram, ctx, coll_tri_point_query, {0, bits(p.x), bits(p.z)});
                // The query returns its height in f0, which is read right after the call.
                const float g = vexo::fpr_f32(ctx, 0) + f32(rdram, floor_margin);
                if (p.y <= g) p.y = g;
            }
            break;
        case -3: {
            abi::call(rdram, ctx, coll_tri_point_query, {0, bits(p.x), bits(p.z)});
            const float g = vexo::fpr_f32(ctx, 0);
            // Without ground mode, !(p.y > lifted) also clamps a NaN height. With ground mode, a
            // point below g + ground_snap is put exactly on g and flagged.
            if ((def_flags & flag_ground_mode) == 0) {
                const float lifted = g + f32(rdram, ground_lift);
                if (!(p.y > lifted)) p.y = lifted;
            } else if (p.y < g + f32(rdram, ground_snap)) {
                p.y = g;
                vexo::store_u32(rdram, e + el::flags, vexo::load_u32(rdram, e + el::flags) | flag_below_ground);
            }
            break;
        }
        case -2:
            if (height_limits) {
                abi::call(rdram, ctx, coll_tri_plane_height, {0, bits(p.x), bits(p.z)});
                const float ceiling = vexo::fpr_f32(ctx, 0) - f32(rdram, ceiling_margin);
                if (ceiling <= p.y) p.y = ceiling;
            }
            break;
        default: break;
    }
    // p goes through memory so that math_vec_op_a works on p_at, and the reload picks up whatever
    // that call wrote.
    math::store_vec3(rdram, p_at, p);
    abi::call(rdram, ctx, math_vec_op_a, {p_at, bits(position_limit)});
    p = math::load_vec3(rdram, p_at);

    // light_on multiplies the size as an integer count, so a value of 0 makes the element
    // zero-sized.
    if ((def_flags & flag_alpha_size) != 0 && vexo::load_s8(rdram, def + def_mode_byte) == 1)
        s = s * f32(rdram, alpha_scale) * static_cast<float>(vexo::load_u8(rdram, e + el::light_on));

    // sizes[0] and sizes[1] are the width and height scales, and sizes[2] is the overall factor
    // that is multiplied into k.
    const float w = f32(rdram, e + el::sizes), hs = f32(rdram, e + el::sizes + 4);
    if (!model) {
        const float k = f32(rdram, e + el::sizes + 8) * s;
        abi::call(rdram, ctx, math_mtx_scale_rows, {m0, bits(w * k), bits(hs * k), bits(f32(rdram, sprite_depth_scale) * k)});
    } else {
        const float k = f32(rdram, e + el::sizes + 8) * s * f32(rdram, model_scale);
        // Flipped models get a uniform scale and an x prerotation before the regular scale. Every
        // model then has its y and z rows swapped.
        if (flipped_model(rdram, vexo::load_u16(rdram, e + el::effect_id))) {
            const std::uint32_t f = vexo::load_u32(rdram, flipped_scale);
            abi::call(rdram, ctx, math_mtx_scale_rows, {m0, f, f, f});
            abi::call(rdram, ctx, math_mtx_prerotate_x, {m0, half_turn_bits});
        }
        abi::call(rdram, ctx, math_mtx_scale_rows, {m0, bits(w * k), bits(hs * k), bits(f32(rdram, model_depth_scale) * k)});
        abi::call(rdram, ctx, math_mtx_swap_rows_yz, {m0});
    }

    // When fx_facing_matrix returns 0, m0 is copied into m1 word for word. Otherwise the two are
    // combined by math_mtx_build_b.
    const std::uint32_t parent = abi::call(rdram, ctx, fx_facing_matrix, {e, view});
    if (parent == 0) {
        for (std::uint32_t i = 0; i < 16; ++i) vexo::store_u32(rdram, m1 + 4 * i, vexo::load_u32(rdram, m0 + 4 * i));
    } else {
        abi::call(rdram, ctx, math_mtx_build_b, {m1, m0, parent});
    }
    abi::call(rdram, ctx, math_mtx_translate, {m1, bits(p.x), bits(p.y), bits(p.z)});

    // The sway depends only on the signed part_index and on constants, never on time. part_index 2
    // gives base = 2·unit and u = 4·unit², so each part keeps a fixed offset. Part 0 gets none.
    const std::int8_t sway = vexo::load_s8(rdram, e + el::part_index);
    if ((vexo::load_u32(rdram, e + el::flags) & flag_sway) != 0 && sway != 0) {
        const float base = f32(rdram, sway_unit) * static_cast<float>(sway);
        const float u = base * base;
        const float weight = u * f32(rdram, sway_weight);
        // m2 moves back by the pivot distance, rotates by yaw and then roll, and moves forward
        // again. This turns the element about a point 25.6 along z before m2 is combined with m1.
        abi::call(rdram, ctx, math_mtx_translation, {m2, 0, 0, sway_pivot_back_bits});
        const float yaw = math::call_sinf(rdram, ctx, u * f32(rdram, sway_yaw_rate)) * f32(rdram, sway_yaw_scale) * weight;
        abi::call(rdram, ctx, math_mtx_postrotate_y, {m2, bits(yaw)});
        const float roll = math::call_sinf(rdram, ctx, u * f32(rdram, sway_roll_rate)) * weight;
        abi::call(rdram, ctx, math_mtx_postrotate_x, {m2, bits(roll)});
        abi::call(rdram, ctx, math_mtx_translate, {m2, 0, 0, sway_pivot_bits});
        abi::call(rdram, ctx, math_mtx_build_b, {m3, m2, m1});
        // The sway path writes m3 to out and returns, so the m1 output below is only for elements
        // without sway.
        abi::call(rdram, ctx, math_mtx_op_b, {m3});
        abi::call(rdram, ctx, math_mtx_f2l, {m3, out});
        return;
    }
    abi::call(rdram, ctx, math_mtx_op_b, {m1});
    abi::call(rdram, ctx, math_mtx_f2l, {m1, out});
}

// a0 element, a1 view depth (float bits), a2 view record: f0 the size factor.
GAME_FUNCTION(fx_view_size_factor) {
    // Uses the same formula as fx_update with the view_sizes constants, and returns the result in
    // f0.
    const std::uint32_t def = vexo::load_u32(rdram, vexo::arg_u32(ctx, 0) + el::definition);
    math::return_f32(ctx, size_factor(rdram, def, math::float_arg(ctx, 1), vexo::arg_u32(ctx, 2), view_sizes));
}

// Returns 0 for models. For sprites it returns the x angle that fx_update negates into the pivot
// pretranslation; the y version below works the same way.
GAME_FUNCTION(fx_sprite_pivot_x) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const bool model = vexo::load_u32(rdram, vexo::load_u32(rdram, e + el::definition) + def_model) != 0;
    math::return_f32(ctx, model ? 0.0f : f32(rdram, e + el::angles));
}

GAME_FUNCTION(fx_sprite_pivot_y) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const bool model = vexo::load_u32(rdram, vexo::load_u32(rdram, e + el::definition) + def_model) != 0;
    math::return_f32(ctx, model ? 0.0f : f32(rdram, e + el::angles + 4));
}

// The element's matrix for this frame, with the depth in the current view when one is used.
GAME_FUNCTION(fx_element_refresh_matrix) {
    // A view and a depth are only used in camera mode 1. Otherwise view 0 and depth 0 make
    // fx_update take size_without_view.
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    std::uint32_t view = 0;
    float depth = 0.0f;
    if (vexo::load_s32(rdram, camera_mode) == 1) {
        view = vexo::load_u32(rdram, camera);
        abi::StackFrame frame(ctx, 0x10);
        abi::call(rdram, ctx, math_mtx_xform_point, {view + view_depth_matrix, e + el::position, frame.at(0)});
        depth = std::fabs(vexo::load_f32(rdram, frame.at(8)));
    }
    // The matrix slot is e + draw_matrices + draw_matrix_size · frame_buffer_index.
    // flag_matrix_built is set only after fx_update has filled it.
    const std::uint32_t matrix = e + el::draw_matrices + el::draw_matrix_size * vexo::load_u32(rdram, parity);
    abi::call(rdram, ctx, fx_update, {e, matrix, view, bits(depth)});
    vexo::store_u32(rdram, e + el::flags, vexo::load_u32(rdram, e + el::flags) | el::flag_matrix_built);
}

}  // namespace game
