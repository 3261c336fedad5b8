/*
 * Checks that formatString returns the whole expansion for an empty format, a long one-line
 * message with one %u, and "<%s|%d>" whose 700-character argument gives 705 characters of output.
 */
#include <gtest/gtest.h>

#include "lumora/textures/format_string.hpp"

namespace {

TEST(FormatString, TextsOfAnyLength) {
    const char* empty = "";
    EXPECT_EQ(Lumora::formatString(empty), "");
    EXPECT_EQ(Lumora::formatString("%s", ""), "");
    const std::string clamp = Lumora::formatString(
        "Texture tile #%u: The tile uses horizontal clamp, but the left coordinate is a higher value than the right "
        "coordinate. Only one column of pixels can be used.",
        3u);
    EXPECT_EQ(clamp,
              "Texture tile #3: The tile uses horizontal clamp, but the left coordinate is a higher value than the right "
              "coordinate. Only one column of pixels can be used.");
    const std::string longText(700, 'x');
    EXPECT_EQ(Lumora::formatString("<%s|%d>", longText.c_str(), -5), "<" + longText + "|-5>");
}

}  // namespace
