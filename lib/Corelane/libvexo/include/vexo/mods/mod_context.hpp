#pragma once
// The mod system's whole state: registered content and container kinds, the games mods
// may target, the opened mods with their order and enabled set, the mods loaded for the
// running game, and the thread that writes the mod list file.
//
// The callers hold the runtime's mods mutex around every call (vexo/mod_management.hpp).
// The context's own mod_list_mutex guards what the writer thread reads; content-type
// callbacks run with it held and must not call back into operations that take it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "mipsweave/mod_symbols.hpp"
#include "mipsweave/native_stub.hpp"
#include "vexo/config/config.hpp"
#include "vexo/mods/function_patches.hpp"
#include "vexo/mods/manifest.hpp"
#include "vexo/mods/mod_config_writer.hpp"
#include "vexo/mods/mod_types.hpp"
#include "vexo/mods/opened_mod.hpp"
#include "vexo/version.hpp"

namespace vexo {
struct GameRegistration;
}

namespace vexo::mods {

class ModConfigQueue;

class ModContext {
public:
    // Registers the content types "mod_syms.bin" (0) and "patch.bps" (1) and the
    // container type "vxm", then starts the writer thread, which writes the mod list file
    // once `quiet_period` has passed without a further change.
    explicit ModContext(std::chrono::milliseconds quiet_period = std::chrono::seconds(1));
    // Ends the writer thread; a change still waiting for its quiet period is not written.
    ~ModContext();
    ModContext(const ModContext&) = delete;
    ModContext& operator=(const ModContext&) = delete;

    // Games mods may target, numbered in registration order; a known id keeps its number.
    void register_game(const std::string& mod_game_id);
    // -1 when the id is not registered.
    std::int64_t game_index(const std::string& mod_game_id) const;

    // Returns the new content type's index.
    std::uint64_t register_content_type(const ModContentType& type);
    // Refused when a listed content type is not registered, when the extension contains a
    // dot, or when the extension is registered already.
    bool register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                 bool requires_manifest);

    void set_mod_list_path(const std::filesystem::path& path);
    void set_mod_config_directory(const std::filesystem::path& path);
    const std::filesystem::path& mod_list_path() const { return mod_list_path_; }
    const std::filesystem::path& mod_config_directory() const { return mod_config_directory_; }

    // Closes every mod, then opens every package of the folder (files of a registered
    // container kind, and sub-folders) and returns those that failed.
    std::vector<ModOpenErrorDetails> scan_mod_folder(const std::filesystem::path& folder);
    // Gives the freshly scanned mods the saved order and enabled set of the mod list file.
    void apply_mod_list_config();
    // Forgets every opened mod; mod indices become invalid.
    void close_mods();

    // Opening one package. An empty content-type list tests for every registered kind.
    ModOpenError open_mod_from_path(const std::filesystem::path& path, std::string& error_param,
                                    const std::vector<std::size_t>& content_types, bool requires_manifest);
    // Zip archive bytes that stay alive while the mod is open.
    ModOpenError open_mod_from_memory(std::span<const std::uint8_t> bytes, std::string& error_param,
                                      const std::vector<std::size_t>& content_types, bool requires_manifest);
    ModOpenError open_mod_from_handle(ModManifest& manifest, std::string& error_param,
                                      const std::vector<std::size_t>& content_types, bool requires_manifest);
    void add_opened_mod(ModManifest manifest, config::Config config, std::vector<std::uint64_t> game_indices,
                        std::vector<std::uint64_t> content_types, std::vector<std::uint8_t> thumbnail);
    std::size_t num_opened_mods() const { return opened_mods_.size(); }

    // Loads the enabled mods of the game from `load_address` on; `used_bytes` receives how
    // much RDRAM they occupy. An empty result means success: the mods then count as
    // loaded for the running game until unload_mods.
    std::vector<ModLoadErrorEntry> load_mods(const GameRegistration& game, const std::string& game_mode,
                                             std::uint8_t* rdram, std::uint32_t load_address,
                                             std::uint32_t& used_bytes);
    // The first step of loading one mod: the version check and the content kinds' on_enabled.
    ModLoadError load_mod(OpenedMod& mod, std::string& error_param);
    // Undoes a load: the replacements' redirects, stubs, hooks and events.
    void unload_mods();

