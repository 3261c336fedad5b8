#include "vexoinput/controller_profiles.hpp"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "vexoinput/profiles.hpp"

namespace vexoinput {

namespace {

// Filled by the device events; emptied when single-player mode ends, on any thread.
struct PendingControllers {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, ControllerGuid> by_hash;
};

PendingControllers& pending() {
    static PendingControllers controllers;
    return controllers;
}

}  // namespace

void add_pending_controller_guid(const ControllerGuid& guid) {
    std::lock_guard lock(pending().mutex);
    pending().by_hash.insert_or_assign(guid.hash, guid);
}

void refresh_controller_profiles() {
    std::unordered_map<std::uint64_t, ControllerGuid> taken;
    {
        std::lock_guard lock(pending().mutex);
        taken = std::exchange(pending().by_hash, {});
    }
    for (const auto& [hash, guid] : taken) set_controller_guid_profile(guid, get_or_create_controller_profile(guid));
}

std::int32_t get_or_create_controller_profile(const ControllerGuid& guid) {
    const std::string key = controller_guid_key(guid);
    const std::int32_t found = find_input_profile(key);
    if (found != no_profile) return found;
    const std::int32_t profile = try_add_input_profile(key, "Controller", DeviceKind::Controller, false);
    // A full table (a crowded profile file) leaves the controller on the single-player profile.
    if (profile == no_profile) return get_sp_controller_profile();
    reset_profile_to_defaults(profile, DeviceKind::Controller);
    return profile;
}

}  // namespace vexoinput
