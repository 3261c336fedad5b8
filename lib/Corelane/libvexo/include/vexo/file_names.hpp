#pragma once
// Names from outside (a mod's id, a save name a mod asks for) that become part of a path.

#include <string_view>

namespace vexo {

// True for one path component made of ASCII letters, digits, '.', '_' and '-', other
// than "." and "..": such a name stays inside the folder it is joined to.
bool is_safe_file_component(std::string_view name);

}  // namespace vexo