    // The steps of loading, each for one mod.
    using DependencyErrors = std::vector<std::pair<ModLoadError, std::string>>;
    void check_mod_dependencies(OpenedMod& mod, DependencyErrors& errors);
    // Reads the mod's symbols and code, places its sections from `load_address` on and
    // enters its hooks; `size` receives the bytes it takes. A code file that is there but
    // cannot be read whole fails with its name in `error_param`.
    CodeModLoadError read_mod_code(std::uint8_t* rdram, const Mipsweave::SectionsByRom& section_rom_map,
                                   OpenedMod& mod, std::uint32_t load_address, bool rom_available,
                                   std::uint32_t& size, std::string& error_param);
    CodeModLoadError create_code_handle(OpenedMod& mod, std::uint32_t base_event_index, std::string& error_param);
    CodeModLoadError resolve_code_dependencies(OpenedMod& mod, std::size_t mod_index,
                                               const PatchedFunctionIndex& port_patched, std::string& error_param);
    std::vector<ModLoadErrorEntry> regenerate_patched_functions(std::span<const HookedFunction> hooked,
                                                                const Mipsweave::SectionsByRom& section_rom_map,
                                                                const PatchedFunctionIndex& port_patched,
                                                                std::span<const std::uint8_t> code_image);
    OpenedMod& opened_mod(std::size_t mod_index) { return opened_mods_[mod_index]; }
    std::uint64_t num_events() const { return num_events_; }
    const HookSlots& hook_slots() const { return hooks_; }
    const std::unordered_map<MipsFunction, PatchedFunction>& patched_functions() const { return patched_functions_; }
    bool mods_loaded() const { return loaded_game_index_ != -1; }
    // Indices of the loaded mods that carry code, in load order.
    const std::vector<std::size_t>& loaded_code_mods() const { return loaded_code_mods_; }

    // Enabling pulls in the required dependencies; a save request posts a write of the
    // mod list file. Ignored for unknown or incompatible mods, and while a game runs for
    // mods of other games or mods whose content cannot change at run time.
    void enable_mod(const std::string& mod_id, bool enabled, bool save);
    bool is_mod_enabled(const std::string& mod_id) const;
    bool is_mod_auto_enabled(const std::string& mod_id) const;

    // The compatibility list: a bound of -1.-1.-1 covers every version.
    void add_mod_compatibility(const std::string& mod_id, IncompatibilityReason reason, const Version& bound);
    bool is_mod_incompatible(const std::string& mod_id, const Version& version) const;
    IncompatibilityReason get_mod_incompatibility_reason(const std::string& mod_id) const;

    // Order: SIZE_MAX (read as -1) where a mod has no place.
    std::uint64_t get_mod_order_index(const std::string& mod_id) const;
    std::uint64_t get_mod_order_position(std::size_t mod_index) const;
    // Makes the mod the index-th of the game's mods (every mod's, for an empty game id).
    void set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t index);

    // In load order; every game's mods when the id is empty.
    std::optional<ModDetails> get_details_for_mod(const std::string& mod_id) const;
    std::vector<ModDetails> get_mod_details(const std::string& mod_game_id) const;
    // Game-mode mods of the game: all of them, or only the active ones.
    std::uint64_t num_game_mode_mods(const std::string& mod_game_id, bool include_inactive) const;

    // The game mode started last; setting it posts a write of the mod list file.
    void set_latest_game_mode(const std::string& mode);
    std::string get_latest_game_mode() const;

    // By mod index (an index of no opened mod gives the empty answer).
    std::string get_mod_display_name(std::size_t mod_index) const;
    std::filesystem::path get_mod_path(std::size_t mod_index) const;
    std::string get_mod_id(std::size_t mod_index) const;
    Version get_mod_version(std::size_t mod_index) const;
    // The dependency id and function name of an import of the mod's loaded code; empty
    // for an import of no loaded code.
    std::pair<std::string, std::string> get_mod_import_info(std::size_t mod_index, std::size_t import_index) const;
    DependencyStatus is_dependency_met(std::size_t mod_index, const std::string& dependency_id) const;
    config::Value get_mod_config_value(std::size_t mod_index, const std::string& option_id) const;

    // By mod id (an id of no opened mod gives the empty answer).
    const config::Schema& get_mod_config_schema(const std::string& mod_id) const;
    config::Config* get_mod_config(const std::string& mod_id);
    const std::vector<std::uint8_t>& get_mod_thumbnail(const std::string& mod_id) const;
    config::Value get_mod_config_value_by_id(const std::string& mod_id, const std::string& option_id) const;
    std::string get_mod_id_from_filename(const std::filesystem::path& filename) const;
    std::filesystem::path get_mod_path_by_id(const std::string& mod_id) const;

