/*
 * Tests the command-line parsing and the two folder helpers. The parser keeps defaults (no boot,
 * 1600x1200, no inputs or stack delays). Every argument it doesn't take becomes a note line in
 * argument order, and the option it belongs to keeps its earlier value. asset_folder_to_enter
 * names the program's folder only when the current folder has no assets directory and the
 * program's folder has one. ignored_portable_note gives a line only for a portable.txt in a folder
 * that stopped being current.
 */
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "asset_folder.hpp"
#include "startup_options.hpp"
#include "temp_folder.hpp"

namespace {

// The vector is taken by value, so inserting the program name as argv[0] leaves the caller's list
// alone. data() then serves as the argv array.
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
    EXPECT_TRUE(options.notes.empty());
}

TEST(CommandLine, WindowSizeKeepsWhatDoesNotConvertOrIsNotPositive) {
    struct Case {
        const char* value;
        int width;
        int height;
        const char* note;  // the line about the value, empty when it is taken
    };
    // "1280" sets the width alone and keeps the default height. "x720", "abc" and "" don't parse
    // at all. A zero or negative part in either position refuses the whole value.
    const Case cases[] = {
        {"1280x720", 1280, 720, ""},
        {"1280", 1280, 1200, ""},
        {"x720", 1600, 1200, "--window x720: not WIDTHxHEIGHT, keeping 1600x1200"},
        {"abc", 1600, 1200, "--window abc: not WIDTHxHEIGHT, keeping 1600x1200"},
        {"", 1600, 1200, "--window : not WIDTHxHEIGHT, keeping 1600x1200"},
        {"0x0", 1600, 1200, "--window 0x0: not a positive size, keeping 1600x1200"},
        {"-5x720", 1600, 1200, "--window -5x720: not a positive size, keeping 1600x1200"},
        {"1280x-1", 1600, 1200, "--window 1280x-1: not a positive size, keeping 1600x1200"},
        {"0", 1600, 1200, "--window 0: not a positive size, keeping 1600x1200"},
        {"1x1", 1, 1, ""},
    };
    for (const Case& c : cases) {
        const varkon::StartupOptions options = parse({"--window", c.value});
        EXPECT_EQ(options.window_width, c.width) << c.value;
        EXPECT_EQ(options.window_height, c.height) << c.value;
        const std::vector<std::string> expected =
            *c.note == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.note};
        EXPECT_EQ(options.notes, expected) << c.value;
    }
    // A refused size keeps the one given before it.
    const varkon::StartupOptions options = parse({"--window", "800x600", "--window", "0x0"});
    EXPECT_EQ(options.window_width, 800);
    EXPECT_EQ(options.window_height, 600);
    EXPECT_EQ(options.notes, (std::vector<std::string>{"--window 0x0: not a positive size, keeping 800x600"}));
}

TEST(CommandLine, OptionsRepeatAndEveryArgumentNotTakenGetsALine) {
    const varkon::StartupOptions options =
        parse({"--input", "a.txt", "--frobnicate", "--boot", "--stacks", "2.5s", "game.z64", "--input", "b.txt",
               "--stacks", "soon", "--window", "10x20", "--window", "30", "-"});
    EXPECT_TRUE(options.boot);
    EXPECT_EQ(options.input_files, (std::vector<std::string>{"a.txt", "b.txt"}));
    // "2.5s" gives 2.5 and "soon" gives 0.0. Neither adds a note, as the notes list below shows.
    EXPECT_EQ(options.stack_dump_delays, (std::vector<double>{2.5, 0.0}));
    // --window 30 changes only the width, so the height 20 comes from the earlier 10x20.
    EXPECT_EQ(options.window_width, 30);
    EXPECT_EQ(options.window_height, 20);
    // Notes come in argument order. Each stray argument, including a lone "-", gets the same
    // explanation.
    EXPECT_EQ(options.notes, (std::vector<std::string>{
                                 "--frobnicate: unknown option, ignored",
                                 "game.z64: stray argument, ignored (the program takes no cartridge path: it "
                                 "starts the image stored in its data folder)",
                                 "-: stray argument, ignored (the program takes no cartridge path: it starts the "
                                 "image stored in its data folder)",
                             }));
}

