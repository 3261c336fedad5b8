// Until the mod menu exists, a rebuild request waits here for it to be taken.

#include <mutex>
#include <optional>
#include <utility>

#include "vexoui/overwrite_mods.hpp"

namespace vexoui {

namespace {

std::mutex request_mutex;
std::optional<bool> pending_request;

}  // namespace

void request_mod_list_rebuild(bool reload) {
    const std::lock_guard lock(request_mutex);
    pending_request = pending_request.value_or(false) || reload;
}

std::optional<bool> take_mod_list_rebuild_request() {
    const std::lock_guard lock(request_mutex);
    return std::exchange(pending_request, std::nullopt);
}

}  // namespace vexoui
