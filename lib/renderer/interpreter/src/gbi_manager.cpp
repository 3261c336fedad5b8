/*
 * Identifies the running microcode by hashing its text and data segments in RDRAM against a
 * database, and hands out one cached handler table per family. The constructor sorts each segment
 * table by size so that matchRows can extend a single hash over ever longer prefixes.
 * getGBIForUcode needs both a text match and a data match, picks a descriptor that both rows list,
 * and builds that family's table the first time it is used. getRDPGBI builds the table for RDP
 * commands alone, also only on first use.
 */
#include "lumora/interpreter/gbi_manager.hpp"

#include <algorithm>
#include <cstdio>

#include <xxhash.h>

#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {

namespace {

constexpr int noMatch = -1;

void sortBySize(std::vector<GBISegmentEntry>& rows) {
    // A stable sort keeps the database order among rows of equal size. This matters because
    // matchRows keeps the last row that matches.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const GBISegmentEntry& a, const GBISegmentEntry& b) { return a.size < b.size; });
}

// Digests ever longer prefixes of one segment with one running state.
class PrefixDigest {
public:
    PrefixDigest(const RDRAMView& rdram, std::uint32_t address)
        : rdram_(rdram), address_(address), state_(XXH3_createState()) {
        XXH3_64bits_reset(state_);
    }
    ~PrefixDigest() { XXH3_freeState(state_); }
    // Copies are deleted, because two copies would free the same state.
    PrefixDigest(const PrefixDigest&) = delete;
    PrefixDigest& operator=(const PrefixDigest&) = delete;

    // False when the prefix reaches past RDRAM: no row of that size can match.
    bool extendTo(std::uint32_t size) {
        // Sizes at or below the current length reuse the running digest. Rows of equal size
        // therefore compare against the same hash.
        if (size <= length_) return true;
        // The sum is taken in 64 bits so that an address near the top cannot wrap back into range.
        if (!rdram_.contains(std::uint64_t{address_} + length_, size - length_)) return false;
        // Only the new bytes are fed in, and the streaming digest equals a one-shot hash of the
        // whole prefix.
        XXH3_64bits_update(state_, rdram_.base() + address_ + length_, size - length_);
        length_ = size;
        return true;
    }
    std::uint64_t digest() const { return XXH3_64bits_digest(state_); }
    std::uint32_t length() const { return length_; }

private:
    const RDRAMView& rdram_;
    std::uint32_t address_;
    XXH3_state_t* state_;
    std::uint32_t length_ = 0;
};

// The index of the last row whose prefix digest matches; rows are sorted by size.
int matchRows(const std::vector<GBISegmentEntry>& rows, const RDRAMView& rdram, std::uint32_t address, int firstIndex,
              int match) {
    PrefixDigest digest(rdram, address);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GBISegmentEntry& row = rows[i];
        // Rows are sorted by size, so once one size runs past RDRAM every later row does too.
        if (!digest.extendTo(row.size)) break;
        const std::uint64_t value = digest.digest();
        if (row.hash == GBISegmentEntry::placeholderHash) {
            // A placeholder row prints the digest and length computed at its size instead of
            // comparing.
            std::printf("HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(value), digest.length());
        } else if (value == row.hash) {
            // Later matches overwrite earlier ones, so the longest matching prefix wins.
            // firstIndex shifts the result into the caller's index space.
            match = firstIndex + static_cast<int>(i);
        }
    }
    return match;
}

// Returns the last descriptor in the text row's list that the data row also lists, or nullptr when
// they share none.
const GBIDescriptor* sharedDescriptor(const GBISegmentEntry& text, const GBISegmentEntry& data) {
    const GBIDescriptor* candidate = nullptr;
    for (const GBIDescriptor* descriptor : text.descriptors) {
        if (std::find(data.descriptors.begin(), data.descriptors.end(), descriptor) != data.descriptors.end()) {
            candidate = descriptor;
        }
    }
    return candidate;
}

}  // namespace

GBIManager::GBIManager(GBIDatabase database) : database_(std::move(database)) {
    // The extended-command table is filled once, before any lookup.
    GBIExtended::fillTable();
    sortBySize(database_.text);
    sortBySize(database_.data);
    sortBySize(database_.extraData);
}

GBI* GBIManager::getGBIForUcode(const RDRAMView& rdram, std::uint32_t textAddress, std::uint32_t dataAddress) {
    const int text = matchRows(database_.text, rdram, textAddress, 0, noMatch);
    int data = matchRows(database_.data, rdram, dataAddress, 0, noMatch);
    // extraData indices continue after the data rows, starting at data.size(). A match there
    // overrides any match in data.
    data = matchRows(database_.extraData, rdram, dataAddress, static_cast<int>(database_.data.size()), data);
    if (text == noMatch || data == noMatch) {
        std::fputs("Unable to find a matching GBI in the current database. This game is not supported in HLE.\n",
                   stderr);
        reportUnknownUcode(rdram, dataAddress);
        return nullptr;
    }

    const auto dataIndex = static_cast<std::size_t>(data);
    // An index at or beyond data.size() maps back into extraData.
    const GBISegmentEntry& dataRow = dataIndex < database_.data.size()
                                         ? database_.data[dataIndex]
                                         : database_.extraData[dataIndex - database_.data.size()];
    const GBIDescriptor* candidate = sharedDescriptor(database_.text[static_cast<std::size_t>(text)], dataRow);
    if (candidate == nullptr) {
        std::fputs("Unable to find a GBI that is shared between the text and data segment. Is the GBI database "
                   "configured incorrectly?\n",
                   stderr);
        return nullptr;
    }

    // One record per family, indexed by the family value. The modulo keeps the index inside
    // records_.
    GBI& gbi = records_[static_cast<std::size_t>(candidate->family) % familyCount];
    // A family of None marks a record that has not been built yet. The RDP handlers go in first,
    // and the family setup then overwrites its own opcodes.
    if (gbi.family == GBIFamily::None) {
        gbi.family = candidate->family;
        gbi.constants = gbiConstants(candidate->family);
        GBIHandlers::setupRDP(gbi, true);
        if (const GBIHandlers::Setup setup = GBIHandlers::familySetup(candidate->family)) setup(gbi);
    }
    // Refreshed on every call, because descriptors that share a family also share one record.
    gbi.pointLighting = candidate->pointLighting;
    gbi.flags = candidate->flags;
    return &gbi;
}

GBI& GBIManager::getRDPGBI() {
    GBI& gbi = records_[static_cast<std::size_t>(GBIFamily::RDP)];
    if (gbi.family == GBIFamily::None) {
        gbi.family = GBIFamily::RDP;
        // Built with false where microcode tables pass true.
        GBIHandlers::setupRDP(gbi, false);
    }
    return gbi;
}

GBIHandler GBIManager::getExtendedHandler() { return &GBIExtended::dispatch; }

}  // namespace Lumora
