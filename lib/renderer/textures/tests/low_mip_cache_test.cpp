/*
 * Tests loadLowMipCache over files assembled from LowMipRecordFile records. A LowMipLoad bundles a
 * recording device and command list with the upload buffer slot, texture map and byte total that
 * the single load call fills. The tests check texture keys and fields, the upload buffer, and the
 * copy footprints recorded per mip. They also check that any bad record makes the call return
 * false and leave every output and recording untouched.
 */
#include <gtest/gtest.h>

#include "lumora/textures/low_mip_cache.hpp"
#include "lumora/textures/texture.hpp"
#include "recording_device.hpp"
#include "texture_files.hpp"

namespace {

using namespace lumora_textures_testing;

struct LowMipLoad {
    RecordingDevice device{4096};
    RecordingCommandList commands;
    Lumora::LowMipTextureMap textures;
    std::unique_ptr<tessel::RenderBuffer> upload;
    std::uint64_t total = 0;

    // Passes the file's bytes together with the harness's upload slot, map and total, which the
    // call fills in.
    bool load(const Bytes& file) {
        return Lumora::loadLowMipCache(&device, &commands, file.data(), file.size(), upload, textures, total);
    }
};

// An 8 x 2 texture in the default 4-byte-texel format, so a row holds 32 bytes within its 256-byte
// pitch. Mip 1 is 4 x 1.
LowMipRecordFile twoMipRecord(const char* path) {
    LowMipRecordFile record;
    record.path = path;
    record.width = 8;
    record.height = 2;
    record.mipSizes = {512, 256};  // 2 rows and 1 row of 256 bytes
    record.rowPitches = {256, 256};
    return record;
}

TEST(LowMipCache, LoadsEveryRecordByItsSlashedPath) {
    Bytes file;
    appendLowMipRecord(file, twoMipRecord("a.dds"));
    // The backslash in this path is keyed as "b/c.dds".
    appendLowMipRecord(file, twoMipRecord("b\\c.dds"));
    LowMipLoad load;
    ASSERT_TRUE(load.load(file));
    ASSERT_EQ(load.textures.size(), 2u);
    ASSERT_TRUE(load.textures.count("a.dds"));
    ASSERT_TRUE(load.textures.count("b/c.dds"));
    const Lumora::Texture& texture = *load.textures.at("b/c.dds").first;
    EXPECT_FALSE(load.textures.at("b/c.dds").second);
    // memorySize is 512 + 256 = 768 per texture, and two textures make the total of 1536.
    EXPECT_EQ(texture.memorySize, 768u);
    EXPECT_EQ(texture.mipmaps, 2u);
    EXPECT_EQ(texture.format, static_cast<std::uint32_t>(tessel::RenderFormat::R8G8B8A8_UNORM));
    EXPECT_EQ(load.total, 1536u);
    // One upload buffer the size of the whole file receives every byte of it, as checked at the
    // end.
    EXPECT_EQ(load.device.buffersCreated.at(0).size, file.size());
    ASSERT_EQ(load.commands.barrierCalls.size(), 1u);
    EXPECT_EQ(load.commands.barrierCalls[0].textures.size(), 2u);
    // Two records with two mips each give four copies.
    ASSERT_EQ(load.commands.copies.size(), 4u);
    // The second record begins right after the first one's last mip (byte 1280); its mips lie at 1536 and 2048.
    EXPECT_EQ(load.commands.copies[2].footprint.offset, 1536u);
    EXPECT_EQ(load.commands.copies[3].footprint.offset, 2048u);
    // Mip 1 of the 8-wide texture is 4 wide.
    EXPECT_EQ(load.commands.copies[3].footprint.width, 4u);
    EXPECT_EQ(load.commands.copies[3].footprint.rowWidth, 64u);
    EXPECT_TRUE(load.commands.faults.empty());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), static_cast<RecordingBuffer&>(*load.upload).bytes.begin()));
}

