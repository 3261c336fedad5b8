#include "vexoui/engine/utf8.hpp"

namespace vexoui::engine {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t decode_utf8(std::string_view text, std::size_t& position) {
    auto lead = static_cast<unsigned char>(text[position]);
    ++position;
    if (lead < 0x80) return lead;
    int length;
    char32_t value, minimum;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07, minimum = 0x10000;
    else return kReplacementCharacter;
    for (int i = 1; i < length; ++i) {
        if (position >= text.size() || !is_continuation(static_cast<unsigned char>(text[position])))
            return kReplacementCharacter;
        value = (value << 6) | (static_cast<unsigned char>(text[position]) & 0x3F);
        ++position;
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacementCharacter;
    return value;
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t count_code_points(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) decode_utf8(text, i);
    return count;
}

std::size_t next_code_point(std::string_view text, std::size_t position) {
    if (position >= text.size()) return text.size();
    decode_utf8(text, position);
    return position;
}

std::size_t previous_code_point(std::string_view text, std::size_t position) {
    if (position > text.size()) position = text.size();
    // Walk forward from the start so that the boundaries agree with decode_utf8 on malformed text.
    std::size_t previous = 0;
    for (std::size_t i = 0; i < position;) {
        previous = i;
        decode_utf8(text, i);
    }
    return previous;
}

}  // namespace vexoui::engine
