/*
 * Checks that Version::parse accepts exactly three dot-separated numbers from 0 to 65535 with an
 * optional suffix starting with '-' or '+', that to_string gives the same text back, and that a
 * rejected text leaves the target unchanged. Also checks that the project version is kept and
 * which file name components count as safe.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexo/file_names.hpp"
#include "vexo/version.hpp"

namespace {

TEST(Version, AcceptsDottedTexts) {
    struct Case {
        const char* text;
        vexo::Version expected;
    };
    const Case cases[] = {
        {"0.2.3", {0, 2, 3, ""}},
        {"1.0.0-beta", {1, 0, 0, "-beta"}},
        {"1.2.3+4", {1, 2, 3, "+4"}},
        {"65535.0.0", {65535, 0, 0, ""}},
        {"0.0.65535-rc.1", {0, 0, 65535, "-rc.1"}},
    };
    for (const Case& c : cases) {
        // Starts with non-zero fields and a suffix, so parse must overwrite every field, even with
        // an empty suffix.
        vexo::Version version{9, 9, 9, "-old"};
        ASSERT_TRUE(vexo::Version::parse(c.text, version)) << c.text;
        EXPECT_EQ(version.major, c.expected.major) << c.text;
        EXPECT_EQ(version.minor, c.expected.minor) << c.text;
        EXPECT_EQ(version.patch, c.expected.patch) << c.text;
        EXPECT_EQ(version.suffix, c.expected.suffix) << c.text;
        EXPECT_EQ(version.to_string(), c.text);
    }
}

TEST(Version, RejectsOtherTextsAndKeepsTheOldValue) {
    // 65536 is one past the largest accepted number in any position; a space before the suffix is
    // refused.
    for (const char* text : {"", "1.2", "1.2.", ".1.2", "1..2", "1.2.x", "1.2.3.4", "1.2.3 beta", "65536.0.0",
                             "0.65536.0", "0.0.65536", "99999999999.0.0", "-1.2.3", "1.2.-3", "a.b.c"}) {
        vexo::Version version{4, 5, 6, "-kept"};
        EXPECT_FALSE(vexo::Version::parse(text, version)) << '"' << text << '"';
        EXPECT_EQ(version.to_string(), "4.5.6-kept") << '"' << text << '"';
    }
}

TEST(Version, TheProjectVersionIsKept) {
    vexo::set_project_version({0, 2, 3, "-dev"});
    EXPECT_EQ(vexo::get_project_version().to_string(), "0.2.3-dev");
}

TEST(FileNames, OnlyPlainComponentsAreSafe) {
    for (const char* name : {"varkon3.n64.us", "slot_1", "mod-id", "a", "...", ".hidden", "A.b-C_9"}) {
        EXPECT_TRUE(vexo::is_safe_file_component(name)) << name;
    }
    for (const std::string& name : std::vector<std::string>{"", ".", "..", "../x", "a/b", "/abs", "a\\b", "a b", "C:", "name\n",
                                   std::string("a\0b", 3), "caf\xC3\xA9", "*", "x?"}) {
        EXPECT_FALSE(vexo::is_safe_file_component(name)) << name;
    }
}

}  // namespace
