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

constexpr std::uint32_t roundTripAddress = 0x1000;
constexpr std::uint32_t roundTripWidth = 320, roundTripHeight = 240;
// 320 × 240 16-bit pixels take 153600 bytes.
constexpr std::uint32_t roundTripBytes = roundTripWidth * roundTripHeight * 2;

// Fixture with one 16-bit framebuffer at 0x1000 over a zero-filled RDRAM buffer. The buffer has
// 0x1000 spare bytes after the image, so writes past the framebuffer stay inside the vector.
class FramebufferRoundTripTest : public Testing::FramebufferDeviceTest {
protected:
    void SetUp() override {
        FramebufferDeviceTest::SetUp();
        memory.assign(roundTripAddress + roundTripBytes + 0x1000, 0);
        f.address = roundTripAddress;
        f.addressEnd = roundTripAddress + roundTripBytes;
        f.siz = 2;
        f.width = roundTripWidth;
        f.height = roundTripHeight;
        f.lastWriterKind = Testing::FmtRGBA;
    }
    void TearDown() override {
        f.changes = FramebufferChanges();  // its GPU objects go before the device
        FramebufferDeviceTest::TearDown();
    }
    RDRAMView rdram() { return RDRAMView(memory.data(), memory.size()); }
    // A random 16-bit image in RDRAM at the framebuffer's address.
    std::vector<std::uint8_t> writeImage(std::uint32_t seed) {
        // A fixed seed gives the same image on every run. Each byte takes the low 8 bits of one
        // draw.
        std::mt19937 random(seed);
        std::vector<std::uint8_t> console(roundTripBytes);
        for (auto& byte : console) byte = static_cast<std::uint8_t>(random());
        rdram().writeConsoleBytes(roundTripAddress, console.data(), console.size());
        return console;
    }
    std::vector<std::uint8_t> readImage() {
        std::vector<std::uint8_t> console(roundTripBytes);
        rdram().copyConsoleBytes(roundTripAddress, console.data(), console.size());
        return console;
    }
    // Runs the manager over a list that holds only f, and returns the changed-byte count the
    // manager left on it.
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
    EXPECT_EQ(uploadChanges(false, discards), roundTripBytes) << "the first comparison counts every pixel";
    // allowDiscard is false, so the result is one WriteChanges operation at the framebuffer's
    // address and no discard. Its texture id must resolve in the pool.
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_TRUE(discards.empty());
    EXPECT_EQ(operations[0].kind, FramebufferOperation::WriteChanges);
    EXPECT_EQ(operations[0].writeChangesFields.address, roundTripAddress);
    const TexturePool::Entry* found = pool->find(operations[0].writeChangesFields.textureId);
    ASSERT_NE(found, nullptr);
    const TexturePool::Entry& texture = *found;
    // The change buffer is sized to the whole image, 153600 bytes.
    EXPECT_EQ(f.changes.changeBuffers()[0].capacity, roundTripBytes);

    // The GPU side of the round trip: the uploaded texture is drawn into a cleared target and read
    // back into f's change buffers.
    RenderTarget target(0, RenderTarget::Color, singleSample(), false);
    target.resize(worker.get(), roundTripWidth, roundTripHeight);
    target.clearColorTarget(worker.get());
    target.copyFromRAM(worker.get(), texture, roundTripWidth, roundTripHeight, 0, *library);
    f.ditherTotals[3] = 1;  // drawn without dither
    f.copyRenderTargetToRAM(worker.get(), target, roundTripWidth, 0, roundTripHeight, Testing::FmtRGBA, 0, *library);
    flush();
    // RDRAM is zeroed first, so the equality check below can pass only through the bytes that
    // writeChangesToRAM copies.
    rdram().writeConsoleBytes(roundTripAddress, std::vector<std::uint8_t>(roundTripBytes, 0).data(), roundTripBytes);
    ASSERT_TRUE(f.writeChangesToRAM(rdram(), roundTripWidth, 0, roundTripHeight));
    EXPECT_EQ(readImage(), original);

    // The CPU rewrites a quarter of what the GPU drew: 19,200 pixels.
    f.ramChangedBytes = 0;
    // The whole image counts as drawn, so the CPU's rewrite is measured against GPU output.
    f.drawnBytes = roundTripBytes;
    auto changed = original;
    // A stride of 4 bytes flips bit 7 in every second 16-bit pixel over the first 76800 bytes.
    // That is 19200 pixels, or 38400 changed bytes at 2 per pixel.
    for (std::uint32_t pixel = 0; pixel < 19200; ++pixel) changed[pixel * 4] ^= 0x80;
    rdram().writeConsoleBytes(roundTripAddress, changed.data(), changed.size());
    pool->reset();
    EXPECT_EQ(uploadChanges(true, discards), 38400u);
    // With discards allowed, the rewritten framebuffer is reported by address and no WriteChanges
    // operation is queued.
    EXPECT_EQ(discards, (std::vector<std::uint32_t>{roundTripAddress}));
    EXPECT_TRUE(operations.empty());
}

