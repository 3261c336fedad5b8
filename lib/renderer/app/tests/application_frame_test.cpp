// A game frame from display list to window: the application on lavapipe under a private X
// server runs an F3DEX2 list that draws a 320 x 240 16-bit image and ends with a full sync;
// the workload thread records it, a screen update shows it, and the window is compared with a
// CPU reference of the list scaled to the window.

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "application_fixture.hpp"
#include "lumora/app/present_queue.hpp"
#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/gbi_manager.hpp"
#include "lumora/interpreter/interpreter.hpp"
#include "lumora/interpreter/state.hpp"
#include "testkit/console_records.hpp"
#include "testkit/gbi_commands.hpp"
#include "xvfb_display.hpp"

namespace Lumora {
namespace {

namespace f3dex2 = testkit::f3dex2;
namespace rdp = testkit::rdp;

constexpr std::uint32_t imageWidth = 320;
constexpr std::uint32_t imageHeight = 240;
constexpr std::uint32_t colorImage = 0x100000;  // where the standard VI shows
constexpr std::uint32_t textureAddress = 0x40000;
constexpr std::uint32_t listStart = 0x10000;
constexpr std::uint32_t microcodeText = 0x8000;
constexpr std::uint32_t microcodeData = 0x9000;
constexpr std::uint32_t microcodeBytes = 0x100;
// Exactly twice the image each way; mismatches maps each window pixel back to the console by
// halving its coordinates.
constexpr int windowWidth = 640;
constexpr int windowHeight = 480;

// 5-5-5-1 pixels of the list.
constexpr std::uint16_t background = 0x18C7;
// rgb8 turns this into 0xFF0000, the colour the first test waits for in the window.
constexpr std::uint16_t panel = 0xF801;
// The panel's fill rectangle, inclusive, and the textured square: 8 x 8 texels drawn 4 times
// their size.
constexpr std::uint32_t panelLeft = 40, panelTop = 30, panelRight = 199, panelBottom = 149;
// The square spans 8 * 4 = 32 pixels each way, x 240 to 271 and y 160 to 191, clear of the panel.
constexpr std::uint32_t squareLeft = 240, squareTop = 160, texelScale = 4;

// Colour d = texel 0 in both cycles, alpha one.
testkit::DisplayListCommand texelOnly() {
    const std::uint32_t s[8] = {15, 15, 31, 1, 7, 7, 7, 6};
    // Each selector is placed once in each cycle's fields, so both cycles combine the same way;
    // high and low are the two words set_combine takes.
    const std::uint32_t high = s[0] << 20 | s[2] << 15 | s[4] << 12 | s[6] << 9 | s[0] << 5 | s[2];
    const std::uint32_t low =
        s[1] << 28 | s[1] << 24 | s[4] << 21 | s[6] << 18 | s[3] << 15 | s[5] << 12 | s[7] << 9 | s[3] << 6 | s[5] << 3 | s[7];
    return rdp::set_combine(high, low);
}

std::uint32_t rgb8(std::uint16_t pixel) {
    // Rounds a 5-bit channel to 8 bits: 31 gives 255, 16 gives 132 and 3 gives 25, so background
    // 0x18C7 becomes 0x191919 and panel 0xF801 becomes 0xFF0000.
    const auto expand = [](std::uint32_t five) { return (five * 255 + 15) / 31; };
    return expand(pixel >> 11 & 31) << 16 | expand(pixel >> 6 & 31) << 8 | expand(pixel >> 1 & 31);
}

class ApplicationFrameTest : public lumora_testing::ApplicationTest {
protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        // A fatal failure in the base set-up leaves nothing to build on.
        if (HasFatalFailure()) return;
        // Fixed texels derived from their index; OR-ing 1 sets bit 0, the one bit rgb8 ignores, so
        // every texel is nonzero.
        for (std::uint32_t i = 0; i < 64; ++i) texels[i] = static_cast<std::uint16_t>((i * 2654435761u >> 16) | 1);
        // The texture, list and VI must be in RDRAM before the application is built and set up.
        writeList();
        memory.setVI(lumora_testing::standardVI());
        app = makeApplication();
        // Nearest filtering at a whole-number scale lets the comparison allow for no more than
        // rounding.
        app->userConfig.filtering = UserConfiguration::Filtering::Nearest;
        app->userConfig.resolution = UserConfiguration::Resolution::WindowIntegerScale;
        app->userConfig.developerMode = true;
        ASSERT_EQ(app->setup(0), Application::SetupResult::Ok);
        placeWindow(windowWidth, windowHeight);
        // The test's microcode is known to the interpreter as F3DEX2.
        app->interpreter->gbiManager() = GBIManager(database());
    }

