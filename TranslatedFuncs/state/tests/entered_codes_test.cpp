// Entered codes: codes of their own, sequences that count only from their first code and in table
// order, a wrong code ending a sequence and being looked up afresh, and the shown codes of awards.
// The test's code table is made with the symbol coding's pair, as the cartridge's table is; the pair
// is found from tables made under several pairs, past entries that grant nothing, and kept when a
// table names none or two.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/functions.hpp"
#include "state/entered_code_records.hpp"
#include "state/game_state_records.hpp"
#include "state/symbol_coding.hpp"
#include "testkit/game_test.hpp"

namespace entered_codes_test {
namespace {

namespace ec = game::entered_codes;
namespace gs = game::game_state;

using Code = std::array<std::uint32_t, 6>;

constexpr std::uint32_t entered = 0x80400000;  // the six words a test enters

constexpr ec::SymbolCoding default_pair{ec::default_symbol_rotation, ec::default_symbol_mask};

// The stored form of a symbol: its byte turned right by the pair's count, then masked.
std::uint8_t stored_symbol(std::uint32_t symbol, ec::SymbolCoding pair = default_pair) {
    const unsigned r = pair.rotation % 8;
    const unsigned byte = symbol & 0xFF;
    const unsigned turned = r == 0 ? byte : ((byte >> r) | (byte << (8 - r))) & 0xFF;
    return static_cast<std::uint8_t>(turned ^ pair.mask);
}

class EnteredCodesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ec::set_symbol_coding(default_pair);
        // Every entry of the table stands for a code no test enters and grants nothing.
        for (std::uint32_t i = 0; i < ec::entry_count; ++i) entry(i, 0, {200, 200, 200, 200, 200, 200}, 0);
        put_u32(ec::code_next_index, static_cast<std::uint32_t>(ec::no_sequence));
        put_u32(gs::state_granted_bits, 0);
    }
    void TearDown() override {
        ec::set_symbol_coding(default_pair);
        GameTest::TearDown();
    }
    void entry(std::uint32_t index, std::uint8_t group, const Code& code, std::uint32_t bits,
               ec::SymbolCoding pair = default_pair) {
        const std::uint32_t at = ec::entry(index);
        put_u8(at + ec::group, group);
        for (std::uint32_t n = 0; n < 6; ++n) put_u8(at + ec::code + n, stored_symbol(code[n], pair));
        put_u32(at + ec::bits, bits);
    }
    std::uint32_t enter(const Code& code) {
        for (std::uint32_t n = 0; n < 6; ++n) put_u32(entered + 4 * n, code[n]);
        call(game::code_try, {entered});
        return v0();
    }
    std::int32_t next() { return static_cast<std::int32_t>(u32_at(ec::code_next_index)); }
    Code shown(std::uint32_t at) {
        Code code{};
        for (std::uint32_t n = 0; n < 6; ++n) code[n] = u32_at(at + 4 * n);
        return code;
    }
};

constexpr Code own_a{1, 2, 3, 4, 5, 6};
constexpr Code own_b{18, 17, 16, 15, 14, 13};
constexpr Code first{7, 7, 8, 8, 9, 9};
constexpr Code second{9, 9, 8, 8, 7, 7};
constexpr Code third{1, 18, 1, 18, 1, 18};

TEST_F(EnteredCodesTest, ACodeOfItsOwnGrantsItsBitsAndEqualCodesGrantBoth) {
    entry(3, 0, own_a, 0x10);
    entry(40, 0, own_a, 0x400);
    put_u32(gs::state_granted_bits, 0x1);
    EXPECT_EQ(enter(own_a), 0x410u);
    EXPECT_EQ(u32_at(gs::state_granted_bits), 0x411u);
    EXPECT_EQ(enter(own_b), 0u) << "an unknown code grants nothing";
    EXPECT_EQ(u32_at(gs::state_granted_bits), 0x411u);
    EXPECT_EQ(next(), ec::no_sequence);
}

