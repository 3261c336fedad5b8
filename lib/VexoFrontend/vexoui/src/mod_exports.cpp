#include "vexoui/mod_exports.hpp"

namespace vexoui {

void register_mod_ui_exports() {}

}  // namespace vexoui
