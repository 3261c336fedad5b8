// Framebuffer operations on lavapipe: tile copies sized by the prepare pass and drawn from
// their render targets' rectangles, reinterpretation sizes, descriptor sets and palettes,
// and the CPU's changes drawn into render targets.

#include <gtest/gtest.h>

#include <cstring>

#include "counting_command_list.hpp"
#include "frame_gpu_fixture.hpp"
#include "framebuffer_pixels.hpp"
#include "lumora/descriptor_sets.hpp"
#include "lumora/frame/framebuffer_manager.hpp"
#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/frame/render_target_manager.hpp"
#include "lumora/frame/texture_pool.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "vulkan_texture.hpp"

namespace Lumora {
namespace {

using namespace tessel;
using test_support::Rgba;

// Every framebuffer and every tile copy key in these tests uses this one address.
constexpr std::uint32_t fbAddress = 0x100000;
// The default for `prepare`: scale 1 in x and y, with the last two entries zero.
constexpr float unitScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};

// A tile copy key over columns [left, right) and rows [top, bottom) at `fbAddress` with siz 2;
// `rowWidth` is the rectangle's width, for example keyOf(10, 5, 30, 15) gives 20.
TileCopyKey keyOf(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom) {
    TileCopyKey key;
    key.address = fbAddress;
    key.siz = 2;
    key.left = left;
    key.top = top;
    key.right = right;
    key.bottom = bottom;
    key.rowWidth = right - left;
    return key;
}

// A reinterpretTile operation that reads copy `source` and fills copy `destination`, with fixed
// dstFmt 2 and ulScaleS 1. With the default zero `tlutHash`, ReinterpretConstants expects no
// palette format.
FramebufferOperation reinterpretation(std::uint64_t source, std::uint64_t destination, std::uint8_t srcSiz,
                                      std::uint8_t dstSiz, std::uint64_t tlutHash = 0,
                                      std::uint32_t tlutFormat = 0) {
    FramebufferOperation::ReinterpretTileFields fields;
    fields.srcTileCopyId = source;
    fields.srcSiz = srcSiz;
    fields.dstTileCopyId = destination;
    fields.dstSiz = dstSiz;
    fields.dstFmt = 2;
    fields.ulScaleS = 1;
    fields.tlutHash = tlutHash;
    fields.tlutFormat = tlutFormat;
    return FramebufferOperation::reinterpretTile(fields);
}

// A texture cache that holds one palette.
class OnePalette final : public PaletteTextures {
public:
    // Hands out `texture` only for the one stored hash and null for any other, so a test can make
    // one palette look evicted.
    OnePalette(std::uint64_t hash, RenderTexture* texture) : hash_(hash), texture_(texture) {}
    RenderTexture* usePalette(std::uint64_t hash, std::uint64_t) override {
        return hash == hash_ ? texture_ : nullptr;
    }

private:
    std::uint64_t hash_;
    RenderTexture* texture_;
};

class FramebufferOperationsTest : public Testing::FrameGpuTest {
protected:
    // GPU objects go before the device.
    void TearDown() override {
        // Destroys the heap `Owned` in full, its members in reverse order (pool, targets,
        // manager). The references below must not be used after this.
        owned.reset();
        Testing::FrameGpuTest::TearDown();
    }

    // Finds or starts tracking the framebuffer at `fbAddress` with siz 2. It then marks it as a
    // colour target so that copies and written changes go into its colour render target.
    Framebuffer& framebuffer(std::uint32_t width, std::uint32_t height) {
        Framebuffer& f = manager.get(fbAddress, 2, width, height);
        f.renderTargetKind = Framebuffer::ColorTarget;
        return f;
    }
    const TileCopy& copyOf(std::uint64_t id) { return manager.tileCopies().at(id); }
    // The key's last field is 1 for the colour target; the first test reads the other grown
    // target, with hasDepthTarget set, through 2.
    RenderTarget* colourTarget(const Framebuffer& f) { return targets.get({f.address, f.width, f.siz, 1}); }

