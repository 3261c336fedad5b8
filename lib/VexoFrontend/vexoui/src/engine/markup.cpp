/*
 * Turns a markup string into Element nodes appended under a given parent. parse_markup cuts the
 * input to kMaxMarkupBytes and then runs a Parser that moves one cursor forward through the text,
 * reading either a text run or a tag at each step. The Parser keeps a stack of open elements that
 * new nodes are appended to; the stack starts with the parent. Tags that the tree refuses, or that
 * go past kMaxMarkupNodes, are dropped together with their content by counting a skip depth.
 * decode_entities turns named and numeric character references in text and attribute values into
 * UTF-8.
 */
#include "vexoui/engine/markup.hpp"

#include <cctype>
#include <charconv>
#include <memory>
#include <vector>

#include "vexoui/engine/element_factory.hpp"
#include "vexoui/engine/element.hpp"

namespace vexoui::engine {

namespace {

// These tags never go on the open stack, so they take no content and need no closing tag.
bool is_void_tag(std::string_view tag) { return tag == "br" || tag == "img" || tag == "input" || tag == "hr"; }

// Characters allowed in tag and attribute names. A '<' followed by any other character is skipped
// as a stray character in tag().
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

// Encodes a code point as one to four UTF-8 bytes. Zero, values above U+10FFFF and surrogate
// halves become U+FFFD. Example: 0xE9 is below 0x800, so it is written as 0xC0|0x03 = 0xC3
// followed by 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// The Parser holds a string_view, so the text must outlive it. The root stays at the bottom of
// open_ and is never popped, because closing_tag's search stops above index 0.
class Parser {
public:
    Parser(std::string_view text, Element& root) : text_(text) { open_.push_back(&root); }

    // Each call to tag() or text_run() moves pos_ forward by at least one character, so the loop
    // always ends.
    void run() {
        while (pos_ < text_.size()) {
            if (text_[pos_] == '<') tag();
            else text_run();
        }
    }

private:
    Element* current() const { return open_.back(); }

    void text_run() {
        auto end = text_.find('<', pos_);
        if (end == std::string_view::npos) end = text_.size();
        auto raw = text_.substr(pos_, end - pos_);
        pos_ = end;
        // Whitespace-only runs, such as indentation between tags, make no text nodes. Text is also
        // dropped while a refused tag's content is being skipped.
        if (skipping_ > 0 || raw.find_first_not_of(" \t\r\n") == std::string_view::npos) return;
        if (nodes_ >= kMaxMarkupNodes) return;
        auto node = std::make_unique<Element>("#text");
        node->set_text(decode_entities(raw));
        // A node counts toward the cap only when the tree accepts it.
        if (current()->append_child(std::move(node))) ++nodes_;
    }

    void tag() {
        // An unterminated comment consumes the rest of the input.
        if (text_.compare(pos_, 4, "<!--") == 0) {
            auto end = text_.find("-->", pos_ + 4);
            pos_ = end == std::string_view::npos ? text_.size() : end + 3;
            return;
        }
        if (text_.compare(pos_, 2, "</") == 0) return closing_tag();
        if (pos_ + 1 >= text_.size() || !is_name_char(text_[pos_ + 1])) {  // "<" that starts no tag: skip it
            ++pos_;
            return;
        }
        ++pos_;
        auto name = take_name();
        std::vector<std::pair<std::string, std::string>> attributes;
        bool self_closing = false;
        // Reads attributes until '>' or the end of the text. A '/' anywhere in the tag marks it
        // self-closing, not only when it comes just before '>'.
        while (pos_ < text_.size()) {
            skip_spaces();
            if (pos_ >= text_.size()) break;
            char c = text_[pos_];
            if (c == '>') { ++pos_; break; }
            if (c == '/') { self_closing = true; ++pos_; continue; }
            auto attribute = take_name();
            // A character that starts no name, such as a stray quote, is skipped so the loop keeps
            // moving forward.
            if (attribute.empty()) { ++pos_; continue; }
            std::string value;
            skip_spaces();
            if (pos_ < text_.size() && text_[pos_] == '=') {
                ++pos_;
                skip_spaces();
                value = decode_entities(take_value());
            }
            // Attributes past the cap are still read, so the cursor moves past them, but they are
            // thrown away. Duplicate attributes are kept and applied in order by set_attribute.
            if (attributes.size() < kMaxAttributesPerTag) attributes.emplace_back(attribute, std::move(value));
        }
        // Only a tag that has content opens a level. This keeps skipping_ in step with the closing
        // tags that will follow.
        bool has_content = !self_closing && !is_void_tag(name);
        // While skipping, only the depth is tracked. Any closing tag lowers it again.
        if (skipping_ > 0) {
            if (has_content) ++skipping_;
            return;
        }
        if (nodes_ >= kMaxMarkupNodes) {
            if (has_content) ++skipping_;
            return;
        }
        // append_child returns null when the tree refuses the element. Its content is then skipped
        // as well.
        auto element = create_element(name);
        Element* raw = current()->append_child(std::move(element));
        if (raw) ++nodes_;
        if (!raw) {
            if (has_content) ++skipping_;
            return;
        }
        for (const auto& [key, value] : attributes) raw->set_attribute(key, value);
        if (has_content) open_.push_back(raw);
    }

