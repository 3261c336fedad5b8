// A radial ripple over a run of model vertices: each vertex goes to the world by the model
// object's matrix, is lifted by a sine whose phase grows with its squared horizontal
// distance from the world origin and with the frame counter, and comes back by the inverse
// matrix. The colour bytes are copied.

#include "../core/model_records.hpp"
#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "warp_records.hpp"
#include "warp_shading.hpp"

namespace game {
namespace {

constexpr std::uint32_t frame_counter = 0x80104E70;       // s32
constexpr std::uint32_t unsigned_correction = 0x800F47F0;  // f64, added to a negative word
constexpr std::uint32_t distance_factor = 0x800F47F8;      // f64
constexpr std::uint32_t phase_factor = 0x800F4800;         // f64
constexpr std::uint32_t amplitude = 0x800F4808;            // f32
constexpr std::uint32_t frame_phase_step = 20;

constexpr std::uint32_t point_in = 0x00;
constexpr std::uint32_t point_out = 0x0C;
constexpr std::uint32_t points_frame = 0x18;
constexpr std::uint32_t copied_bytes = 0xC;  // the four colour or normal bytes
constexpr std::uint32_t copied_count = 4;

}  // namespace

// a0 model object, a1 source vertices, a2 destination vertices (may be the source), a3
// vertex count (unsigned).
GAME_FUNCTION(gfx_vtx_ripple) {
    const std::uint32_t model_object = vexo::arg_u32(ctx, 0);
    const std::uint32_t source = vexo::arg_u32(ctx, 1);
    const std::uint32_t destination = vexo::arg_u32(ctx, 2);
    const std::uint32_t count = vexo::arg_u32(ctx, 3);
    if (count == 0) return;
    abi::StackFrame frame(ctx, points_frame);
    const std::uint32_t in = frame.at(point_in);
    const std::uint32_t out = frame.at(point_out);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t from = source + warp::vertex::size * i;
        const std::uint32_t to = destination + warp::vertex::size * i;
        std::uint8_t kept[copied_count];
        for (std::uint32_t b = 0; b < copied_count; ++b) kept[b] = vexo::load_u8(rdram, from + copied_bytes + b);

        math::store_vec3(rdram, in, warp::vertex_position(rdram, from));
        abi::call(rdram, ctx, math_mtx_xform_point, {model_object + model::object::matrix, in, out});
        math::Vec3 b = math::load_vec3(rdram, out);
        const float d = b.z * b.z + b.x * b.x;
        const auto steps = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(vexo::load_s32(rdram, frame_counter)) * frame_phase_step);
        double phase = static_cast<double>(steps);
        if (steps < 0) phase += vexo::load_f64(rdram, unsigned_correction);
        const auto angle = static_cast<float>(vexo::load_f64(rdram, phase_factor) *
                                              (vexo::load_f64(rdram, distance_factor) * static_cast<double>(d) + phase));
        b.y = b.y + math::call_sinf(rdram, ctx, angle) * vexo::load_f32(rdram, amplitude);
        math::store_vec3(rdram, in, b);
        abi::call(rdram, ctx, math_mtx_xform_point, {model_object + model::object::inverse_matrix, in, out});

        warp::store_position(rdram, to, math::load_vec3(rdram, out));
        for (std::uint32_t k = 0; k < copied_count; ++k) vexo::store_u8(rdram, to + copied_bytes + k, kept[k]);
    }
}

}  // namespace game
