// A camera's full update once a frame: its pose becomes the view matrix, the perspective
// projection (float and fixed-point for this frame's buffer half), the reflection LookAt,
// the frustum and the visibility mask of the floor under the eye.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "camera_calls.hpp"
#include "camera_hooks.hpp"
#include "camera_queries.hpp"
#include "camera_records.hpp"
#include "camera_view_scales.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using camera_calls::bits;
using camera_calls::f32_at;
using camera_calls::f64_at;

// Passed as the third argument of the checked division in write_fixed_projection; it plays no part
// in the arithmetic here.
constexpr std::uint32_t function_address = 0x0028EA30;
// Picks which of each paired per-half record this update writes: the fixed view projection at
// +0x380 + 64 × half and the LookAt at +0x400 + 32 × half.
constexpr std::uint32_t frame_buffer_index = 0x80104E6C;  // s32, 0 or 1
constexpr std::uint32_t screen_width = 0x801149E0;        // s32
constexpr std::uint32_t screen_height = 0x801149E4;       // s32
// The mask every update starts from; the floor triangle's own mask replaces it only in the narrow
// height window of update_visibility.
constexpr std::uint32_t default_visibility = 0x80104F50;
// When this byte is set and the word at pause_exception is 0, the paused field of view and aspect
// replace the computed ones.
constexpr std::uint32_t pause_flag = match_rec::at(match_rec::match_flag_2d);  // byte
constexpr std::uint32_t pause_exception = 0x801660C4;
// While nonzero, every update rebuilds the fixed projection and both of its copies.
constexpr std::uint32_t fixed_projection_on = 0x801647F8;
constexpr std::uint32_t world_record = 0x8013DC70;
// Entry 0's per-frame routine word; adding 8 × mode selects a mode's routine, so mode 3 reads
// 0x80105780 + 4 + 24 = 0x8010579C.
constexpr std::uint32_t frame_routine = camera::mode_table + 4;
// Offset, within a floor triangle, of the mask word that update_visibility copies into the camera.
constexpr std::uint32_t triangle_visibility = 0x1C;

// Constants held in game data and read on each use; the ones passed through as raw words
// (near_plane, fixed_near, fixed_far) reach the callee as float bit patterns.
constexpr std::uint32_t look_distance = 0x800FB4A8;
constexpr std::uint32_t paused_fov = 0x800FB52C;
constexpr std::uint32_t paused_aspect = 0x800FB530;
constexpr std::uint32_t degrees_to_half_radians = 0x800FB534;
constexpr std::uint32_t k538 = 0x800FB538;
constexpr std::uint32_t one = 0x800FB53C;
constexpr std::uint32_t k540 = 0x800FB540;
constexpr std::uint32_t scale_by_weight = 0x800FB544;
constexpr std::uint32_t near_plane = 0x800FB548;
// Read as doubles, so the reflection angles are computed in double before being narrowed to float.
constexpr std::uint32_t reflection_x_rate = 0x800FB550;  // f64
constexpr std::uint32_t reflection_y_rate = 0x800FB558;  // f64
constexpr std::uint32_t direction_scale = 0x800FB560;
constexpr std::uint32_t direction_limit = 0x800FB564;
constexpr std::uint32_t fixed_near = 0x800FB568;
constexpr std::uint32_t fixed_far = 0x800FB56C;
constexpr std::uint32_t fixed_scale = 0x800FB570;
constexpr std::uint32_t height_scale = 0x800FB574;
constexpr std::uint32_t height_below = 0x800FB578;
constexpr std::uint32_t height_above = 0x800FB57C;

constexpr float half_turn = 3.1415927f;
constexpr float mirror_x = -1.0f;
constexpr float fixed_fovy = 47.5f;
// The value of current_rec_fielde0 that makes the reflection matrix turn with the camera clock.
constexpr std::int32_t rotating_reflection = 110;

