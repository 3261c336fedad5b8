// Loading the enabled mods of a game at its start, and undoing a load that failed.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "vexo/games.hpp"
#include "vexo/hooks.hpp"
#include "vexo/mods/bps_patch.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rom.hpp"

namespace vexo::mods {

namespace {

// A patched image must still hold the game's boot copy (1 MiB from offset 0x1000).
constexpr std::uint64_t boot_copy_end = 0x1000 + 0x100000;

// Wraps a code-loading failure as a CodeLoadFailed entry, shaped as "text:param" when a parameter
// is given.
ModLoadErrorEntry code_error(const std::string& mod_id, CodeModLoadError code, const std::string& error_param) {
    const std::string text = error_to_string(code);
    return {mod_id, ModLoadError::CodeLoadFailed, error_param.empty() ? text : text + ":" + error_param};
}

std::string version_text(const Version& version) {
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

bool older_than(const Version& have, const Version& need) {
    if (have.major != need.major) return have.major < need.major;
    if (have.minor != need.minor) return have.minor < need.minor;
    return have.patch < need.patch;
}

}  // namespace

// Runs in stages: select and load each enabled or auto-enabled mod for this game, apply at most
// one ROM patch, check dependencies, read code into rdram back to back from load_address, create
// code handles, resolve code dependencies, then regenerate hooked functions. Callbacks and hooks
// are sorted last. When a stage reports errors, everything is unloaded and that stage's errors are
// returned. loaded_game_index_ is set only when every stage succeeds.
std::vector<ModLoadErrorEntry> ModContext::load_mods(const GameRegistration& game, const std::string& game_mode,
                                                     std::uint8_t* rdram, std::uint32_t load_address,
                                                     std::uint32_t& used_bytes) {
    used_bytes = 0;
    const std::int64_t game_number = game_index(game.mod_game_id);
    // An unknown game yields a single InvalidGame entry keyed by the game's id.
    if (game_number < 0) return {{game.mod_game_id, ModLoadError::InvalidGame, ""}};
    // A repeated call while mods are loaded returns no errors and changes nothing.
    if (mods_loaded() || !patched_functions_.empty()) {
        std::printf("Mods already loaded!\n");
        std::fflush(stdout);
        return {};
    }
    // Mod events are numbered after the base events.
    num_events_ = overlays::base_event_count();
    loaded_code_mods_.clear();
    // Only flag value 1 selects the transformed image. With no transform function, `transformed`
    // stays empty.
    const bool transformed_image = game.rom_transform_flag == 1;
    std::vector<std::uint8_t> transformed;
    if (transformed_image && game.rom_transform != nullptr) transformed = game.rom_transform(get_rom());
    const PatchedFunctionIndex port_patched = overlays::build_function_index();
    const Mipsweave::SectionsByRom& section_rom_map = overlays::get_section_rom_map();

    std::vector<ModLoadErrorEntry> errors;
    std::vector<std::size_t> selected;
    for (std::size_t index = 0; index < opened_mods_.size(); ++index) {
        OpenedMod& mod = opened_mods_[index];
        const std::string& id = mod.manifest.mod_id;
        // A mod qualifies if it is user-enabled or auto-enabled. A custom game mode mod qualifies
        // only when its id equals the requested mode.
        if (!is_for_game(mod, game_number) || !(enabled_mods_.contains(id) || auto_enabled_mods_.contains(id))) {
            continue;
        }
        if (mod.manifest.custom_gamemode && id != game_mode) continue;
        selected.push_back(index);
        // If two opened mods share an id, try_emplace keeps the first index.
        loaded_mod_indices_.try_emplace(id, index);
        std::printf("Loading mod %s\n", id.c_str());
        std::string details;
        const ModLoadError result = load_mod(mod, details);
        if (result != ModLoadError::Good) errors.push_back({id, result, details});
    }
    std::fflush(stdout);
    // Unloads everything and returns the errors collected so far.
    const auto fail = [&] {
        unload_mods();
        return errors;
    };
    // The ROM patch is tried only if every mod loaded. rom_image is taken after it, so a
    // non-transformed load sees the patched image.
    if (!errors.empty() || !apply_rom_patch(selected, errors)) return fail();
    // Taken after the patch: a patched image replaces the loaded one.
    const std::span<const std::uint8_t> rom_image =
        transformed_image ? std::span<const std::uint8_t>(transformed) : get_rom();

    for (std::size_t index : selected) {
        DependencyErrors found;
        // Dependencies are checked only after every selected mod is in loaded_mod_indices_, so the
        // order of opened mods does not matter.
        check_mod_dependencies(opened_mods_[index], found);
        for (auto& [error, details] : found) errors.push_back({opened_mods_[index].manifest.mod_id, error, details});
    }
    if (!errors.empty()) return fail();

    std::vector<std::uint32_t> base_event_indices(opened_mods_.size(), 0);
    for (std::size_t index : loaded_code_mods_) {
        OpenedMod& mod = opened_mods_[index];
        // This mod's events start at the event count reached before its code is read.
        const auto base_event_index = static_cast<std::uint32_t>(num_events_);
        std::uint32_t size = 0;
        std::string error_param;
        const CodeModLoadError result =
            read_mod_code(rdram, section_rom_map, mod, load_address, !rom_image.empty(), size, error_param);
        if (result != CodeModLoadError::Good) {
            errors.push_back(code_error(mod.manifest.mod_id, result, error_param));
            // A failed mod takes no space, and the remaining mods are still read so every error
            // gets reported.
            continue;
        }
        used_bytes += size;
        // Code is packed consecutively. For example, load_address 0x1000 with size 0x200 puts the
        // next mod at 0x1200 and adds 0x200 to used_bytes.
        load_address += size;
        base_event_indices[index] = base_event_index;
    }
    if (!errors.empty()) return fail();

    // Sized only after all code is read, so the final event and hook counts are known.
    resize_event_callbacks(num_events_);
    hooks::resize_hook_slots(hooks_.size());
    handled_hook_slots_.assign(hooks_.size(), false);
    for (std::size_t index : loaded_code_mods_) {
        std::string error_param;
        const CodeModLoadError result = create_code_handle(opened_mods_[index], base_event_indices[index], error_param);
        if (result != CodeModLoadError::Good) errors.push_back(code_error(opened_mods_[index].manifest.mod_id, result, error_param));
    }
    if (!errors.empty()) return fail();
    for (std::size_t index : loaded_code_mods_) {
        std::string error_param;
        const CodeModLoadError result = resolve_code_dependencies(opened_mods_[index], index, port_patched, error_param);
        if (result != CodeModLoadError::Good) errors.push_back(code_error(opened_mods_[index].manifest.mod_id, result, error_param));
    }
    if (!errors.empty()) return fail();

    std::vector<HookedFunction> hooked;
    for (const auto& [definition, slot] : hooks_) {
        hooks::set_hook_slot_flag(slot, definition.at_return);
        // Only hooks whose slot is not marked handled need regenerated functions.
        if (!handled_hook_slots_[slot]) hooked.push_back({definition.section_rom, definition.vram, definition.at_return, slot});
    }
    if (!hooked.empty()) {
        // Sorted by section ROM, then by vram.
        std::sort(hooked.begin(), hooked.end(), [](const HookedFunction& a, const HookedFunction& b) {
            return a.section_rom != b.section_rom ? a.section_rom < b.section_rom : a.vram < b.vram;
        });
        errors = regenerate_patched_functions(hooked, section_rom_map, port_patched, rom_image);
        if (!errors.empty()) return fail();
    }
    // Callbacks and hooks are put in mod order once everything has loaded.
    sort_event_callbacks(*this);
    hooks::sort_hooks(*this);
    loaded_game_index_ = game_number;
    return errors;
}

// Among the selected mods, at most one may carry ROM patch content. Each further one gets a
// RomPatchConflict entry naming the first. The patch file must exist, apply cleanly and leave at
// least boot_copy_end (0x101000) bytes; otherwise RomPatchInvalid is reported and the ROM stays
// unchanged.
bool ModContext::apply_rom_patch(const std::vector<std::size_t>& selected, std::vector<ModLoadErrorEntry>& errors) {
    const OpenedMod* patch_mod = nullptr;
    for (std::size_t index : selected) {
        const OpenedMod& mod = opened_mods_[index];
        const auto& kinds = mod.content_type_indices;
        if (std::find(kinds.begin(), kinds.end(), rom_patch_content_type_) == kinds.end()) continue;
        if (patch_mod == nullptr) {
            patch_mod = &mod;
        } else {
            errors.push_back({mod.manifest.mod_id, ModLoadError::RomPatchConflict,
                              "conflicts with " + patch_mod->manifest.display_name});
        }
    }
    if (!errors.empty()) return false;
    if (patch_mod == nullptr) return true;
    const std::string& id = patch_mod->manifest.mod_id;
    bool found = false;
    const std::vector<std::uint8_t> patch = patch_mod->manifest.file_handle->read_file("patch.bps", found);
    if (!found) {
        errors.push_back({id, ModLoadError::RomPatchInvalid, "Internal error"});
        return false;
    }
    std::vector<std::uint8_t> patched;
    if (apply_bps_patch(get_rom(), patch, patched) != BpsResult::Applied || patched.size() < boot_copy_end) {
        errors.push_back({id, ModLoadError::RomPatchInvalid, ""});
        return false;
    }
    // The ROM is replaced only once the patch has fully succeeded.
    set_rom_contents(std::move(patched));
    return true;
}

// A mod with dependencies, and each required dependency found loaded, lose toggle_while_running,
// so enable_mod refuses to toggle them during play. An outdated dependency gives a message such
// as: requires mod "x" 1.2.0, got 1.1.5.
void ModContext::check_mod_dependencies(OpenedMod& mod, DependencyErrors& errors) {
    errors.clear();
    if (!mod.manifest.dependencies.empty()) mod.toggle_while_running = false;
    for (const Dependency& dependency : mod.manifest.dependencies) {
        if (dependency.optional) continue;
        const auto loaded = loaded_mod_indices_.find(dependency.mod_id);
        if (loaded == loaded_mod_indices_.end()) {
            errors.emplace_back(ModLoadError::MissingDependency, dependency.mod_id);
            continue;
        }
        OpenedMod& found = opened_mods_[loaded->second];
        if (older_than(found.manifest.version, dependency.version)) {
            errors.emplace_back(ModLoadError::WrongDependencyVersion,
                                "requires mod \"" + dependency.mod_id + "\" " + version_text(dependency.version) +
                                    ", got " + version_text(found.manifest.version));
        }
        // Set even when the version check failed.
        found.toggle_while_running = false;
    }
}

// Runs in two passes. Hooks in game functions are compiled into regenerated_code_[0] from
// code_image. Hooks that land in port patch functions are then mapped to patch-section addresses
// and compiled into regenerated_code_[1] from the patch data. Each slot's old redirects are
// restored before that slot is replaced.
std::vector<ModLoadErrorEntry> ModContext::regenerate_patched_functions(std::span<const HookedFunction> hooked,
                                                                        const Mipsweave::SectionsByRom& section_rom_map,
                                                                        const PatchedFunctionIndex& port_patched,
                                                                        std::span<const std::uint8_t> code_image) {
    std::vector<ModLoadErrorEntry> errors;
    const ModLoadErrorEntry internal_error{"", ModLoadError::CodeLoadFailed,
                                           error_to_string(CodeModLoadError::InternalError)};
    RegenerationSet game_set;
    collect_game_function_patches(errors, hooked, section_rom_map, port_patched, game_set);
    if (!errors.empty()) return errors;
    if (!game_set.entries.empty()) {
        restore_redirects(regenerated_code_[0].redirects);
        regenerated_code_[0] = compile_base_function_patches(game_set, code_image);
        // Internal failures carry an empty mod id.
        if (regenerated_code_[0].handle == nullptr) return {internal_error};
    }
    if (game_set.patch_function_hooks.empty()) return errors;
    std::vector<HookedFunction> patch_hooked;
    for (const PatchFunctionHook& hook : game_set.patch_function_hooks) {
        const FunctionRecord* function = overlays::get_patch_function(hook.patch_section, hook.function_index);
        if (function == nullptr) return {internal_error};
        // Address is the section's vram plus the function's offset.
        patch_hooked.push_back({static_cast<std::uint32_t>(overlays::get_patch_section_rom(hook.patch_section)),
                                static_cast<std::uint32_t>(overlays::get_patch_section_vram(hook.patch_section)) +
                                    function->offset,
                                hook.at_return, hook.slot});
    }
    std::sort(patch_hooked.begin(), patch_hooked.end(), [](const HookedFunction& a, const HookedFunction& b) {
        return a.section_rom != b.section_rom ? a.section_rom < b.section_rom : a.vram < b.vram;
    });
    const std::unordered_map<std::uint32_t, std::uint16_t> patch_sections = overlays::get_patch_section_map();
    RegenerationSet patch_set;
    collect_patch_function_patches(errors, patch_hooked, patch_sections, patch_set);
    if (!errors.empty()) return errors;
    restore_redirects(regenerated_code_[1].redirects);
    regenerated_code_[1] = compile_base_function_patches(patch_set, overlays::get_patch_data());
    if (regenerated_code_[1].handle == nullptr) {
        // The first pass's redirects lead into code about to be released.
        restore_redirects(regenerated_code_[0].redirects);
        // Releases the first pass so no redirect is left pointing into it.
        regenerated_code_[0] = {};
        return {internal_error};
    }
    return errors;
}

// Restores the original functions, clears all per-load state, and resets the event count to base
// and loaded_game_index_ to -1. Redirects of regenerated code are undone by restore_all_redirects,
// not here.
void ModContext::unload_mods() {
    for (auto& [function, patched] : patched_functions_) restore_function(patched.original);
    patched_functions_.clear();
    loaded_mod_indices_.clear();
    loaded_code_mods_.clear();
    hooks_.clear();
    handled_hook_slots_.clear();
    import_stubs_.clear();
    clear_event_callbacks();
    hooks::clear_hooks();
    num_events_ = overlays::base_event_count();
    loaded_game_index_ = -1;
}

// Undoes both kinds of redirect: per-function patches, and those of both regenerated code slots.
void ModContext::restore_all_redirects() {
    for (auto& [function, patched] : patched_functions_) restore_function(patched.original);
    patched_functions_.clear();
    for (RegeneratedCode& code : regenerated_code_) restore_redirects(code.redirects);
}

}  // namespace vexo::mods
