/*
 * Builds an object's fixed-point placement matrix and picks its yaw by class. write_matrix asks
 * obj_kind_halfword for the class, and faces_shared_angle decides between the shared yaw global
 * and the object's own yaw. It then builds a float matrix on the stack in this order: a y turn, a
 * uniform scale, and a translation to the position after math_vec_op_a has run on it with the
 * position limit. The matrix then gets the y/z row swap and is converted into the object's slot
 * for the current frame parity. Each class range includes both of its bounds.
 */
#include "placement_matrix.hpp"

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "model_object_records.hpp"
#include "vexo/memory.hpp"

namespace game::placement {

namespace {

namespace g = model_object_globals;

constexpr std::uint32_t float_matrix_bytes = 64;

struct ClassRange {
    std::uint32_t first;
    std::uint32_t last;
};

// Classes listed here take the shared angle under any mode word. Those in in_play take it only
// when the mode word is non-zero, so class 2110 with mode 0 keeps its own yaw.
constexpr ClassRange always[] = {{1705, 1706}};
constexpr ClassRange in_play[] = {{1720, 1724}, {2100, 2120}, {2250, 2255}, {3035, 3037}};

template <std::size_t N>
bool in_any(const ClassRange (&ranges)[N], std::uint32_t class_id) {
    for (const ClassRange& r : ranges) {
        if (class_id >= r.first && class_id <= r.last) return true;
    }
    return false;
}

}  // namespace

bool faces_shared_angle(std::uint32_t class_id, std::uint32_t mode) {
    return in_any(always, class_id) || (mode != 0 && in_any(in_play, class_id));
}

std::uint32_t write_matrix(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t class_id = abi::call(rdram, ctx, game::obj_kind_halfword, {obj});
    const float yaw = faces_shared_angle(class_id, vexo::load_u32(rdram, g::mode_word))
                          ? vexo::load_f32(rdram, g::shared_yaw)
                          : vexo::load_f32(rdram, obj + model_object::yaw);
    // The 64-byte float matrix sits at offset 0x10 of this frame, past a 0x10-byte area.
    abi::StackFrame frame(ctx, 0x10 + float_matrix_bytes);
    const std::uint32_t m = frame.at(0x10);
    abi::call(rdram, ctx, game::math_mtx_rot_y, {m, math::bits(yaw)});
    const std::uint32_t scale = vexo::load_u32(rdram, obj + model_object::scale);
    // The same scale word goes to all three rows, which makes the scale uniform.
    abi::call(rdram, ctx, game::math_mtx_scale_rows, {m, scale, scale, scale});
    const std::uint32_t pos = obj + model_object::position;
    // This runs on the stored position before it is read back, so the translation uses its result.
    // The draw y offset goes only into the matrix and is never stored.
    abi::call(rdram, ctx, game::math_vec_op_a, {pos, math::bits(g::position_limit)});
    const math::Vec3 p = math::load_vec3(rdram, pos);
    const float y = p.y + vexo::load_f32(rdram, obj + model_object::draw_y_offset);
    abi::call(rdram, ctx, game::math_mtx_translate, {m, math::bits(p.x), math::bits(y), math::bits(p.z)});
    abi::call(rdram, ctx, game::math_mtx_swap_rows_yz, {m});
    // Two matrix slots sit back to back, and the parity word picks one. Parity 1 writes
    // matrix_bytes past model_mtx and leaves the parity-0 slot as it was.
    const std::uint32_t slot =
        obj + model_object::model_mtx + model_object::matrix_bytes * vexo::load_u32(rdram, g::frame_parity);
    abi::call(rdram, ctx, game::math_mtx_f2l, {m, slot});
    return slot;
}

}  // namespace game::placement