    // The rest of the closing tag up to '>' is ignored. The stack is searched from the top for the
    // same name, and that entry is popped together with everything above it. For example, with
    // open_ = [root, div, p], "</div>" resizes the stack to [root]. A name that is not on the
    // stack changes nothing.
    void closing_tag() {
        pos_ += 2;
        auto name = take_name();
        auto end = text_.find('>', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
        if (skipping_ > 0) {
            --skipping_;
            return;
        }
        for (std::size_t i = open_.size(); i-- > 1;) {
            if (open_[i]->tag() != name) continue;
            open_.resize(i);
            return;
        }
    }

    // Lowercases the name, so tags and attributes match regardless of case. Returns an empty
    // string when the cursor is not on a name character.
    std::string take_name() {
        auto start = pos_;
        while (pos_ < text_.size() && is_name_char(text_[pos_])) ++pos_;
        std::string name(text_.substr(start, pos_ - start));
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }

    // A quoted value ends at the matching quote, or at the end of the text if the quote is never
    // closed, and the quotes are not included. An unquoted value ends at whitespace or '>', so
    // "a=b/>" gives "b/".
    std::string_view take_value() {
        if (pos_ >= text_.size()) return {};
        char quote = text_[pos_];
        if (quote == '"' || quote == '\'') {
            auto end = text_.find(quote, pos_ + 1);
            if (end == std::string_view::npos) end = text_.size();
            auto value = text_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = std::min(end + 1, text_.size());
            return value;
        }
        auto start = pos_;
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != '>')
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    void skip_spaces() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Element*> open_;
    // Counts nested content-bearing tags whose whole subtree is being dropped.
    std::size_t skipping_ = 0;  // open tags being dropped
    std::size_t nodes_ = 0;     // elements and text runs made so far
};

}  // namespace

// For each '&', looks for a ';' a short distance ahead. The name between them is checked against
// six named entities and then against the numeric forms. If nothing matches, the '&' is copied as
// is and scanning continues just after it, so the rest of the name is copied as plain text.
// Example: "&#x41;" gives the hex digits "41", which become 'A'.
std::string decode_entities(std::string_view text) {
    // Longer than any name or number decoded below: the closing ';' is looked for only this far, so a text of
    // '&' without one stays linear.
    constexpr std::size_t kLongestEntityName = 9;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto semicolon = std::string_view::npos;
        if (text[i] == '&') {
            auto name_end = text.substr(i + 1, kLongestEntityName + 1).find(';');
            if (name_end != std::string_view::npos) semicolon = i + 1 + name_end;
        }
        if (semicolon == std::string_view::npos) {
            out.push_back(text[i]);
            continue;
        }
        auto name = text.substr(i + 1, semicolon - i - 1);
        static const std::pair<std::string_view, std::string_view> named[] = {
            {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
        bool done = false;
        for (const auto& [n, replacement] : named)
            if (n == name) out += replacement, done = true;
        // A numeric reference is '#' followed by decimal digits, or '#x' or '#X' followed by hex
        // digits. from_chars must use up every digit. An empty digit string, or a value too large
        // for uint32, leaves the text unchanged.
        if (!done && name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            auto digits = name.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
                append_utf8(out, code);
                done = true;
            }
        }
        if (!done) {
            out.push_back('&');
            continue;
        }
        // Moves i to the ';'; the loop's ++i then steps past it.
        i = semicolon;
    }
    return out;
}

void parse_markup(std::string_view markup, Element& parent) {
    // The cut can fall inside a tag or an entity. The parser treats that tail like any other
    // unterminated input.
    if (markup.size() > kMaxMarkupBytes) markup = markup.substr(0, kMaxMarkupBytes);
    Parser(markup, parent).run();
}

}  // namespace vexoui::engine
