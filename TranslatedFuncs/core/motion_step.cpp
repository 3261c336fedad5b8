// One frame of an object's motion: drag proportional to the velocity, capped so that it
// cannot reverse the velocity within the step, and an optional constant vertical pull.

#include <array>

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace object {
inline constexpr std::uint32_t gravity_on = 0x28;
inline constexpr std::uint32_t motion_on = 0x2C;
inline constexpr std::uint32_t parameters = 0x40;
inline constexpr std::uint32_t position = 0x50;  // f32 x, y, z
inline constexpr std::uint32_t velocity = 0x74;  // f32 x, y, z
}  // namespace object

namespace parameters {
inline constexpr std::uint32_t vertical_acceleration = 0x08;
inline constexpr std::uint32_t drag = 0x14;
}  // namespace parameters

constexpr std::uint32_t frame_time = 0x80104E78;   // f32
constexpr std::uint32_t time_scale = 0x800F8A70;   // f64
constexpr std::uint32_t drag_scale = 0x800F8A78;   // f32
constexpr std::uint32_t drag_cap = 0x800F8A7C;     // f32: numerator over dt
constexpr std::uint32_t half_step = 0x800F8A80;    // f32

}  // namespace

// a0 object record.
GAME_FUNCTION(obj_motion_step_00226A50) {
    using vexo::load_f32;
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::load_u32(rdram, obj + object::motion_on) == 0) return;
    const auto dt = static_cast<float>(static_cast<double>(load_f32(rdram, frame_time)) *
                                       vexo::load_f64(rdram, time_scale));
    if (dt == 0.0f) return;

    const std::uint32_t params = vexo::load_u32(rdram, obj + object::parameters);
    float k = load_f32(rdram, params + parameters::drag) * load_f32(rdram, drag_scale);
    const float cap = load_f32(rdram, drag_cap) / dt;
    if (cap < k) k = cap;
    const float g = vexo::load_u32(rdram, obj + object::gravity_on) != 0
                        ? load_f32(rdram, params + parameters::vertical_acceleration)
                        : 0.0f;

    std::array<float, 3> v{};
    for (std::uint32_t i = 0; i < 3; ++i) v[i] = load_f32(rdram, obj + object::velocity + 4 * i);
    std::array<float, 3> a{0.0f, g, 0.0f};
    if (k != 0.0f) a = {-v[0] * k, g - v[1] * k, -v[2] * k};

    const float h = dt * load_f32(rdram, half_step);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t p = obj + object::position + 4 * i;
        vexo::store_f32(rdram, p, load_f32(rdram, p) + (v[i] + h * a[i]) * dt);
    }
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_f32(rdram, obj + object::velocity + 4 * i, v[i] + a[i] * dt);
}

}  // namespace game
