// The mod context's life, its registrations, the folder scan, entering and closing
// opened mods, and the first steps of loading them for a game.
#include "vexo/mods/mod_context.hpp"

#include <cstdio>
#include <system_error>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "text_checks.hpp"
#include "vexo/games.hpp"
#include "vexo/mods/mod_list_file.hpp"

namespace vexo::mods {

namespace fs = std::filesystem;

// post enqueues without blocking. take blocks until an item arrives, and take_within waits at most
// the given time.
class ModConfigQueue final : public ModConfigInbox {
public:
    void post(const ModConfigQueueItem& item) { queue_.enqueue(item); }

    ModConfigQueueItem take() override {
        ModConfigQueueItem item;
        queue_.wait_dequeue(item);
        return item;
    }

    std::optional<ModConfigQueueItem> take_within(std::chrono::milliseconds limit) override {
        ModConfigQueueItem item;
        if (!queue_.wait_dequeue_timed(item, limit)) return std::nullopt;
        return item;
    }

private:
    moodycamel::BlockingConcurrentQueue<ModConfigQueueItem> queue_;
};

// The writer thread is started last because it dereferences mod_config_queue_. "vxm" files are
// registered as containers with no content types and with a required manifest.
ModContext::ModContext(std::chrono::milliseconds quiet_period)
    : quiet_period_(quiet_period), mod_config_queue_(std::make_unique<ModConfigQueue>()) {
    register_content_type({.content_filename = "mod_syms.bin", .on_enabled = on_code_content_enabled});
    rom_patch_content_type_ = register_content_type({.content_filename = "patch.bps"});
    register_container_type("vxm", {}, true);
    mod_config_thread_ = std::thread([this] {
        run_mod_config_writer(*mod_config_queue_, quiet_period_, [this] { write_mod_list(); });
    });
}

// Posting the end item makes the writer return; join then waits for it. A save still waiting out
// its quiet period is not flushed.
ModContext::~ModContext() {
    restore_all_redirects();
    post(ModConfigQueueEnd{});
    mod_config_thread_.join();
}

void ModContext::post(const ModConfigQueueItem& item) { mod_config_queue_->post(item); }

void ModContext::write_mod_list() {
    // Copies are taken under the lock so the file write runs without holding mod_list_mutex_.
    std::unordered_set<std::string> enabled;
    std::vector<std::string> order;
    std::string game_mode;
    {
        std::lock_guard lock(mod_list_mutex_);
        enabled = enabled_mods_;
        for (std::size_t index : mod_order_) order.push_back(opened_mods_[index].manifest.mod_id);
        game_mode = latest_game_mode_;
    }
    // With no mod list path set, nothing is written.
    if (mod_list_path_.empty()) return;
    write_mod_list_config(mod_list_path_, game_mode, enabled, order);
}

void ModContext::on_code_content_enabled(ModContext& context, OpenedMod& mod) {
    const auto loaded = context.loaded_mod_indices_.find(mod.manifest.mod_id);
    // Only mods present in loaded_mod_indices_ are added to loaded_code_mods_.
    if (loaded != context.loaded_mod_indices_.end()) context.loaded_code_mods_.push_back(loaded->second);
}

void ModContext::register_game(const std::string& mod_game_id) {
    // A new id gets the next index; registering the same id again keeps its old index.
    mod_game_ids_.try_emplace(mod_game_id, mod_game_ids_.size());
}

std::int64_t ModContext::game_index(const std::string& mod_game_id) const {
    const auto found = mod_game_ids_.find(mod_game_id);
    return found == mod_game_ids_.end() ? -1 : static_cast<std::int64_t>(found->second);
}

std::uint64_t ModContext::register_content_type(const ModContentType& type) {
    content_types_.push_back(type);
    return content_types_.size() - 1;
}

bool ModContext::register_container_type(const std::string& extension, const std::vector<std::size_t>& content_types,
                                         bool requires_manifest) {
    for (std::size_t index : content_types) {
        if (index >= content_types_.size()) return false;
    }
    if (extension.find('.') != std::string::npos) return false;
    // The extension is stored with its leading dot to match path.extension(). An argument
    // containing a dot, or an extension already registered, returns false.
    return container_types_.try_emplace("." + extension, ContainerType{content_types, requires_manifest}).second;
}

void ModContext::set_mod_list_path(const fs::path& path) { mod_list_path_ = path; }

void ModContext::set_mod_config_directory(const fs::path& path) { mod_config_directory_ = path; }

std::vector<ModOpenErrorDetails> ModContext::scan_mod_folder(const fs::path& folder) {
    // A scan first drops every opened mod, so the folder's contents replace them.
    close_mods();
    std::vector<ModOpenErrorDetails> failures;
    std::error_code error;
    // An iterator error ends the loop quietly. The returned list holds only entries that failed to
    // open.
    for (fs::directory_iterator entries(folder, error); !error && entries != fs::directory_iterator();
         entries.increment(error)) {
        const fs::path& path = entries->path();
        const std::string stem = path.stem().string();
        std::error_code kind_error;
        const fs::file_status status = entries->status(kind_error);
        if (kind_error) {
            std::printf("Skipping mod folder entry %s: %s\n", path.filename().c_str(), kind_error.message().c_str());
            continue;
        }
        const ContainerType* container = nullptr;
        // Only regular files with a registered extension count as containers. Directories are
        // opened with no content types and a required manifest, and anything else is skipped.
        if (fs::is_regular_file(status)) {
            const auto found = container_types_.find(path.extension().string());
            if (found != container_types_.end()) container = &found->second;
        }
        if (container == nullptr && !fs::is_directory(status)) {
            std::printf("Skipping non-mod %s%s\n", stem.c_str(), path.extension().c_str());
            continue;
        }
        std::printf("Opening mod %s\n", stem.c_str());
        std::string error_param;
        const ModOpenError result = container != nullptr
                                        ? open_mod_from_path(path, error_param, container->content_types,
                                                             container->requires_manifest)
                                        : open_mod_from_path(path, error_param, {}, true);
        if (result != ModOpenError::Good) failures.push_back({path, result, error_param});
    }
    std::fflush(stdout);
    return failures;
}

void ModContext::add_opened_mod(ModManifest manifest, config::Config config, std::vector<std::uint64_t> game_indices,
                                std::vector<std::uint64_t> content_types, std::vector<std::uint8_t> thumbnail) {
    std::lock_guard lock(mod_list_mutex_);
    // index is the mod's position in opened_mods_. Because try_emplace keeps the first mapping, a
    // later mod with a duplicate id or filename is not reachable through these maps.
    const std::size_t index = opened_mods_.size();
    mod_indices_.try_emplace(manifest.mod_id, index);
    mod_filenames_.try_emplace(manifest.mod_root_path.filename().string(), index);
    opened_mods_.emplace_back(content_types_, std::move(manifest), std::move(config), std::move(game_indices),
                              std::move(content_types), std::move(thumbnail));
    // mod_order_positions_ is indexed by mod index and holds the mod's place in mod_order_; a new
    // mod goes at the end.
    mod_order_positions_.push_back(mod_order_.size());
    mod_order_.push_back(index);
}

void ModContext::close_mods() {
    std::lock_guard lock(mod_list_mutex_);
    mod_indices_.clear();
    mod_filenames_.clear();
    opened_mods_.clear();
    mod_order_.clear();
    mod_order_positions_.clear();
    opened_mod_ids_.clear();
    enabled_mods_.clear();
    auto_enabled_mods_.clear();
}

ModLoadError ModContext::load_mod(OpenedMod& mod, std::string& error_param) {
    mod.placed_section_addresses.clear();
    // The mod is refused when the running project version is older than the manifest's minimum,
    // and the required version becomes the param.
    if (compare_version_numbers(get_project_version(), mod.manifest.minimum_vexo_version) < 0) {
        error_param = mod.manifest.minimum_vexo_version.to_string();
        return ModLoadError::RequiresNewerVersion;
    }
    // Calls on_enabled for each of the mod's content types; for code content that is
    // on_code_content_enabled.
    tell_content_types(mod, &ModContentType::on_enabled);
    return ModLoadError::Good;
}

void ModContext::tell_content_types(OpenedMod& mod, ModContentType::Callback ModContentType::*callback) {
    if (callback == nullptr) return;
    for (std::uint64_t index : mod.content_type_indices) {
        // Types registered without this callback, such as the patch type, have a null member and
        // are skipped.
        if (const ModContentType::Callback call = content_types_[index].*callback) call(*this, mod);
    }
}

bool ModContext::is_for_game(const OpenedMod& mod, std::int64_t game) const {
    for (std::uint64_t index : mod.game_indices) {
        if (static_cast<std::int64_t>(index) == game) return true;
    }
    return false;
}

}  // namespace vexo::mods
