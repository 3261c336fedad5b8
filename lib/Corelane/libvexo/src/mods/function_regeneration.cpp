// Regenerating hooked game functions: collecting them per section with their
// relocations, building a Context from their MIPS words, translating it with hook calls
// and redirecting the game functions' entries to the new code.
#include <cstring>

#include <fmt/format.h>

#include "vexo/mods/function_patches.hpp"
#include "vexo/mods/mod_events.hpp"

namespace vexo::mods {

namespace {

// Lets collect walk game sections and patch sections with the same code: vram lookup, relocation
// table and function lookup by section-relative offset.
struct SectionAccess {
    std::uint32_t (*vram)(std::uint16_t index);
    overlays::Relocations (*relocations)(std::uint16_t index);
    bool (*find_function)(std::uint16_t index, std::uint32_t offset, FunctionRecord& out);
};

std::uint32_t game_section_vram(std::uint16_t index) { return overlays::get_section_vram(index); }
std::uint32_t patch_section_vram(std::uint16_t index) {
    return static_cast<std::uint32_t>(overlays::get_patch_section_vram(index));
}

// Adds an entry of kind CodeLoadFailed whose text joins the error name and the hook's location.
void fail(std::vector<ModLoadErrorEntry>& errors, CodeModLoadError code, const HookedFunction& hook) {
    errors.push_back({"", ModLoadError::CodeLoadFailed,
                      error_to_string(code) + ":" + location_text(hook.section_rom, hook.vram)});
}

// Attaches the hook's slot to the most recently added function, so set.functions must be
// non-empty; at_return picks the return map over the entry map.
void add_hook_slot(RegenerationSet& set, const HookedFunction& hook) {
    (hook.at_return ? set.return_hooks : set.entry_hooks)[set.functions.size() - 1] = hook.slot;
}

// One walk over a sorted hooked list; `patched_index` is null for patch sections.
void collect(std::vector<ModLoadErrorEntry>& errors, std::span<const HookedFunction> hooked,
             const std::unordered_map<std::uint32_t, std::uint16_t>& section_map, const SectionAccess& access,
             const PatchedFunctionIndex* patched_index, RegenerationSet& set) {
    // Walk state: the current section and its relocation cursor, and the last function seen, so
    // repeated hooks on one function are merged.
    bool have_section = false;
    std::uint16_t section = 0;
    std::uint32_t section_vram = 0;
    std::uint32_t section_rom = 0;
    std::span<const SectionRelocation> relocs;
    std::size_t reloc_cursor = 0;
    bool have_function = false;
    std::uint32_t last_vram = 0;
    const overlays::FunctionPosition* last_port_patch = nullptr;
    for (const HookedFunction& hook : hooked) {
        // A new section is looked up once when section_rom changes; this relies on hooks of one
        // section being adjacent in the sorted list.
        if (!have_section || hook.section_rom != section_rom) {
            const auto found = section_map.find(hook.section_rom);
            // The first unknown section or function ends the whole walk; entries already added to
            // `set` are kept.
            if (found == section_map.end()) return fail(errors, CodeModLoadError::HookedFunctionMissing, hook);
            have_section = true;
            section = found->second;
            section_rom = hook.section_rom;
            section_vram = access.vram(section);
            const overlays::Relocations table = access.relocations(section);
            relocs = {static_cast<const SectionRelocation*>(table.relocations), table.count};
            // Records where this section's functions and relocations begin in the flat vectors,
            // which build_patch_context uses to split them back up. Only game sections with at
            // least one relocation are marked relocatable.
            set.sections.push_back({hook.section_rom, section_vram, section, set.functions.size(), set.relocs.size(),
                                    patched_index != nullptr && !relocs.empty()});
            reloc_cursor = 0;
            have_function = false;
        }
        // A second hook on the same function is not collected again: it goes to the same patch
        // function as the first, or adds a slot to the function already added.
        if (have_function && hook.vram == last_vram) {
            if (last_port_patch != nullptr) {
                set.patch_function_hooks.push_back({static_cast<std::uint16_t>(last_port_patch->patch_section),
                                                    last_port_patch->position, hook.section_rom, hook.vram,
                                                    hook.at_return, hook.slot});
            } else {
                add_hook_slot(set, hook);
            }
            continue;
        }
        FunctionRecord record{};
        if (!access.find_function(section, hook.vram - section_vram, record)) {
            return fail(errors, CodeModLoadError::HookedFunctionMissing, hook);
        }
        // A function of size zero has no code to regenerate.
        if (record.rom_size == 0) return fail(errors, CodeModLoadError::FunctionNotHookable, hook);
        have_function = true;
        last_vram = hook.vram;
        last_port_patch = nullptr;
        // A game function already replaced by a patch function is hooked at the patch's position
        // instead of being regenerated here.
        if (patched_index != nullptr) {
            if (const auto port = patched_index->find(record.function); port != patched_index->end()) {
                last_port_patch = &port->second;
                set.patch_function_hooks.push_back({static_cast<std::uint16_t>(port->second.patch_section),
                                                    port->second.position, hook.section_rom, hook.vram,
                                                    hook.at_return, hook.slot});
                continue;
            }
        }
        // Function and entry vectors grow together, so index k in one matches index k in the
        // other.
        const std::uint32_t offset = hook.vram - section_vram;
        set.functions.push_back({offset, record.rom_size});
        set.entries.push_back(record.function);
        while (reloc_cursor < relocs.size() && relocs[reloc_cursor].offset < offset) ++reloc_cursor;
        // Copies the relocations inside the function. For offset 0x100 and size 0x40, offsets
        // 0x100 through 0x13F are taken. The end is computed in 64 bits so offset plus size cannot
        // wrap.
        for (std::size_t r = reloc_cursor; r < relocs.size() && relocs[r].offset < std::uint64_t{offset} + record.rom_size;
             ++r) {
            set.relocs.push_back({relocs[r].offset, relocs[r].target_section, relocs[r].target_offset, relocs[r].type});
        }
        add_hook_slot(set, hook);
    }
}

}  // namespace

std::string location_text(std::uint32_t section_rom, std::uint32_t vram) {
    // For example, section_rom 0x1a20 and vram 0x80245000 give "section: 0x1a20 func: 0x80245000".
    return fmt::format("section: 0x{:x} func: 0x{:08x}", section_rom, vram);
}

void collect_game_function_patches(std::vector<ModLoadErrorEntry>& errors, std::span<const HookedFunction> hooked,
                                   const std::unordered_map<std::uint32_t, std::uint16_t>& section_rom_map,
                                   const PatchedFunctionIndex& patched_index, RegenerationSet& set) {
    collect(errors, hooked, section_rom_map,
            {&game_section_vram, &overlays::get_section_relocations, &overlays::find_section_function},
            &patched_index, set);
}

void collect_patch_function_patches(std::vector<ModLoadErrorEntry>& errors, std::span<const HookedFunction> hooked,
                                    const std::unordered_map<std::uint32_t, std::uint16_t>& patch_section_map,
                                    RegenerationSet& set) {
    collect(errors, hooked, patch_section_map,
            {&patch_section_vram, &overlays::get_patch_section_relocations, &overlays::find_patch_section_function},
            nullptr, set);
}

// Rebuilds a translator Context from the flat set: each section's functions and relocations run
// from its own first index up to the next section's first index, or to the end of the vectors for
// the last section.
Mipsweave::Context build_patch_context(const RegenerationSet& set, std::span<const std::uint8_t> code_image) {
    Mipsweave::Context context;
    context.code_image.assign(code_image.begin(), code_image.end());
    context.sections.resize(set.sections.size());
    context.functions.resize(set.functions.size());
    for (std::size_t n = 0; n < set.sections.size(); ++n) {
        const RegenerationSection& from = set.sections[n];
        const std::size_t function_end = n + 1 < set.sections.size() ? set.sections[n + 1].first_function
                                                                      : set.functions.size();
        const std::size_t reloc_end = n + 1 < set.sections.size() ? set.sections[n + 1].first_reloc : set.relocs.size();
        Mipsweave::Section& section = context.sections[n];
        section.rom_offset = from.rom;
        section.vram = from.vram;
        section.name = "patch_section_" + std::to_string(n);
        section.relocatable = from.relocatable;
        for (std::size_t k = from.first_function; k < function_end; ++k) {
            Mipsweave::Function& function = context.functions[k];
            // Addresses are the section base plus the function's offset. With rom 0x1000, offset
            // 0x20 and size 0x40, the words come from image bytes 0x1020 through 0x105F, which is
            // 16 words.
            function.vram = from.vram + set.functions[k].offset;
            function.rom_offset = from.rom + set.functions[k].offset;
            function.name = "patch_function_" + std::to_string(k);
            function.section_index = static_cast<std::uint16_t>(n);
            const std::uint64_t end = std::uint64_t{function.rom_offset} + set.functions[k].size;
            // A function that does not fit wholly in the image keeps an empty word list;
            // compile_base_function_patches checks for this.
            if (end <= code_image.size()) {
                function.words.resize(set.functions[k].size / 4);
                std::memcpy(function.words.data(), code_image.data() + function.rom_offset, 4 * function.words.size());
            }
            context.function_indices_by_vram[function.vram].push_back(k);
        }
        for (std::size_t r = from.first_reloc; r < reloc_end; ++r) {
            const RegenerationReloc& reloc = set.relocs[r];
            // Only the low 16 bits of the target section and the low 8 bits of the type are kept.
            const auto target_section = static_cast<std::uint16_t>(reloc.target_section & 0xFFFF);
            section.relocs.push_back({.address = from.vram + reloc.offset,
                                      .target_offset = reloc.target_offset,
                                      .symbol_index = target_section == Mipsweave::section_index_event
                                                          ? reloc.target_offset
                                                          : 0,
                                      .target_section = target_section,
                                      .type = static_cast<std::uint8_t>(reloc.type & 0xFF),
                                      .is_reference = true});
        }
    }
    return context;
}

// Undoes redirects newest first, so each restore puts back the state that existed before its own
// redirect, then empties the list.
void restore_redirects(std::vector<SavedEntry>& redirects) {
    for (auto entry = redirects.rbegin(); entry != redirects.rend(); ++entry) restore_function(*entry);
    redirects.clear();
}

RegeneratedCode compile_base_function_patches(const RegenerationSet& set, std::span<const std::uint8_t> code_image) {
    Mipsweave::Context context = build_patch_context(set, code_image);
    // Reference sections are treated as relocatable, and every call goes through function lookup,
    // since the regenerated code runs apart from the game's own.
    context.reference_sections_relocatable = true;
    context.lookup_all_calls = true;
    for (std::size_t k = 0; k < context.functions.size(); ++k) {
        // A function whose words lie past the image (a shorter patched image) cannot be rebuilt.
        if (context.functions[k].words.size() != set.functions[k].size / 4 || set.functions[k].size == 0) return {};
    }
    std::vector<std::int64_t> section_indices;
    for (const RegenerationSection& section : set.sections) section_indices.push_back(section.section_index);
    RegeneratedCode code;
    // Base event index 0 and the shared reference section addresses are used, so no local address
    // table is allocated.
    code.handle = std::make_unique<LiveTranslatorCodeHandle>(context, runtime_code_inputs(0), set.entry_hooks,
                                                             set.return_hooks, std::move(section_indices), true);
    std::string ignored;
    // Any translation failure or unresolved reference symbol drops the handle and returns an empty
    // result before any entry is redirected.
    if (!code.handle->good() ||
        code.handle->populate_reference_symbols(context, ignored) != CodeModLoadError::Good) {
        return {};
    }
    // Entry i is pointed at generated function i; this holds because entries and functions were
    // collected in step.
    for (std::size_t i = 0; i < set.entries.size(); ++i) {
        const SavedEntry saved = redirect_function(reinterpret_cast<void*>(set.entries[i]),
                                                   reinterpret_cast<const void*>(std::get<MipsFunction>(
                                                       code.handle->get_function_handle(i))));
        // A failed redirect undoes all earlier ones, so either every entry is redirected or none
        // is.
        if (saved.function == nullptr) {
            restore_redirects(code.redirects);
            return {};
        }
        code.redirects.push_back(saved);
    }
    return code;
}

}  // namespace vexo::mods