// The routine's 4x4 float matrices on the game stack.
constexpr std::uint32_t matrix = 64;
namespace frame {
// Seven 64-byte slots (448 bytes) shared by the helpers; slots are reused in order, so turn is
// overwritten only after build_view and look only after the view matrix is built.
constexpr std::uint32_t look = 0 * matrix;  // B
constexpr std::uint32_t turn = 1 * matrix;  // R, then the LookAt source M
constexpr std::uint32_t body = 2 * matrix;  // A
constexpr std::uint32_t view = 3 * matrix;  // V
constexpr std::uint32_t a = 4 * matrix;     // inverse of A, then products
constexpr std::uint32_t p = 5 * matrix;     // projection
constexpr std::uint32_t s = 6 * matrix;     // mirror scale
constexpr std::uint32_t size = 7 * matrix;
}  // namespace frame

struct Projection {
    float fovy;
    float aspect;
};

// A word-for-word copy of 16 words; it does no conversion.
void copy_matrix(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t word = 0; word < matrix; word += 4)
        vexo::store_u32(rdram, to + word, vexo::load_u32(rdram, from + word));
}

// Steps 6 and 12: the look matrix B and the view matrix V = inverse(R_y(π) × camera-to-world) × B.
void build_view(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const abi::StackFrame& f) {
    // R_y(π) goes in the turn slot; the body matrix multiplies it with camera_to_world before
    // inversion.
    abi::call(rdram, ctx, math_mtx_rot_y, {f.at(frame::turn), bits(half_turn)});
    abi::call(rdram, ctx, math_mtx_build_b, {f.at(frame::body), f.at(frame::turn), cam + camera::camera_to_world});
    abi::call(rdram, ctx, math_mtx_build_a, {f.at(frame::a), f.at(frame::body)});
    // The look matrix must already be in its slot; build_look runs first for this reason.
    abi::call(rdram, ctx, math_mtx_mul, {f.at(frame::view), f.at(frame::a), f.at(frame::look)});
    copy_matrix(rdram, cam + camera::view_matrix, f.at(frame::view));
}

void build_look(std::uint8_t* rdram, MipsContext* ctx, const abi::StackFrame& f) {
    const std::uint32_t k = vexo::load_u32(rdram, look_distance);
    // Eye at the origin, target (0, 0, k), up (0, k, 0), with k passed as its raw bit pattern.
    abi::call(rdram, ctx, guLookAtF, {f.at(frame::look), 0, 0, 0, 0, 0, k, 0, k, 0});
}

// Step 18: the field of view and aspect the projection gets, narrowed by the view scales;
// the far half extents stored on the way.
Projection projection_numbers(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, float fov, float aspect) {
    const float angle = fov * f32_at(rdram, degrees_to_half_radians);
    const float tangent = math::call_sinf(rdram, ctx, angle) / math::call_cosf(rdram, ctx, angle);
    // hy is derived from hx before hx is divided by view_scale_x; reversing the two lines would
    // apply the x scale to the height too.
    float hx = f32_at(rdram, k538) * tangent;
    const float hy = hx / aspect / f32_at(rdram, cam + camera::view_scale_y);
    hx = hx / f32_at(rdram, cam + camera::view_scale_x);
    const float c = f32_at(rdram, one);
    // With c the value at `one`, root = sqrt(c / (hy² + c)), and the new fovy is the value at k540
    // times arccos(root).
    const float root = math::call_sqrtf(rdram, ctx, c / (hy * hy + c));
    // The aspect works out to aspect × view_scale_y / view_scale_x: 4/3 with both scales 1 stays
    // 4/3, and view_scale_x 2 gives 2/3.
    const Projection result{f32_at(rdram, k540) * math::call_arccos(rdram, ctx, root), hx / hy};
    vexo::store_f32(rdram, cam + camera::fovy, result.fovy);
    vexo::store_f32(rdram, cam + camera::aspect, result.aspect);
    const float far = f32_at(rdram, cam + camera::far_distance);
    // Far extents are the far distance times the scaled half tangents, so they follow the view
    // scales.
    vexo::store_f32(rdram, cam + camera::far_half_width, far * hx);
    vexo::store_f32(rdram, cam + camera::far_half_height, far * hy);
    return result;
}

