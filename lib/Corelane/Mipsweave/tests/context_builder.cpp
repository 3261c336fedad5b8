/*
 * Lays assembled functions and data words end to end in the last added section, giving each the
 * next free vram and the matching offset in the shared code image. Functions are also recorded by
 * index and by vram. Sections must be filled in order: each section's rom_offset is the image size
 * when it starts, and every append goes to the last section. `build` sorts each section's
 * relocations and moves the context out, so the builder is spent afterwards.
 */
#include "context_builder.hpp"

#include <algorithm>
#include <stdexcept>

#include "assembler.hpp"
#include "symbol_file_builder.hpp"

namespace mipsweave_test {

void ContextBuilder::add_section(std::uint32_t vram, bool relocatable) {
    Mipsweave::Section section;
    section.vram = vram;
    // The section begins where the image currently ends, so the previous section must already be
    // complete.
    section.rom_offset = static_cast<std::uint32_t>(context_.code_image.size());
    section.name = "section_" + std::to_string(context_.sections.size());
    section.relocatable = relocatable;
    context_.sections.push_back(std::move(section));
}

Mipsweave::Section& ContextBuilder::current() {
    if (context_.sections.empty()) throw std::logic_error("add a section first");
    return context_.sections.back();
}

// Reads back() without the check in current(), so a section must already exist.
std::uint32_t ContextBuilder::next_vram() const {
    const Mipsweave::Section& section = context_.sections.back();
    return section.vram + section.size;
}

std::size_t ContextBuilder::add_function(const std::string& name, std::string_view source) {
    Mipsweave::Section& section = current();
    const std::uint32_t vram = next_vram();
    const std::vector<std::uint32_t> words = assemble(vram, source);
    Mipsweave::Function function;
    function.vram = vram;
    // The ROM offset advances in step with the vram, e.g. a function after a four-word one gets
    // vram + 16 and rom_offset + 16.
    function.rom_offset = section.rom_offset + section.size;
    // The function's own copy is byte-swapped for the console, while put_code is handed the
    // host-order words.
    function.words = console_order(words);
    function.name = name;
    function.section_index = static_cast<std::uint16_t>(context_.sections.size() - 1);
    put_code(context_.code_image, function.rom_offset, words);
    section.size += static_cast<std::uint32_t>(4 * words.size());
    const std::size_t index = context_.functions.size();
    // Several functions may share a vram, so indices are appended to a list.
    context_.function_indices_by_vram[vram].push_back(index);
    context_.functions.push_back(std::move(function));
    return index;
}

std::uint32_t ContextBuilder::add_data(const std::vector<std::uint32_t>& words) {
    Mipsweave::Section& section = current();
    const std::uint32_t vram = next_vram();
    put_code(context_.code_image, section.rom_offset + section.size, words);
    section.size += static_cast<std::uint32_t>(4 * words.size());
    return vram;
}

void ContextBuilder::add_reloc(const Mipsweave::Reloc& reloc) { current().relocs.push_back(reloc); }

Mipsweave::Context ContextBuilder::build() {
    for (Mipsweave::Section& section : context_.sections) {
        // A stable sort keeps relocations at the same address in the order add_reloc received
        // them.
        std::stable_sort(section.relocs.begin(), section.relocs.end(),
                         [](const Mipsweave::Reloc& a, const Mipsweave::Reloc& b) { return a.address < b.address; });
    }
    return std::move(context_);
}

}  // namespace mipsweave_test
