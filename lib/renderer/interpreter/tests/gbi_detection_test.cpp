/*
 * Exercises how GBIManager selects a microcode description from a GBIDatabase's text, data and
 * extra-data rows, built with the walk fixture's row and writeMicrocode helpers. The chosen
 * candidate is the last text descriptor the matching data row shares, and a longer text match wins
 * over a shorter one. Each family keeps one GBI record, which every selection refills with that
 * descriptor's flags and handlers. Failures print fixed messages, optionally followed by a
 * diagnostic read from the data segment, and a placeholder row prints the XXH3 digest of its
 * prefix. Later checks cover the compiled database and rows a program adds at runtime.
 */
#include <string>

#include "walk_fixture.hpp"

namespace {

// Looks a descriptor up by name and records a non-fatal failure naming it when absent; the null
// result is still returned.
const Lumora::GBIDescriptor* named(const char* name) {
    const Lumora::GBIDescriptor* descriptor = Lumora::GBIDatabase::descriptor(name);
    EXPECT_NE(descriptor, nullptr) << name;
    return descriptor;
}

class DetectionTest : public lumora_interpreter_testing::WalkFixture {
protected:
    // Detection runs against the fixture's RDRAM at the default text and data addresses unless
    // others are given.
    Lumora::GBI* detect(Lumora::GBIManager& manager, std::uint32_t text = textAddress, std::uint32_t data = dataAddress) {
        return manager.getGBIForUcode(state.rdram(), text, data);
    }
};

// The answer follows the text row's order. For text lx, ex, non and data non, lx the shared
// descriptors are lx and non, and the last in text order is non. For text non, lx with data lx,
// non it is lx.
TEST_F(DetectionTest, TheCandidateIsTheLastTextDescriptorTheDataRowShares) {
    writeMicrocode(textAddress, dataAddress, 1);
    const auto* lx = named("F3DLX 1.23");
    const auto* ex = named("F3DEX 1.23");
    const auto* non = named("F3DEX.NoN 1.23");
    struct Case {
        std::vector<const Lumora::GBIDescriptor*> text, data;
        const Lumora::GBIDescriptor* expected;
    };
    for (const Case& c : {Case{{lx, ex, non}, {ex}, ex}, Case{{lx, ex, non}, {non, lx}, non},
                          Case{{non, lx}, {lx, non}, lx}}) {
        Lumora::GBIDatabase database;
        database.text = {row(textAddress, 0x80, c.text)};
        database.data = {row(dataAddress, 0x80, c.data)};
        Lumora::GBIManager manager(std::move(database));
        const Lumora::GBI* gbi = detect(manager);
        ASSERT_NE(gbi, nullptr);
        // The manager returns its own GBI record, not the descriptor, so the match is checked by
        // flags.
        EXPECT_EQ(gbi->flags, c.expected->flags) << c.expected->name;
    }
}

// Both text prefixes match the written microcode; the 0x400 row wins over the 0x100 row even
// though it is listed first, giving the NoN descriptor.
TEST_F(DetectionTest, ALongerMatchingPrefixReplacesAShorterOneInEitherOrder) {
    writeMicrocode(textAddress, dataAddress, 1);
    Lumora::GBIDatabase database;
    // Listed longest first: the rows are sorted by size before matching.
    database.text = {row(textAddress, 0x400, {named("F3DEX2.NoN.fifo 2.08")}),
                     row(textAddress, 0x100, {named("F3DEX2.fifo 2.08")})};
    database.data = {row(dataAddress, 0x100, {named("F3DEX2.fifo 2.08"), named("F3DEX2.NoN.fifo 2.08")})};
    Lumora::GBIManager manager(std::move(database));
    const Lumora::GBI* gbi = detect(manager);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->flags[Lumora::GBI::noNearClippingFlag], 1);
}

