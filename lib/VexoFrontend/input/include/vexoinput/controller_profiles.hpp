#pragma once
// Each controller's own profile, keyed by its identity. Controllers met in single-player
// mode wait in a pending map until multiplayer gives them their profiles.

#include <cstdint>

#include "vexoinput/controller_identity.hpp"

namespace vexoinput {

// Replaces a pending identity of the same hash.
void add_pending_controller_guid(const ControllerGuid& guid);
// Gives every pending identity its own profile, then empties the map.
void refresh_controller_profiles();
// The profile keyed by the controller's key text, made with the controller defaults when missing;
// the single-player controller profile when the table is full.
std::int32_t get_or_create_controller_profile(const ControllerGuid& guid);

}  // namespace vexoinput