// out = (first × P) × mirror, P the perspective with the given numbers and scale (its
// normalisation to `norm`), the mirror a scale of (-1, mirror_yz, mirror_yz); clamped to
// the fixed-point range.
void mirrored_projection(std::uint8_t* rdram, MipsContext* ctx, const abi::StackFrame& f, std::uint32_t out,
                         std::uint32_t first, std::uint32_t norm, Projection numbers, std::uint32_t near,
                         std::uint32_t far, float scale, float mirror_yz) {
    // guPerspectiveF writes its normalisation into the u16 at `norm`; near and far arrive as raw
    // words.
    abi::call(rdram, ctx, guPerspectiveF,
              {f.at(frame::p), norm, bits(numbers.fovy), bits(numbers.aspect), near, far, bits(scale)});
    abi::call(rdram, ctx, math_mtx_scale, {f.at(frame::s), bits(mirror_x), bits(mirror_yz), bits(mirror_yz)});
    // The slot `a` is scratch here; first must not be the `a` slot itself.
    abi::call(rdram, ctx, math_mtx_mul, {f.at(frame::a), first, f.at(frame::p)});
    abi::call(rdram, ctx, math_mtx_mul, {out, f.at(frame::a), f.at(frame::s)});
    abi::call(rdram, ctx, math_mtx_op_b, {out});
}

// Step 21: the reflection LookAt of this frame's buffer half.
void write_look_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const abi::StackFrame& f,
                   std::uint32_t half) {
    // The turn slot is free once build_view is done, so it holds the LookAt source, a copy of V.
    const std::uint32_t m = f.at(frame::turn);
    copy_matrix(rdram, m, f.at(frame::view));
    if (abi::call(rdram, ctx, current_rec_field38, {}) != 0 &&
        static_cast<std::int32_t>(abi::call(rdram, ctx, current_rec_fielde0, {})) == rotating_reflection) {
        const double clock = f32_at(rdram, cam + camera::clock);
        abi::call(rdram, ctx, math_mtx_postrotate_x,
                  {m, bits(static_cast<float>(f64_at(rdram, reflection_x_rate) * clock))});
        abi::call(rdram, ctx, math_mtx_postrotate_y,
                  {m, bits(static_cast<float>(f64_at(rdram, reflection_y_rate) * clock))});
    }
    abi::call(rdram, ctx, math_mtx_op_b, {m});

    const std::uint32_t look_at = cam + camera::look_at + camera::look_at_size * half;
    // Each element is scaled, capped only from above and truncated, then its low 8 bits are
    // stored, so −64 is stored as 0xC0.
    const auto direction_byte = [&](std::uint32_t row, std::uint32_t column) {
        float v = f32_at(rdram, m + 16 * row + 4 * column) * f32_at(rdram, direction_scale);
        if (v > f32_at(rdram, direction_limit)) v = f32_at(rdram, direction_limit);
        return static_cast<std::uint8_t>(abi::truncate_to_s32(v));
    };
    // Light 0 takes column 0 of rows 0 to 2 and light 1 takes column 1; each light is 16 bytes,
    // with its direction at +8..+10 and +11 left as it was.
    for (std::uint32_t light = 0; light < 2; ++light) {
        const std::uint32_t at = look_at + 16 * light;
        const std::uint8_t green = light == 0 ? 0 : 0x80;
        // Both 4-byte colour copies get the same bytes; green is 0x80 on light 1 only.
        for (std::uint32_t copy = 0; copy < 8; copy += 4) {
            vexo::store_u8(rdram, at + copy, 0);
            vexo::store_u8(rdram, at + copy + 1, green);
            vexo::store_u8(rdram, at + copy + 2, 0);
            vexo::store_u8(rdram, at + copy + 3, 0);
        }
        for (std::uint32_t row = 0; row < 3; ++row) vexo::store_u8(rdram, at + 8 + row, direction_byte(row, light));
    }
}

// Step 24: the fixed 47.5 degree projection for the screen's whole-number aspect.
void write_fixed_projection(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, const abi::StackFrame& f) {
    // Integer division: a 320 × 240 screen gives 1, so the fixed projection gets aspect 1.0.
    const std::int32_t ratio =
        abi::div_s32(static_cast<std::int32_t>(vexo::load_u32(rdram, screen_width)),
                     static_cast<std::int32_t>(vexo::load_u32(rdram, screen_height)), function_address)
            .quotient;
    // With the identity as first, the result is just P times the mirror.
    abi::call(rdram, ctx, math_mtx_identity, {f.at(frame::body)});
    const std::uint32_t result = f.at(frame::look);
    mirrored_projection(rdram, ctx, f, result, f.at(frame::body), cam + camera::fixed_persp_norm,
                        {fixed_fovy, static_cast<float>(ratio)}, vexo::load_u32(rdram, fixed_near),
                        vexo::load_u32(rdram, fixed_far), f32_at(rdram, fixed_scale), f32_at(rdram, fixed_scale));
    // The same float result is converted twice, filling both fixed projection records.
    abi::call(rdram, ctx, math_mtx_f2l_u, {result, cam + camera::fixed_projection});
    abi::call(rdram, ctx, math_mtx_f2l_u, {result, cam + camera::fixed_projection_copy});
}

