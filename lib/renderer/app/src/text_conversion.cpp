/*
 * Converts UTF-8 text to UTF-16. decodeOne reads one sequence at a time and throws
 * Utf8ConversionException carrying EILSEQ on any malformed input. utf8_to_wstring appends each
 * code point as one unit, or as a surrogate pair above U+FFFF.
 */
#include "lumora/app/text_conversion.hpp"

#include <cerrno>
#include <cstdint>

namespace Lumora {
namespace {

[[noreturn]] void throwInvalid() {
    throw Utf8ConversionException("Invalid UTF-8 sequence found in input string.", EILSEQ);
}

// Decodes the sequence at `text[i]`, advancing `i` past it.
char32_t decodeOne(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<std::uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    std::size_t length;
    char32_t codePoint;
    char32_t smallest;
    // length counts only the continuation bytes. Lead bytes F5 to F7 pass the last mask and are
    // rejected below by the range check; for example, F5 gives 5 << 18 = 0x140000.
    if ((lead & 0xE0) == 0xC0) {
        length = 1, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        throwInvalid();
    }
    // Rejects a sequence cut off by the end of the text before any continuation byte is read.
    if (text.size() - i < length) throwInvalid();
    for (std::size_t k = 0; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(text[i++]);
        if ((next & 0xC0) != 0x80) throwInvalid();
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. For example, C0 80 decodes to
    // 0, which is below the smallest value of 0x80 for two bytes.
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) throwInvalid();
    return codePoint;
}

}  // namespace

std::u16string utf8_to_wstring(std::string_view text) {
    // Input longer than 2^31 - 1 bytes is refused with std::overflow_error before any decoding.
    if (text.size() > 0x7FFFFFFF) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
    std::u16string result;
    // The output never has more units than the input has bytes: one byte gives one unit, and four
    // bytes give two.
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t codePoint = decodeOne(text, i);
        if (codePoint < 0x10000) {
            result.push_back(static_cast<char16_t>(codePoint));
        } else {
            // For example, U+1F600 minus 0x10000 is 0xF600, which gives a high unit of 0xD800 +
            // 0x3D = 0xD83D and a low unit of 0xDC00 + 0x200 = 0xDE00.
            result.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
    }
    return result;
}

}  // namespace Lumora
