/*
 * Tests controller identity. The hash covers vendor, product, version and crc16 as four
 * little-endian 32-bit words fed to XXH3_64bits. The cases also check the key text, the table with
 * one entry per hash, and profile lookup for virtual controllers. The last case restores an entry
 * as a file load would and checks that applying a player assignment hands its profile to the
 * matching controller's player.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <xxhash.h>

#include <cstdlib>
#include <vector>

#include "vexoinput/controller_identity.hpp"
#include "vexoinput/players.hpp"
#include "vexoinput/profiles.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own: every case starts with an empty table.
namespace {

class ControllerIdentity : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }

    void TearDown() override {
        // Closes every controller opened through open_virtual, including after a failed case,
        // before SDL shuts down.
        for (SDL_GameController* controller : opened) SDL_GameControllerClose(controller);
        SDL_Quit();
    }

    SDL_GameController* open_virtual(Uint16 vendor, Uint16 product) {
        const int index = vexoinput_test::attach_virtual_controller({vendor, product});
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        EXPECT_NE(controller, nullptr) << SDL_GetError();
        opened.push_back(controller);
        return controller;
    }

    std::vector<SDL_GameController*> opened;
};

TEST_F(ControllerIdentity, TheHashCoversTheFourNumbersAsLittleEndianWords) {
    // Each number takes four bytes, low byte first, so 0x045E becomes 5E 04 00 00.
    const unsigned char words[16] = {0x5E, 0x04, 0, 0, 0x8E, 0x02, 0, 0, 3, 0, 0, 0, 0x34, 0x12, 0, 0};
    EXPECT_EQ(vexoinput::controller_guid_hash(0x045E, 0x028E, 3, 0x1234), XXH3_64bits(words, sizeof words));
    // Swapping vendor and product gives a different hash, so the argument order counts.
    EXPECT_NE(vexoinput::controller_guid_hash(0x028E, 0x045E, 3, 0x1234), XXH3_64bits(words, sizeof words));

    const vexoinput::ControllerGuid guid = vexoinput::get_controller_guid(open_virtual(0x045E, 0x028E));
    EXPECT_EQ(guid.vendor, 0x045Eu);
    EXPECT_EQ(guid.product, 0x028Eu);
    EXPECT_EQ(guid.hash, vexoinput::controller_guid_hash(guid.vendor, guid.product, guid.version, guid.crc16));
}

TEST_F(ControllerIdentity, KeyTexts) {
    // An empty serial leaves "SERIAL__", and the numbers are written in decimal, so vendor 0x045E
    // appears as 1118 in the next case.
    EXPECT_EQ(vexoinput::controller_guid_key({0, "", 1, 2, 3, 0}), "SERIAL__VID_1_PID_2_VERSION_3_CRC16_0");
    EXPECT_EQ(vexoinput::controller_guid_key({0, "AB-12", 1118, 654, 272, 65535}),
              "SERIAL_AB-12_VID_1118_PID_654_VERSION_272_CRC16_65535");
}

TEST_F(ControllerIdentity, NoControllerHasNoIdentityOrProfile) {
    // A null controller gives an all-zero identity with an empty serial.
    const vexoinput::ControllerGuid none = vexoinput::get_controller_guid(nullptr);
    EXPECT_EQ(none.hash, 0u);
    EXPECT_EQ(none.vendor, 0u);
    EXPECT_TRUE(none.serial.empty());
    EXPECT_EQ(vexoinput::find_controller_profile(nullptr), -1);
    // A real controller without a stored entry still finds no profile.
    EXPECT_EQ(vexoinput::find_controller_profile(open_virtual(1, 2)), -1);
}

TEST_F(ControllerIdentity, OneEntryPerHashKeepsTheFirstSerial) {
    const std::uint64_t hash = vexoinput::controller_guid_hash(1, 2, 3, 4);
    const vexoinput::ControllerGuid first{hash, "first", 1, 2, 3, 4};
    const vexoinput::ControllerGuid second{hash, "second", 1, 2, 3, 4};
    EXPECT_NE(vexoinput::controller_guid_key(first), vexoinput::controller_guid_key(second));
    // The return value is the index of the entry. The second set with the same hash as the first
    // updates entry 0 instead of adding an entry.
    EXPECT_EQ(vexoinput::set_controller_guid_profile(first, 5), 0);
    EXPECT_EQ(vexoinput::set_controller_guid_profile({vexoinput::controller_guid_hash(9, 9, 9, 9), "", 9, 9, 9, 9}, 6), 1);
    EXPECT_EQ(vexoinput::set_controller_guid_profile(second, 7), 0);
    EXPECT_EQ(vexoinput::find_controller_guid_entry(second), 0);
    // A different crc16 changes the hash, so no entry is found.
    EXPECT_EQ(vexoinput::find_controller_guid_entry({vexoinput::controller_guid_hash(1, 2, 3, 5), "", 1, 2, 3, 5}), -1);
    const std::vector<vexoinput::ControllerProfileEntry> entries = vexoinput::get_controller_profile_entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].guid.serial, "first");
    // Entry 0 keeps its first serial but takes the profile from the latest set (7 instead of 5).
    EXPECT_EQ(entries[0].profile, 7);
}

TEST_F(ControllerIdentity, ARestoredEntryMatchesTheSameDeviceAndItsPlayer) {
    SDL_GameController* pad = open_virtual(0x054C, 0x0CE6);
    const vexoinput::ControllerGuid seen = vexoinput::get_controller_guid(pad);
    // As read back from a file: the numbers, with the hash computed again.
    vexoinput::ControllerGuid restored{0, seen.serial, seen.vendor, seen.product, seen.version, seen.crc16};
    restored.hash = vexoinput::controller_guid_hash(restored.vendor, restored.product, restored.version, restored.crc16);
    const std::int32_t profile =
        vexoinput::add_input_profile(vexoinput::controller_guid_key(restored), "Controller", vexoinput::DeviceKind::Controller, false);
    vexoinput::set_controller_guid_profile(restored, profile);
    EXPECT_EQ(vexoinput::find_controller_profile(pad), profile);
    // A product one higher gives a different identity and no profile.
    EXPECT_EQ(vexoinput::find_controller_profile(open_virtual(0x054C, 0x0CE7)), -1);

    // Applying an assignment gives the controller player that profile; one without a stored
    // profile keeps its entry.
    vexoinput::set_player_profile(1, 42, vexoinput::DeviceKind::Controller);
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    vexoinput::add_keyboard_player();
    vexoinput::set_player_slot(0, true, {pad, 0, 0});
    // opened.back() is the second pad, which has no entry, so player 1 keeps the preset profile
    // 42.
    vexoinput::set_player_slot(1, true, {opened.back(), 0, 0});
    vexoinput::stop_player_assignment_and_apply();
    EXPECT_EQ(vexoinput::get_player_profile(0, vexoinput::DeviceKind::Controller), profile);
    EXPECT_EQ(vexoinput::get_player_profile(1, vexoinput::DeviceKind::Controller), 42);
}

}  // namespace
