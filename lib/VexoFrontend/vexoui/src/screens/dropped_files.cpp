#include "vexoui/dropped_files.hpp"

#include <atomic>
#include <mutex>
#include <utility>

namespace vexoui {

namespace {

std::mutex drops_mutex;
std::vector<std::vector<std::string>> pending_drops;
std::atomic<bool> mod_menu_update_requested{false};

}  // namespace

void drop_files(const std::vector<std::string>& paths) {
    const std::lock_guard lock(drops_mutex);
    pending_drops.push_back(paths);
}

std::vector<std::vector<std::string>> take_dropped_files() {
    const std::lock_guard lock(drops_mutex);
    return std::exchange(pending_drops, {});
}

void request_mod_menu_update() { mod_menu_update_requested.store(true); }

bool take_mod_menu_update_request() { return mod_menu_update_requested.exchange(false); }

}  // namespace vexoui
