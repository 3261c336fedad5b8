/*
 * Implements a one-line text or password field on top of Element. The constructor's keydown,
 * textinput and mousedown listeners edit a private copy of the value attribute and move a caret
 * and a selection anchor. Both are byte offsets into that copy. The caret, selection and
 * shown-text readers call sync_with_value first, so a value set from outside puts both back at the
 * end. Edits pass through replace_selection, which cleans and size-checks the text, then through
 * commit, which writes the attribute and dispatches "change". to_shown maps value offsets onto the
 * bullet string drawn for passwords.
 */
#include "vexoui/engine/input_element.hpp"

#include <algorithm>

#include "vexoui/engine/context.hpp"
#include "vexoui/engine/document.hpp"
#include "vexoui/engine/system_interface.hpp"
#include "vexoui/engine/utf8.hpp"

namespace vexoui::engine {

namespace {

// Field text is one line of printable UTF-8: malformed bytes become U+FFFD, control characters go.
std::string single_line(std::string_view text) {
    std::string out;
    // decode_utf8 moves i past each sequence it reads; the loop has no step of its own.
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = decode_utf8(text, i);
        // C0 controls (newline and tab among them) and DEL are dropped, so pasting "a\tb\nc"
        // yields "abc".
        if (c < 0x20 || c == 0x7F) continue;
        append_utf8(out, c);
    }
    return out;
}

}  // namespace

InputElement::InputElement(std::string tag) : Element(std::move(tag)) {
    add_event_listener("keydown", [this](Event& event) {
        // Only events aimed at this field itself are handled, and only while its type makes it a
        // text field.
        if (event.target() != this || !is_text_field()) return;
        // Stopping propagation on a handled key keeps ancestors from acting on it; unhandled keys
        // return false and keep bubbling.
        if (handle_key(event.get_int("key_identifier", KI_UNKNOWN), event.get_int("modifiers", 0))) event.stop_propagation();
    });
    add_event_listener("textinput", [this](Event& event) {
        if (event.target() == this && is_text_field()) insert_text(event.get_string("text"));
    });
    add_event_listener("mousedown", [this](Event& event) {
        if (event.target() != this || !is_text_field() || !owner_document()) return;
        // The caret goes to the code point boundary nearest the pointer.
        auto& measurer = owner_document()->context().measurer();
        // x is the pointer's distance from the left edge of the content box.
        float x = event.get_float("mouse_x", 0) - absolute_left() - box().border.left - box().padding.left;
        std::string shown = shown_text();
        std::string value_text = value();
        std::size_t best = 0, shown_at = 0;
        // Offset 0 starts as the best candidate, at distance |x| from the content box's left edge.
        float best_distance = std::abs(x);
        // Each code point boundary is tried in turn. Widths come from the shown text, so for a
        // password the caret follows the bullets actually drawn. Strict less-than keeps the
        // earlier boundary on a tie.
        for (std::size_t at = 0; at < value_text.size();) {
            at = next_code_point(value_text, at);
            shown_at = to_shown(at);
            float distance = std::abs(measurer.string_width(std::string_view(shown).substr(0, shown_at), computed()) - x);
            if (distance < best_distance) best = at, best_distance = distance;
        }
        // With Shift held the anchor stays put, so the click extends the selection.
        set_caret(best, (event.get_int("modifiers", 0) & KM_SHIFT) != 0);
    });
}

bool InputElement::is_text_field() const {
    auto type = get_attribute("type");
    // A missing type attribute counts as text.
    return !type || *type == "text" || *type == "password";
}

bool InputElement::is_password() const { return get_attribute("type") == "password"; }

// Compares the value attribute with the last value this field wrote or saw. While they match,
// caret and anchor still index the same bytes. It is const but updates the cached value, caret and
// anchor.
void InputElement::sync_with_value() const {
    std::string current = value();
    if (current == known_value_) return;
    // Set from outside the field: the caret goes to the end.
    known_value_ = std::move(current);
    caret_ = anchor_ = known_value_.size();
}

std::size_t InputElement::caret() const {
    sync_with_value();
    return caret_;
}
std::size_t InputElement::selection_start() const {
    sync_with_value();
    return std::min(caret_, anchor_);
}
std::size_t InputElement::selection_end() const {
    sync_with_value();
    return std::max(caret_, anchor_);
}

std::size_t InputElement::to_shown(std::size_t value_offset) const {
    if (!is_password()) return value_offset;
    // Each code point of the value before the offset becomes one bullet. With a bullet of k bytes,
    // offset 3 in "añb" (after the two-byte ñ) covers two code points and maps to 2k. It reads the
    // cached value without syncing; the shown_ helpers below sync through caret() and the
    // selection readers first.
    return count_code_points(std::string_view(known_value_).substr(0, value_offset)) * std::char_traits<char>::length(kPasswordBullet);
}

