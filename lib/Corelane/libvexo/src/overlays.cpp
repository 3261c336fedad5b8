/*
 * Maps console addresses to host functions for the game's code sections and the patch sections.
 * Generated tables come in through register_sections, register_patches and the other register_*
 * calls, and all of it lives in one Registrations object. init_overlays must then run: it sorts
 * the game sections by ROM offset, builds the ROM-offset map and the section address list, and
 * enters every patch function into the paged function map. load_overlays later enters each game
 * section that lies wholly inside a loaded ROM range, at the address it was loaded to. The lookups
 * by section position, ROM offset, export name or event name all read this same state.
 */
#include "vexo/overlays.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ostrel/errors.hpp"
#include "vexo/memory.hpp"

namespace vexo::overlays {

namespace detail {
// One page per upper 16 bits of an address, each page holding one slot per 4-byte word of its 64
// KiB. For example, vram 0x80123458 uses page 0x8012, slot 0x3458 >> 2 = 0xD16. A null page means
// no function has been entered in that range.
FunctionPage* function_pages[0x10000];
}  // namespace detail

namespace {

// Pages are allocated when the first function lands in them and freed by init_overlays,
// never at exit: game threads may still look up while the process ends. There is no
// lock: the map only changes on the game-start thread before the entry function runs,
// and lookups start after that.
void enter_function(std::uint32_t vram, MipsFunction function) {
    // An address that is not a multiple of 4 has no slot, so it is dropped without any report.
    if ((vram & 3) != 0) return;
    detail::FunctionPage*& page = detail::function_pages[vram >> 16];
    if (page == nullptr) page = new detail::FunctionPage{};
    // A later entry at the same address replaces the earlier one, so an overlay loaded over
    // another one takes over its addresses.
    page->slots[(vram & 0xFFFF) >> 2] = function;
}

// Each pointer is reset to null after it is freed, so enter_function allocates a fresh page when
// the map is used again.
void clear_functions() {
    for (detail::FunctionPage*& page : detail::function_pages) {
        delete page;
        page = nullptr;
    }
}

struct Registrations {
    SectionTable sections{};
    OverlayIndexTable overlay_indices{};
    // Maps a section's ROM offset to its position in the sorted game section array, not to the
    // section's own index field.
    std::unordered_map<std::uint32_t, std::uint16_t> section_rom_map;
    // Indexed by each section's index field, and sized to total_sections by init_overlays; a slot
    // that was never set reads as 0.
    std::vector<std::uint32_t> section_addresses;

    std::vector<std::uint8_t> patch_data;
    // Points into the caller's array and is not copied, so that array must stay alive as long as
    // these lookups are used.
    const SectionRecord* patch_sections = nullptr;
    std::size_t patch_section_count = 0;
    std::unordered_map<std::uint32_t, std::uint16_t> patch_section_map;

