// The program built for the test kit's bootable image (boot_image_program/), started as a
// user starts it with that image stored and --boot (program_process.hpp). The game's own
// start-up runs: its threads, the scheduler, the sound server, the world load, the front
// end's boot flow with the save screen's start-up check of the controller paks, then the
// intro. The probe the program carries reports the front end's call list and the framebuffer
// the video interface shows.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "boot_probe.hpp"
#include "game_entry.hpp"
#include "program_process.hpp"
#include "rom_mapping.hpp"
#include "temp_folder.hpp"
#include "testkit/boot_image.hpp"

namespace {

// The boot flow's list: the save screen's opener, then the intro flow.
const std::string boot_list = std::string(boot_probe::call_list_report) + " 00419120 0041828C\n";
// The intro's list: no music, the notice, the memory notice, a fade in, the model view hidden,
// a fade out, no music, the scene path screen, a fade out, the model view shown, music 1, the
// title screen, then the menu flow.
const std::string intro_list = std::string(boot_probe::call_list_report) +
                               " 00419CEC 004189C8 004188EC 00419990 00419B2C 00419A24 00419CEC 004189F4 00419A24"
                               " 00419AC0 00419D10 00418A68 00418868\n";
const std::string intro_first_screen = std::string(boot_probe::routine_report) + "004189C8\n";
// The title menu (the intro's last screen) and the flow a choice on it starts: the game starts
// at once, in play (mode 1), with the player at the one point of the level's index.
const std::string title_menu = std::string(boot_probe::routine_report) + "00418A68\n";
const std::string game_start = std::string(boot_probe::routine_report) + "00418D44\n";
const std::string in_play = std::string(boot_probe::mode_report) + "1\n";
const std::string player_at_start = std::string(boot_probe::player_report) + "50 0 50\n";

class BootImageProgram : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(cwd);
        std::filesystem::create_directories(data_folder);
        const std::vector<std::uint8_t> image = testkit::boot_image(varkon::game_rom_title, varkon::rom_map_base);
        std::ofstream(data_folder / (std::string(varkon::game_id) + ".z64"), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    port_test::TempFolder folder{"boot_image"};
    std::filesystem::path cwd = folder.path() / "cwd";
    std::filesystem::path data_folder = folder.path() / "data" / "Varkon3Vexocast";
};

// Where, from `from` on, a report says the video interface shows one of the game's own
// framebuffers; npos when none does (the words end a framebuffer report's line).
std::size_t games_frame_shown(const std::string& err, std::size_t from) {
    return err.find(std::string(boot_probe::games_own) + "\n", from);
}

TEST_F(BootImageProgram, StartUpAndTheBootFlowReachTheIntroAndTheGamesFramesAreShown) {
    port_test::Program program(VEXO_BOOT_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data",
                               {"--window", "640x480", "--boot"});
    ASSERT_TRUE(program.wait_for(intro_first_screen)) << program.err();
    const std::string& err = program.err();
    const std::size_t boot = err.find(boot_list);
    const std::size_t intro = err.find(intro_list);
    ASSERT_NE(boot, std::string::npos) << err;
    ASSERT_NE(intro, std::string::npos) << err;
    EXPECT_LT(boot, intro);

    // The frames the game goes on drawing in the intro reach the video interface.
    const auto deadline = std::chrono::steady_clock::now() + port_test::start_timeout;
    while (games_frame_shown(program.err(), intro) == std::string::npos && !program.output_closed() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        program.read_available();
    }
    EXPECT_NE(games_frame_shown(program.err(), intro), std::string::npos) << program.err();

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    // No stand-in was reached and the renderer knew the game's microcode.
    EXPECT_EQ(program.err().find("is not built yet"), std::string::npos) << program.err();
    EXPECT_EQ(program.err().find("Unable to find a matching GBI"), std::string::npos) << program.err();
}

// With a script that presses A once a second, the intro's screens are passed (the scene path
// screen is skipped), and A on the title menu starts a game: the game enters play and its
// player stands in the level.
TEST_F(BootImageProgram, ScriptedButtonPressesLeadThroughTheIntroAndTheTitleMenuIntoPlay) {
    {
        std::ofstream script(cwd / "press_a.txt");
        script << "# A pressed for 0.15 s once a second\n";
        for (int second = 3; second < 240; ++second) script << second << " 8000\n" << second << ".15 0\n";
    }
    port_test::Program program(VEXO_BOOT_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data",
                               {"--window", "640x480", "--input", "press_a.txt", "--boot"});
    ASSERT_TRUE(program.wait_for(player_at_start)) << program.err();
    const std::string& err = program.err();
    // In order: the intro, the scene path screen (which closes on nothing but a skip while its
    // scene has no path), the title menu, the game's start, play, the player at the start.
    std::size_t at = 0;
    for (const std::string& step : {intro_list, std::string(boot_probe::routine_report) + "004189F4\n", title_menu,
                                    game_start, in_play, player_at_start}) {
        const std::size_t found = err.find(step, at);
        ASSERT_NE(found, std::string::npos) << step << "after the earlier steps in:\n" << err;
        at = found;
    }

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << program.err();
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_EQ(program.err().find("is not built yet"), std::string::npos) << program.err();
}

}  // namespace
