// Times as GoogleTest's reports write them.

#include "test_report.hpp"

#include <ctime>
#include <sstream>
#include <string>

namespace testkit_main {

std::string report_seconds(double seconds) {
    std::ostringstream text;
    // Rounds to whole milliseconds, then scales back: 0.0125 gives 12.5 + 0.5 = 13 ms, printed as
    // 0.013. Default formatting drops trailing zeros, so 1.5 prints as "1.5".
    text << static_cast<double>(static_cast<long long>(seconds * 1000.0 + 0.5)) * 1e-3;
    return text.str();
}

std::string report_date_time(long long milliseconds_since_epoch) {
    const std::time_t seconds = static_cast<std::time_t>(milliseconds_since_epoch / 1000);
    std::tm local{};
    // Converts in the local time zone. When conversion fails, the date is empty.
    if (::localtime_r(&seconds, &local) == nullptr) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace testkit_main
