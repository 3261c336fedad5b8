// Identity matrices and the conversions between float matrices and the fixed-point Mtx.

#include "../support/abi.hpp"
#include "constants.hpp"
#include "game/functions.hpp"
#include "matrix_layout.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

// Every element of the float matrix at `mf` times `scale`, truncated toward zero, stored
// in the Mtx at `mtx`.
void store_fixed(std::uint8_t* rdram, std::uint32_t mtx, std::uint32_t mf, float scale) {
    auto fixed = [&](std::uint32_t r, std::uint32_t c) {
        return static_cast<std::uint32_t>(abi::truncate_to_s32(vexo::load_f32(rdram, mf + math::element(r, c)) * scale));
    };
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t k = 0; k < 2; ++k) {
            const std::uint32_t left = fixed(r, 2 * k);
            const std::uint32_t right = fixed(r, 2 * k + 1);
            const std::uint32_t word = 8 * r + 4 * k;
            vexo::store_u32(rdram, mtx + word, (left & 0xFFFF0000) | (right >> 16));
            vexo::store_u32(rdram, mtx + math::mtx_fraction_offset + word, (left << 16) | (right & 0xFFFF));
        }
    }
}

void store_identity(std::uint8_t* rdram, std::uint32_t mf, float one) {
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) vexo::store_f32(rdram, mf + math::element(r, c), r == c ? one : 0.0f);
    }
}

}  // namespace

// a0 Mtx: the identity, made in a float matrix on the stack and converted.
GAME_FUNCTION(guMtxIdent) {
    using namespace math;
    const std::uint32_t mtx = vexo::arg_u32(ctx, 0);
    abi::StackFrame frame(ctx, matrix_bytes);
    store_identity(rdram, frame.at(0), vexo::load_f32(rdram, matrix_data::ident_one));
    store_fixed(rdram, mtx, frame.at(0), vexo::load_f32(rdram, matrix_data::ident_scale));
}

// a0 float matrix.
GAME_FUNCTION(guMtxIdentF) {
    store_identity(rdram, vexo::arg_u32(ctx, 0), vexo::load_f32(rdram, math::matrix_data::identf_one));
}

// a0 float matrix, a1 Mtx.
GAME_FUNCTION(guMtxF2L) {
    store_fixed(rdram, vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 0), vexo::load_f32(rdram, math::matrix_data::f2l_scale));
}

// a0 float matrix, a1 Mtx.
GAME_FUNCTION(guMtxL2F) {
    using namespace math;
    const std::uint32_t mf = vexo::arg_u32(ctx, 0);
    const std::uint32_t mtx = vexo::arg_u32(ctx, 1);
    const float scale = vexo::load_f32(rdram, matrix_data::l2f_scale);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t whole = vexo::load_u16(rdram, mtx + 2 * i);
        const std::uint32_t fraction = vexo::load_u16(rdram, mtx + mtx_fraction_offset + 2 * i);
        const auto value = static_cast<std::int32_t>(whole << 16 | fraction);
        vexo::store_f32(rdram, mf + 4 * i, static_cast<float>(value) * scale);
    }
}

}  // namespace game
