#pragma once
// The spawner's shared state: the caller's request, one definition entry's settings, and the
// routines that draw random values and create one element.

#include <cstdint>

#include "../math/game_math.hpp"
#include "vexo/mips_context.hpp"

namespace game::effect::spawn {

// What the caller asked for; addresses of stack words are in the caller's frame.
struct Request {
    std::uint32_t system = 0;
    std::uint32_t caller_word = 0;
    std::uint32_t source = 0;
    std::uint32_t owner = 0;    // after the owner rule
    std::uint32_t emitter = 0;
    std::uint32_t shared = 0;
    std::uint32_t target = 0;
    std::int32_t id = 0;
    std::uint32_t caller_velocity = 0;  // address of f32 x3
    std::uint32_t quaternion = 0;       // address of x, y, z, w
    std::uint32_t base = 0;             // address of f32 x3
    std::uint32_t aim = 0;              // address of f32 x3, or 0
    std::int32_t facing_request = 0;
    std::uint32_t flag_word = 0;
};

// Work space of one call, in the spawner's frame on the game stack.
struct Scratch {
    std::uint32_t matrix = 0;  // 4x4 f32
    std::uint32_t quaternion = 0;
    std::uint32_t vec_in = 0;
    std::uint32_t vec_out = 0;
    std::uint32_t colour_a = 0;  // 3 bytes
    std::uint32_t colour_b = 0;  // 3 bytes
};

// One entry being spawned.
struct Entry {
    std::uint32_t address = 0;
    std::uint32_t flags = 0;
    std::uint32_t params = 0;
    std::int8_t facing = 0;
    std::uint32_t follow_bit = 0;
    bool aimed = false;  // the matrix was replaced by an aim matrix
};

std::uint32_t rand(std::uint8_t* rdram, MipsContext* ctx);
// rand mod (range + 1) when the range is non-zero, else 0 without a draw.
std::int32_t rand_up_to(std::uint8_t* rdram, MipsContext* ctx, std::int32_t range);
float spread(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t pair);

// Creates the elements of one entry; returns how many were created.
std::int32_t create_elements(std::uint8_t* rdram, MipsContext* ctx, const Request& req, const Scratch& scratch,
                             Entry& entry, std::int32_t count);

}  // namespace game::effect::spawn