    std::unordered_map<std::string, MipsFunction> base_exports;
    std::unordered_map<std::string, ModBoundFunction> mod_bound_exports;
    std::unordered_map<std::string, std::uint64_t> base_events;
    std::unordered_map<std::uint32_t, MipsFunction> manual_patch_symbols;
};

// Built on first use, so a register call that runs before anything else still finds the state
// ready.
Registrations& registrations() {
    static Registrations state;
    return state;
}

// A null table pointer yields an empty span whatever count says.
std::span<const SectionRecord> game_sections() {
    const SectionTable& table = registrations().sections;
    return {table.sections, table.sections == nullptr ? 0 : table.count};
}

std::span<const SectionRecord> patch_sections() {
    const Registrations& state = registrations();
    return {state.patch_sections, state.patch_sections == nullptr ? 0 : state.patch_section_count};
}

std::span<const FunctionRecord> functions_of(const SectionRecord& section) {
    return {section.functions, section.functions == nullptr ? 0 : section.function_count};
}

// A slot outside the table would be a fault of the generated tables; it is ignored
// rather than written past the end.
void set_section_address(std::uint64_t index, std::uint32_t vram) {
    std::vector<std::uint32_t>& addresses = registrations().section_addresses;
    if (index < addresses.size()) addresses[index] = vram;
}

// Binary search, so the records must be sorted by ascending offset, and only an exact offset
// matches. With offsets 0, 0x40 and 0x90, a query for 0x40 returns the second record, while 0x44
// lands on 0x90 and returns null.
const FunctionRecord* find_record(const SectionRecord& section, std::uint32_t offset) {
    const std::span<const FunctionRecord> records = functions_of(section);
    const auto it =
        std::lower_bound(records.begin(), records.end(), offset,
                         [](const FunctionRecord& record, std::uint32_t value) { return record.offset < value; });
    return it != records.end() && it->offset == offset ? &*it : nullptr;
}

// Position counts in the array as sorted by init_overlays.
const SectionRecord* game_section(std::uint16_t position) {
    const std::span<const SectionRecord> sections = game_sections();
    return position < sections.size() ? &sections[position] : nullptr;
}

const SectionRecord* patch_section(std::uint16_t index) {
    const std::span<const SectionRecord> sections = patch_sections();
    return index < sections.size() ? &sections[index] : nullptr;
}

void enter_section(const SectionRecord& section, std::uint32_t load_address) {
    for (const FunctionRecord& record : functions_of(section)) {
        enter_function(load_address + record.offset, record.function);
    }
}

}  // namespace

// The structs are copied, but the section array they point to is sorted in place later by
// init_overlays, so it must be writable and stay alive.
void register_sections(const SectionTable& sections, const OverlayIndexTable& overlay_indices) {
    registrations().sections = sections;
    registrations().overlay_indices = overlay_indices;
}

void register_patches(const void* data, std::size_t size, const SectionRecord* sections, std::size_t count) {
    Registrations& state = registrations();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied into patch_data; null data gives an empty buffer whatever size says.
    state.patch_data.assign(bytes, bytes + (bytes == nullptr ? 0 : size));
    state.patch_sections = sections;
    state.patch_section_count = count;
    state.patch_section_map.clear();
    const std::span<const SectionRecord> list = patch_sections();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // If two patch sections share a ROM offset, emplace keeps the index of the first.
        state.patch_section_map.emplace(list[i].rom_offset, static_cast<std::uint16_t>(i));
    }
}

// Patch functions are keyed by their section's own vram plus offset, so this must follow
// register_patches. An export whose address matches no function is skipped.
void register_patch_exports(const PatchExport* exports) {
    std::unordered_map<std::uint32_t, MipsFunction> by_address;
    for (const SectionRecord& section : patch_sections()) {
        for (const FunctionRecord& record : functions_of(section)) {
            by_address.emplace(section.vram + record.offset, record.function);
        }
    }
    for (const PatchExport* row = exports; row != nullptr && row->name != nullptr; ++row) {
        const auto found = by_address.find(row->vram);
        // register_base_export uses emplace, so a name that is already registered keeps its first
        // function.
        if (found != by_address.end()) register_base_export(row->name, found->second);
    }
}

// An event's id is its position in the null-terminated list. A repeated name keeps its first id
// but still uses up a position: {"a", "b", "a"} gives a = 0 and b = 1, and base_event_count
// reports 2.
void register_base_events(const char* const* names) {
    std::unordered_map<std::string, std::uint64_t>& events = registrations().base_events;
    std::uint64_t position = 0;
    for (const char* const* name = names; name != nullptr && *name != nullptr; ++name, ++position) {
        events.emplace(*name, position);
    }
}

void register_manual_patch_symbols(const ManualPatchSymbol* symbols) {
    std::unordered_map<std::uint32_t, MipsFunction>& registered = registrations().manual_patch_symbols;
    // The list ends at the first row whose function is null.
    for (const ManualPatchSymbol* row = symbols; row != nullptr && row->function != nullptr; ++row) {
        // emplace fails only when the address is already taken, and a repeated address ends the
        // process.
        if (!registered.emplace(row->vram, row->function).second) {
            std::printf("Duplicate manual patch symbol address: %08X\n", row->vram);
            ostrel::show_error("Duplicate manual patch symbol address (syms.ld)!");
            ostrel::fatal_exit("lib/Corelane/libvexo/src/overlays", 324,
                               "vexo::overlays::register_manual_patch_symbols", 1);
        }
    }
}

void register_base_export(const std::string& name, MipsFunction function) {
    registrations().base_exports.emplace(name, function);
}

void register_mod_bound_export(const std::string& name, ModBoundFunction function) {
    registrations().mod_bound_exports.emplace(name, function);
}

