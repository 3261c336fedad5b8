#pragma once
// A mod context of its own over a scratch data folder, with game "varkon3" registered and
// its mods folder at data / "mods".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mod_packages.hpp"
#include "scratch_folder.hpp"
#include "vexo/mods/mod_context.hpp"

class ModContextTest : public ::testing::Test {
protected:
    ModContextTest();

    std::filesystem::path mods_folder() const { return data / "mods"; }
    // Writes a folder package mods/<folder> holding a manifest and `files`.
    void add_folder_mod(const std::string& folder, const std::string& id,
                        const nlohmann::json& changes = nlohmann::json::object(), const PackageFiles& files = {});
    // Scans the mods folder (quietly) and applies the mod list file.
    std::vector<vexo::mods::ModOpenErrorDetails> scan();
    // Prepares a further context like the fixture's own, with its own mod list file, and
    // scans the mods folder into it (quietly, without applying the list).
    void scan_into(vexo::mods::ModContext& other, const std::filesystem::path& mod_list);
    // The ids in the context's order.
    std::vector<std::string> order() const;
    // Loads the enabled mods of "varkon3" and expects success.
    void start_game(const std::string& game_mode = "");

    ScratchFolder data;
    vexo::mods::ModContext context;
};
