/*
 * Decides which test cases a run will execute by applying GoogleTest's filter flag and
 * disabled-test flag to every registered case, and builds a filter text that excludes chosen
 * cases. selected_cases parses the current filter into a Filter, then walks each suite and each
 * case in registration order. It keeps a case when the disabled rule lets it through and its
 * "Suite.Case" name passes the filter. split cuts the filter into pattern lists, and matches_any
 * tests a name against them with fnmatch.
 */
#include "test_selection.hpp"

#include <fnmatch.h>

#include <algorithm>

namespace testkit_main {

namespace {

// GoogleTest's filter: positive patterns, then after a '-' negative ones, each list split by
// ':'. With a '-', no positive pattern means every case; without one, none.
struct Filter {
    std::vector<std::string> positive, negative;

    // Text before the first '-' is the positive list; everything after it, later dashes included,
    // is the negative list. For example, "A.*:B.x-A.y" gives positive {A.*, B.x} and negative
    // {A.y}.
    explicit Filter(const std::string& text) {
        const std::size_t dash = text.find('-');
        positive = split(std::string_view(text).substr(0, dash), ':');
        if (dash == std::string::npos) return;
        // "-A.y" means every case except A.y. An empty text with no dash leaves positive empty, so
        // nothing is selected.
        if (positive.empty()) positive.push_back("*");
        negative = split(std::string_view(text).substr(dash + 1), ':');
    }

    // A name must match at least one positive pattern and no negative one.
    bool selects(const std::string& name) const { return matches_any(positive, name) && !matches_any(negative, name); }
};

}  // namespace

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Using <= runs one last pass for the part after the final separator. Tracing "a::b:" gives
    // "a", skips the empty part between the colons, gives "b", then skips the empty tail, so the
    // result is {a, b}.
    while (start <= text.size()) {
        // Clamping npos to the size makes the last part end at the text's end.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool matches_any(const std::vector<std::string>& patterns, const std::string& name) {
    for (const std::string& pattern : patterns) {
        // With no flags, a wildcard also matches '.' and '/'.
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    }
    return false;
}

std::string full_name(const ::testing::TestInfo& test) {
    return std::string(test.test_suite_name()) + "." + test.name();
}

std::vector<const ::testing::TestInfo*> selected_cases() {
    const Filter filter(GTEST_FLAG_GET(filter));
    // A case counts as disabled when either its suite's name or its own name starts with
    // DISABLED_. The also_run_disabled_tests flag lets such cases through the filter anyway.
    const bool also_disabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<const ::testing::TestInfo*> selected;
    // The returned pointers refer to the UnitTest singleton's own TestInfo objects.
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo* test = suite.GetTestInfo(j);
            const bool disabled = std::string_view(suite.name()).starts_with("DISABLED_") ||
                                  std::string_view(test->name()).starts_with("DISABLED_");
            if ((also_disabled || !disabled) && filter.selects(full_name(*test))) selected.push_back(test);
        }
    }
    return selected;
}

std::string filter_without(const std::string& filter, const std::vector<std::string>& names) {
    const std::size_t dash = filter.find('-');
    std::string result = filter;
    // No dash means there is no negative list yet, so the names start one. A trailing dash means
    // an empty negative list, so the names follow it directly. Otherwise they are appended with a
    // ':'. For example, with names {A.x}, "A.*" becomes "A.*-A.x" and "A.*-B.z" becomes
    // "A.*-B.z:A.x".
    if (dash == std::string::npos) {
        result += "-";
    } else if (dash + 1 < filter.size()) {
        result += ":";
    }
    for (std::size_t i = 0; i < names.size(); ++i) result += (i == 0 ? "" : ":") + names[i];
    return result;
}

}  // namespace testkit_main