// Game sections are not entered into the function map here; only the patch sections are, at their
// own vram. Each game section's link vram starts out as its recorded address.
void init_overlays() {
    Registrations& state = registrations();
    clear_functions();
    // The list is sized by total_sections and indexed by each section's index field, so it can be
    // longer than the number of game sections.
    state.section_addresses.assign(state.sections.total_sections, 0);

    SectionRecord* sections = state.sections.sections;
    const std::size_t count = game_sections().size();
    // The ascending ROM order is needed by the binary searches in load_overlays and fixes the
    // positions stored in section_rom_map.
    std::sort(sections, sections + count,
              [](const SectionRecord& a, const SectionRecord& b) { return a.rom_offset < b.rom_offset; });

    state.section_rom_map.clear();
    for (std::size_t i = 0; i < count; ++i) {
        set_section_address(sections[i].index, sections[i].vram);
        // operator[] is used here, so of two sections with the same ROM offset the later position
        // wins.
        state.section_rom_map[sections[i].rom_offset] = static_cast<std::uint16_t>(i);
    }

    // This runs after clear_functions, so the patch functions are always present after init.
    for (const SectionRecord& section : patch_sections()) enter_section(section, section.vram);
}

// Enters the sections that start at or after rom_offset and end at or before rom_offset + size.
// For example, with rom_offset 0x1000, vram 0x80200000 and size 0x800, a section at ROM 0x1200 of
// size 0x100 loads at 0x80200200. The second search relies on the sections' ends rising in the
// same order as their starts.
void load_overlays(std::uint32_t rom_offset, std::uint32_t vram, std::uint32_t size) {
    const std::span<const SectionRecord> sections = game_sections();
    const std::uint32_t range_end = rom_offset + size;
    const auto first = std::partition_point(sections.begin(), sections.end(),
                                            [&](const SectionRecord& s) { return s.rom_offset < rom_offset; });
    const auto end = std::partition_point(sections.begin(), sections.end(), [&](const SectionRecord& s) {
        return static_cast<std::uint32_t>(s.rom_offset + s.size) <= range_end;
    });
    for (auto it = first; it < end; ++it) {
        const std::uint32_t load_address = it->rom_offset - rom_offset + vram;
        enter_section(*it, load_address);
        // Records the load address under the section's index, which get_section_addresses exposes.
        set_section_address(it->index, load_address);
    }
}

void load_patch_data(std::uint8_t* rdram, std::uint32_t vram) {
    const std::vector<std::uint8_t>& data = registrations().patch_data;
    copy_to_rdram(rdram, vram, data.data(), data.size());
}

// Follows the same rule as enter_function: an unaligned address is ignored.
void register_function(std::uint32_t vram, MipsFunction function) { enter_function(vram, function); }

MipsFunction find_base_export(const std::string& name) {
    const auto& exports = registrations().base_exports;
    const auto found = exports.find(name);
    return found == exports.end() ? nullptr : found->second;
}

ModBoundFunction find_mod_bound_export(const std::string& name) {
    const auto& exports = registrations().mod_bound_exports;
    const auto found = exports.find(name);
    return found == exports.end() ? nullptr : found->second;
}

std::int64_t find_base_event(const std::string& name) {
    const auto& events = registrations().base_events;
    const auto found = events.find(name);
    // Unknown names give -1, which no registered event uses.
    return found == events.end() ? -1 : static_cast<std::int64_t>(found->second);
}

std::size_t base_event_count() { return registrations().base_events.size(); }

const std::unordered_map<std::uint32_t, std::uint16_t>& get_section_rom_map() {
    return registrations().section_rom_map;
}

// Returns the section's vram as the table gives it, not the load address recorded by
// load_overlays.
std::uint32_t get_section_vram(std::uint16_t position) { return game_sections()[position].vram; }

Relocations get_section_relocations(std::uint16_t position) {
    const SectionRecord* section = game_section(position);
    if (section == nullptr) return {nullptr, 0};
    return {section->relocations, section->relocation_count};
}

// On a miss it returns false and leaves out untouched.
bool find_section_function(std::uint16_t position, std::uint32_t offset, FunctionRecord& out) {
    const SectionRecord* section = game_section(position);
    const FunctionRecord* record = section == nullptr ? nullptr : find_record(*section, offset);
    if (record == nullptr) return false;
    out = *record;
    return true;
}

