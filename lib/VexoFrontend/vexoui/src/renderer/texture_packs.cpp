/*
 * Turns mod enabling, disabling and option changes into texture pack changes without touching
 * renderer state on the calling thread. Each call pushes an action onto a concurrent queue.
 * apply_texture_pack_actions later drains that queue into two sets, enabled mods and mods whose
 * pack switch is off. It then reloads the replacement target from the packs that are enabled and
 * not switched off, in load order. A mod may carry a special config option, a bool or a two-value
 * enum, that acts as that switch.
 */
#include "vexoui/renderer/texture_packs.hpp"

#include <algorithm>
#include <cstdint>
#include <variant>

#include <concurrentqueue/concurrentqueue.h>

#include "vexo/config/option.hpp"
#include "vexo/config/schema.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/opened_mod.hpp"
#include "vexoui/error_box.hpp"
#include "vexoui/renderer/render_context.hpp"

namespace vexoui::renderer {

namespace {

struct TexturePackEnableAction {
    std::string mod_id;
};
struct TexturePackDisableAction {
    std::string mod_id;
};
struct TexturePackSecondaryEnableAction {
    std::string mod_id;
};
struct TexturePackSecondaryDisableAction {
    std::string mod_id;
};
struct TexturePackUpdateAction {};

using TexturePackAction = std::variant<TexturePackEnableAction, TexturePackDisableAction,
                                       TexturePackSecondaryEnableAction, TexturePackSecondaryDisableAction,
                                       TexturePackUpdateAction>;

constexpr std::size_t initial_action_capacity = 1024;

// Multi-producer queue: the enqueue functions may run on any thread, and only
// apply_texture_pack_actions takes actions out.
moodycamel::ConcurrentQueue<TexturePackAction> action_queue(initial_action_capacity);

std::string option_form_message(std::string_view problem) {
    return "Mod has the special config option id for enabling an HD texture pack (\"" +
           std::string(texture_pack_option_id) + "\"), but the config option " + std::string(problem);
}

bool is_two_value_enum(const vexo::config::Option& option) {
    const auto* data = std::get_if<vexo::config::EnumOptionData>(&option.data);
    return data != nullptr && data->enum_values.size() == 2;
}

// Applies one action to the sets. A secondary enable removes the mod from secondary_disabled, so a
// mod never switched off is never in that set. The update action changes no set but still makes
// the apply pass rebuild.
struct ActionApplier {
    TexturePackSets& sets;
    void operator()(const TexturePackEnableAction& action) { sets.enabled.insert(action.mod_id); }
    void operator()(const TexturePackDisableAction& action) { sets.enabled.erase(action.mod_id); }
    void operator()(const TexturePackSecondaryEnableAction& action) { sets.secondary_disabled.erase(action.mod_id); }
    void operator()(const TexturePackSecondaryDisableAction& action) { sets.secondary_disabled.insert(action.mod_id); }
    void operator()(const TexturePackUpdateAction&) {}
};

}  // namespace

void enable_texture_pack(vexo::mods::ModContext& context, vexo::mods::OpenedMod& mod) {
    const std::string& mod_id = mod.manifest.mod_id;
    // The enable is queued before the switch is read, so the switch action queued below is applied
    // after it.
    action_queue.enqueue(TexturePackEnableAction{mod_id});

    const vexo::config::Schema& schema = context.get_mod_config_schema(mod_id);
    const auto found = schema.option_index.find(std::string(texture_pack_option_id));
    // With no switch option, or an index past the option list, the pack follows enabling alone.
    if (found == schema.option_index.end() || found->second >= schema.options.size()) return;
    const vexo::config::Option& option = schema.options[found->second];

    const vexo::config::Value value = context.get_mod_config_value_by_id(mod_id, option.id);
    bool switched_on = false;
    if (option.type == vexo::config::OptionType::Bool) {
        switched_on = value.if_bool() != nullptr && *value.if_bool();
    } else if (option.type == vexo::config::OptionType::Enum && is_two_value_enum(option)) {
        // The enum value is its index: index 1 switches the pack on and index 0 switches it off.
        switched_on = value.if_u32() != nullptr && *value.if_u32() != 0;
    } else {
        // A switch of another form is no switch: the pack follows enabling alone.
        return;
    }
    if (switched_on) {
        secondary_enable_texture_pack(mod_id);
    } else {
        secondary_disable_texture_pack(mod_id);
    }
}

void disable_texture_pack(vexo::mods::OpenedMod& mod) { action_queue.enqueue(TexturePackDisableAction{mod.manifest.mod_id}); }

void trigger_texture_pack_update() { action_queue.enqueue(TexturePackUpdateAction{}); }

void secondary_enable_texture_pack(const std::string& mod_id) {
    action_queue.enqueue(TexturePackSecondaryEnableAction{mod_id});
}

void secondary_disable_texture_pack(const std::string& mod_id) {
    action_queue.enqueue(TexturePackSecondaryDisableAction{mod_id});
}

// Returns true only for the special id with a bool type or an enum of exactly two values. Any
// other option id returns false with no error, so callers can pass every option through it.
bool check_texture_pack_option(const vexo::config::Option& option, bool report_errors) {
    if (option.id != texture_pack_option_id) return false;
    switch (option.type) {
        case vexo::config::OptionType::Bool:
            return true;
        case vexo::config::OptionType::Enum:
            if (is_two_value_enum(option)) return true;
            if (report_errors) show_error_box(option_form_message("doesn't have exactly 2 values."));
            return false;
        default:
            if (report_errors) show_error_box(option_form_message("is not an enum."));
            return false;
    }
}

bool apply_texture_pack_actions(TexturePackSets& sets, ReplacementTarget& target) {
    bool changed = false;
    TexturePackAction action;
    // Every dequeued action, the empty update included, marks the sets as changed.
    while (action_queue.try_dequeue(action)) {
        changed = true;
        std::visit(ActionApplier{sets}, action);
    }
    // With nothing queued the target is left alone, so calling this every frame costs one empty
    // dequeue.
    if (!changed) return false;

    struct Pack {
        std::string mod_id;
        std::uint64_t order;
    };
    std::vector<Pack> packs;
    for (const std::string& mod_id : sets.enabled) {
        // Switched-off packs stay in enabled, so switching one back on needs no new enable action.
        if (!sets.secondary_disabled.contains(mod_id)) packs.push_back({mod_id, vexo::mods::get_mod_order_index(mod_id)});
    }
    // The cache searches its packs last to first, so the mod nearest the start of the load
    // order goes last and wins where two packs replace the same texture.
    std::sort(packs.begin(), packs.end(), [](const Pack& a, const Pack& b) { return a.order > b.order; });

    // With no pack left, the target is cleared rather than loaded with an empty list.
    if (packs.empty()) {
        target.clear();
        return true;
    }
    std::vector<Lumora::ReplacementDirectory> directories;
    directories.reserve(packs.size());
    // Example: A at order 0 and B at order 2 sort to B then A, so A's directory is loaded last.
    for (const Pack& pack : packs) directories.push_back({vexo::mods::get_mod_path_by_id(pack.mod_id), std::string()});
    target.load(directories);
    return true;
}

}  // namespace vexoui::renderer
