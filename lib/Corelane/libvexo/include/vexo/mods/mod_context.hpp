#pragma once
// The mod system's whole state: registered content and container kinds, the games mods
// may target, the opened mods with their order and enabled set, and the mod list file.
//
// This context does not open mod packages yet: a scan reports the packages it can tell
// are broken (a mod folder without "mod.json") and opens nothing, so every query below
// answers for an empty mod list. The callers hold the runtime's mods mutex around every
// call (vexo/mod_management.hpp), except around apply_mod_list_config.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vexo/mods/mod_types.hpp"

namespace vexo {
struct GameRegistration;
struct Version;
}  // namespace vexo

namespace vexo::config {
struct Config;
struct Schema;
struct Value;
}  // namespace vexo::config

namespace vexo::mods {

class ModContext {
public:
    // Registers the content types "mod_syms.bin" (0) and "patch.bps" (1) and the
    // container type "vxm".
    ModContext();
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Games mods may target, numbered in registration order; a known id keeps its number.
    void register_game(const std::string& mod_game_id);
    // -1 when the id is not registered.
    std::int64_t game_index(const std::string& mod_game_id) const;

    void set_mod_list_path(const std::filesystem::path& path);
    void set_mod_config_directory(const std::filesystem::path& path);
    const std::filesystem::path& mod_list_path() const { return mod_list_path_; }
    const std::filesystem::path& mod_config_directory() const { return mod_config_directory_; }

    // Closes every mod, then goes through the folder's entries (a folder that cannot be
    // listed has none) and returns the packages that failed to open: for now the
    // sub-folders without "mod.json".
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& folder);
    // Applies the saved enabled set and order to the opened mods.
    void apply_mod_list_config();
    void close_mods();

    // Returns the new content type's index.
    std::uint64_t register_content_type(const ModContentType& type);
    // Refused when a listed content type is not registered, when the extension contains a
    // dot, or when the extension is registered already.
    bool register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                 bool requires_manifest);

    // Loads the enabled mods of the game from `load_address` on; `used_bytes` receives how
    // much RDRAM they occupy. An empty result means success.
    std::vector<ModLoadErrorEntry> load_mods(const GameRegistration& game, const std::string& game_mode,
                                             std::uint8_t* rdram, std::uint32_t load_address,
                                             std::uint32_t& used_bytes);

    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    // In load order; every game's mods when the id is empty.
    std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) const;

    // The game mode started last.
    void set_latest_game_mode(const std::string& mode);
    const std::string& get_latest_game_mode() const { return latest_game_mode_; }

    // Enabling, compatibility and order.
    void enable_mod(const std::string& mod_id, bool enabled, bool save);
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;
    bool is_mod_incompatible(const std::string& mod_id, const Version& version) const;
    IncompatibilityReason get_mod_incompatibility_reason(const std::string& mod_id) const;
    // SIZE_MAX (read as -1) when no opened mod has that id.
    std::uint64_t get_mod_order_index(const std::string& mod_id) const;
    std::uint64_t get_mod_order_position(std::size_t mod_index) const;
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t index);
    std::uint64_t num_game_modes(const std::string& mod_game_id, bool all) const;

    // By mod index (an index of no opened mod gives the empty answer).
    std::string get_mod_display_name(std::size_t mod_index) const;
    std::filesystem::path get_mod_path(std::size_t mod_index) const;
    std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index) const;
    DependencyStatus is_dependency_met(std::size_t mod_index, const std::string& dependency_id) const;
    config::Value get_mod_config_value(std::size_t mod_index, const std::string& option_id) const;
    Version get_mod_version(std::size_t mod_index) const;
    std::string get_mod_id(std::size_t mod_index) const;

    // By mod id (an id of no opened mod gives the empty answer).
    const config::Schema& get_mod_config_schema(const std::string& mod_id) const;
    config::Config* get_mod_config(const std::string& mod_id);
    const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    std::string get_mod_id_from_filename(const std::filesystem::path& filename) const;
    std::filesystem::path get_mod_path_by_id(const std::string& mod_id) const;

private:
    struct ContainerType {
        std::vector<std::size_t> content_types;
        bool requires_manifest;
    };

    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, ContainerType> container_types_;  // key: "." + extension
    std::unordered_map<std::string, std::size_t> mod_game_ids_;
    std::filesystem::path mod_list_path_;
    std::filesystem::path mod_config_directory_;
    std::string latest_game_mode_;
};

}  // namespace vexo::mods