TEST(CommandLine, AnOptionWithoutItsValueIsIgnoredWithALine) {
    // An option given last, with no value after it, leaves its field at the default.
    EXPECT_TRUE(parse({"--input"}).input_files.empty());
    EXPECT_EQ(parse({"--window"}).window_width, 1600);
    EXPECT_TRUE(parse({"--stacks"}).stack_dump_delays.empty());
    for (const char* option : {"--input", "--window", "--stacks"}) {
        EXPECT_EQ(parse({"--boot", option}).notes,
                  (std::vector<std::string>{std::string(option) + ": missing its value, ignored"}));
    }
    // The value of an option is never read as an option.
    const varkon::StartupOptions options = parse({"--input", "--boot"});
    // "--boot" is used as the --input value, so boot stays off and no note is made.
    EXPECT_FALSE(options.boot);
    EXPECT_TRUE(options.notes.empty());
}

TEST(AssetFolder, TheExecutablesFolderIsEnteredOnlyWhenItHasTheAssets) {
    port_test::TempFolder root;
    const auto current = root.path() / "cwd";
    const auto program_folder = root.path() / "bin";
    std::filesystem::create_directories(current);
    std::filesystem::create_directories(program_folder);
    const auto executable = program_folder / "vexo";

    // Neither folder has assets, so nothing is entered.
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), std::nullopt);

    std::filesystem::create_directories(root.path() / "shared_assets");
    // An assets entry in the program's folder that is a symlink to a directory counts as the
    // folder.
    std::filesystem::create_directory_symlink(root.path() / "shared_assets", program_folder / "assets");
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), program_folder);
    // An empty executable path never gives a folder to enter.
    EXPECT_EQ(varkon::asset_folder_to_enter(current, {}), std::nullopt);

    // A file named "assets" is not the folder.
    std::ofstream(current / "assets").put('x');
    // Only a directory named assets in the current folder keeps it current. A plain file there
    // doesn't.
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), program_folder);

    std::filesystem::remove(current / "assets");
    std::filesystem::create_directory(current / "assets");
    // With a real assets directory in the current folder, that folder stays current and nothing is
    // entered.
    EXPECT_EQ(varkon::asset_folder_to_enter(current, executable), std::nullopt);
}

TEST(AssetFolder, APortableFileLeftBehindIsNamedWithTheDataFolderUsed) {
    port_test::TempFolder root("portable_note");
    const auto started_in = root.path() / "cwd";
    const auto program_folder = root.path() / "bin";
    std::filesystem::create_directories(started_in);
    std::filesystem::create_directories(program_folder);
    const auto data_folder = root.path() / "data" / "Prog";

    // Nothing to say without a portable.txt, or when the folder stayed current.
    EXPECT_EQ(varkon::ignored_portable_note(started_in, program_folder, data_folder), "");
    std::ofstream(started_in / "portable.txt").put('\n');
    EXPECT_EQ(varkon::ignored_portable_note(started_in, started_in, started_in), "");
    // "started_in/." is treated as the same folder as started_in, so no note is given.
    EXPECT_EQ(varkon::ignored_portable_note(started_in, started_in / "." , started_in), "");
    // An empty started-in path gives no note.
    EXPECT_EQ(varkon::ignored_portable_note({}, program_folder, data_folder), "");

    const std::string expected = "portable.txt in " + started_in.string() +
                                 " is ignored: that folder has no assets folder, so the program's own folder " +
                                 program_folder.string() + " is current; data folder: " + data_folder.string();
    // The note names the folder left, the program's folder that became current, and the data
    // folder used.
    EXPECT_EQ(varkon::ignored_portable_note(started_in, program_folder, data_folder), expected);
}

}  // namespace
