// The screen update without a device: which updates publish a present (VI changes, new RDRAM
// images, forced updates), what a blank VI tracks, "Present Early" deferring to the full sync,
// CPU redraws counted as frames, the ring of shown framebuffers behind the off-screen flag,
// the paused debugger's repeats, and a framebuffer reaching past RDRAM. The present queue has
// no thread, so at most three presents are published per case.

#include <gtest/gtest.h>

#include <cstdint>

#include "lumora/app/debugger_camera.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/app/user_configuration.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "lumora/interpreter/vi.hpp"
#include "state_fixture.hpp"

namespace lumora_interpreter_testing {
namespace {

using Lumora::VI;

// A 320 × 240 16-bit image whose first row starts one row before the origin.
VI shownVI(std::uint32_t origin = 0x100000) {
    // The two ranges pack a start in the upper 16 bits and an end in the lower 16 bits, giving
    // spans of 748 − 108 = 640 and 515 − 35 = 480. With these scales the image is the 320 × 240
    // the comment gives, so fbAddress() is origin − 640, which is one row of 320 16-bit pixels
    // back.
    VI vi;
    vi.status = VI::colorType16Bit;
    vi.origin = origin;
    vi.width = 320;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (35u << 16) | 515u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class ScreenUpdateTest : public StateFixture {
protected:
    // This setup replaces the fixture's own and also gives the State a present queue and a user
    // configuration, so updateScreen has somewhere to publish.
    void SetUp() override {
        Lumora::StateSetup setup;
        setup.workloadQueue = &queue;
        setup.presentQueue = &presents;
        setup.emulatorConfig = &emulatorConfig;
        setup.enhancementConfig = &enhancementConfig;
        setup.userConfig = &userConfig;
        state.setup(setup);
    }
    // Nothing consumes presents here, so the write cursor equals the number of presents published
    // so far.
    std::uint32_t published() { return presents.cursors().write; }
    // This is the slot just behind the write cursor, which holds the present published last.
    Lumora::Present& lastPresent() { return presents.slot(presents.previousPresentIndex()); }
    // A draw into the colour image at `address` in the workload being filled.
    void drawInto(std::uint32_t address) {
        // Opens a framebuffer pair for the colour image at `address` with a width of 320, ready
        // for one call over it.
        workload().addFramebufferPair(address, 0, 2, 320, 0);
        Lumora::DrawCall call;
        // The units are four to a pixel, so 1280 × 960 covers the whole 320 × 240 image.
        call.rect = Lumora::FixedRect(0, 0, 320 * 4, 240 * 4);
        pair().addGroupToLastProjection(call);
        // The pair's colour area is grown as well, so the pair records drawing over the image and
        // not only a call in its list.
        pair().colorArea.merge(call.rect);
    }

    Lumora::UserConfiguration userConfig;
    Lumora::PresentQueue presents;
};

// A first VI publishes present 1 with a 320 × 2 × 240 = 153,600-byte copy of its image. Repeating
// the VI over unchanged RDRAM publishes nothing and counts one tick. Forcing the update publishes
// again without adding a tick.
TEST_F(ScreenUpdateTest, OnlyChangesOrAForcedUpdatePublish) {
    const VI vi = shownVI();
    state.updateScreen(vi, false);
    EXPECT_EQ(published(), 1u) << "a new VI";
    EXPECT_EQ(lastPresent().vi, vi);
    EXPECT_EQ(lastPresent().presentId, 1u);
    EXPECT_EQ(lastPresent().ramBytes.size(), 320u * 2 * 240);
    state.updateScreen(vi, false);
    EXPECT_EQ(published(), 1u) << "the same VI over the same RDRAM image";
    EXPECT_EQ(state.viTickCount, 1u);
    state.updateScreen(vi, true);
    EXPECT_EQ(published(), 2u);
    EXPECT_EQ(state.viTickCount, 1u) << "a forced update keeps no history";
}

// After two updates the tick count is one. The blank VI becomes the last presented VI and is
// published with no image bytes, yet it adds no tick.
TEST_F(ScreenUpdateTest, ABlankVIIsTrackedWithoutAnImageOrATick) {
    state.updateScreen(shownVI(), false);
    state.updateScreen(shownVI(), false);
    ASSERT_EQ(state.viTickCount, 1u);
    VI blank = shownVI();
    blank.status = VI::colorTypeBlank;
    state.updateScreen(blank, false);
    EXPECT_EQ(state.lastPresentedVI, blank);
    EXPECT_EQ(state.viTickCount, 1u);
    EXPECT_EQ(published(), 2u) << "the change itself is shown, as a black frame";
    EXPECT_TRUE(lastPresent().ramBytes.empty());
}

// In Present Early mode a VI update only records the history and the ring of shown framebuffers.
// The present comes later from the full sync whose workload drew into fbAddress(), and it carries
// that workload's id.
TEST_F(ScreenUpdateTest, PresentEarlyPublishesAtTheFullSyncThatDrewTheShownImage) {
    enhancementConfig.presentationMode = Lumora::EnhancementConfiguration::PresentationMode::PresentEarly;
    const VI vi = shownVI();
    state.updateScreen(vi, false);
    EXPECT_EQ(published(), 0u);
    bool inHistory = false;
    for (const Lumora::VIHistory::Entry& entry : state.viHistory.entries()) inHistory = inHistory || entry.vi == vi;
    EXPECT_TRUE(inHistory) << "the history is still kept";
    EXPECT_EQ(state.viFramebuffers[0].address, vi.fbAddress()) << "and the ring of shown framebuffers";

    // The address 0x200000 lies outside the shown image, so this full sync must not publish.
    drawInto(0x200000);
    state.fullSync();
    EXPECT_EQ(published(), 0u) << "a workload that did not draw the shown image";
    drawInto(vi.fbAddress());
    state.fullSync();
    EXPECT_EQ(published(), 1u);
    EXPECT_EQ(lastPresent().vi, vi);
    EXPECT_EQ(lastPresent().workloadId, state.lastWorkloadId);

    // With the developer toggle on, every update publishes as usual.
    presents.showRAMOnly = 1;
    // The new origin makes a new VI, which the toggle publishes directly even in Present Early
    // mode.
    state.updateScreen(shownVI(0x180000), false);
    EXPECT_EQ(published(), 2u);
}

// Starting the count at one tick puts the first image two ticks after its predecessor, like the
// two images after it, so every interval in the history is two ticks long.
TEST_F(ScreenUpdateTest, ACPURedrawIntoTheShownFramebufferIsPresentedAndCountedAsAFrame) {
    const VI vi = shownVI();
    Lumora::RDRAMView rdram(sandbox.data(), Lumora::State::rdramSize);
    // Every new image two VI ticks after the last one: 30 frames per second.
    state.viTickCount = 1;
    state.updateScreen(vi, false);
    for (std::uint32_t frame = 1; frame <= 2; ++frame) {
        // The same VI over the same RDRAM adds one tick and publishes no present.
        state.updateScreen(vi, false);
        // Writing a word inside the shown image changes its RDRAM copy. The next update therefore
        // sees a new image, publishes it and restarts the tick count at 0.
        rdram.writeU32(vi.fbAddress() + 4 * frame, frame);
        state.updateScreen(vi, false);
        EXPECT_EQ(published(), 1 + frame);
        EXPECT_EQ(state.viTickCount, 0u);
    }
    EXPECT_EQ(state.viHistory.frameRate(), 30u);
}

// References are taken before fullSync because the sync moves the queue on to a fresh workload. A
// workload that draws only at 0x200000 is flagged off-screen. One that draws into the shown
// framebuffer is not flagged and is recorded against entry 0 of the ring.
TEST_F(ScreenUpdateTest, ShownFramebuffersMarkWorkloadsThatDrawElsewhereOffScreen) {
    state.updateScreen(shownVI(), false);
    drawInto(0x200000);
    Lumora::Workload& offScreen = workload();
    state.fullSync();
    EXPECT_EQ(offScreen.offScreen, 1);
    drawInto(shownVI().fbAddress());
    Lumora::Workload& shown = workload();
    state.fullSync();
    EXPECT_EQ(shown.offScreen, 0);
    EXPECT_EQ(state.viFramebuffers[0].workloadId, shown.id);
}

// While the debugger is paused, an update reruns the last workload instead of taking a new image.
// The workload is resubmitted as id 2, still tied to present 1, and flagged as a repeat carrying
// the inspector's view. Its present is rewritten in place as present 2, held and forced to show
// 0x200000.
TEST_F(ScreenUpdateTest, ThePausedDebuggerSubmitsTheLastWorkloadAndPresentAgainWithNewIds) {
    state.updateScreen(shownVI(), false);
    drawInto(0x200000);
    state.fullSync();
    ASSERT_EQ(state.lastWorkloadId, 1u);
    ASSERT_EQ(state.lastPresentId, 1u);

    state.debuggerPaused = true;
    state.debugger.view.viewPairIndex = 0;
    state.debugger.viewedFramebufferAddress = 0x200000;
    state.updateScreen(shownVI(), false);
    const Lumora::Workload& repeated = queue.workload(queue.previousWorkloadIndex());
    EXPECT_EQ(repeated.id, 2u);
    EXPECT_EQ(repeated.presentId, 1u);
    EXPECT_EQ(repeated.repeat, 1);
    EXPECT_EQ(repeated.inspectorView.viewPairIndex, 0);
    // The read cursors of both queues are rewound onto the last slots so their consumers take them
    // again, while the write cursor stays at 1.
    EXPECT_EQ(queue.readCursor(), queue.previousWorkloadIndex()) << "the workload thread takes it once more";
    const Lumora::Present& held = lastPresent();
    EXPECT_EQ(held.presentId, 2u);
    EXPECT_EQ(held.workloadId, 2u);
    EXPECT_TRUE(held.held);
    EXPECT_TRUE(held.hasForcedFramebuffer);
    EXPECT_EQ(held.forcedFramebufferAddress, 0x200000u);
    EXPECT_EQ(presents.cursors().read, presents.previousPresentIndex());
    EXPECT_EQ(published(), 1u) << "no new present slot";
}

// The full sync copies the camera into the workload's freeCamera, and targetIndex becomes
// groupIndex there.
TEST_F(ScreenUpdateTest, TheDebuggersFreeCameraTravelsWithEveryWorkloadHandedOff) {
    Lumora::DebuggerCamera& camera = state.debugger.camera;
    camera.enabled = true;
    camera.targetIndex = 2;
    camera.view = Lumora::Math::translationMatrix({1.0f, 2.0f, 3.0f, 1.0f});
    camera.projection = Lumora::Math::translationMatrix({0.0f, 0.0f, -5.0f, 1.0f});
    // This element makes the projection differ from the view's plain translation, so a swapped or
    // dropped matrix would fail the comparisons.
    camera.projection[2][3] = -1.0f;
    state.updateScreen(shownVI(), false);
    drawInto(0x200000);
    state.fullSync();
    const Lumora::Workload& synced = queue.workload(queue.previousWorkloadIndex());
    ASSERT_EQ(synced.id, 1u);
    EXPECT_EQ(synced.freeCamera.enabled, 1);
    EXPECT_EQ(synced.freeCamera.groupIndex, 2u);
    EXPECT_EQ(synced.freeCamera.view, camera.view);
    EXPECT_EQ(synced.freeCamera.projection, camera.projection);

    // Switched off while paused: the repeated workload no longer shows it.
    camera.enabled = false;
    state.debuggerPaused = true;
    // The repeat copies the camera again, so it gets the disabled state and not the earlier
    // enabled one.
    state.updateScreen(shownVI(), false);
    const Lumora::Workload& repeated = queue.workload(queue.previousWorkloadIndex());
    ASSERT_EQ(repeated.repeat, 1);
    EXPECT_EQ(repeated.freeCamera.enabled, 0);
}

// Setting the origin 640 bytes past 0x7FF000 starts the image at 0x7FF000, so only the bytes up to
// rdramSize are copied and hashed.
TEST_F(ScreenUpdateTest, AFramebufferReachingPastRDRAMIsCopiedAndHashedOnlyInside) {
    // The image starts at 0x7FF000: 4096 of its 153,600 bytes lie inside RDRAM.
    VI vi = shownVI(0x7FF000 + 640);
    state.updateScreen(vi, false);
    ASSERT_EQ(published(), 1u);
    EXPECT_EQ(lastPresent().ramBytes.size(), Lumora::State::rdramSize - 0x7FF000);
}

}  // namespace
}  // namespace lumora_interpreter_testing
