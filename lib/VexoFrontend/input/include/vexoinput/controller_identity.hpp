#pragma once
// The identity of a physical controller across unplugging and restarts, its key text (the key
// of its own profile), and the profile chosen for each identity.

#include <cstdint>
#include <string>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;

namespace vexoinput {

struct ControllerGuid {
    std::uint64_t hash = 0;  // of vendor, product, version and crc16; 0 for no controller
    std::string serial;
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
    std::uint32_t crc16 = 0;
};

struct ControllerProfileEntry {
    ControllerGuid guid;
    std::int32_t profile = -1;
};

// XXH3-64 of the four numbers as little-endian 32-bit words; the serial takes no part.
std::uint64_t controller_guid_hash(std::uint32_t vendor, std::uint32_t product, std::uint32_t version,
                                   std::uint32_t crc16);
// Empty, with hash 0, for a null handle or one without a joystick.
ControllerGuid get_controller_guid(SDL_GameController* controller);
std::string controller_guid_key(const ControllerGuid& guid);

// One entry per identity hash: recording a known identity changes only its profile.
std::int32_t set_controller_guid_profile(const ControllerGuid& guid, std::int32_t profile);
std::int32_t find_controller_guid_entry(const ControllerGuid& guid);
std::int32_t find_controller_profile(SDL_GameController* controller);
std::vector<ControllerProfileEntry> get_controller_profile_entries();

}  // namespace vexoinput
