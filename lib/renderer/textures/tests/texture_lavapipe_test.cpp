// Texture records on lavapipe under the validation layer: the texels read back from every mip
// equal the file's.

#include <gtest/gtest.h>

#include "lavapipe_fixture.hpp"
#include "lumora/textures/dds_loader.hpp"
#include "lumora/textures/low_mip_cache.hpp"
#include "lumora/textures/texture_cache.hpp"
#include "texture_files.hpp"

namespace {

using namespace lumora_textures_testing;
using tessel::RenderFormat;

// One mip's place in the buffer filled by readBack.
struct MipRegion {
    std::uint32_t width;   // texels
    std::uint32_t height;  // texels
    // Always a multiple of 512.
    std::uint64_t offset;  // in the readback buffer
};

// Runs the loaders against a real lavapipe device and reads every mip back through a copy, so each
// case can compare texels with the file's bytes.
class TexturesOnLavapipe : public tessel::test_support::LavapipeTest {
public:
    // The cases share one device: creating it under the validation layer costs more than most cases.
    static void SetUpTestSuite() { shareDeviceInSuite(); }
    static void TearDownTestSuite() { releaseSharedDevice(); }

protected:
    // Each case gets a new queue, list and fence, and the list is begun here so the loads under
    // test record their upload copies into it before readBack ends and runs it.
    void SetUp() override {
        LavapipeTest::SetUp();
        queue = device->createCommandQueue(tessel::RenderCommandListType::DIRECT);
        commands = queue->createCommandList();
        fence = device->createCommandFence();
        commands->begin();
    }
    void TearDown() override {
        // Everything created from the device, the last upload buffer included, is released before
        // the base TearDown runs.
        fence.reset();
        commands.reset();
        queue.reset();
        upload.reset();
        LavapipeTest::TearDown();
    }

    // Copies every mip of the texture into one readback buffer, tightly packed at 512-byte
    // aligned offsets, runs the command list and returns the buffer's bytes.
    Bytes readBack(tessel::RenderTexture* texture, RenderFormat format, std::uint32_t width, std::uint32_t height,
                   std::uint32_t mips, std::vector<MipRegion>& regions) {
        // Relies on the enum order placing every block-compressed format at or after BC1_TYPELESS;
        // those formats count in 4×4 blocks, the others in single texels.
        const bool blocks = format >= RenderFormat::BC1_TYPELESS;
        const std::uint32_t block = blocks ? 4 : 1;
        // For block formats the size is used as bytes per block, which the loop multiplies by the
        // block count.
        const std::uint64_t element = tessel::RenderFormatSize(format);
        std::uint64_t size = 0;
        for (std::uint32_t i = 0; i < mips; ++i) {
            // Mips halve down to 1 and each starts at the next 512-byte boundary: for 4×4 RGBA8
            // with three mips the offsets are 0, 512 and 1024, and the total is 1024 + 4 = 1028.
            const MipRegion region{std::max(1u, width >> i), std::max(1u, height >> i), (size + 511) / 512 * 512};
            regions.push_back(region);
            size = region.offset + (region.width + block - 1) / block * ((region.height + block - 1) / block) * element;
        }
        auto readback = device->createBuffer({size, tessel::RenderHeapType::READBACK});
        // One barrier moves every mip to COPY_SOURCE before any copy.
        const tessel::RenderTextureBarrier barrier{texture, tessel::RenderTextureLayout::COPY_SOURCE};
        commands->barriers(tessel::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        for (std::uint32_t i = 0; i < mips; ++i) {
            const MipRegion& region = regions[i];
            // Footprint width rounded up to whole blocks, so 6 texels of BC1 become 8 and the
            // footprint covers the last block column.
            const std::uint32_t rowWidth = (region.width + block - 1) / block * block;
            commands->copyTextureRegion(
                tessel::RenderTextureCopyLocation::ofPlacedFootprint(readback.get(), format, region.width,
                                                                     region.height, 1, rowWidth, region.offset),
                tessel::RenderTextureCopyLocation::ofSubresource(texture, i));
        }
        // Ends the list, so it can be run only once; each case calls readBack at most once and
        // records nothing after it.
        commands->end();
        tessel::RenderCommandList* lists[] = {commands.get()};
        queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
        // Waiting on the fence means the copies, and the load's uploads recorded earlier in the
        // same list, have finished before the buffer is mapped.
        queue->waitForCommandFence(fence.get());
        const auto* mapped = static_cast<const std::uint8_t*>(readback->map());
        Bytes bytes(mapped, mapped + size);
        readback->unmap();
        return bytes;
    }

    std::unique_ptr<tessel::RenderCommandQueue> queue;
    std::unique_ptr<tessel::RenderCommandList> commands;
    std::unique_ptr<tessel::RenderCommandFence> fence;
    // Receives each load's upload buffer; the recorded upload copies read from it when the list
    // runs, so it must live until then.
    std::unique_ptr<tessel::RenderBuffer> upload;
};

TEST_F(TexturesOnLavapipe, Rgba8DdsWithThreeMipsReadsBackItsTexels) {
    DDSFile file = DDSFile::dx10Of(28, 4, 4, 3);
    // Mips of 64, 16 and 4 bytes back to back in the file, at offsets 0, 64 and 80.
    file.data = patternBytes(64 + 16 + 4);
    const Bytes bytes = file.bytes();
    const auto texture =
        Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), bytes.data(), bytes.size(), upload);
    ASSERT_NE(texture, nullptr);
    std::vector<MipRegion> regions;
    const Bytes texels = readBack(texture->texture.get(), RenderFormat::R8G8B8A8_UNORM, 4, 4, 3, regions);
    const std::uint64_t fileOffsets[] = {0, 64, 80};
    const std::uint64_t mipBytes[] = {64, 16, 4};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::equal(texels.begin() + regions[i].offset, texels.begin() + regions[i].offset + mipBytes[i],
                               file.data.begin() + fileOffsets[i]));
    }
}

