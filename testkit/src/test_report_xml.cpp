// GoogleTest's XML report: <testsuites> holding a <testsuite> per suite, which holds a
// <testcase> per case, with a <failure> in each failed one. The cases are kept as written;
// the totals of the suites and of the whole are counted again when the report is written.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "test_report.hpp"

namespace testkit_main {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;  // values as written (escaped)

// One parsed element. Attributes and children serve lookups, while `text` keeps the exact source
// span from "<" to the closing ">", so cases can be written back unchanged.
struct XmlElement {
    std::string name;
    Attributes attributes;
    std::vector<XmlElement> children;
    std::string text;  // the whole element as written
};

// Returns a pointer into `attributes`, valid only while the vector is not changed in size. For a
// duplicated key, the first match wins.
const std::string* find_attribute(const Attributes& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

// A missing attribute and an empty one both give "".
std::string attribute_or_empty(const Attributes& attributes, std::string_view name) {
    const std::string* value = find_attribute(attributes, name);
    return value != nullptr ? *value : std::string();
}

// Replaces the first attribute with that key in place, keeping its position, or else appends it.
// write relies on this to update totals without reordering a tag.
void set_attribute(Attributes& attributes, const std::string& name, const std::string& value) {
    for (auto& [key, old] : attributes) {
        if (key == name) {
            old = value;
            return;
        }
    }
    attributes.emplace_back(name, value);
}

// Reads the elements of a document; throws std::runtime_error where it is not well formed.
class XmlReader {
public:
    // The reader only views `text`, so that string must outlive it. at_ is the position of the
    // next unread character.
    explicit XmlReader(std::string_view text) : text_(text) {}

    // Only spaces, declarations, comments and processing instructions may follow the root. Any
    // other trailing text fails.
    XmlElement document() {
        skip_markup();
        XmlElement root = element();
        skip_markup();
        if (at_ != text_.size()) fail();
        return root;
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("not well-formed XML"); }

    // substr(at_) is valid even at the end of the text, where it gives an empty view that starts
    // with no non-empty prefix.
    bool starts(std::string_view prefix) const { return text_.substr(at_).starts_with(prefix); }

    // Moves just past the first `end` found from the current position. A missing terminator fails
    // as malformed.
    void skip_past(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos) fail();
        at_ = found + end.size();
    }

    void skip_spaces() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }

    // Spaces, the declaration, comments and processing instructions outside the root.
    void skip_markup() {
        for (;;) {
            skip_spaces();
            if (starts("<?")) {
                skip_past("?>");
            } else if (starts("<!--")) {
                skip_past("-->");
            } else if (starts("<!DOCTYPE")) {
                skip_past(">");
            } else {
                return;
            }
        }
    }

    // A name runs until a space, "/", ">" or "=". An empty name fails, for example "< a>".
    std::string name() {
        const std::size_t start = at_;
        while (at_ < text_.size() && std::string_view(" \n\r\t/>=").find(text_[at_]) == std::string_view::npos) ++at_;
        if (at_ == start) fail();
        return std::string(text_.substr(start, at_ - start));
    }

