// The program built for the test kit's bootable image (boot_image_program/), started as a
// user starts it with that image stored and --boot (program_process.hpp). The game's own
// start-up runs: its threads, the scheduler, the sound server, the world load, the front
// end's boot flow with the save screen's start-up check of the controller paks, then the
// intro; scripted controller input leads on through the title menu into play, or through the
// set-up programme to a match, its end, its results and back to the menu. The probe the
// program carries reports the front end's call list and running routine, the game's mode,
// where the first player stands and the framebuffer the video interface shows.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_probe.hpp"
#include "game_entry.hpp"
#include "program_process.hpp"
#include "rom_mapping.hpp"
#include "temp_folder.hpp"
#include "testkit/boot_image.hpp"
#include "testkit/rectangle_picture.hpp"
#include "program_window.hpp"
#include "xvfb_display.hpp"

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

// How far the game got, as the probe's last reports and the frames shown tell: for the
// message of a wait that came back without what it waited for.
std::string missed(const port_test::Program& program, const std::string& awaited) {
    const std::string& err = program.err();
    std::string reached = program.missed(awaited) + "\nThe probe's last reports:";
    for (const char* report : {boot_probe::call_list_report, boot_probe::routine_report, boot_probe::mode_report,
                               boot_probe::player_report}) {
        const std::size_t at = err.rfind(report);
        reached += "\n  ";
        reached += at == std::string::npos ? report + std::string("(none)") : err.substr(at, err.find('\n', at) - at);
    }
    std::size_t frames = 0;
    for (std::size_t at = err.find(boot_probe::framebuffer_report); at != std::string::npos;
         at = err.find(boot_probe::framebuffer_report, at + 1))
        ++frames;
    return reached + "\n  " + std::to_string(frames) + " frames shown\n";
}

// Where a player report at `from` places the player: {x, y, z}.
std::vector<int> reported_place(const std::string& err, std::size_t from) {
    std::istringstream line(err.substr(from + std::string(boot_probe::player_report).size()));
    std::vector<int> place(3);
    line >> place[0] >> place[1] >> place[2];
    return place;
}

TEST_F(BootImageProgram, StartUpAndTheBootFlowReachTheIntroAndTheGamesFramesAreShown) {
    port_test::Program program(VEXO_BOOT_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data",
                               {"--window", "640x480", "--boot"});
    ASSERT_TRUE(program.wait_for(intro_first_screen)) << missed(program, intro_first_screen);
    const std::string& err = program.err();
    const std::size_t boot = err.find(boot_list);
    const std::size_t intro = err.find(intro_list);
    ASSERT_NE(boot, std::string::npos) << err;
    ASSERT_NE(intro, std::string::npos) << err;
    EXPECT_LT(boot, intro);

    // The frames the game goes on drawing in the intro reach the video interface (the words
    // end a framebuffer report's line).
    const std::string games_frame = std::string(boot_probe::games_own) + "\n";
    EXPECT_NE(program.wait_for_after(games_frame, intro), std::string::npos) << missed(program, games_frame);

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << missed(program, "its end");
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    // No stand-in was reached and the renderer knew the game's microcode.
    EXPECT_EQ(program.err().find("is not built yet"), std::string::npos) << program.err();
    EXPECT_EQ(program.err().find("Unable to find a matching GBI"), std::string::npos) << program.err();
}

// With a script that presses down and A together once a second (the front end takes the pad's
// button first) and holds C-up, the intro's screens are passed (the scene path screen is
// skipped), and on the title menu the focus moves to the second item, which starts a game at
// once: the game enters play, its player stands in the level and walks forward from there.
TEST_F(BootImageProgram, ScriptedButtonPressesLeadThroughTheIntroAndTheTitleMenuIntoPlay) {
    {
        std::ofstream script(cwd / "press_a.txt");
        script << "# C-up held (which the front end leaves alone), down and A pressed for 0.15 s once a second\n";
        for (int second = 3; second < 240; ++second) script << second << " 8408\n" << second << ".15 0008\n";
    }
    port_test::Program program(VEXO_BOOT_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data",
                               {"--window", "640x480", "--input", "press_a.txt", "--boot"});
    ASSERT_TRUE(program.wait_for(player_at_start)) << missed(program, player_at_start);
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
    // Walking forward: along z, the start's heading being 0.
    const std::size_t moved = program.wait_for_after(boot_probe::player_report, at + 1);
    ASSERT_NE(moved, std::string::npos) << missed(program, boot_probe::player_report);
    const std::vector<int> place = reported_place(program.err(), moved);
    EXPECT_EQ(place[0], 50);
    EXPECT_GT(place[2], 50) << program.err().substr(moved, 80);

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << missed(program, "its end");
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_EQ(program.err().find("is not built yet"), std::string::npos) << program.err();
}

constexpr int window_width = 640;
constexpr int window_height = 480;

