#pragma once
// The limit of an item class: scaled from the class table outside mode 0, taken from the
// type information records in mode 0.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::item_class {

inline constexpr std::uint32_t count = 13;  // classes 0 to 12

std::int32_t limit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t item_class);

}  // namespace game::item_class
