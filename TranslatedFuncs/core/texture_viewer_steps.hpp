#pragma once
// The texture viewer's auto-repeated steps through the texture table.

#include <cstdint>

namespace game::texview {

// Counts a held button; true on the frame the step is made (then the counter restarts
// and a reload is requested).
bool auto_repeat(std::uint8_t* rdram, std::uint32_t counter);
// selection := (selection + k) rem n for k > 0, |(selection + n + k) rem n| for k < 0.
void step_selection(std::uint8_t* rdram, std::int32_t k, std::uint32_t break_address);
void step_sub_index(std::uint8_t* rdram, std::int32_t k);

}  // namespace game::texview
