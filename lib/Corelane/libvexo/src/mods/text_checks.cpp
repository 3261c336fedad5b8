/*
 * Holds two checks shared by the mod code: strict UTF-8 validation, and version comparison by
 * number only. `is_utf8` decodes each sequence fully so that range checks can run on the code
 * point. The version comparison ignores the suffix.
 */
#include "text_checks.hpp"

#include <cstdint>

namespace vexo::mods {

// Each lead byte sets the length, its payload bits and the smallest value that length may encode.
// A stray continuation byte (0x80–0xBF) or 0xF8 and above as a lead is rejected. E.g. C0 80
// decodes to 0, below 0x80, so this overlong form fails.
bool is_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t lowest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // Rejects a sequence cut off by the end of the text; `i` is below `size()`, so the
        // subtraction cannot wrap.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // E.g. ED A0 80 decodes to 0xD800, a surrogate, and F4 90 80 80 decodes to 0x110000, above
        // the limit; both fail.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// E.g. 1.2.3 with a suffix compares equal to plain 1.2.3, and 1.10.0 is above 1.9.5 because the
// fields are compared as numbers.
int compare_version_numbers(const Version& a, const Version& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    return 0;
}

}  // namespace vexo::mods
