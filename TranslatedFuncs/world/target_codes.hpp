#pragma once
// The target codes: how an actor relates to its target, which says where it aims and goes.

#include <cstdint>

namespace game::target_code {

enum Code : std::int32_t {
    target = 0,          // the target itself
    flee = 1,            // a neighbour node away from the target
    linked = 2,          // the actor's linked object
    home = 3,            // no target: the home point
    reference = 4,       // no target: the element of the world reference
    plain = 5,           // a target of kind 5
    no_hit_points = 6,   // the actor's own place
    lead = 7,            // a point beyond a moving target
    wander = 8,          // the wander point
};

}  // namespace game::target_code
