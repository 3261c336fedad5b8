#include "vexo/mod_management.hpp"

#include <cstdio>

#include "vexo/data_folder.hpp"
#include "vexo/mods/mod_context.hpp"

namespace vexo::mods {

namespace {
const std::filesystem::path mods_folder_name = "mods";
const std::filesystem::path mod_config_folder_name = "mod_config";
const std::filesystem::path mod_list_name = "mods.json";
}  // namespace

// Never destroyed: game threads may still reach the mod API while the process ends.
ModContext& mod_context() {
    static auto* const context = new ModContext();
    return *context;
}

std::mutex& mods_mutex() {
    static auto* const mutex = new std::mutex();
    return *mutex;
}

void init_mod_folders() {
    const std::filesystem::path data_folder = get_data_folder();
    std::filesystem::create_directories(data_folder / mods_folder_name);
    std::filesystem::create_directories(data_folder / mod_config_folder_name);
    mod_context().set_mod_list_path(data_folder / mod_list_name);
    mod_context().set_mod_config_directory(data_folder / mod_config_folder_name);
}

namespace {

// Loaded mod code refers to the opened mods' records, so they stay while a game runs.
bool refuse_while_loaded(const char* what) {
    if (!mod_context().mods_loaded()) return false;
    std::printf("Mods are loaded for the running game: not %s\n", what);
    std::fflush(stdout);
    return true;
}

}  // namespace

// The saved list is applied under the mods mutex too: another thread's close or rescan
// must not take the opened mods away while it is applied.
void scan_mods() {
    std::lock_guard lock(mods_mutex());
    if (refuse_while_loaded("scanning the mods folder again")) return;
    const std::vector<ModOpenErrorDetails> failures = mod_context().scan_mod_folder(get_mods_folder());
    for (const ModOpenErrorDetails& failure : failures) {
        std::printf("Error opening mod %s: %s (%s)\n", failure.mod_path.c_str(), error_to_string(failure.error).c_str(),
                    failure.error_param.c_str());
    }
    std::fflush(stdout);
    mod_context().apply_mod_list_config();
}

void close_mods() {
    std::lock_guard lock(mods_mutex());
    if (refuse_while_loaded("closing the mods")) return;
    mod_context().close_mods();
}

std::filesystem::path get_mods_folder() { return get_data_folder() / mods_folder_name; }

std::uint64_t register_mod_content_type(const ModContentType& type) {
    std::lock_guard lock(mods_mutex());
    return mod_context().register_content_type(type);
}

bool register_mod_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                 bool requires_manifest) {
    std::lock_guard lock(mods_mutex());
    return mod_context().register_container_type(extension, content_types, requires_manifest);
}

std::string incompatibility_reason_text(IncompatibilityReason reason) {
    switch (reason) {
        case IncompatibilityReason::AlreadyIntegrated: return "This mod has already been integrated into the game";
        case IncompatibilityReason::VersionCausesIssues:
            return "This version of the mod is known to cause issues. Please update it";
        case IncompatibilityReason::ModCausesIssues: return "This mod is known to cause issues. Please uninstall it";
        case IncompatibilityReason::None: break;
    }
    return "Reason is unknown";
}

}  // namespace vexo::mods
