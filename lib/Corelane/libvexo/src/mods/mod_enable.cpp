// Enabling and disabling mods: the user's set and the set its required dependencies pull in.
#include "vexo/mods/mod_context.hpp"

namespace vexo::mods {

// Depth-first walk over the required dependencies of mod_id, using an explicit stack. Each
// dependency not yet in `active` is inserted and pushed, so its own requirements are walked as
// well. Ids already in `active` are skipped, which stops cycles and repeats. mod_id itself is
// never inserted. When on_added is non-null, each newly added dependency that has an opened mod
// gets that callback on its content types.
void ModContext::walk_required_dependencies(const std::string& mod_id, std::unordered_set<std::string>& active,
                                            ModContentType::Callback ModContentType::*on_added) {
    std::vector<std::string> stack = {mod_id};
    while (!stack.empty()) {
        const std::string current = std::move(stack.back());
        stack.pop_back();
        const auto index = mod_indices_.find(current);
        // An id with no opened mod has no manifest to follow. It can still be in `active`, because
        // a parent inserts it before this lookup.
        if (index == mod_indices_.end()) continue;
        for (const Dependency& dependency : opened_mods_[index->second].manifest.dependencies) {
            if (dependency.optional || active.contains(dependency.mod_id)) continue;
            // Incompatible dependencies are neither added nor walked, so nothing they require is
            // pulled in through them.
            if (is_mod_incompatible(dependency.mod_id, dependency.version)) continue;
            active.insert(dependency.mod_id);
            stack.push_back(dependency.mod_id);
            const auto dependency_index = mod_indices_.find(dependency.mod_id);
            if (on_added != nullptr && dependency_index != mod_indices_.end()) {
                tell_content_types(opened_mods_[dependency_index->second], on_added);
            }
        }
    }
}

// While mods are loaded, only mods that allow toggling during play and belong to the loaded game
// can change. Content-type callbacks fire only then, because `tell` turns them into nullptr
// otherwise. Enabling an enabled id or disabling a disabled one changes nothing, but still queues
// a save when `save` is set.
void ModContext::enable_mod(const std::string& mod_id, bool enabled, bool save) {
    std::lock_guard lock(mod_list_mutex_);
    const auto index = mod_indices_.find(mod_id);
    if (index == mod_indices_.end()) return;
    OpenedMod& mod = opened_mods_[index->second];
    const bool game_running = mods_loaded();
    if (game_running && (!mod.toggle_while_running || !is_for_game(mod, loaded_game_index_))) return;
    if (is_mod_incompatible(mod.manifest.mod_id, mod.manifest.version)) return;

    const auto tell = [game_running](ModContentType::Callback ModContentType::*callback) {
        return game_running ? callback : nullptr;
    };
    if (enabled) {
        if (enabled_mods_.insert(mod_id).second) {
            tell_content_types(mod, tell(&ModContentType::on_enabled));
            walk_required_dependencies(mod_id, auto_enabled_mods_, tell(&ModContentType::on_enabled));
        }
    } else if (enabled_mods_.erase(mod_id) != 0) {
        tell_content_types(mod, tell(&ModContentType::on_disabled));
        // The auto-enabled set is rebuilt from the remaining user-enabled mods rather than
        // subtracted, since one dependency can serve several mods. For example, if A and B both
        // require C, disabling A leaves C in still_needed through B.
        std::unordered_set<std::string> still_needed;
        for (const std::string& id : enabled_mods_) walk_required_dependencies(id, still_needed, nullptr);
        if (game_running) {
            // Only auto-enabled mods that no remaining mod requires are told they are disabled.
            // The others keep running.
            for (const std::string& id : auto_enabled_mods_) {
                const auto dropped = mod_indices_.find(id);
                if (still_needed.contains(id) || dropped == mod_indices_.end()) continue;
                tell_content_types(opened_mods_[dropped->second], &ModContentType::on_disabled);
            }
        }
        auto_enabled_mods_ = std::move(still_needed);
    }
    if (save) post(ModConfigQueueSave{});
}

bool ModContext::is_mod_enabled(const std::string& mod_id) const { return enabled_mods_.contains(mod_id); }

bool ModContext::is_mod_auto_enabled(const std::string& mod_id) const { return auto_enabled_mods_.contains(mod_id); }

}  // namespace vexo::mods
