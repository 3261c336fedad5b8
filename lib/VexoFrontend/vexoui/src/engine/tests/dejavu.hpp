#pragma once
// Debian's DejaVu fonts (fonts-dejavu-core), the faces the text tests draw with.

#include <string>

namespace vexoui::engine::testing {

inline std::string dejavu(const std::string& file) { return "/usr/share/fonts/truetype/dejavu/" + file; }

}  // namespace vexoui::engine::testing
