/*
 * Checks the interpreter's State built over a zeroed heap sandbox exactly rdramSize bytes long.
 * The tests cover construction defaults, what reset clears and what it keeps, interrupt raising
 * through the shared MI word and the check callback, bounds on RDRAM pointers, the return-address
 * stack, the extended-command setters and the link to an Interpreter. Each test gets a fresh
 * fixture, but the callback is a plain function and cannot reach fixture members, so its counter
 * lives at file scope.
 */
#include <vector>

#include <gtest/gtest.h>

#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"

namespace {

using Lumora::State;

// State takes a plain function rather than a capturing callable, so the count is global and SetUp
// must zero it before every test.
int interruptChecks = 0;
void countInterruptCheck() { ++interruptChecks; }

// The State over a heap sandbox the size of its view, so that the address sanitizer sees any
// access past it.
class StateTest : public ::testing::Test {
protected:
    void SetUp() override { interruptChecks = 0; }

    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(State::rdramSize, 0);
    std::uint32_t miIntr = 0;
    // Declared after sandbox and miIntr because members are built in declaration order, and the
    // State is handed both of their addresses.
    State state{sandbox.data(), &miIntr, countInterruptCheck};
};

TEST_F(StateTest, ConstructionLeavesTheDefaultsOfANewRun) {
    // 0xFFFFFFF has all 28 low bits set, so a new run starts with every attribute bit marked as
    // changed.
    EXPECT_EQ(state.changedAttributes, 0xFFFFFFFu);
    const Lumora::DrawCall& call = state.drawCall;
    // Min and max start inverted (min 0xFFFF above max 0), which gives an empty range of world
    // matrices.
    EXPECT_EQ(call.minWorldMatrix, 0xFFFF);
    EXPECT_EQ(call.maxWorldMatrix, 0);
    EXPECT_TRUE(call.rect.isNull());
    EXPECT_TRUE(call.scissor.isNull());
    for (std::uint16_t origin : {call.rectLeftOrigin, call.rectRightOrigin, call.scissorLeftOrigin, call.scissorRightOrigin}) {
        EXPECT_EQ(origin, 2048);
    }
    EXPECT_EQ(state.checkRAMBeforeNextList, 1);
    EXPECT_EQ(state.extended.offset[0], 8092.0f);
    EXPECT_EQ(state.extended.frameRateOverride, -1);
    EXPECT_EQ(state.extended.ramCopyOverride, -1);
    EXPECT_FALSE(state.extended.addressing);
}

TEST_F(StateTest, ResetRestoresTheDrawCallButKeepsKeyAndConvert) {
    state.drawCall.primColor[0] = 0.5f;
    state.drawCall.triangleCount = 7;
    state.drawCall.rectLeftOrigin = 0x400;
    state.drawCall.keyScale[1] = 3.0f;
    state.drawCall.convertK[5] = -9;
    state.changedAttributes = 0;
    state.displayListCounter = 4;
    // reset returns primColor, triangleCount and the origins to their construction values and
    // refills changedAttributes, but keyScale and convertK keep what was written before it.
    state.reset();
    EXPECT_EQ(state.drawCall.primColor[0], 0.0f);
    EXPECT_EQ(state.drawCall.triangleCount, 0);
    EXPECT_EQ(state.drawCall.rectLeftOrigin, 2048);
    EXPECT_EQ(state.drawCall.keyScale[1], 3.0f);
    EXPECT_EQ(state.drawCall.convertK[5], -9);
    EXPECT_EQ(state.changedAttributes, 0xFFFFFFFu);
    EXPECT_EQ(state.displayListCounter, 0u);
}

// Raising a bit that is already set leaves miIntr unchanged but still calls the check callback, so
// three raises give three calls.
TEST_F(StateTest, RaisingAnInterruptKeepsOtherBitsAndChecksOncePerRaise) {
    miIntr = State::miIntrSP;
    state.raiseDPInterrupt();
    EXPECT_EQ(miIntr, 0x21u);
    EXPECT_EQ(interruptChecks, 1);
    state.raiseDPInterrupt();
    state.raiseSPInterrupt();
    EXPECT_EQ(miIntr, 0x21u);
    EXPECT_EQ(interruptChecks, 3);
}

// Jump targets come from display lists: a pointer is given only for bytes inside RDRAM,
// whatever the address width extended addressing allows.
TEST_F(StateTest, RDRAMPointersStayInsideTheView) {
    // A request covers address to address + size: the last 8 bytes are accepted, while rdramSize -
    // 4 runs 4 bytes past the end; 0xFFFFFFFC + 8 wraps to 4 in 32 bits and is still refused.
    EXPECT_EQ(state.rdramPointer(0x100, 8), sandbox.data() + 0x100);
    EXPECT_EQ(state.rdramPointer(State::rdramSize - 8, 8), sandbox.data() + State::rdramSize - 8);
    for (std::uint32_t address : {State::rdramSize - 4, State::rdramSize, 0x00FFFFF8u, 0x7FFFFFF8u, 0xFFFFFFFCu}) {
        EXPECT_EQ(state.rdramPointer(address, 8), nullptr) << std::hex << address;
    }
}

// Popping an empty stack yields an empty optional rather than failing, and 100 pushes show that
// there is no small fixed depth.
TEST_F(StateTest, ReturnStackGrowsWithoutLimitAndPopsInReverse) {
    EXPECT_FALSE(state.popReturnAddress().has_value());
    for (std::uint32_t i = 0; i < 100; ++i) state.pushReturnAddress(i * 8);
    EXPECT_EQ(state.returnDepth(), 100u);
    EXPECT_EQ(state.popReturnAddress(), std::optional<std::uint32_t>{99 * 8});
    EXPECT_EQ(state.popReturnAddress(), std::optional<std::uint32_t>{98 * 8});
    EXPECT_EQ(state.returnDepth(), 98u);
}

TEST_F(StateTest, ExtendedSettersConvertTheirCommandValues) {
    // Each halfword is read as signed with two fraction bits: 0xFFFC is -4, giving -1.0, and
    // 0x0006 is 6, giving 1.5.
    state.setExtendedOffset(0xFFFC, 0x0006);
    EXPECT_EQ(state.extended.offset[0], -1.0f);
    EXPECT_EQ(state.extended.offset[1], 1.5f);
    state.setFrameRateOverride(30);
    state.setRAMCopyOverride(0);
    state.setExtendedAddressing(true);
    EXPECT_EQ(state.extended.frameRateOverride, 30);
    EXPECT_EQ(state.extended.ramCopyOverride, 0);
    EXPECT_TRUE(state.extended.addressing);
}

TEST_F(StateTest, TheExtendedOpcodeIsTheInterpretersCommandByte) {
    Lumora::Interpreter interpreter;
    Lumora::StateSetup setup;
    setup.interpreter = &interpreter;
    // setup stores the interpreter pointer, so the extended opcode is written straight into it,
    // and disabling it sets it back to 0.
    state.setup(setup);
    state.setExtendedOpcode(0x33);
    EXPECT_EQ(interpreter.extendedOpcode, 0x33);
    state.disableExtendedOpcode();
    EXPECT_EQ(interpreter.extendedOpcode, 0);
}

}  // namespace
