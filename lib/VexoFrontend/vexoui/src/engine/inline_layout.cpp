// Line boxes: words of text runs and atomic inline boxes, wrapped to the content width.

#include <cctype>

#include "layout_engine.hpp"
#include "vexoui/engine/utf8.hpp"

namespace vexoui::engine {

namespace {

// One item of the run to be placed on a line: a word (or a run of preserved spaces), a collapsible
// space, a forced break, or an atomic inline box; width is measured when the token is made, and
// owner is the text node or element it came from.
struct Token {
    enum class Kind { Word, Space, Break, Atomic } kind;
    Element* owner;
    std::string text;
    float width = 0;
};

// White-space normal, nowrap and pre-line collapse whitespace runs; pre, pre-wrap and pre-line
// keep newlines as breaks; only nowrap and pre never wrap.
bool collapses_spaces(int white_space) { return white_space == kw::Normal || white_space == kw::Nowrap || white_space == kw::PreLine; }
bool keeps_newlines(int white_space) { return white_space != kw::Normal && white_space != kw::Nowrap; }
bool wraps(int white_space) { return white_space != kw::Nowrap && white_space != kw::Pre; }

// Case mapping of ASCII and the Latin-1 letters; other code points keep their case.
char32_t to_upper(char32_t c) {
    // Lowercase Latin-1 letters sit 0x20 above their capitals, except 0xF7, the division sign;
    // 0xFF has its capital U+0178 outside Latin-1, so it is mapped on its own.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    return c == 0xFF ? 0x178 : c;
}
char32_t to_lower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c == 0x178 ? 0xFF : c;
}

// word_start is carried by reference so capitalize uppercases only the first code point after a
// word start; split_text sets it again after each whitespace run, and each text node starts with
// it true.
std::string transformed(std::string_view word, int transform, bool& word_start) {
    if (transform == kw::TransformNone) return std::string(word);
    std::string out;
    for (std::size_t i = 0; i < word.size();) {
        char32_t c = decode_utf8(word, i);
        if (transform == kw::Uppercase || (transform == kw::Capitalize && word_start)) c = to_upper(c);
        else if (transform == kw::Lowercase) c = to_lower(c);
        append_utf8(out, c);
        word_start = c == ' ';
    }
    return out;
}

class LineBuilder {
public:
    // The origins move from the container's border box to its content box, so every position
    // written here is relative to the container's border box; y_ starts at `top` and grows by each
    // finished line.
    LineBuilder(LayoutEngine& engine, Element& container, float content_width, float top)
        : engine_(engine), container_(container), width_(content_width), y_(top) {
        const auto& box = container.box();
        origin_x_ = box.border.left + box.padding.left;
        origin_y_ = box.border.top + box.padding.top;
    }

    // Walks the run depth first, turning it into tokens; no positions are set here except for
    // out-of-flow elements.
    void collect(Element& element) {
        const auto& v = element.computed();
        if (element.is_text()) {
            element.text_lines().clear();
            text_nodes_.push_back(&element);
            split_text(element);
        } else if (v.display == kw::DisplayNone) {
            // A display-none element gets an empty box and its children are not visited.
            element.mutable_box() = {};
        } else if (v.is_out_of_flow()) {
            // Out-of-flow elements get their static position at the current y_, which is still the
            // run's top because lines are built only in build().
            engine_.defer_absolute(element, origin_x_, origin_y_ + y_);
        } else if (element.tag() == "br") {
            tokens_.push_back({Token::Kind::Break, &element, {}, 0});
        } else if (v.display == kw::Inline) {
            // Inline elements add no tokens of their own; their children join the run, and the
            // element is kept so build() can wrap a box round them.
            inline_elements_.push_back(&element);
            for (std::size_t i = 0; i < element.child_count(); ++i) collect(*element.child(i));
        } else {
            // Anything else, such as an inline-block, is laid out now against the full content
            // width and placed as one unbreakable token as wide as its margin box.
            engine_.layout_box(element, width_, std::nullopt);
            const auto& box = element.box();
            tokens_.push_back({Token::Kind::Atomic, &element, {}, box.width + box.margin.horizontal()});
        }
    }

    float build() {
        float start = y_;
        for (auto& token : tokens_) place(token);
        // The last line is finished as unwrapped, so justify leaves it alone.
        if (!line_.empty() || pending_break_) finish_line(false);
        for (Element* text : text_nodes_) fit_box_to_lines(*text);
        // Inline elements were collected parent first, so walking them in reverse fits nested ones
        // before the ancestors whose boxes are made from them.
        for (auto it = inline_elements_.rbegin(); it != inline_elements_.rend(); ++it) fit_box_to_children(**it);
        return y_ - start;
    }

private:
    // x is the token's offset from the start of its line, before alignment and justification shift
    // it.
    struct Placed {
        Token* token;
        float x;
    };