TEST_F(TexturesOnLavapipe, Bc1DdsReadsBackItsBlocks) {
    DDSFile file = DDSFile::dx10Of(71, 6, 6, 3);
    file.data = patternBytes(32 + 8 + 8);
    const Bytes bytes = file.bytes();
    const auto texture =
        Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), bytes.data(), bytes.size(), upload);
    ASSERT_NE(texture, nullptr);
    std::vector<MipRegion> regions;
    // Reading back as 8×8 gives the same block counts as 6×6 at every mip (2×2, 1, 1); mip 0's two
    // rows of two 8-byte blocks are contiguous, so its 32 bytes compare in one run.
    const Bytes blocks = readBack(texture->texture.get(), RenderFormat::BC1_UNORM, 8, 8, 3, regions);
    EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + 32, file.data.begin()));
    EXPECT_TRUE(
        std::equal(blocks.begin() + regions[1].offset, blocks.begin() + regions[1].offset + 8, file.data.begin() + 32));
    EXPECT_TRUE(
        std::equal(blocks.begin() + regions[2].offset, blocks.begin() + regions[2].offset + 8, file.data.begin() + 40));
}

TEST_F(TexturesOnLavapipe, PngReadsBackItsPixels) {
    const Bytes pixels = patternBytes(3 * 2 * 4);
    const Bytes png = pngOf(3, 2, pixels);
    const auto texture =
        Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), png.data(), png.size(), upload);
    ASSERT_NE(texture, nullptr);
    std::vector<MipRegion> regions;
    // A single mip at offset 0 packs 3 × 4 bytes per row, so the whole 24-byte buffer must equal
    // the PNG's pixels.
    EXPECT_EQ(readBack(texture->texture.get(), RenderFormat::R8G8B8A8_UNORM, 3, 2, 1, regions), pixels);
}

TEST_F(TexturesOnLavapipe, LowMipCacheReadsBackEveryRecordsMips) {
    LowMipRecordFile record;
    record.path = "dir\\tex.dds";
    record.width = 8;
    record.height = 2;
    record.mipSizes = {512, 256};
    record.rowPitches = {256, 256};
    Bytes file;
    // The first record differs in path and fill, so reading back its texels instead of the
    // second's would fail the comparisons.
    LowMipRecordFile first = record;
    first.path = "first.dds";
    first.fill = 50;
    appendLowMipRecord(file, first);
    appendLowMipRecord(file, record);
    Lumora::LowMipTextureMap textures;
    std::uint64_t total = 0;
    ASSERT_TRUE(
        Lumora::loadLowMipCache(device.get(), commands.get(), file.data(), file.size(), upload, textures, total));
    // The stored backslash path is found under a forward-slash key.
    ASSERT_EQ(textures.count("dir/tex.dds"), 1u);
    std::vector<MipRegion> regions;
    const Bytes texels =
        readBack(textures.at("dir/tex.dds").first->texture.get(), RenderFormat::R8G8B8A8_UNORM, 8, 2, 2, regions);
    const Bytes mip0 = patternBytes(512, record.fill);
    const Bytes mip1 = patternBytes(256, static_cast<std::uint8_t>(record.fill + 1));
    // Mip 0 has a 256-byte pitch in the file but 32-byte rows in the readback, so readback bytes
    // 32 to 64 match file bytes 256 to 288.
    EXPECT_TRUE(std::equal(texels.begin(), texels.begin() + 32, mip0.begin()));
    EXPECT_TRUE(std::equal(texels.begin() + 32, texels.begin() + 64, mip0.begin() + 256));
    // Mip 1 is 4×1 texels: 16 bytes at the second region.
    EXPECT_TRUE(std::equal(texels.begin() + regions[1].offset, texels.begin() + regions[1].offset + 16, mip1.begin()));
    textures.clear();
}

