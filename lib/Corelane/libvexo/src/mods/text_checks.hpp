#pragma once
// Small checks on text and versions shared by the mod context's files.

#include <string_view>

#include "vexo/version.hpp"

namespace vexo::mods {

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most
// U+10FFFF).
bool is_utf8(std::string_view text);

// Compares major, then minor, then patch; the suffix is not compared. Negative, zero or
// positive as a is below, equal to or above b.
int compare_version_numbers(const Version& a, const Version& b);

}  // namespace vexo::mods
