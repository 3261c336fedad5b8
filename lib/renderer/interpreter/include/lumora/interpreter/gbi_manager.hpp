#pragma once
// Recognises an RSP microcode by digests of prefixes of its text and data segments, looked
// up in a database of known microcodes, and hands out the command set of its family. One
// record per family is filled on first use and kept.

#include <array>
#include <cstdint>
#include <vector>

#include "lumora/interpreter/gbi.hpp"

namespace Lumora {

class RDRAMView;

struct GBIDescriptor {
    const char* name = "";
    GBIFamily family = GBIFamily::None;
    std::array<std::uint8_t, 4> flags = {};
    std::uint8_t pointLighting = 0;
};

// One database row: the XXH3-64 digest of the first `size` bytes of a segment (as RDRAM
// stores them) and every known microcode whose segment starts with those bytes.
struct GBISegmentEntry {
    // A row with this digest matches nothing; it prints the digest of the segment at its
    // size so that an unknown microcode's rows can be added.
    static constexpr std::uint64_t placeholderHash = 0xFFFFFFFFFFFFFFFFull;

    std::uint32_t size = 0;
    std::uint64_t hash = 0;
    std::vector<const GBIDescriptor*> descriptors;
};

struct GBIDatabase {
    std::vector<GBISegmentEntry> text;
    std::vector<GBISegmentEntry> data;
    // Matched on its own after `data`, with a digest of its own.
    std::vector<GBISegmentEntry> extraData;

    // The rows compiled into the program, then those the program added.
    static GBIDatabase builtIn();
    // Adds rows to every database built in from now on: a program's own microcodes, such as
    // those of a test cartridge. Called before the renderer starts.
    static void addProgramRows(const GBIDatabase& rows);
    // The descriptor of that name among the known microcodes, or none.
    static const GBIDescriptor* descriptor(const char* name);
};

class GBIManager {
public:
    static constexpr std::size_t familyCount = 13;

    explicit GBIManager(GBIDatabase database = GBIDatabase::builtIn());

    // The command set of the microcode at these RDRAM addresses, or none (after a message to
    // standard error) when the database does not know it.
    GBI* getGBIForUcode(const RDRAMView& rdram, std::uint32_t textAddress, std::uint32_t dataAddress);
    // The command set of raw RDP lists: the RDP commands at their own numbers.
    GBI& getRDPGBI();
    static GBIHandler getExtendedHandler();
    // What the data segment's text tells of an unknown microcode: name and sizes.
    static void reportUnknownUcode(const RDRAMView& rdram, std::uint32_t dataAddress);

    GBI& record(GBIFamily family) { return records_[static_cast<std::size_t>(family) % familyCount]; }

private:
    GBIDatabase database_;
    std::array<GBI, familyCount> records_{};
};

namespace GBIHandlers {

using Setup = void (*)(GBI& gbi);

// Writes the RDP commands into the table: with GBI numbering at 0xC0 plus their number, else
// at their number with the raw triangles.
void setupRDP(GBI& gbi, bool gbiNumbering);
// The family's own commands, or none for a family without a command set here.
Setup familySetup(GBIFamily family);

}  // namespace GBIHandlers

}  // namespace Lumora