// Screenshots of the program's window until `done` holds for one (returned) or the time-out
// passes (empty).
template <typename Done>
std::vector<std::uint32_t> screenshot_until(port_test::Program& program, Done done) {
    return port_test::screenshot_until(program, window_width, window_height, done, std::chrono::milliseconds(100));
}

std::uint32_t window_centre(const std::vector<std::uint32_t>& pixels) {
    return pixels[static_cast<std::size_t>(window_height / 2) * window_width + window_width / 2];
}


// The words of a report's line at `from`, read as hexadecimal numbers.
std::vector<std::uint32_t> reported_words(const std::string& err, std::size_t from, const char* report) {
    const std::size_t start = from + std::string(report).size();
    std::istringstream line(err.substr(start, err.find('\n', start) - start));
    std::vector<std::uint32_t> words;
    for (std::uint32_t word = 0; line >> std::hex >> word;) words.push_back(word);
    return words;
}

// The colour image a frame's list draws its picture into: the first one it sets that is not
// its depth image.
std::uint32_t picture_image(const std::vector<std::uint32_t>& list) {
    std::uint32_t depth = 0;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i] >> 24 == 0xFE) depth = list[i + 1];
        if (list[i] >> 24 == 0xFF && list[i + 1] != depth) return list[i + 1];
    }
    return 0;
}

// A colour of the image's as 0xRRGGBB.
std::uint32_t rgb(const std::uint8_t (&colour)[3]) {
    return static_cast<std::uint32_t>(colour[0]) << 16 | static_cast<std::uint32_t>(colour[1]) << 8 | colour[2];
}

// The image's video set-up: a 320 x 240 picture, which a window of the same shape shows
// scaled to its size.
constexpr int game_width = 320;
constexpr int game_height = 240;

// The window's pixels that differ from the reference picture scaled to the window by more
// than `tolerance` in some channel.
std::size_t differing_pixels(const std::vector<std::uint32_t>& window, const testkit::RectanglePicture& picture,
                             int tolerance) {
    std::size_t differing = 0;
    for (int y = 0; y < window_height; ++y) {
        for (int x = 0; x < window_width; ++x) {
            const std::uint32_t want = picture.pixels[static_cast<std::size_t>(y * game_height / window_height) * game_width +
                                                      static_cast<std::size_t>(x * game_width / window_width)];
            if (!port_test::close_to(window[static_cast<std::size_t>(y) * window_width + x], want, tolerance)) ++differing;
        }
    }
    return differing;
}

