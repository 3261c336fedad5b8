#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct EmbeddedModule {
    std::string name;  // a C++ identifier
    std::vector<std::uint32_t> words;
    // Whether the renderer's SPIR-V parser reads it (a fixed module only reaches the graphics API).
    bool parsed = true;
};

// The header declares each module as a span of words in Lumora::EmbeddedShaders, and a list
// of them all by name; the source defines them.
void writeHeader(std::ostream& out, const std::vector<EmbeddedModule>& modules);
void writeSource(std::ostream& out, const std::string& headerName, const std::vector<EmbeddedModule>& modules);