    void prepare(const std::vector<FramebufferOperation>& operations, const float scale[4] = unitScale) {
        // Sizes the tile copies and grows the targets they read. Every target resized is added to
        // `resized`, which is never cleared here, so it gathers across calls in one test.
        manager.performOperations(worker.get(), operations, scale, targets, resized);
    }
    void recordOperations(const std::vector<FramebufferOperation>& operations, PaletteTextures* palettes = nullptr,
                          const FramebufferStorage* storage = nullptr, std::uint32_t pairIndex = 0) {
        record([&](RenderWorker& w) {
            // Runs `createTileCopies` on a recorded worker; `storage`, `palettes` and `pairIndex`
            // are passed straight through.
            manager.createTileCopies(&w, pool, storage, *library, palettes, operations, targets, pairIndex, 1);
        });
    }
    // Records the operations through a counting list and runs them; what it counted.
    Testing::CountingCommandList::Counts countOperations(const std::vector<FramebufferOperation>& operations) {
        // The counting list wraps `*original` by reference, so `original` is kept alive in this
        // local until it is moved back.
        std::unique_ptr<RenderCommandList> original = std::move(worker->commandList);
        auto counting = std::make_unique<Testing::CountingCommandList>(*original);
        Testing::CountingCommandList* counted = counting.get();
        worker->commandList = std::move(counting);
        original->begin();
        manager.createTileCopies(worker.get(), pool, nullptr, *library, nullptr, operations, targets, 0, 1);
        original->end();
        // Counts are copied out first, because moving `original` back into the worker destroys the
        // counting list and leaves `counted` dangling.
        const Testing::CountingCommandList::Counts counts = counted->counts;
        worker->commandList = std::move(original);
        // Runs the real list and waits, so the copies' textures can be read back afterwards.
        worker->execute();
        worker->wait();
        return counts;
    }
    // Draws `texels` (rows of the target's width) into the target through a full mask.
    void paint(RenderTarget& target, const std::vector<Rgba>& texels) {
        // `textureA` takes 4 RGBA bytes a pixel, and `textureB` takes one mask byte a pixel set to
        // 1, so every pixel is drawn. For example, a 16×8 target needs 512 colour bytes and 128
        // mask bytes.
        TexturePool::Entry& ram = pool.use(device.get(), false, target.width, target.height, 0);
        std::vector<std::uint8_t> bytes(texels.size() * 4);
        std::memcpy(bytes.data(), texels.data(), bytes.size());
        upload(*ram.textureA, bytes, target.width, target.height, target.width);
        upload(*ram.textureB, std::vector<std::uint8_t>(texels.size(), 1), target.width, target.height, target.width);
        record([&](RenderWorker& w) { target.copyFromRAM(&w, ram, target.width, target.height, 0, *library); });
    }

