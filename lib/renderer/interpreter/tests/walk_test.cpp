/*
 * Walks display lists written into the sandbox through WalkFixture's interpreter. The tests cover
 * calls, branches and ends, microcode detection from the GBI database, the extended opcode, the
 * limits that stop runaway lists with a single message, and raw RDP command ranges through
 * RawListTest. Most tests install the fixture's flow handlers: 0x01 appends its w1 to ran(), 0xDE
 * calls or branches, and 0xDF ends. The constants below are those command words with the low bytes
 * clear.
 */
#include <algorithm>
#include <numeric>

#include "lumora/interpreter/extended_commands.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"
#include "walk_fixture.hpp"

namespace {

constexpr std::uint32_t record = 0x01000000;
constexpr std::uint32_t callList = 0xDE000000;
// Sets bit 16 of w0, which the fixture's 0xDE handler reads as a branch instead of a call.
constexpr std::uint32_t branchList = 0xDE010000;
constexpr std::uint32_t endList = 0xDF000000;
// Lists start at 0x100000, clear of the microcode segments at 0x10000 and 0x20000.
constexpr std::uint32_t listBase = 0x100000;

class WalkTest : public lumora_interpreter_testing::WalkFixture {};

TEST_F(WalkTest, AnEndFirstWithAnEmptyStackRunsOneCommand) {
    loadFlowCommandSet();
    // An end with no caller stops the walk before the record command, so currentDisplayListAddress
    // stays on the end and one list is counted.
    writeList(listBase, {{endList, 0}, {record, 1}});
    walk(listBase);
    EXPECT_TRUE(ran().empty());
    EXPECT_EQ(state.currentDisplayListAddress, listBase);
    EXPECT_EQ(state.displayListCounter, 1u);
    EXPECT_TRUE(messages().empty());
}

TEST_F(WalkTest, DeepCallsReturnToEachCallerInReverseOrder) {
    loadFlowCommandSet();
    constexpr std::uint32_t depth = 1000;
    constexpr std::uint32_t listBytes = 32;
    // Each list is 32 bytes: record i, a call to the next list, record 2 * depth - 1 - i, then
    // end. The way down records 0..999 and the returns record 1000..1999, so the run is 0..1999 in
    // order only if every end returns to its caller's next command.
    for (std::uint32_t i = 0; i < depth; ++i) {
        const std::uint32_t at = listBase + i * listBytes;
        // The deepest list calls its own end command.
        const std::uint32_t callee = i + 1 < depth ? at + listBytes : at + 24;
        writeList(at, {{record, i}, {callList, callee}, {record, 2 * depth - 1 - i}, {endList, 0}});
    }
    walk(listBase);

    std::vector<std::uint32_t> expected(2 * depth);
    std::iota(expected.begin(), expected.end(), 0u);
    EXPECT_EQ(ran(), expected);
    // All 1000 return addresses have been popped by the final end.
    EXPECT_EQ(state.returnDepth(), 0u);
}

TEST_F(WalkTest, TheSameMicrocodeDetectsOnceAndResetsForEveryTask) {
    Lumora::GBIDatabase database;
    writeMicrocode(textAddress, dataAddress, 1);
    const Lumora::GBIDescriptor* descriptor = Lumora::GBIDatabase::descriptor("F3DEX2.fifo 2.08");
    database.text = {row(textAddress, 0x100, {descriptor}), {0x200, Lumora::GBISegmentEntry::placeholderHash, {}}};
    database.data = {row(dataAddress, 0x100, {descriptor})};
    Lumora::Interpreter& interp = makeInterpreter(std::move(database));

    // The F3DEX2 reset sets the clip ratios to 2.
    testing::internal::CaptureStdout();
    interp.loadUCodeGBI(textAddress, dataAddress, true);
    EXPECT_EQ(state.rsp.clipRatios[0], 2);
    state.rsp.setClipRatios(5);
    // The text address with bit 31 set and data 4 bytes on is still taken as the same microcode.
    // The reset runs again anyway, so the clip ratio set to 5 goes back to 2.
    interp.loadUCodeGBI(textAddress | 0x80000000u, dataAddress + 4, true);
    EXPECT_EQ(state.rsp.clipRatios[0], 2) << "the second task resets too";
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << "the placeholder row digests once: " << printed;
    ASSERT_NE(interp.currentGBI(), nullptr);
    EXPECT_EQ(interp.currentGBI()->family, Lumora::GBIFamily::F3DEX2);
}

TEST_F(WalkTest, AFailedDetectionIsReportedOnceAndNoListIsWalked) {
    Lumora::Interpreter& interp = makeInterpreter(Lumora::GBIDatabase{});
    testing::internal::CaptureStderr();
    interp.loadUCodeGBI(textAddress, dataAddress, true);
    interp.loadUCodeGBI(textAddress, dataAddress, true);
    const std::string printed = testing::internal::GetCapturedStderr();
    // Two failed detections print the message only once.
    EXPECT_EQ(printed, "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");

    state.rdram().writeU32(listBase, 0xE9000000);  // a full sync, were it walked
    const std::uint64_t frames = state.frameCounter;
    walk(listBase);
    // An unchanged frameCounter shows the full sync was never run.
    EXPECT_EQ(state.frameCounter, frames);
    EXPECT_EQ(state.displayListCounter, 1u) << "the list still counts as started";
}

TEST_F(WalkTest, AKnownMicrocodeWithoutACommandSetIsNotWalked) {
    // ZSortp is found in the database but has no command set, so detection succeeds while the walk
    // runs nothing.
    Lumora::Interpreter& interp = makeInterpreter(Lumora::GBIDatabase::descriptor("ZSortp 0.33"));
    interp.loadUCodeGBI(textAddress, dataAddress, true);
    ASSERT_NE(interp.currentGBI(), nullptr);
    state.rdram().writeU32(listBase, 0xE9000000);
    const std::uint64_t frames = state.frameCounter;
    walk(listBase);
    EXPECT_EQ(state.frameCounter, frames);
}

TEST_F(WalkTest, TheExtendedByteShadowsACommandByte) {
    loadFlowCommandSet();
    using namespace Lumora::ExtendedCommands;
    // The magic command makes 0x01 the extended opcode, so the next 0x01 command runs the extended
    // SetRefreshRate instead of the record handler: nothing is recorded and the frame rate
    // override becomes 30.
    writeList(listBase, {{magic, enableWord(0x01)}, {record | SetRefreshRate, 30}, {endList, 0}});
    walk(listBase);
    EXPECT_TRUE(ran().empty());
    EXPECT_EQ(state.extended.frameRateOverride, 30);
    EXPECT_EQ(interpreter->extendedOpcode, 0x01);
}

// Lists that never end on their own: each ends with exactly one message.
TEST_F(WalkTest, HostileListsEndWithOneMessage) {
    loadFlowCommandSet();
    // The self-branch is caught by this budget, the self-call by the nesting depth, and the walk
    // from 16 bytes before the end by leaving RDRAM after two records.
    interpreter->commandBudget = 100000;
    struct Case {
        const char* name;
        std::uint32_t w0;
        std::uint32_t start;
        const char* reason;
    };
    const std::uint32_t last = Lumora::State::rdramSize - 8;
    for (const Case& c : {Case{"calls itself", callList, listBase, "nested deeper"},
                          Case{"branches to itself", branchList, listBase, "command budget"},
                          Case{"runs off RDRAM", record, last - 8, "left RDRAM"}}) {
        SCOPED_TRACE(c.name);
        workload().messages.clear();
        // Both commands point back at start, so every case loops or runs on; the second copy keeps
        // the walk going past the first command.
        write(c.start, c.w0, c.start);
        write(c.start + 8, c.w0, c.start);
        walk(c.start);
        const std::vector<std::string> texts = messages();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.reason), std::string::npos) << texts[0];
        EXPECT_EQ(state.returnDepth(), 0u) << "an ended walk leaves no return addresses";
    }
}

