#pragma once
// Which ways a sweep query's segment moves, as the shape tests ask it.

#include <cstdint>

#include "../math/game_math.hpp"
#include "sweep_records.hpp"

namespace game::sweep {

struct Motion {
    bool up;
    bool down;
    bool horizontal;
};

inline Motion motion_of(const std::uint8_t* rdram, std::uint32_t at) {
    const math::Vec3 d = math::load_vec3(rdram, at + query::delta);
    return {d.y > 0.0f, d.y < 0.0f, d.x != 0.0f || d.z != 0.0f};
}

}  // namespace game::sweep
