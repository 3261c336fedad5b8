// The perspective projection matrix and its normaliser for the RSP.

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

// Offsets of the six f32 constants of a perspective routine.
namespace constant {
constexpr std::uint32_t degrees_to_radians = 0x00;
constexpr std::uint32_t half = 0x04;
constexpr std::uint32_t w_from_z = 0x08;  // mf[2][3]
constexpr std::uint32_t normaliser_threshold = 0x0C;
constexpr std::uint32_t normaliser_numerator = 0x10;
constexpr std::uint32_t unsigned_split = 0x14;  // 2^31
}  // namespace constant

constexpr std::uint16_t normaliser_none = 0xFFFF;

// a1 normaliser address, fovy in a2, aspect in a3, near, far and scale in the stack words 0-2.
struct PerspectiveArgs {
    std::uint32_t normaliser;
    float fovy;
    float aspect;
    float near;
    float far;
    float scale;
};

PerspectiveArgs read_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    auto stack = [&](unsigned n) { return std::bit_cast<float>(vexo::stack_arg_u32(rdram, ctx, n)); };
    return {vexo::arg_u32(ctx, 1), std::bit_cast<float>(vexo::arg_u32(ctx, 2)),
            std::bit_cast<float>(vexo::arg_u32(ctx, 3)), stack(0), stack(1), stack(2)};
}

// cvt to an unsigned word: values at or above 2^31 are converted less 2^31, with bit 31 set.
std::uint32_t to_unsigned(float value, float split) {
    if (value >= split) return static_cast<std::uint32_t>(abi::truncate_to_s32(value - split)) | 0x80000000u;
    return static_cast<std::uint32_t>(abi::truncate_to_s32(value));
}

void build_perspective(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mf, const PerspectiveArgs& args,
                       std::uint32_t constants) {
    auto k = [&](std::uint32_t offset) { return vexo::load_f32(rdram, constants + offset); };
    auto put = [&](std::uint32_t r, std::uint32_t c, float value) { vexo::store_f32(rdram, mf + element(r, c), value); };

    abi::call(rdram, ctx, guMtxIdentF, {mf});
    const float fovy = args.fovy * k(constant::degrees_to_radians);
    const float half_angle = fovy * k(constant::half);
    const float cosine = call_f32(rdram, ctx, cosf, half_angle);
    const float cot = cosine / call_f32(rdram, ctx, sinf, half_angle);
    const float near = args.near;
    const float far = args.far;
    put(0, 0, cot / args.aspect);
    put(1, 1, cot);
    put(2, 2, (near + far) / (near - far));
    put(2, 3, k(constant::w_from_z));
    put(3, 2, (2.0f * near * far) / (near - far));
    put(3, 3, 0.0f);
    for (std::uint32_t i = 0; i < 16; ++i) {
        vexo::store_f32(rdram, mf + 4 * i, vexo::load_f32(rdram, mf + 4 * i) * args.scale);
    }

    if (args.normaliser == 0) return;
    const float sum = near + far;
    if (sum <= k(constant::normaliser_threshold)) {
        vexo::store_u16(rdram, args.normaliser, normaliser_none);
        return;
    }
    const auto low = static_cast<std::uint16_t>(
        to_unsigned(k(constant::normaliser_numerator) / sum, k(constant::unsigned_split)));
    vexo::store_u16(rdram, args.normaliser, low != 0 ? low : 1);
}

}  // namespace

// a0 float matrix, a1 normaliser address or 0, fovy (degrees) in a2, aspect in a3, near,
// far and scale in the stack words 0-2.
GAME_FUNCTION(guPerspectiveF) {
    const std::uint32_t mf = vexo::arg_u32(ctx, 0);
    build_perspective(rdram, ctx, mf, read_args(rdram, ctx), matrix_data::perspective_f);
}

// a0 Mtx, the rest as guPerspectiveF.
GAME_FUNCTION(guPerspective) {
    const std::uint32_t mtx = vexo::arg_u32(ctx, 0);
    const PerspectiveArgs args = read_args(rdram, ctx);
    abi::StackFrame frame(ctx, matrix_bytes);
    build_perspective(rdram, ctx, frame.at(0), args, matrix_data::perspective);
    abi::call(rdram, ctx, guMtxF2L, {frame.at(0), mtx});
}

}  // namespace game