TEST_F(EnteredCodesTest, ASequenceCountsFromItsFirstCodeInTableOrder) {
    entry(5, 4, first, 0x1);
    entry(9, 4, second, 0x2);
    entry(12, 4, third, 0x4);
    EXPECT_EQ(enter(second), 0u) << "the second code is not the first of its group";
    EXPECT_EQ(next(), ec::no_sequence);
    EXPECT_EQ(enter(first), 0x1u);
    EXPECT_EQ(next(), 9);
    EXPECT_EQ(enter(second), 0x2u);
    EXPECT_EQ(next(), 12);
    EXPECT_EQ(enter(third), 0x4u);
    EXPECT_EQ(next(), ec::no_sequence) << "the last code of a sequence ends it";
    EXPECT_EQ(u32_at(gs::state_granted_bits), 0x7u);
}

TEST_F(EnteredCodesTest, AWrongCodeEndsTheSequenceAndIsLookedUpAfresh) {
    entry(5, 4, first, 0x1);
    entry(9, 4, second, 0x2);
    entry(20, 0, own_a, 0x100);
    entry(30, 6, own_b, 0x200);
    entry(31, 6, third, 0x400);
    enter(first);
    EXPECT_EQ(enter(own_a), 0x100u);
    EXPECT_EQ(next(), ec::no_sequence);
    EXPECT_EQ(enter(second), 0u) << "the sequence is over";
    enter(first);
    EXPECT_EQ(enter(own_b), 0x200u) << "the first code of another sequence starts that one";
    EXPECT_EQ(next(), 31);
}

TEST_F(EnteredCodesTest, ASequencePositionBeyondTheTableMatchesNothing) {
    entry(49, 0, own_a, 0x8);
    for (const std::int32_t beyond : {50, 0x7FFFFFFF}) {
        put_u32(ec::code_next_index, static_cast<std::uint32_t>(beyond));
        EXPECT_EQ(enter(own_a), 0x8u) << beyond;
        EXPECT_EQ(next(), ec::no_sequence) << beyond;
    }
}

TEST_F(EnteredCodesTest, ShowingFindsOnlyCodesOfTheirOwnWithExactlyTheBits) {
    entry(2, 3, own_b, 0x40);
    entry(4, 0, own_a, 0x40 | 0x1);
    entry(7, 0, third, 0x40);
    call(game::code_show, {0x40});
    ASSERT_EQ(v0(), ec::code_show_buffer);
    EXPECT_EQ(shown(ec::code_show_buffer), third);
    call(game::code_show, {0x80});
    EXPECT_EQ(v0(), 0u);
    put_u32(ec::code_show_buffer, 0xDEAD);
    entry(7, 0, third, 0);
    call(game::code_show, {0x40});
    EXPECT_EQ(v0(), 0u) << "a sequence entry is never shown";
    EXPECT_EQ(u32_at(ec::code_show_buffer), 0xDEADu);
}

TEST_F(EnteredCodesTest, AnAwardShowsItsCodeOrTheFallback) {
    entry(10, 0, own_a, 0x10000);
    entry(11, 0, own_b, ec::fallback_award);
    entry(12, 0, third, 0x1);
    entry(13, 0, first, 0x4);
    const struct {
        std::int32_t row, column;
        Code code;
    } cases[] = {
        {2, 3, own_a},  {3, 4, third}, {3, 9, third}, {1, 4, first}, {1, 0, own_b},
        {2, -1, own_b}, {0, 1, own_b}, {4, 1, own_b}, {1, 1, own_b},  // 0x1000 has no code of its own
    };
    for (const auto& c : cases) {
        call(game::code_for_award, {c.row, c.column});
        ASSERT_EQ(v0(), ec::code_show_buffer) << c.row << "," << c.column;
        EXPECT_EQ(shown(ec::code_show_buffer), c.code) << c.row << "," << c.column;
    }
    entry(11, 0, own_b, 0);
    call(game::code_for_award, {1, 1});
    EXPECT_EQ(v0(), 0u) << "without the fallback's code there is nothing to show";
}

