/*
 * Tests the opened-controller list and the rumble that update_rumble steps for each channel.
 * Virtual controllers are attached with a rumble callback that records each high-frequency
 * intensity SDL passes on, keyed by the integer tag given at attach time; one callback refuses
 * every request. Controllers handed in with add_opened_controller are listed at once, but the
 * controller a rumble channel drives changes only at the next poll_devices, so cases poll after
 * adding or removing. Rumble strength comes from the general config tab, and each update_rumble
 * call moves a channel's level toward on or off.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "vexoinput/controllers.hpp"
#include "vexoinput/devices.hpp"
#include "vexoinput/players.hpp"
#include "vexoui/config/general.hpp"
#include "virtual_controller.hpp"

// CTest runs each case in a process of its own.
namespace {

// The high-frequency intensities each virtual controller was asked for, by its tag.
std::map<int, std::vector<Uint16>> rumble_asked;

int record_rumble(void* tag, Uint16 low, Uint16 high) {
    // The low-frequency motor must never be asked for, so only the high value is recorded.
    EXPECT_EQ(low, 0u);
    rumble_asked[static_cast<int>(reinterpret_cast<std::intptr_t>(tag))].push_back(high);
    return 0;
}

// Records the request and then fails it, so a case can count how often a refusing controller is
// asked.
int refuse_rumble(void* tag, Uint16, Uint16 high) {
    rumble_asked[static_cast<int>(reinterpret_cast<std::intptr_t>(tag))].push_back(high);
    return -1;
}

class Controllers : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        rumble_asked.clear();
    }

    void TearDown() override { SDL_Quit(); }

    // A virtual controller, opened but not yet handed to the input.
    static SDL_GameController* open_virtual(int tag, bool refuses_rumble = false) {
        // The tag travels as the callback's user pointer, so each request can be credited to its
        // controller.
        const int index = vexoinput_test::attach_virtual_controller(
            {0, 0, refuses_rumble ? &refuse_rumble : &record_rumble, reinterpret_cast<void*>(static_cast<std::intptr_t>(tag))});
        SDL_GameController* controller = SDL_GameControllerOpen(index);
        EXPECT_NE(controller, nullptr) << SDL_GetError();
        return controller;
    }

    static std::int32_t instance_of(SDL_GameController* controller) {
        return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    }

    static void with_rumble_strength(double strength) {
        // The rumble steps only with the tab's first flag set, as NoStepWithoutTheOption shows.
        vexoui::config::create_general_tab({true, false, false}, "General")
            .set_option_value("rumble_strength", vexo::config::Value{strength});
    }

    static void ticks(int count) {
        for (int tick = 0; tick < count; ++tick) vexoinput::update_rumble();
    }
};

TEST_F(Controllers, TheListFollowsInstanceIdsAndRemovalsShowAtTheNextPoll) {
    SDL_GameController* low = open_virtual(1);
    SDL_GameController* high = open_virtual(2);
    ASSERT_LT(instance_of(low), instance_of(high));
    // High is added first, yet the list follows instance ids, so low comes first.
    vexoinput::add_opened_controller(0, high);
    vexoinput::add_opened_controller(0, low);
    EXPECT_EQ(vexoinput::get_controller_by_instance_id(instance_of(high)), high);
    EXPECT_EQ(vexoinput::get_controller_by_instance_id(instance_of(high) + 100), nullptr);
    EXPECT_EQ(vexoinput::get_connected_controller_count(), 2u);

    // Single-player channel 0 drives the first controller of the list.
    with_rumble_strength(100.0);
    vexoinput::poll_devices();
    // After the poll, channel 0 drives low, whose tag is 1.
    vexoinput::set_rumble(0, true);
    ticks(1);
    EXPECT_EQ(rumble_asked[1].size(), 1u);
    EXPECT_TRUE(rumble_asked[2].empty());

    vexoinput::remove_opened_controller(instance_of(low));
    // Removing an id that is not listed changes nothing.
    vexoinput::remove_opened_controller(9999);
    EXPECT_EQ(vexoinput::get_connected_controller_count(), 1u);
    ticks(1);  // one channel in use, still the removed controller until the next poll
    EXPECT_EQ(rumble_asked[1].size(), 2u);
    vexoinput::poll_devices();
    ticks(1);
    // After this poll, channel 0 drives high (tag 2), and the removed controller gets no more
    // requests.
    EXPECT_EQ(rumble_asked[2].size(), 1u);
    EXPECT_EQ(rumble_asked[1].size(), 2u);
}

TEST_F(Controllers, RumbleRampsUpAndDown) {
    struct Row {
        double strength;
        int ticks_on;
        std::vector<Uint16> first_asked;
    };
    // SDL hands a request to the controller only when the intensity changes; a strength
    // outside 0 to 100 counts as the nearest end.
    const Row rows[] = {
        {25.0, 1, {1259}},
        {25.0, 7, {1259, 4393, 8437, 12424, 15388, 16383}},
        {100.0, 7, {5037, 17575, 33750, 49697, 61553, 65535}},
        {250.0, 6, {5037, 17575, 33750, 49697, 61553, 65535}},
        {-20.0, 3, {}},
        {0.0, 3, {}},
    };
    vexo::config::Config& general = vexoui::config::create_general_tab({true, false, false}, "General");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strength);
        rumble_asked.clear();
        // Each row gets a fresh controller, which is ramped down, removed, polled away and closed
        // before the next row starts.
        SDL_GameController* controller = open_virtual(1);
        vexoinput::add_opened_controller(0, controller);
        vexoinput::poll_devices();
        general.set_option_value("rumble_strength", vexo::config::Value{row.strength});
        vexoinput::set_rumble(0, true);
        ticks(row.ticks_on);
        EXPECT_EQ(rumble_asked[1], row.first_asked);
        vexoinput::set_rumble(0, false);
        ticks(40);
        vexoinput::remove_opened_controller(instance_of(controller));
        vexoinput::poll_devices();
        SDL_GameControllerClose(controller);
    }
}

TEST_F(Controllers, AFullLevelFallsToZeroIn27Ticks) {
    vexoinput::add_opened_controller(0, open_virtual(1));
    vexoinput::poll_devices();
    with_rumble_strength(100.0);
    vexoinput::set_rumble(0, true);
    // Six ticks reach full. After 26 ticks down the level is still above zero, and the 27th tick
    // reaches 0, for 6 + 27 requests in all.
    ticks(6);
    vexoinput::set_rumble(0, false);
    ticks(26);
    ASSERT_FALSE(rumble_asked[1].empty());
    EXPECT_GT(rumble_asked[1].back(), 0u);
    ticks(1);
    EXPECT_EQ(rumble_asked[1].back(), 0u);
    EXPECT_EQ(rumble_asked[1].size(), 6u + 27u);
}

TEST_F(Controllers, ARefusingControllerIsAskedOnce) {
    vexoinput::add_opened_controller(0, open_virtual(1, true));
    vexoinput::poll_devices();
    with_rumble_strength(50.0);
    vexoinput::set_rumble(0, true);
    // After the first refusal, the four later ticks ask nothing.
    ticks(5);
    EXPECT_EQ(rumble_asked[1].size(), 1u);
}

TEST_F(Controllers, NoStepWithoutTheOption) {
    vexoinput::add_opened_controller(0, open_virtual(1));
    vexoinput::poll_devices();
    // With the tab's first flag clear, no tick asks for rumble.
    vexoui::config::create_general_tab({false, false, false}, "General");
    vexoinput::set_rumble(0, true);
    ticks(3);
    EXPECT_TRUE(rumble_asked[1].empty());
}

TEST_F(Controllers, InMultiplayerChannelsFollowTheAssignedPlayers) {
    SDL_GameController* first = open_virtual(1);
    SDL_GameController* second = open_virtual(2);
    vexoinput::add_opened_controller(0, first);
    vexoinput::add_opened_controller(0, second);
    vexoinput::poll_devices();
    vexoinput::start_player_assignment();
    vexoinput::add_keyboard_player();
    // Slot 0 is taken by the second controller, so channel 0 drives tag 2 and ramps to 5037 and
    // then 17575.
    vexoinput::set_player_slot(0, true, {second, 0, 0});
    vexoinput::stop_player_assignment_and_apply();
    with_rumble_strength(100.0);
    vexoinput::set_rumble(0, true);
    vexoinput::set_rumble(1, true);
    ticks(2);
    EXPECT_EQ(rumble_asked[2], (std::vector<Uint16>{5037, 17575}));
    EXPECT_TRUE(rumble_asked[1].empty()) << "one player: channel 1 is not stepped";
}

}  // namespace
