/*
 * Serializes a SymbolFile into the byte layout the mod symbol reader parses, and gives tests two
 * helpers for patching files and filling code images. build() writes every record into a
 * little-endian body while collecting names into a string pool. It then emits the 8-byte magic,
 * version 1, ten 32-bit counts ending with the padded pool size, the pool, and finally the body.
 * Body records follow the same table order as the counts, and names are stored only as (start,
 * size) pairs into the pool.
 */
#include "symbol_file_builder.hpp"

namespace mipsweave_test {
namespace {

class Writer {
public:
    // Writes the least significant byte first, so 0x11223344 becomes 44 33 22 11.
    void u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    std::vector<std::uint8_t> bytes;
};

class StringPool {
public:
    // (start, size) of `name` in the pool.
    std::pair<std::uint32_t, std::uint32_t> add(const std::string& name) {
        // Names are appended with no separator or terminator, so adding "dep" and then "" gives
        // the empty name start 3 and size 0.
        const auto start = static_cast<std::uint32_t>(data.size());
        data += name;
        return {start, static_cast<std::uint32_t>(name.size())};
    }
    std::string data;
};

}  // namespace

std::vector<std::uint8_t> SymbolFile::build() const {
    StringPool pool;
    Writer body;
    for (const SymbolSection& s : sections) {
        // Each section record is seven words: the five fields, then the function and relocation
        // counts at bytes 20 and 24 of the record, with the functions and relocations right after
        // it.
        for (const std::uint32_t field : {s.flags, s.rom, s.vram, s.size, s.bss_size}) body.u32(field);
        body.u32(static_cast<std::uint32_t>(s.funcs.size()));
        body.u32(static_cast<std::uint32_t>(s.relocs.size()));
        for (const auto& f : s.funcs) {
            body.u32(f.section_offset);
            body.u32(f.size);
        }
        for (const auto& r : s.relocs) {
            for (const std::uint32_t field : {r.section_offset, r.type, r.target_offset_or_index, r.target_section})
                body.u32(field);
        }
    }
    for (const std::string& name : dependencies) {
        const auto [start, size] = pool.add(name);
        // A dependency record is a zero word followed by the name's start and size.
        body.u32(0);
        body.u32(start);
        body.u32(size);
    }
    for (const auto* table : {&imports, &dependency_events}) {
        for (const Named& named : *table) {
            const auto [start, size] = pool.add(named.name);
            body.u32(start);
            body.u32(size);
            body.u32(named.index);
        }
    }
    const auto write_links = [&body](const std::vector<FunctionLink>& links) {
        for (const FunctionLink& link : links) {
            for (const std::uint32_t field : {link.function_index, link.section_rom, link.vram, link.flags})
                body.u32(field);
        }
    };
    write_links(replacements);
    for (const Named& e : exports) {
        const auto [start, size] = pool.add(e.name);
        body.u32(e.index);
        body.u32(start);
        body.u32(size);
    }
    for (const CallbackRecord& c : callbacks) {
        body.u32(c.dependency_event);
        body.u32(c.function_index);
    }
    for (const std::string& name : events) {
        const auto [start, size] = pool.add(name);
        body.u32(start);
        body.u32(size);
    }
    write_links(hooks);

    while (pool.data.size() % 4 != 0) pool.data.push_back('\0');
    Writer file;
    for (const char c : std::string_view("Q7TXSYMS")) file.bytes.push_back(static_cast<std::uint8_t>(c));
    // The header comes to 52 bytes: magic at 0, version at 8, counts from 12 to 44 and the string
    // data size at 48.
    file.u32(1);
    for (const std::size_t count :
         {sections.size(), dependencies.size(), imports.size(), dependency_events.size(), replacements.size(),
          exports.size(), callbacks.size(), events.size(), hooks.size(), pool.data.size()}) {
        file.u32(static_cast<std::uint32_t>(count));
    }
    // The pool precedes the body, so the first body record starts at 52 plus the padded pool size.
    file.bytes.insert(file.bytes.end(), pool.data.begin(), pool.data.end());
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return file.bytes;
}

void put_u32_le(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // at() throws std::out_of_range rather than writing past the end, so patching a truncated file
    // fails loudly.
    for (int i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_code(std::vector<std::uint8_t>& image, std::uint32_t rom, std::span<const std::uint32_t> words) {
    // Resizing fills new bytes with zero and never shrinks an image that is already larger.
    if (image.size() < rom + 4 * words.size()) image.resize(rom + 4 * words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Each word is written most significant byte first, so 0x11223344 becomes 11 22 33 44.
        for (int b = 0; b < 4; ++b) image[rom + 4 * i + b] = static_cast<std::uint8_t>(words[i] >> (24 - 8 * b));
    }
}

}  // namespace mipsweave_test
