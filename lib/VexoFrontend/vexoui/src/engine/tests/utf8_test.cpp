#include <gtest/gtest.h>

#include <random>

#include "vexoui/engine/utf8.hpp"

namespace vexoui::engine {
namespace {

std::u32string decode_all(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) out += decode_utf8(text, i);
    return out;
}

TEST(Utf8, DecodesValidAndReplacesEachMalformedSequence) {
    struct Case {
        const char* bytes;
        std::u32string expected;
    } cases[] = {
        {"A\xC3\xA9", U"A\u00E9"},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
        {"\x80x", U"\uFFFDx"},                   // stray continuation
        {"\xC3", U"\uFFFD"},                     // truncated at the end
        {"\xE2\x82x", U"\uFFFDx"},               // truncated before an ASCII byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"},           // overlong lead bytes are never valid
        {"\xE0\x80\xAF", U"\uFFFD"},             // overlong three-byte form
        {"\xED\xA0\x80", U"\uFFFD"},             // surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD"},         // past U+10FFFF
        {"\xFF\xFEz", U"\uFFFD\uFFFDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_all(c.bytes), c.expected) << c.bytes;
}

TEST(Utf8, EncodesAndStepsOverCodePoints) {
    std::string text;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) append_utf8(text, c);
    EXPECT_EQ(text, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(count_code_points(text), 4u);
    EXPECT_EQ(next_code_point(text, 1), 3u);
    EXPECT_EQ(previous_code_point(text, 6), 3u);
    EXPECT_EQ(previous_code_point(text, 0), 0u);
    EXPECT_EQ(next_code_point(text, text.size()), text.size());
    std::string surrogate;
    append_utf8(surrogate, 0xD800);
    EXPECT_EQ(surrogate, "\xEF\xBF\xBD");
}

// Seeded random mutations of valid text: decoding always terminates inside the text, every decoded
// value is a scalar value, and re-encoding what was decoded decodes to the same sequence.
TEST(Utf8, FuzzedBytesDecodeToScalarValues) {
    std::mt19937 random(1234);
    const std::string seed = "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end";
    for (int round = 0; round < 2000; ++round) {
        std::string text = seed;
        int mutations = 1 + static_cast<int>(random() % 6);
        for (int m = 0; m < mutations; ++m) {
            std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0: if (at < text.size()) text[at] = static_cast<char>(random()); break;
                case 1: text.insert(at, 1, static_cast<char>(random())); break;
                default: if (at < text.size()) text.erase(at, 1); break;
            }
        }
        std::u32string decoded;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t before = i;
            char32_t c = decode_utf8(text, i);
            ASSERT_GT(i, before);
            ASSERT_LE(i, text.size());
            ASSERT_TRUE(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
            decoded += c;
        }
        std::string reencoded;
        for (char32_t c : decoded) append_utf8(reencoded, c);
        ASSERT_EQ(decode_all(reencoded), decoded);
        ASSERT_EQ(previous_code_point(text, next_code_point(text, 0)), 0u);
    }
}

}  // namespace
}  // namespace vexoui::engine