    // Each row fills 0x100 bytes at its address with a pattern seeded 1 for text and 2 for data,
    // then records that size and the bytes' XXH3 hash, so loading microcode from those addresses
    // matches the rows.
    GBIDatabase database() {
        GBIDatabase rows;
        std::uint8_t seed = 1;
        const auto row = [&](std::uint32_t address) {
            for (std::uint32_t i = 0; i < microcodeBytes; ++i) {
                memory.rdram[address + i] = static_cast<std::uint8_t>(seed * 31 + i);
            }
            ++seed;
            return GBISegmentEntry{microcodeBytes, XXH3_64bits(memory.rdram.data() + address, microcodeBytes),
                                   {GBIDatabase::descriptor("F3DEX2.fifo 2.08")}};
        };
        rows.text.push_back(row(microcodeText));
        rows.data.push_back(row(microcodeData));
        return rows;
    }

    void writeList() {
        testkit::write_texels16(memory.rdram.data(), textureAddress, std::vector<std::uint16_t>(texels.begin(), texels.end()));
        testkit::DisplayListWriter list(memory.rdram.data(), listStart);
        // Coordinates are in quarter pixels, hence each * 4; fill colours repeat the 16-bit pixel
        // in both halves, and fill_rectangle corners are inclusive, so (imageWidth - 1) * 4
        // reaches the last column.
        list.add({rdp::set_color_image(0, 2, imageWidth, colorImage),
                  rdp::set_scissor(0, 0, imageWidth * 4, imageHeight * 4),
                  f3dex2::set_other_modes(3 << 20, 0),
                  rdp::set_fill_color(std::uint32_t{background} << 16 | background),
                  rdp::fill_rectangle(0, 0, (imageWidth - 1) * 4, (imageHeight - 1) * 4),
                  rdp::set_fill_color(std::uint32_t{panel} << 16 | panel),
                  rdp::fill_rectangle(panelLeft * 4, panelTop * 4, panelRight * 4, panelBottom * 4),
                  f3dex2::set_other_modes(0, 0),
                  texelOnly(),
                  rdp::set_texture_image(0, 2, 1, textureAddress),
                  rdp::set_tile(7, 0, 2, 0, 0),
                  rdp::load_block(7, 63, 0x400),
                  rdp::set_tile(0, 0, 2, 2, 0),
                  rdp::set_tile_size(0, 0, 0, 7 << 2, 7 << 2)});
        // The step (1 << 10) / 4 = 256 is a quarter of 1 << 10, so each texel spans four pixels,
        // matching the division by texelScale in reference.
        const std::int32_t side = 8 * texelScale;
        rdp::texture_rectangle(list, squareLeft * 4, squareTop * 4, (squareLeft + side) * 4, (squareTop + side) * 4, 0,
                               0, 0, (1 << 10) / texelScale, (1 << 10) / texelScale, 0xE1, 0xF1);
        // Each task ending in this full sync adds one workload id, as both tests check.
        list.add({rdp::full_sync(), f3dex2::end_display_list()});
    }

    // One graphics task of the list, as the UI's renderer context runs it.
    void runTask() {
        app->interpreter->loadUCodeGBI(microcodeText, microcodeData, true);
        // True runs the list as a graphics task rather than a raw RDP list.
        app->processDisplayLists(memory.rdram.data(), listStart, 0, true);
    }

    // The CPU reference of the list: what each console pixel holds.
    std::uint16_t reference(std::uint32_t x, std::uint32_t y) const {
        const std::uint32_t side = 8 * texelScale;
        if (x >= squareLeft && x < squareLeft + side && y >= squareTop && y < squareTop + side) {
            // Example: pixel (245, 170) is texel row (170 - 160) / 4 = 2 and column (245 - 240) /
            // 4 = 1, so texels[17].
            return texels[(y - squareTop) / texelScale * 8 + (x - squareLeft) / texelScale];
        }
        if (x >= panelLeft && x <= panelRight && y >= panelTop && y <= panelBottom) return panel;
        return background;
    }

