// The node pass of the pose builder. Per node: position and rotation from the current
// track (rest pose without a stream), blended with the previous track while it fades out,
// turned into the local matrix, handed to the object's node routine, chained to the parent,
// jolted, swayed, hidden or rescaled by the hide list, and packed into the node's G_MTX.

#include "../math/anim_records.hpp"
#include "../math/game_math.hpp"
#include "../math/matrix_layout.hpp"
#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "game/functions.hpp"
#include "node_sway.hpp"
#include "pose_math.hpp"
#include "pose_node_pass.hpp"
#include "pose_records.hpp"
#include "vexo/memory.hpp"

namespace game::pose {
namespace {

using math::Vec3;
using vexo::load_f32;
using vexo::load_s8;
using vexo::load_u32;
namespace cx = context;

constexpr std::uint32_t rest_rotation_scale = 0x800F9014;
constexpr std::uint32_t hide_scale = 0x800F9018;
constexpr std::uint32_t packing_limit = 0x800F901C;
constexpr std::uint32_t local_one = 0x800F9020;
constexpr std::uint32_t jolt_angle_factor = 0x800F9024;
constexpr std::uint32_t jolt_angle_scale = 0x800F9028;  // f64
constexpr std::uint32_t rescale_h4 = 0x800F9038;
// Indexed by jolt_steps minus the countdown: countdown 25 reads entry 0 and countdown 1 reads
// entry 24.
constexpr std::uint32_t jolt_angle_table = 0x80102BF4;  // f32 x 25, by steps since the start
constexpr std::int32_t jolt_steps = 25;

// Computes from + t * (to - from) per float over n floats: a = 2, b = 6, t = 0.25 gives 3; t = 0
// gives a and t = 1 gives b.
void lerp(std::uint8_t* rdram, std::uint32_t out, float t, std::uint32_t a, std::uint32_t b, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) {
        const float from = load_f32(rdram, a + 4 * k);
        vexo::store_f32(rdram, out + 4 * k, from + t * (load_f32(rdram, b + 4 * k) - from));
    }
}

// Copies raw words, so float bits pass through unchanged.
void copy_words(std::uint8_t* rdram, std::uint32_t out, std::uint32_t in, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) vexo::store_u32(rdram, out + 4 * k, load_u32(rdram, in + 4 * k));
}

// Node n's position and rotation from the track sampled into the locator S.
void sample(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t x, std::uint32_t s, std::uint32_t n,
            std::uint32_t position_out, std::uint32_t rotation_out) {
    const NodeKeys keys = node_keys(rdram, s, n);
    const float t = load_f32(rdram, s + anim::locator::fraction);
    // A node without a position stream takes the first three words of its rest entry, which come
    // before the s16 rotation at +0xC.
    if (keys.position_stream == -1) {
        copy_words(rdram, position_out, keys.rest, 3);
    } else {
        const KeyPair k = position_keys(rdram, ctx, s, keys.position_stream);
        lerp(rdram, position_out, t, k.earlier, k.later, 3);
    }
    if (keys.rotation_stream == -1) {
        store_rest_rotation(rdram, keys.rest, load_f32(rdram, rest_rotation_scale), rotation_out);
    } else {
        const KeyPair k = rotation_keys(rdram, ctx, s, keys.rotation_stream);
        // The spherical_keys word, set in the context before the pass, picks either a plain
        // per-component lerp or a slerp of the two rotation keys.
        if (load_u32(rdram, x + cx::spherical_keys) == 0) {
            lerp(rdram, rotation_out, t, k.earlier, k.later, 4);
        } else {
            abi::call(rdram, ctx, math_quat_slerp_b, {rotation_out, math::bits(t), k.earlier, k.later});
        }
    }
}

// The jolt weight of node n: 4 for the hit node down to 1 for its great-grandparent.
float jolt_weight(const std::uint8_t* rdram, std::uint32_t obj, std::int32_t n) {
    // Each jolt slot that names n sets the weight to 4 minus the slot, so when n sits in several
    // slots the last one wins: slots 0 and 2 give 2.
    float weight = 0.0f;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (load_s8(rdram, obj + object::jolt_nodes + i) == n) weight = static_cast<float>(4 - i);
    return weight;
}

void jolt(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t n, std::uint32_t m) {
    const std::int32_t countdown = load_s8(rdram, obj + object::jolt_countdown);
    if (countdown == 0) return;
    const float weight = jolt_weight(rdram, obj, static_cast<std::int32_t>(n));
    // Node 0 is never jolted, and with no node routine nothing turns and the countdown does not
    // step.
    if (weight == 0.0f || load_u32(rdram, obj + object::node_routine) == 0 || n == 0) return;
    const float step_angle =
        load_f32(rdram, jolt_angle_table + 4 * static_cast<std::uint32_t>(jolt_steps - countdown)) *
        load_f32(rdram, jolt_angle_factor);
    const float angle =
        static_cast<float>(static_cast<double>(step_angle) * vexo::load_f64(rdram, jolt_angle_scale)) * weight;
    turn_about_origin(rdram, ctx, m, angle, math::load_vec3(rdram, obj + object::jolt_axis));
    // Only the node in slot 0 steps the countdown, once per pass. Nodes before it in this pass use
    // the old countdown and nodes after it use the new one.
    if (load_s8(rdram, obj + object::jolt_nodes) == static_cast<std::int32_t>(n))
        vexo::store_u8(rdram, obj + object::jolt_countdown, static_cast<std::uint8_t>(countdown - 1));
}

