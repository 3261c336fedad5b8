// GoogleTest's JSON report: "testsuites", an array of suites, each with its cases in
// "testsuite", a failed case with its "failures". The cases are kept as written; the totals
// of the suites and of the whole are counted again when the report is written.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "test_report.hpp"

namespace testkit_main {

namespace {

using Json = nlohmann::ordered_json;

// A duration as the report writes it, "0.012s".
double seconds_of(const Json& entry) {
    // Reads "time" as a string such as "0.012s". strtod stops at the trailing "s", so that gives
    // 0.012. A missing or non-string time counts as 0.
    const auto time = entry.find("time");
    return time != entry.end() && time->is_string() ? std::strtod(time->get<std::string>().c_str(), nullptr) : 0.0;
}

// This is the inverse of seconds_of. Through report_seconds' rounding, 0.0125 becomes "0.013s".
std::string duration(double seconds) { return report_seconds(seconds) + "s"; }

// The order of checks matters. A case with "failures" counts as failed even when its result says
// SKIPPED, and a skipped case counts as skipped whatever its status.
CaseOutcome outcome_of(const Json& entry) {
    if (entry.contains("failures")) return CaseOutcome::failed;
    if (entry.value("result", "") == "SKIPPED") return CaseOutcome::skipped;
    if (entry.value("status", "") == "NOTRUN") return CaseOutcome::not_run;
    return CaseOutcome::passed;
}

Json failure_entry(const std::string& failure) { return Json{{"failure", failure}, {"type", ""}}; }

class JsonReport final : public TestReport {
public:
    explicit JsonReport(Json root) : root_(std::move(root)) {}

    std::optional<CaseOutcome> outcome(const std::string& suite, const std::string& name) const override {
        const Json* found = find_case(suite, name);
        if (found == nullptr) return std::nullopt;
        return outcome_of(*found);
    }

    void add_case(const TestReport& other, const std::string& suite, const std::string& name,
                  const std::string& failure) override {
        // The cast throws std::bad_cast when `other` is an XML report, so both reports must share
        // this format.
        const auto& from = dynamic_cast<const JsonReport&>(other);
        const Json* found = from.find_case(suite, name);
        if (found == nullptr) throw std::logic_error("the report holds no case " + suite + "." + name);
        // The entry is copied, so `failure` is added only to this report's entry and never to
        // `other`'s.
        Json added = *found;
        // operator[] makes a missing "failures" null, and push_back turns it into an array. A
        // passing case thus gains a one-element array and from then on reads as failed.
        if (!failure.empty()) added["failures"].push_back(failure_entry(failure));
        // The suite is looked up in this report by name. `from`'s suite only serves as the model
        // when this report lacks one.
        push(suite_for(suite, from.find_suite(suite)), std::move(added));
    }

    void add_failed_case(const CaseIdentity& identity, const std::string& failure, double seconds,
                         long long started) override {
        // "status" RUN and "result" COMPLETED mark the case as run, and the "failures" array makes
        // outcome_of read it as failed.
        Json entry = {{"name", identity.name},
                      {"file", identity.file},
                      {"line", identity.line},
                      {"status", "RUN"},
                      {"result", "COMPLETED"},
                      {"timestamp", report_date_time(started) + "Z"},
                      {"time", duration(seconds)},
                      {"classname", identity.suite},
                      {"failures", Json::array({failure_entry(failure)})}};
        // No other report describes this suite, so a missing one is made from its name alone.
        push(suite_for(identity.suite, nullptr), std::move(entry));
    }

    bool write(const std::string& path, double seconds) const override {
        // Totals are counted on a copy, so the method stays const and root_ keeps the figures as
        // read.
        Json root = root_;
        int tests = 0, failures = 0, disabled = 0;
        for (Json& suite : suites_of(root)) {
            int suite_failures = 0, suite_disabled = 0;
            for (const Json& entry : suite["testsuite"]) {
                // A case adds to at most one of the two totals. Skipped cases add to neither,
                // since no skipped total is written for JSON.
                suite_failures += outcome_of(entry) == CaseOutcome::failed;
                suite_disabled += outcome_of(entry) == CaseOutcome::not_run;
            }
            // Keys already present keep their place in the ordered_json object; new keys are
            // appended at its end.
            suite["tests"] = suite["testsuite"].size();
            suite["failures"] = suite_failures;
            suite["disabled"] = suite_disabled;
            tests += static_cast<int>(suite["testsuite"].size());
            failures += suite_failures;
            disabled += suite_disabled;
        }
        root["tests"] = tests;
        root["failures"] = failures;
        root["disabled"] = disabled;
        root["time"] = duration(seconds);
        std::ofstream file(path, std::ios::trunc);
        file << root.dump(2) << "\n";
        // flush returns the stream, whose state reports whether opening or writing the file
        // failed.
        return static_cast<bool>(file.flush());
    }

private:
    static Json& suites_of(Json& root) {
        Json& suites = root["testsuites"];
        // A report without an array under "testsuites" gets an empty one, so later appends always
        // have an array to go into.
        if (!suites.is_array()) suites = Json::array();
        return suites;
    }

    const Json* find_suite(const std::string& name) const {
        const auto suites = root_.find("testsuites");
        if (suites == root_.end() || !suites->is_array()) return nullptr;
        for (const Json& suite : *suites) {
            if (suite.value("name", "") == name) return &suite;
        }
        return nullptr;
    }

    const Json* find_case(const std::string& suite, const std::string& name) const {
        const Json* found = find_suite(suite);
        // A suite without "testsuite" holds no cases. The check keeps the const operator[] from
        // ever meeting a missing key.
        if (found == nullptr || !found->contains("testsuite")) return nullptr;
        for (const Json& entry : (*found)["testsuite"]) {
            if (entry.value("name", "") == name) return &entry;
        }
        return nullptr;
    }

    // The suite named `name`, made after the others (from `like` without its cases, or a name
    // alone) when the report has none.
    Json& suite_for(const std::string& name, const Json* like) {
        Json& suites = suites_of(root_);
        for (Json& suite : suites) {
            if (suite.value("name", "") == name) return suite;
        }
        // Copying `like` carries its other keys, such as totals, which write recounts anyway. Its
        // time and cases are reset, so only pushed cases count.
        Json made = like != nullptr ? *like : Json{{"name", name}};
        made["time"] = duration(0);
        made["testsuite"] = Json::array();
        suites.push_back(std::move(made));
        // The returned reference stays valid only until the next push_back into the suites array.
        return suites.back();
    }

    static void push(Json& suite, Json entry) {
        // The suite's time is kept as the running sum of its cases: "0.010s" plus "0.002s" gives
        // "0.012s".
        suite["time"] = duration(seconds_of(suite) + seconds_of(entry));
        suite["testsuite"].push_back(std::move(entry));
    }

    Json root_;
};

}  // namespace

std::unique_ptr<TestReport> read_json_report(const std::string& path) {
    std::ifstream file(path);
    if (!file) return nullptr;
    // With exceptions off, malformed input parses to a discarded value. That value is not an
    // object, so no report is returned.
    Json root = Json::parse(file, nullptr, false);
    if (!root.is_object()) return nullptr;
    return std::make_unique<JsonReport>(std::move(root));
}

}  // namespace testkit_main
