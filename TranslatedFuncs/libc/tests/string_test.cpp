// The string routines.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// Checks the game's string routines and toupper against text placed at two scratch addresses, a
// and b, 0x1000 bytes apart. put_text writes a string with its terminator. bytes_at reads raw
// bytes, so anything written past the terminator shows against a 0xAA fill.
constexpr std::uint32_t a = 0x80200000;
constexpr std::uint32_t b = 0x80201000;

class StringTest : public testkit::GameTest {
protected:
    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) put_u8(addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
        put_u8(addr + static_cast<std::uint32_t>(text.size()), 0);
    }
    std::vector<std::uint8_t> bytes_at(std::uint32_t addr, std::uint32_t n) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t i = 0; i < n; ++i) bytes.push_back(u8_at(addr + i));
        return bytes;
    }
};

TEST_F(StringTest, StrcmpOrdersByUnsignedBytesAndTreatsNullAsSmaller) {
    struct Case {
        std::string x, y;
        std::int32_t expected;
    };
    // "\x80" against "\x7F" gives 1, so bytes compare unsigned; a terminator sorts below any byte
    // ("ab" against "abc"); results are exactly -1, 0 or 1.
    const Case cases[] = {{"", "a", -1}, {"a", "", 1}, {"abc", "abc", 0}, {"abc", "abd", -1},
                          {"ab", "abc", -1}, {"\x80", "\x7F", 1}, {"", "", 0}};
    for (const Case& c : cases) {
        put_text(a, c.x);
        put_text(b, c.y);
        call(game::strcmp, {a, b});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.expected) << c.x << " vs " << c.y;
    }
    // Each pair with a null pointer, including two nulls, must give -1 without reading memory at
    // address 0.
    for (auto [x, y] : {std::pair{0u, b}, std::pair{a, 0u}, std::pair{0u, 0u}}) {
        call(game::strcmp, {x, y});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    }
}

TEST_F(StringTest, StrcpyStrcatAndStrlen) {
    put_text(b, "xyz");
    // The 0xAA fill shows that strcpy writes the terminator and nothing past it.
    vexo::fill_rdram(rdram, a, 0xAA, 16);
    call(game::strcpy, {a, b});
    EXPECT_EQ(v0(), a);
    EXPECT_EQ(bytes_at(a, 5), (std::vector<std::uint8_t>{'x', 'y', 'z', 0, 0xAA}));
    // strcat writes from the terminator at a + 3; the 0xAA at a + 7 must survive.
    call(game::strcat, {a, b});
    EXPECT_EQ(v0(), a);
    EXPECT_EQ(bytes_at(a, 8), (std::vector<std::uint8_t>{'x', 'y', 'z', 'x', 'y', 'z', 0, 0xAA}));
    call(game::strlen, {a});
    EXPECT_EQ(v0(), 6u);
    // a + 6 points at the terminator, so the length is 0.
    call(game::strlen, {a + 6});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(StringTest, StrncpyPadsAfterTheTerminatorAndAddsNoneToALongSource) {
    put_text(b, "abc");
    struct Case {
        std::uint32_t n;
        std::vector<std::uint8_t> expected;
    };
    // With n = 6, zeros pad out to six bytes. With n = 2 or 3, no terminator is written, because
    // the source does not end within n. With n = 0, nothing is written.
    const Case cases[] = {{6, {'a', 'b', 'c', 0, 0, 0, 0xAA}}, {2, {'a', 'b', 0xAA}}, {3, {'a', 'b', 'c', 0xAA}},
                          {0, {0xAA}}};
    for (const Case& c : cases) {
        vexo::fill_rdram(rdram, a, 0xAA, 16);
        call(game::strncpy, {a, b, c.n});
        EXPECT_EQ(v0(), a);
        EXPECT_EQ(bytes_at(a, static_cast<std::uint32_t>(c.expected.size())), c.expected) << c.n;
    }
}

TEST_F(StringTest, StrchrFindsTheLowByteAndTheTerminatorForZero) {
    put_text(a, "hello");
    call(game::strchr, {a, 'l'});
    EXPECT_EQ(v0(), a + 2);
    // 0x100 + 'o' still finds 'o', so only the low byte of the character is compared.
    call(game::strchr, {a, 0x100 + 'o'});
    EXPECT_EQ(v0(), a + 4);
    // Searching for 0 returns the address of the terminator, a + 5; a missing character returns 0.
    call(game::strchr, {a, 0});
    EXPECT_EQ(v0(), a + 5);
    call(game::strchr, {a, 'z'});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(StringTest, ToupperChangesOnlyLowerCaseLetters) {
    struct Case {
        std::int32_t in, out;
    };
    // 0x161 comes back unchanged even though its low byte is 'a', so the whole value is tested,
    // and -1 passes through as well.
    for (const Case c : {Case{'a', 'A'}, Case{'z', 'Z'}, Case{'{', '{'}, Case{'A', 'A'}, Case{'`', '`'}, Case{0x161, 0x161},
                         Case{-1, -1}}) {
        call(game::toupper, {c.in});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.out) << c.in;
    }
}

}  // namespace