void scale_rows(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t sx, std::uint32_t sy,
                std::uint32_t sz) {
    abi::call(rdram, ctx, math_mtx_scale_rows, {m, sx, sy, sz});
}

// The first entry of H0..H3 that names the node's flags hides it; else H4 rescales it.
void apply_hide_list(std::uint8_t* rdram, MipsContext* ctx, NodePass& pass, std::int32_t g, std::uint32_t m) {
    // A matching entry is cleared to -1, so it hides only the first node with those flags; since g
    // is a byte from 0 to 255, a -1 entry never matches. H4 is checked only when no entry in
    // H0..H3 matched.
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (pass.hide_list[i] == g) {
            pass.hide_list[i] = -1;
            const std::uint32_t s = load_u32(rdram, hide_scale);
            scale_rows(rdram, ctx, m, s, s, s);
            return;
        }
    }
    if (pass.hide_list[4] == g) {
        pass.hide_list[4] = -1;
        const std::uint32_t s = load_u32(rdram, rescale_h4);
        scale_rows(rdram, ctx, m, s, s, s);
    }
}

}  // namespace

void run_node_pass(std::uint8_t* rdram, MipsContext* ctx, NodePass& pass) {
    const std::uint32_t x = pass.context;
    const std::uint32_t obj = pass.object;
    // Records are stride bytes apart from node_table::first, while matrices in the array and the
    // block are matrix_bytes apart by node index.
    const std::uint32_t stride = load_u32(rdram, pass.node_table + node_table::stride);
    const std::uint32_t local = x + cx::local_matrix;
    for (std::uint32_t n = 0; n < pass.node_count; ++n) {
        const std::uint32_t record = pass.node_table + node_table::first + n * stride;
        // The record and index are written to the context, which the node routine receives, so the
        // routine can tell which node it handles.
        vexo::store_u32(rdram, x + cx::node_record, record);
        vexo::store_u32(rdram, x + cx::node_index, n);
        const std::int32_t parent = load_s8(rdram, record + node::parent);
        // A parent of -1 wraps to the matrix just before the array, which in the pose builder's
        // frame is the object's root matrix. Any other parent is an earlier node whose entry is
        // already final.
        const std::uint32_t parent_matrix = pass.matrix_array + static_cast<std::uint32_t>(parent) * math::matrix_bytes;
        const std::int32_t g = vexo::load_u8(rdram, record + node::flags);
        const std::uint32_t m = pass.matrix_array + n * math::matrix_bytes;

        sample(rdram, ctx, x, x + cx::current_sample, n, x + cx::current_position, x + cx::current_rotation);
        // With the previous track active, w = 0 gives the previous pose and w = 1 the current one.
        // The rotation is always slerped here, whatever spherical_keys says.
        if (load_u32(rdram, x + cx::previous_active) != 0) {
            sample(rdram, ctx, x, x + cx::previous_sample, n, x + cx::previous_position, x + cx::previous_rotation);
            const float w = load_f32(rdram, obj + object::blend_weight);
            lerp(rdram, x + cx::position, w, x + cx::previous_position, x + cx::current_position, 3);
            abi::call(rdram, ctx, math_quat_slerp_b,
                      {x + cx::rotation, math::bits(w), x + cx::previous_rotation, x + cx::current_rotation});
        } else {
            copy_words(rdram, x + cx::position, x + cx::current_position, 3);
            copy_words(rdram, x + cx::rotation, x + cx::current_rotation, 4);
        }
        // The flag is cleared at the first node that sees it set, so only that node loses the
        // first two components of its position.
        if (load_u32(rdram, x + cx::root_flag) != 0) {
            vexo::store_u32(rdram, x + cx::root_flag, 0);
            vexo::store_f32(rdram, x + cx::position, 0.0f);
            vexo::store_f32(rdram, x + cx::position + 4, 0.0f);
        }

        store_quat_matrix(rdram, local, load_quat(rdram, x + cx::rotation), math::load_vec3(rdram, x + cx::position),
                          load_f32(rdram, local_one));
        const std::uint32_t routine = load_u32(rdram, obj + object::node_routine);
        // The routine edits the local matrix before it is chained, so its change reaches this node
        // and every descendant.
        if (routine != 0) abi::call_at(rdram, ctx, routine, {local, x});
        abi::call(rdram, ctx, math_mtx_build_b, {m, local, parent_matrix});

        // Jolt, wobble and hide-list changes act on the chained matrix m, which later children
        // read as their parent matrix, so each change carries down to the descendants.
        jolt(rdram, ctx, obj, n, m);
        if ((load_u32(rdram, obj + object::flags) & object::flag_node_wobble) != 0)
            abi::call(rdram, ctx, obj_node_wobble, {obj, static_cast<std::uint32_t>(g), m});
        apply_hide_list(rdram, ctx, pass, g, m);

        const float limit = load_f32(rdram, packing_limit);
        const std::uint32_t out = pass.block + n * math::matrix_bytes;
        if (!pass.output_scaled) {
            pack_affine(rdram, m, out, limit);
        } else {
            // With output scaling, the scaled copy goes into the local matrix, which is free at
            // this point. The array entry that children chain from therefore stays unscaled.
            abi::call(rdram, ctx, math_mtx_copy, {local, m});
            scale_rows(rdram, ctx, local, load_u32(rdram, x + cx::output_scale), load_u32(rdram, x + cx::output_scale + 4),
                       load_u32(rdram, x + cx::output_scale + 8));
            pack_affine(rdram, local, out, limit);
        }
    }
}

}  // namespace game::pose
