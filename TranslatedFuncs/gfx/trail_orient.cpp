// Camera-facing matrices for the nodes of scale-only trails: each node turned so that its
// section faces the camera and runs toward the next node.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_owner_matrix.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

// Floats read from game memory: the length dir is resized to, and the length of the rotated camera
// axis and of each built axis.
inline constexpr std::uint32_t direction_length = 0x800F1F10;  // f32
inline constexpr std::uint32_t axis_length = 0x800F1F14;       // f32
// Offset of the float 4x4 matrix inside the camera record that draw3d_trail_orient_node rotates a
// vector by.
inline constexpr std::uint32_t camera_matrix = 0x1A0;          // in the camera record: float 4x4

using math::Vec3;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_u32(rdram, addr); }

Vec3 scaled(Vec3 v, float k) { return {v.x * k, v.y * k, v.z * k}; }

// v scaled to `length` when it is not the zero vector.
Vec3 with_length(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, float length) {
    const float len = math::call_sqrtf(rdram, ctx, v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, so no division by zero happens and axes built from it
    // stay zero.
    return len != 0.0f ? scaled(v, length / len) : v;
}

// Exact float equality of two node positions; draw3d_trail_orient_nodes uses it to skip nodes
// stacked on one spot, which give no direction.
bool same_position(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    const Vec3 p = math::load_vec3(rdram, a + trail::node_position);
    const Vec3 q = math::load_vec3(rdram, b + trail::node_position);
    return p.x == q.x && p.y == q.y && p.z == q.z;
}

void set_translation(std::uint8_t* rdram, std::uint32_t m, std::uint32_t node) {
    // Row 0x30 of a float 4x4 is the translation; only its three floats are written, the rest of m
    // is kept.
    math::store_vec3(rdram, m + 0x30, math::load_vec3(rdram, node + trail::node_position));
}

void store_node_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::uint32_t node) {
    // Converts the float matrix into the node's fixed-point slot of the current frame parity only.
    abi::call(rdram, ctx, math_mtx_f2l, {m, trail::node_parity_matrix(rdram, node)});
}

}  // namespace

// a0 node A, a1 node B (another position), a2 camera record, a3 float matrix out: at A,
// rows side, up and toward the camera, scaled by A's scale.
GAME_FUNCTION(draw3d_trail_orient_node) {
    const std::uint32_t a = vexo::arg_u32(ctx, 0);
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    const std::uint32_t camera = vexo::arg_u32(ctx, 2);
    const std::uint32_t out = vexo::arg_u32(ctx, 3);
    const Vec3 pa = math::load_vec3(rdram, a + trail::node_position);
    const Vec3 pb = math::load_vec3(rdram, b + trail::node_position);
    // dir points from B to A, resized to the length stored at direction_length.
    const Vec3 dir = with_length(rdram, ctx, {pa.x - pb.x, pa.y - pb.y, pa.z - pb.z},
                                 vexo::load_f32(rdram, direction_length));
    const float kv = vexo::load_f32(rdram, axis_length);
    Vec3 cam{};
    {
        // Two vector slots: the input (0, 0, kv) and the rotated result.
        abi::StackFrame frame(ctx, 2 * math::vec3_bytes);
        math::store_vec3(rdram, frame.at(0), {0.0f, 0.0f, kv});
        abi::call(rdram, ctx, math_mtx_rotate_vec, {camera + camera_matrix, frame.at(0), frame.at(math::vec3_bytes)});
        cam = math::load_vec3(rdram, frame.at(math::vec3_bytes));
    }
    // The y and z of the rotated vector are negated before it serves as the toward-camera axis.
    cam = {cam.x, -cam.y, -cam.z};
    const float t = dir.x * cam.x + dir.y * cam.y + dir.z * cam.z;
    // up is dir minus t times cam, resized to kv; side is cam crossed with up, also resized to kv.
    const Vec3 up = with_length(rdram, ctx, {dir.x - t * cam.x, dir.y - t * cam.y, dir.z - t * cam.z}, kv);
    const Vec3 side = with_length(
        rdram, ctx, {cam.y * up.z - cam.z * up.y, cam.z * up.x - cam.x * up.z, cam.x * up.y - cam.y * up.x}, kv);
    const Vec3 s = math::load_vec3(rdram, a + trail::node_scale);
    // Identity first, because the row stores below write three floats of each 16-byte row and the
    // fourth column keeps the identity values.
    abi::call(rdram, ctx, math_mtx_identity, {out});
    math::store_vec3(rdram, out + 0x00, scaled(side, s.x));
    math::store_vec3(rdram, out + 0x10, scaled(up, s.y));
    math::store_vec3(rdram, out + 0x20, scaled(cam, s.z));
    math::store_vec3(rdram, out + 0x30, pa);
}

// a0 element, a1 camera record: every node's matrix of this parity faces the camera.
GAME_FUNCTION(draw3d_trail_orient_nodes) {
    const std::uint32_t e = vexo::arg_u32(ctx, 0);
    const std::uint32_t camera = vexo::arg_u32(ctx, 1);
    // Fewer than two nodes give no direction, so no node matrix is written.
    if (vexo::load_s32(rdram, e + trail::nodes_count) < 2) return;
    abi::StackFrame frame(ctx, 64);
    const std::uint32_t m = frame.at(0);
    const std::uint32_t head = word(rdram, e + trail::nodes_head);
    // m starts as a scale matrix from the head's scale; with no distinct neighbour ever found,
    // this is what later nodes keep.
    if (head != 0) {
        const Vec3 s = math::load_vec3(rdram, head + trail::node_scale);
        abi::call(rdram, ctx, math_mtx_scale, {m, math::bits(s.x), math::bits(s.y), math::bits(s.z)});
    } else {
        abi::call(rdram, ctx, math_mtx_identity, {m});
    }
    std::uint32_t node = head;
    for (; node != 0 && word(rdram, node + trail::node_next) != 0; node = word(rdram, node + trail::node_next)) {
        std::uint32_t first = node;
        std::uint32_t second = word(rdram, node + trail::node_next);
        // Followers at the same position are skipped: for positions P, P, Q the first node is
        // oriented from its copy toward Q, which gives the same matrix because both copies sit at
        // P.
        while (second != 0 && same_position(rdram, first, second)) {
            first = second;
            second = word(rdram, second + trail::node_next);
        }
        // With no distinct node ahead, m keeps the previous rotation and only its translation
        // moves to this node.
        if (second != 0)
            abi::call(rdram, ctx, draw3d_trail_orient_node, {first, second, camera, m});
        else
            set_translation(rdram, m, node);
        store_node_matrix(rdram, ctx, m, node);
    }
    // The loop stops at the tail, which takes the last rotation with its own position.
    if (node != 0) {
        set_translation(rdram, m, node);
        store_node_matrix(rdram, ctx, m, node);
    }
}

}  // namespace game
