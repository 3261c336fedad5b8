/*
 * Checks that vexo::mods::error_to_string gives each value of the three mod error enums its fixed
 * user-facing text. It also checks that values past the last known one fall back to a text naming
 * the number. One template walks a list of expected texts and casts each position to the enum, so
 * each list must follow the enum's numbering from zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vexo/mods/mod_types.hpp"

namespace {

using vexo::mods::CodeModLoadError;
using vexo::mods::ModLoadError;
using vexo::mods::ModOpenError;

// The position in the vector is the enum value: texts[0] is expected for value 0, texts[1] for
// value 1, and so on. Inserting an entry in the middle shifts every later expectation, so a new
// enum value goes at the position it holds in the enum.
template <typename Code>
void expect_texts(const std::vector<std::string>& texts) {
    for (std::size_t code = 0; code < texts.size(); ++code) {
        // One EXPECT covers the whole list, so the streamed code number tells which value failed.
        EXPECT_EQ(vexo::mods::error_to_string(static_cast<Code>(code)), texts[code]) << "code " << code;
    }
}

TEST(ModErrorTexts, EveryOpenErrorHasItsText) {
    expect_texts<ModOpenError>({
        "Good",
        "Mod does not exist",
        "Mod is not a file or folder",
        "Error reading mod file(s)",
        "Mod is an invalid zip file",
        "Mod is missing a mod.json",
        "Failed to parse mod's mod.json",
        "Mod's mod.json has an invalid schema",
        "Incorrect type for field in mod.json",
        "Missing required field in config schema in mod.json",
        "Incorrect type for field in config schema in mod.json",
        "Invalid default for option in config schema in mod.json",
        "Invalid version string in mod.json",
        "Invalid minimum vexo version string in mod.json",
        "Invalid dependency string in mod.json",
        "Missing required field in mod.json",
        "Duplicate mod found",
        "Mod is for a different game",
        "Invalid disable option dependency in mod.json",
        "Invalid hidden option dependency in mod.json",
        "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
    });
}

TEST(ModErrorTexts, EveryLoadErrorHasItsText) {
    expect_texts<ModLoadError>({
        "Good",
        "Invalid game",
        "Mod requires a newer version of this project",
        "Missing dependency",
        "Wrong dependency version",
        "Failed to load mod code",
        "ROM patch mod conflict",
        "Invalid ROM patch",
    });
}

TEST(ModErrorTexts, EveryCodeLoadErrorHasItsText) {
    expect_texts<CodeModLoadError>({
        "Good",
        "Code mod loading internal error",
        "Mod has a symbol file but no binary file",
        "Mod has a binary file but no symbol file",
        "Failed to parse mod symbol file",
        "Dependency is present in mod symbols but not in the manifest",
        "Failed to load offline mod library",
        "Failed to load mod library",
        "Failed to find native export",
        "Failed to translate mod",
        "Reference symbol does not exist",
        "Imported function not found",
        "Event for callback not found",
        "Function to be replaced does not exist",
        "Function hooks are currently unavailable in this project",
        "Function to be hooked does not exist",
        "Function is not hookable",
        "Failed to find replacement function",
        "Attempted to replace a function that's been patched by the base vexo",
        "Conflicts with other mod",
        "Duplicate exports in mod",
        "Offline translated mod has a function hooked by another mod",
        "Mod DLL does not specify an API version",
        "Mod DLL has an unsupported API version",
        "Mod code file is damaged or unreadable",
    });
}

// Each value here is exactly one past the last listed text: the lists hold 21, 8 and 25 entries.
// Adding an enum value therefore moves both its list above and the number here. Only the opening
// error's fallback puts a colon before the number.
TEST(ModErrorTexts, ValuesWithoutATextNameTheirNumber) {
    EXPECT_EQ(vexo::mods::error_to_string(static_cast<ModOpenError>(21)), "Unknown mod opening error: 21");
    EXPECT_EQ(vexo::mods::error_to_string(static_cast<ModLoadError>(8)), "Unknown mod loading error 8");
    EXPECT_EQ(vexo::mods::error_to_string(static_cast<CodeModLoadError>(25)), "Unknown code mod loading error 25");
    // 0xFFFFFFFF checks that the number is printed unsigned, as 4294967295 rather than -1.
    EXPECT_EQ(vexo::mods::error_to_string(static_cast<ModOpenError>(0xFFFFFFFFu)),
              "Unknown mod opening error: 4294967295");
}

}  // namespace
