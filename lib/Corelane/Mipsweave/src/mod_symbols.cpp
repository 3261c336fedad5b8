/*
 * Parses a mod's symbol file into a Context: sections with their functions and relocations, then
 * the dependency, import, event, replacement, export, callback and hook tables, and finally copies
 * each function's code words from the code image. A FileReader walks the little-endian file with
 * one forward position; each reader checks its whole table fits, then advances by one record per
 * iteration, so the tables must be read in file order. Any failure prints a message and leaves the
 * Context reset, and relocation symbol indices are checked only after all tables are read.
 */
#include "mipsweave/mod_symbols.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace Mipsweave {
namespace {

// Sizes in bytes of the fixed header and of one record in each table; every record is a run of
// 32-bit fields.
constexpr std::size_t header_size = 52;
constexpr std::size_t section_header_size = 28;
constexpr std::size_t function_record_size = 8;
constexpr std::size_t reloc_record_size = 16;
constexpr std::size_t dependency_record_size = 12;
constexpr std::size_t import_record_size = 12;
constexpr std::size_t dependency_event_record_size = 12;
constexpr std::size_t replacement_record_size = 16;
constexpr std::size_t export_record_size = 12;
constexpr std::size_t callback_record_size = 8;
constexpr std::size_t event_record_size = 8;
constexpr std::size_t hook_record_size = 16;

// Relocation target values reserved for an event of this mod or an import; they are tested before
// the high-bit case, which they would also match.
constexpr std::uint32_t target_own_event = 0xFFFFFFFD;
constexpr std::uint32_t target_import = 0xFFFFFFFE;

// Counts read from header offsets 12 to 48, in field order.
struct Header {
    std::uint32_t num_sections, num_dependencies, num_imports, num_dependency_events, num_replacements, num_exports,
        num_callbacks, num_events, num_hooks, string_data_size;
};

class FileReader {
public:
    explicit FileReader(std::span<const std::uint8_t> file) : file_(file) {}

