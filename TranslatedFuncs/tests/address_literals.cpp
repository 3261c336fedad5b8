/*
 * Finds hexadecimal integer literals in C++ source text in one forward pass that skips comments,
 * quoted literals and raw strings, and records each literal's value, starting line and the joined
 * names of the namespaces open around it. Scanner keeps a position, a line count and a brace
 * depth. step picks what to do from the current character, and a namespace block pushes a Scope
 * tagged with the depth outside it, popped when a closing brace returns to that depth.
 * scan_game_sources collects .cpp and .hpp files under a folder, sorts them and passes each file's
 * text through find_hex_literals.
 */
#include "address_literals.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace address_literals {
namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Returns 0..15 for a hex digit and -1 for anything else, which is what ends the digit loop in
// hex_value.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of a preprocessing number when it is a hexadecimal integer literal of at most
// 32 bits.
std::optional<std::uint32_t> hex_value(std::string_view number) {
    // Needs "0x" plus at least one more character, so decimal numbers and a bare "0x" give
    // nothing.
    if (number.size() < 3 || number[0] != '0' || (number[1] != 'x' && number[1] != 'X')) return std::nullopt;
    std::uint64_t value = 0;
    std::size_t i = 2;
    bool digits = false;
    // Digit separators are skipped, so 0x0041'9A80 reads as 0x00419A80.
    for (; i < number.size() && (hex_digit(number[i]) >= 0 || number[i] == '\''); ++i) {
        if (number[i] == '\'') continue;
        // Checked before each multiply so the 64-bit value cannot overflow on long digit runs; a
        // ninth significant digit, as in 0x100000000, is caught after the loop instead.
        if (value > 0xFFFFFFFFull) return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(hex_digit(number[i]));
        digits = true;
    }
    if (!digits || value > 0xFFFFFFFFull) return std::nullopt;
    // Only integer-suffix letters may follow the digits; the '.' of 0x1.8p-2f or the 'p' of 0x1p3
    // rejects the number.
    for (; i < number.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(number[i])));
        if (c != 'u' && c != 'l' && c != 'z') return std::nullopt;  // a hexadecimal float, or no literal
    }
    return static_cast<std::uint32_t>(value);
}

// Holds only a view of the text, which must outlive run; run moves the collected literals out, so
// each Scanner serves one run.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::vector<HexLiteral> run() {
        while (pos_ < text_.size()) step();
        return std::move(found_);
    }

