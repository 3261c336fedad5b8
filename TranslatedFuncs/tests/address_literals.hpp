#pragma once
// The hexadecimal integer literals of the game code's sources, with the line and the named
// namespace each stands in: the game code names the routines it pushes, queues, calls by
// address or stores as handlers by such literals, in its constant headers, tables and lists.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace address_literals {

struct HexLiteral {
    std::uint32_t value;
    int line;
    std::string scope;  // "game::ui_routine"; unnamed namespaces add nothing
};

// The literals of one source text, in text order. Comments, string, raw string and character
// literals are skipped, digit separators are allowed, and a literal above 32 bits or a
// hexadecimal floating literal is no address and not reported.
std::vector<HexLiteral> find_hex_literals(std::string_view source);

struct SourceLiteral {
    std::string file;  // relative to the scanned folder
    HexLiteral literal;
};

// The literals of every .cpp and .hpp file under `folder`, except in folders named tests,
// fuzz or coverage (the game code's test and tool sources), in sorted path order. Throws
// std::runtime_error when a file cannot be read.
std::vector<SourceLiteral> scan_game_sources(const std::filesystem::path& folder);

}  // namespace address_literals
