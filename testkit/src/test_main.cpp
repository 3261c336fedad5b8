// The main function of every test program. Some test cases need a process of their own: they
// start the whole runtime's threads, register process-wide callbacks or change state that only
// a new process resets, and CTest starts such cases one per process. The program holds the
// patterns of those cases (testkit_own_process_cases, made by the build: "*" for all of a
// folder's cases, or the suites named in its CMakeLists); run with more than one selected case,
// it runs each such case in a child process of its own and the others together in itself, so
// that it passes run whole just as case by case. GoogleTest's options keep their meaning over
// all the cases: the report of --gtest_output holds every case, --help is printed once, and the
// verdict at the end speaks for every case.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "test_report.hpp"
#include "test_selection.hpp"

extern "C" const char testkit_own_process_cases[];

namespace {

using testkit_main::CaseIdentity;
using testkit_main::CaseOutcome;
using testkit_main::TestReport;

using Clock = std::chrono::steady_clock;

long long now_since_epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Whether GoogleTest showed its help: for --help, or for an option with its prefix that it
// does not know (InitGoogleTest takes the options it knows out of the arguments).
bool help_shown(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") return true;
        if (argument.starts_with("--")) {
            argument.remove_prefix(2);
        } else if (argument.starts_with("-") || argument.starts_with("/")) {
            argument.remove_prefix(1);
        } else {
            continue;
        }
        if (!argument.starts_with("gtest_internal_") &&
            (argument.starts_with("gtest_") || argument.starts_with("gtest-")))
            return true;
    }
    return false;
}

// The report --gtest_output asks for: its format ("xml" or "json", empty for none) and the
// file GoogleTest writes it to.
struct ReportTarget {
    std::string format;
    std::string path;
};

ReportTarget report_target(const char* program) {
    const std::string flag = GTEST_FLAG_GET(output);
    const std::size_t colon = flag.find(':');
    const std::string format = flag.substr(0, colon);
    if (format != "xml" && format != "json") return {};
    const std::filesystem::path folder = ::testing::UnitTest::GetInstance()->original_working_dir();
    if (colon == std::string::npos) return {format, (folder / ("test_detail." + format)).string()};
    std::filesystem::path path = flag.substr(colon + 1);
    if (path.is_relative()) path = folder / path;
    if (!path.string().ends_with('/')) return {format, path.string()};
    // A folder: the report is named after the program, numbered past the files there.
    const std::string name = std::filesystem::path(program).filename().string();
    for (int number = 0;; ++number) {
        const std::filesystem::path file =
            path / (name + (number == 0 ? "" : "_" + std::to_string(number)) + "." + format);
        if (!std::filesystem::exists(file)) return {format, file.string()};
    }
}

std::unique_ptr<TestReport> read_report(const std::string& format, const std::string& path) {
    return format == "xml" ? testkit_main::read_xml_report(path) : testkit_main::read_json_report(path);
}

// GoogleTest's printer without its verdict at the end of a run, which would speak only for the
// cases run in this process.
class PrinterWithoutVerdict : public ::testing::TestEventListener {
public:
    explicit PrinterWithoutVerdict(::testing::TestEventListener* printer) : printer_(printer) {}

    void OnTestProgramStart(const ::testing::UnitTest& unit) override { printer_->OnTestProgramStart(unit); }
    void OnTestIterationStart(const ::testing::UnitTest& unit, int iteration) override {
        printer_->OnTestIterationStart(unit, iteration);
    }
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest& unit) override {
        printer_->OnEnvironmentsSetUpStart(unit);
    }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unit) override { printer_->OnEnvironmentsSetUpEnd(unit); }
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override { printer_->OnTestSuiteStart(suite); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseStart(const ::testing::TestCase& suite) override { printer_->OnTestCaseStart(suite); }
#endif
    void OnTestStart(const ::testing::TestInfo& test) override { printer_->OnTestStart(test); }
    void OnTestDisabled(const ::testing::TestInfo& test) override { printer_->OnTestDisabled(test); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override { printer_->OnTestPartResult(result); }
    void OnTestEnd(const ::testing::TestInfo& test) override { printer_->OnTestEnd(test); }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override { printer_->OnTestSuiteEnd(suite); }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    void OnTestCaseEnd(const ::testing::TestCase& suite) override { printer_->OnTestCaseEnd(suite); }
#endif
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest& unit) override {
        printer_->OnEnvironmentsTearDownStart(unit);
    }
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& unit) override {
        printer_->OnEnvironmentsTearDownEnd(unit);
    }
    void OnTestIterationEnd(const ::testing::UnitTest&, int) override {}
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override { printer_->OnTestProgramEnd(unit); }

private:
    std::unique_ptr<::testing::TestEventListener> printer_;
};