std::string InputElement::shown_text() const {
    sync_with_value();
    if (!is_password()) return known_value_;
    std::string bullets;
    for (std::size_t n = count_code_points(known_value_); n > 0; --n) bullets += kPasswordBullet;
    return bullets;
}

std::size_t InputElement::shown_caret() const { return to_shown(caret()); }
std::size_t InputElement::shown_selection_start() const { return to_shown(selection_start()); }
std::size_t InputElement::shown_selection_end() const { return to_shown(selection_end()); }

void InputElement::set_caret(std::size_t position, bool extend_selection) {
    sync_with_value();
    // Positions past the end clamp to the end.
    position = std::min(position, known_value_.size());
    // Snap to a code point boundary.
    if (position < known_value_.size()) position = previous_code_point(known_value_, next_code_point(known_value_, position));
    caret_ = position;
    // Without extend_selection the anchor follows, collapsing the selection.
    if (!extend_selection) anchor_ = position;
}

void InputElement::commit(std::string new_value, std::size_t caret) {
    // The cached value is updated before the attribute is written, so the next sync_with_value
    // sees a match and keeps this caret instead of jumping to the end.
    known_value_ = new_value;
    caret_ = anchor_ = caret;
    set_attribute("value", new_value);
    // Listeners receive the new value as the event's "value" parameter.
    Event change("change", this, true);
    change.set_parameter("value", std::move(new_value));
    dispatch_event(change);
}

void InputElement::replace_selection(std::string_view text) {
    std::size_t start = selection_start(), end = selection_end();
    std::string inserted = single_line(text);
    // An edit whose result would pass kMaxFieldBytes is dropped whole, not truncated.
    if (known_value_.size() - (end - start) + inserted.size() > kMaxFieldBytes) return;
    // With nothing selected and nothing to insert there is no commit, so no change event fires.
    if (start == end && inserted.empty()) return;
    std::string next = known_value_.substr(0, start) + inserted + known_value_.substr(end);
    // The caret lands just after the inserted text: typing "xy" over bytes 2..5 of "abcdefg" gives
    // "abxyfg" with the caret at 4.
    commit(std::move(next), start + inserted.size());
}

void InputElement::insert_text(std::string_view text) { replace_selection(text); }

bool InputElement::handle_key(int key, int modifiers) {
    sync_with_value();
    bool shift = (modifiers & KM_SHIFT) != 0, ctrl = (modifiers & KM_CTRL) != 0;
    // selected means caret and anchor differ, whichever of them comes first.
    bool selected = caret_ != anchor_;
    switch (key) {
        case KI_LEFT:
            // Left with a selection and no Shift collapses to the selection's start. Otherwise the
            // caret steps back one code point, dragging the selection when Shift is held.
            if (selected && !shift) set_caret(selection_start(), false);
            else set_caret(previous_code_point(known_value_, caret_), shift);
            return true;
        case KI_RIGHT:
            if (selected && !shift) set_caret(selection_end(), false);
            else set_caret(next_code_point(known_value_, caret_), shift);
            return true;
        case KI_HOME: set_caret(0, shift); return true;
        case KI_END: set_caret(known_value_.size(), shift); return true;
        case KI_BACK:
            // Backspace with no selection selects the code point before the caret and lets
            // replace_selection delete it. At offset 0 the selection stays empty, which makes it a
            // no-op.
            if (!selected && caret_ > 0) anchor_ = previous_code_point(known_value_, caret_);
            replace_selection({});
            return true;
        case KI_DELETE:
            // Delete works the same way forward; at the end of the value nothing is selected and
            // nothing happens.
            if (!selected && caret_ < known_value_.size()) anchor_ = next_code_point(known_value_, caret_);
            replace_selection({});
            return true;
        default: break;
    }
    // The remaining shortcuts need Ctrl; without it the key is left unhandled so the event keeps
    // bubbling.
    if (!ctrl) return false;
    switch (key) {
        case KI_A:
            // Select all: anchor at 0, caret at the end.
            anchor_ = 0;
            caret_ = known_value_.size();
            return true;
        case KI_C:
        case KI_X:
            // A password never leaves its field.
            if (!selected || is_password()) return true;
            // The selected bytes are copied; Ctrl+X then deletes them through the usual edit path,
            // which fires change.
            system_interface().set_clipboard_text(known_value_.substr(selection_start(), selection_end() - selection_start()));
            if (key == KI_X) replace_selection({});
            return true;
        // Pasted text goes through single_line and the size cap just like typed text.
        case KI_V: replace_selection(system_interface().clipboard_text()); return true;
        default: return false;
    }
}

}  // namespace vexoui::engine
