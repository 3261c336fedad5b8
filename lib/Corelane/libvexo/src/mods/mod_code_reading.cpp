// Reading a code mod at load time: its symbol file and code image, the placement of its
// sections in RDRAM with their relocations, and the choice of its native code.
#include <string>
#include <utility>
#include <vector>

#include "mipsweave/mod_symbols.hpp"
#include "vexo/memory.hpp"
#include "vexo/mods/file_handle.hpp"
#include "vexo/mods/live_code_handle.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/overlays.hpp"
#include "vexo/rdram.hpp"

namespace vexo::mods {

namespace {

// Placement and relocation checks accept only addresses from rdram_start up to rdram_start plus
// the committed size.
constexpr std::uint64_t rdram_start = 0x80000000;
constexpr std::uint64_t rdram_end = rdram_start + rdram_committed_size;
constexpr std::uint32_t section_gap = 1024;
constexpr const char* symbols_file_name = "mod_syms.bin";
constexpr const char* code_file_name = "mod_binary.bin";

// Uses 64-bit arithmetic so address + size cannot wrap before the comparison.
bool fits_rdram(std::uint64_t address, std::uint64_t size) { return address >= rdram_start && address + size <= rdram_end; }

// Copies each section that has no fixed address from the code bytes to RDRAM; false when
// a section's bytes are not all in the code bytes or would not fit committed RDRAM.
bool place_sections(std::uint8_t* rdram, OpenedMod& mod, std::span<const std::uint8_t> code_bytes,
                    std::uint64_t& address) {
    const std::vector<Mipsweave::Section>& sections = mod.code_context.sections;
    // Entries line up with sections by index; fixed-address sections keep their own vram.
    mod.placed_section_addresses.assign(sections.size(), 0);
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const Mipsweave::Section& section = sections[s];
        if (section.fixed_address) {
            mod.placed_section_addresses[s] = section.vram;
            continue;
        }
        // end covers the copied bytes plus the zero-filled bss that follows them.
        const std::uint64_t end = address + section.size + section.bss_size;
        // rom_offset is widened so rom_offset + size cannot wrap in 32 bits.
        if (std::uint64_t{section.rom_offset} + section.size > code_bytes.size() ||
            !fits_rdram(address, end - address)) {
            return false;
        }
        const auto start = static_cast<std::uint32_t>(address);
        copy_to_rdram(rdram, start, code_bytes.data() + section.rom_offset, section.size);
        fill_rdram(rdram, start + section.size, 0, section.bss_size);
        mod.placed_section_addresses[s] = start;
        // The next address is end rounded up to 16 plus the gap. For example, start 0x80100000
        // with size 0x104 and no bss gives end 0x80100104, rounded to 0x80100110, plus 0x400 gives
        // 0x80100510.
        address = ((end + 15) & ~std::uint64_t{15}) + section_gap;
    }
    // After the last section, address includes the trailing alignment and gap, so the result is
    // false when that next address passes the end of committed RDRAM.
    return address <= rdram_end;
}

// Adds each section's placement to the words its 32-bit relocations name; false when a
// relocation targets no section or its word is not an aligned word of its section.
bool relocate_sections(std::uint8_t* rdram, const OpenedMod& mod) {
    const std::vector<Mipsweave::Section>& sections = mod.code_context.sections;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const Mipsweave::Section& section = sections[s];
        for (const Mipsweave::Reloc& reloc : section.relocs) {
            // Only non-reference 32-bit MIPS relocations are applied; every other kind is skipped.
            if (reloc.type != Mipsweave::reloc_mips_32 || reloc.is_reference) continue;
            if (reloc.target_section >= sections.size()) return false;
            const std::uint64_t offset = std::uint64_t{reloc.address} - section.vram;
            // reloc.address < section.vram is tested first, so an offset that wrapped when the
            // address lies below the section is rejected.
            if (reloc.address < section.vram || offset + 4 > section.size || offset % 4 != 0) return false;
            const std::uint64_t word = std::uint64_t{mod.placed_section_addresses[s]} + offset;
            if (word % 4 != 0 || !fits_rdram(word, 4)) return false;
            const Mipsweave::Section& target = sections[reloc.target_section];
            // delta is the placed address minus the link-time vram, in wrapping 32-bit arithmetic.
            // A target linked at 0x10000000 and placed at 0x80100000 gives 0x70100000.
            // Fixed-address targets give 0.
            const std::uint32_t delta = mod.placed_section_addresses[reloc.target_section] - target.vram;
            const auto address = static_cast<std::uint32_t>(word);
            // The delta is added in place to the word already in RDRAM, so the sections must be
            // freshly copied by place_sections before each relocation pass.
            store_u32(rdram, address, load_u32(rdram, address) + delta);
        }
    }
    return true;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

CodeModLoadError ModContext::read_mod_code(std::uint8_t* rdram, const Mipsweave::SectionsByRom& section_rom_map,
                                           OpenedMod& mod, std::uint32_t load_address, bool rom_available,
                                           std::uint32_t& size, std::string& error_param) {
    // size stays 0 on every early return.
    size = 0;
    std::vector<std::uint8_t> symbols;
    std::vector<std::uint8_t> code_bytes;
    const FileRead symbols_read = mod.manifest.file_handle->read_whole_file(symbols_file_name, symbols);
    const FileRead code_read = mod.manifest.file_handle->read_whole_file(code_file_name, code_bytes);
    // Damaged files are not missing ones: the mod would run without the code it was made with.
    for (const auto& [read, name] : {std::pair{symbols_read, symbols_file_name}, std::pair{code_read, code_file_name}}) {
        if (read == FileRead::Unreadable) {
            error_param = name;
            return CodeModLoadError::CodeFileUnreadable;
        }
    }
    const bool symbols_found = symbols_read == FileRead::Read;
    const bool code_found = code_read == FileRead::Read;
    // When both files are missing, both vectors stay empty and processing continues with them.
    if (symbols_found && !code_found) return CodeModLoadError::SymbolFileWithoutBinary;
    if (code_found && !symbols_found) return CodeModLoadError::BinaryWithoutSymbolFile;
    // The precompiled table is found by a hash of the code and symbol bytes. A miss stores
    // nullptr, which steers create_code_handle to the other code handles.
    const auto table = precompiled_tables_.find(Mipsweave::hash_mod_code(code_bytes, symbols));
    mod.precompiled_table = table == precompiled_tables_.end() ? nullptr : table->second;
    // Resets the context so nothing from an earlier read of this mod carries over.
    mod.code_context = Mipsweave::Context{};
    Mipsweave::Context& context = mod.code_context;
    if (Mipsweave::parse_mod_symbols(symbols, code_bytes, section_rom_map, context) != Mipsweave::ModSymbolsError::Good) {
        return CodeModLoadError::SymbolFileParseFailed;
    }
    // A mod that declares hooks is refused when no ROM is available.
    if (!rom_available && !context.hooks.empty()) return CodeModLoadError::HooksUnavailable;
    context.reference_sections_relocatable = true;
    context.skip_reloc_symbol_validation = true;
    for (const std::uint32_t function : context.exports) {
        // Export indices outside the function list are skipped, and the first function name wins
        // on duplicates.
        if (function < context.functions.size()) mod.export_index.try_emplace(context.functions[function].name, function);
    }
    for (std::size_t i = 0; i < context.events.size(); ++i) mod.event_index.try_emplace(context.events[i].name, i);
    for (const std::string& dependency : context.dependencies) {
        // Apart from "*" and ".", every dependency the code uses must also be declared in the
        // manifest's dependency lists.
        if (dependency != "*" && dependency != "." && !mod.manifest.dependencies_by_id.contains(dependency)) {
            return CodeModLoadError::DependencyNotInManifest;
        }
    }
    std::uint64_t address = load_address;
    // Relocation runs only if placement succeeded. A failure in either step is reported as a
    // symbol-file parse failure.
    if (!place_sections(rdram, mod, code_bytes, address) || !relocate_sections(rdram, mod)) {
        return CodeModLoadError::SymbolFileParseFailed;
    }
    // size spans from load_address to the next free address, including the final alignment and
    // gap. The single section traced above gives 0x510.
    size = static_cast<std::uint32_t>(address - load_address);
    num_events_ += context.events.size();
    for (const Mipsweave::Hook& hook : context.hooks) {
        // The key is the section ROM, the vram, and bit 0 of flags as the at-return flag. A new
        // key gets the current map size as its slot; a duplicate keeps its first slot and uses no
        // new number.
        hooks_.try_emplace({hook.original_section_rom, hook.original_vram, (hook.flags & 1) != 0}, hooks_.size());
    }
    context.code_image.insert(context.code_image.end(), code_bytes.begin(), code_bytes.end());
    return CodeModLoadError::Good;
}

// Hook slots are looked up in hooks_ as filled by earlier read_mod_code calls, and the function
// addresses use placed_section_addresses from placement.
CodeModLoadError ModContext::create_code_handle(OpenedMod& mod, std::uint32_t base_event_index,
                                                std::string& error_param) {
    const Mipsweave::Context& context = mod.code_context;
    HookSlotMap entry_hooks;
    HookSlotMap return_hooks;
    for (const Mipsweave::Replacement& replacement : context.replacements) {
        // Each replacement can claim both an entry slot and a return slot, and every claimed slot
        // is marked in handled_hook_slots_.
        for (const bool at_return : {false, true}) {
            const auto slot = hooks_.find({replacement.original_section_rom, replacement.original_vram, at_return});
            if (slot == hooks_.end()) continue;
            (at_return ? return_hooks : entry_hooks)[replacement.function_index] = slot->second;
            handled_hook_slots_[slot->second] = true;
        }
    }
    const ModCodeHandleInputs inputs = runtime_code_inputs(base_event_index);
    const std::string package_name = mod.manifest.mod_root_path.filename().string();
    const bool hooked = !entry_hooks.empty() || !return_hooks.empty();
    mod.code.reset();
    // A handle is chosen in this order: a precompiled table found by hash, then a package name
    // ending in ".offline.vxm", then live translation. Only live translation accepts hooked
    // functions.
    if (mod.precompiled_table != nullptr) {
        if (hooked) return CodeModLoadError::OfflineModFunctionHooked;
        mod.code = std::make_unique<PrecompiledCodeHandle>(*mod.precompiled_table, context, inputs);
        if (!mod.code->good()) {
            mod.code.reset();
            error_param = mod.manifest.mod_id;
            return CodeModLoadError::OfflineLibraryLoadFailed;
        }
    } else if (ends_with(package_name, ".offline.vxm")) {
        if (hooked) return CodeModLoadError::OfflineModFunctionHooked;
        std::filesystem::path library_path = mod.manifest.mod_root_path;
        // replace_extension swaps only ".vxm", so "foo.offline.vxm" becomes "foo.offline" followed
        // by the platform library suffix.
        library_path.replace_extension(platform::library_suffix);
        mod.code = std::make_unique<DynamicLibraryCodeHandle>(library_path, context, inputs);
        if (!mod.code->good()) {
            mod.code.reset();
            error_param = library_path.string();
            return CodeModLoadError::OfflineLibraryLoadFailed;
        }
        std::string version_text;
        if (const CodeModLoadError result = validate_api_version(mod.code->get_api_version(), version_text);
            result != CodeModLoadError::Good) {
            const std::string library_name = library_path.filename().string();
            // The param is the library file name, with ":" and the version text appended when
            // validate_api_version supplied it.
            error_param = version_text.empty() ? library_name : library_name + ":" + version_text;
            return result;
        }
    } else {
        mod.code = std::make_unique<LiveTranslatorCodeHandle>(context, inputs, entry_hooks, return_hooks,
                                                              std::vector<std::int64_t>{}, false);
        if (!mod.code->good()) {
            mod.code.reset();
            return CodeModLoadError::TranslationFailed;
        }
    }
    // Cleared first so native exports from an earlier handle do not remain while the libraries are
    // reloaded.
    mod.native_export_map.clear();
    for (const NativeLibraryManifest& library : mod.manifest.native_libraries) {
        if (const CodeModLoadError result = load_native_library(mod, library, error_param);
            result != CodeModLoadError::Good) {
            return result;
        }
    }
    for (std::size_t i = 0; i < context.functions.size(); ++i) {
        const std::uint16_t s = context.functions[i].section_index;
        if (s >= context.sections.size()) return CodeModLoadError::SymbolFileParseFailed;
        // The runtime address is the function's offset in its section plus the section's placed
        // address. A function at vram 0x10000040 in a section at 0x10000000 placed at 0x80100000
        // lands at 0x80100040.
        const std::uint32_t address = context.functions[i].vram - context.sections[s].vram + mod.placed_section_addresses[s];
        // std::get throws if the handle holds an alternative other than MipsFunction.
        overlays::register_function(address, std::get<MipsFunction>(mod.code->get_function_handle(i)));
    }
    return CodeModLoadError::Good;
}

}  // namespace vexo::mods