// How a child process ended, as waitpid told it; nothing when it could not be waited for.
struct ChildEnd {
    std::optional<int> status;
    std::string unknown_because;
};

ChildEnd wait_for_end(pid_t child) {
    int status = 0;
    for (;;) {
        if (::waitpid(child, &status, 0) == child) return {status, {}};
        if (errno != EINTR) return {std::nullopt, std::string("waitpid: ") + std::strerror(errno)};
    }
}

std::string describe(const ChildEnd& end) {
    if (!end.status) return "its end is unknown (" + end.unknown_because + ")";
    if (WIFEXITED(*end.status)) return "it exited with status " + std::to_string(WEXITSTATUS(*end.status));
    if (WIFSIGNALED(*end.status)) {
        const int signal = WTERMSIG(*end.status);
        return "it was killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
    }
    return "it ended with wait status " + std::to_string(*end.status);
}

// A case run in a process of its own, and what came of it.
struct OwnProcessCase {
    CaseIdentity identity;
    CaseOutcome outcome = CaseOutcome::failed;
    std::string failure;                 // why it failed, where its report does not say
    std::unique_ptr<TestReport> report;  // the report its process wrote
    double seconds = 0;
    long long started = 0;
};

// Runs the program for the case, its report written in `format` to `report_path`.
OwnProcessCase run_in_own_process(const std::vector<std::string>& arguments, const ::testing::TestInfo& test,
                                  const std::string& format, const std::string& report_path) {
    OwnProcessCase result;
    result.identity = {test.test_suite_name(), test.name(), test.file() != nullptr ? test.file() : "", test.line()};
    const std::string name = result.identity.suite + "." + result.identity.name;
    std::vector<std::string> child_arguments{"/proc/self/exe"};
    for (const std::string& argument : arguments) {
        if (!argument.starts_with("--gtest_filter=") && !argument.starts_with("--gtest_output="))
            child_arguments.push_back(argument);
    }
    child_arguments.push_back("--gtest_filter=" + name);
    child_arguments.push_back("--gtest_output=" + format + ":" + report_path);
    std::vector<char*> argv;
    for (std::string& argument : child_arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    const Clock::time_point start = Clock::now();
    result.started = now_since_epoch_ms();
    const pid_t child = ::fork();
    if (child < 0) {
        result.failure = std::string("its process could not be started (fork: ") + std::strerror(errno) + ")";
        return result;
    }
    if (child == 0) {
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    const ChildEnd end = wait_for_end(child);
    result.seconds = seconds_since(start);
    result.report = read_report(format, report_path);
    const std::optional<CaseOutcome> reported =
        result.report ? result.report->outcome(result.identity.suite, result.identity.name) : std::nullopt;
    const bool exited_cleanly = end.status && WIFEXITED(*end.status) && WEXITSTATUS(*end.status) == 0;
    if (!reported) {
        result.failure = "its process of its own left no report of the case: " + describe(end);
    } else if (*reported == CaseOutcome::failed || exited_cleanly) {
        result.outcome = *reported;
    } else {
        result.failure = "the case ended in its process of its own, but then " + describe(end);
    }
    return result;
}

// A folder of the children's reports, removed with everything in it at the end.
class ReportFolder {
public:
    ReportFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "testkit-reports-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ReportFolder(const ReportFolder&) = delete;
    ReportFolder& operator=(const ReportFolder&) = delete;
    ~ReportFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string file(std::size_t number, const std::string& format) const {
        return (path_ / ("case-" + std::to_string(number) + "." + format)).string();
    }

private:
    std::filesystem::path path_;
};

// Adds the cases run apart to the report this process wrote, and writes it again.
bool merge_reports(const ReportTarget& target, const std::vector<OwnProcessCase>& cases, double seconds) {
    const std::unique_ptr<TestReport> merged = read_report(target.format, target.path);
    if (!merged) {
        std::fprintf(stderr,
                     "The report %s could not be read back: the cases run in processes of their own are not in it.\n",
                     target.path.c_str());
        return false;
    }
    for (const OwnProcessCase& entry : cases) {
        if (entry.report && entry.report->outcome(entry.identity.suite, entry.identity.name)) {
            merged->add_case(*entry.report, entry.identity.suite, entry.identity.name, entry.failure);
        } else {
            merged->add_failed_case(entry.identity, entry.failure, entry.seconds, entry.started);
        }
    }
    if (merged->write(target.path, seconds)) return true;
    std::fprintf(stderr, "The report %s could not be written.\n", target.path.c_str());
    return false;
}

std::string count_of(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// GoogleTest's verdict at the end of a run, over the cases run here and those run apart.
void print_verdict(const std::vector<OwnProcessCase>& apart, double seconds) {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::set<std::string> suites;
    std::vector<std::string> failed, skipped;
    std::size_t ran = 0, passed = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (!test.should_run()) continue;
            ++ran;
            suites.insert(suite.name());
            const std::string name = std::string(suite.name()) + "." + test.name();
            if (test.result()->Failed()) {
                failed.push_back(name);
            } else if (test.result()->Skipped()) {
                skipped.push_back(name);
            } else {
                ++passed;
            }
        }
    }
    for (const OwnProcessCase& entry : apart) {
        ++ran;
        suites.insert(entry.identity.suite);
        const std::string name = entry.identity.suite + "." + entry.identity.name;
        if (entry.outcome == CaseOutcome::failed) {
            failed.push_back(name + (entry.failure.empty() ? "" : " (" + entry.failure + ")"));
        } else if (entry.outcome == CaseOutcome::skipped) {
            skipped.push_back(name);
        } else {
            ++passed;
        }
    }

    std::printf("[==========] %s from %s ran.", count_of(ran, "test").c_str(),
                count_of(suites.size(), "test suite").c_str());
    if (GTEST_FLAG_GET(print_time)) std::printf(" (%lld ms total)", static_cast<long long>(seconds * 1000.0));
    std::printf("\n[  PASSED  ] %s.\n", count_of(passed, "test").c_str());
    if (!skipped.empty()) {
        std::printf("[  SKIPPED ] %s, listed below:\n", count_of(skipped.size(), "test").c_str());
        for (const std::string& name : skipped) std::printf("[  SKIPPED ] %s\n", name.c_str());
    }
    if (!failed.empty()) {
        std::printf("[  FAILED  ] %s, listed below:\n", count_of(failed.size(), "test").c_str());
        for (const std::string& name : failed) std::printf("[  FAILED  ] %s\n", name.c_str());
        std::printf("\n%2zu FAILED %s\n", failed.size(), failed.size() == 1 ? "TEST" : "TESTS");
    }
    if (const int disabled = unit.reportable_disabled_test_count();
        disabled > 0 && !GTEST_FLAG_GET(also_run_disabled_tests))
        std::printf("  YOU HAVE %d DISABLED %s\n\n", disabled, disabled == 1 ? "TEST" : "TESTS");
    std::fflush(stdout);
}

// Runs the selected cases but those of `apart` in this process, then each of `apart` in a
// process of its own; the verdict (and the report asked for) covers them all.
int run_split(const char* program, const std::vector<std::string>& arguments,
              const std::vector<const ::testing::TestInfo*>& apart, Clock::time_point start) {
    const ReportTarget target = report_target(program);
    std::vector<std::string> apart_names;
    for (const ::testing::TestInfo* test : apart) apart_names.push_back(testkit_main::full_name(*test));
    GTEST_FLAG_SET(filter, testkit_main::filter_without(GTEST_FLAG_GET(filter), apart_names));
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    if (::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer()))
        listeners.Append(new PrinterWithoutVerdict(printer));
    const int here_result = RUN_ALL_TESTS();

    // A case run here may have left the ends of child processes ignored, and with them
    // ignored no child's end could be waited for.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGCHLD, &default_action, nullptr);

    // Each child writes a report of its case, in the format asked for (to be merged into it)
    // or else in JSON, which tells a skipped case from a passed one.
    const std::string child_format = target.format.empty() ? "json" : target.format;
    const ReportFolder reports;
    std::vector<OwnProcessCase> results;
    bool all_passed = here_result == 0;
    for (std::size_t i = 0; i < apart.size(); ++i) {
        results.push_back(run_in_own_process(arguments, *apart[i], child_format, reports.file(i, child_format)));
        all_passed = all_passed && results.back().outcome != CaseOutcome::failed;
    }
    const double seconds = seconds_since(start);
    if (!target.format.empty() && !merge_reports(target, results, seconds)) all_passed = false;
    std::printf("\n");
    print_verdict(results, seconds);
    return all_passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    // Every argument but the filter and the report goes to the children as given.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ::testing::InitGoogleTest(&argc, argv);
    const std::vector<std::string> own_process_patterns = testkit_main::split(testkit_own_process_cases, ':');
    if (own_process_patterns.empty() || GTEST_FLAG_GET(list_tests) || help_shown(argc, argv)) return RUN_ALL_TESTS();

    const std::vector<const ::testing::TestInfo*> selected = testkit_main::selected_cases();
    if (selected.size() <= 1) return RUN_ALL_TESTS();
    std::vector<const ::testing::TestInfo*> apart;
    for (const ::testing::TestInfo* test : selected) {
        if (testkit_main::matches_any(own_process_patterns, testkit_main::full_name(*test))) apart.push_back(test);
    }
    if (apart.empty()) return RUN_ALL_TESTS();
    return run_split(argv[0], arguments, apart, start);
}
