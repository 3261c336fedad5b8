#pragma once
// Records the mod system hands to the rest of the program: failures of opening and
// loading mods, descriptions of opened mods, and the kinds of content a package can hold.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "vexo/version.hpp"

namespace vexo::mods {

class ModContext;
struct OpenedMod;

// Why a mod package could not be opened; 0 means it opened.
enum class ModOpenError : std::uint32_t {
    Good = 0,
    ModDoesNotExist = 1,
    NotFileOrFolder = 2,
    FileReadError = 3,
    InvalidZipFile = 4,
    MissingManifest = 5,
    ManifestParseFailed = 6,
    ManifestSchemaInvalid = 7,
    ManifestFieldTypeIncorrect = 8,
    ConfigSchemaFieldMissing = 9,
    ConfigSchemaFieldTypeIncorrect = 10,
    ConfigSchemaDefaultInvalid = 11,
    VersionStringInvalid = 12,
    MinimumVersionStringInvalid = 13,
    DependencyStringInvalid = 14,
    ManifestFieldMissing = 15,
    DuplicateMod = 16,
    DifferentGame = 17,
    DisableOptionDependencyInvalid = 18,
    HiddenOptionDependencyInvalid = 19,
    DuplicateEnumStrings = 20,
};

// Why an enabled mod could not be loaded for the game being started; 0 means it loaded.
enum class ModLoadError : std::uint32_t {
    Good = 0,
    InvalidGame = 1,
    RequiresNewerVersion = 2,
    MissingDependency = 3,
    WrongDependencyVersion = 4,
    CodeLoadFailed = 5,
    RomPatchConflict = 6,
    RomPatchInvalid = 7,
};

// Why a mod's code could not be loaded; 0 means it loaded.
enum class CodeModLoadError : std::uint32_t {
    Good = 0,
    InternalError = 1,
    SymbolFileWithoutBinary = 2,
    BinaryWithoutSymbolFile = 3,
    SymbolFileParseFailed = 4,
    DependencyNotInManifest = 5,
    OfflineLibraryLoadFailed = 6,
    ModLibraryLoadFailed = 7,
    NativeExportNotFound = 8,
    TranslationFailed = 9,
    ReferenceSymbolMissing = 10,
    ImportedFunctionNotFound = 11,
    CallbackEventNotFound = 12,
    ReplacedFunctionMissing = 13,
    HooksUnavailable = 14,
    HookedFunctionMissing = 15,
    FunctionNotHookable = 16,
    ReplacementFunctionNotFound = 17,
    ReplacesBasePatchedFunction = 18,
    ConflictsWithOtherMod = 19,
    DuplicateExports = 20,
    OfflineModFunctionHooked = 21,
    DllApiVersionMissing = 22,
    DllApiVersionUnsupported = 23,
    CodeFileUnreadable = 24,  // a code file is there but damaged or unreadable
};

// Texts shown to the user; a value without a text of its own names its number.
std::string error_to_string(ModOpenError error);
std::string error_to_string(ModLoadError error);
std::string error_to_string(CodeModLoadError error);

// Code of the compatibility list for a mod known to cause trouble; 0 when it has no entry.
enum class IncompatibilityReason : std::uint32_t {
    None = 0,
    AlreadyIntegrated = 1,
    VersionCausesIssues = 2,
    ModCausesIssues = 3,
};

// Answer to whether a mod's dependency is satisfied for the running game.
enum class DependencyStatus : std::uint32_t {
    Met = 0,
    Undeclared = 1,     // the mod does not declare that dependency
    NotLoaded = 2,      // no mod with that id is loaded for the running game
    VersionTooOld = 3,  // the loaded one is older than the declared version
};

// One mod of a scan that failed to open.
struct ModOpenErrorDetails {
    std::filesystem::path mod_path;
    ModOpenError error = ModOpenError::Good;
    std::string error_param;  // the field, file or id that failed
};

// One failure of loading the mods for a game start.
struct ModLoadErrorEntry {
    std::string mod_id;  // or the game's mod game id when the mod system does not know the game
    ModLoadError error = ModLoadError::Good;
    std::string details;  // may be empty
};

// One dependency of a mod: another mod's id and the lowest version of it that will do.
struct Dependency {
    std::string mod_id;
    Version version;
    bool optional = false;
};

// Description of one opened mod.
struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    std::vector<Dependency> dependencies;  // required ones first
    bool runtime_toggleable = true;        // may be enabled or disabled while a game runs
    bool enabled_by_default = true;
    bool custom_gamemode = false;  // the mod is a game mode of its own, started by id
};

// A kind of content a package holds when it contains `content_filename`.
struct ModContentType {
    using Callback = void (*)(ModContext& context, OpenedMod& mod);
    using ReorderCallback = void (*)(ModContext& context);

    std::string content_filename;
    bool allow_runtime_toggle = false;   // may be enabled or disabled while a game runs
    Callback on_enabled = nullptr;       // the mod became active for the running game
    Callback on_disabled = nullptr;      // the mod stopped being active while a game runs
    ReorderCallback on_reordered = nullptr;  // a mod with this content moved in the load order
};

}  // namespace vexo::mods