TEST(LowMipCache, SkipsPathsAlreadyLoadedAndReadsOnAtTheRightOffset) {
    Bytes file;
    appendLowMipRecord(file, twoMipRecord("a.dds"));
    appendLowMipRecord(file, twoMipRecord("a.dds"));
    appendLowMipRecord(file, twoMipRecord("b.dds"));
    LowMipLoad load;
    // b.dds is present beforehand with flag true and no texture. The load must skip it and leave
    // both the flag and the null texture as they were.
    load.textures.emplace("b.dds", std::make_pair(std::make_unique<Lumora::Texture>(), true));
    ASSERT_TRUE(load.load(file));
    // The second a.dds and the preloaded b.dds are both skipped. The one copy checked starts at
    // 512, the first record's mip 0.
    EXPECT_EQ(load.device.texturesCreated.size(), 1u);
    ASSERT_EQ(load.commands.copies.size(), 2u);
    EXPECT_EQ(load.commands.copies[0].footprint.offset, 512u);
    EXPECT_TRUE(load.textures.at("b.dds").second);
    EXPECT_EQ(load.textures.at("b.dds").first->texture, nullptr);
}

TEST(LowMipCache, StartsMipDataAtTheNext512ByteBoundaryOfTheFile) {
    LowMipRecordFile record;
    // With the record's bytes before its mip data ending at 1000, mip 0 is placed at 1024, the
    // next multiple of 512.
    record.path = std::string(1000 - 28 - 8, 'p');  // the header, arrays and path end at byte 1000
    Bytes file;
    appendLowMipRecord(file, record);
    LowMipLoad load;
    ASSERT_TRUE(load.load(file));
    ASSERT_EQ(load.commands.copies.size(), 1u);
    EXPECT_EQ(load.commands.copies[0].footprint.offset, 1024u);
}

TEST(LowMipCache, FirstRecordOfAPathWinsWithinAFile) {
    Bytes file;
    appendLowMipRecord(file, twoMipRecord("a.dds"));
    LowMipRecordFile again = twoMipRecord("a.dds");
    // The repeat record claims width 4 and one mip. Only the first is used, so the width stays 8
    // and its two mips give two copies.
    again.width = 4;
    again.mipSizes = {512};
    again.rowPitches = {256};
    appendLowMipRecord(file, again);
    LowMipLoad load;
    ASSERT_TRUE(load.load(file));
    EXPECT_EQ(load.device.texturesCreated.size(), 1u);
    EXPECT_EQ(load.textures.at("a.dds").first->width, 8u);
    EXPECT_EQ(load.commands.copies.size(), 2u);
}