TEST_F(WalkTest, ALoadedMicrocodeDecodesTheRestOfTheListOrEndsItWhenUnknown) {
    loadFlowCommandSet();
    constexpr std::uint32_t otherText = 0x30000;
    constexpr std::uint32_t otherData = 0x40000;
    writeMicrocode(otherText, otherData, 2);
    constexpr std::uint32_t rdpHalf1 = 0xE1000000;
    constexpr std::uint32_t loadMicrocode = 0xDD000000;
    // E1 carries the data address and DD the text address of a microcode load. The first pair
    // reloads the known microcode, so record 1 runs. The second points at segments with a
    // different seed that match no row, so the walk ends there with one message and record 2 never
    // runs.
    writeList(listBase, {{rdpHalf1, dataAddress}, {loadMicrocode, textAddress}, {record, 1},
                         {rdpHalf1, otherData}, {loadMicrocode, otherText}, {record, 2}, {endList, 0}});
    // Captured only to keep the failed-detection line out of the test output.
    testing::internal::CaptureStderr();
    walk(listBase);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ran(), std::vector<std::uint32_t>{1}) << "the same microcode goes on with its table";
    const std::vector<std::string> texts = messages();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("no command set"), std::string::npos) << texts[0];
}

TEST_F(WalkTest, WithoutDeveloperModeAnEarlyEndIsSilent) {
    loadFlowCommandSet();
    userConfig.developerMode = false;
    // A budget of ten commands ends the self-branch early, and with developerMode off no message
    // is added.
    interpreter->commandBudget = 10;
    write(listBase, branchList, listBase);
    walk(listBase);
    EXPECT_TRUE(workload().messages.empty());
}