// Each table below holds 50 codes of their own made under one pair, every offered symbol used:
// entry i holds the symbols 1 + (i + n) mod 18 and grants bit i mod 32.
TEST_F(EnteredCodesTest, TheCodingIsTheOnePairUnderWhichTheTableHoldsOnlyOfferedSymbols) {
    const ec::SymbolCoding pairs[] = {{0, 0x00}, {1, 0x80}, {3, 0x5A}, {5, 0xC3}, {7, 0xFF}, {4, 0x11}};
    for (const ec::SymbolCoding pair : pairs) {
        for (std::uint32_t i = 0; i < ec::entry_count; ++i) {
            Code code{};
            for (std::uint32_t n = 0; n < 6; ++n) code[n] = 1 + (i + n) % 18;
            entry(i, 0, code, 1u << (i % 32), pair);
        }
        ec::set_symbol_coding({(pair.rotation + 1) % 8, static_cast<std::uint8_t>(pair.mask ^ 0x24)});
        EXPECT_EQ(ec::settle_symbol_coding(rdram), pair) << pair.rotation << " " << int{pair.mask};
        // The game now recognises and shows the table's codes.
        EXPECT_EQ(enter({8, 9, 10, 11, 12, 13}), (1u << 7) | (1u << 25) | (1u << 11)) << pair.rotation << " " << int{pair.mask};
        call(game::code_show, {1u << 2});
        ASSERT_EQ(v0(), ec::code_show_buffer);
        EXPECT_EQ(shown(ec::code_show_buffer), (Code{3, 4, 5, 6, 7, 8})) << pair.rotation << " " << int{pair.mask};
    }
}

// Entries that grant nothing, neither themselves nor through a later step of their sequence, may
// hold any bytes: the pair is found from the others. A step that grants nothing itself but leads
// to one that does is a code the player enters, and its bytes count.
TEST_F(EnteredCodesTest, EntriesThatGrantNothingDoNotHideTheCoding) {
    const ec::SymbolCoding made{5, 0xC3};
    // The entry `zeroed` gets the code bytes 0, which stand for no offered symbol under `made`,
    // and grants nothing; in a sequence, `partner` is the step of it that grants.
    struct Case {
        const char* what;
        std::uint32_t zeroed;
        std::uint8_t group;
        std::uint32_t partner;
        bool found;
    };
    const Case cases[] = {
        {"a code of its own", 20, 0, 0, true},
        {"a sequence's last step, after its grant", 31, 4, 30, true},
        {"a sequence's first step, before its grant", 30, 4, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t i = 0; i < ec::entry_count; ++i) {
            Code code{};
            for (std::uint32_t n = 0; n < 6; ++n) code[n] = 1 + (i + n) % 18;
            entry(i, 0, code, 1u << (i % 32), made);
        }
        if (c.group != 0) put_u8(ec::entry(c.partner) + ec::group, c.group);
        put_u8(ec::entry(c.zeroed) + ec::group, c.group);
        for (std::uint32_t n = 0; n < 6; ++n) put_u8(ec::entry(c.zeroed) + ec::code + n, 0);
        put_u32(ec::entry(c.zeroed) + ec::bits, 0);
        ec::set_symbol_coding(default_pair);
        EXPECT_EQ(ec::settle_symbol_coding(rdram), c.found ? made : default_pair);
    }
}

TEST_F(EnteredCodesTest, ATableThatNamesNoSinglePairKeepsTheCodingInUse) {
    const ec::SymbolCoding in_use{6, 0x3C};
    // Only fillers that grant nothing: the table tells nothing.
    ec::set_symbol_coding(in_use);
    EXPECT_FALSE(ec::table_symbol_coding(rdram).has_value());
    EXPECT_EQ(ec::settle_symbol_coding(rdram), in_use);

    // Every byte value somewhere in the table: no pair turns them all into offered symbols.
    for (std::uint32_t i = 0; i < ec::entry_count; ++i) {
        for (std::uint32_t n = 0; n < 6; ++n) put_u8(ec::entry(i) + ec::code + n, static_cast<std::uint8_t>(6 * i + n));
        put_u32(ec::entry(i) + ec::bits, 1);
    }
    EXPECT_FALSE(ec::table_symbol_coding(rdram).has_value());
    EXPECT_EQ(ec::settle_symbol_coding(rdram), in_use);

    // Only the symbols 4 and 5, made under (0, 0x90): the mask with its lowest bit flipped swaps
    // them, so two pairs fit and neither is chosen.
    const ec::SymbolCoding made{0, 0x90};
    for (std::uint32_t i = 0; i < ec::entry_count; ++i) entry(i, 0, {4, 5, 4, 5, 5, 4}, 1, made);
    EXPECT_FALSE(ec::table_symbol_coding(rdram).has_value());
    EXPECT_EQ(ec::settle_symbol_coding(rdram), in_use);
}

}  // namespace
}  // namespace entered_codes_test