// The offset is relative to the section's start. For manual_patch_section, an offset in
// 0x8F000000–0x8FFFFFFF that no record matches is looked up as an absolute address among the
// manual patch symbols.
MipsFunction get_section_function(std::uint16_t position, std::uint32_t offset) {
    const SectionRecord* section = game_section(position);
    if (section != nullptr && offset < section->size) {
        if (const FunctionRecord* record = find_record(*section, offset)) return record->function;
    }
    if (position == manual_patch_section && offset >= 0x8F000000u && offset <= 0x8FFFFFFFu) {
        const auto& symbols = registrations().manual_patch_symbols;
        const auto found = symbols.find(offset);
        return found == symbols.end() ? nullptr : found->second;
    }
    return nullptr;
}

// For example, a section with vram 0x80300000 and a vram argument of 0x80300120 look up offset
// 0x120.
MipsFunction get_function_in_section_at(std::uint32_t rom_offset, std::uint32_t vram) {
    const auto& rom_map = registrations().section_rom_map;
    const auto found = rom_map.find(rom_offset);
    if (found == rom_map.end()) return nullptr;
    return get_section_function(found->second, vram - get_section_vram(found->second));
}

// Keeps only those patch functions that also appear in some game section, keyed by function
// pointer and giving the patch section index and record position. If the same pointer appears
// twice among the patches, the first position is kept.
std::unordered_map<MipsFunction, FunctionPosition> build_function_index() {
    std::unordered_map<MipsFunction, FunctionPosition> patch_functions;
    const std::span<const SectionRecord> patches = patch_sections();
    for (std::size_t index = 0; index < patches.size(); ++index) {
        const std::span<const FunctionRecord> records = functions_of(patches[index]);
        for (std::size_t position = 0; position < records.size(); ++position) {
            patch_functions.emplace(records[position].function, FunctionPosition{index, position});
        }
    }

    std::unordered_map<MipsFunction, FunctionPosition> shared;
    for (const SectionRecord& section : game_sections()) {
        for (const FunctionRecord& record : functions_of(section)) {
            const auto found = patch_functions.find(record.function);
            if (found != patch_functions.end()) shared.emplace(found->first, found->second);
        }
    }
    return shared;
}

const std::unordered_map<std::uint32_t, std::uint16_t>& get_patch_section_map() {
    return registrations().patch_section_map;
}

std::int64_t get_patch_section_vram(std::uint16_t index) {
    const SectionRecord* section = patch_section(index);
    // Returns -1 for an index past the patch sections, and otherwise the vram widened to 64 bits.
    return section == nullptr ? -1 : std::int64_t{section->vram};
}

std::int64_t get_patch_section_rom(std::uint16_t index) {
    const SectionRecord* section = patch_section(index);
    return section == nullptr ? -1 : std::int64_t{section->rom_offset};
}

// Position counts records in the array; it is not a byte offset.
const FunctionRecord* get_patch_function(std::uint16_t index, std::uint64_t position) {
    const SectionRecord* section = patch_section(index);
    if (section == nullptr) return nullptr;
    const std::span<const FunctionRecord> records = functions_of(*section);
    return position < records.size() ? &records[position] : nullptr;
}

bool find_patch_section_function(std::uint16_t index, std::uint32_t offset, FunctionRecord& out) {
    const SectionRecord* section = patch_section(index);
    const FunctionRecord* record = section == nullptr ? nullptr : find_record(*section, offset);
    if (record == nullptr) return false;
    out = *record;
    return true;
}

Relocations get_patch_section_relocations(std::uint16_t index) {
    const SectionRecord* section = patch_section(index);
    if (section == nullptr) return {nullptr, 0};
    return {section->relocations, section->relocation_count};
}

std::span<const std::uint8_t> get_patch_data() { return registrations().patch_data; }

std::span<std::uint32_t> get_section_addresses() { return registrations().section_addresses; }

// Frees every page and replaces all state with a default one. The patch bytes and all maps are
// dropped, and init_overlays is needed again before any lookup.
void reset_registrations() {
    clear_functions();
    registrations() = Registrations{};
}

}  // namespace vexo::overlays
