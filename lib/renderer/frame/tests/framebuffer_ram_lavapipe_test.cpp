// A framebuffer's round trip between RDRAM and a render target on lavapipe: uploads through
// the checked view with their changed-pixel counts, the masked draw, read-backs and their
// writes into RDRAM, discarding after CPU writes, and the change buffers' bookkeeping.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "framebuffer_device_fixture.hpp"
#include "framebuffer_pixels.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/interpreter/rdram_view.hpp"

namespace Lumora {
namespace {

using namespace tessel;

constexpr std::uint32_t fbAddress = 0x1000;
constexpr std::uint32_t fbWidth = 320, fbHeight = 240;
constexpr std::uint32_t fbBytes = fbWidth * fbHeight * 2;

class FramebufferRoundTripTest : public Testing::FramebufferDeviceTest {
protected:
    void SetUp() override {
        FramebufferDeviceTest::SetUp();
        memory.assign(fbAddress + fbBytes + 0x1000, 0);
        f.address = fbAddress;
        f.addressEnd = fbAddress + fbBytes;
        f.siz = 2;
        f.width = fbWidth;
        f.height = fbHeight;
        f.lastWriterKind = Testing::FmtRGBA;
    }
    void TearDown() override {
        f.changes = FramebufferChanges();  // its GPU objects go before the device
        FramebufferDeviceTest::TearDown();
    }
    RDRAMView rdram() { return RDRAMView(memory.data(), memory.size()); }
    // A random 16-bit image in RDRAM at the framebuffer's address.
    std::vector<std::uint8_t> writeImage(std::uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<std::uint8_t> console(fbBytes);
        for (auto& byte : console) byte = static_cast<std::uint8_t>(random());
        rdram().writeConsoleBytes(fbAddress, console.data(), console.size());
        return console;
    }
    std::vector<std::uint8_t> readImage() {
        std::vector<std::uint8_t> console(fbBytes);
        rdram().copyConsoleBytes(fbAddress, console.data(), console.size());
        return console;
    }
    std::uint32_t uploadChanges(bool allowDiscard, std::vector<std::uint32_t>& discards) {
        Framebuffer* list[] = {&f};
        manager.uploadChangedFramebuffers(worker.get(), list, 1, *pool, rdram(), allowDiscard, operations, discards,
                                          *library);
        return f.ramChangedBytes;
    }