// Step 27: the mask of the region under the eye when the eye is close above the floor.
void update_visibility(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, bool in_sequence) {
    const std::uint32_t fallback = vexo::load_u32(rdram, default_visibility);
    vexo::store_u32(rdram, cam + camera::visibility_mask, fallback);
    const std::uint32_t triangle = vexo::load_u32(rdram, cam + camera::floor_triangle);
    // The floor is tested only outside a sequence and only when a triangle is recorded.
    if (triangle != 0 && !in_sequence) {
        const float h = camera_calls::call_f0(rdram, ctx, coll_tri_point_query,
                                              {triangle, vexo::load_u32(rdram, cam + camera::position),
                                               vexo::load_u32(rdram, cam + camera::position + 8)});
        // d is the eye's height above the floor point (y + eye height − h), scaled by the value at
        // height_scale.
        const float d = (f32_at(rdram, cam + camera::position + 4) + f32_at(rdram, cam + camera::eye_height) - h) *
                        f32_at(rdram, height_scale);
        // Both bounds are strict; d equal to either keeps the default mask.
        if (d < f32_at(rdram, height_below) && d > f32_at(rdram, height_above)) {
            vexo::store_u32(rdram, cam + camera::visibility_mask,
                            vexo::load_u32(rdram, triangle + triangle_visibility));
        }
    }
    // A sequence or any positive fov_weight puts the default back, overriding a floor mask set
    // above.
    if (in_sequence || f32_at(rdram, cam + camera::fov_weight) > 0.0f) {
        vexo::store_u32(rdram, cam + camera::visibility_mask, fallback);
    }
}

bool sequence_window_open(std::uint8_t* rdram, MipsContext* ctx) {
    // Each check calls the helper again rather than reusing one result, so a step sees the state
    // at its own point in the update.
    return abi::call(rdram, ctx, float_helper_1257, {}) != 0;
}

}  // namespace

