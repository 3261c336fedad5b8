#pragma once
// Builds a translator Context from assembly sources, as the symbol-file reader would fill
// it: functions laid out one after another in their sections, their words in the code
// image in the console's byte order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mipsweave/context.hpp"

namespace mipsweave_test {

class ContextBuilder {
public:
    // Starts a section; later functions and data go into it, from its vram on.
    void add_section(std::uint32_t vram, bool relocatable = true);
    // Appends a function assembled at the next free address of the section; returns its index.
    std::size_t add_function(const std::string& name, std::string_view source);
    // Appends data words (host order) at the next free address; returns their vram.
    std::uint32_t add_data(const std::vector<std::uint32_t>& words);
    void add_reloc(const Mipsweave::Reloc& reloc);
    std::uint32_t next_vram() const;

    Mipsweave::Context build();

private:
    Mipsweave::Section& current();
    Mipsweave::Context context_;
};

}  // namespace mipsweave_test
