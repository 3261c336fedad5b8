#pragma once
// UTF-8 text as code points, for the UTF-16 and wide-character names Direct3D 12 and DXGI
// take. A malformed sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace tessel {

std::u32string utf8CodePoints(std::string_view text);

}  // namespace tessel