    std::uint32_t u32(std::size_t offset) const {
        // Reads four bytes little-endian whatever the host order; callers check bounds first.
        return static_cast<std::uint32_t>(file_[offset]) | static_cast<std::uint32_t>(file_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(file_[offset + 2]) << 16 |
               static_cast<std::uint32_t>(file_[offset + 3]) << 24;
    }
    // Field `index` of the record at the read position.
    std::uint32_t field(std::size_t record_start, std::size_t index) const { return u32(record_start + 4 * index); }

    // Whether `count` records of `record_size` bytes lie inside the file from the read position.
    bool fits(std::uint64_t count, std::uint64_t record_size) const {
        // The product is 64-bit, so a count near 2^32 times a 28-byte record cannot wrap; the
        // subtraction relies on position never passing the file end.
        return count * record_size <= file_.size() - position;
    }

    // Like fits, printing the table's failure when it does not fit.
    bool table_fits(std::uint64_t count, std::uint64_t record_size, const char* table_name) const {
        if (fits(count, record_size)) return true;
        std::printf("Failed to read %s (count: %zu)\n", table_name, static_cast<std::size_t>(count));
        return false;
    }

    // The name of record `i` of a table, or nothing after a message when it does not lie
    // inside the string data.
    std::optional<std::string> record_name(const char* record_kind, std::size_t i, std::uint32_t start,
                                           std::uint32_t size) const {
        // Adding in 64 bits keeps start + size from wrapping; start 8 with size 4 needs at least
        // 12 bytes of string data.
        if (std::uint64_t{start} + size > string_data_size) {
            std::printf(
                "%s %zu has a name start of %u and size of %u, which extend beyond the string data's total size of "
                "%zu\n",
                record_kind, i, start, size, string_data_size);
            return std::nullopt;
        }
        // Names are offsets into the string data that follows the 52-byte header; they carry no
        // terminator, so size gives the length.
        return std::string(reinterpret_cast<const char*>(file_.data() + header_size + start), size);
    }

    std::size_t size() const { return file_.size(); }

    std::size_t position = 0;
    std::size_t string_data_size = 0;

private:
    std::span<const std::uint8_t> file_;
};

bool read_relocs(FileReader& in, const SectionsByRom& sections_by_rom, std::size_t n, std::size_t num_sections,
                 std::uint32_t count, Section& section) {
    section.relocs.resize(count);
    // position advances one record per iteration while fields are read from the saved start r.
    for (std::size_t j = 0; j < count; ++j, in.position += reloc_record_size) {
        const std::size_t r = in.position;
        Reloc& reloc = section.relocs[j];
        // Field 0 is the offset within the section; the low byte of field 1 is the type.
        reloc.address = section.vram + in.field(r, 0);
        reloc.type = static_cast<std::uint8_t>(in.field(r, 1) & 0xFF);
        const std::uint32_t target = in.field(r, 3);
        const std::uint32_t offset_or_index = in.field(r, 2);
        // Own-event and import relocations carry a symbol index in field 2 instead of an offset;
        // check_reloc_symbols range-checks it later.
        if (target == target_own_event || target == target_import) {
            reloc.target_section = target == target_own_event ? section_index_event : section_index_import;
            reloc.symbol_index = offset_or_index;
            reloc.is_reference = true;
        } else if ((target & 0x80000000u) != 0) {
            // With the high bit set, the low 16 bits index this file's sections: 0x80000002 names
            // section 2 and needs at least 3 sections.
            const std::uint32_t local = target & 0xFFFF;
            if (local >= num_sections) {
                std::printf("Reloc %zu in section %zu references local section %u, but only %zu exist\n", j, n, local,
                            num_sections);
                return false;
            }
            reloc.target_section = static_cast<std::uint16_t>(local);
            reloc.target_offset = offset_or_index;
        } else {
            // Any other value is looked up in sections_by_rom; relocations to those sections count
            // as references.
            const auto game_section = sections_by_rom.find(target);
            if (game_section == sections_by_rom.end()) {
                std::printf(
                    "Reloc %zu in section %zu has a target section vrom (%08X) that doesn't match any original "
                    "section\n",
                    j, n, target);
                return false;
            }
            reloc.target_section = game_section->second;
            reloc.target_offset = offset_or_index;
            reloc.is_reference = true;
        }
    }
    return true;
}

bool read_section(FileReader& in, const SectionsByRom& sections_by_rom, std::size_t n, std::size_t num_sections,
                  Context& context, std::vector<FunctionExtent>& extents) {
    // position moves past the header only once the header is known to fit.
    if (!in.fits(1, section_header_size)) return false;
    const std::size_t h = in.position;
    in.position += section_header_size;
    Section& section = context.sections[n];
    const std::uint32_t flags = in.field(h, 0);
    section.rom_offset = in.field(h, 1);
    section.vram = in.field(h, 2);
    section.size = in.field(h, 3);
    section.bss_size = in.field(h, 4);
    section.name = "mod_section_" + std::to_string(n);
    section.relocatable = true;
    section.fixed_address = (flags & 1) != 0;
    // Bit 0 marks a fixed address and, going by the messages, bit 1 global loading; flag values 1
    // and 2 are refused, while 0 and 3 pass.
    if ((flags & 3) == 1) {
        std::printf("Fixed address sections that aren't globally loaded aren't currently supported\n");
        return false;
    }
    if ((flags & 3) == 2) {
        std::printf("A globally loaded section must have a fixed address\n");
        return false;
    }
    const std::uint32_t num_funcs = in.field(h, 5);
    const std::uint32_t num_relocs = in.field(h, 6);
    if (!in.fits(num_funcs, function_record_size)) {
        std::printf("Failed to read funcs (count: %d)\n", static_cast<int>(num_funcs));
        return false;
    }
    // Both tables are checked together from the current position, since the relocations follow the
    // functions directly.
    if (std::uint64_t{num_funcs} * function_record_size + std::uint64_t{num_relocs} * reloc_record_size >
        in.size() - in.position) {
        std::printf("Failed to read relocs (count: %d)\n", static_cast<int>(num_relocs));
        return false;
    }
    const std::size_t first = context.functions.size();
    // Functions of every section go into one list, so a section's functions are numbered after
    // those of earlier sections.
    context.functions.resize(first + num_funcs);
    for (std::size_t k = 0; k < num_funcs; ++k, in.position += function_record_size) {
        const std::uint32_t offset = in.field(in.position, 0);
        const std::uint32_t size = in.field(in.position, 1);
        // Summed in 64 bits so a large offset cannot wrap the ROM address before the alignment
        // check.
        const std::uint64_t rom = std::uint64_t{section.rom_offset} + offset;
        if (rom % 4 != 0) {
            std::printf("Function %zu in section %zu file offset is not a multiple of 4\n", k, n);
            return false;
        }
        if (size % 4 != 0) {
            std::printf("Function %zu in section %zu size is not a multiple of 4\n", k, n);
            return false;
        }
        Function& function = context.functions[first + k];
        function.vram = section.vram + offset;
        function.rom_offset = static_cast<std::uint32_t>(rom);
        function.section_index = static_cast<std::uint16_t>(n);
        // extents gains one entry per function in the same order as context.functions, which
        // parse_mod_symbols relies on to pair them by index.
        extents.push_back({rom, size});
        // Several functions may share a vram, so each vram keeps a list of indices.
        context.function_indices_by_vram[function.vram].push_back(first + k);
    }
    return read_relocs(in, sections_by_rom, n, num_sections, num_relocs, section);
}

bool read_dependencies(FileReader& in, const Header& header, Context& context) {
    if (!in.table_fits(header.num_dependencies, dependency_record_size, "dependencies")) return false;
    context.dependencies.reserve(header.num_dependencies);
    for (std::size_t i = 0; i < header.num_dependencies; ++i, in.position += dependency_record_size) {
        // Field 0 of a dependency record is not read.
        const std::uint32_t start = in.field(in.position, 1);
        const std::uint32_t size = in.field(in.position, 2);
        const auto name = in.record_name("Dependency", i, start, size);
        if (!name) return false;
        // add_dependency refuses a name it already holds.
        if (!context.add_dependency(*name)) {
            std::printf("Dependency %zu repeats the name of an earlier dependency (%s)\n", i, name->c_str());
            return false;
        }
    }
    return true;
}

bool read_imports(FileReader& in, const Header& header, Context& context) {
    if (!in.table_fits(header.num_imports, import_record_size, "imports")) return false;
    context.imports.reserve(header.num_imports);
    for (std::size_t i = 0; i < header.num_imports; ++i, in.position += import_record_size) {
        const std::uint32_t start = in.field(in.position, 0);
        const std::uint32_t size = in.field(in.position, 1);
        const std::uint32_t dependency = in.field(in.position, 2);
        const auto name = in.record_name("Import", i, start, size);
        if (!name) return false;
        // The header count equals the dependencies read, since that table was read in full before
        // this one.
        if (dependency >= header.num_dependencies) {
            std::printf("Import %zu belongs to dependency %u, but only %zu dependencies were specified\n", i,
                        dependency, std::size_t{header.num_dependencies});
            return false;
        }
        context.add_import(*name, dependency);
    }
    return true;
}

bool read_dependency_events(FileReader& in, const Header& header, Context& context) {
    if (!in.table_fits(header.num_dependency_events, dependency_event_record_size, "dependency events")) return false;
    context.dependency_events.reserve(header.num_dependency_events);
    for (std::size_t i = 0; i < header.num_dependency_events; ++i, in.position += dependency_event_record_size) {
        const std::uint32_t start = in.field(in.position, 0);
        const std::uint32_t size = in.field(in.position, 1);
        const std::uint32_t dependency = in.field(in.position, 2);
        const auto name = in.record_name("Dependency event", i, start, size);
        if (!name) return false;
        // Callbacks name dependency events by their position in the file, so every record
        // must become exactly the event at that position.
        std::size_t index = 0;
        // index receives the event's position in the context; going by the message, failure means
        // the dependency is out of range.
        if (!context.add_dependency_event(*name, dependency, index)) {
            std::printf("Dependency event %zu belongs to dependency %u, but only %zu dependencies were specified\n", i,
                        dependency, context.dependencies.size());
            return false;
        }
        if (index != i) {
            std::printf("Dependency event %zu repeats the event %s of dependency %u\n", i, name->c_str(), dependency);
            return false;
        }
    }
    return true;
}

// Replacement and hook records share one layout: function index, section ROM offset, vram, flags.
template <typename Record>
bool read_function_links(FileReader& in, std::uint32_t count, const char* table_name, const char* record_name,
                         Context& context, std::vector<Record>& out) {
    static_assert(replacement_record_size == hook_record_size);
    // Both record kinds have equal size, so one size serves both tables.
    if (!in.table_fits(count, replacement_record_size, table_name)) return false;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i, in.position += replacement_record_size) {
        // The four fields fill the record in file order.
        const Record record{in.field(in.position, 0), in.field(in.position, 1), in.field(in.position, 2),
                            in.field(in.position, 3)};
        if (record.function_index >= context.functions.size()) {
            std::printf("%s %zu uses function %u, but only %zu functions were specified\n", record_name, i,
                        record.function_index, context.functions.size());
            return false;
        }
        out.push_back(record);
    }
    return true;
}

bool read_exports(FileReader& in, const Header& header, Context& context) {
    if (!in.table_fits(header.num_exports, export_record_size, "exports")) return false;
    context.exports.reserve(header.num_exports);
    for (std::size_t i = 0; i < header.num_exports; ++i, in.position += export_record_size) {
        const std::uint32_t index = in.field(in.position, 0);
        const std::uint32_t start = in.field(in.position, 1);
        const std::uint32_t size = in.field(in.position, 2);
        if (index >= context.functions.size()) {
            std::printf("Export %zu has a function index of %u, but the symbol file only has %zu functions\n", i, index,
                        context.functions.size());
            return false;
        }
        const auto name = in.record_name("Export", i, start, size);
        if (!name) return false;
        Function& function = context.functions[index];
        // A function gets a name only when exported here, so a non-empty name means a second
        // export of the same index.
        if (!function.name.empty()) {
            std::printf("Function %u is exported twice (%s and %s)\n", index, function.name.c_str(), name->c_str());
            return false;
        }
        context.exports.push_back(index);
        function.name = *name;
    }
    return true;
}

bool read_callbacks(FileReader& in, const Header& header, Context& context) {
    if (!in.table_fits(header.num_callbacks, callback_record_size, "callbacks")) return false;
    context.callbacks.reserve(header.num_callbacks);
    for (std::size_t i = 0; i < header.num_callbacks; ++i, in.position += callback_record_size) {
        const std::uint32_t event = in.field(in.position, 0);
        const std::uint32_t function = in.field(in.position, 1);
        // Events are named by file position, which read_dependency_events made equal to their
        // context index.
        if (event >= header.num_dependency_events) {
            std::printf(
                "Callback %zu is connected to dependency event %u, but only %zu dependency events were "
                "specified\n",
                i, event, std::size_t{header.num_dependency_events});
            return false;
        }
        if (function >= context.functions.size()) {
            std::printf("Callback %zu uses function %u, but only %zu functions were specified\n", i, function,
                        context.functions.size());
            return false;
        }
        if (!context.add_callback(event, function)) {
            std::printf("Failed to add callback %zu\n", i);
            return false;
        }
    }
    return true;
}

bool read_events(FileReader& in, const Header& header, Context& context) {
    if (!in.table_fits(header.num_events, event_record_size, "events")) return false;
    context.events.reserve(header.num_events);
    for (std::size_t i = 0; i < header.num_events; ++i, in.position += event_record_size) {
        const std::uint32_t start = in.field(in.position, 0);
        const std::uint32_t size = in.field(in.position, 1);
        const auto name = in.record_name("Event", i, start, size);
        if (!name) return false;
        // Repeated event names are not checked here.
        context.add_event(*name);
    }
    return true;
}

// Import and event relocations name their symbol by index; the tables come after the
// sections, so the indices are checked once everything is read.
bool check_reloc_symbols(const Context& context) {
    for (std::size_t n = 0; n < context.sections.size(); ++n) {
        const auto& relocs = context.sections[n].relocs;
        for (std::size_t j = 0; j < relocs.size(); ++j) {
            const Reloc& reloc = relocs[j];
            // Only import and event relocations hold symbol indices; the other kinds were checked
            // as they were read.
            if (reloc.target_section == section_index_import && reloc.symbol_index >= context.imports.size()) {
                std::printf("Reloc %zu in section %zu references import %u, but only %zu imports were specified\n", j,
                            n, reloc.symbol_index, context.imports.size());
                return false;
            }
            if (reloc.target_section == section_index_event && reloc.symbol_index >= context.events.size()) {
                std::printf("Reloc %zu in section %zu references event %u, but only %zu events were specified\n", j, n,
                            reloc.symbol_index, context.events.size());
                return false;
            }
        }
    }
    return true;
}

// The translator walks each section's relocations with a cursor that only moves forward.
void sort_relocs(Context& context) {
    for (Section& section : context.sections) {
        // A stable sort keeps relocations at the same address in file order.
        std::stable_sort(section.relocs.begin(), section.relocs.end(),
                         [](const Reloc& a, const Reloc& b) { return a.address < b.address; });
    }
}

}  // namespace