// a0 camera: the full per-frame update.
GAME_FUNCTION(view_camera_update) {
    const std::uint32_t cam = vexo::arg_u32(ctx, 0);
    // Looked up once, before the mode routine runs, and passed only to the wobble.
    const std::uint32_t large = scene::camera_owner(rdram, cam);
    // The clock advances by the frame time factor even in a sequence; the reflection angles read
    // it.
    vexo::store_f32(rdram, cam + camera::clock,
                    f32_at(rdram, cam + camera::clock) + f32_at(rdram, math::frame_time_factor));
    abi::call(rdram, ctx, view_environment_update, {cam});
    vexo::store_u32(rdram, cam + camera::updated, 1);

    // The mode is sign-extended before scaling; a 0 routine word means the mode has no per-frame
    // step.
    if (!sequence_window_open(rdram, ctx)) {
        const std::int16_t mode = vexo::load_s16(rdram, cam + camera::mode);
        const std::uint32_t routine =
            vexo::load_u32(rdram, frame_routine + camera::mode_entry_size *
                                                      static_cast<std::uint32_t>(static_cast<std::int32_t>(mode)));
        if (routine != 0) abi::call_at(rdram, ctx, routine, {cam});
    }

    const abi::StackFrame f(ctx, frame::size);
    build_look(rdram, ctx, f);
    // During a sequence, every camera but the inline main one is handed to current_rec_run_359.
    if (sequence_window_open(rdram, ctx) && cam != camera::main_camera)
        abi::call(rdram, ctx, current_rec_run_359, {cam});
    // Read before orient, the shake step and the wobble run, so the blend and the projection scale
    // use these earlier values.
    const float weight = f32_at(rdram, cam + camera::fov_weight);
    const float own_fov = f32_at(rdram, cam + camera::own_fov);

    abi::call(rdram, ctx, view_camera_orient, {cam});
    if (!sequence_window_open(rdram, ctx)) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            abi::call(rdram, ctx, view_helper_b, {cam + camera::shake_channels + camera::shake::channel_size * i});
        }
    }
    // The eye and world_to_camera come from camera_to_world as it stands after view_camera_orient.
    abi::call(rdram, ctx, math_mtx_get_translation, {cam + camera::camera_to_world, cam + camera::eye});
    abi::call(rdram, ctx, math_mtx_build_a, {cam + camera::world_to_camera, cam + camera::camera_to_world});
    build_view(rdram, ctx, cam, f);

    camera_view::update_wobble(rdram, ctx, cam, large, sequence_window_open(rdram, ctx));
    camera_view::update_recovery(rdram, cam);

    const float surface_fov = f32_at(rdram, cam + camera::surface_fov);
    // Weight 0 gives the surface field of view and 1 the camera's own: surface 60, own 80 and
    // weight 0.25 give 65.
    float fov = abi::call(rdram, ctx, current_rec_field38, {}) == 0
                    ? surface_fov + (own_fov - surface_fov) * weight
                    : camera_calls::call_f0(rdram, ctx, current_rec_value_a, {});
    if (sequence_window_open(rdram, ctx)) {
        // Only a positive truncated value replaces the far distance, as a whole number: 1234.7
        // becomes 1234.0.
        const std::int32_t far = abi::truncate_to_s32(camera_calls::call_f0(rdram, ctx, current_rec_a0_scaled, {}));
        if (far > 0) vexo::store_f32(rdram, cam + camera::far_distance, static_cast<float>(far));
    }
    // The aspect comes from the viewport's pixel size before any pause override.
    float aspect = f32_at(rdram, cam + camera::viewport_width) / f32_at(rdram, cam + camera::viewport_height);
    if (vexo::load_u8(rdram, pause_flag) != 0 && vexo::load_u32(rdram, pause_exception) == 0) {
        fov = f32_at(rdram, paused_fov);
        aspect = f32_at(rdram, paused_aspect);
    }

    const Projection numbers = projection_numbers(rdram, ctx, cam, fov, aspect);
    const std::uint32_t half = vexo::load_u32(rdram, frame_buffer_index);
    const std::uint32_t view_projection = cam + camera::view_projection;
    // The projection scale falls as weight grows: one − weight × the value at scale_by_weight.
    mirrored_projection(rdram, ctx, f, view_projection, f.at(frame::view), cam + camera::persp_norm, numbers,
                        vexo::load_u32(rdram, near_plane), vexo::load_u32(rdram, cam + camera::far_distance),
                        f32_at(rdram, one) - weight * f32_at(rdram, scale_by_weight), f32_at(rdram, one));
    // Only this frame's half is converted; the other half's fixed matrix keeps its earlier
    // contents.
    abi::call(rdram, ctx, math_mtx_f2l_u,
              {view_projection, cam + camera::fixed_view_projection + camera::fixed_matrix_size * half});
    // The hook receives the float view projection after the fixed-point copy is made.
    varkon::run_track_camera_hook(rdram, view_projection);

    write_look_at(rdram, ctx, cam, f, half);
    abi::call(rdram, ctx, view_aspect, {cam});
    abi::call(rdram, ctx, math_quat_to_mtx, {cam + camera::orientation, cam + camera::orientation_matrix});
    abi::call(rdram, ctx, math_mtx_rot_y, {cam + camera::yaw_matrix, vexo::load_u32(rdram, cam + camera::yaw_used)});
    if (vexo::load_u32(rdram, fixed_projection_on) != 0) write_fixed_projection(rdram, ctx, cam, f);
    abi::call(rdram, ctx, view_model_pass, {cam + camera::layer_set, cam});

    // Sampled once so that the floor lookup and the visibility step agree.
    const bool in_sequence = sequence_window_open(rdram, ctx);
    if (in_sequence) {
        // Within a sequence, the floor triangle is looked up again from the camera position;
        // otherwise the stored one is kept.
        vexo::store_u32(rdram, cam + camera::floor_triangle,
                        abi::call(rdram, ctx, scene_helper_a, {world_record, cam + camera::position, 0, 0}));
    }
    update_visibility(rdram, ctx, cam, in_sequence);
}

}  // namespace game