    // Everything that holds GPU objects is grouped here, so TearDown can destroy it in one step
    // before the base fixture releases the device.
    struct Owned {
        FramebufferManager manager;
        RenderTargetManager targets;
        TexturePool pool;
    };
    // Declared before the references so that it is built before they bind to its members; placed
    // after them, they would bind through a null pointer.
    std::unique_ptr<Owned> owned = std::make_unique<Owned>();
    FramebufferManager& manager = owned->manager;
    RenderTargetManager& targets = owned->targets;
    TexturePool& pool = owned->pool;
    std::set<RenderTarget*> resized;
};

TEST_F(FramebufferOperationsTest, PrepareSizesTheCopyAndGrowsTheTargets) {
    Framebuffer& f = framebuffer(320, 240);
    f.hasDepthTarget = 1;
    // The reserved size matches the key's 20×10 rectangle. The checks below are at scale 2: 40×20
    // placed at (20, 10), with the texture allocated at 64×32.
    const std::uint64_t id = manager.reserveTileCopy(20, 10);
    const std::vector operations{FramebufferOperation::createTileCopy(id, keyOf(10, 5, 30, 15))};
    const float scale[4] = {2.0f, 2.0f, 0.0f, 0.0f};
    prepare(operations, scale);

    const TileCopy& copy = copyOf(id);
    EXPECT_EQ(copy.width, 40u);
    EXPECT_EQ(copy.height, 20u);
    EXPECT_EQ(copy.left, 20u);
    EXPECT_EQ(copy.top, 10u);
    EXPECT_EQ(copy.allocWidth, 64u);
    EXPECT_EQ(copy.allocHeight, 32u);
    ASSERT_NE(copy.texture, nullptr);
    EXPECT_EQ(static_cast<const VulkanTexture&>(*copy.texture).desc().width, 64u);
    EXPECT_NE(copy.framebuffer, nullptr);
    EXPECT_EQ(copy.textureIsNew, 1);
    EXPECT_EQ(copy.colorTargetGrown, 1);
    EXPECT_EQ(copy.depthTargetGrown, 1);

    RenderTarget* colour = colourTarget(f);
    // The 320×240 framebuffer's target grows to 640×480 at scale 2. The depth target grows too, so
    // two targets are in `resized`.
    EXPECT_EQ(colour->width, 640u);
    EXPECT_EQ(colour->height, 480u);
    EXPECT_EQ(colour->resolutionScale[0], 2.0f);
    EXPECT_EQ(targets.get({fbAddress, 320, 2, 2})->width, 640u);
    EXPECT_EQ(resized.size(), 2u);

    // The second prepare sees targets already at 640×480.
    prepare(operations, scale);
    EXPECT_EQ(copyOf(id).colorTargetGrown, 0) << "a target of the right size does not grow again";
}

TEST_F(FramebufferOperationsTest, RecordedBarriersAndBinds) {
    Framebuffer& f = framebuffer(16, 8);
    const std::uint64_t first = manager.reserveTileCopy(8, 4);
    const std::uint64_t second = manager.reserveTileCopy(8, 4);
    // Siz 2 to siz 1 doubles the width, so two 8-wide copies give a 16-wide reinterpretation, as
    // the width cases below show.
    const std::uint64_t reinterpreted = manager.reserveTileCopy(16, 4);
    const std::vector copies{FramebufferOperation::createTileCopy(first, keyOf(0, 0, 8, 4)),
                             FramebufferOperation::createTileCopy(second, keyOf(8, 4, 16, 8)),
                             reinterpretation(first, reinterpreted, 2, 1)};
    // Clears earlier operation state so that the counts below cover only this list.
    manager.resetOperations();
    prepare(copies);
    RenderTarget& target = *colourTarget(f);
    {
        // The grown target's clear and the empty palette's first use take one barrier each;
        // the created textures one; the copies and the reinterpretation one before and one
        // after each group.
        const Testing::CountingCommandList::Counts counted = countOperations(copies);
        EXPECT_EQ(counted.barrierCalls, 1u + 1u + 1u + 2u + 2u);
        // The two copies are drawn, and the reinterpretation is the one dispatch.
        EXPECT_EQ(counted.graphicsSetBinds, 1u) << "both copies read the same target";
        EXPECT_EQ(counted.draws, 2u);
        EXPECT_EQ(counted.dispatches, 1u);
    }

    // A 16×8 RAM image of 0x10 bytes with a full mask; drawing it must add no copy or conversion
    // barriers.
    TexturePool::Entry& ram = pool.use(device.get(), false, 16, 8, 0);
    upload(*ram.textureA, std::vector<std::uint8_t>(16 * 8 * 4, 0x10), 16, 8, 16);
    upload(*ram.textureB, std::vector<std::uint8_t>(16 * 8, 1), 16, 8, 16);
    const Testing::CountingCommandList::Counts changes = countOperations({FramebufferOperation::writeChanges(fbAddress, ram.id)});
    EXPECT_EQ(changes.barrierCalls, 2u)
        << "the RAM draw's own barrier and the one back to reading: no copy or conversion barriers";
    EXPECT_EQ(changes.draws, 1u);
    EXPECT_TRUE(target.dirty);
    EXPECT_EQ(static_cast<const VulkanTexture&>(*target.texture).layout, RenderTextureLayout::SHADER_READ)
        << "presentation samples it as it is";
}

TEST_F(FramebufferOperationsTest, ACopyHoldsExactlyTheTargetsRectangle) {
    Framebuffer& f = framebuffer(16, 8);
    // Columns 3 to 11 and rows 2 to 6 lie inside the 16×8 target. The second key, columns 12 to
    // 20, runs 4 pixels past its right edge.
    const std::uint64_t inside = manager.reserveTileCopy(8, 4);
    const std::uint64_t pastEdge = manager.reserveTileCopy(8, 2);
    const std::vector operations{FramebufferOperation::createTileCopy(inside, keyOf(3, 2, 11, 6)),
                                 FramebufferOperation::createTileCopy(pastEdge, keyOf(12, 6, 20, 8))};
    // The first flush grows the target, which is then cleared; the second copies its pixels.
    prepare(operations);
    recordOperations(operations);
    RenderTarget& target = *colourTarget(f);
    std::vector<Rgba> pattern(16 * 8);
    for (std::uint32_t i = 0; i < pattern.size(); ++i) {
        // Pixel i has red i and green 3i. Red alone is distinct for all 128 pixels, so a wrong
        // source position shows as a mismatch.
        pattern[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i), 77, 255};
    }
    paint(target, pattern);
    // Second round: the target holds the painted pattern, so the copies now read it.
    manager.resetOperations();
    prepare(operations);
    recordOperations(operations);

