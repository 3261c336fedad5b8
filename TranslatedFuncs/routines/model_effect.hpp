#pragma once
// The effect a marked model starts at its object each time it is drawn, shared by the
// object draw routines.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::model_effect {

// Starts effect 5001 at the object when the graphics state allows it, model effects are
// not switched off and the display-list item whose handle is `parts_handle` is marked; the
// effect point is raised by the object's height extent times the float at `height_factor`.
void emit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t parts_handle,
          std::uint32_t height_factor);

}  // namespace game::model_effect
