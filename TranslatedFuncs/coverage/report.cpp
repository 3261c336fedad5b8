/*
 * Counts built and total game functions per section in one pass, then formats one summary line per
 * section and, when asked, one line per unbuilt entry in the order given.
 */
#include "report.hpp"

#include <cstdio>

namespace game {

std::string coverage_report(std::span<const CoverageEntry> entries, bool list_missing) {
    std::size_t built[section_count] = {};
    std::size_t total[section_count] = {};
    for (const CoverageEntry& entry : entries) {
        // Entries with an out-of-range section are left out of the counts, but can still be listed
        // as missing.
        if (entry.section >= section_count) continue;
        ++total[entry.section];
        if (entry.built) ++built[entry.section];
    }

    std::string report;
    char line[160];
    for (std::size_t section = 0; section < section_count; ++section) {
        std::snprintf(line, sizeof line, "section %zu: %zu of %zu game functions built\n", section, built[section],
                      total[section]);
        report += line;
    }
    if (list_missing) {
        for (const CoverageEntry& entry : entries) {
            if (entry.built) continue;
            std::snprintf(line, sizeof line, "0x%08X ", entry.address);
            report += line;
            report += entry.name;
            report += '\n';
        }
    }
    return report;
}

}  // namespace game
