#pragma once
// UTF-8 as the engine reads and writes it: every malformed sequence reads as one U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace vexoui::engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `position` and moves `position` past it. An invalid sequence (a stray
// continuation byte, a truncated or overlong form, a surrogate, a value past U+10FFFF) gives U+FFFD
// and advances over the bytes that belong to it, at least one.
char32_t decode_utf8(std::string_view text, std::size_t& position);

void append_utf8(std::string& out, char32_t code_point);

std::size_t count_code_points(std::string_view text);

// Byte offsets of code point boundaries next to `position`, clamped to the text.
std::size_t next_code_point(std::string_view text, std::size_t position);
std::size_t previous_code_point(std::string_view text, std::size_t position);

}  // namespace vexoui::engine