    void split_text(Element& node) {
        const auto& v = node.computed();
        const std::string& text = node.text();
        bool collapse = collapses_spaces(v.white_space), newlines = keeps_newlines(v.white_space);
        bool word_start = true;
        std::size_t i = 0;
        // Under pre-line, for example, "a \n b" gives Word a, Space, Break, Space, Word b: the
        // space before the break and the one after it are separate tokens.
        while (i < text.size()) {
            char c = text[i];
            if (c == '\n' && newlines) {
                tokens_.push_back({Token::Kind::Break, &node, {}, 0});
                ++i;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                std::size_t end = i;
                while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end])) &&
                       !(text[end] == '\n' && newlines))
                    ++end;
                if (collapse) tokens_.push_back({Token::Kind::Space, &node, " ", measure(node, " ")});
                else add_word(node, std::string(end - i, ' '));
                word_start = true;
                i = end;
            } else {
                std::size_t end = i;
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
                add_word(node, transformed(std::string_view(text).substr(i, end - i), v.text_transform, word_start));
                i = end;
            }
        }
    }

    void add_word(Element& node, std::string word) {
        float width = measure(node, word);
        tokens_.push_back({Token::Kind::Word, &node, std::move(word), width});
    }

    float measure(Element& node, std::string_view text) {
        return engine_.context().measurer().string_width(text, node.computed());
    }

    void place(Token& token) {
        switch (token.kind) {
            case Token::Kind::Break:
                pending_break_ = true;
                finish_line(false);
                return;
            case Token::Kind::Space:
                // A space at a line's start is dropped, and further spaces overwrite rather than
                // add, so a line gains at most one space between two items.
                if (!line_.empty()) pending_space_ = token.width;
                return;
            default: break;
        }
        int white_space = token.owner->computed().white_space;
        // An atomic box's own white-space governs its content; whether it may wrap onto a new line
        // is decided by its parent's.
        if (token.kind == Token::Kind::Atomic && token.owner->parent()) white_space = token.owner->parent()->computed().white_space;
        // Preserved spaces hang past the line's end rather than start the next line.
        bool hangs = token.kind == Token::Kind::Word && token.text.find_first_not_of(' ') == std::string::npos;
        // Wrapping needs something already on the line, so a token wider than the line is placed
        // anyway and overflows. With width 100, x_ 80, a space of 5 and a word of 20, 105 exceeds
        // 100.01 and the word starts the next line at x 0; the 0.01 absorbs float rounding.
        if (!line_.empty() && !hangs && wraps(white_space) && x_ + pending_space_ + token.width > width_ + 0.01f)
            finish_line(true);
        if (!line_.empty()) x_ += pending_space_;
        pending_space_ = 0;
        line_.push_back({&token, x_});
        x_ += token.width;
    }

    // A line that wrapped is spread over the full width under text-align justify; the last line of a
    // paragraph and a line ended by a break keep to the left.
    void finish_line(bool wrapped) {
        auto& measurer = engine_.context().measurer();
        float ascent = 0, descent = 0;
        // Half the extra leading goes above the font: natural height 20, baseline 15 and
        // line-height 30 give ascent 5 + 15 = 20 and descent 10.
        auto text_metrics = [&](const ComputedValues& v, float& a, float& d) {
            float natural = measurer.line_height(v);
            float line = v.line_height > 0 ? v.line_height : natural;
            a = (line - natural) / 2 + measurer.baseline(v);
            d = line - a;
        };
        // A line with no items, as between two breaks, still takes the container's line height.
        if (line_.empty()) text_metrics(container_.computed(), ascent, descent);
        for (const auto& item : line_) {
            float a, d = 0;
            if (item.token->kind == Token::Kind::Atomic) {
                const auto& box = item.token->owner->box();
                // A box without a baseline sits its margin-box bottom on the line's baseline.
                a = box.baseline >= 0 ? box.baseline : box.height + box.margin.vertical();
                d = box.height + box.margin.vertical() - a;
            } else {
                text_metrics(item.token->owner->computed(), a, d);
            }
            ascent = std::max(ascent, a);
            descent = std::max(descent, d);
        }
        int align = container_.computed().text_align;
        float free = width_ - x_;
        float shift = align == kw::AlignRight ? free : align == kw::AlignTextCenter ? free / 2 : 0;
        // A line wider than the content width starts at the left under any alignment.
        if (shift < 0) shift = 0;
        bool justify = align == kw::Justify && wrapped && line_.size() > 1 && free > 0;
        // The free space is shared between the gaps: 30 pixels over 4 items moves item i by 10 ×
        // i, so the last one ends at the right edge.
        float gap_extra = justify ? free / static_cast<float>(line_.size() - 1) : 0;
        Element* last_owner = nullptr;
        for (std::size_t index = 0; index < line_.size(); ++index) {
            const auto& item = line_[index];
            Element* owner = item.token->owner;
            float x = origin_x_ + shift + item.x + gap_extra * static_cast<float>(index);
            if (justify) last_owner = nullptr;  // each word keeps its own stretched position
            if (item.token->kind == Token::Kind::Atomic) {
                auto& box = owner->mutable_box();
                float a = box.baseline >= 0 ? box.baseline : box.height + box.margin.vertical();
                box.x = x + box.margin.left;
                // The box is lowered so its baseline lands on the line's baseline at y_ + ascent.
                box.y = origin_y_ + y_ + ascent - a + box.margin.top;
                box.offset_parent = &container_;
                last_owner = nullptr;
                continue;
            }
            auto& lines = owner->text_lines();
            // Consecutive tokens of one text node on a line merge into one text line; a gap
            // between them stands for the collapsed space and is written as a single ' '.
            if (owner == last_owner && !lines.empty()) {
                auto& line = lines.back();
                float gap = x - (line.x + line.width);
                if (gap > 0) line.text += ' ';
                line.text += item.token->text;
                line.width = x + item.token->width - line.x;
            } else {
                float a, d;
                text_metrics(owner->computed(), a, d);
                // Each text line's top is placed so its own font's baseline meets the shared one,
                // letting runs of different sizes line up.
                lines.push_back({x, origin_y_ + y_ + ascent - a, item.token->width, item.token->text});
            }
            last_owner = owner;
        }
        // Only the first non-empty line sets the container's baseline, and only while none is set.
        if (container_.box().baseline < 0 && !line_.empty()) container_.mutable_box().baseline = origin_y_ + y_ + ascent;
        y_ += ascent + descent;
        line_.clear();
        x_ = 0;
        pending_space_ = 0;
        pending_break_ = false;
    }

    void fit_box_to_lines(Element& text) {
        auto& box = text.mutable_box();
        box = {};
        box.offset_parent = &container_;
        auto& lines = text.text_lines();
        if (lines.empty()) return;
        // The top comes from the first line, and each line's bottom adds the node's line height to
        // its y.
        float left = lines[0].x, top = lines[0].y, right = left, bottom = top;
        auto& measurer = engine_.context().measurer();
        float height = text.computed().line_height > 0 ? text.computed().line_height : measurer.line_height(text.computed());
        for (const auto& line : lines) {
            left = std::min(left, line.x);
            right = std::max(right, line.x + line.width);
            bottom = std::max(bottom, line.y + height);
        }
        box.x = left, box.y = top, box.width = right - left, box.height = bottom - top;
    }

    void fit_box_to_children(Element& element) {
        auto& box = element.mutable_box();
        bool any = false;
        float left = 0, top = 0, right = 0, bottom = 0;
        for (std::size_t i = 0; i < element.child_count(); ++i) {
            const auto& c = element.child(i)->box();
            // Children placed against another container, and empty ones, take no part in the
            // union.
            if (c.offset_parent != &container_ || (c.width <= 0 && c.height <= 0)) continue;
            if (!any) left = c.x, top = c.y, right = c.x + c.width, bottom = c.y + c.height, any = true;
            left = std::min(left, c.x), top = std::min(top, c.y);
            right = std::max(right, c.x + c.width), bottom = std::max(bottom, c.y + c.height);
        }
        Edges padding = box.padding, border = box.border, margin = box.margin;
        // Padding, border and margin survive the reset, but the box covers only the children's
        // boxes; with none it stays empty at 0, 0.
        box = {};
        box.padding = padding, box.border = border, box.margin = margin;
        box.offset_parent = &container_;
        if (any) box.x = left, box.y = top, box.width = right - left, box.height = bottom - top;
    }

    LayoutEngine& engine_;
    Element& container_;
    float width_;
    float y_;
    float origin_x_ = 0, origin_y_ = 0;
    std::vector<Token> tokens_;
    std::vector<Element*> text_nodes_;
    std::vector<Element*> inline_elements_;
    std::vector<Placed> line_;
    float x_ = 0;
    float pending_space_ = 0;
    bool pending_break_ = false;
};

}  // namespace

// Returns the height the run's lines take, measured down from `top`.
float LayoutEngine::layout_inline_run(Element& container, const std::vector<Element*>& run, float content_width,
                                      float top) {
    LineBuilder builder(*this, container, content_width, top);
    for (Element* element : run) builder.collect(*element);
    return builder.build();
}

}  // namespace vexoui::engine