private:
    // An open namespace block; the recorded depth lets its own '}' be told apart from the braces
    // of functions and initializers inside it.
    struct Scope {
        std::string name;  // empty for an unnamed namespace
        int depth;         // the brace depth outside it
    };

    // Returns '\0' past the end, so lookahead never reads out of range.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }

    // Every consumed character passes through here, so line_ stays right; stops at the end even if
    // count overshoots.
    void advance(std::size_t count = 1) {
        for (; count > 0 && pos_ < text_.size(); --count, ++pos_)
            if (text_[pos_] == '\n') ++line_;
    }

    // Consumes through the end marker, or to the end of the text when the marker is absent, as for
    // an unterminated comment.
    void skip_until(std::string_view end) {
        const std::size_t at = text_.find(end, pos_);
        advance(at == std::string_view::npos ? text_.size() - pos_ : at + end.size() - pos_);
    }

    // A backslash consumes two characters so an escaped quote does not end the literal; stopping
    // at a newline keeps an unterminated literal from swallowing the rest of the file; the last
    // advance eats the closing quote.
    void skip_quoted() {
        const char quote = peek();
        advance();
        while (pos_ < text_.size() && peek() != quote && peek() != '\n') advance(peek() == '\\' ? 2 : 1);
        advance();
    }

    // At the quote of R"delimiter( ... )delimiter".
    void skip_raw_string() {
        const std::size_t open = text_.find('(', pos_);
        if (open == std::string_view::npos) {
            advance(text_.size() - pos_);
            return;
        }
        // The delimiter is the text between the quote and '('; for R"d(0x5 )" 0x6)d" the closing
        // is )d", so the inner )" does not end it.
        const std::string closing = ")" + std::string(text_.substr(pos_ + 1, open - pos_ - 1)) + "\"";
        advance(open + 1 - pos_);
        skip_until(closing);
    }

    void skip_spaces() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(peek())) != 0) advance();
    }

    std::string_view take_word() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_word_char(peek())) advance();
        return text_.substr(start, pos_ - start);
    }

    // After the keyword `namespace`: a block opens a scope; an alias (`namespace r = x;`)
    // opens none.
    void namespace_head() {
        // Collects a nested name such as game::ui; for `namespace r = ui;` the loop stops at '='
        // and no scope opens.
        std::string name;
        for (;;) {
            skip_spaces();
            if (is_word_char(peek())) {
                name += take_word();
            } else if (peek() == ':' && peek(1) == ':') {
                name += "::";
                advance(2);
            } else {
                break;
            }
        }
        if (peek() != '{') return;
        advance();
        // The depth is recorded before it rises, so the '}' that brings depth_ back to it pops
        // this scope. Unnamed namespaces are pushed with an empty name.
        scopes_.push_back({name, depth_});
        ++depth_;
    }

    // Skips empty names, so game, an unnamed namespace, then ui join to "game::ui".
    std::string scope() const {
        std::string joined;
        for (const Scope& s : scopes_) {
            if (s.name.empty()) continue;
            if (!joined.empty()) joined += "::";
            joined += s.name;
        }
        return joined;
    }

    // Consumes a whole preprocessing number so parts of it, like the 5 of 1e+5, are never scanned
    // as numbers of their own.
    void number() {
        const int line = line_;
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = peek();
            // text_[pos_ - 1] is read only for a sign, which cannot be the first character because
            // number starts at a digit.
            if ((c == '+' || c == '-') && std::string_view("eEpP").find(text_[pos_ - 1]) != std::string_view::npos) {
                advance();
            } else if (is_word_char(c) || c == '.' || (c == '\'' && is_word_char(peek(1)))) {
                advance();
            } else {
                break;
            }
        }
        // The line is the one where the literal starts.
        if (const auto value = hex_value(text_.substr(start, pos_ - start))) found_.push_back({*value, line, scope()});
    }

    void step() {
        const char c = peek();
        if (c == '/' && peek(1) == '/') {
            skip_until("\n");
        } else if (c == '/' && peek(1) == '*') {
            advance(2);
            skip_until("*/");
        } else if (c == '"' || c == '\'') {
            skip_quoted();
        } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            number();
        } else if (is_word_char(c)) {
            // Identifiers are consumed whole, so digits inside func_00419A80 or x0x1 never start a
            // number.
            const std::string_view word = take_word();
            // A raw prefix counts only with the quote right after it; other words go on without
            // effect.
            if (peek() == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR")) {
                skip_raw_string();
            } else if (word == "namespace") {
                namespace_head();
            }
        } else if (c == '{') {
            ++depth_;
            advance();
        } else if (c == '}') {
            --depth_;
            if (!scopes_.empty() && scopes_.back().depth == depth_) scopes_.pop_back();
            advance();
        } else {
            advance();
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int depth_ = 0;
    std::vector<Scope> scopes_;
    std::vector<HexLiteral> found_;
};

// Only the directory parts of the path are checked, at any depth, so a file named tests.cpp is
// kept.
bool in_skipped_folder(const std::filesystem::path& relative) {
    for (const std::filesystem::path& part : relative.parent_path())
        if (part == "tests" || part == "fuzz" || part == "coverage") return true;
    return false;
}

}  // namespace

std::vector<HexLiteral> find_hex_literals(std::string_view source) { return Scanner(source).run(); }

std::vector<SourceLiteral> scan_game_sources(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".hpp")) continue;
        // The path is made relative first, so folder names above the scanned root, such as this
        // tests folder, do not exclude everything.
        if (!in_skipped_folder(path.lexically_relative(folder))) files.push_back(path);
    }
    // Directory iteration order is unspecified; sorting makes the output order stable.
    std::sort(files.begin(), files.end());

    std::vector<SourceLiteral> literals;
    for (const std::filesystem::path& path : files) {
        // Binary mode keeps the bytes unchanged; lines are counted by '\n' alone, so CRLF files
        // number lines the same.
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + path.string());
        std::ostringstream text;
        text << in.rdbuf();
        for (HexLiteral& literal : find_hex_literals(text.str()))
            literals.push_back({path.lexically_relative(folder).generic_string(), std::move(literal)});
    }
    return literals;
}

}  // namespace address_literals