// Two microcodes of the F3DEX2 family, the second found through extraData. Each selection returns
// the same record and rewrites its flags and point lighting from the chosen descriptor. Detecting
// the first pair again therefore clears the NoN flag set by the second.
TEST_F(DetectionTest, OneFamilySharesItsRecordAndTakesTheFlagsOfTheLastSelection) {
    constexpr std::uint32_t otherText = 0x30000;
    constexpr std::uint32_t otherData = 0x40000;
    writeMicrocode(textAddress, dataAddress, 1);
    writeMicrocode(otherText, otherData, 2);
    const auto* plain = named("F3DEX2.fifo 2.08 (POSLIGHT)");
    const auto* non = named("F3DEX2.NoN.fifo 2.08H");
    Lumora::GBIDatabase database;
    database.text = {row(textAddress, 0x100, {plain}), row(otherText, 0x100, {non})};
    database.data = {row(dataAddress, 0x100, {plain})};
    database.extraData = {row(otherData, 0x100, {non})};
    Lumora::GBIManager manager(std::move(database));

    Lumora::GBI* first = detect(manager);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->flags[Lumora::GBI::noNearClippingFlag], 0);
    EXPECT_EQ(first->pointLighting, 1);
    Lumora::GBI* second = detect(manager, otherText, otherData);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->family, Lumora::GBIFamily::F3DEX2);
    EXPECT_EQ(second->flags[Lumora::GBI::noNearClippingFlag], 1);
    EXPECT_EQ(second->flags[Lumora::GBI::fifoHFlag], 1);
    EXPECT_EQ(second->pointLighting, 0);
    EXPECT_EQ(detect(manager)->flags[Lumora::GBI::noNearClippingFlag], 0);
    EXPECT_EQ(second->constant(Lumora::GBIConstant::MatrixPush), 0x1u);
    EXPECT_NE(second->handlers[0xE9], nullptr) << "the RDP commands at their GBI numbers";
}

// A None-family record gets its RDP handlers reinstalled on each selection; 0xF7 is cleared by
// hand and must be back after the next detect.
TEST_F(DetectionTest, FamilyNoneGetsTheRDPCommandsOnEverySelection) {
    writeMicrocode(textAddress, dataAddress, 1);
    const auto* zsort = named("ZSortp 0.33");
    Lumora::GBIDatabase database;
    database.text = {row(textAddress, 0x100, {zsort})};
    database.data = {row(dataAddress, 0x100, {zsort})};
    Lumora::GBIManager manager(std::move(database));
    Lumora::GBI* gbi = detect(manager);
    ASSERT_NE(gbi, nullptr);
    gbi->handlers[0xF7] = nullptr;
    EXPECT_EQ(detect(manager), gbi);
    EXPECT_NE(gbi->handlers[0xF7], nullptr) << "installed again";
    EXPECT_EQ(gbi->family, Lumora::GBIFamily::None);
}

// The raw RDP set places commands at their own numbers (0x29, 0x08 for triangles) and leaves 0xE9
// and 0x31 empty.
TEST_F(DetectionTest, TheRawRDPSetHasTheCommandsAtTheirOwnNumbers) {
    Lumora::GBIManager manager(Lumora::GBIDatabase{});
    const Lumora::GBI& rdp = manager.getRDPGBI();
    EXPECT_EQ(rdp.family, Lumora::GBIFamily::RDP);
    EXPECT_NE(rdp.handlers[0x29], nullptr);
    EXPECT_NE(rdp.handlers[0x08], nullptr) << "raw triangles";
    EXPECT_EQ(rdp.handlers[0xE9], nullptr);
    EXPECT_EQ(rdp.handlers[0x31], nullptr);
}