    std::vector<std::uint8_t> memory;
    Framebuffer f;
    FramebufferManager manager;
    std::vector<FramebufferOperation> operations;
};

TEST_F(FramebufferRoundTripTest, ImageRoundTripsThroughARenderTargetAndDiscardsAfterCPUWrites) {
    const auto original = writeImage(1);
    std::vector<std::uint32_t> discards;
    EXPECT_EQ(uploadChanges(false, discards), fbBytes) << "the first comparison counts every pixel";
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_TRUE(discards.empty());
    EXPECT_EQ(operations[0].kind, FramebufferOperation::WriteChanges);
    EXPECT_EQ(operations[0].writeChangesFields.address, fbAddress);
    const RAMTexture texture = pool->find(operations[0].writeChangesFields.textureId);
    ASSERT_NE(texture.values, nullptr);
    EXPECT_EQ(f.changes.changeBuffers()[0].capacity, fbBytes);

    RenderTarget target(device.get(), RenderTarget::colorBufferFormat(0));
    target.resize(worker.get(), fbWidth, fbHeight);
    drawChanges(target, texture, fbWidth, fbHeight);
    f.ditherTotals[3] = 1;  // drawn without dither
    f.copyRenderTargetToRAM(worker.get(), target, fbWidth, 0, fbHeight, Testing::FmtRGBA, 0, *library);
    flush();
    rdram().writeConsoleBytes(fbAddress, std::vector<std::uint8_t>(fbBytes, 0).data(), fbBytes);
    ASSERT_TRUE(f.writeChangesToRAM(rdram(), fbWidth, 0, fbHeight));
    EXPECT_EQ(readImage(), original);

    // The CPU rewrites a quarter of what the GPU drew: 19,200 pixels.
    f.ramChangedBytes = 0;
    f.drawnBytes = fbBytes;
    auto changed = original;
    for (std::uint32_t pixel = 0; pixel < 19200; ++pixel) changed[pixel * 4] ^= 0x80;
    rdram().writeConsoleBytes(fbAddress, changed.data(), changed.size());
    pool->reset();
    EXPECT_EQ(uploadChanges(true, discards), 38400u);
    EXPECT_EQ(discards, (std::vector<std::uint32_t>{fbAddress}));
    EXPECT_TRUE(operations.empty());
}

TEST_F(FramebufferRoundTripTest, RowsOutsideRDRAMReadZeroAndAreNotWritten) {
    // The framebuffer's last 40 rows lie past the end of the view; the bytes there belong
    // to someone else.
    const std::uint32_t insideRows = 200;
    const std::uint64_t viewSize = fbAddress + insideRows * fbWidth * 2;
    const auto original = writeImage(2);
    const std::vector<std::uint8_t> beyond(memory.begin() + static_cast<std::ptrdiff_t>(viewSize), memory.end());
    const RDRAMView view(memory.data(), viewSize);
    Framebuffer* list[] = {&f};
    std::vector<std::uint32_t> discards;
    manager.uploadChangedFramebuffers(worker.get(), list, 1, *pool, view, false, operations, discards, *library);
    ASSERT_EQ(operations.size(), 1u);
    const RAMTexture texture = pool->find(operations[0].writeChangesFields.textureId);
    const auto colours = texels<std::array<std::uint8_t, 4>>(*texture.values, texture.width, texture.height);
    for (std::uint32_t y = insideRows; y < fbHeight; ++y) {
        for (std::uint32_t x = 0; x < fbWidth; ++x) {
            ASSERT_EQ(colours[std::size_t{y} * texture.width + x], (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
        }
    }

    auto target = filledTarget(fbWidth, fbHeight, RenderFormat::R8G8B8A8_UNORM,
                               std::vector<std::uint8_t>(fbWidth * fbHeight * 4, 0xFF).data(), fbWidth * fbHeight * 4);
    f.copyRenderTargetToRAM(worker.get(), *target, fbWidth, 0, fbHeight, Testing::FmtRGBA, 0, *library);
    flush();
    ASSERT_TRUE(f.writeChangesToRAM(view, fbWidth, 0, fbHeight));
    EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(viewSize), memory.end()), beyond);
    std::vector<std::uint8_t> inside(insideRows * fbWidth * 2);
    view.copyConsoleBytes(fbAddress, inside.data(), inside.size());
    EXPECT_EQ(inside, std::vector<std::uint8_t>(inside.size(), 0xFF));
}

TEST_F(FramebufferRoundTripTest, ReadBackOfRowsSizesItsBuffersFromTheTopAndCopiesOnlyThoseRows) {
    std::vector<std::array<std::uint8_t, 4>> pixels(fbWidth * fbHeight);
    std::mt19937 random(3);
    for (auto& pixel : pixels) pixel = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                        static_cast<std::uint8_t>(random()), 255};
    auto target = filledTarget(fbWidth, fbHeight, RenderFormat::R8G8B8A8_UNORM, pixels.data(), pixels.size() * 4);
    f.ditherTotals[3] = 1;
    f.copyRenderTargetToRAM(worker.get(), *target, fbWidth, 100, 120, Testing::FmtRGBA, 0, *library);
    flush();
    EXPECT_EQ(f.changes.changeBuffers()[0].capacity, 76800u);
    EXPECT_EQ(f.changes.readbacks()[0].capacity, 76800u);
    const auto before = readImage();
    ASSERT_TRUE(f.writeChangesToRAM(rdram(), fbWidth, 100, 120));
    const auto after = readImage();
    for (std::uint32_t offset = 0; offset < fbBytes; offset += 2) {
        const std::uint32_t pixel = offset / 2;
        if (offset < 64000 || offset >= 64000 + 12800) {
            ASSERT_EQ(after[offset], before[offset]) << offset;
            continue;
        }
        const auto& p = pixels[pixel];
        const std::uint32_t value = Testing::encodeRGBA16(
            {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f}, 0, false);
        ASSERT_EQ((after[offset] << 8) | after[offset + 1], value) << offset;
    }
}

TEST_F(FramebufferRoundTripTest, ATwoByteRowMergesIntoItsWord) {
    f.width = 1;
    const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    auto target = filledTarget(1, 1, RenderFormat::R8G8B8A8_UNORM, white.data(), 4);
    f.ditherTotals[3] = 1;
    f.copyRenderTargetToRAM(worker.get(), *target, 1, 0, 1, Testing::FmtRGBA, 0, *library);
    flush();
    const std::uint8_t word[4] = {0x11, 0x22, 0x33, 0x44};
    rdram().writeConsoleBytes(fbAddress, word, 4);
    ASSERT_TRUE(f.writeChangesToRAM(rdram(), 1, 0, 1));
    EXPECT_EQ(rdram().readU32(fbAddress), 0xFFFF3344u);
    EXPECT_FALSE(f.writeChangesToRAM(rdram(), 1, 0, 1)) << "no read-back is left";
}

TEST_F(FramebufferRoundTripTest, CollapseKeepsTheLatestImageAndForgetsReadBacks) {
    writeImage(4);
    const RAMTexture texture = pool->use(false, fbWidth, fbHeight, false);
    for (int i = 0; i < 3; ++i) f.uploadRAMChanges(worker.get(), texture, rdram(), 0, fbHeight, 0, true, *library);
    ASSERT_EQ(f.changes.changeCount(), 3u);
    const auto* latest = f.changes.changeBuffers()[2].buffer.get();
    auto target = filledTarget(fbWidth, 1, RenderFormat::R8G8B8A8_UNORM,
                               std::vector<std::uint8_t>(fbWidth * 4).data(), fbWidth * 4);
    f.copyRenderTargetToRAM(worker.get(), *target, fbWidth, 0, 1, Testing::FmtRGBA, 0, *library);
    flush();
    f.changes.collapse();
    EXPECT_EQ(f.changes.changeCount(), 1u);
    EXPECT_EQ(f.changes.changeBuffers()[0].buffer.get(), latest);
    EXPECT_EQ(f.changes.changeBuffers().size(), 3u) << "the others are kept for reuse";
    EXPECT_EQ(f.changes.readbackCount(), 0u);
    EXPECT_EQ(f.changes.nextReadback(), 0u);
}

TEST_F(FramebufferRoundTripTest, StoredRowsUploadAsTheGameSawThem) {
    const auto original = writeImage(5);
    FramebufferStorage storage;
    storage.store(2, fbAddress + 10 * fbWidth * 2, rdram(), 20 * fbWidth * 2);
    writeImage(6);  // RDRAM moves on after the hand-over
    EXPECT_FALSE(f.uploadStoredRAM(worker.get(), storage, *pool, 1, 0, 1, 10, 20, *library)) << "a later pair saved it";
    EXPECT_FALSE(f.uploadStoredRAM(worker.get(), storage, *pool, 1, 0, 2, 11, 20, *library)) << "not saved there";
    const auto texture = f.uploadStoredRAM(worker.get(), storage, *pool, 1, 0, 3, 10, 20, *library);
    ASSERT_TRUE(texture);
    const auto colours = texels<std::array<std::uint8_t, 4>>(*texture->values, texture->width, texture->height);
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < fbWidth; ++x) {
            const std::size_t offset = (std::size_t{y + 10} * fbWidth + x) * 2;
            const auto c = Testing::decodeRGBA16((original[offset] << 8) | original[offset + 1]);
            const std::array<std::uint8_t, 4> expected{
                static_cast<std::uint8_t>(c[0] * 255.0f + 0.5f), static_cast<std::uint8_t>(c[1] * 255.0f + 0.5f),
                static_cast<std::uint8_t>(c[2] * 255.0f + 0.5f), static_cast<std::uint8_t>(c[3] * 255.0f + 0.5f)};
            ASSERT_EQ(colours[std::size_t{y} * texture->width + x], expected) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace Lumora