private:
    struct ContainerType {
        std::vector<std::size_t> content_types;
        bool requires_manifest;
    };
    struct Compatibility {
        IncompatibilityReason reason;
        Version version_bound;
    };

    static void on_code_content_enabled(ModContext& context, OpenedMod& mod);
    const OpenedMod* find_mod(const std::string& mod_id) const;
    ModDetails details_of(const OpenedMod& mod) const;
    bool is_for_game(const OpenedMod& mod, std::int64_t game) const;
    void tell_content_types(OpenedMod& mod, ModContentType::Callback ModContentType::*callback);
    // Adds to `active` every mod reachable from `mod_id` through required dependencies;
    // `on_added` runs for each added one that is opened.
    void walk_required_dependencies(const std::string& mod_id, std::unordered_set<std::string>& active,
                                    ModContentType::Callback ModContentType::*on_added);
    void rebuild_order_positions();
    void post(const ModConfigQueueItem& item);
    void write_mod_list();
    // Loading's stages after the selection; each appends its failures.
    bool apply_rom_patch(const std::vector<std::size_t>& selected, std::vector<ModLoadErrorEntry>& errors);
    void read_code_mods(std::uint8_t* rdram, std::uint32_t load_address, bool rom_available,
                        std::vector<std::uint32_t>& base_event_indices, std::uint32_t& used_bytes,
                        std::vector<ModLoadErrorEntry>& errors);
    std::vector<HookedFunction> prepare_hook_slots();
    void finish_load(std::int64_t game_number);
    void restore_all_redirects();
    // The mod a dependency name stands for among the loaded ones ("." is the mod itself).
    const OpenedMod* loaded_dependency(const OpenedMod& mod, const std::string& dependency) const;
    MipsFunction make_stub(Mipsweave::StubHandler handler, std::uint64_t argument);
    CodeModLoadError bind_import(OpenedMod& mod, std::size_t mod_index, const Mipsweave::Import& import,
                                 const std::string& dependency, std::string& error_param, FunctionHandle& function);
    CodeModLoadError find_callback_event(const OpenedMod& mod, const std::string& dependency, const std::string& event,
                                         std::string& error_param, std::optional<std::uint64_t>& event_index) const;
    CodeModLoadError redirect_replacement(OpenedMod& mod, const Mipsweave::Replacement& replacement,
                                          const PatchedFunctionIndex& port_patched, std::string& error_param);

    std::vector<ModContentType> content_types_;
    std::unordered_map<std::string, ContainerType> container_types_;  // key: "." + extension
    std::unordered_map<std::string, std::size_t> mod_game_ids_;
    std::vector<OpenedMod> opened_mods_;  // position = mod index
    std::unordered_map<std::string, std::size_t> mod_indices_;
    std::unordered_map<std::string, std::size_t> mod_filenames_;  // package file name -> index
    std::vector<std::size_t> mod_order_;
    std::vector<std::size_t> mod_order_positions_;  // per mod index; SIZE_MAX where none
    mutable std::mutex mod_list_mutex_;
    std::unordered_set<std::string> opened_mod_ids_;
    std::unordered_set<std::string> enabled_mods_;
    std::unordered_set<std::string> auto_enabled_mods_;
    std::unordered_map<std::string, Compatibility> mod_compatibility_;
    std::unordered_map<std::string, std::size_t> loaded_mod_indices_;
    std::filesystem::path mod_list_path_;
    std::filesystem::path mod_config_directory_;
    mutable std::mutex mod_config_mutex_;
    std::vector<std::size_t> loaded_code_mods_;
    config::Schema empty_config_schema_;
    std::vector<std::uint8_t> empty_thumbnail_;
    std::int64_t loaded_game_index_ = -1;
    std::uint64_t num_events_ = 0;
    std::uint64_t rom_patch_content_type_ = 0;
    std::unordered_map<MipsFunction, PatchedFunction> patched_functions_;
    HookSlots hooks_;
    std::vector<bool> handled_hook_slots_;
    std::vector<std::unique_ptr<Mipsweave::NativeStub>> import_stubs_;
    std::unordered_map<std::uint64_t, const PrecompiledCodeTable*> precompiled_tables_;  // stays empty
    RegeneratedCode regenerated_code_[2];
    std::string latest_game_mode_;
    std::chrono::milliseconds quiet_period_;
    std::unique_ptr<ModConfigQueue> mod_config_queue_;
    std::thread mod_config_thread_;
};

// The target of the stubs of functions imported from an unmet optional dependency: tells
// the user which mod called which function and ends the program.
[[noreturn]] void unmet_dependency_handler(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t argument);

}  // namespace vexo::mods