    // Parses the element starting at a "<", recursing for children. `start` marks where the
    // element's text begins.
    XmlElement element() {
        const std::size_t start = at_;
        if (!starts("<")) fail();
        ++at_;
        XmlElement element;
        element.name = name();
        for (;;) {
            skip_spaces();
            // A self-closing element has no children, and its text is the tag alone.
            if (starts("/>")) {
                at_ += 2;
                element.text = std::string(text_.substr(start, at_ - start));
                return element;
            }
            if (starts(">")) break;
            std::string key = name();
            skip_spaces();
            if (!starts("=")) fail();
            ++at_;
            skip_spaces();
            // A value may use either quote and ends at the next matching quote. It is stored still
            // escaped, exactly as written.
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) fail();
            const char quote = text_[at_++];
            const std::size_t end = text_.find(quote, at_);
            if (end == std::string_view::npos) fail();
            element.attributes.emplace_back(std::move(key), std::string(text_.substr(at_, end - at_)));
            at_ = end + 1;
        }
        // Steps over the ">" that closes the start tag.
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) fail();
            if (starts("</")) {
                at_ += 2;
                // The end tag must name the same element, so "<a></b>" fails.
                if (name() != element.name) fail();
                skip_spaces();
                if (!starts(">")) fail();
                ++at_;
                element.text = std::string(text_.substr(start, at_ - start));
                return element;
            }
            // CDATA sections, comments and processing instructions inside an element are skipped
            // whole, so a "<" inside them never starts a child.
            if (starts("<![CDATA[")) {
                skip_past("]]>");
            } else if (starts("<!--")) {
                skip_past("-->");
            } else if (starts("<?")) {
                skip_past("?>");
            } else if (starts("<")) {
                element.children.push_back(this->element());
            } else {
                // Character data is stepped over one character at a time. It survives only as part
                // of the element's `text`.
                ++at_;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Escapes text for a double-quoted attribute value. Newline, return and tab become character
// references, so XML attribute-value normalisation does not turn them into spaces.
std::string escape_attribute(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '\n':
                escaped += "&#x0A;";
                break;
            case '\r':
                escaped += "&#x0D;";
                break;
            case '\t':
                escaped += "&#x09;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Text as a CDATA section; "]]>" inside it is split across two sections.
std::string cdata(std::string_view text) {
    std::string section = "<![CDATA[";
    // Example: "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>". The first section ends after
    // "a]]", and the ">" opens the next section.
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find("]]>", at);
        if (end == std::string_view::npos) {
            section += text.substr(at);
            break;
        }
        section += text.substr(at, end + 2 - at);
        section += "]]><![CDATA[";
        at = end + 2;
    }
    return section + "]]>";
}

// A moment as the XML report writes it, to the millisecond.
std::string timestamp(long long milliseconds_since_epoch) {
    // Seven characters hold "." and three digits with the terminator. For example, 1234 ms gives
    // the date and time of second 1 followed by ".234".
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03lld", milliseconds_since_epoch % 1000);
    return report_date_time(milliseconds_since_epoch) + millis;
}

// The message attribute holds the escaped failure, and the body holds it again as CDATA. The type
// is left empty.
std::string failure_element(const std::string& failure) {
    return "<failure message=\"" + escape_attribute(failure) + "\" type=\"\">" + cdata(failure) + "</failure>";
}

// Values are written as they stand, so they must already be escaped. Values read from a report
// stay escaped, and new ones are escaped before they are set.
std::string start_tag(const std::string& name, const Attributes& attributes) {
    std::string tag = "<" + name;
    for (const auto& [key, value] : attributes) tag += " " + key + "=\"" + value + "\"";
    return tag + ">";
}

// The XML report writes time as plain seconds, such as "0.012". A missing or unreadable time gives
// 0.
double seconds_of(const Attributes& attributes) {
    return std::strtod(attribute_or_empty(attributes, "time").c_str(), nullptr);
}

// `text` is what write emits unchanged. `outcome` and `seconds` are read once so the totals and
// the suite's time need no reparsing.
struct XmlCase {
    std::string name;
    std::string text;
    CaseOutcome outcome = CaseOutcome::passed;
    double seconds = 0;
};

// `attributes` are the suite's start-tag attributes as written. write replaces the totals and time
// in a copy of them.
struct XmlSuite {
    std::string name;
    Attributes attributes;
    std::vector<XmlCase> cases;
    double seconds = 0;
};

XmlCase case_of(const XmlElement& element) {
    XmlCase read{attribute_or_empty(element.attributes, "name"), element.text, CaseOutcome::passed,
                 seconds_of(element.attributes)};
    bool failed = false;
    // Any <failure> child marks the case failed, ahead of a skipped result or a notrun status.
    for (const XmlElement& child : element.children) failed = failed || child.name == "failure";
    if (failed) {
        read.outcome = CaseOutcome::failed;
    } else if (attribute_or_empty(element.attributes, "result") == "skipped") {
        read.outcome = CaseOutcome::skipped;
    } else if (attribute_or_empty(element.attributes, "status") == "notrun") {
        read.outcome = CaseOutcome::not_run;
    }
    return read;
}

