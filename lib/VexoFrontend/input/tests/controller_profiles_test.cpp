/*
 * Tests how controller identities seen while single-player mode is on become input profiles once
 * it is turned off, and how an existing profile is found again. pad_identity builds identities
 * whose hash covers vendor, product, version and crc16 but not the serial, so two serials under
 * one vendor share a hash. holds_controller_defaults compares the first two binding slots of every
 * game input against the controller defaults. Each case relies on state shared by the profile,
 * pending-identity and controller-entry tables, so the order of mode switches inside a case
 * matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vexoinput/controller_identity.hpp"
#include "vexoinput/controller_profiles.hpp"
#include "vexoinput/default_mappings.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"

// CTest runs each case in a process of its own: every case starts with no profiles.
namespace {

// The serial is not passed to the hash, so "first" and "second" under the same vendor collide,
// while a different vendor gives a second hash.
vexoinput::ControllerGuid pad_identity(const std::string& serial, std::uint32_t vendor) {
    vexoinput::ControllerGuid guid{0, serial, vendor, 0x09CC, 0x8111, 0};
    guid.hash = vexoinput::controller_guid_hash(guid.vendor, guid.product, guid.version, guid.crc16);
    return guid;
}

// Slots past the end of the default list must read as an empty InputBinding. For example, a
// default list of one binding expects slot 0 to equal it and slot 1 to be empty.
bool holds_controller_defaults(std::int32_t profile) {
    for (std::size_t input = 0; input < vexoinput::game_input_count; ++input) {
        const auto game_input = static_cast<vexoinput::GameInput>(input);
        const auto& defaults = vexoinput::get_default_mapping(vexoinput::DeviceKind::Controller, game_input);
        for (std::uint32_t index = 0; index < 2; ++index) {
            const vexoinput::InputBinding expected = index < defaults.size() ? defaults[index] : vexoinput::InputBinding{};
            if (vexoinput::get_input_binding(profile, game_input, index) != expected) return false;
        }
    }
    return true;
}

TEST(ControllerProfiles, ControllersMetInSinglePlayerGetTheirProfilesWhenItEnds) {
    vexoinput::set_single_player_mode(true);
    const vexoinput::ControllerGuid first = pad_identity("first", 0x054C);
    const vexoinput::ControllerGuid same_hash = pad_identity("second", 0x054C);
    const vexoinput::ControllerGuid other = pad_identity("", 0x045E);
    for (const auto& guid : {first, same_hash, other}) vexoinput::add_pending_controller_guid(guid);

    // Setting the mode it already holds turns nothing pending into profiles.
    vexoinput::set_single_player_mode(true);
    EXPECT_EQ(vexoinput::get_input_profile_count(), 0) << "staying in single-player mode makes nothing";
    // Three identities under two hashes give two profiles, because first and same_hash share one.
    vexoinput::set_single_player_mode(false);
    ASSERT_EQ(vexoinput::get_input_profile_count(), 2);

    const std::int32_t shared = vexoinput::find_input_profile(vexoinput::controller_guid_key(same_hash));
    ASSERT_NE(shared, vexoinput::no_profile) << "the identity added last names the profile";
    EXPECT_EQ(vexoinput::find_input_profile(vexoinput::controller_guid_key(first)), vexoinput::no_profile);
    EXPECT_EQ(vexoinput::get_input_profile_name(shared), "Controller");
    EXPECT_EQ(vexoinput::get_input_profile_kind(shared), vexoinput::DeviceKind::Controller);
    EXPECT_TRUE(holds_controller_defaults(shared));
    // Every identity gets its own entry even when it shares a profile, and first's entry points at
    // the profile keyed by same_hash.
    const std::int32_t entry = vexoinput::find_controller_guid_entry(first);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(vexoinput::get_controller_profile_entries()[static_cast<std::size_t>(entry)].profile, shared);

    // A second round trip finds nothing pending, so no new profile appears.
    vexoinput::set_single_player_mode(true);
    vexoinput::set_single_player_mode(false);
    EXPECT_EQ(vexoinput::get_input_profile_count(), 2) << "the pending map was emptied";
}

TEST(ControllerProfiles, TurningOffAFlagThatIsClearRefreshesNothing) {
    // Single-player mode was never set here, so clearing it turns the pending identity into
    // neither a profile nor an entry.
    vexoinput::add_pending_controller_guid(pad_identity("", 1));
    vexoinput::set_single_player_mode(false);
    EXPECT_EQ(vexoinput::get_input_profile_count(), 0);
    EXPECT_EQ(vexoinput::find_controller_guid_entry(pad_identity("", 1)), -1);
}

TEST(ControllerProfiles, AnExistingProfileIsReturnedUnchanged) {
    const vexoinput::ControllerGuid guid = pad_identity("S1", 7);
    const std::int32_t made = vexoinput::get_or_create_controller_profile(guid);
    const vexoinput::InputBinding edited{vexoinput::InputType::ControllerButton, 9};
    vexoinput::set_input_binding(made, vexoinput::GameInput::A, 0, edited);
    // The edit must survive a second lookup: a found profile is not reset to the defaults.
    EXPECT_EQ(vexoinput::get_or_create_controller_profile(guid), made);
    EXPECT_EQ(vexoinput::get_input_binding(made, vexoinput::GameInput::A, 0), edited);
}

}  // namespace
