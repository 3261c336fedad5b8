/*
 * Turns mod error codes into user-facing messages by indexing constant text tables with the enum's
 * numeric value. Each of the three error enums has its own table and its own prefix for unknown
 * codes. A code beyond its table yields that prefix followed by the number. Lookup is purely
 * positional, so each table's order must match its enum's values.
 */
#include <array>
#include <string_view>

#include "vexo/mods/mod_types.hpp"

namespace vexo::mods {

namespace {

// Entry N is the text for ModOpenError value N. A new enum value needs its text at the same
// position and a larger array size, or it falls through to the unknown text.
constexpr std::array<std::string_view, 21> open_error_texts = {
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
};

// Entry N is the text for ModLoadError value N.
constexpr std::array<std::string_view, 8> load_error_texts = {
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};

// Entry N is the text for CodeModLoadError value N. Load-time entries built from these texts may
// carry a parameter appended after a colon.
constexpr std::array<std::string_view, 25> code_load_error_texts = {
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
};

// The bounds check uses the table's own size. For example, code 30 against the 21-entry open table
// gives "Unknown mod opening error: 30". The open prefix ends in ": ", while the other two end in
// a single space.
template <std::size_t count>
std::string text_or(const std::array<std::string_view, count>& texts, std::uint32_t code, std::string_view unknown) {
    if (code < texts.size()) return std::string(texts[code]);
    return std::string(unknown) + std::to_string(code);
}

}  // namespace

std::string error_to_string(ModOpenError error) {
    return text_or(open_error_texts, static_cast<std::uint32_t>(error), "Unknown mod opening error: ");
}

std::string error_to_string(ModLoadError error) {
    return text_or(load_error_texts, static_cast<std::uint32_t>(error), "Unknown mod loading error ");
}

std::string error_to_string(CodeModLoadError error) {
    return text_or(code_load_error_texts, static_cast<std::uint32_t>(error), "Unknown code mod loading error ");
}

}  // namespace vexo::mods