// The game's own way to a match and back. The script holds C-up (the button the image's
// control scheme makes "forward" and the front end leaves alone) and presses A every two
// seconds: the intro passes, A on the title menu's first item runs the set-up programme, whose
// mode selection, player set-up (the first controller's player ready, a computer player added
// for it), options and plain screen pass, and the match starts. The player walks from the
// level's start point while the match's minute runs; at its end the winner is shown, then the
// results, and the game comes back to the set-up menu, whose box of its own colour fills the
// window where the frames of play did not show it.
TEST_F(BootImageProgram, AMatchSetUpOnTheTitleMenuIsPlayedToItsEndAndItsResultsLeadBackToTheMenu) {
    {
        std::ofstream script(cwd / "match.txt");
        script << "# C-up held, A pressed for 0.15 s every two seconds\n";
        for (int second = 3; second < 900; second += 2) script << second << " 8008\n" << second << ".15 0008\n";
    }
    port_test::Program program(VEXO_BOOT_IMAGE_PROGRAM_PATH, cwd, folder.path() / "data",
                               {"--window", "640x480", "--input", "match.txt", "--boot"});
    const auto after = [&](const std::string& report, std::size_t from) {
        const std::size_t at = program.wait_for_after(report, from);
        EXPECT_NE(at, std::string::npos) << missed(program, report);
        return at;
    };
    const auto routine = [](const char* address) { return std::string(boot_probe::routine_report) + address + "\n"; };

    // The title menu, then the set-up programme: mode selection, player set-up, options, the
    // plain screen and the match.
    std::size_t at = after(title_menu, 0);
    ASSERT_NE(at, std::string::npos);
    at = after(" 00419570 0041959C 00419808 004191D8 00419034\n", at);
    ASSERT_NE(at, std::string::npos);
    for (const char* screen : {"00419570", "0041959C", "00419808", "004191D8"}) {
        at = after(routine(screen), at);
        ASSERT_NE(at, std::string::npos);
    }

    // The match starts: play, with the first player at the level's start point.
    at = after(routine("00418FC4"), at);
    ASSERT_NE(at, std::string::npos);
    at = after(in_play, at);
    ASSERT_NE(at, std::string::npos);
    at = after(player_at_start, at);
    ASSERT_NE(at, std::string::npos);

    // The script walks the player forward (along z, its heading being 0).
    const std::size_t moved = after(boot_probe::player_report, at + 1);
    ASSERT_NE(moved, std::string::npos);
    const std::vector<int> place = reported_place(program.err(), moved);
    EXPECT_EQ(place[0], 50);
    EXPECT_GT(place[2], 50) << program.err().substr(moved, 80);

    // The display list of a frame of play as the game built it while the player walks and
    // handed it to the renderer, drawn by the reference into the picture the window must show.
    // The frames that follow while it walks build the same list (only the addresses of their
    // per-half records change), so it is the list of the frame the screenshot shows too. The
    // player's view fills with the level's sky colour before it draws the (empty) scene, so
    // most of the picture is sky: a window that shows nothing, or another colour, differs.
    const std::size_t listed = after(boot_probe::frame_list_report, at);
    ASSERT_NE(listed, std::string::npos);
    ASSERT_NE(program.wait_for_after("\n", listed), std::string::npos) << missed(program, "the frame list's end");
    const std::vector<std::uint32_t> list = reported_words(program.err(), listed, boot_probe::frame_list_report);
    const testkit::RectanglePicture reference = testkit::rectangle_picture(list, picture_image(list), game_width, game_height);
    ASSERT_EQ(reference.refused, "") << "the frame holds a command the reference does not draw:\n"
                                     << program.err().substr(listed, 2000);
    const std::uint32_t sky = rgb(testkit::boot_sky_colour);
    EXPECT_GT(std::count_if(reference.pixels.begin(), reference.pixels.end(),
                            [&](std::uint32_t pixel) { return port_test::close_to(pixel, sky, 8); }),
              game_width * game_height / 2)
        << program.err().substr(listed, 2000);

    const std::vector<std::uint32_t> play = screenshot_until(program, [](const std::vector<std::uint32_t>&) { return true; });
    ASSERT_FALSE(play.empty()) << missed(program, "a window to take a screenshot of");
    EXPECT_EQ(program.err().find(std::string(boot_probe::mode_report), moved), std::string::npos)
        << "the screenshot of play was taken after the game left play";
    // The window shows the reference scaled to its size. A channel may be off by 12: the
    // renderer widens the fill colour's 5-bit channels itself (one 5-bit step is 8) and may
    // dither. At most 1 % of the pixels may differ more: the window's scaling may blend the
    // pixels along a rectangle's edge and along the window's border (one column and one row of
    // the picture on each side are already 1.5 %, so a picture that is off anywhere inside
    // fails).
    EXPECT_LE(differing_pixels(play, reference, 12), static_cast<std::size_t>(window_width * window_height / 100));

    // The match's minute runs out in the in-match timer: the winner, then the results.
    at = after(routine("00418D18"), moved);
    ASSERT_NE(at, std::string::npos);
    at = after(routine("00418C94"), at);
    ASSERT_NE(at, std::string::npos);
    at = after(routine("00419834"), at);
    ASSERT_NE(at, std::string::npos);
    const std::size_t results = at;

    // Back to the set-up menu, whose colour fills the window; the frames of play did not show it.
    at = after(routine("00419808"), at);
    ASSERT_NE(at, std::string::npos);

    // The results show the match's ranking as the script played it: the first controller's
    // player (contestant 1, side 1) and the computer player added for it (contestant 2, side
    // 2), and neither can score in a level that holds nothing to score on, so both end at 0
    // and share the first rank: both sides win. The ranking the results read is the last one
    // reported before the game comes back to the menu; it was settled when the match ended,
    // before the results opened.
    const std::size_t ranked = program.err().rfind(boot_probe::ranking_report, at);
    ASSERT_NE(ranked, std::string::npos) << program.err();
    EXPECT_LT(ranked, results);
    const std::size_t ranking_start = ranked + std::string(boot_probe::ranking_report).size();
    EXPECT_EQ(program.err().substr(ranking_start, program.err().find('\n', ranked) - ranking_start),
              " 1,1,0 2,1,0 | 1,1,0 2,2,0");
    const std::uint32_t menu_colour = rgb(testkit::boot_menu_colour);
    const std::vector<std::uint32_t> menu = screenshot_until(program, [&](const std::vector<std::uint32_t>& pixels) {
        return port_test::close_to(window_centre(pixels), menu_colour, 8);
    });
    ASSERT_FALSE(menu.empty()) << missed(program, "the menu in the window");
    const auto menu_coloured = [&](const std::vector<std::uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(),
                             [&](std::uint32_t pixel) { return port_test::close_to(pixel, menu_colour, 8); });
    };
    EXPECT_GT(menu_coloured(menu), window_width * window_height / 2);
    EXPECT_EQ(menu_coloured(play), 0);

    program.signal(SIGTERM);
    ASSERT_TRUE(program.wait_for_end()) << missed(program, "its end");
    EXPECT_EQ(program.exit_status(), 0) << program.err();
    EXPECT_EQ(program.err().find("is not built yet"), std::string::npos) << program.err();
}

}  // namespace
