#include "function_list.hpp"

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace gen_game_tables {

namespace {

// Splits on every tab, keeping empty fields: "a\t\tb" gives three fields, a trailing tab gives an
// empty last field, and a line with no tab gives one field.
std::vector<std::string_view> split_tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// The whole text must be digits of the base; a sign, a trailing character or a value above 32 bits
// fails, since from_chars reports it.
bool parse_number(std::string_view text, int base, std::uint32_t& out) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out, base);
    return !text.empty() && result.ec == std::errc{} && result.ptr == end;
}

bool is_identifier(std::string_view text) {
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

GameFunction parse_row(std::string_view line, const std::string& where) {
    const auto fields = split_tabs(line);
    if (fields.size() != 5) throw std::runtime_error(where + ": expected 5 tab-separated fields");

    GameFunction function;
    std::string_view address = fields[0];
    // The "0x" is stripped before parsing because from_chars accepts no prefix; "0x" alone leaves
    // empty text and fails.
    if (!address.starts_with("0x") || !parse_number(address.substr(2), 16, function.address)) {
        throw std::runtime_error(where + ": bad address '" + std::string(address) + "'");
    }
    // Parsed as 32 bits first, so an out-of-range section is refused before it is stored as
    // unsigned.
    std::uint32_t section = 0;
    if (!parse_number(fields[1], 10, section)) {
        throw std::runtime_error(where + ": bad section '" + std::string(fields[1]) + "'");
    }
    function.section = section;
    if (!is_identifier(fields[2])) throw std::runtime_error(where + ": bad name '" + std::string(fields[2]) + "'");
    function.name = fields[2];
    if (fields[3] != "translated" && fields[3] != "native") {
        throw std::runtime_error(where + ": kind must be translated or native");
    }
    function.native = fields[3] == "native";
    if (!parse_number(fields[4], 10, function.size)) {
        throw std::runtime_error(where + ": bad size '" + std::string(fields[4]) + "'");
    }
    // Size 0 and kind native must go together: "native" with 12 fails, and so does "translated"
    // with 0.
    if (function.native != (function.size == 0)) {
        throw std::runtime_error(where + ": a native function has size 0 and only a native one");
    }
    return function;
}

}  // namespace

std::vector<GameFunction> read_function_list(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path.string() + ": cannot read the function list");

    std::vector<GameFunction> functions;
    std::unordered_map<std::string, int> line_of_name;
    std::unordered_map<std::uint32_t, int> line_of_address;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The carriage return of a CRLF file is dropped before the blank check, so a line holding
        // only "\r" is skipped too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1 || line.empty()) continue;  // header row
        const std::string where = path.string() + ":" + std::to_string(number);
        GameFunction function = parse_row(line, where);
        // A failed emplace keeps the first line number, which the error then quotes; the name is
        // checked before the address, so a row repeating both reports the name.
        if (const auto [it, added] = line_of_name.emplace(function.name, number); !added) {
            throw std::runtime_error(where + ": name " + function.name + " already listed at line " +
                                     std::to_string(it->second));
        }
        if (const auto [it, added] = line_of_address.emplace(function.address, number); !added) {
            throw std::runtime_error(where + ": address already listed at line " + std::to_string(it->second));
        }
        functions.push_back(std::move(function));
    }
    return functions;
}

}  // namespace gen_game_tables
