/*
 * Checks apply_bps_patch against patches built with BpsBuilder, each run through run_patch, which
 * pre-fills the output with a sentinel. A failed apply can then be shown to leave the output
 * untouched. The tests cover all action kinds with their relative cursors, overlapping target
 * copies, output shorter than declared, and a source-size mismatch kept apart from damage. They
 * also check a table of malformed patches that must all give Malformed, and a seeded random-damage
 * loop. Applied outputs are compared with bytes traced by hand from counting_image.
 */
#include "vexo/mods/bps_patch.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

#include "testkit/bps_builder.hpp"
#include "vexo/rom.hpp"

namespace vexo::mods {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testkit::BpsBuilder;

// Byte i holds i + 1, so a copied byte names its source offset: counting_image(16)[10] is 11.
Bytes counting_image(std::size_t size) {
    Bytes image(size);
    std::iota(image.begin(), image.end(), std::uint8_t{1});
    return image;
}

// Sentinel placed in the output before each apply; failing cases compare against it to show
// apply_bps_patch wrote nothing.
const Bytes untouched_output{0xEE, 0xEE};

struct PatchOutcome {
    BpsResult result;
    Bytes output;
};

PatchOutcome run_patch(const Bytes& source, const Bytes& patch) {
    PatchOutcome outcome{BpsResult::Applied, untouched_output};
    outcome.result = apply_bps_patch(source, patch, outcome.output);
    return outcome;
}

TEST(BpsPatch, EveryActionKindBuildsTheTarget) {
    const Bytes source = counting_image(16);
    const Bytes metadata{'{', '}'};
    const Bytes patch = BpsBuilder(16, 14, metadata)
                            .source_read(3)                  // 1 2 3
                            .target_read(Bytes{0xA0, 0xA1})  // A0 A1
                            .source_copy(10, 2)              // 11 12, source offset 10
                            .source_copy(-6, 2)              // 7 8, source offset 12 - 6
                            .target_copy(1, 3)               // 2 3 A0, target offset 1
                            .target_copy(-3, 2)              // 2 3, target offset 4 - 3
                            .finish();
    // The action lengths sum to 3 + 2 + 2 + 2 + 3 + 2 = 14, the declared target size.
    const PatchOutcome outcome = run_patch(source, patch);
    ASSERT_EQ(outcome.result, BpsResult::Applied);
    EXPECT_EQ(outcome.output, (Bytes{1, 2, 3, 0xA0, 0xA1, 11, 12, 7, 8, 2, 3, 0xA0, 2, 3}));
}

TEST(BpsPatch, ATargetCopyNearTheEndRepeatsTheBytesItWrites) {
    const Bytes source = counting_image(4);
    // The target copy reads from offset 0 while writing from offset 1, so each byte it reads is
    // one it just wrote: the single 1 from the source read spreads over all 6 bytes.
    const PatchOutcome outcome = run_patch(source, BpsBuilder(4, 6).source_read(1).target_copy(0, 5).finish());
    ASSERT_EQ(outcome.result, BpsResult::Applied);
    EXPECT_EQ(outcome.output, Bytes(6, 1));
}

TEST(BpsPatch, FewerBytesThanDeclaredStillApplyAndTheChecksumWordsAreNotRead) {
    const Bytes source = counting_image(8);
    Bytes patch = BpsBuilder(8, 100).source_read(2).finish();
    // The last 12 bytes are the checksum words; filling them with 0x5A would fail any check of
    // them. Applied therefore shows they are skipped, and the output is 2 bytes, not the declared
    // 100.
    std::fill(patch.end() - 12, patch.end(), 0x5A);
    const PatchOutcome outcome = run_patch(source, patch);
    ASSERT_EQ(outcome.result, BpsResult::Applied);
    EXPECT_EQ(outcome.output, (Bytes{1, 2}));
}

TEST(BpsPatch, ASourceOfAnotherSizeIsReportedApartFromDamage) {
    const Bytes source = counting_image(8);
    // The patch declares a 7-byte source but the image has 8, which must give SourceSizeMismatch
    // rather than Malformed.
    const PatchOutcome outcome = run_patch(source, BpsBuilder(7, 1).source_read(1).finish());
    EXPECT_EQ(outcome.result, BpsResult::SourceSizeMismatch);
    EXPECT_EQ(outcome.output, untouched_output);
}

Bytes with_wrong_magic() {
    Bytes patch = BpsBuilder(8, 8).source_read(1).finish();
    // Index 3 is the '1' of the BPS1 magic.
    patch[3] = '2';
    return patch;
}

Bytes with_stray_byte() {
    Bytes patch = BpsBuilder(8, 8).source_read(1).bytes();
    // bytes() leaves off the 12-byte trailer, so after this zero and the 12 zeros below, one byte
    // sits between the last action and the checksums.
    patch.push_back(0x00);
    patch.resize(patch.size() + 12, 0);
    return patch;
}

Bytes with_huge_number() {
    Bytes patch{'B', 'P', 'S', '1'};
    patch.insert(patch.end(), 10, 0x7F);  // more than 64 bits
    // 0xFF has its top bit set and ends the number after ten 7-bit groups, 70 bits.
    patch.push_back(0xFF);
    patch.resize(patch.size() + 12, 0);
    return patch;
}

Bytes with_metadata_to_the_end() {
    Bytes patch = BpsBuilder(8, 8).bytes();
    patch.pop_back();  // the metadata size, which was 0
    const Bytes size = testkit::bps_number(1);
    // The metadata size becomes 1 and its byte 'm' is the patch's last, leaving no room for
    // checksums.
    patch.insert(patch.end(), size.begin(), size.end());
    patch.push_back('m');
    return patch;
}

struct MalformedPatch {
    const char* name;
    Bytes patch;
};

TEST(BpsPatch, DamagedOrMisfittingPatchesLeaveTheOutputAlone) {
    const Bytes source = counting_image(8);
    const std::int64_t farthest = std::numeric_limits<std::int64_t>::max();
    // The target read is encoded as ((30 - 1) << 2) | 1 = 117, length 30 with none of its bytes
    // present. The farthest source copy adds the largest int64 to a cursor already at 4 + 1 = 5.
    // The 4-byte output is overrun by 2 + 3 = 5.
    const MalformedPatch cases[] = {
        {"only the magic", {'B', 'P', 'S', '1'}},
        {"wrong magic", with_wrong_magic()},
        {"stray byte before the checksums", with_stray_byte()},
        {"actions reach into the checksums", BpsBuilder(8, 8).source_read(1).bytes()},
        {"number running past the end", {'B', 'P', 'S', '1', 0x08}},
        {"number beyond 64 bits", with_huge_number()},
        {"metadata reaching the end", with_metadata_to_the_end()},
        {"source read past the source", BpsBuilder(8, 9).source_read(9).finish()},
        {"target read past the patch", BpsBuilder(8, 40).raw(testkit::bps_number(((30 - 1) << 2) | 1)).finish()},
        {"source copy before the source", BpsBuilder(8, 8).source_copy(-1, 1).finish()},
        {"source copy past the source", BpsBuilder(8, 8).source_copy(6, 3).finish()},
        {"source copy at the largest distance", BpsBuilder(8, 8).source_copy(4, 1).source_copy(farthest, 1).finish()},
        {"first action a target copy", BpsBuilder(8, 8).target_copy(0, 1).finish()},
        {"target copy at the output's end", BpsBuilder(8, 8).source_read(2).target_copy(2, 1).finish()},
        {"target copy before the output", BpsBuilder(8, 8).source_read(2).target_copy(-1, 1).finish()},
        {"output past the declared size", BpsBuilder(8, 4).source_read(2).target_copy(0, 3).finish()},
        {"target size above any cartridge", BpsBuilder(8, max_rom_size + 1).source_read(1).finish()},
        {"target size of 2^60", BpsBuilder(8, std::uint64_t{1} << 60).source_read(1).finish()},
        {"target copy of 2^62 bytes", BpsBuilder(8, 8).source_read(1).target_copy(0, std::uint64_t{1} << 62).finish()},
    };
    for (const MalformedPatch& malformed : cases) {
        // Names the failing case in any assertion message.
        SCOPED_TRACE(malformed.name);
        const PatchOutcome outcome = run_patch(source, malformed.patch);
        EXPECT_EQ(outcome.result, BpsResult::Malformed);
        EXPECT_EQ(outcome.output, untouched_output);
    }
}

TEST(BpsPatch, RandomDamageToAPatchNeverEscapesTheReader) {
    const Bytes source = counting_image(64);
    const Bytes good = BpsBuilder(64, 80)
                           .source_read(8)
                           .target_read(Bytes{9, 9, 9})
                           .source_copy(20, 10)
                           .target_copy(2, 30)
                           .source_copy(-5, 4)
                           .finish();
    ASSERT_EQ(run_patch(source, good).result, BpsResult::Applied);
    std::uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        Bytes patch = good;
        for (int flip = 0; flip < 3; ++flip) {
            // A fixed-seed linear congruential step, so every run damages the same bytes.
            state = state * 1664525u + 1013904223u;
            // Offsets start at 4 so the magic survives and the damage reaches the sizes and
            // actions; the | 1 keeps the XOR mask nonzero, so each flip changes its byte.
            patch[4 + (state >> 8) % (patch.size() - 4)] ^= static_cast<std::uint8_t>(state >> 24 | 1);
        }
        state = state * 1664525u + 1013904223u;
        // Drops 0 to 3 trailing bytes, cutting into the checksum trailer.
        patch.resize(patch.size() - (state >> 16) % 4);
        const PatchOutcome outcome = run_patch(source, patch);
        if (outcome.result == BpsResult::Applied) {
            // Even a damaged patch that applies must stay within 80 bytes.
            EXPECT_LE(outcome.output.size(), 80u);
        } else {
            EXPECT_EQ(outcome.output, untouched_output);
        }
    }
}

}  // namespace
}  // namespace vexo::mods
