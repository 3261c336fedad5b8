#pragma once
// The navigation step of the default object handler (messages 20-23): the focus moves among
// an object's children by their step bytes or by their rectangles.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::frontend {

// The default handler's result for the navigation message `msg` on `obj`.
std::uint32_t navigate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg,
                       std::uint32_t param, std::uint32_t extra);

}  // namespace game::frontend
