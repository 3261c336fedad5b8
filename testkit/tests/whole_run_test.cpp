// A test program run whole (testkit_whole_run_program, whole_run_program/) runs some cases
// in processes of their own and the others in itself: GoogleTest's options keep their meaning
// over all of them, and the verdict at the end speaks for every case.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testkit/child_process.hpp"

namespace {

// Runs the program with the arguments; one that still runs after two minutes is killed by
// the alarm, which the program inherits.
testkit::ChildResult run_whole(const std::vector<std::string>& arguments) {
    return testkit::run_in_child([&] {
        std::vector<char*> argv{const_cast<char*>(TESTKIT_WHOLE_RUN_PROGRAM)};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::alarm(120);
        ::execv(TESTKIT_WHOLE_RUN_PROGRAM, argv.data());
        std::_Exit(127);
    });
}

// The cases a run leaves out: one that leaves the ends of child processes ignored, and the one
// run in a process of its own after it (WholeRun.ACaseThatLeavesChildEndsIgnored...).
const std::string without_ignored_child_ends = "--gtest_filter=-IgnoresChildEnds.*:IsolatedAfterIgnoredChildEnds.*";

struct ExpectedCase {
    std::string suite, name;
    bool fails;
};

// Every case of such a run, and how it ends.
const std::vector<ExpectedCase> expected_cases = {
    {"InProcess", "Passes", false}, {"InProcess", "AlsoPasses", false},
    {"Isolated", "Passes", false},  {"Isolated", "Fails", true},
    {"Isolated", "Crashes", true},  {"Isolated", "PassesButItsProcessEndsBadly", true},
};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "whole_run_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

// The value of the attribute in an XML start tag; empty when the tag lacks it.
std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch match;
    return std::regex_search(tag, match, std::regex(" " + name + "=\"([^\"]*)\"")) ? match[1].str() : std::string();
}

