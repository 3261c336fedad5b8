#pragma once
// Vector and turning steps shared by the steering models of effect elements.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace game::fx_steering {

// A float constant of the cartridge or a float global.
inline float constant(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
// The float result of a game function of one record.
float call_f0(std::uint8_t* rdram, MipsContext* ctx, MipsFunction function, std::uint32_t record);

math::Vec3 sub(math::Vec3 a, math::Vec3 b);
math::Vec3 scale(math::Vec3 v, float k);
float dot(math::Vec3 a, math::Vec3 b);
float length(std::uint8_t* rdram, MipsContext* ctx, math::Vec3 v);
// v scaled to `to_length`, or v unchanged when its length is 0.
math::Vec3 unit(std::uint8_t* rdram, MipsContext* ctx, math::Vec3 v, float to_length);

// The orientation quaternion of a direction, written to `out`.
void quat_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t out, math::Vec3 direction);
// The forward vector (0, 0, forward) turned by the rotation of quaternion `q`.
math::Vec3 rotate_forward(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t q, float forward);
// The forward vector (0, 0, forward) turned by the blend at `fraction` from q_from to q_to.
math::Vec3 turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t q_from, std::uint32_t q_to, float fraction,
                float forward);

// Keeps the looping sound `sound_id` on the element: an active node already playing it stays,
// any other node is released and the sound started anew following the element.
void keep_loop_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t element, std::uint16_t sound_id);

}  // namespace game::fx_steering
