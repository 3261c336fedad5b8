// Trail copies: effects of the element's own id spread evenly along its last movement.

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "fx_element_records.hpp"
#include "fx_reaction_records.hpp"
#include "fx_system_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {
using vexo::load_u32;
namespace el = effect::element;
namespace rx = effect::reaction;
}  // namespace

// a0 element: copy i of n sits at i / (n + spacing) of the way from the previous position.
GAME_FUNCTION(fx_element_trail) {
    const std::uint32_t element = vexo::arg_u32(ctx, 0);
    const std::uint32_t params = load_u32(rdram, load_u32(rdram, element + el::definition) + effect::entry::parameters);
    const auto count = static_cast<std::int8_t>(vexo::load_u8(rdram, params + effect::params::trail_count));
    if (count <= 0) return;

    abi::StackFrame frame(ctx, math::quat_bytes);
    const std::uint32_t q = frame.at(0);
    abi::call(rdram, ctx, math_quat_from_dir, {q, element + el::velocity});
    const math::Vec3 from = math::load_vec3(rdram, element + el::previous_position);
    const math::Vec3 to = math::load_vec3(rdram, element + el::position);
    const math::Vec3 step{to.x - from.x, to.y - from.y, to.z - from.z};
    const float spread = static_cast<float>(count) + vexo::load_f32(rdram, effect::reaction_constants::trail_spacing);
    // Read once: a spawn may recycle the element's own slot when the pool is full.
    const std::uint32_t caller_word = load_u32(rdram, element + el::caller_word);
    const std::uint32_t owner = load_u32(rdram, element + el::owner);
    const std::uint32_t shared = load_u32(rdram, element + el::shared_counter);
    const std::uint32_t target = load_u32(rdram, element + el::target);
    const std::uint32_t id = vexo::load_u16(rdram, element + el::effect_id);
    const math::Vec3 velocity = math::load_vec3(rdram, element + el::velocity);
    for (std::int32_t i = 1; i <= count; ++i) {
        const float t = static_cast<float>(i) / spread;
        const math::Vec3 p{from.x + step.x * t, from.y + step.y * t, from.z + step.z * t};
        abi::call(rdram, ctx, fx_spawn,
                  {effect::system::address, caller_word, element, owner, shared, target, id, math::bits(velocity.x),
                   math::bits(velocity.y), math::bits(velocity.z), load_u32(rdram, q), load_u32(rdram, q + 4), load_u32(rdram, q + 8),
                   load_u32(rdram, q + 12), math::bits(p.x), math::bits(p.y), math::bits(p.z), 0,
                   static_cast<std::uint32_t>(rx::trail_facing), rx::trail_flags});
    }
}

}  // namespace game