bool parse_mod_symbols_body(std::span<const std::uint8_t> symbols, const SectionsByRom& sections_by_rom,
                            Context& context, std::vector<FunctionExtent>& extents) {
    FileReader in(symbols);
    // The header must be present before any count is read; parse_mod_symbols has already checked
    // the magic and version in bytes 0 to 11.
    if (symbols.size() < header_size) return false;
    const Header header{in.u32(12), in.u32(16), in.u32(20), in.u32(24), in.u32(28),
                        in.u32(32), in.u32(36), in.u32(40), in.u32(44), in.u32(48)};
    // With the 52-byte header, a string size that is a multiple of 4 keeps the following tables at
    // 4-byte offsets.
    if (header.string_data_size % 4 != 0) {
        std::printf("String data size of %zu is not a multiple of 4\n", std::size_t{header.string_data_size});
        return false;
    }
    if (header_size + std::uint64_t{header.string_data_size} > symbols.size()) return false;
    in.string_data_size = header.string_data_size;
    // The section table starts right after the string data.
    in.position = header_size + header.string_data_size;

    if (!in.fits(header.num_sections, section_header_size)) return false;
    context.sections.resize(header.num_sections);
    for (std::size_t n = 0; n < header.num_sections; ++n) {
        if (!read_section(in, sections_by_rom, n, header.num_sections, context, extents)) return false;
    }
    // Tables are read in file order, each from where the last stopped, and && stops at the first
    // failure; the last test requires the tables to end exactly at the file end, so trailing bytes
    // make the file malformed.
    const bool complete = read_dependencies(in, header, context) && read_imports(in, header, context) &&
                          read_dependency_events(in, header, context) &&
                          read_function_links(in, header.num_replacements, "replacements", "Replacement", context,
                                              context.replacements) &&
                          read_exports(in, header, context) && read_callbacks(in, header, context) &&
                          read_events(in, header, context) &&
                          read_function_links(in, header.num_hooks, "hooks", "Hook", context, context.hooks) &&
                          check_reloc_symbols(context) && in.position == symbols.size();
    // Relocations are sorted only after the whole file has parsed.
    if (complete) sort_relocs(context);
    return complete;
}

