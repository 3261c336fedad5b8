/*
 * Finds `GAME_FUNCTION(name)` definitions in one forward pass of a Cursor over each source text,
 * skipping comments, literals, numbers and preprocessor lines so that a keyword inside them is not
 * taken. find_definitions records the line of each keyword it accepts. scan_definitions collects
 * the .cpp files, sorts them, reads each one whole and fills in the file of every definition. The
 * Cursor counts lines and tracks whether only whitespace comes before the position on its line,
 * which is how a `#` is told to start a directive.
 */
#include "definition_scan.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gen_game_tables {

namespace {

bool is_identifier_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A cursor over the source that keeps count of lines.
class Cursor {
public:
    // The cursor views the text without copying it, so the text must outlive the cursor and the
    // views that take_identifier returns.
    explicit Cursor(std::string_view text) : text_(text) {}

    bool done() const { return pos_ >= text_.size(); }
    // Past the end this gives '\0', which no check matches, so lookahead needs no separate bounds
    // test.
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
    int line() const { return line_; }
    bool at_line_start() const { return at_line_start_; }

    // Never moves past the end, so a count larger than what is left just stops there; spaces keep
    // the line-start flag, so in "  #if" the `#` still counts as at the line start.
    void advance(std::size_t count = 1) {
        for (; count > 0 && !done(); --count, ++pos_) {
            if (text_[pos_] == '\n') {
                ++line_;
                at_line_start_ = true;
            } else if (!is_space(text_[pos_])) {
                at_line_start_ = false;
            }
        }
    }

    void skip_spaces() {
        while (!done() && is_space(peek())) advance();
    }

    // Gives an empty view when the cursor is not on an identifier character.
    std::string_view take_identifier() {
        const std::size_t start = pos_;
        while (!done() && is_identifier_char(peek())) advance();
        return text_.substr(start, pos_ - start);
    }

    void skip_to_line_end() {
        while (!done() && peek() != '\n') advance();
    }

    // A preprocessor line, with its backslash continuations.
    void skip_directive() {
        while (!done() && peek() != '\n') advance(peek() == '\\' ? 2 : 1);
    }

    void skip_block_comment() {
        advance(2);
        while (!done() && !(peek() == '*' && peek(1) == '/')) advance();
        advance(2);
    }

    // A quoted literal starting at the quote character.
    void skip_quoted() {
        // An escape steps over two characters so that \" does not close the literal; a newline
        // also ends it, so an unclosed literal cannot swallow the rest of the file.
        const char quote = peek();
        advance();
        while (!done() && peek() != quote && peek() != '\n') advance(peek() == '\\' ? 2 : 1);
        advance();
    }

    // A raw string literal starting at its opening quote: R"delimiter( ... )delimiter".
    void skip_raw_string() {
        // The delimiter is the text between the quote and '('; for R"x(a)")x" the closing is )x"
        // and the inner )" does not end the literal. With no '(' or no closing, everything to the
        // end of the text is skipped.
        const std::size_t open = text_.find('(', pos_);
        std::size_t end = text_.size();
        if (open != std::string_view::npos) {
            const std::string closing = ")" + std::string(text_.substr(pos_ + 1, open - pos_ - 1)) + "\"";
            const std::size_t close = text_.find(closing, open);
            if (close != std::string_view::npos) end = close + closing.size();
        }
        // Advancing through the literal keeps the line count right across the newlines inside it.
        advance(end - pos_);
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool at_line_start_ = true;
};

bool is_raw_string_prefix(std::string_view identifier) {
    return identifier == "R" || identifier == "u8R" || identifier == "uR" || identifier == "UR" || identifier == "LR";
}

// After the GAME_FUNCTION keyword: "(name)" not followed by ';' is a definition.
std::string definition_name(Cursor& cursor) {
    cursor.skip_spaces();
    // Any other character means the keyword was used as a plain word; the main loop goes on from
    // where this call stopped.
    if (cursor.peek() != '(') return {};
    cursor.advance();
    cursor.skip_spaces();
    std::string name(cursor.take_identifier());
    cursor.skip_spaces();
    // A missing name, or more than one word inside the parentheses, as in GAME_FUNCTION(a b), is
    // no definition.
    if (name.empty() || cursor.peek() != ')') return {};
    cursor.advance();
    cursor.skip_spaces();
    // Only a ';' makes a declaration; a body or the end of the text, where peek gives '\0', counts
    // as a definition.
    return cursor.peek() == ';' ? std::string{} : name;
}

}  // namespace

std::vector<Definition> find_definitions(std::string_view source) {
    std::vector<Definition> found;
    Cursor cursor(source);
    // Every branch consumes at least one character, so the loop always ends.
    while (!cursor.done()) {
        const char c = cursor.peek();
        if (c == '#' && cursor.at_line_start()) {
            cursor.skip_directive();
        } else if (c == '/' && cursor.peek(1) == '/') {
            cursor.skip_to_line_end();
        } else if (c == '/' && cursor.peek(1) == '*') {
            cursor.skip_block_comment();
        } else if (c == '"' || c == '\'') {
            cursor.skip_quoted();
        } else if (c >= '0' && c <= '9') {
            // A number, with its digit separators and suffixes.
            while (is_identifier_char(cursor.peek()) || cursor.peek() == '\'' || cursor.peek() == '.') cursor.advance();
        } else if (is_identifier_char(c)) {
            const int line = cursor.line();
            const std::string_view identifier = cursor.take_identifier();
            // Only one of these prefixes directly followed by '"' starts a raw string; a prefix
            // like u8 followed by '"' leaves the quote to the quoted-literal branch.
            if (cursor.peek() == '"' && is_raw_string_prefix(identifier)) {
                cursor.skip_raw_string();
            } else if (identifier == "GAME_FUNCTION") {
                std::string name = definition_name(cursor);
                if (!name.empty()) found.push_back({std::move(name), {}, line});
            }
        } else {
            cursor.advance();
        }
    }
    return found;
}

std::vector<Definition> scan_definitions(const std::vector<std::filesystem::path>& folders) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::path& folder : folders) {
        if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + ": not a folder");
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
            // This skips the contents of every folder named `tests` at any depth; a folder passed
            // in is never an entry itself, so it is searched even when named `tests`.
            if (it->is_directory() && it->path().filename() == "tests") {
                it.disable_recursion_pending();
            } else if (it->is_regular_file() && it->path().extension() == ".cpp") {
                files.push_back(it->path());
            }
        }
    }
    // Sorting makes the order independent of the order in which directories are listed.
    std::sort(files.begin(), files.end());

    std::vector<Definition> definitions;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error(file.string() + ": cannot read");
        std::ostringstream text;
        text << in.rdbuf();
        for (Definition& definition : find_definitions(text.str())) {
            // The file is filled in here because find_definitions leaves it empty.
            definition.file = file;
            definitions.push_back(std::move(definition));
        }
    }
    return definitions;
}

}  // namespace gen_game_tables