TEST_F(FramebufferRoundTripTest, RowsOutsideRDRAMReadZeroAndAreNotWritten) {
    // The framebuffer's last 40 rows lie past the end of the view; the bytes there belong
    // to someone else.
    const std::uint32_t insideRows = 200;
    // 0x1000 + 200 × 640 = 132096 bytes, so the view ends after row 199.
    const std::uint64_t viewSize = roundTripAddress + insideRows * roundTripWidth * 2;
    const auto original = writeImage(2);
    // Snapshot of the bytes past the view, compared after the write to show that none were
    // touched.
    const std::vector<std::uint8_t> beyond(memory.begin() + static_cast<std::ptrdiff_t>(viewSize), memory.end());
    const RDRAMView view(memory.data(), viewSize);
    Framebuffer* list[] = {&f};
    std::vector<std::uint32_t> discards;
    manager.uploadChangedFramebuffers(worker.get(), list, 1, *pool, view, false, operations, discards, *library);
    ASSERT_EQ(operations.size(), 1u);
    const TexturePool::Entry* texture = pool->find(operations[0].writeChangesFields.textureId);
    ASSERT_NE(texture, nullptr);
    const auto colours = texels<std::array<std::uint8_t, 4>>(*texture->textureA, texture->width, texture->height);
    for (std::uint32_t y = insideRows; y < roundTripHeight; ++y) {
        for (std::uint32_t x = 0; x < roundTripWidth; ++x) {
            // Rows 200 to 239 were never readable, so every channel of their texels must be zero.
            ASSERT_EQ(colours[std::size_t{y} * texture->width + x], (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
        }
    }

    // An all-0xFF RGBA8 target packs to 0xFFFF in RGBA16: 31 in each colour field plus alpha bit
    // 1.
    auto target = filledTarget(roundTripWidth, roundTripHeight, RenderTarget::Color,
                               std::vector<std::uint8_t>(roundTripWidth * roundTripHeight * 4, 0xFF).data(),
                               roundTripWidth * roundTripHeight * 4);
    f.copyRenderTargetToRAM(worker.get(), *target, roundTripWidth, 0, roundTripHeight, Testing::FmtRGBA, 0, *library);
    flush();
    ASSERT_TRUE(f.writeChangesToRAM(view, roundTripWidth, 0, roundTripHeight));
    EXPECT_EQ(std::vector<std::uint8_t>(memory.begin() + static_cast<std::ptrdiff_t>(viewSize), memory.end()), beyond);
    std::vector<std::uint8_t> inside(insideRows * roundTripWidth * 2);
    view.copyConsoleBytes(roundTripAddress, inside.data(), inside.size());
    EXPECT_EQ(inside, std::vector<std::uint8_t>(inside.size(), 0xFF));
}

TEST_F(FramebufferRoundTripTest, ReadBackOfRowsSizesItsBuffersFromTheTopAndCopiesOnlyThoseRows) {
    std::vector<std::array<std::uint8_t, 4>> pixels(roundTripWidth * roundTripHeight);
    std::mt19937 random(3);
    for (auto& pixel : pixels)
        pixel = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random()), 255};
    auto target = filledTarget(roundTripWidth, roundTripHeight, RenderTarget::Color, pixels.data(), pixels.size() * 4);
    f.ditherTotals[3] = 1;
    // Reads back rows 100 up to 120. The buffers are still sized from row 0: 120 rows × 640 bytes
    // = 76800.
    f.copyRenderTargetToRAM(worker.get(), *target, roundTripWidth, 100, 120, Testing::FmtRGBA, 0, *library);
    flush();
    EXPECT_EQ(f.changes.changeBuffers()[0].capacity, 76800u);
    EXPECT_EQ(f.changes.readbacks()[0].capacity, 76800u);
    const auto before = readImage();
    ASSERT_TRUE(f.writeChangesToRAM(rdram(), roundTripWidth, 100, 120));
    const auto after = readImage();
    for (std::uint32_t offset = 0; offset < roundTripBytes; offset += 2) {
        const std::uint32_t pixel = offset / 2;
        // Only bytes 64000 (row 100) to 76800 (row 120) may change, and everything else must match
        // the earlier snapshot.
        if (offset < 64000 || offset >= 64000 + 12800) {
            ASSERT_EQ(after[offset], before[offset]) << offset;
            continue;
        }
        const auto& p = pixels[pixel];
        // ditherTotals[3] = 1 and alpha 255, so the expected value uses dither 0 and has alpha bit
        // 1. Console bytes are high byte first, so the pair is combined as (first << 8) | second.
        const std::uint32_t value =
            Testing::encodeRGBA16({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f}, 0, false);
        ASSERT_EQ((after[offset] << 8) | after[offset + 1], value) << offset;
    }
}

