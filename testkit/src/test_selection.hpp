#pragma once
// The cases a run of a test program selects, as GoogleTest's filter and flags choose them.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace testkit_main {

// The parts of the text between separators, empty parts left out.
std::vector<std::string> split(std::string_view text, char separator);

// Whether the name matches one of GoogleTest's patterns ('*' and '?' wildcards).
bool matches_any(const std::vector<std::string>& patterns, const std::string& name);

// "Suite.Case".
std::string full_name(const ::testing::TestInfo& test);

// The cases the filter and the disabled flag select, in the program's order.
std::vector<const ::testing::TestInfo*> selected_cases();

// GoogleTest's `filter` with the cases named left out.
std::string filter_without(const std::string& filter, const std::vector<std::string>& names);

}  // namespace testkit_main
