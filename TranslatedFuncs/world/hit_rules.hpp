#pragma once
// The steps of a hit shared by the hit application and its stand-alone routines, each
// reading the float constants its caller names.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/mips_context.hpp"

namespace game::hit {

bool is_special_source(const std::uint8_t* rdram, std::uint32_t obj, bool selector);
bool attacker_may_hurt(const std::uint8_t* rdram, std::uint32_t attacker, std::uint32_t target);
bool allowed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t attacker, float reach);

struct PullConstants {
    std::uint32_t fraction;  // f32
    std::uint32_t height;    // f64
};
// Moves the point (in RDRAM) toward the attacker's large record; true when moved.
bool pull_point(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t attacker, std::uint32_t point,
                PullConstants constants);

struct FactorConstants {
    std::uint32_t initial;  // f32
    std::uint32_t falloff;  // f32
    std::uint32_t minimum;  // f32
};
struct Factor {
    float factor;
    std::uint32_t zone;  // 0 none
};
Factor factor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t attacker, math::Vec3 point,
              float reach, bool area, std::uint32_t mask, FactorConstants constants);

}  // namespace game::hit
