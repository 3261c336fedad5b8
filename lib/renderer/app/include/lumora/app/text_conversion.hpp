#pragma once
// UTF-8 to UTF-16 conversion that rejects malformed input.

#include <stdexcept>
#include <string>
#include <string_view>

namespace Lumora {

class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, int errorCode)
        : std::runtime_error(message), errorCode_(errorCode) {}
    // The errno value of the failure (EILSEQ for a malformed sequence).
    int errorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// Throws std::overflow_error for input above 0x7FFFFFFF bytes and Utf8ConversionException
// for a malformed sequence (overlong forms, surrogates, code points above U+10FFFF,
// truncated or stray continuation bytes).
std::u16string utf8_to_wstring(std::string_view text);

}  // namespace Lumora
