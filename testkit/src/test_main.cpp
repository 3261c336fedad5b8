// The main function of every test program. Some test cases need a process of their own: they
// start the whole runtime's threads, register process-wide callbacks or change state that only
// a new process resets, and CTest starts such cases one per process. The program holds the
// patterns of those cases (testkit_own_process_cases, made by the build: "*" for all of a
// folder's cases, or the suites named in its CMakeLists); run with more than one selected case,
// it runs each such case in a child process of its own and the others together in itself, so
// that it passes run whole just as case by case.

#include <fnmatch.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

extern "C" const char testkit_own_process_cases[];

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool matches_any(const std::vector<std::string>& patterns, const std::string& name) {
    for (const std::string& pattern : patterns) {
        if (::fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    }
    return false;
}

// GoogleTest's filter: positive patterns, then after a '-' negative ones, each list split by ':'.
struct Filter {
    std::vector<std::string> positive, negative;

    explicit Filter(const std::string& text) {
        const std::size_t dash = text.find('-');
        positive = split(std::string_view(text).substr(0, dash), ':');
        if (positive.empty()) positive.push_back("*");
        if (dash != std::string::npos) negative = split(std::string_view(text).substr(dash + 1), ':');
    }

    bool selects(const std::string& name) const { return matches_any(positive, name) && !matches_any(negative, name); }
};

// The full names of the cases this run selects, as the filter and the disabled flag choose them.
std::vector<std::string> selected_cases() {
    const Filter filter(GTEST_FLAG_GET(filter));
    const bool also_disabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> names;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string case_name = suite.GetTestInfo(j)->name();
            const std::string name = std::string(suite.name()) + "." + case_name;
            const bool disabled = std::string_view(suite.name()).starts_with("DISABLED_") ||
                                  case_name.starts_with("DISABLED_");
            if ((also_disabled || !disabled) && filter.selects(name)) names.push_back(name);
        }
    }
    return names;
}

// Runs the program for one case; true when it passed.
bool run_in_own_process(const char* program, const std::vector<std::string>& arguments, const std::string& name) {
    std::vector<std::string> child_arguments{program};
    for (const std::string& argument : arguments) {
        if (!argument.starts_with("--gtest_filter=")) child_arguments.push_back(argument);
    }
    child_arguments.push_back("--gtest_filter=" + name);
    std::vector<char*> argv;
    for (std::string& argument : child_arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every argument but the filter goes to the children as given.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    const std::vector<std::string> own_process_patterns = split(testkit_own_process_cases, ':');
    if (own_process_patterns.empty() || GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    const std::vector<std::string> selected = selected_cases();
    if (selected.size() <= 1) return RUN_ALL_TESTS();
    std::vector<std::string> own_process, together;
    for (const std::string& name : selected) (matches_any(own_process_patterns, name) ? own_process : together).push_back(name);
    if (own_process.empty()) return RUN_ALL_TESTS();

    int result = 0;
    if (!together.empty()) {
        std::string filter;
        for (const std::string& name : together) filter += (filter.empty() ? "" : ":") + name;
        GTEST_FLAG_SET(filter, filter);
        result = RUN_ALL_TESTS();
    }
    std::vector<std::string> failed;
    for (const std::string& name : own_process) {
        if (!run_in_own_process(argv[0], arguments, name)) failed.push_back(name);
    }
    std::printf("\n[==========] %zu cases ran in processes of their own, %zu failed\n", own_process.size(),
                failed.size());
    for (const std::string& name : failed) std::printf("[  FAILED  ] %s (in its own process)\n", name.c_str());
    return result != 0 || !failed.empty() ? 1 : 0;
}
