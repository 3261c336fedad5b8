/*
 * Checks how input script lines become timed entries of buttons, stick and aim values, which entry
 * is current at a given time, and how script files load. parse_input_script_line classifies one
 * line and writes the entry only when it takes the line; current_script_entry picks from a list of
 * entries; load_input_script appends a file's entries to the list input_script() returns and
 * writes each skipped or corrected line to stderr as path, line number and reason.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "input_script.hpp"

namespace {

using varkon::InputScriptEntry;
using varkon::ScriptLine;

// A line is taken when "%lf %x %f %f %f %f" reads at least two fields from it.
TEST(InputScript, ALineIsTakenWhenItsFirstTwoFieldsScan) {
    struct Case {
        const char* line;
        ScriptLine kind;
        InputScriptEntry entry;
    };
    // The scan follows scanf: in "1 8000junk 0.5", %x reads 8000 and stops at "junk", so the four
    // floats stay 0 and the line is still taken.
    const Case cases[] = {
        {"0 1000 0 0", ScriptLine::entry, {0.0, 0x1000, 0, 0, 0, 0}},
        {"2 8000", ScriptLine::entry, {2.0, 0x8000, 0, 0, 0, 0}},
        {"1.5 0 0 0 10 -4", ScriptLine::entry, {1.5, 0, 0, 0, 10, -4}},
        {"  0.25\t0x2000 -0.5 1\r", ScriptLine::entry, {0.25, 0x2000, -0.5f, 1.0f, 0, 0}},
        {"3 ffffffff", ScriptLine::entry, {3.0, 0xFFFFFFFF, 0, 0, 0, 0}},
        // The scan stops at what it cannot read and keeps the fields before it.
        {"0 1000 0 0 # hold start", ScriptLine::entry, {0.0, 0x1000, 0, 0, 0, 0}},
        {"1 8000 abc", ScriptLine::entry, {1.0, 0x8000, 0, 0, 0, 0}},
        {"1 8000junk 0.5", ScriptLine::entry, {1.0, 0x8000, 0, 0, 0, 0}},
        {"1 1000 0.5x 2", ScriptLine::entry, {1.0, 0x1000, 0.5f, 0, 0, 0}},
        {"1 1000 0.5 -0.5 3 4 7", ScriptLine::entry, {1.0, 0x1000, 0.5f, -0.5f, 3, 4}},
        // %x takes a sign and wraps like an unsigned conversion; %lf takes hexadecimal.
        {"3 -1", ScriptLine::entry, {3.0, 0xFFFFFFFF, 0, 0, 0, 0}},
        {"1 +ff", ScriptLine::entry, {1.0, 0xFF, 0, 0, 0, 0}},
        {"0x10 0x20", ScriptLine::entry, {16.0, 0x20, 0, 0, 0, 0}},
        // Values the game cannot use are taken as 0; the line stays.
        {"1 1000 1e39 0", ScriptLine::entry_with_zeros, {1.0, 0x1000, 0, 0, 0, 0}},
        {"1 0 0 0 nan 2", ScriptLine::entry_with_zeros, {1.0, 0, 0, 0, 0, 2}},
        {"# 0 1000 0 0", ScriptLine::ignored, {}},
        {"   # indented comment", ScriptLine::ignored, {}},
        {"", ScriptLine::ignored, {}},
        {" \t ", ScriptLine::ignored, {}},
        {"abc", ScriptLine::skipped, {}},
        {"3", ScriptLine::skipped, {}},
        {"1 zz", ScriptLine::skipped, {}},
        {"1 -", ScriptLine::skipped, {}},
    };
    for (const Case& c : cases) {
        // Every field starts at 9: a line that is not taken must leave all six as they were, and a
        // taken line must overwrite all six, with 0 for fields it does not give.
        InputScriptEntry entry{9.0, 9, 9, 9, 9, 9};
        const InputScriptEntry untouched = entry;
        ASSERT_EQ(varkon::parse_input_script_line(c.line, entry), c.kind) << '"' << c.line << '"';
        // entry_with_zeros still fills the entry; only its unusable values become 0.
        const bool taken = c.kind == ScriptLine::entry || c.kind == ScriptLine::entry_with_zeros;
        const InputScriptEntry& expected = taken ? c.entry : untouched;
        EXPECT_EQ(entry.time, expected.time) << c.line;
        EXPECT_EQ(entry.buttons, expected.buttons) << c.line;
        EXPECT_EQ(entry.stick_x, expected.stick_x) << c.line;
        EXPECT_EQ(entry.stick_y, expected.stick_y) << c.line;
        EXPECT_EQ(entry.aim_dx, expected.aim_dx) << c.line;
        EXPECT_EQ(entry.aim_dy, expected.aim_dy) << c.line;
    }
}

// Entries are not sorted by time. The result is the last entry in file order whose time is at or
// below the query: at 60.0 the 5.0 entry has come, but 1.0 comes later in the file, so 0x2000
// wins. Before the earliest time, or with no entries, there is none.
TEST(InputScript, TheCurrentEntryIsTheLastInFileOrderWhoseTimeHasCome) {
    const std::vector<InputScriptEntry> script = {
        {0.0, 0, 0, 0, 0, 0}, {2.0, 0x8000, 0, 0, 0, 0}, {5.0, 0x4000, 0, 0, 0, 0}, {1.0, 0x2000, 0, 0, 0, 0}};
    EXPECT_FALSE(varkon::current_script_entry(script, -0.5).has_value());
    EXPECT_EQ(varkon::current_script_entry(script, 0.0)->buttons, 0u);
    EXPECT_EQ(varkon::current_script_entry(script, 1.9)->buttons, 0x2000u);  // later in the file than 0
    EXPECT_EQ(varkon::current_script_entry(script, 3.0)->buttons, 0x2000u);  // and than 2
    EXPECT_EQ(varkon::current_script_entry(script, 60.0)->buttons, 0x2000u);
    EXPECT_FALSE(varkon::current_script_entry({}, 1.0).has_value());
}

class ScriptFile : public ::testing::Test {
protected:
    // Removes the script even when a case fails; remove on a file that is gone is only a failed
    // call.
    void TearDown() override { std::remove(path.c_str()); }

    void write(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    // One file per process: CTest runs the cases side by side.
    std::string path = ::testing::TempDir() + "varkon_input_script_" + std::to_string(getpid()) + ".txt";
};

// File lines: 1 comment, 2 entry, 3 "abc" skipped, 4 long comment, 5 "3" skipped, 6 blank, 7
// entry, 8 nan kept with a warning. That gives three entries and reports at 3, 5 and 8.
TEST_F(ScriptFile, SkippedLinesAreReportedWithTheirNumber) {
    const std::string long_comment = "#" + std::string(400, '1') + " 0 1000";
    write("# a script\n0 1000 0 0 # hold start\nabc\n" + long_comment + "\n3\n\n2 8000 0.5 -0.5 1 2\n4 2000 nan 0");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(varkon::load_input_script(path));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path + ":3:"), std::string::npos) << err;
    EXPECT_NE(err.find(path + ":5:"), std::string::npos) << err;
    EXPECT_EQ(err.find(":4:"), std::string::npos) << "a long comment stays one comment line";
    // The line with nan is kept as entry three, and the warning names it.
    EXPECT_NE(err.find(path + ":8: an infinite or NaN stick or aim value is taken as 0"), std::string::npos) << err;
    ASSERT_EQ(varkon::input_script().size(), 3u);
    EXPECT_EQ(varkon::input_script()[0].buttons, 0x1000u);
    EXPECT_EQ(varkon::input_script()[1].buttons, 0x8000u);
    EXPECT_EQ(varkon::input_script()[1].aim_dy, 2.0f);

    // A second script appends.
    write("7 4000\n");
    ASSERT_TRUE(varkon::load_input_script(path));
    EXPECT_EQ(varkon::input_script().size(), 4u);
}

TEST_F(ScriptFile, AFileOfCommentsGivesAnEmptyScript) {
    write("# only\n#comments\n");
    ASSERT_TRUE(varkon::load_input_script(path));
    EXPECT_TRUE(varkon::input_script().empty());
}

TEST_F(ScriptFile, AMissingFileOrAFolderIsNotOpened) {
    EXPECT_FALSE(varkon::load_input_script(path + ".missing"));
    // A folder path fails like a missing file, and neither adds entries.
    EXPECT_FALSE(varkon::load_input_script(::testing::TempDir()));
    EXPECT_TRUE(varkon::input_script().empty());
}

}  // namespace
