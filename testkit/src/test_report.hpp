#pragma once
// The reports of GoogleTest's --gtest_output (XML or JSON) read back and merged: a test
// program run whole runs some cases in processes of their own, each of which writes a report
// of its one case, and gathers those into the one report asked for.

#include <memory>
#include <optional>
#include <string>

namespace testkit_main {

enum class CaseOutcome { passed, failed, skipped, not_run };

// A case as the test program knows it, for an entry made without a report of the case.
struct CaseIdentity {
    std::string suite;
    std::string name;
    std::string file;
    int line = 0;
};

class TestReport {
public:
    virtual ~TestReport() = default;

    // What the report holds for the case; nothing when it holds no such case.
    virtual std::optional<CaseOutcome> outcome(const std::string& suite, const std::string& name) const = 0;

    // Adds the case as `other`, a report of the same format, holds it, after the cases of its
    // suite (a suite this report lacks comes after the others). With `failure` not empty the
    // case carries that failure too.
    virtual void add_case(const TestReport& other, const std::string& suite, const std::string& name,
                          const std::string& failure) = 0;

    // Adds the case as failed with `failure`: for a case whose process left no report of it.
    // It ran for `seconds` from `started` (milliseconds since the epoch).
    virtual void add_failed_case(const CaseIdentity& identity, const std::string& failure, double seconds,
                                 long long started) = 0;

    // Writes the report with its totals counted again from its cases and `seconds` as the
    // whole run's time; false when the file cannot be written.
    virtual bool write(const std::string& path, double seconds) const = 0;
};

// The XML or JSON report at `path`; null when there is none or it is not one of GoogleTest's.
std::unique_ptr<TestReport> read_xml_report(const std::string& path);
std::unique_ptr<TestReport> read_json_report(const std::string& path);

// A duration as GoogleTest's reports write one, in seconds to the millisecond ("0.012"),
// and the local date and time of a moment ("2024-05-01T12:00:00").
std::string report_seconds(double seconds);
std::string report_date_time(long long milliseconds_since_epoch);

}  // namespace testkit_main
