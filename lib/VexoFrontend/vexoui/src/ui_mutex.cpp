#include "ui_mutex.hpp"

namespace vexoui {

std::recursive_mutex& ui_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace vexoui