    const TileCopy& copy = copyOf(inside);
    const std::vector<Rgba> pixels = readPixels(*copy.texture);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 8; ++x) {
            // Copy rows are `allocWidth` apart. For example, copy (0, 0) must equal pattern[2 * 16
            // + 3] = pattern[35].
            ASSERT_EQ(pixels[y * copy.allocWidth + x], pattern[(2 + y) * 16 + 3 + x]) << x << ", " << y;
        }
    }
    const TileCopy& clipped = copyOf(pastEdge);
    EXPECT_EQ(clipped.width, 8u) << "the copy keeps its full width";
    const std::vector<Rgba> edge = readPixels(*clipped.texture);
    for (std::uint32_t y = 0; y < 2; ++y) {
        // Only the 4 columns, 12 to 15, that lie inside the target are compared.
        for (std::uint32_t x = 0; x < 4; ++x) {
            ASSERT_EQ(edge[y * clipped.allocWidth + x], pattern[(6 + y) * 16 + 12 + x]) << x << ", " << y;
        }
    }
}

TEST_F(FramebufferOperationsTest, ReinterpretationWidthsAndSampleScales) {
    struct Case {
        std::uint32_t width;
        std::uint8_t srcSiz, dstSiz;
        std::uint32_t reinterpretedWidth;
        float sampleScale;
    };
    // Each case states the width and sample scale that the test expects. A siz 2 width of 64 is
    // 128 bytes: as siz 1 that is 128 pixels with sample scale 0.5, and as siz 3 it is 32 with
    // scale 2. A 1-wide siz 2 source to siz 3 is expected to stay 1, not 0.
    const Case cases[] = {{64, 2, 1, 128, 0.5f}, {64, 2, 3, 32, 2.0f}, {1, 3, 2, 2, 0.5f},
                          {1, 2, 3, 1, 2.0f},    {64, 2, 2, 64, 1.0f}};
    framebuffer(64, 8);
    for (const Case& c : cases) {
        const std::uint64_t source = manager.reserveTileCopy(c.width, 4);
        const std::uint64_t destination = manager.reserveTileCopy(c.reinterpretedWidth, 4);
        prepare({FramebufferOperation::createTileCopy(source, keyOf(0, 0, c.width, 4)),
                 reinterpretation(source, destination, c.srcSiz, c.dstSiz)});
        const TileCopy& copy = copyOf(destination);
        EXPECT_EQ(copy.width, c.reinterpretedWidth) << c.width << " " << +c.srcSiz << " -> " << +c.dstSiz;
        EXPECT_EQ(copy.height, 4u);
        EXPECT_EQ(copy.sampleScale, c.sampleScale);
        EXPECT_NE(copy.texture, nullptr);
        // Resets the manager between cases, so each case is prepared on its own.
        manager.resetForNextFlush();
    }
}

TEST_F(FramebufferOperationsTest, ReinterpretationSetsAreReusedAfterAReset) {
    framebuffer(64, 8);
    const std::uint64_t source = manager.reserveTileCopy(32, 4);
    const std::uint64_t first = manager.reserveTileCopy(64, 4);
    const std::uint64_t second = manager.reserveTileCopy(16, 4);
    const std::vector operations{FramebufferOperation::createTileCopy(source, keyOf(0, 0, 32, 4)),
                                 reinterpretation(source, first, 2, 1), reinterpretation(source, second, 2, 3)};
    manager.resetOperations();
    prepare(operations);
    recordOperations(operations);
    // One set for each of the two reinterpretations.
    ASSERT_EQ(manager.reinterpretSetCount(), 2u);
    const FramebufferReinterpretDescriptorSet* firstSet = manager.reinterpretSets()[0].get();
    EXPECT_NE(firstSet, manager.reinterpretSets()[1].get());
    EXPECT_NE(manager.emptyTLUT(), nullptr) << "reinterpretations without a palette read the empty one";

    // The second round runs the same list after a reset.
    manager.resetOperations();
    prepare(operations);
    recordOperations(operations);
    EXPECT_EQ(manager.reinterpretSetCount(), 2u);
    // The vector does not grow, so the sets from the first round are used again rather than added
    // to.
    EXPECT_EQ(manager.reinterpretSets().size(), 2u);
    EXPECT_EQ(manager.reinterpretSets()[0].get(), firstSet) << "sets are handed out again from the first";
}

