#pragma once
// Installing into a scratch data folder: the mods folder exists, the files the user hands over
// are written to a separate drop folder, and a third folder stands for the world outside.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mod_packages.hpp"
#include "scratch_folder.hpp"
#include "vexo/mods/mod_installation.hpp"

class InstallTest : public ::testing::Test {
protected:
    InstallTest();

    std::filesystem::path mods() const { return data / "mods"; }
    // A package file in the drop folder holding a manifest for `id` and nothing else.
    std::filesystem::path drop_mod(const std::string& file_name, const std::string& id,
                                   const nlohmann::json& changes = nlohmann::json::object()) const;
    std::filesystem::path drop_zip(const std::string& file_name, const PackageFiles& files) const;
    vexo::mods::ModInstallation install(const std::vector<std::filesystem::path>& paths) const;
    // The names in the mods folder, sorted.
    std::vector<std::string> mods_folder_names() const;

    ScratchFolder data;
    ScratchFolder drop;
    ScratchFolder outside;
};

// The bytes of a zipped package holding a manifest for `id`.
std::string package_bytes(const std::string& id, const nlohmann::json& changes = nlohmann::json::object());
