#pragma once
// The keyboard as the last poll saw it.

#include <cstdint>

namespace vexoinput::detail {

// Takes a copy of the keys and modifiers from the keyboard source.
void refresh_keyboard_view();
// Up before the first poll, and for a scancode outside the key array.
bool is_key_down(std::int32_t scancode);
std::uint16_t keyboard_modifiers();

}  // namespace vexoinput::detail