// The data row's digest 0x1234 is not meant to match, so detection fails. With no "RSP" text in
// the data segment only the message is printed. Once a name line, the words at 0x410 and 0x414 and
// a 0x420 at 0x380 are written, the name, text size 0x1040 and data size 0x420 follow it.
TEST_F(DetectionTest, FailuresPrintTheirMessageAndTheDiagnosticOfTheDataSegment) {
    writeMicrocode(textAddress, dataAddress, 1);
    const auto* ex2 = named("F3DEX2.fifo 2.08");
    Lumora::GBIDatabase database;
    database.text = {row(textAddress, 0x100, {ex2})};
    database.data = {{0x100, 0x1234, {ex2}}};
    Lumora::GBIManager manager(std::move(database));

    testing::internal::CaptureStderr();
    EXPECT_EQ(detect(manager), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n")
        << "no \"RSP\" in the data segment: no diagnostic";

    const std::string name = "RSP SW Version: F3DEX 2.08, 09-30-99";
    for (std::size_t i = 0; i < name.size(); ++i) state.rdram().writeU8(dataAddress + 0x100 + i, name[i]);
    state.rdram().writeU8(dataAddress + 0x100 + name.size(), '\n');
    state.rdram().writeU32(dataAddress + 0x410, 0x1000);
    state.rdram().writeU16(dataAddress + 0x414, 0x3F);
    state.rdram().writeU16(dataAddress + 0x380, 0x420);
    testing::internal::CaptureStderr();
    EXPECT_EQ(detect(manager), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n"
              "Detected name in data: " + name + "\nDetected text size is 0x1040\nEstimated data size is 0x420\n");
}

// Each segment finds a row, but the rows list different descriptors, so the failure is the "shared
// between" message instead of the database one.
TEST_F(DetectionTest, RowsThatShareNoDescriptorFailWithTheirOwnMessage) {
    writeMicrocode(textAddress, dataAddress, 1);
    Lumora::GBIDatabase database;
    database.text = {row(textAddress, 0x100, {named("S2DEX 1.07")})};
    database.data = {row(dataAddress, 0x100, {named("S2DEX2.fifo 2.08")})};
    Lumora::GBIManager manager(std::move(database));
    testing::internal::CaptureStderr();
    EXPECT_EQ(detect(manager), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to find a GBI that is shared between the text and data segment. Is the GBI database configured "
              "incorrectly?\n");
}

// A placeholder row makes detection print the digest of the first 0x40 bytes at the text address
// to stdout. A row whose 0x40 bytes would run past the end of RDRAM matches nothing, even with its
// digest taken over the 0x20 bytes that exist there.
TEST_F(DetectionTest, APlaceholderRowPrintsTheDigestAtItsSizeAndASegmentPastRDRAMMatchesNothing) {
    writeMicrocode(textAddress, dataAddress, 1);
    Lumora::GBIDatabase database;
    database.text = {{0x40, Lumora::GBISegmentEntry::placeholderHash, {}}};
    Lumora::GBIManager manager(std::move(database));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(detect(manager), nullptr);
    testing::internal::GetCapturedStderr();
    char expected[64];
    std::snprintf(expected, sizeof(expected), "HASH: 0x%016llXULL SIZE: 0x40\n",
                  static_cast<unsigned long long>(XXH3_64bits(sandbox.data() + textAddress, 0x40)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    Lumora::GBIDatabase edge;
    const std::uint32_t nearEnd = Lumora::State::rdramSize - 0x20;
    edge.text = {{0x40, XXH3_64bits(sandbox.data() + nearEnd, 0x20), {named("F3DEX 1.23")}}};
    edge.data = edge.text;
    Lumora::GBIManager edgeManager(std::move(edge));
    testing::internal::CaptureStderr();
    EXPECT_EQ(detect(edgeManager, nearEnd, nearEnd), nullptr);
    testing::internal::GetCapturedStderr();
}

// Every descriptor pointer in the compiled rows must resolve, and an unknown name yields null.
TEST(GBIDatabase, EveryCompiledRowNamesKnownMicrocodes) {
    const Lumora::GBIDatabase database = Lumora::GBIDatabase::builtIn();
    for (const auto* rows : {&database.text, &database.data, &database.extraData}) {
        for (const Lumora::GBISegmentEntry& entry : *rows) {
            for (const Lumora::GBIDescriptor* descriptor : entry.descriptors) EXPECT_NE(descriptor, nullptr);
        }
    }
    EXPECT_EQ(Lumora::GBIDatabase::descriptor("no such microcode"), nullptr);
}

// Rows a program adds join every database built in afterwards, beside the compiled rows;
// a suite of its own, as the rows stay for the rest of the process.
class ProgramRowsTest : public DetectionTest {};

// Seed 7 writes microcode that the compiled rows do not list, so a manager built from the earlier
// copy rejects it. After addProgramRows, builtIn returns one more text row and one more data row,
// the extra-data rows are unchanged, and the new manager detects F3DEX2.
TEST_F(ProgramRowsTest, AddedRowsAreRecognisedByLaterBuiltInDatabasesOnly) {
    writeMicrocode(textAddress, dataAddress, 7);
    const Lumora::GBIDatabase before = Lumora::GBIDatabase::builtIn();
    Lumora::GBIManager unaware(before);
    testing::internal::CaptureStderr();
    EXPECT_EQ(detect(unaware), nullptr);
    testing::internal::GetCapturedStderr();

    Lumora::GBIDatabase rows;
    rows.text = {row(textAddress, 0x100, {named("F3DEX2.fifo 2.08")})};
    rows.data = {row(dataAddress, 0x100, {named("F3DEX2.fifo 2.08")})};
    Lumora::GBIDatabase::addProgramRows(rows);

    const Lumora::GBIDatabase after = Lumora::GBIDatabase::builtIn();
    EXPECT_EQ(after.text.size(), before.text.size() + 1);
    EXPECT_EQ(after.data.size(), before.data.size() + 1);
    EXPECT_EQ(after.extraData.size(), before.extraData.size());
    Lumora::GBIManager aware(after);
    const Lumora::GBI* gbi = detect(aware);
    ASSERT_NE(gbi, nullptr);
    EXPECT_EQ(gbi->family, Lumora::GBIFamily::F3DEX2);
}

}  // namespace
