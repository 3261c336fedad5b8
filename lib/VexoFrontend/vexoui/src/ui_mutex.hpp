#pragma once
// The UI's one lock. Recursive: the per-frame work holds it while it calls the context
// queries, which take it again.

#include <mutex>

namespace vexoui {

std::recursive_mutex& ui_mutex();

}  // namespace vexoui
