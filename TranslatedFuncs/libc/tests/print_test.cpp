// Formatted print through sprintf: every conversion and flag, against expected text.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"

namespace {

// Drives the game's sprintf and _Printf on emulated memory and compares the text produced, and v0,
// with expected strings. SetUp writes fixed data at game addresses. print places a format and its
// arguments as the o32 caller does, calls sprintf and reads back the terminated result. The four
// constants are separate scratch regions for the format, the output buffer, %s text and %n
// targets.
constexpr std::uint32_t format_addr = 0x80200000;
constexpr std::uint32_t buffer_addr = 0x80210000;
constexpr std::uint32_t text_addr = 0x80220000;
constexpr std::uint32_t count_addr = 0x80230000;

// A value in the variable arguments: one 4-byte slot, or two slots aligned to 8.
struct Arg {
    // Raw bits of the argument. word keeps only the low 32 bits, zero-extended here, so word(-1)
    // is 0xFFFFFFFF; dbl carries the double's bit pattern.
    std::uint64_t value;
    bool wide;
};
Arg word(std::int64_t v) { return {static_cast<std::uint32_t>(v), false}; }
Arg wide(std::uint64_t v) { return {v, true}; }
Arg dbl(double v) { return {std::bit_cast<std::uint64_t>(v), true}; }

class PrintTest : public testkit::GameTest {
protected:
    // Seeds game addresses with the flag characters " +-#0", a parallel list of bit values 1 to 16
    // ending in 0, the qualifier letters "hlL", 32-character runs of spaces and of zeros, and
    // lowercase and uppercase hex digit strings. The expected text below depends on this data; the
    // 32-space pieces in the _Printf test match the length of the space run.
    void SetUp() override {
        GameTest::SetUp();
        put_text(0x800FEB10, " +-#0");
        const std::uint32_t bits[] = {1, 2, 4, 8, 16, 0};
        for (std::uint32_t i = 0; i < 6; ++i) put_u32(0x800FEB18 + 4 * i, bits[i]);
        put_text(0x800FEB30, "hlL");
        put_text(0x8010CBD0, std::string(32, ' '));
        put_text(0x8010CBF4, std::string(32, '0'));
        put_text(0x801029A0, "0123456789abcdef");
        put_text(0x801029B4, "0123456789ABCDEF");
    }

    // Writes the text and then a zero byte after it.
    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) put_u8(addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
        put_u8(addr + static_cast<std::uint32_t>(text.size()), 0);
    }

    std::string text_at(std::uint32_t addr) {
        std::string text;
        // Reads up to the first zero byte, so a result with no terminator runs on into whatever
        // follows.
        for (std::uint8_t c; (c = u8_at(addr + static_cast<std::uint32_t>(text.size()))) != 0;) text.push_back(static_cast<char>(c));
        return text;
    }

    // sprintf(buffer, format, args...) with the arguments laid out as the o32 caller does.
    std::string print(const std::string& format, const std::vector<Arg>& args) {
        put_text(format_addr, format);
        // sprintf's buffer and format are the first two argument slots; the variable arguments
        // follow them.
        std::vector<std::uint32_t> slots = {buffer_addr, format_addr};
        for (const Arg& arg : args) {
            if (arg.wide) {
                // A wide value starts on an even slot, which is an 8-byte boundary, and its high
                // word comes first. For "%d %lld", the slots are buffer, format, 1, filler, 0, 5.
                if (slots.size() % 2) slots.push_back(0xDEADBEEF);
                slots.push_back(static_cast<std::uint32_t>(arg.value >> 32));
            }
            slots.push_back(static_cast<std::uint32_t>(arg.value));
        }
        const auto sp = static_cast<std::uint32_t>(ctx.gpr[vexo::reg::sp]);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (i < 4) {
                // Slots 0 to 3 go in a0 to a3, sign-extended to the 64-bit registers; later slots
                // go to the stack from sp + 0x10, past the 16 bytes the o32 layout keeps for the
                // register arguments.
                ctx.gpr[vexo::reg::a0 + i] = vexo::sign_extend(slots[i]);
            } else {
                put_u32(sp + 0x10 + 4 * static_cast<std::uint32_t>(i - 4), slots[i]);
            }
        }
        // Pre-fills the buffer with 0xAA, so a missing terminator or a stray byte in the first
        // 0x2000 shows up in the text read back.
        vexo::fill_rdram(rdram, buffer_addr, 0xAA, 0x2000);
        call(game::sprintf);
        const std::string result = text_at(buffer_addr);
        // v0 must equal the length of the text produced.
        EXPECT_EQ(v0(), result.size()) << "for " << format;
        return result;
    }
};