    // Window pixels that differ from the reference scaled to the window by more than a
    // rounding step per channel. Pixels next to an edge of the reference are left out: the
    // scaled edge may fall on either side.
    int mismatches(const std::vector<std::uint32_t>& window, int& compared) const {
        int bad = 0;
        compared = 0;
        for (int y = 0; y < windowHeight; ++y) {
            for (int x = 0; x < windowWidth; ++x) {
                // Window x 81 maps to console x 81 * 320 / 640 = 40.
                const auto rx = static_cast<std::uint32_t>(x * static_cast<int>(imageWidth) / windowWidth);
                const auto ry = static_cast<std::uint32_t>(y * static_cast<int>(imageHeight) / windowHeight);
                const std::uint16_t expected = reference(rx, ry);
                bool edge = false;
                // A 3 x 3 neighbourhood, clamped to the image, marks the pixel as an edge if any
                // neighbour's reference differs from its own.
                for (int dy = -1; dy <= 1 && !edge; ++dy) {
                    for (int dx = -1; dx <= 1 && !edge; ++dx) {
                        const auto nx = static_cast<std::uint32_t>(std::clamp<int>(static_cast<int>(rx) + dx, 0, imageWidth - 1));
                        const auto ny = static_cast<std::uint32_t>(std::clamp<int>(static_cast<int>(ry) + dy, 0, imageHeight - 1));
                        edge = reference(nx, ny) != expected;
                    }
                }
                if (edge) continue;
                ++compared;
                const std::uint32_t want = rgb8(expected);
                const std::uint32_t got = window[static_cast<std::size_t>(y) * windowWidth + x];
                for (int shift : {0, 8, 16}) {
                    // The tolerance is 4 of 255 per channel, and one failing channel counts the
                    // pixel once.
                    if (std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF)) > 4) {
                        ++bad;
                        break;
                    }
                }
            }
        }
        return bad;
    }

    std::vector<std::uint32_t> screenshot() {
        return lumora_testing::windowImage(display->name(), x11Window(app->appWindow->sdlWindow()), windowWidth,
                                           windowHeight);
    }

    std::array<std::uint16_t, 64> texels{};
};

TEST_F(ApplicationFrameTest, AGameFrameAppearsInTheWindowAsTheReferenceDrawsIt) {
    runTask();
    ASSERT_EQ(app->state->lastWorkloadId, 1u);
    // Ten pixels inside the panel's corner, scaled: (40 + 10) * 640 / 320 = 100 and (30 + 10) *
    // 480 / 240 = 80.
    const int panelX = static_cast<int>(panelLeft + 10) * windowWidth / static_cast<int>(imageWidth);
    const int panelY = static_cast<int>(panelTop + 10) * windowHeight / static_cast<int>(imageHeight);
    EXPECT_EQ(updateScreenUntil(panelX, panelY, rgb8(panel)), rgb8(panel));

    const std::vector<std::uint32_t> window = screenshot();
    ASSERT_EQ(window.size(), static_cast<std::size_t>(windowWidth * windowHeight));
    int compared = 0;
    EXPECT_EQ(mismatches(window, compared), 0);
    // More than 276480 of the 307200 pixels must be compared, so the edge rule cannot excuse most
    // of the window.
    EXPECT_GT(compared, windowWidth * windowHeight * 9 / 10);

    // Paused, every screen update draws the last workload again under new ids.
    const std::uint64_t workloadId = app->state->lastWorkloadId;
    const std::uint64_t presentId = app->state->lastPresentId;
    const std::uint32_t processed = app->workloadQueue->processedCursor();
    app->state->debuggerPaused = true;
    // Each repeat's ids are checked at once, then both queues are drained before the next repeat.
    for (std::uint64_t repeat = 1; repeat <= 2; ++repeat) {
        app->updateScreen();
        EXPECT_EQ(app->state->lastWorkloadId, workloadId + repeat);
        EXPECT_EQ(app->state->lastPresentId, presentId + repeat);
        app->workloadQueue->waitForWorkloadId(workloadId + repeat);
        app->presentQueue->waitForPresentId(presentId + repeat);
        app->workloadQueue->waitForIdle();
        app->presentQueue->waitForIdle();
        EXPECT_EQ(app->workloadQueue->lastWorkloadId(), workloadId + repeat);
        EXPECT_EQ(app->workloadQueue->processedCursor(), processed) << "a repeat keeps its slot";
    }
    EXPECT_EQ(mismatches(screenshot(), compared), 0) << "the repeated frame is the same";
}

TEST_F(ApplicationFrameTest, TenFullSyncsInARowAreAllTakenByTheWorkloadThread) {
    // Ten tasks back to back with no wait between them.
    for (int task = 0; task < 10; ++task) runTask();
    ASSERT_EQ(app->state->lastWorkloadId, 10u);
    app->workloadQueue->waitForWorkloadId(10);
    EXPECT_EQ(app->workloadQueue->lastWorkloadId(), 10u);
    app->workloadQueue->waitForIdle();
    // Once idle, the processed cursor has reached the last workload's slot.
    EXPECT_EQ(app->workloadQueue->processedCursor(), app->workloadQueue->previousWorkloadIndex());
}

}  // namespace
}  // namespace Lumora
