/*
 * Answers the --where query: the text is tried both as a hex address and as a name, and the first
 * entry matching either is looked up by the same index in the parallel location list.
 */
#include "where.hpp"

#include <charconv>
#include <cstdio>

namespace game {

namespace {

std::optional<std::uint32_t> parse_address(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Rejects an empty string (a bare "0x" too), trailing characters and values over 32 bits; e.g.
    // "0x80001000" parses, "12g" does not.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string described(const CoverageEntry& entry) {
    char address[16];
    std::snprintf(address, sizeof address, "0x%08X", entry.address);
    return std::string(entry.name) + " (" + address + ")";
}

}  // namespace

std::optional<std::string> where_defined(std::string_view query, std::span<const CoverageEntry> entries,
                                         std::span<const DefinitionLocation> locations) {
    const std::optional<std::uint32_t> address = parse_address(query);
    // Stops at the shorter span, so an entry past the end of the locations is never matched.
    for (std::size_t i = 0; i < entries.size() && i < locations.size(); ++i) {
        const CoverageEntry& entry = entries[i];
        if (entry.name != query && (!address || entry.address != *address)) continue;
        const DefinitionLocation& location = locations[i];
        if (location.file == nullptr) return described(entry) + " is not built yet: a generated stand-in";
        return std::string(location.file) + ":" + std::to_string(location.line) + ": " + described(entry);
    }
    return std::nullopt;
}

}  // namespace game