// A one-pixel row is 2 bytes, half of a 32-bit word. The white pixel writes 0xFFFF into the first
// half, and 0x3344 in the second half must stay.
TEST_F(FramebufferRoundTripTest, ATwoByteRowMergesIntoItsWord) {
    f.width = 1;
    const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
    auto target = filledTarget(1, 1, RenderTarget::Color, white.data(), 4);
    f.ditherTotals[3] = 1;
    f.copyRenderTargetToRAM(worker.get(), *target, 1, 0, 1, Testing::FmtRGBA, 0, *library);
    flush();
    const std::uint8_t word[4] = {0x11, 0x22, 0x33, 0x44};
    rdram().writeConsoleBytes(roundTripAddress, word, 4);
    ASSERT_TRUE(f.writeChangesToRAM(rdram(), 1, 0, 1));
    EXPECT_EQ(rdram().readU32(roundTripAddress), 0xFFFF3344u);
    // The first write used up the only read-back, so a second call returns false.
    EXPECT_FALSE(f.writeChangesToRAM(rdram(), 1, 0, 1)) << "no read-back is left";
}

TEST_F(FramebufferRoundTripTest, CollapseKeepsTheLatestImageAndForgetsReadBacks) {
    writeImage(4);
    const TexturePool::Entry& texture = pool->use(device.get(), false, roundTripWidth, roundTripHeight, 0);
    for (int i = 0; i < 3; ++i)
        f.uploadRAMChanges(worker.get(), texture, rdram(), 0, roundTripHeight, 0, true, *library);
    ASSERT_EQ(f.changes.changeCount(), 3u);
    const auto* latest = f.changes.changeBuffers()[2].buffer.get();
    auto target = filledTarget(roundTripWidth, 1, RenderTarget::Color,
                               std::vector<std::uint8_t>(roundTripWidth * 4).data(), roundTripWidth * 4);
    f.copyRenderTargetToRAM(worker.get(), *target, roundTripWidth, 0, 1, Testing::FmtRGBA, 0, *library);
    flush();
    // Leaves only the third change, now first. All three buffers stay allocated, and the pending
    // read-back is dropped along with its cursor.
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
    // Saves 20 rows starting at row 10 (10 × 640 bytes in) from the first image, before a second
    // image overwrites RDRAM.
    storage.store(2, roundTripAddress + 10 * roundTripWidth * 2, rdram(), 20 * roundTripWidth * 2);
    writeImage(6);  // RDRAM moves on after the hand-over
    EXPECT_EQ(f.uploadStoredRAM(worker.get(), storage, *pool, 1, 0, 1, 10, 20, *library), nullptr)
        << "a later pair saved it";
    EXPECT_EQ(f.uploadStoredRAM(worker.get(), storage, *pool, 1, 0, 2, 11, 20, *library), nullptr) << "not saved there";
    // Only this call gets a texture. Its rows come from the stored bytes of the first image, not
    // from the later RDRAM contents.
    const TexturePool::Entry* texture = f.uploadStoredRAM(worker.get(), storage, *pool, 1, 0, 3, 10, 20, *library);
    ASSERT_NE(texture, nullptr);
    const auto colours = texels<std::array<std::uint8_t, 4>>(*texture->textureA, texture->width, texture->height);
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < roundTripWidth; ++x) {
            // Texture row y holds framebuffer row y + 10.
            const std::size_t offset = (std::size_t{y + 10} * roundTripWidth + x) * 2;
            const auto c = Testing::decodeRGBA16((original[offset] << 8) | original[offset + 1]);
            // Each expected channel is the decoded RGBA16 value rounded to 8 bits by adding 0.5
            // and truncating.
            const std::array<std::uint8_t, 4> expected{
                static_cast<std::uint8_t>(c[0] * 255.0f + 0.5f), static_cast<std::uint8_t>(c[1] * 255.0f + 0.5f),
                static_cast<std::uint8_t>(c[2] * 255.0f + 0.5f), static_cast<std::uint8_t>(c[3] * 255.0f + 0.5f)};
            ASSERT_EQ(colours[std::size_t{y} * texture->width + x], expected) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace Lumora