// The start tags of the elements named `name`, each with the text up to the next such tag.
std::vector<std::string> elements(const std::string& xml, const std::string& name) {
    std::vector<std::string> found;
    const std::string start = "<" + name + " ";
    for (std::size_t at = xml.find(start); at != std::string::npos;) {
        const std::size_t next = xml.find(start, at + 1);
        found.push_back(xml.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return found;
}

TEST_F(WholeRun, AnXmlReportHoldsEveryCaseWithItsResultAndTheTotals) {
    const std::filesystem::path file = folder / "report.xml";
    const std::filesystem::path in_folder = folder / "reports" / "testkit_whole_run_program.xml";
    for (const auto& [option, report] : {std::pair{"xml:" + file.string(), file},
                                         std::pair{"xml:" + (folder / "reports").string() + "/", in_folder}}) {
        SCOPED_TRACE(option);
        const testkit::ChildResult run = run_whole({"--gtest_output=" + option, without_ignored_child_ends});
        ASSERT_TRUE(run.exited) << run.out;
        EXPECT_NE(run.exit_status, 0);
        const std::string xml = read_file(report);
        ASSERT_NE(xml, "") << run.out;
        EXPECT_EQ(elements(xml, "testsuites").size(), 1u) << xml;
        const std::string root = xml.substr(xml.find("<testsuites "), xml.find('>', xml.find("<testsuites ")));
        EXPECT_EQ(attribute(root, "tests"), "6") << xml;
        EXPECT_EQ(attribute(root, "failures"), "3") << xml;

        const std::vector<std::string> cases = elements(xml, "testcase");
        ASSERT_EQ(cases.size(), expected_cases.size()) << xml;
        for (const ExpectedCase& expected : expected_cases) {
            const auto it = std::find_if(cases.begin(), cases.end(), [&](const std::string& element) {
                return attribute(element, "name") == expected.name && attribute(element, "classname") == expected.suite;
            });
            ASSERT_NE(it, cases.end()) << expected.suite << "." << expected.name << " is missing:\n" << xml;
            const std::string body = it->substr(0, it->find("</testsuite>"));
            EXPECT_EQ(body.find("<failure ") != std::string::npos, expected.fails) << *it;
        }
        for (const std::string& suite : elements(xml, "testsuite")) {
            const bool isolated = attribute(suite, "name") == "Isolated";
            EXPECT_EQ(attribute(suite, "tests"), isolated ? "4" : "2") << suite;
            EXPECT_EQ(attribute(suite, "failures"), isolated ? "3" : "0") << suite;
        }
    }
}

TEST_F(WholeRun, AJsonReportHoldsEveryCaseWithItsResultAndTheTotals) {
    const std::filesystem::path file = folder / "report.json";
    const testkit::ChildResult run = run_whole({"--gtest_output=json:" + file.string(), without_ignored_child_ends});
    ASSERT_TRUE(run.exited) << run.out;
    EXPECT_NE(run.exit_status, 0);
    const nlohmann::json report = nlohmann::json::parse(read_file(file), nullptr, false);
    ASSERT_TRUE(report.is_object()) << read_file(file);
    EXPECT_EQ(report.value("tests", -1), 6) << report.dump(2);
    EXPECT_EQ(report.value("failures", -1), 3) << report.dump(2);
    std::size_t cases = 0;
    for (const nlohmann::json& suite : report["testsuites"]) {
        const bool isolated = suite["name"] == "Isolated";
        EXPECT_EQ(suite.value("tests", -1), isolated ? 4 : 2) << suite.dump(2);
        EXPECT_EQ(suite.value("failures", -1), isolated ? 3 : 0) << suite.dump(2);
        cases += suite["testsuite"].size();
    }
    EXPECT_EQ(cases, expected_cases.size()) << report.dump(2);
    for (const ExpectedCase& expected : expected_cases) {
        const nlohmann::json* found = nullptr;
        for (const nlohmann::json& suite : report["testsuites"]) {
            for (const nlohmann::json& entry : suite["testsuite"]) {
                if (suite["name"] == expected.suite && entry["name"] == expected.name) found = &entry;
            }
        }
        ASSERT_NE(found, nullptr) << expected.suite << "." << expected.name << " is missing:\n" << report.dump(2);
        EXPECT_EQ(found->contains("failures"), expected.fails) << found->dump(2);
    }
}

TEST_F(WholeRun, HelpIsPrintedOnce) {
    const testkit::ChildResult run = run_whole({"--help"});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_status, 0);
    const std::regex help_start("This program contains tests written using Google Test");
    EXPECT_EQ(std::distance(std::sregex_iterator(run.out.begin(), run.out.end(), help_start), std::sregex_iterator()),
              1)
        << run.out;
    EXPECT_EQ(run.out.find("[ RUN      ]"), std::string::npos) << run.out;
}

// The lines of the text, in order.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST_F(WholeRun, TheVerdictOverEveryCaseComesLastAndAFailedCaseFailsTheRun) {
    const testkit::ChildResult run = run_whole({without_ignored_child_ends});
    ASSERT_TRUE(run.exited) << run.out;
    EXPECT_NE(run.exit_status, 0) << run.out;
    // The parent's own cases alone (two passed) get no verdict of their own.
    EXPECT_EQ(run.out.find("[  PASSED  ] 2 tests."), std::string::npos) << run.out;
    const std::vector<std::string> lines = lines_of(run.out);
    const auto summary = std::find_if(lines.rbegin(), lines.rend(),
                                      [](const std::string& line) { return line.starts_with("[==========]"); });
    ASSERT_NE(summary, lines.rend()) << run.out;
    EXPECT_EQ(summary->substr(0, summary->find(" (")), "[==========] 6 tests from 2 test suites ran.") << run.out;
    const std::vector<std::string> verdict(summary.base(), lines.end());
    const std::vector<std::string> expected_starts = {
        "[  PASSED  ] 3 tests.", "[  FAILED  ] 3 tests, listed below:", "[  FAILED  ] Isolated.Fails",
        "[  FAILED  ] Isolated.Crashes", "[  FAILED  ] Isolated.PassesButItsProcessEndsBadly"};
    ASSERT_GE(verdict.size(), expected_starts.size()) << run.out;
    for (std::size_t i = 0; i < expected_starts.size(); ++i)
        EXPECT_TRUE(verdict[i].starts_with(expected_starts[i])) << expected_starts[i] << " in:\n" << run.out;
}

// A case run in the program that leaves the ends of child processes ignored: the program
// still learns how the case run after it in a process of its own ended, and ends.
TEST_F(WholeRun, ACaseThatLeavesChildEndsIgnoredNeitherHangsTheRunNorLosesTheResultsAfterIt) {
    const testkit::ChildResult run = run_whole({"--gtest_filter=IgnoresChildEnds.*:IsolatedAfterIgnoredChildEnds.*"});
    ASSERT_TRUE(run.exited) << "signal " << run.signal << ":\n" << run.out;
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_NE(run.out.find("[  PASSED  ] 2 tests."), std::string::npos) << run.out;
}

}  // namespace
