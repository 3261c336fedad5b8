/*
 * Parses a small CSS dialect into a StyleSheetContainer of rules. parse strips comments, scans for
 * blocks, and skips at-rules and blocks that contain nested braces. It parses each block's
 * declarations once and shares them among all the selectors of a comma list. A selector is a chain
 * of compounds joined by descendant or child combinators. parse_compound adds id, class or
 * pseudo-class, and tag weights into one specificity number, each kind in its own bit range. Each
 * rule's order is its index in the container; merge and combine renumber it so that later sheets
 * win ties.
 */
#include <cctype>
#include <optional>

#include "vexoui/engine/style_sheet.hpp"

namespace vexoui::engine {

namespace {

// A selector with more compounds than this is rejected as a whole.
constexpr std::size_t kMaxCompounds = 32;

// The cast keeps bytes above 127 from reaching isalnum as negative values.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// Consumes the longest run of name characters at the front and returns it; the result is empty
// when the text does not start with one.
std::string_view take_name(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && is_name_char(text[n])) ++n;
    auto name = text.substr(0, n);
    text.remove_prefix(n);
    return name;
}

// before and after still parse but map to kNeverMatches. An unknown name yields nullopt, which
// drops the whole selector.
std::optional<std::uint32_t> pseudo_bit(std::string_view name) {
    if (name == "hover") return kHover;
    if (name == "active") return kActive;
    if (name == "focus") return kFocus;
    if (name == "checked") return kChecked;
    if (name == "disabled") return kDisabled;
    if (name == "before" || name == "after") return kNeverMatches;
    return std::nullopt;
}

// One compound selector; `allow_not` is false inside :not(), which takes simple selectors only.
std::optional<Compound> parse_compound(std::string_view text, bool allow_not, std::uint32_t& specificity) {
    // A selector such as "div.a#b" scores 1 + 1024 + 1048576 = 1049601, so one id outranks up to
    // 1023 classes.
    Compound compound;
    // A leading '*' adds nothing to specificity; a leading name is the tag and weighs 1.
    if (!text.empty() && text.front() == '*') {
        text.remove_prefix(1);
    } else if (!text.empty() && is_name_char(text.front())) {
        compound.tag = take_name(text);
        specificity += 1;
    }
    while (!text.empty()) {
        char kind = text.front();
        text.remove_prefix(1);
        // "::" is folded into ":", so "::before" parses the same as ":before".
        if (kind == ':' && !text.empty() && text.front() == ':') text.remove_prefix(1);
        auto name = take_name(text);
        // A marker with no name after it, as in "a." or "a#", rejects the compound.
        if (name.empty()) return std::nullopt;
        if (kind == '#') {
            compound.id = name;
            specificity += 1 << 20;
        } else if (kind == '.') {
            compound.classes.emplace_back(name);
            specificity += 1 << 10;
        } else if (kind == ':' && name == "not" && allow_not) {
            // The first ')' closes the argument, so the argument cannot contain one. The negated
            // compound adds its weight to the same specificity total.
            auto close = text.find(')');
            if (text.empty() || text.front() != '(' || close == std::string_view::npos) return std::nullopt;
            // With allow_not false, a ":not" inside the argument falls through to the pseudo-class
            // branch; pseudo_bit does not know "not", so the selector is rejected.
            auto negated = parse_compound(text.substr(1, close - 1), false, specificity);
            if (!negated) return std::nullopt;
            compound.negations.push_back(std::move(*negated));
            text.remove_prefix(close + 1);
        } else if (kind == ':') {
            auto bit = pseudo_bit(name);
            if (!bit) return std::nullopt;
            compound.pseudo |= *bit;
            specificity += 1 << 10;
        } else {
            // Any other leading character, such as '[' or '+', rejects the compound.
            return std::nullopt;
        }
    }
    return compound;
}

std::optional<Selector> parse_selector(std::string_view text) {
    Selector selector;
    bool pending_child = false;
    text = trim(text);
    while (!text.empty()) {
        if (text.front() == '>') {
            // A '>' at the start, or right after another '>', rejects the selector.
            if (selector.compounds.empty() || pending_child) return std::nullopt;
            pending_child = true;
            text = trim(text.substr(1));
            continue;
        }
        // Whitespace or a '>' ends the current compound.
        auto end = text.find_first_of(" \t\n\r\f>");
        auto piece = text.substr(0, end);
        // A '>' may sit inside :not( ... ); compounds never contain spaces here.
        auto compound = parse_compound(piece, true, selector.specificity);
        // A failed compound, or one past kMaxCompounds, rejects the whole selector.
        if (!compound || selector.compounds.size() == kMaxCompounds) return std::nullopt;
        // There is one flag per gap between compounds: true for '>' and false for whitespace. For
        // example, "a > b c" gives compounds a, b, c and the flags {true, false}.
        if (!selector.compounds.empty()) selector.child_combinator.push_back(pending_child);
        pending_child = false;
        selector.compounds.push_back(std::move(*compound));
        text = end == std::string_view::npos ? std::string_view{} : trim(text.substr(end));
    }
    // A trailing '>' rejects the selector.
    if (selector.compounds.empty() || pending_child) return std::nullopt;
    return selector;
}

// Each comment becomes a single space so that the tokens on either side stay apart. An unclosed
// comment drops the rest of the text.
std::string strip_comments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "/*") == 0) {
            auto end = text.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 2;
            out.push_back(' ');
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

// Index just past the block that opens at `open`, or npos when it never closes.
std::size_t skip_block(std::string_view text, std::size_t open) {
    // Depth counts braces from open, so nested blocks are skipped together with their parent.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::shared_ptr<StyleSheetContainer> StyleSheetContainer::parse(std::string_view raw, std::string source_name) {
    auto container = std::make_shared<StyleSheetContainer>();
    // Input longer than kMaxStyleSheetBytes is cut off, not rejected.
    if (raw.size() > kMaxStyleSheetBytes) raw = raw.substr(0, kMaxStyleSheetBytes);
    auto text_storage = strip_comments(raw);
    std::string_view text = text_storage;
    // A single source-name string is shared by every rule of this sheet.
    auto source = std::make_shared<const std::string>(std::move(source_name));
    std::size_t pos = 0;
    while (pos < text.size()) {
        // The prelude is the text between pos and this '{'.
        auto open = text.find_first_of("{;}", pos);
        if (open == std::string_view::npos) break;
        if (text[open] != '{') {  // stray text, an at-rule without a block, or a stray brace
            pos = open + 1;
            continue;
        }
        auto end = skip_block(text, open);
        auto prelude = trim(text.substr(pos, open - pos));
        // An unclosed block runs to the end of the text and ends the scan.
        auto body_end = end == std::string_view::npos ? text.size() : end - 1;
        pos = end == std::string_view::npos ? text.size() : end;
        // At-rules that have blocks are skipped whole, including their nested content, because
        // skip_block has already moved past the matching brace.
        if (prelude.empty() || prelude.front() == '@') continue;
        auto body = text.substr(open + 1, body_end - open - 1);
        if (body.find('{') != std::string_view::npos) continue;  // nested blocks are not part of this dialect
        auto declarations = std::make_shared<const std::vector<Declaration>>(parse_declaration_list(body));
        // A block with no usable declarations adds no rules.
        if (declarations->empty()) continue;
        // Each comma-separated selector becomes its own rule sharing the same declarations. An
        // invalid one is dropped alone while its siblings still become rules, and each rule's
        // order is the index it takes.
        while (!prelude.empty()) {
            auto comma = prelude.find(',');
            if (auto selector = parse_selector(prelude.substr(0, comma)))
                container->rules_.push_back({std::move(*selector), declarations,
                                             static_cast<std::uint32_t>(container->rules_.size()), source});
            if (comma == std::string_view::npos) break;
            prelude.remove_prefix(comma + 1);
        }
    }
    return container;
}

// Appended rules are renumbered to their new index, so they sort after the existing rules at equal
// specificity.
void StyleSheetContainer::merge(const StyleSheetContainer& other) {
    for (const auto& rule : other.rules_) {
        rules_.push_back(rule);
        rules_.back().order = static_cast<std::uint32_t>(rules_.size() - 1);
    }
}

// beneath is copied first and this sheet's rules come after it, so this sheet wins ties; neither
// input is changed.
std::shared_ptr<StyleSheetContainer> StyleSheetContainer::combine(const StyleSheetContainer& beneath) const {
    auto combined = std::make_shared<StyleSheetContainer>(beneath);
    combined->merge(*this);
    return combined;
}

}  // namespace vexoui::engine