TEST(LowMipCache, InvalidRecordsDiscardTheWholeFile) {
    struct Case {
        const char* name;
        LowMipRecordFile record;
        std::uint64_t trim = 0;  // bytes cut from the end of the file
    };
    // Each case starts from a valid z.dds record and changes one field.
    const auto with = [](auto change) {
        LowMipRecordFile record = twoMipRecord("z.dds");
        change(record);
        return record;
    };
    const Case cases[] = {
        {"bad magic", with([](LowMipRecordFile& r) { r.magic = 0x43414D4C; })},
        {"version 4", with([](LowMipRecordFile& r) { r.version = 4; })},
        {"render format 0", with([](LowMipRecordFile& r) { r.dxgiFormat = 29; })},
        {"width past the limit", with([](LowMipRecordFile& r) { r.width = 4097; })},
        {"height past the limit", with([](LowMipRecordFile& r) { r.height = 4097; })},
        {"width 0", with([](LowMipRecordFile& r) { r.width = 0; })},
        {"no mips", with([](LowMipRecordFile& r) { r.mipCountField = 0; })},
        {"more mips than an 8 x 2 image has", with([](LowMipRecordFile& r) {
             // An 8 x 2 image has at most four levels (8 x 2, 4 x 1, 2 x 1, 1 x 1), so five mips
             // are one too many.
             r.mipSizes = {512, 256, 256, 256, 256};
             r.rowPitches = {256, 256, 256, 256, 256};
         })},
        {"mip count beyond the file", with([](LowMipRecordFile& r) { r.mipCountField = 0x40000000; })},
        {"rows past the mip size", with([](LowMipRecordFile& r) {
             // Two rows at pitch 256 need 512 bytes, and 511 is one short.
             r.mipSizes = {511, 256};
         })},
        {"pitch below the row", with([](LowMipRecordFile& r) {
             // A 16-byte pitch is below the 32 bytes an 8-texel row of 4-byte texels needs.
             r.rowPitches = {16, 256};
         })},
        {"pitch that is not whole texels", with([](LowMipRecordFile& r) {
             // 255 is not a multiple of the 4-byte texel size.
             r.rowPitches = {255, 256};
             r.mipSizes = {510, 256};
         })},
        {"12-byte texels at 512-byte offsets", with([](LowMipRecordFile& r) {
             r.dxgiFormat = 6;  // R32G32B32_FLOAT
             // 264 is 22 whole 12-byte texels and above the 96-byte row, so only the texel size is
             // left to refuse.
             r.rowPitches = {264, 264};
             r.mipSizes = {528, 264};
         })},
        {"D32_FLOAT depth", with([](LowMipRecordFile& r) { r.dxgiFormat = 40; })},
        {"D16_UNORM depth", with([](LowMipRecordFile& r) { r.dxgiFormat = 55; })},
        {"last mip one byte short", twoMipRecord("z.dds"), 1},
        {"header cut", twoMipRecord("z.dds"), 1024 - 20},
        {"path cut", twoMipRecord("z.dds"), 1024 - 28 - 16 - 2},
    };
    // The second record starts at 1280, its mip 0 at 1536, and it ends at 2304, so it is 1024
    // bytes long. Cutting 1024 - 20 leaves 20 of its bytes, fewer than its 28-byte header. Cutting
    // 1024 - 28 - 16 - 2 keeps the header, the two 8-byte mip arrays and 2 bytes of the path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file;
        appendLowMipRecord(file, twoMipRecord("a.dds"));
        const std::uint64_t firstEnd = file.size();
        appendLowMipRecord(file, c.record);
        file.resize(file.size() - c.trim);
        // Ensures no trim reaches into the valid a.dds record, so the whole failure comes from the
        // bad one.
        ASSERT_GE(file.size(), firstEnd);
        LowMipLoad load;
        // A preset one-byte buffer shows that a rejected file leaves the upload slot holding the
        // same object.
        load.upload = std::make_unique<RecordingBuffer>(1);
        const tessel::RenderBuffer* before = load.upload.get();
        EXPECT_FALSE(load.load(file));
        EXPECT_TRUE(load.textures.empty());
        EXPECT_TRUE(load.device.texturesCreated.empty());
        EXPECT_TRUE(load.device.buffersCreated.empty());
        EXPECT_TRUE(load.commands.barrierCalls.empty());
        EXPECT_TRUE(load.commands.copies.empty());
        EXPECT_EQ(load.upload.get(), before);
        EXPECT_EQ(load.total, 0u);
    }
}

TEST(LowMipCache, BlockRecordsCountRowsOfBlocks) {
    LowMipRecordFile record;
    record.dxgiFormat = 71;  // BC1: 6 x 6 is 2 x 2 blocks
    record.width = 6;
    record.height = 6;
    record.mipSizes = {512};
    record.rowPitches = {256};
    Bytes file;
    appendLowMipRecord(file, record);
    {
        LowMipLoad load;
        ASSERT_TRUE(load.load(file));
        ASSERT_EQ(load.commands.copies.size(), 1u);
        EXPECT_EQ(load.commands.copies[0].footprint.rowWidth, 128u);
        EXPECT_TRUE(load.commands.faults.empty());
    }
    file.clear();
    // Two block rows at pitch 256 need 512 bytes, so 511 must be refused.
    record.mipSizes = {511};
    appendLowMipRecord(file, record);
    LowMipLoad load;
    EXPECT_FALSE(load.load(file));
}

}  // namespace
