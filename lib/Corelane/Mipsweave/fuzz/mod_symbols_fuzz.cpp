// Feeds arbitrary symbol files and code images to the reader and checks what a good read
// promises: every index the Context holds lies inside the list it indexes, every
// function's words came from the code image, and each section's relocations are in
// address order. The first input byte says how much of the rest is code image.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "mipsweave/mod_symbols.hpp"

namespace {

using namespace Mipsweave;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

void check(const Context& c, std::span<const std::uint8_t> code) {
    for (const Function& f : c.functions) {
        require(f.section_index < c.sections.size());
        require(std::uint64_t{f.rom_offset} + 4 * f.words.size() <= code.size());
    }
    for (const Section& s : c.sections) {
        for (std::size_t i = 0; i < s.relocs.size(); ++i) {
            const Reloc& r = s.relocs[i];
            if (i > 0) require(s.relocs[i - 1].address <= r.address);
            if (r.target_section == section_index_import)
                require(r.symbol_index < c.imports.size());
            else if (r.target_section == section_index_event)
                require(r.symbol_index < c.events.size());
            else if (!r.is_reference)
                require(r.target_section < c.sections.size());
        }
    }
    for (const Import& i : c.imports) require(i.dependency_index < c.dependencies.size());
    for (const DependencyEvent& e : c.dependency_events) require(e.dependency_index < c.dependencies.size());
    for (const Callback& cb : c.callbacks) {
        require(cb.function_index < c.functions.size());
        require(cb.dependency_event_index < c.dependency_events.size());
    }
    for (const std::uint32_t e : c.exports) require(e < c.functions.size());
    for (const Replacement& r : c.replacements) require(r.function_index < c.functions.size());
    for (const Hook& h : c.hooks) require(h.function_index < c.functions.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader's diagnostics would only slow the run down.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const SectionsByRom game_sections = {{0x1000, 0}, {0x2000, 1}};
    if (size == 0) return 0;
    const std::size_t code_size = std::min<std::size_t>(data[0] * 4u, size - 1);
    const std::span<const std::uint8_t> code(data + 1, code_size);
    const std::span<const std::uint8_t> symbols(data + 1 + code_size, size - 1 - code_size);
    Context context;
    if (parse_mod_symbols(symbols, code, game_sections, context) == ModSymbolsError::Good) check(context, code);
    return 0;
}
