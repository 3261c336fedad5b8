/*
 * Implements ModContextTest. The constructor points the data folder at a scratch folder, creates
 * its mods and mod_config folders, and sends the context's mod list file and config directory
 * there before registering "varkon3". The helpers write folder mods, scan with standard output
 * captured and thrown away, list mod ids in the context's order, and load mods for a game mode.
 */
#include "mod_context_fixture.hpp"

#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"

ModContextTest::ModContextTest() {
    vexo::set_data_folder(data.path());
    std::filesystem::create_directories(data / "mods");
    std::filesystem::create_directories(data / "mod_config");
    context.set_mod_list_path(data / "mods.json");
    context.set_mod_config_directory(data / "mod_config");
    context.register_game("varkon3");
}

void ModContextTest::add_folder_mod(const std::string& folder, const std::string& id, const nlohmann::json& changes,
                                    const PackageFiles& files) {
    PackageFiles all = files;
    // The manifest is added after the given files.
    all.emplace_back("mod.json", manifest_text(id, changes));
    write_folder(mods_folder() / folder, all);
}

std::vector<vexo::mods::ModOpenErrorDetails> ModContextTest::scan() {
    // Standard output is captured only to keep the scan's messages quiet, so the captured text is
    // discarded.
    testing::internal::CaptureStdout();
    std::vector<vexo::mods::ModOpenErrorDetails> failures = context.scan_mod_folder(mods_folder());
    testing::internal::GetCapturedStdout();
    context.apply_mod_list_config();
    return failures;
}

void ModContextTest::scan_into(vexo::mods::ModContext& other, const std::filesystem::path& mod_list) {
    other.register_game("varkon3");
    other.set_mod_list_path(mod_list);
    testing::internal::CaptureStdout();
    other.scan_mod_folder(mods_folder());
    testing::internal::GetCapturedStdout();
}

std::vector<std::string> ModContextTest::order() const {
    std::vector<std::string> ids;
    for (const vexo::mods::ModDetails& details : context.get_mod_details("")) ids.push_back(details.mod_id);
    return ids;
}

void ModContextTest::start_game(const std::string& game_mode) {
    vexo::GameRegistration game{};
    game.mod_game_id = "varkon3";
    std::uint32_t used = 0;
    testing::internal::CaptureStdout();
    // Passes no rdram and load address 0x81000000, and expects no errors.
    const auto errors = context.load_mods(game, game_mode, nullptr, 0x81000000, used);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(errors.empty());
}