TEST_F(TexturesOnLavapipe, AOneDimensionalDdsReadsBackItsRowAndTallerOnesAreRefused) {
    DDSFile row = DDSFile::dx10Of(28, 16, 1, 3);
    row.resourceDimension = 2;
    row.data = patternBytes(64 + 32 + 16);
    const Bytes rowBytes = row.bytes();
    const auto texture = Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), rowBytes.data(),
                                                                    rowBytes.size(), upload);
    ASSERT_NE(texture, nullptr);
    // Keeps the first upload buffer alive until readBack runs the list that copies from it, since
    // the refused load below must leave upload null.
    std::unique_ptr<tessel::RenderBuffer> rowUpload = std::move(upload);
    // A one-dimensional file that claims 16 rows.
    DDSFile tall = DDSFile::dx10Of(28, 16, 16);
    tall.resourceDimension = 2;
    tall.data = patternBytes(16 * 16 * 4);
    const Bytes tallBytes = tall.bytes();
    EXPECT_EQ(Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), tallBytes.data(),
                                                         tallBytes.size(), upload),
              nullptr);
    EXPECT_EQ(upload, nullptr);
    std::vector<MipRegion> regions;
    const Bytes texels = readBack(texture->texture.get(), RenderFormat::R8G8B8A8_UNORM, 16, 1, 3, regions);
    // Rows of 16, 8 and 4 four-byte texels: 64, 32 and 16 bytes at offsets 0, 64 and 96.
    const std::uint64_t fileOffsets[] = {0, 64, 96};
    const std::uint64_t mipBytes[] = {64, 32, 16};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::equal(texels.begin() + regions[i].offset, texels.begin() + regions[i].offset + mipBytes[i],
                               row.data.begin() + fileOffsets[i]));
    }
}

TEST_F(TexturesOnLavapipe, VolumesAndTwelveByteLowMipRecordsAreRefused) {
    DDSFile volume = DDSFile::dx10Of(28, 4, 4);
    volume.resourceDimension = 4;
    volume.depth = 2;
    volume.data = patternBytes(4 * 4 * 4 * 2);
    const Bytes volumeBytes = volume.bytes();
    EXPECT_EQ(Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), volumeBytes.data(),
                                                         volumeBytes.size(), upload),
              nullptr);
    LowMipRecordFile record;
    record.dxgiFormat = 6;  // R32G32B32_FLOAT: 12-byte texels
    record.width = 8;
    record.height = 2;
    // Rows of 8 twelve-byte texels take 96 bytes, here with a 264-byte pitch; mip 0 has two rows
    // and mip 1 one.
    record.mipSizes = {528, 264};
    record.rowPitches = {264, 264};
    Bytes file;
    appendLowMipRecord(file, record);
    Lumora::LowMipTextureMap textures;
    std::uint64_t total = 0;
    EXPECT_FALSE(
        Lumora::loadLowMipCache(device.get(), commands.get(), file.data(), file.size(), upload, textures, total));
    EXPECT_TRUE(textures.empty());
    // Ends and runs the list so any commands the refused loads recorded execute under the
    // validation layer.
    commands->end();
    tessel::RenderCommandList* lists[] = {commands.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
}

// Depth formats have no colour aspect for the views and copies of sampled textures.
TEST_F(TexturesOnLavapipe, DepthFormatsAreRefusedInDdsFilesAndLowMipRecords) {
    for (const std::uint32_t dxgi : {40u, 55u}) {  // D32_FLOAT, D16_UNORM
        SCOPED_TRACE(dxgi);
        DDSFile dds = DDSFile::dx10Of(dxgi, 4, 4);
        dds.data = patternBytes(4 * 4 * 4);
        const Bytes ddsBytes = dds.bytes();
        // Each depth format is refused both as a DDS file and as a low-mip record.
        EXPECT_EQ(Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), ddsBytes.data(),
                                                             ddsBytes.size(), upload),
                  nullptr);
        LowMipRecordFile record;
        record.dxgiFormat = dxgi;
        record.width = 8;
        record.height = 2;
        record.mipSizes = {512, 256};
        record.rowPitches = {256, 256};
        Bytes lowMips;
        appendLowMipRecord(lowMips, record);
        Lumora::LowMipTextureMap textures;
        std::uint64_t total = 0;
        EXPECT_FALSE(Lumora::loadLowMipCache(device.get(), commands.get(), lowMips.data(), lowMips.size(), upload,
                                             textures, total));
        EXPECT_TRUE(textures.empty());
    }
    // The list is ended but never run.
    commands->end();
}

TEST_F(TexturesOnLavapipe, RefusedImagesCreateNothing) {
    // Uses the device's own limit, so the images one texel too wide exceed exactly that and
    // nothing else.
    const std::uint64_t limit = device->getCapabilities().maxTextureSize;
    ASSERT_GT(limit, 0u);
    DDSFile wide = DDSFile::dx10Of(61, static_cast<std::uint32_t>(limit + 1), 1);
    wide.data = patternBytes(limit + 1);
    const Bytes dds = wide.bytes();
    // The PNG has the same row width, with every channel set to 0x80.
    const Bytes png = pngOf(static_cast<std::uint32_t>(limit + 1), 1, Bytes((limit + 1) * 4, 0x80));
    for (const Bytes* bytes : {&dds, &png}) {
        EXPECT_EQ(Lumora::TextureCache::loadTextureFromBytes(device.get(), commands.get(), bytes->data(), bytes->size(),
                                                             upload),
                  nullptr);
        // For both kinds a refused load leaves the upload pointer null.
        EXPECT_EQ(upload, nullptr);
    }
    commands->end();
}

}  // namespace