TEST_F(FramebufferOperationsTest, ReinterpretConstants) {
    TileCopy destination;
    destination.width = 128;
    destination.height = 4;
    destination.sampleScale = 0.5f;
    destination.ditherPattern = 2;
    destination.originLeft = 20;
    destination.originTop = 10;
    // The destination id's low word is 5.
    FramebufferOperation::ReinterpretTileFields fields = reinterpretation(1, 0x1'0000'0005, 2, 1).reinterpretTileFields;
    // Two calls leave the operation counter at 2; the other test sees them return 1 and 2. With
    // the low word 5 above, the expected seed is 7.
    manager.nextOperationId();
    manager.nextOperationId();

    // The last argument is 1 here and `usesHDR` comes out 1.
    FbReinterpretCB constants = manager.reinterpretConstants(fields, destination, 1);
    EXPECT_EQ(constants.resolution[0], 128u);
    EXPECT_EQ(constants.resolution[1], 4u);
    EXPECT_EQ(constants.sampleScale, 0.5f);
    EXPECT_EQ(constants.srcSiz, 2u);
    EXPECT_EQ(constants.dstSiz, 1u);
    EXPECT_EQ(constants.tlutFormat, 0u) << "no palette";
    EXPECT_EQ(constants.ditherPattern, 2u);
    EXPECT_EQ(constants.ditherRandomSeed, 7u) << "low words of the destination id and the operation counter";
    EXPECT_EQ(constants.ditherOffset[0], 20u);
    EXPECT_EQ(constants.ditherOffset[1], 10u);
    EXPECT_EQ(constants.usesHDR, 1u);

    fields.tlutHash = 0xABC;
    fields.tlutFormat = 0x8000;
    // With a palette hash set, the format 0x8000 comes back with its lowest bit set, as 0x8001.
    EXPECT_EQ(manager.reinterpretConstants(fields, destination, 0).tlutFormat, 0x8001u);
}

TEST_F(FramebufferOperationsTest, APaletteTheCacheNoLongerHoldsReadsTheEmptyOne) {
    framebuffer(64, 8);
    const std::uint64_t source = manager.reserveTileCopy(32, 4);
    const std::uint64_t withPalette = manager.reserveTileCopy(64, 4);
    const std::uint64_t evicted = manager.reserveTileCopy(64, 4);
    // A 1D palette of 4096 one-byte entries, filled with 0x42 and moved to SHADER_READ so a
    // dispatch can sample it.
    RenderTextureDesc paletteDesc = texture2DDesc(4096, 1, RenderFormat::R8_UINT, RenderTextureFlag::NONE);
    paletteDesc.dimension = RenderTextureDimension::TEXTURE_1D;
    const auto palette = device->createTexture(paletteDesc);
    upload(*palette, std::vector<std::uint8_t>(4096, 0x42), 4096, 1, 4096);
    run([&](RenderCommandList& list) { moveTo(list, *palette, RenderTextureLayout::SHADER_READ); });
    // Only hash 0x1234 is held, so the reinterpretation asking for 0x5678 gets null from the
    // cache.
    OnePalette cache(0x1234, palette.get());

    // The evicted palette's reinterpretation takes a set no earlier pass wrote.
    const std::vector operations{FramebufferOperation::createTileCopy(source, keyOf(0, 0, 32, 4)),
                                 reinterpretation(source, withPalette, 2, 1, 0x1234, 0x8000),
                                 reinterpretation(source, evicted, 2, 1, 0x5678, 0x8000)};
    manager.resetOperations();
    prepare(operations);
    recordOperations(operations, &cache);
    EXPECT_EQ(manager.reinterpretSetCount(), 2u);
    EXPECT_NE(manager.emptyTLUT(), nullptr);
    // The validation layer fails the case when a dispatch reads an unwritten descriptor.
}

TEST_F(FramebufferOperationsTest, ACopyOfAFramebufferNoLongerTrackedIsSkipped) {
    Framebuffer& f = framebuffer(16, 8);
    const std::uint64_t id = manager.reserveTileCopy(8, 4);
    const std::vector operations{FramebufferOperation::createTileCopy(id, keyOf(0, 0, 8, 4))};
    prepare(operations);
    // Stops tracking the framebuffer between prepare and record.
    manager.discardFramebuffers({f.address});
    recordOperations(operations);
    // `prepare` set `textureIsNew`, as the first test shows; recording a copy would clear it.
    EXPECT_EQ(copyOf(id).textureIsNew, 1) << "the copy was neither drawn nor listed";
}

