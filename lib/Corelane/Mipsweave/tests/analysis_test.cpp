/*
 * Tests the jump-table detection in analyze_function. analyze builds a context holding one
 * function at base, optionally places table words at table_vram, decodes the words in host order
 * and captures stdout and stderr around the call. The cases cover the plain lui/addu/lw/jr form
 * and other ways of forming the table address, sign extension of addiu, stack-offset checks,
 * adjacent tables, tables pointing outside the function, and reads near the ends of the code
 * image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "context_builder.hpp"
#include "mipsweave/analysis.hpp"

namespace {

using namespace Mipsweave;

// The test section starts at base, so the first instruction is at 0x80010000 and the table at base
// + 0x100.
constexpr std::uint32_t base = 0x80010000;
constexpr std::uint32_t table_vram = 0x80010100;

// ok is analyze_function's result; out and err hold everything it printed.
struct Analysis {
    bool ok = false;
    std::vector<JumpTable> tables;
    std::string out;
    std::string err;
};

// `source` becomes the only function at `base`; `table` words are placed at table_vram.
Analysis analyze(const std::string& source, const std::vector<std::uint32_t>& table = {}) {
    mipsweave_test::ContextBuilder builder;
    builder.add_section(base);
    builder.add_function("switcher", source);
    if (!table.empty()) {
        // Zero words fill the gap from the end of the code to table_vram, so the table starts
        // exactly there; the code must end at or below table_vram.
        builder.add_data(std::vector<std::uint32_t>((table_vram - builder.next_vram()) / 4, 0));
        builder.add_data(table);
    }
    const Context context = builder.build();
    const Function& function = context.functions[0];
    std::vector<Instruction> instructions;
    for (std::size_t k = 0; k < function.words.size(); ++k) {
        instructions.emplace_back(__builtin_bswap32(function.words[k]),
                                  function.vram + 4 * static_cast<std::uint32_t>(k));
    }
    Analysis analysis;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    analysis.ok = analyze_function(context, function, instructions, analysis.tables);
    analysis.err = testing::internal::GetCapturedStderr();
    analysis.out = testing::internal::GetCapturedStdout();
    return analysis;
}

// Cases at base + 0x20 and base + 0x28 of every switch below.
const std::string cases = "cases: jr $ra; nop; nop; nop; jr $ra; nop; nop; nop";
// The trailing 0 is not an address inside the function, so each table built from these words ends
// after two entries.
const std::vector<std::uint32_t> two_entries = {base + 0x20, base + 0x28, 0};

std::string padded(const std::string& dispatch) {
    // Pads the dispatch to eight instructions so that the cases start at base + 0x20.
    std::string source = dispatch;
    // Counts instructions by their separators; e.g. four instructions get four nops, giving eight,
    // and a dispatch already eight long gets none.
    const std::size_t count = static_cast<std::size_t>(std::count(dispatch.begin(), dispatch.end(), ';')) + 1;
    for (std::size_t i = count; i < 8; ++i) source += "; nop";
    return source + "; " + cases;
}

// lui 0x8001 plus the lw offset 0x100 gives 0x80010100. $t0 is register 8, and the addu, lw and jr
// are the second to fourth instructions. rom_offset 0x100 is the table's distance from base in
// this one-section image.
TEST(Analysis, FindsATableThroughLuiAdduLwJr) {
    const Analysis a = analyze(padded("lui $at, 0x8001; addu $at, $at, $t0; lw $at, 0x100($at); jr $at"), two_entries);
    ASSERT_TRUE(a.ok) << a.out << a.err;
    ASSERT_EQ(a.tables.size(), 1u);
    const JumpTable& t = a.tables[0];
    EXPECT_EQ(t.vram, table_vram);
    EXPECT_EQ(t.addend_reg, 8);
    EXPECT_EQ(t.addu_vram, base + 4);
    EXPECT_EQ(t.lw_vram, base + 8);
    EXPECT_EQ(t.jr_vram, base + 12);
    EXPECT_EQ(t.rom_offset, 0x100u);
    EXPECT_EQ(t.section_index, 0);
    EXPECT_EQ(t.entries, (std::vector<std::uint32_t>{base + 0x20, base + 0x28}));
}

// Each case must still analyze without error. The table is found through a stack store and reload
// that survives a later lui, through an addiu, and through an or copy. It is not found when the
// offset is split or added twice, when add or daddiu is used, when an lh overwrites the register,
// or when the jr uses $ra.
TEST(Analysis, TableAddressesFormedInOtherWays) {
    const struct {
        const char* what;
        std::string dispatch;
        bool found;
    } table_cases[] = {
        {"through a stack word",
         "lui $at, 0x8001; sw $at, 0x10($sp); lui $at, 0x1234; lw $at, 0x10($sp); addu $at, $t0, $at; lw $at, "
         "0x100($at); jr $at",
         true},
        {"with addiu", "lui $at, 0x8001; addiu $at, $at, 0x100; addu $at, $at, $t0; lw $at, 0x0($at); jr $at", true},
        {"copied with or", "lui $at, 0x8001; or $v0, $at, $zero; addu $v0, $v0, $t0; lw $v0, 0x100($v0); jr $v0", true},
        {"offset after addiu", "lui $at, 0x8001; addiu $at, $at, 0x80; addu $at, $at, $t0; lw $at, 0x80($at); jr $at",
         false},
        {"two addius",
         "lui $at, 0x8001; addiu $at, $at, 0x80; addiu $at, $at, 0x80; addu $at, $at, $t0; lw $at, 0x0($at); jr $at",
         false},
        {"add instead of addu", "lui $at, 0x8001; add $at, $at, $t0; lw $at, 0x100($at); jr $at", false},
        {"daddiu instead of addiu",
         "lui $at, 0x8001; daddiu $at, $at, 0x100; addu $at, $at, $t0; lw $at, 0x0($at); jr $at", false},
        {"overwritten by lh", "lui $at, 0x8001; addu $at, $at, $t0; lw $at, 0x100($at); lh $at, 0x0($a0); jr $at",
         false},
        {"jr ra", "lui $ra, 0x8001; addu $ra, $ra, $t0; lw $ra, 0x100($ra); jr $ra", false},
    };
    for (const auto& c : table_cases) {
        const Analysis a = analyze(padded(c.dispatch), two_entries);
        EXPECT_TRUE(a.ok) << c.what << a.out << a.err;
        ASSERT_EQ(a.tables.size(), c.found ? 1u : 0u) << c.what;
        if (c.found) {
            EXPECT_EQ(a.tables[0].vram, table_vram) << c.what;
            EXPECT_EQ(a.tables[0].addend_reg, 8) << c.what;
            EXPECT_EQ(a.tables[0].entries.size(), 2u) << c.what;
        }
    }
}

// The addiu's -0x7F00 is sign-extended: 0x80020000 - 0x7F00 = 0x80018100. No table data exists
// there, so the size cannot be found; the jr is the fifth instruction, at base + 0x10.
TEST(Analysis, TheAddiuImmediateIsSignExtended) {
    const Analysis a =
        analyze(padded("lui $at, 0x8002; addiu $at, $at, -0x7F00; addu $at, $at, $t0; lw $at, 0x0($at); jr $at"));
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.out, "Failed to determine size of jump table at 0x80018100 for instruction at 0x80010010\n");
}

// Offsets from $sp must be multiples of 4 and non-negative. Alignment is checked first, so -6
// reports alignment. Other base registers, as on the last line, are not checked.
TEST(Analysis, RefusesStackOffsetsThatAreMisalignedOrNegative) {
    const struct {
        const char* source;
        const char* err;
    } stack_cases[] = {
        {"lw $t0, 0x6($sp)", "Invalid alignment on offset for lw from stack: 6\n"},
        {"lw $t0, -0x6($sp)", "Invalid alignment on offset for lw from stack: -6\n"},
        {"lw $t0, -0x4($sp)", "Negative offset for lw from stack: -4\n"},
        {"sw $t0, 0x2($sp)", "Invalid alignment on offset for sw to stack: 2\n"},
        {"sw $t0, -0x4($sp)", "Negative offset for sw to stack: -4\n"},
    };
    for (const auto& c : stack_cases) {
        const Analysis a = analyze(std::string(c.source) + "; jr $ra; nop");
        EXPECT_FALSE(a.ok) << c.source;
        EXPECT_EQ(a.err, c.err);
    }
    EXPECT_TRUE(analyze("sw $t0, 0x6($a0); lw $t0, -0x4($a1); jr $ra; nop").ok);
}

// The first jr, at base + 0xC, reads table_vram + 8 and gets three entries before the 0. The
// second jr, at base + 0x1C, reads table_vram and stops after two entries, where the other table
// begins. Tables are listed by address.
TEST(Analysis, BackToBackTablesEndWhereTheNextBegins) {
    const Analysis a = analyze(padded("lui $at, 0x8001; addu $at, $at, $t0; lw $at, 0x108($at); jr $at; "
                                      "lui $v0, 0x8001; addu $v0, $v0, $t1; lw $v0, 0x100($v0); jr $v0"),
                               {base + 0x20, base + 0x28, base + 0x28, base + 0x20, base + 0x28, 0});
    ASSERT_TRUE(a.ok) << a.out;
    ASSERT_EQ(a.tables.size(), 2u);
    EXPECT_EQ(a.tables[0].vram, table_vram);
    EXPECT_EQ(a.tables[0].jr_vram, base + 0x1C);
    EXPECT_EQ(a.tables[0].entries.size(), 2u);
    EXPECT_EQ(a.tables[1].vram, table_vram + 8);
    EXPECT_EQ(a.tables[1].entries.size(), 3u);
}

// 0x90000000 lies outside the function, so the table at 0x80010100 gets no entries and the jr at
// base + 0xC fails.
TEST(Analysis, ATableThatDoesNotPointIntoTheFunctionFails) {
    const Analysis a =
        analyze(padded("lui $at, 0x8001; addu $at, $at, $t0; lw $at, 0x100($at); jr $at"), {0x90000000, base});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.out, "Failed to determine size of jump table at 0x80010100 for instruction at 0x8001000C\n");
}

TEST(Analysis, TableReadsStopAtTheEndOfTheCodeImageWithoutWrapping) {
    // The table would start 4 bytes before the section's first byte: its position in the
    // code image wraps around to 0xFFFFFFFC and must not be read.
    const Analysis below = analyze(padded("lui $at, 0x8001; addu $at, $at, $t0; lw $at, -0x4($at); jr $at"));
    EXPECT_FALSE(below.ok);
    EXPECT_EQ(below.out, "Failed to determine size of jump table at 0x8000FFFC for instruction at 0x8001000C\n");

    // lw offset 0x7FF0 puts the table at 0x80017FF0, past the end of the code image, so analysis
    // must fail without reading beyond the image.
    const Analysis past_end = analyze(padded("lui $at, 0x8001; addu $at, $at, $t0; lw $at, 0x7FF0($at); jr $at"));
    EXPECT_FALSE(past_end.ok);
}

}  // namespace
