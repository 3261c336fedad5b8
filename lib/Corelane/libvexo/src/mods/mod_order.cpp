// The user's order of the mods: restored from the mod list file after a scan, and
// changed one move at a time.
#include <algorithm>
#include <limits>

#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/mod_list_file.hpp"

namespace vexo::mods {

namespace {
constexpr std::size_t no_position = std::numeric_limits<std::size_t>::max();
}

void ModContext::rebuild_order_positions() {
    mod_order_positions_.assign(opened_mods_.size(), no_position);
    for (std::size_t position = 0; position < mod_order_.size(); ++position) {
        mod_order_positions_[mod_order_[position]] = position;
    }
}

void ModContext::apply_mod_list_config() {
    std::unordered_set<std::string> saved_enabled;
    std::vector<std::string> saved_order;
    std::vector<bool> listed;
    {
        std::lock_guard lock(mod_list_mutex_);
        read_mod_list_config(mod_list_path_, latest_game_mode_, saved_enabled, saved_order);
        const std::size_t count = opened_mods_.size();
        std::vector<std::size_t> keys(count);
        listed.assign(count, false);
        for (std::size_t index = 0; index < count; ++index) keys[index] = index;
        for (std::size_t position = 0; position < saved_order.size(); ++position) {
            const auto index = mod_indices_.find(saved_order[position]);
            if (index == mod_indices_.end()) continue;
            keys[index->second] = count + position;
            listed[index->second] = true;
        }
        mod_order_.resize(count);
        for (std::size_t index = 0; index < count; ++index) mod_order_[index] = index;
        std::stable_sort(mod_order_.begin(), mod_order_.end(),
                         [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        rebuild_order_positions();
    }
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const ModManifest& manifest = opened_mods_[index].manifest;
        if (saved_enabled.contains(manifest.mod_id) || (!listed[index] && manifest.enabled_by_default)) {
            enable_mod(manifest.mod_id, true, false);
        }
    }
}

void ModContext::set_mod_index(const std::string& mod_game_id, const std::string& mod_id, std::size_t index) {
    std::lock_guard lock(mod_list_mutex_);
    const std::int64_t game = game_index(mod_game_id);
    const auto moved = mod_indices_.find(mod_id);
    if (moved == mod_indices_.end()) return;
    const std::size_t mod_index = moved->second;

    mod_order_.erase(std::remove(mod_order_.begin(), mod_order_.end(), mod_index), mod_order_.end());
    auto place = mod_order_.end();
    std::size_t game_entries = 0;
    for (auto entry = mod_order_.begin(); entry != mod_order_.end(); ++entry) {
        if (!mod_game_id.empty() && !is_for_game(opened_mods_[*entry], game)) continue;
        if (game_entries++ == index) {
            place = entry;
            break;
        }
    }
    mod_order_.insert(place, mod_index);
    rebuild_order_positions();

    for (std::uint64_t content : opened_mods_[mod_index].content_type_indices) {
        if (const ModContentType::ReorderCallback call = content_types_[content].on_reordered) call(*this);
    }
    post(ModConfigQueueSave{});
}

std::uint64_t ModContext::get_mod_order_index(const std::string& mod_id) const {
    const auto index = mod_indices_.find(mod_id);
    if (index == mod_indices_.end()) return no_position;
    return get_mod_order_position(index->second);
}

std::uint64_t ModContext::get_mod_order_position(std::size_t mod_index) const {
    return mod_index < mod_order_positions_.size() ? mod_order_positions_[mod_index] : no_position;
}

}  // namespace vexo::mods
