#pragma once
// The large record that owns a camera, for the routines that look it up without a call.

#include <cstdint>

namespace game::scene {

// The first large record of the player record's list whose camera word is `camera`, else 0.
std::uint32_t camera_owner(const std::uint8_t* rdram, std::uint32_t camera);

}  // namespace game::scene