// Extended addresses keep their low bits: a matrix at 3 mod 4 whose record ends one byte
// before RDRAM does touches the byte after it through the halfword order, so it is refused
// and loads as zeros, and the list goes on.
TEST_F(WalkTest, AnUnalignedExtendedMatrixAtTheEndOfRDRAMLoadsAsZeros) {
    makeInterpreter(Lumora::GBIDatabase::descriptor("F3DEX2.fifo 2.08"));
    interpreter->loadUCodeGBI(textAddress, dataAddress, true);
    state.setExtendedAddressing(true);
    // The matrix record runs 64 bytes from rdramSize - 65 to rdramSize - 2.
    constexpr std::uint32_t edgeMatrix = Lumora::State::rdramSize - 65;
    constexpr std::uint32_t identityMatrix = 0x2000;
    // Filling the last 128 bytes with a non-zero value means a matrix that did read them could not
    // come out all zeros.
    std::fill(sandbox.end() - 128, sandbox.end(), std::uint8_t{0x3F});
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    testkit::write_fixed_matrix(sandbox.data(), identityMatrix, identity);

    namespace f3dex2 = testkit::f3dex2;
    // Bit 31 on the address is accepted under extended addressing; the second command loads the
    // identity written at 0x2000.
    const testkit::DisplayListCommand load = f3dex2::matrix(0x80000000u | edgeMatrix, f3dex2::matrixPush | f3dex2::matrixLoad);
    const testkit::DisplayListCommand pushAndLoad = f3dex2::matrix(identityMatrix, f3dex2::matrixLoad);
    writeList(listBase, {{load.w0, load.w1}, {pushAndLoad.w0, pushAndLoad.w1}, {endList, 0}});
    walk(listBase);

    EXPECT_TRUE(messages().empty());
    ASSERT_EQ(state.rsp.modelViewStackSize, 2) << "the command after the refused matrix ran";
    EXPECT_EQ(state.rsp.modelViewStack[0], Lumora::Matrix4{});
    EXPECT_EQ(state.rsp.modelViewStack[1], Lumora::Math::identityMatrix());
}

// Runs raw RDP command ranges with no microcode detected, drawing into a 320-wide 16-bit colour
// image at 0x300000 with a full-screen scissor.
class RawListTest : public lumora_interpreter_testing::WalkFixture {
protected:
    void SetUp() override {
        WalkFixture::SetUp();
        makeInterpreter(Lumora::GBIDatabase{});
        state.rdp.setColorImage(0, 2, 320, 0x300000);
        state.rdp.setScissor(0, 0, 0, 1280, 960);
    }
    void run(std::uint32_t start, std::uint32_t end) {
        // The end is passed as a host pointer into the sandbox, not as an RDRAM address.
        interpreter->processRDPLists(sandbox.data(), start, reinterpret_cast<const std::uint32_t*>(sandbox.data() + end));
    }
};

TEST_F(RawListTest, ATextureRectangleSplitAcrossTwoRangesRunsOnceAtTheStartOfTheSecond) {
    // Texture rectangle (40, 80)-(0, 0), s = t = 0, one texel per pixel; then a fill colour.
    writeList(listBase, {{0x24000000 | 40 << 12 | 80, 0}, {0, 0x04000400}, {0x37000000, 0x12345678}});
    // A texture rectangle is 16 bytes, so a range holding only its first 8 leaves 8 missing and
    // draws nothing yet.
    run(listBase, listBase + 8);
    EXPECT_EQ(state.drawCall.triangleCount, 0);
    EXPECT_EQ(state.rdp.partialCommand.missingBytes, 8);

    // This range supplies the missing 8 bytes first. The held rectangle then runs as two
    // triangles, taking dsdx 0x400 (1024) from its second half, and the fill colour command runs
    // after it.
    run(listBase + 8, listBase + 24);
    EXPECT_EQ(state.drawCall.triangleCount, 2) << "the held rectangle ran once";
    EXPECT_EQ(state.drawCall.rectDsdx, 1024);
    EXPECT_EQ(state.rdp.fillStack.current(), 0x12345678u) << "the rest of the range followed it";
    EXPECT_EQ(state.rdp.partialCommand.missingBytes, 0);
}

TEST_F(RawListTest, NoEndRunsNothingAndARangePastRDRAMIsCut) {
    write(listBase, 0x37000000, 0xABCD);
    // A null end pointer runs nothing, so the fill colour stays 0.
    interpreter->processRDPLists(sandbox.data(), listBase, nullptr);
    EXPECT_EQ(state.rdp.fillStack.current(), 0u);

    const std::uint32_t last = Lumora::State::rdramSize - 8;
    write(last, 0x37000000, 0xABCD);
    // An end 0x1000 past RDRAM is cut to rdramSize, so the last command runs whole and nothing is
    // held as partial.
    run(last, Lumora::State::rdramSize + 0x1000);
    EXPECT_EQ(state.rdp.fillStack.current(), 0xABCDu);
    EXPECT_EQ(state.rdp.partialCommand.missingBytes, 0) << "the end of RDRAM is the end of the range";
}

}  // namespace
