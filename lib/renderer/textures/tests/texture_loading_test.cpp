/*
 * Unit tests of loadTextureFromBytes on a RecordingDevice capped at 64 texels: they check the
 * texture's fields, an upload buffer whose rows are padded to 256 bytes, the recorded copy and
 * barrier, and that refused inputs create no texture, no buffer and no copy.
 */
#include <gtest/gtest.h>

#include "lumora/textures/texture_cache.hpp"
#include "recording_device.hpp"
#include "texture_files.hpp"

namespace {

using namespace lumora_textures_testing;

// A fresh device, command list and upload slot for each load, so every recorded list starts empty.
struct BytesLoad {
    RecordingDevice device{64};
    RecordingCommandList commands;
    std::unique_ptr<tessel::RenderBuffer> upload;

    std::unique_ptr<Lumora::Texture> load(const Bytes& bytes) {
        return Lumora::TextureCache::loadTextureFromBytes(&device, &commands, bytes.data(), bytes.size(), upload);
    }
};

TEST(TextureFromBytes, PngRowsArePaddedTo256Bytes) {
    const Bytes pixels = patternBytes(3 * 2 * 4);
    BytesLoad load;
    const auto texture = load.load(pngOf(3, 2, pixels));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->format, static_cast<std::uint32_t>(tessel::RenderFormat::R8G8B8A8_UNORM));
    EXPECT_EQ(texture->width, 3u);
    EXPECT_EQ(texture->height, 2u);
    EXPECT_EQ(texture->mipmaps, 1u);
    // Each 3-texel row is 12 bytes, padded to 256; two rows make 512.
    EXPECT_EQ(texture->memorySize, 512u);
    ASSERT_EQ(load.device.buffersCreated.size(), 1u);
    EXPECT_EQ(load.device.buffersCreated[0].size, 512u);
    EXPECT_EQ(load.device.buffersCreated[0].heapType, tessel::RenderHeapType::UPLOAD);
    const Bytes& up = static_cast<RecordingBuffer&>(*load.upload).bytes;
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 12, up.begin()));
    // Row 1 starts at the padded offset 256, not at 12.
    EXPECT_TRUE(std::equal(pixels.begin() + 12, pixels.end(), up.begin() + 256));
    ASSERT_EQ(load.commands.copies.size(), 1u);
    // rowWidth is in texels: a 256-byte row of four-byte texels is 64.
    EXPECT_EQ(load.commands.copies[0].footprint.rowWidth, 64u);
    ASSERT_EQ(load.commands.barrierCalls.size(), 1u);
    // The single barrier moves the texture to COPY_DEST ahead of the copy.
    EXPECT_EQ(load.commands.barrierCalls[0].textures.at(0).layout, tessel::RenderTextureLayout::COPY_DEST);
    EXPECT_TRUE(load.commands.faults.empty());
}

TEST(TextureFromBytes, AlignedPngIsOneCopyOfItsRows) {
    const Bytes pixels = patternBytes(64 * 64 * 4);
    BytesLoad load;
    const auto texture = load.load(pngOf(64, 64, pixels));
    ASSERT_NE(texture, nullptr);
    // 64 four-byte texels fill exactly 256 bytes, so no padding is added and the upload equals the
    // pixels.
    EXPECT_EQ(texture->memorySize, 16384u);
    EXPECT_EQ(static_cast<RecordingBuffer&>(*load.upload).bytes, pixels);
}

TEST(TextureFromBytes, RefusesWhatItCannotLoadWithNothingCreated) {
    const Bytes png = pngOf(2, 2, patternBytes(16));
    Bytes ddsThenPng = {'D', 'D', 'S', ' '};
    // Keeps the PNG's bytes but puts the DDS magic in place of its first four.
    ddsThenPng.insert(ddsThenPng.end(), png.begin() + 4, png.end());
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"three bytes", {0x89, 'P', 'N'}},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 4)},
        {"PNG cut short", Bytes(png.begin(), png.begin() + 30)},
        {"DDS magic before PNG bytes", ddsThenPng},
        {"other magic", {'K', 'T', 'X', ' ', 0, 0, 0, 0}},
        {"PNG wider than the device allows", pngOf(65, 1, patternBytes(65 * 4))},
        {"PNG taller than the device allows", pngOf(1, 65, patternBytes(65 * 4))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        BytesLoad load;
        EXPECT_EQ(load.load(bytes), nullptr);
        EXPECT_TRUE(load.device.texturesCreated.empty());
        EXPECT_TRUE(load.device.buffersCreated.empty());
        EXPECT_TRUE(load.commands.copies.empty());
    }
    BytesLoad largest;
    // A width of 64, the device's limit, still loads, so the limit itself is allowed.
    EXPECT_NE(largest.load(pngOf(64, 1, patternBytes(64 * 4))), nullptr);
}

}  // namespace