TEST_F(FramebufferOperationsTest, WriteChangesDrawsTheChangedPixelsIntoTheLatestTarget) {
    Framebuffer& f = framebuffer(8, 2);
    RenderTarget& target = *colourTarget(f);
    target.resize(worker.get(), 8, 2);
    // The cleared target reads as opaque black, (0, 0, 0, 255), in every pixel.
    record([&](RenderWorker& w) { target.clearColorTarget(&w); });

    TexturePool::Entry& ram = pool.use(device.get(), false, 8, 2, 0);
    upload(*ram.textureA, std::vector<std::uint8_t>(8 * 2 * 4, 0x80), 8, 2, 8);
    std::vector<std::uint8_t> mask(8 * 2, 0);
    // Only pixel 5, at column 5 of row 0, is marked as changed.
    mask[5] = 1;
    upload(*ram.textureB, mask, 8, 2, 8);

    // With no render target kind, writing changes must leave the GPU image untouched.
    f.renderTargetKind = Framebuffer::NoTarget;
    recordOperations({FramebufferOperation::writeChanges(fbAddress, ram.id)});
    for (const Rgba& pixel : readPixels(*target.texture)) ASSERT_EQ(pixel, (Rgba{0, 0, 0, 255})) << "no GPU image";

    f.renderTargetKind = Framebuffer::ColorTarget;
    recordOperations({FramebufferOperation::writeChanges(fbAddress, ram.id),
                      FramebufferOperation::writeChanges(fbAddress, ram.id + 99)});
    const std::vector<Rgba> pixels = readPixels(*target.texture);
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        // Pixel 5 takes all four 0x80 bytes, alpha included; every other pixel keeps the clear
        // colour.
        ASSERT_EQ(pixels[i], i == 5 ? Rgba({0x80, 0x80, 0x80, 0x80}) : Rgba({0, 0, 0, 255})) << i;
    }
}

TEST_F(FramebufferOperationsTest, AGrownTargetIsRefilledFromTheStoredBytes) {
    // 16×8 pixels at siz 2 is 256 bytes.
    constexpr std::uint32_t width = 16, height = 8, bytes = width * height * 2;
    Framebuffer& f = framebuffer(width, height);
    f.lastWriterKind = Testing::FmtRGBA;
    // The memory runs exactly to the end of the framebuffer's bytes.
    std::vector<std::uint8_t> memory(fbAddress + bytes, 0);
    std::vector<std::uint8_t> image(bytes);
    // Byte i is (37i + 11) mod 256, which gives a varied image to compare.
    for (std::uint32_t i = 0; i < bytes; ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    RDRAMView rdram(memory.data(), memory.size());
    rdram.writeConsoleBytes(fbAddress, image.data(), bytes);
    FramebufferStorage storage;
    // Stores the framebuffer's bytes from RDRAM under index 1; the recording below passes pair
    // index 2.
    storage.store(1, fbAddress, rdram, bytes);

    // The copy grows the target, which holds the pair's stored image instead of black.
    const std::uint64_t id = manager.reserveTileCopy(width, height);
    const std::vector operations{FramebufferOperation::createTileCopy(id, keyOf(0, 0, width, height))};
    prepare(operations);
    ASSERT_EQ(copyOf(id).colorTargetGrown, 1);
    recordOperations(operations, nullptr, &storage, 2);
    const std::vector<Rgba> pixels = readPixels(*colourTarget(f)->texture);
    const TileCopy& copy = copyOf(id);
    const std::vector<Rgba> copied = readPixels(*copy.texture);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t offset = (std::size_t{y} * width + x) * 2;
            // Each pixel is two bytes, high byte first, decoded as RGBA16 and then rounded to 8
            // bits per channel. Both the grown target and the copy taken from it must hold that
            // value.
            const Testing::Colour c = Testing::decodeRGBA16((image[offset] << 8) | image[offset + 1]);
            const Rgba expected{static_cast<std::uint8_t>(c[0] * 255.0f + 0.5f),
                                static_cast<std::uint8_t>(c[1] * 255.0f + 0.5f),
                                static_cast<std::uint8_t>(c[2] * 255.0f + 0.5f),
                                static_cast<std::uint8_t>(c[3] * 255.0f + 0.5f)};
            ASSERT_EQ(pixels[y * width + x], expected) << x << ", " << y;
            ASSERT_EQ(copied[y * copy.allocWidth + x], expected) << "copy " << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace Lumora
