#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "asset_folder.hpp"
#include "startup_options.hpp"
#include "temp_folder.hpp"

namespace {

varkon::StartupOptions parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "vexo");
    return varkon::parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

TEST(CommandLine, NoArgumentsGiveTheDefaults) {
    const varkon::StartupOptions options = parse({});
    EXPECT_FALSE(options.boot);
    EXPECT_EQ(options.window_width, 1600);
    EXPECT_EQ(options.window_height, 1200);
    EXPECT_TRUE(options.input_files.empty());
    EXPECT_TRUE(options.stack_dump_delays.empty());
}

TEST(CommandLine, WindowSizeKeepsWhatDoesNotConvert) {
    struct Case {
        const char* value;
        int width;
        int height;
    };
    const Case cases[] = {
        {"1280x720", 1280, 720}, {"1280", 1280, 1200}, {"x720", 1600, 1200}, {"wide", 1600, 1200}, {"-5x0", -5, 0},
    };
    for (const Case& c : cases) {
        const varkon::StartupOptions options = parse({"--window", c.value});
        EXPECT_EQ(options.window_width, c.width) << c.value;
        EXPECT_EQ(options.window_height, c.height) << c.value;
    }
}

TEST(CommandLine, OptionsRepeatAndUnknownArgumentsAreSkipped) {
    const varkon::StartupOptions options = parse({"--input", "a.txt", "--frobnicate", "--boot", "--stacks", "2.5s",
                                                  "--input", "b.txt", "--stacks", "soon", "--window", "10x20",
                                                  "--window", "30"});
    EXPECT_TRUE(options.boot);
    EXPECT_EQ(options.input_files, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(options.stack_dump_delays, (std::vector<double>{2.5, 0.0}));
    EXPECT_EQ(options.window_width, 30);
    EXPECT_EQ(options.window_height, 20);
}

TEST(CommandLine, AnOptionWithoutItsValueIsIgnored) {
    EXPECT_TRUE(parse({"--input"}).input_files.empty());
    EXPECT_EQ(parse({"--window"}).window_width, 1600);
    EXPECT_TRUE(parse({"--stacks"}).stack_dump_delays.empty());
    // The value of an option is never read as an option.
    EXPECT_FALSE(parse({"--input", "--boot"}).boot);
}

TEST(AssetFolder, TheExecutablesFolderIsEnteredOnlyWhenItHasTheAssets) {
    port_test::TempFolder root;
    const auto current = root.path() / "cwd";
    const auto program_folder = root.path() / "bin";
    std::filesystem::create_directories(current);
    std::filesystem::create_directories(program_folder);
    const auto executable = program_folder / "vexo";

    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), std::nullopt);

    std::filesystem::create_directories(root.path() / "shared_assets");
    std::filesystem::create_directory_symlink(root.path() / "shared_assets", program_folder / "assets");
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), program_folder);
    EXPECT_EQ(varkon::asset_folder_to_enter(current, {}), std::nullopt);

    // A file named "assets" is not the folder.
    std::ofstream(current / "assets").put('x');
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), program_folder);

    std::filesystem::remove(current / "assets");
    std::filesystem::create_directory(current / "assets");
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), std::nullopt);
}

}  // namespace
