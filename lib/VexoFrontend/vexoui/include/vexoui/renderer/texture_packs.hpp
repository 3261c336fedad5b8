#pragma once
// Which mods' texture packs the renderer's texture cache uses, and in which order. Any thread
// queues requests; the Gfx thread applies them between graphics tasks, so the cache is only
// reconfigured between frames.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "lumora/textures/replacement_map.hpp"

namespace vexo::config {
struct Option;
}

namespace vexoui::renderer {

// The mod configuration option that switches a mod's own pack on and off, when declared.
inline constexpr std::string_view texture_pack_option_id = "_vexo_texture_pack_enabled";

void secondary_enable_texture_pack(const std::string& mod_id);
void secondary_disable_texture_pack(const std::string& mod_id);
// Whether the option is the pack switch in a usable form (a Bool, or an Enum of exactly two
// values); with `report_errors`, a wrong form is shown in the error box.
bool check_texture_pack_option(const vexo::config::Option& option, bool report_errors);

// The texture cache as the pack choice sees it.
class ReplacementTarget {
public:
    virtual ~ReplacementTarget() = default;
    // Replaces the loaded packs with these, searched last to first.
    virtual void load(const std::vector<Lumora::ReplacementDirectory>& directories) = 0;
    virtual void clear() = 0;
};

// Kept by the render context, touched on the Gfx thread only.
struct TexturePackSets {
    std::unordered_set<std::string> enabled;
    std::unordered_set<std::string> secondary_disabled;
};

// Takes every queued request; when there was any, hands the target the packs of the enabled
// mods whose switch is not off, the mod latest in the load order first. False when nothing
// was queued (the target is left alone).
bool apply_texture_pack_actions(TexturePackSets& sets, ReplacementTarget& target);

}  // namespace vexoui::renderer
