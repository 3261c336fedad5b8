/*
 * Sorts every hook slot's hooks by the order position the mod context reports for each hook's mod.
 */
#include "vexo/hooks.hpp"
#include "vexo/mods/mod_context.hpp"

namespace vexo::hooks {

void sort_hooks(const mods::ModContext& context) {
    sort_hooks_by_position([&context](std::uint64_t mod_index) { return context.get_mod_order_position(mod_index); });
}

}  // namespace vexo::hooks