struct Case {
    std::string format;
    std::vector<Arg> args;
    std::string expected;
};

TEST_F(PrintTest, ConversionsAndFlagsGiveTheExpectedText) {
    put_text(text_addr, "abcdef");
    // l reads one slot and sign-extends it, so %lx of word(-1) gives sixteen f; %p does the same.
    // h keeps the low 16 bits, so 0x18000 prints -32768 or 32768. %c prints the low byte, so 0x142
    // prints B. A precision turns off the 0 flag (%08.3d), and - overrides 0. A negative * width
    // left-justifies. %q prints the letter. %f and %e print only the sign and padding, yet still
    // take two aligned slots, as %d%f%d giving 13 shows.
    const Case cases[] = {
        {"plain text", {}, "plain text"},
        {"%5d|%-5d|%05d", {word(42), word(42), word(42)}, "   42|42   |00042"},
        {"%d %i %d", {word(0), word(-7), word(INT32_MIN)}, "0 -7 -2147483648"},
        {"%+d % d %+ d % d", {word(5), word(5), word(5), word(-5)}, "+5  5 +5 -5"},
        {"%x", {word(-1)}, "ffffffff"},
        {"%lx", {word(-1)}, "ffffffffffffffff"},
        {"%hx", {word(-1)}, "ffff"},
        {"%#x|%#X|%X", {word(255), word(255), word(0xABCDEF)}, "0xff|0XFF|ABCDEF"},
        {"%#o|%o", {word(8), word(8)}, "010|10"},
        {"%u|%lu", {word(-1), word(-1)}, "4294967295|18446744073709551615"},
        {"%hd|%hu", {word(0x18000), word(0x18000)}, "-32768|32768"},
        {"%lld|%llu", {wide(0x8000000000000000ull), wide(~0ull)}, "-9223372036854775808|18446744073709551615"},
        {"%Ld", {wide(1234567890123ull)}, "1234567890123"},
        {"%d %lld", {word(1), wide(5)}, "1 5"},
        {"%.0d|%d", {word(0), word(0)}, "|0"},
        {"%.3d|%.3x", {word(7), word(-1)}, "007|ffffffff"},
        {"%08.3d", {word(7)}, "     007"},
        {"%-05d|", {word(7)}, "7    |"},
        {"%*d|%*d|%.*d", {word(4), word(7), word(-4), word(7), word(3), word(5)}, "   7|7   |005"},
        {"%c%c", {word('A'), word(0x142)}, "AB"},
        {"%s|%.3s|%5s|%-4.2s|", {word(text_addr), word(text_addr), word(text_addr + 4), word(text_addr)}, "abcdef|abc|   ef|ab  |"},
        {"%f|%+f|%5f|% e", {dbl(1.5), dbl(1.5), dbl(-2.0), dbl(3.0)}, "|+|    -| "},
        {"%d%f%d", {word(1), dbl(2.5), word(3)}, "13"},
        {"%q|%%|%5%", {}, "q|%|    %"},
        {"%p", {word(0x80001234)}, "ffffffff80001234"},
        {"%9989d", {word(1)}, std::string(9988, ' ') + "1"},
        {"%99999d", {word(1)}, std::string(998, ' ') + "1"},
        {"%70d", {word(1)}, std::string(69, ' ') + "1"},
        {"%-40d|", {word(1)}, "1" + std::string(39, ' ') + "|"},
        {"%040d", {word(-1)}, "-" + std::string(38, '0') + "1"},
    };
    // Each case goes through print, which also checks v0 against the text length. %9989d gives a
    // field of its full width, while %99999d gives a 999-character field.
    for (const Case& c : cases) EXPECT_EQ(print(c.format, c.args), c.expected) << c.format;
}

