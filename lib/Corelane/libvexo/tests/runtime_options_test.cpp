/*
 * Tests how vexo::handle_runtime_options turns --game and --game-mode arguments into a current
 * game and mode, or refuses them. The fixture registers one game: --game takes its mod_game_id
 * "varkon3", while current_game_id reports its game_id "varkon3.n64.us". Whether the game may
 * start depends on mark_stored_rom_valid. Each run puts a program name in front and captures
 * stderr, so a refusal is checked both by its exact message and by no game being chosen or
 * started.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vexo/games.hpp"
#include "vexo/lifecycle.hpp"
#include "vexo/runtime_start.hpp"

namespace {

// The listing printed after a refused --game: the quoted mod id and the display name, plus "(No
// ROM)" when no valid stored image is marked for the game.
constexpr const char* game_list_without_rom = "\"varkon3\" (Varkon 3) (No ROM)\n";
constexpr const char* game_list_with_rom = "\"varkon3\" (Varkon 3)\n";

class RuntimeOptions : public ::testing::Test {
protected:
    void SetUp() override {
        vexo::GameRegistration game{};
        game.display_name = "Varkon 3";
        game.game_id = "varkon3.n64.us";
        game.mod_game_id = "varkon3";
        vexo::register_game(game);
    }

    // Runs the options as the main thread does and returns what they printed.
    std::string handle(std::vector<const char*> arguments) {
        // argv[0] is the program name, so the options are parsed from index 1.
        arguments.insert(arguments.begin(), "program");
        testing::internal::CaptureStderr();
        vexo::handle_runtime_options(static_cast<int>(arguments.size()), arguments.data());
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(RuntimeOptions, GameWithAStoredImageStartsInTheNormalMode) {
    vexo::mark_stored_rom_valid("varkon3.n64.us");
    // An accepted game prints nothing; the mode stays empty and the status becomes Running.
    EXPECT_EQ(handle({"--game", "varkon3"}), "");
    EXPECT_EQ(vexo::current_game_id(), "varkon3.n64.us");
    EXPECT_EQ(vexo::current_game_mode(), "");
    EXPECT_EQ(vexo::game_status().load(), static_cast<std::uint32_t>(vexo::GameStatus::Running));
}

TEST_F(RuntimeOptions, ARepeatedGameOptionReplacesTheEarlierValue) {
    vexo::mark_stored_rom_valid("varkon3.n64.us");
    // The --verbose between the two is accepted without output, and the last --game decides the
    // game.
    EXPECT_EQ(handle({"--game", "elsewhere", "--verbose", "--game", "varkon3"}), "");
    EXPECT_EQ(vexo::current_game_id(), "varkon3.n64.us");
}

struct RefusedCase {
    const char* name;
    bool stored_image;
    std::vector<const char*> arguments;
    std::string expected;
};

// Lets gtest show a case by its name, rather than its raw bytes, when a test fails.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedOptions : public RuntimeOptions, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedOptions, PrintWhatIsAvailableAndStartNothing) {
    const RefusedCase& c = GetParam();
    if (c.stored_image) vexo::mark_stored_rom_valid("varkon3.n64.us");
    EXPECT_EQ(handle(c.arguments), c.expected);
    EXPECT_FALSE(vexo::current_game_id().has_value());
    EXPECT_FALSE(vexo::game_started());
}

// Each case's name becomes its test name. ModeWithoutGame prints nothing yet still starts no game,
// and in these cases the mode lists print no entries after their heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedOptions,
    ::testing::Values(
        RefusedCase{"GameWithoutStoredImage", false, {"--game", "varkon3"},
                    std::string("Game \"varkon3\" does not have a valid ROM. Please select a ROM on the launcher "
                                "first.\nGame \"varkon3\" is not available. Possible options are:\n") +
                        game_list_without_rom},
        RefusedCase{"UnknownGame", true, {"--game", "varkon4"},
                    std::string("Game \"varkon4\" is not available. Possible options are:\n") + game_list_with_rom},
        RefusedCase{"GameOptionWithoutValue", true, {"--game"},
                    std::string("No argument was specified for the game. Possible options are:\n") +
                        game_list_with_rom},
        RefusedCase{"ModeOptionWithoutValueOrGame", true, {"--game-mode"},
                    "No argument was specified for the game mode. The game must be specified first to show the "
                    "options.\n"},
        RefusedCase{"ModeWithoutGame", true, {"--game-mode", "horde"}, ""},
        RefusedCase{"ModeOptionWithoutValue", true, {"--game", "varkon3", "--game-mode"},
                    "No argument was specified for the game mode. Possible options are:\n"},
        RefusedCase{"ModeOptionWithoutValueAfterAValue", true, {"--game", "varkon3", "--game-mode", "horde", "--game-mode"},
                    "No argument was specified for the game mode. Possible options are:\n"},
        RefusedCase{"UnknownMode", true, {"--game", "varkon3", "--game-mode", "horde"},
                    "Game mode \"horde\" is not available. Possible options are:\n"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(GameModeList, ListsOnlyCustomGameModesAndMarksInactiveOnes) {
    const std::vector<vexo::mods::ModDetails> details = {
        {.mod_id = "horde", .display_name = "Horde Mode", .custom_gamemode = true},
        {.mod_id = "textures", .display_name = "Texture Pack", .custom_gamemode = false},
        {.mod_id = "speedrun", .display_name = "Speedrun", .custom_gamemode = true},
    };
    testing::internal::CaptureStderr();
    // Only the two custom game modes are listed, each marked "(Disabled)"; the texture pack, which
    // is not a custom mode, is left out.
    vexo::print_game_mode_list(details);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\"horde\" (Horde Mode) (Disabled)\n\"speedrun\" (Speedrun) (Disabled)\n");
}

}  // namespace
