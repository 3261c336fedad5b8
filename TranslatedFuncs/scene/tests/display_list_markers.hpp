#pragma once
// Stand-ins for drawing routines that append commands of their own: each appends one marker
// command at the game's display-list pointer, so a test sees where in the list it was called.

#include <cstdint>

#include "game/variables.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace scene_test {

inline void append_command(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    constexpr std::uint32_t pointer = game::variables::display_list_pointer;
    const std::uint32_t at = vexo::load_u32(rdram, pointer);
    vexo::store_u32(rdram, at, w0);
    vexo::store_u32(rdram, at + 4, w1);
    vexo::store_u32(rdram, pointer, at + 8);
}

// Appends {tag, a0}.
inline testkit::Fake marker_fake(std::uint32_t tag) {
    return [tag](std::uint8_t* rdram, MipsContext* ctx) { append_command(rdram, tag, vexo::arg_u32(ctx, 0)); };
}

}  // namespace scene_test