TEST_F(PrintTest, CountConversionStoresTheCharactersSoFarInTheQualifiersWidth) {
    // Fills with 0xAA so bytes that a store leaves untouched stay visible.
    vexo::fill_rdram(rdram, count_addr, 0xAA, 16);
    // %n stores 3 as a word. %hn stores 6 as a big-endian halfword at +4 and leaves +6 alone. %lln
    // stores 6 as a doubleword, with the high word 0 at +8 and the low word at +12.
    EXPECT_EQ(print("abc%ndef%hn%lln", {word(count_addr), word(count_addr + 4), word(count_addr + 8)}), "abcdef");
    EXPECT_EQ(u32_at(count_addr), 3u);
    EXPECT_EQ(u16_at(count_addr + 4), 6u);
    EXPECT_EQ(u16_at(count_addr + 6), 0xAAAAu);
    EXPECT_EQ(u32_at(count_addr + 8), 0u);
    EXPECT_EQ(u32_at(count_addr + 12), 6u);
}

// _Printf with an output routine that collects its pieces and stops when told to.
TEST_F(PrintTest, OutputRoutineGetsTextAndFillPiecesAndCanStopThePrint) {
    // Address at which fake_at installs the lambda, so _Printf's calls to its output routine run
    // the lambda instead.
    constexpr std::uint32_t routine = 0x00600000;
    std::vector<std::string> pieces;
    // 100 is never reached by the six pieces of the first run, so that run prints everything.
    std::size_t stop_at = 100;
    fake_at(routine, [&](std::uint8_t* ram, MipsContext* c) {
        const auto arg = static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]);
        const auto text = static_cast<std::uint32_t>(c->gpr[vexo::reg::a1]);
        const auto count = static_cast<std::uint32_t>(c->gpr[vexo::reg::a2]);
        std::string piece;
        for (std::uint32_t i = 0; i < count; ++i) piece.push_back(static_cast<char>(vexo::load_u8(ram, text + i)));
        pieces.push_back(piece);
        // Returns the next output argument, arg + count; returning 0 on the stop_at-th piece stops
        // the print.
        c->gpr[vexo::reg::v0] = vexo::sign_extend(pieces.size() == stop_at ? 0 : arg + count);
    });
    put_text(format_addr, "ab%70dcd");
    // The variable argument list, holding the single word 5, passed as _Printf's fourth argument.
    put_u32(0x80240000, 5);

    call(game::_Printf, {routine, 0x1000, format_addr, 0x80240000});
    // The width-70 field is 69 fill characters delivered in pieces of at most 32 (32, 32, 5), then
    // the digit; v0 = 2 + 70 + 2 = 74.
    EXPECT_EQ(pieces, (std::vector<std::string>{"ab", std::string(32, ' '), std::string(32, ' '), std::string(5, ' '), "5", "cd"}));
    EXPECT_EQ(v0(), 74u);

    pieces.clear();
    stop_at = 3;
    // The third piece is the one answered with 0, and its 32 spaces are not counted in v0.
    call(game::_Printf, {routine, 0x1000, format_addr, 0x80240000});
    EXPECT_EQ(pieces.size(), 3u);
    EXPECT_EQ(v0(), 34u);  // "ab" and the first 32 spaces
}

}  // namespace