// The case's text with a failure added: a <testcase/> without content gets a body.
std::string with_failure(const std::string& text, const std::string& failure) {
    // Example: "<testcase name="a" />" loses its "/>" and trailing spaces and gets ">", the
    // failure element and "</testcase>", which gives it a body.
    const std::string added = "  " + failure_element(failure) + "\n    ";
    if (text.ends_with("/>")) {
        std::string start = text.substr(0, text.size() - 2);
        while (!start.empty() && start.back() == ' ') start.pop_back();
        return start + ">\n    " + added + "</testcase>";
    }
    // Otherwise the failure goes before the last end tag, which is the case's own "</testcase>",
    // after any failures already there.
    const std::size_t end = text.rfind("</");
    return text.substr(0, end) + added + text.substr(end);
}

class XmlReport final : public TestReport {
public:
    // Only <testsuite> children of the root and their <testcase> children are kept; other elements
    // are dropped. The root's attributes are kept for rewriting.
    explicit XmlReport(const XmlElement& root) : attributes_(root.attributes) {
        for (const XmlElement& element : root.children) {
            if (element.name != "testsuite") continue;
            XmlSuite suite{
                attribute_or_empty(element.attributes, "name"), element.attributes, {}, seconds_of(element.attributes)};
            for (const XmlElement& child : element.children) {
                if (child.name == "testcase") suite.cases.push_back(case_of(child));
            }
            suites_.push_back(std::move(suite));
        }
    }

    std::optional<CaseOutcome> outcome(const std::string& suite, const std::string& name) const override {
        const XmlCase* found = find_case(suite, name);
        if (found == nullptr) return std::nullopt;
        return found->outcome;
    }

    void add_case(const TestReport& other, const std::string& suite, const std::string& name,
                  const std::string& failure) override {
        // Throws std::bad_cast when `other` is a JSON report.
        const auto& from = dynamic_cast<const XmlReport&>(other);
        const XmlCase* found = from.find_case(suite, name);
        if (found == nullptr) throw std::logic_error("the report holds no case " + suite + "." + name);
        // The case is copied, so the failure changes only this report's version and marks it
        // failed for the totals.
        XmlCase added = *found;
        if (!failure.empty()) {
            added.text = with_failure(added.text, failure);
            added.outcome = CaseOutcome::failed;
        }
        // find_suite cannot be null here, because find_case has just found the case in that suite.
        // Its attributes model the suite when this report lacks it.
        suite_for(suite, &from.find_suite(suite)->attributes).push(std::move(added));
    }

    void add_failed_case(const CaseIdentity& identity, const std::string& failure, double seconds,
                         long long started) override {
        // Name, file and suite are escaped here because start_tag writes values as they stand.
        // Line and times need no escaping.
        const Attributes attributes = {{"name", escape_attribute(identity.name)},
                                       {"file", escape_attribute(identity.file)},
                                       {"line", std::to_string(identity.line)},
                                       {"status", "run"},
                                       {"result", "completed"},
                                       {"time", report_seconds(seconds)},
                                       {"timestamp", timestamp(started)},
                                       {"classname", escape_attribute(identity.suite)}};
        const std::string text =
            start_tag("testcase", attributes) + "\n      " + failure_element(failure) + "\n    </testcase>";
        // Through push, the case's seconds are added to its suite's time.
        suite_for(identity.suite, nullptr).push(XmlCase{identity.name, text, CaseOutcome::failed, seconds});
    }

