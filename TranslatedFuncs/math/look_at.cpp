// The viewing matrix: right, up and look vectors in columns 0-2, the eye's projections
// onto them, negated, in row 3.

#include <bit>

#include "../support/abi.hpp"
#include "constants.hpp"
#include "float_call.hpp"
#include "game/functions.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace math;

struct Vec3 {
    float x;
    float y;
    float z;
};

// Eye in a1-a3, at and up in the stack words 0-5.
struct LookAtArgs {
    Vec3 eye;
    Vec3 at;
    Vec3 up;
};

LookAtArgs read_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    auto reg = [&](unsigned n) { return std::bit_cast<float>(vexo::arg_u32(ctx, n)); };
    auto stack = [&](unsigned n) { return std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, n)); };
    return {{reg(1), reg(2), reg(3)}, {stack(0), stack(1), stack(2)}, {stack(3), stack(4), stack(5)}};
}

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// numerator / sqrtf(|v|^2) times v.
Vec3 normalised(std::uint8_t* rdram, MipsContext* ctx, Vec3 v, float numerator) {
    return scaled(v, numerator / call_f32(rdram, ctx, sqrtf, dot(v, v)));
}

// constants: the look numerator, then the unit numerator.
void build_look_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mf, const LookAtArgs& args,
                   std::uint32_t constants) {
    abi::call(rdram, ctx, guMtxIdentF, {mf});
    const float look_numerator = vexo::load_f32(rdram, constants);
    const float unit = vexo::load_f32(rdram, constants + 4);
    const Vec3 eye = args.eye;
    const Vec3 look = normalised(rdram, ctx, {args.at.x - eye.x, args.at.y - eye.y, args.at.z - eye.z}, look_numerator);
    const Vec3 up0 = args.up;
    const Vec3 right = normalised(
        rdram, ctx,
        {up0.y * look.z - up0.z * look.y, up0.z * look.x - up0.x * look.z, up0.x * look.y - up0.y * look.x}, unit);
    const Vec3 up = normalised(
        rdram, ctx,
        {look.y * right.z - look.z * right.y, look.z * right.x - look.x * right.z, look.x * right.y - look.y * right.x},
        unit);

    const Vec3 columns[3] = {right, up, look};
    for (std::uint32_t c = 0; c < 3; ++c) {
        vexo::store_f32(rdram, mf + element(0, c), columns[c].x);
        vexo::store_f32(rdram, mf + element(1, c), columns[c].y);
        vexo::store_f32(rdram, mf + element(2, c), columns[c].z);
        vexo::store_f32(rdram, mf + element(3, c), -dot(eye, columns[c]));
        vexo::store_f32(rdram, mf + element(c, 3), 0.0f);
    }
    vexo::store_f32(rdram, mf + element(3, 3), unit);
}

}  // namespace

// a0 float matrix, eye in a1-a3, at and up in the stack words 0-5.
GAME_FUNCTION(guLookAtF) {
    const std::uint32_t mf = vexo::arg_u32(ctx, 0);
    build_look_at(rdram, ctx, mf, read_args(rdram, ctx), matrix_data::look_at_f);
}

// a0 Mtx, the rest as guLookAtF.
GAME_FUNCTION(guLookAt) {
    const std::uint32_t mtx = vexo::arg_u32(ctx, 0);
    const LookAtArgs args = read_args(rdram, ctx);
    abi::StackFrame frame(ctx, matrix_bytes);
    build_look_at(rdram, ctx, frame.at(0), args, matrix_data::look_at);
    abi::call(rdram, ctx, guMtxF2L, {frame.at(0), mtx});
}

}  // namespace game
