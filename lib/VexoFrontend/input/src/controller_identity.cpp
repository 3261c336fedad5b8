/*
 * Gives each controller a 64-bit identity built from the vendor, product, version and CRC16 fields
 * of its SDL joystick GUID, and keeps a table from those identities to input profiles.
 * get_controller_guid builds the identity, controller_guid_key turns it into the profile-file key,
 * and set_controller_guid_profile records which profile it uses. One mutex guards the table.
 * Entries are appended and never removed, so a returned position stays valid. Readers on other
 * threads get copies, not references.
 */
#include "vexoinput/controller_identity.hpp"

#include <array>
#include <mutex>
#include <unordered_map>

#include <SDL.h>
#include <xxhash.h>

namespace vexoinput {

namespace {

// Filled on the main thread, read by the UI's thread.
struct IdentityTable {
    std::mutex mutex;
    // The position of an entry in this vector is the id handed to callers; position_by_hash points
    // each hash at one of these positions.
    std::vector<ControllerProfileEntry> entries;
    std::unordered_map<std::uint64_t, std::int32_t> position_by_hash;
};

IdentityTable& identity_table() {
    static IdentityTable table;
    return table;
}

// Writes the low byte first whatever the host byte order, so the hash is the same on every
// platform; 0x12345678 at offset 4 fills bytes 4 to 7 with 78 56 34 12.
void put_little_endian(std::array<unsigned char, 16>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t byte = 0; byte < 4; ++byte) bytes[offset + byte] = static_cast<unsigned char>(value >> (8 * byte));
}

}  // namespace

// The serial is not hashed, so two controllers that differ only by serial get the same hash and
// share one table entry.
std::uint64_t controller_guid_hash(std::uint32_t vendor, std::uint32_t product, std::uint32_t version,
                                   std::uint32_t crc16) {
    std::array<unsigned char, 16> bytes{};
    put_little_endian(bytes, 0, vendor);
    put_little_endian(bytes, 4, product);
    put_little_endian(bytes, 8, version);
    put_little_endian(bytes, 12, crc16);
    return XXH3_64bits(bytes.data(), bytes.size());
}

ControllerGuid get_controller_guid(SDL_GameController* controller) {
    ControllerGuid guid;
    SDL_Joystick* joystick = controller != nullptr ? SDL_GameControllerGetJoystick(controller) : nullptr;
    // A null controller or joystick gives a default-constructed identity and reads no serial.
    if (joystick == nullptr) return guid;
    if (const char* serial = SDL_JoystickGetSerial(joystick)) guid.serial = serial;
    Uint16 vendor = 0;
    Uint16 product = 0;
    Uint16 version = 0;
    Uint16 crc16 = 0;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(joystick), &vendor, &product, &version, &crc16);
    guid.vendor = vendor;
    guid.product = product;
    guid.version = version;
    guid.crc16 = crc16;
    guid.hash = controller_guid_hash(vendor, product, version, crc16);
    return guid;
}

// Numbers are written in decimal: serial "AB", vendor 1, product 2, version 3 and crc16 4 give
// "SERIAL_AB_VID_1_PID_2_VERSION_3_CRC16_4".
std::string controller_guid_key(const ControllerGuid& guid) {
    return "SERIAL_" + guid.serial + "_VID_" + std::to_string(guid.vendor) + "_PID_" + std::to_string(guid.product) +
           "_VERSION_" + std::to_string(guid.version) + "_CRC16_" + std::to_string(guid.crc16);
}

std::int32_t set_controller_guid_profile(const ControllerGuid& guid, std::int32_t profile) {
    IdentityTable& table = identity_table();
    std::lock_guard lock(table.mutex);
    // For a hash already in the table only the profile is replaced; the identity stored by the
    // first call is kept.
    if (const auto found = table.position_by_hash.find(guid.hash); found != table.position_by_hash.end()) {
        table.entries[static_cast<std::size_t>(found->second)].profile = profile;
        return found->second;
    }
    const auto position = static_cast<std::int32_t>(table.entries.size());
    table.entries.push_back({guid, profile});
    table.position_by_hash.emplace(guid.hash, position);
    return position;
}

std::int32_t find_controller_guid_entry(const ControllerGuid& guid) {
    IdentityTable& table = identity_table();
    std::lock_guard lock(table.mutex);
    const auto found = table.position_by_hash.find(guid.hash);
    return found != table.position_by_hash.end() ? found->second : -1;
}

std::int32_t find_controller_profile(SDL_GameController* controller) {
    if (controller == nullptr) return -1;
    const ControllerGuid guid = get_controller_guid(controller);
    // A hash of 0 is treated as having no identity, so no table lookup is made.
    if (guid.hash == 0) return -1;
    IdentityTable& table = identity_table();
    std::lock_guard lock(table.mutex);
    const auto found = table.position_by_hash.find(guid.hash);
    return found != table.position_by_hash.end() ? table.entries[static_cast<std::size_t>(found->second)].profile : -1;
}

std::vector<ControllerProfileEntry> get_controller_profile_entries() {
    IdentityTable& table = identity_table();
    std::lock_guard lock(table.mutex);
    // Returns a copy, so the UI thread can iterate the entries after the lock is released.
    return table.entries;
}

}  // namespace vexoinput