ModSymbolsError parse_mod_symbols(std::span<const std::uint8_t> symbols, std::span<const std::uint8_t> code_image,
                                  const SectionsByRom& sections_by_rom, Context& context) {
    // The context is reset first so every failure return leaves it empty.
    context = Context{};
    // The file must begin with an 8-byte magic and hold 1 in the version field at offset 8.
    if (symbols.size() < 12 || std::memcmp(symbols.data(), "Q7TXSYMS", 8) != 0) return ModSymbolsError::NotSymbolFile;
    if (FileReader(symbols).u32(8) != 1) return ModSymbolsError::UnknownVersion;
    std::vector<FunctionExtent> extents;
    // A parse failure resets the context again, discarding partly read tables.
    if (!parse_mod_symbols_body(symbols, sections_by_rom, context, extents)) {
        context = Context{};
        return ModSymbolsError::Malformed;
    }
    // extents[f] belongs to functions[f], as read_section filled both in step.
    for (std::size_t f = 0; f < extents.size(); ++f) {
        const FunctionExtent& extent = extents[f];
        // Each function's bytes must lie inside the code image; otherwise the context is reset.
        if (extent.rom_offset + extent.size > code_image.size()) {
            context = Context{};
            return ModSymbolsError::FunctionOutsideBinary;
        }
        auto& words = context.functions[f].words;
        words.resize(extent.size / 4);
        // The raw bytes are copied unchanged; a zero size skips the copy.
        if (extent.size != 0) std::memcpy(words.data(), code_image.data() + extent.rom_offset, extent.size);
    }
    return ModSymbolsError::Good;
}

}  // namespace Mipsweave