    bool write(const std::string& path, double seconds) const override {
        std::ostringstream out;
        // Totals are set on copies, so write stays const and can be called repeatedly with the
        // same result.
        Attributes root = attributes_;
        std::ostringstream suites;
        int tests = 0, failures = 0, disabled = 0;
        for (const XmlSuite& suite : suites_) {
            // Each suite also gets a skipped count, but the root gets none.
            int suite_failures = 0, suite_disabled = 0, suite_skipped = 0;
            for (const XmlCase& entry : suite.cases) {
                suite_failures += entry.outcome == CaseOutcome::failed;
                suite_disabled += entry.outcome == CaseOutcome::not_run;
                suite_skipped += entry.outcome == CaseOutcome::skipped;
            }
            Attributes attributes = suite.attributes;
            set_attribute(attributes, "tests", std::to_string(suite.cases.size()));
            set_attribute(attributes, "failures", std::to_string(suite_failures));
            set_attribute(attributes, "disabled", std::to_string(suite_disabled));
            set_attribute(attributes, "skipped", std::to_string(suite_skipped));
            // The suite's time is its time as read plus that of each case pushed since. For a
            // suite made here, it is the sum of its cases.
            set_attribute(attributes, "time", report_seconds(suite.seconds));
            suites << "  " << start_tag("testsuite", attributes) << "\n";
            for (const XmlCase& entry : suite.cases) suites << "    " << entry.text << "\n";
            suites << "  </testsuite>\n";
            tests += static_cast<int>(suite.cases.size());
            failures += suite_failures;
            disabled += suite_disabled;
        }
        set_attribute(root, "tests", std::to_string(tests));
        set_attribute(root, "failures", std::to_string(failures));
        set_attribute(root, "disabled", std::to_string(disabled));
        // `seconds` covers the whole run and replaces the root's time as read.
        set_attribute(root, "time", report_seconds(seconds));
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << start_tag("testsuites", root) << "\n"
            << suites.str() << "</testsuites>\n";
        std::ofstream file(path, std::ios::trunc);
        file << out.str();
        // flush returns the stream, whose state reports whether opening or writing the file
        // failed.
        return static_cast<bool>(file.flush());
    }

private:
    // Binds the suite that suite_for found or made, so a case is appended while its time is added.
    // The reference stays valid only until suites_ grows again.
    struct SuiteAdder {
        XmlSuite& suite;
        void push(XmlCase entry) {
            suite.seconds += entry.seconds;
            suite.cases.push_back(std::move(entry));
        }
    };

    const XmlSuite* find_suite(const std::string& name) const {
        for (const XmlSuite& suite : suites_) {
            if (suite.name == name) return &suite;
        }
        return nullptr;
    }

    const XmlCase* find_case(const std::string& suite, const std::string& name) const {
        const XmlSuite* found = find_suite(suite);
        if (found == nullptr) return nullptr;
        for (const XmlCase& entry : found->cases) {
            if (entry.name == name) return &entry;
        }
        return nullptr;
    }

    // The suite named `name`, made after the others (with the attributes given, or a name
    // alone) when the report has none.
    SuiteAdder suite_for(const std::string& name, const Attributes* attributes) {
        // Suites are matched by name. A suite read from a file has its name as written, so any
        // escapes stay in it.
        for (XmlSuite& suite : suites_) {
            if (suite.name == name) return {suite};
        }
        // A new suite's name attribute is escaped for its tag, while `name`, the key it is found
        // by, stays as given.
        Attributes made = attributes != nullptr ? *attributes : Attributes{{"name", escape_attribute(name)}};
        // A new suite starts at zero seconds, so its time becomes the sum of the cases pushed into
        // it.
        suites_.push_back(XmlSuite{name, std::move(made), {}, 0});
        return {suites_.back()};
    }

    Attributes attributes_;
    std::vector<XmlSuite> suites_;
};

}  // namespace

// A missing file, malformed XML or a root other than <testsuites> gives null. Only
// std::runtime_error from the reader is caught.
std::unique_ptr<TestReport> read_xml_report(const std::string& path) {
    std::ifstream file(path);
    if (!file) return nullptr;
    // The whole file is read into one string, because the reader works on a single view of all of
    // it and elements copy spans from it.
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    try {
        const XmlElement root = XmlReader(text).document();
        if (root.name != "testsuites") return nullptr;
        return std::make_unique<XmlReport>(root);
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

}  // namespace testkit_main
