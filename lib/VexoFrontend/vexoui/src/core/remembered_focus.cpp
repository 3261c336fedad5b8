// The focus a context remembers, for when the focus comes back to it.

#include <mutex>

#include "context_data.hpp"

namespace vexoui {

Element* ContextId::get_remembered_focus_element() const {
    Document* root = get_root_element();
    std::lock_guard lock(registry().lock);
    return root->focused_element();
}

}  // namespace vexoui
