#pragma once
// The "input" element. As a text field (type text, password or none) it keeps a caret and a selection
// and edits its "value" attribute: typing, backspace, delete, home, end, left and right (with shift to
// select), select all, and cut, copy and paste through the system clipboard. Every edit sends "change"
// with the new value. The keys it uses stop at the field; up and down go on to navigation.

#include <cstddef>
#include <string>

#include "vexoui/engine/element.hpp"

namespace vexoui::engine {

inline constexpr const char* kPasswordBullet = "\xE2\x80\xA2";  // U+2022
inline constexpr std::size_t kMaxFieldBytes = 64u << 10;

class InputElement : public Element {
public:
    explicit InputElement(std::string tag);

    bool is_text_field() const;
    bool is_password() const;
    std::string value() const { return get_attribute("value").value_or(""); }

    // The text as drawn: the value, or one bullet per code point of a password.
    std::string shown_text() const;
    // Byte offsets into shown_text(); the selection is [selection_start, selection_end).
    std::size_t shown_caret() const;
    std::size_t shown_selection_start() const;
    std::size_t shown_selection_end() const;

    // Byte offsets into value(), on code point boundaries.
    std::size_t caret() const;
    std::size_t selection_start() const;
    std::size_t selection_end() const;
    void set_caret(std::size_t position, bool extend_selection);

    // Returns true when the key belongs to the field.
    bool handle_key(int key_identifier, int modifiers);
    void insert_text(std::string_view text);

private:
    void sync_with_value() const;
    void replace_selection(std::string_view text);
    void commit(std::string value, std::size_t caret);
    std::size_t to_shown(std::size_t value_offset) const;

    mutable std::string known_value_;  // the value the caret was last placed in
    mutable std::size_t caret_ = 0, anchor_ = 0;
};

}  // namespace vexoui::engine
