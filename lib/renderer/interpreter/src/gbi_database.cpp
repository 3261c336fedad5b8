/*
 * Identifies microcodes in two ways: by name, through a static table of descriptors, and by
 * segment, through rows keyed by size and 64-bit hash. descriptor maps a name to its table entry.
 * builtIn builds text, data and extraData rows for the segments compiled in, then appends every
 * row registered through addProgramRows. Both functions share a registry guarded by one mutex, so
 * a row registered after a builtIn call appears only in later calls.
 */
#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>

#include "lumora/interpreter/gbi_manager.hpp"

namespace Lumora {

namespace {

// Every microcode the renderer knows by name: family, flag bytes (LX/LP, NoN, Rej, the H
// variants' special command) and point lighting.
constexpr GBIDescriptor knownMicrocodes[] = {
    {"2.0D, 04-01-96 (F3D SDK 2.0E)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D SDK 2.0F)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0G, 09-30-96 (F3D SDK Unknown)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0H, 02-12-97 (F3D SDK Unknown)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0E)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D Blast Corps)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D.fifo SM64)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0H, 02-12-97 (F3D.fifo SM64 SH/iQue)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D.fifo SDK 2.0F)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0G, 09-30-96 (F3D Freaky Boy Proto)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D WG 3D Hockey)", GBIFamily::F3D, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D.NoN SDK 2.0E)", GBIFamily::F3D, {0,1,0,0}, 0},
    {"2.0G, 09-30-96 (F3D.NoN SDK Unknown)", GBIFamily::F3D, {0,1,0,0}, 0},
    {"2.0D, 04-01-96 (F3D.NoN.fifo SDK 2.0E)", GBIFamily::F3D, {0,1,0,0}, 0},
    {"SW Version: Unknown (PD)", GBIFamily::F3DPD, {0,0,0,0}, 0},
    {"SW Version: 2.0G, 09-30-96 (GE007)", GBIFamily::F3DGE007, {0,0,0,0}, 0},
    {"SW Version: 2.0D, 04-01-96 (Wave Race)", GBIFamily::F3DWaveRace, {0,0,0,0}, 0},
    {"F3DEX 0.95", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DEX 0.96", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DEX 1.00", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DEX 1.21", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DEX 1.23 (Variant)", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DEX 1.21 (Variant)", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DEX 1.23", GBIFamily::F3DEX, {0,0,0,0}, 0},
    {"F3DLX 0.95", GBIFamily::F3DEX, {1,0,0,0}, 0},
    {"F3DLX 1.21", GBIFamily::F3DEX, {1,0,0,0}, 0},
    {"F3DLX 1.23 (Variant)", GBIFamily::F3DEX, {1,0,0,0}, 0},
    {"F3DLX 1.22", GBIFamily::F3DEX, {1,0,0,0}, 0},
    {"F3DLX 1.23", GBIFamily::F3DEX, {1,0,0,0}, 0},
    {"F3DLP 0.96.Rej", GBIFamily::F3DEX, {1,0,1,0}, 0},
    {"F3DLX 1.21.Rej", GBIFamily::F3DEX, {1,0,1,0}, 0},
    {"F3DLP 1.21.Rej", GBIFamily::F3DEX, {1,0,1,0}, 0},
    {"F3DLX 1.23.Rej", GBIFamily::F3DEX, {1,0,1,0}, 0},
    {"F3DLX 1.23.Rej (Variant)", GBIFamily::F3DEX, {1,0,1,0}, 0},
    {"F3DLP 1.23.Rej", GBIFamily::F3DEX, {1,0,1,0}, 0},
    {"F3DEX.NoN 0.96", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.00", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.21", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.22", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.23 (Variant)", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.21 (Variant)", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.22 (Variant)", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DEX.NoN 1.23", GBIFamily::F3DEX, {0,1,0,0}, 0},
    {"F3DLX.NoN 1.00", GBIFamily::F3DEX, {1,1,0,0}, 0},
    {"F3DLX.NoN 1.21", GBIFamily::F3DEX, {1,1,0,0}, 0},
    {"F3DLX.NoN 1.23 (Variant)", GBIFamily::F3DEX, {1,1,0,0}, 0},
    {"F3DLX.NoN 1.23", GBIFamily::F3DEX, {1,1,0,0}, 0},
    {"F3DEX2.fifo 2.03", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.04", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.05", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.06", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.07", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.08", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.xbus 2.05", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.xbus 2.07", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.xbus 2.08", GBIFamily::F3DEX2, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.08 (POSLIGHT)", GBIFamily::F3DEX2, {0,0,0,0}, 1},
    {"F3DLX2.fifo 2.03.Rej", GBIFamily::F3DEX2, {1,0,1,0}, 0},
    {"F3DLX2.fifo 2.05.Rej", GBIFamily::F3DEX2, {1,0,1,0}, 0},
    {"F3DLX2.fifo 2.06.Rej", GBIFamily::F3DEX2, {1,0,1,0}, 0},
    {"F3DLX2.fifo 2.08.Rej", GBIFamily::F3DEX2, {1,0,1,0}, 0},
    {"F3DLX2.xbus 2.07.Rej", GBIFamily::F3DEX2, {1,0,1,0}, 0},
    {"F3DLX2.xbus 2.08.Rej", GBIFamily::F3DEX2, {1,0,1,0}, 0},
    {"F3DEX2.fifo 2.05.Rej", GBIFamily::F3DEX2, {0,0,1,0}, 0},
    {"F3DEX2.fifo 2.06.Rej", GBIFamily::F3DEX2, {0,0,1,0}, 0},
    {"F3DEX2.fifo 2.08.Rej", GBIFamily::F3DEX2, {0,0,1,0}, 0},
    {"F3DEX2.fifo 2.04H", GBIFamily::F3DEX2, {0,0,0,1}, 0},
    {"F3DEX2.NoN.fifo 2.03", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.04", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.05", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.05 (Calvorn)", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.06", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.07", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.08", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.xbus 2.06", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.xbus 2.08", GBIFamily::F3DEX2, {0,1,0,0}, 0},
    {"F3DEX2.NoN.fifo 2.08H", GBIFamily::F3DEX2, {0,1,0,1}, 0},
    {"F3DZEX2.NoN.fifo 2.06H", GBIFamily::F3DZEX2, {0,1,0,0}, 0},
    {"F3DZEX2.NoN.fifo 2.08I", GBIFamily::F3DZEX2, {0,1,0,0}, 1},
    {"F3DZEX2.NoN.fifo 2.08J", GBIFamily::F3DZEX2, {0,1,0,0}, 1},
    {"S2DEX 1.03", GBIFamily::S2DEX, {0,0,0,0}, 0},
    {"S2DEX 1.05", GBIFamily::S2DEX, {0,0,0,0}, 0},
    {"S2DEX 1.06", GBIFamily::S2DEX, {0,0,0,0}, 0},
    {"S2DEX 1.07", GBIFamily::S2DEX, {0,0,0,0}, 0},
    {"S2DEX2.fifo 2.04", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.fifo 2.05", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.fifo 2.06", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.fifo 2.07", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.fifo 2.05 [Safe]", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.fifo 2.08", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.xbus 2.06", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"S2DEX2.xbus 2.08", GBIFamily::S2DEX2, {0,0,0,0}, 0},
    {"L3DEX 1.00", GBIFamily::L3DEX, {0,0,0,0}, 0},
    {"L3DEX 1.21", GBIFamily::L3DEX, {0,0,0,0}, 0},
    {"L3DEX 1.23 (Variant)", GBIFamily::L3DEX, {0,0,0,0}, 0},
    {"L3DEX 1.23", GBIFamily::L3DEX, {0,0,0,0}, 0},
    {"L3DEX2.fifo 2.05", GBIFamily::L3DEX2, {0,0,0,0}, 0},
    {"L3DEX2.fifo 2.06", GBIFamily::L3DEX2, {0,0,0,0}, 0},
    {"L3DEX2.fifo 2.05 (Calvorn)", GBIFamily::L3DEX2, {0,0,0,0}, 0},
    {"L3DEX2.fifo 2.08", GBIFamily::L3DEX2, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (F3D.NoN SDK Unknown)", GBIFamily::None, {0,1,0,0}, 0},
    {"F3DFLX2.fifo 2.03F.ReJ", GBIFamily::None, {1,0,1,0}, 0},
    {"F3DTEX/A 1.23", GBIFamily::None, {0,0,0,0}, 0},
    {"F3DAM2.fifo 2.05", GBIFamily::None, {0,0,0,0}, 0},
    {"F3DEX2.fifo 2.08 (Cruis'n Exotica)", GBIFamily::None, {0,0,0,0}, 0},
    {"2.0H, 02-12-97 (S2D)", GBIFamily::None, {0,0,0,0}, 0},
    {"2.0H, 02-12-97 (S2D Variant)", GBIFamily::None, {0,0,0,0}, 0},
    {"2.0H, 02-12-97 (S2D.fifo)", GBIFamily::None, {0,0,0,0}, 0},
    {"2.0H, 02-12-97 (S2D.fifo Variant)", GBIFamily::None, {0,0,0,0}, 0},
    {"2.0D, 04-01-96 (L3D Blast Corps)", GBIFamily::None, {0,0,0,0}, 0},
    {"ZSortp 0.33", GBIFamily::None, {0,0,0,0}, 0},
};

}  // namespace

// Linear search with strcmp, so name must be a non-null C string; the first exact match wins, and
// an unknown name yields nullptr. The pointer refers into the static table and stays valid for the
// life of the program.
const GBIDescriptor* GBIDatabase::descriptor(const char* name) {
    const auto found = std::find_if(std::begin(knownMicrocodes), std::end(knownMicrocodes),
                                    [name](const GBIDescriptor& d) { return std::strcmp(d.name, name) == 0; });
    return found == std::end(knownMicrocodes) ? nullptr : &*found;
}

namespace {

// A function-local static, constructed on first call; it does not guard itself, and every access
// in this file holds programRowsMutex.
GBIDatabase& programRows() {
    static GBIDatabase rows;
    return rows;
}

// Also constructed on first use, so it exists before any registry access can lock it.
std::mutex& programRowsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Appends in order and keeps duplicates; no row is merged or replaced.
void append(std::vector<GBISegmentEntry>& to, const std::vector<GBISegmentEntry>& rows) {
    to.insert(to.end(), rows.begin(), rows.end());
}

}  // namespace

// All three lists are extended under one lock, so builtIn never copies a registration that is half
// done. Passing the same rows twice adds them twice.
void GBIDatabase::addProgramRows(const GBIDatabase& rows) {
    std::lock_guard lock(programRowsMutex());
    append(programRows().text, rows.text);
    append(programRows().data, rows.data);
    append(programRows().extraData, rows.extraData);
}

// Only the rows whose segments were at hand are compiled in; a placeholder row added here
// prints the digests an unknown microcode needs.
GBIDatabase GBIDatabase::builtIn() {
    // Each name goes through descriptor, so a misspelt name leaves a nullptr in descriptors rather
    // than failing. A row may name several microcodes with the same segment, as the third text row
    // does for both L3DEX2.fifo 2.05 and 2.06.
    const auto entry = [](std::uint32_t size, std::uint64_t hash, std::initializer_list<const char*> names) {
        GBISegmentEntry row{size, hash, {}};
        for (const char* name : names) row.descriptors.push_back(descriptor(name));
        return row;
    };
    GBIDatabase database;
    database.text = {
        entry(0x1390, 0x07287E3B3682EFBBull, {"F3DEX2.NoN.fifo 2.05 (Calvorn)"}),
        entry(0x1190, 0x019210E4F59B27C1ull, {"L3DEX2.fifo 2.05 (Calvorn)"}),
        entry(0x1190, 0xA2F9906594260FD4ull, {"L3DEX2.fifo 2.05", "L3DEX2.fifo 2.06"}),
    };
    database.data = {
        entry(0x420, 0xD62BDC3A200CBB35ull, {"F3DEX2.NoN.fifo 2.05 (Calvorn)"}),
        entry(0x3F0, 0x772E4F4BD7F82DEFull, {"L3DEX2.fifo 2.05 (Calvorn)"}),
    };
    // The single extraData row names only 2.06, although its text row names 2.05 as well.
    database.extraData = {entry(0x3F0, 0x56A837AB6D5BB446ull, {"L3DEX2.fifo 2.06"})};
    std::lock_guard lock(programRowsMutex());
    // Registered rows are copied after the built-in ones while the lock is held, so the returned
    // database does not change with later registrations.
    append(database.text, programRows().text);
    append(database.data, programRows().data);
    append(database.extraData, programRows().extraData);
    return database;
}

}  // namespace Lumora
