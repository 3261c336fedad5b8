// Binding a loaded mod's code: game symbols, imports, event callbacks, hooks, section
// addresses, and the redirects of the game functions it replaces.
#include <fmt/format.h>

#include "mipsweave/native_stub.hpp"
#include "ostrel/errors.hpp"
#include "vexo/hooks.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/function_patches.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/mod_events.hpp"

namespace vexo::mods {

namespace {

// Has the handler shape that make_stub expects and forwards to unmet_dependency_handler, which
// stub calls reach with the packed import and mod indices.
void call_unmet_dependency(std::uint8_t* rdram, MipsContext* ctx, std::uint64_t argument) {
    unmet_dependency_handler(rdram, ctx, argument);
}

}  // namespace

// Splits the argument packed by bind_import: the low 32 bits are the mod index and the high 32
// bits are the import index. It takes mods_mutex through the query functions, so it must not be
// reached while that lock is held. It never returns.
void unmet_dependency_handler(std::uint8_t*, MipsContext*, std::uint64_t argument) {
    const std::size_t mod_index = argument & 0xFFFFFFFF;
    const std::size_t import_index = argument >> 32;
    const std::string display_name = get_mod_display_name(mod_index);
    const auto [dependency_id, function_name] = get_mod_import_info(mod_index, import_index);
    ostrel::show_error(fmt::format("Fatal error in mod \"{}\": Called function \"{}\" in unmet optional dependency \"{}\".\n",
                                   display_name, function_name, dependency_id));
    ostrel::fatal_exit("lib/Corelane/libvexo/src/mods", __LINE__, "unmet_dependency_handler", 1);
}

// "." names the requesting mod itself. Any other id resolves only when that mod is loaded, and
// gives null otherwise.
const OpenedMod* ModContext::loaded_dependency(const OpenedMod& mod, const std::string& dependency) const {
    if (dependency == ".") return &mod;
    const auto loaded = loaded_mod_indices_.find(dependency);
    return loaded == loaded_mod_indices_.end() ? nullptr : &opened_mods_[loaded->second];
}

// The stub object is kept in import_stubs_, so the returned entry stays usable for as long as the
// context keeps it.
MipsFunction ModContext::make_stub(Mipsweave::StubHandler handler, std::uint64_t argument) {
    const auto& stub = import_stubs_.emplace_back(std::make_unique<Mipsweave::NativeStub>(handler, argument));
    return stub->entry;
}

CodeModLoadError ModContext::bind_import(OpenedMod& mod, std::size_t mod_index, const Mipsweave::Import& import,
                                         const std::string& dependency, std::string& error_param,
                                         FunctionHandle& function) {
    // The import index is the element's position, so `import` must be an element of
    // mod.code_context.imports.
    const std::size_t import_index = &import - mod.code_context.imports.data();
    // "*" means the game itself. Plain base exports are used directly, while mod-bound exports go
    // through a stub that passes the calling mod's index as its argument.
    if (dependency == "*") {
        if (const MipsFunction base = overlays::find_base_export(import.name)) {
            function = base;
            return CodeModLoadError::Good;
        }
        if (const overlays::ModBoundFunction bound = overlays::find_mod_bound_export(import.name)) {
            function = make_stub(reinterpret_cast<Mipsweave::StubHandler>(bound), mod_index);
            return std::get<MipsFunction>(function) != nullptr ? CodeModLoadError::Good
                                                               : CodeModLoadError::InternalError;
        }
        error_param = dependency + ":" + import.name;
        return CodeModLoadError::ImportedFunctionNotFound;
    }
    const OpenedMod* exporter = loaded_dependency(mod, dependency);
    if (exporter == nullptr) {
        // A dependency listed in the manifest but not loaded gets a stub that aborts with a
        // message only if the import is actually called. The optional flag is not checked here,
        // unlike in find_callback_event.
        if (!mod.manifest.dependencies_by_id.contains(dependency)) {
            error_param = "Failed to find import dependency while loading code: " + dependency;
            return CodeModLoadError::InternalError;
        }
        // Import 3 of mod 7 is packed as (3 << 32) | 7, which unmet_dependency_handler splits back
        // apart.
        function = make_stub(&call_unmet_dependency, (std::uint64_t{import_index} << 32) | mod_index);
        return std::get<MipsFunction>(function) != nullptr ? CodeModLoadError::Good : CodeModLoadError::InternalError;
    }
    if (!exporter->get_export_function(import.name, function)) {
        error_param = dependency + ":" + import.name;
        return CodeModLoadError::ImportedFunctionNotFound;
    }
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::find_callback_event(const OpenedMod& mod, const std::string& dependency,
                                                 const std::string& event, std::string& error_param,
                                                 std::optional<std::uint64_t>& event_index) const {
    std::uint64_t found = 0;
    if (dependency == "*") {
        // A negative result from find_base_event means the event is unknown.
        const std::int64_t base = overlays::find_base_event(event);
        if (base < 0) {
            error_param = dependency + ":" + event;
            return CodeModLoadError::CallbackEventNotFound;
        }
        event_index = static_cast<std::uint64_t>(base);
        return CodeModLoadError::Good;
    }
    const OpenedMod* owner = loaded_dependency(mod, dependency);
    if (owner == nullptr) {
        const auto declared = mod.manifest.dependencies_by_id.find(dependency);
        // Returns Good with event_index left empty, and the caller takes that as the sign to skip
        // registration.
        if (declared != mod.manifest.dependencies_by_id.end() && mod.manifest.dependencies[declared->second].optional) {
            return CodeModLoadError::Good;  // the callback is dropped
        }
        error_param = "Failed to find callback dependency while loading code: " + dependency;
        return CodeModLoadError::InternalError;
    }
    if (!owner->get_global_event_index(event, found)) {
        error_param = dependency + ":" + event;
        return CodeModLoadError::CallbackEventNotFound;
    }
    event_index = found;
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::redirect_replacement(OpenedMod& mod, const Mipsweave::Replacement& replacement,
                                                  const PatchedFunctionIndex& port_patched,
                                                  std::string& error_param) {
    // The location text is built once and serves the error messages of the three failure cases
    // below.
    const std::string location = location_text(replacement.original_section_rom, replacement.original_vram);
    const MipsFunction target =
        overlays::get_function_in_section_at(replacement.original_section_rom, replacement.original_vram);
    if (target == nullptr) {
        error_param = location;
        return CodeModLoadError::ReplacedFunctionMissing;
    }
    // Bit 0 of the flags lets a replacement take a function that the port's own patches already
    // cover.
    const bool force = (replacement.flags & 1) != 0;
    if (!force && port_patched.contains(target)) {
        error_param = location;
        return CodeModLoadError::ReplacesBasePatchedFunction;
    }
    // Only one mod may replace a given function. A later mod fails and reports the id of the mod
    // that already holds it.
    if (const auto existing = patched_functions_.find(target); existing != patched_functions_.end()) {
        error_param = existing->second.mod_id;
        return CodeModLoadError::ConflictsWithOtherMod;
    }
    const MipsFunction replacement_code = std::get<MipsFunction>(mod.code->get_function_handle(replacement.function_index));
    const SavedEntry saved =
        redirect_function(reinterpret_cast<void*>(target), reinterpret_cast<const void*>(replacement_code));
    if (saved.function == nullptr) {
        error_param = "Failed to redirect function at " + location;
        return CodeModLoadError::InternalError;
    }
    // The saved entry is recorded with the mod id, and that id is what the conflict check above
    // reports.
    patched_functions_.emplace(target, PatchedFunction{saved, mod.manifest.mod_id});
    return CodeModLoadError::Good;
}

CodeModLoadError ModContext::resolve_code_dependencies(OpenedMod& mod, std::size_t mod_index,
                                                       const PatchedFunctionIndex& port_patched,
                                                       std::string& error_param) {
    // Binding runs in a fixed order: reference symbols, imports, callbacks, hooks, section
    // addresses, then redirects. The first error returns at once, and steps already done are not
    // undone here.
    ModCodeHandle& code = *mod.code;
    const Mipsweave::Context& context = mod.code_context;
    std::string reference_error;
    if (const CodeModLoadError result = code.populate_reference_symbols(context, reference_error);
        result != CodeModLoadError::Good) {
        error_param = reference_error;
        return result;
    }
    // Inverts the name-to-index map and drops indices outside the range. An index with no name
    // yields an empty id, which fails both the "*" and "." checks and so goes through the
    // dependency lookup.
    std::vector<std::string> dependency_names(context.dependency_index_by_name.size());
    for (const auto& [name, index] : context.dependency_index_by_name) {
        if (index < dependency_names.size()) dependency_names[index] = name;
    }
    const auto dependency_name = [&](std::size_t index) {
        return index < dependency_names.size() ? dependency_names[index] : std::string();
    };
    for (std::size_t i = 0; i < context.imports.size(); ++i) {
        FunctionHandle function;
        if (const CodeModLoadError result = bind_import(mod, mod_index, context.imports[i],
                                                        dependency_name(context.imports[i].dependency_index),
                                                        error_param, function);
            result != CodeModLoadError::Good) {
            return result;
        }
        // Imports are written by position, matching the import_index that bind_import derives.
        code.set_imported_function(i, function);
    }
    for (const Mipsweave::Callback& callback : context.callbacks) {
        const FunctionHandle function = code.get_function_handle(callback.function_index);
        const Mipsweave::DependencyEvent& event = context.dependency_events[callback.dependency_event_index];
        std::optional<std::uint64_t> event_index;
        if (const CodeModLoadError result = find_callback_event(mod, dependency_name(event.dependency_index),
                                                                event.event_name, error_param, event_index);
            result != CodeModLoadError::Good) {
            return result;
        }
        // Callbacks on an unloaded optional dependency have no event index and are skipped.
        if (event_index) register_event_callback(*event_index, mod_index, function);
    }
    for (const Mipsweave::Hook& hook : context.hooks) {
        // Hook slots are keyed by section ROM, VRAM and flag bit 0, and they must already exist in
        // hooks_, or loading fails.
        const auto slot = hooks_.find({hook.original_section_rom, hook.original_vram, (hook.flags & 1) != 0});
        if (slot == hooks_.end()) {
            error_param = "Failed to register hook";
            return CodeModLoadError::InternalError;
        }
        hooks::add_hook(slot->second, mod_index, std::get<MipsFunction>(code.get_function_handle(hook.function_index)));
    }
    for (std::size_t j = 0; j < mod.placed_section_addresses.size(); ++j) {
        // Placed addresses are narrowed to int32 to match the section address slots of the code
        // handle.
        code.set_local_section_address(j, static_cast<std::int32_t>(mod.placed_section_addresses[j]));
    }
    // Redirects run last, after every import, callback and hook has been bound.
    for (const Mipsweave::Replacement& replacement : context.replacements) {
        if (const CodeModLoadError result = redirect_replacement(mod, replacement, port_patched, error_param);
            result != CodeModLoadError::Good) {
            return result;
        }
    }
    return CodeModLoadError::Good;
}

}  // namespace vexo::mods
