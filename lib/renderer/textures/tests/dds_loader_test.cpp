/*
 * Exercises the DDS reader in two layers. decodeDDSHeader is checked against a table of legacy and
 * DX10 headers for format, texture type, block size, mip count and header size, and against
 * truncated, mislabelled and partial-cube input. Then dxgiToRenderFormat's mapping is pinned, and
 * loadDDS is run through a recording device and command list. Those runs check mip layout in the
 * staging buffer, acceptance of data that ends exactly on its last row, and refusals that must
 * leave nothing created.
 */
#include <gtest/gtest.h>

#include "lumora/textures/dds_loader.hpp"
#include "lumora/textures/texture.hpp"
#include "recording_device.hpp"
#include "texture_files.hpp"

namespace {

using namespace lumora_textures_testing;
using Lumora::DDSDescription;
using Lumora::DDSTextureType;
using tessel::RenderFormat;

// pixelFlags 0x4 is the DDS pixel-format flag saying the format comes from the four-character code
// rather than from the channel masks.
DDSFile legacyFourCC(const char code[4], std::uint32_t width, std::uint32_t height) {
    DDSFile file;
    file.pixelFlags = 0x4;
    file.fourCC = fourCCOf(code);
    file.width = width;
    file.height = height;
    return file;
}

// The device is built with 4096, the size limit the tests probe: width 4096 loads, while 4096 + 1
// in either dimension is refused.
struct DDSLoad {
    RecordingDevice device{4096};
    RecordingCommandList commands;
    Lumora::Texture texture;
    std::unique_ptr<tessel::RenderBuffer> upload;

    bool load(const Bytes& bytes) {
        return Lumora::loadDDS(texture, &device, &commands, bytes.data(), bytes.size(), upload);
    }
    // Valid only once upload holds a RecordingBuffer, either made by the recording device during
    // load or set by the test beforehand.
    const Bytes& uploaded() const { return static_cast<RecordingBuffer&>(*upload).bytes; }
};

// Header decoding accepts formats that loading later refuses, such as YUY2 and DX10 sRGB RGBA8.
// Those cases expect 0 bits per block.
TEST(DDSHeader, DecodesFormatsTypesAndBlocks) {
    struct Case {
        const char* name;
        DDSFile file;
        std::uint32_t dxgi;
        DDSTextureType type;
        std::uint32_t bitsPerBlock;
        std::uint32_t block;
    };
    DDSFile noMips = DDSFile::dx10Of(28, 4, 4, 0);
    DDSFile bgrx;
    bgrx.masks[0] = 0xFF0000;
    bgrx.masks[1] = 0xFF00;
    bgrx.masks[2] = 0xFF;
    bgrx.masks[3] = 0;
    DDSFile volume = DDSFile::dx10Of(28, 4, 4);
    volume.resourceDimension = 4;
    volume.depth = 3;
    // Per these cases, miscFlags 0x2 alone makes a cube, while 0x4 alone leaves a plain 2D
    // texture.
    DDSFile cubeBitOnly = DDSFile::dx10Of(28, 4, 4);
    cubeBitOnly.miscFlags = 0x4;
    DDSFile cube = DDSFile::dx10Of(28, 4, 4);
    cube.miscFlags = 0x2;
    DDSFile legacyVolume;
    legacyVolume.headerFlags = 0x800000;
    const Case cases[] = {
        {"DXT1", legacyFourCC("DXT1", 6, 6), 71, DDSTextureType::TEXTURE_2D, 64, 4},
        {"DXT5", legacyFourCC("DXT5", 4, 4), 77, DDSTextureType::TEXTURE_2D, 128, 4},
        {"YUY2", legacyFourCC("YUY2", 4, 4), 107, DDSTextureType::TEXTURE_2D, 0, 1},
        {"legacy RGBA8", DDSFile{}, 28, DDSTextureType::TEXTURE_2D, 32, 1},
        {"legacy BGRX", bgrx, 88, DDSTextureType::TEXTURE_2D, 0, 1},
        {"legacy volume flag", legacyVolume, 28, DDSTextureType::VOLUME, 32, 1},
        {"DX10 sRGB RGBA8", DDSFile::dx10Of(29, 4, 4), 29, DDSTextureType::TEXTURE_2D, 0, 1},
        {"DX10 BC1 sRGB", DDSFile::dx10Of(72, 4, 4), 72, DDSTextureType::TEXTURE_2D, 64, 4},
        {"DX10 BC5 typeless", DDSFile::dx10Of(82, 4, 4), 82, DDSTextureType::TEXTURE_2D, 128, 4},
        {"DX10 BC6H typeless", DDSFile::dx10Of(94, 4, 4), 94, DDSTextureType::TEXTURE_2D, 128, 4},
        {"DX10 BC7 typeless", DDSFile::dx10Of(97, 4, 4), 97, DDSTextureType::TEXTURE_2D, 128, 4},
        {"DX10 volume", volume, 28, DDSTextureType::VOLUME, 32, 1},
        {"DX10 standard cube bit only", cubeBitOnly, 28, DDSTextureType::TEXTURE_2D, 32, 1},
        {"DX10 cube", cube, 28, DDSTextureType::CUBE, 32, 1},
        {"mip count 0", noMips, 28, DDSTextureType::TEXTURE_2D, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.file.bytes();
        DDSDescription dds;
        ASSERT_TRUE(Lumora::decodeDDSHeader(bytes.data(), bytes.size(), dds));
        EXPECT_EQ(dds.format, c.dxgi);
        EXPECT_EQ(dds.type, c.type);
        EXPECT_EQ(dds.bitsPerBlock, c.bitsPerBlock);
        EXPECT_EQ(dds.blockWidth, c.block);
        EXPECT_EQ(dds.blockHeight, c.block);
        EXPECT_EQ(dds.mipCount, std::max(1u, c.file.mipCount));
        // A DX10 file adds its 20-byte extension header to the 128 bytes of magic plus legacy
        // header.
        EXPECT_EQ(dds.headerSize, c.file.dx10 ? 148u : 128u);
    }
}

TEST(DDSHeader, RefusesShortHeadersWrongMagicAndPartialCubes) {
    DDSFile partialCube;
    // Two faces are not enough: the legacy cube is accepted only when caps2 sets all six face
    // bits, as 0xFE00 does.
    partialCube.caps2 = 0x200 | 0x400;
    DDSFile fullCube;
    fullCube.caps2 = 0xFE00;
    Bytes legacy = DDSFile{}.bytes();
    Bytes dx10 = DDSFile::dx10Of(28, 4, 4).bytes();
    Bytes wrongMagic = legacy;
    wrongMagic[3] = 'X';
    DDSDescription dds;
    // Each header is refused when one byte short of its full size and accepted at exactly that
    // size.
    EXPECT_FALSE(Lumora::decodeDDSHeader(legacy.data(), 127, dds));
    EXPECT_TRUE(Lumora::decodeDDSHeader(legacy.data(), 128, dds));
    EXPECT_FALSE(Lumora::decodeDDSHeader(dx10.data(), 147, dds));
    EXPECT_TRUE(Lumora::decodeDDSHeader(dx10.data(), 148, dds));
    EXPECT_FALSE(Lumora::decodeDDSHeader(wrongMagic.data(), wrongMagic.size(), dds));
    const Bytes partial = partialCube.bytes();
    EXPECT_FALSE(Lumora::decodeDDSHeader(partial.data(), partial.size(), dds));
    const Bytes full = fullCube.bytes();
    ASSERT_TRUE(Lumora::decodeDDSHeader(full.data(), full.size(), dds));
    EXPECT_EQ(dds.type, DDSTextureType::CUBE);
}

TEST(DDSHeader, MapsDxgiNumbersToRenderFormats) {
    // Pairs of DXGI number and expected render-format enum value; 0 marks a format the loader
    // cannot use, including the out-of-range 0xFFFFFFFF.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 0},   {1, 1},   {18, 18}, {19, 0},  {26, 0},  {27, 19}, {28, 20},       {29, 0}, {30, 21},
        {32, 23}, {87, 24}, {33, 25}, {40, 32}, {41, 34}, {43, 36}, {44, 0},        {47, 0}, {48, 37},
        {64, 53}, {65, 0},  {69, 0},  {70, 54}, {72, 56}, {82, 66}, {84, 68},       {85, 0}, {86, 0},
        {88, 0},  {93, 0},  {94, 69}, {97, 72}, {99, 74}, {100, 0}, {0xFFFFFFFF, 0}};
    for (const auto& [dxgi, render] : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(Lumora::dxgiToRenderFormat(dxgi)), render) << "DXGI " << dxgi;
    }
}

TEST(DDSLoading, LaysOutBlockMipsInWholeBlockRows) {
    // The 6 × 6 size rounds up to the 8 × 8 block grid, which is what the texture is created with.
    DDSFile file = legacyFourCC("DXT1", 6, 6);
    file.mipCount = 3;
    // 2 × 2 blocks, then 1 × 1 and 1 × 1 (a 1 × 1 mip still occupies a whole block).
    file.data = patternBytes(32 + 8 + 8);
    DDSLoad load;
    ASSERT_TRUE(load.load(file.bytes()));
    ASSERT_EQ(load.device.texturesCreated.size(), 1u);
    const tessel::RenderTextureDesc& desc = load.device.texturesCreated[0];
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 8u);
    EXPECT_EQ(desc.mipLevels, 3u);
    EXPECT_EQ(desc.format, RenderFormat::BC1_UNORM);
    EXPECT_EQ(load.texture.width, 8u);
    EXPECT_EQ(load.texture.mipmaps, 3u);
    EXPECT_EQ(load.texture.memorySize, 512u + 512u + 256u);
    ASSERT_EQ(load.commands.copies.size(), 3u);
    // Each mip starts on a 512-byte step. Mip 0 fills two 256-byte rows, and the single-row mips 1
    // and 2 start at 512 and 1024, giving the 1280 bytes of memorySize.
    const std::uint64_t offsets[] = {0, 512, 1024};
    const std::uint32_t sizes[] = {8, 4, 2};
    for (std::uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& footprint = load.commands.copies[i].footprint;
        EXPECT_EQ(footprint.offset, offsets[i]);
        EXPECT_EQ(footprint.rowWidth, 128u);  // 256-byte pitch of 8-byte blocks, 4 texels each
        EXPECT_EQ(footprint.width, sizes[i]);
        EXPECT_EQ(load.commands.copies[i].mip, i);
    }
    EXPECT_TRUE(load.commands.faults.empty());
    const Bytes& up = load.uploaded();
    // Row 1 of mip 0 sits one pitch on; the second mip's block follows mip 0's 32 bytes.
    EXPECT_TRUE(std::equal(up.begin() + 256, up.begin() + 272, file.data.begin() + 16));
    EXPECT_TRUE(std::equal(up.begin() + 512, up.begin() + 520, file.data.begin() + 32));
    EXPECT_TRUE(std::equal(up.begin() + 1024, up.begin() + 1032, file.data.begin() + 40));
    // Mip 0's first block row holds 16 bytes, two blocks of 8, so byte 16 is pitch padding and
    // stays zero.
    EXPECT_EQ(up[16], 0);
}

// The cache samples two-dimensional textures: a one-dimensional file is its single row.
TEST(DDSLoading, AOneDimensionalFileBecomesATextureOneTexelHigh) {
    // Height 0 with two mips: the data is 16 texels of 4 bytes, then 8 texels of 4 bytes.
    DDSFile file = DDSFile::dx10Of(28, 16, 0, 2);
    file.resourceDimension = 2;
    file.data = patternBytes(16 * 4 + 8 * 4);
    DDSLoad load;
    ASSERT_TRUE(load.load(file.bytes()));
    const tessel::RenderTextureDesc& desc = load.device.texturesCreated.at(0);
    EXPECT_EQ(desc.dimension, tessel::RenderTextureDimension::TEXTURE_2D);
    EXPECT_EQ(desc.width, 16u);
    EXPECT_EQ(desc.height, 1u);
    EXPECT_TRUE(load.commands.faults.empty());
}

TEST(DDSLoading, LoadsFilesThatEndExactlyAfterTheirLastRow) {
    struct Case {
        const char* name;
        DDSFile file;
        std::uint64_t dataBytes;
    };
    DDSFile rgba = DDSFile::dx10Of(28, 4, 4, 3);
    // Height 9 is 12 rounded: mip 1 copies two block rows though its own data has one.
    DDSFile tallBlocks = DDSFile::dx10Of(71, 4, 9, 2);
    const Case cases[] = {
        {"RGBA8 three mips", rgba, 64 + 16 + 4},
        {"BC1 rounded height", tallBlocks, 24 + 16},
        {"BC7 typeless", DDSFile::dx10Of(97, 4, 4), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSFile file = c.file;
        file.data = patternBytes(c.dataBytes);
        {
            DDSLoad load;
            EXPECT_TRUE(load.load(file.bytes()));
            EXPECT_TRUE(load.commands.faults.empty());
        }
        // Dropping the last byte must make the same file fail before any texture is created.
        file.data.pop_back();
        DDSLoad load;
        EXPECT_FALSE(load.load(file.bytes()));
        EXPECT_TRUE(load.device.texturesCreated.empty());
    }
}

TEST(DDSLoading, RefusesUnusableFilesWithNothingCreated) {
    struct Case {
        const char* name;
        DDSFile file;
    };
    DDSFile cube = DDSFile::dx10Of(28, 4, 4);
    cube.miscFlags = 0x2;
    DDSFile legacyCube;
    legacyCube.caps2 = 0xFE00;
    DDSFile volume = DDSFile::dx10Of(28, 4, 4);
    volume.resourceDimension = 4;
    volume.depth = 2;
    DDSFile legacyVolume;
    legacyVolume.headerFlags = 0x800000;
    DDSFile rows = DDSFile::dx10Of(28, 16, 2);
    rows.resourceDimension = 2;
    const Case cases[] = {
        {"too many mips for 4 x 4", DDSFile::dx10Of(28, 4, 4, 4)},
        {"mip count 33", DDSFile::dx10Of(28, 1u << 31, 1, 33)},
        {"mip count 0xFFFFFFFF", DDSFile::dx10Of(28, 4, 4, 0xFFFFFFFF)},
        {"width one past the limit", DDSFile::dx10Of(28, 4097, 1)},
        {"height one past the limit", DDSFile::dx10Of(28, 1, 4097)},
        {"blocks rounded past the limit", DDSFile::dx10Of(71, 4097, 4)},
        {"sRGB RGBA8 (render format 0)", DDSFile::dx10Of(29, 4, 4)},
        {"YUY2", legacyFourCC("YUY2", 4, 4)},
        {"DX10 cube", cube},
        {"legacy cube", legacyCube},
        {"12-byte texels", DDSFile::dx10Of(6, 4, 4)},
        {"DX10 volume", volume},
        {"legacy volume", legacyVolume},
        {"one-dimensional with two rows", rows},
        {"D32_FLOAT depth", DDSFile::dx10Of(40, 4, 4)},
        {"D16_UNORM depth", DDSFile::dx10Of(55, 4, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DDSFile file = c.file;
        // 4096 bytes of data is more than any case needs, so each refusal comes from the header
        // and not from short data.
        file.data = patternBytes(4096);
        DDSLoad load;
        // A preset one-byte buffer lets the test see that a refused load leaves the caller's
        // upload pointer untouched.
        load.upload = std::make_unique<RecordingBuffer>(1);
        const tessel::RenderBuffer* before = load.upload.get();
        EXPECT_FALSE(load.load(file.bytes()));
        EXPECT_TRUE(load.device.texturesCreated.empty());
        EXPECT_TRUE(load.device.buffersCreated.empty());
        EXPECT_TRUE(load.commands.barrierCalls.empty());
        EXPECT_EQ(load.upload.get(), before);
        EXPECT_EQ(load.texture.texture, nullptr);
    }
}

TEST(DDSLoading, AcceptsTheLargestSizeTheDeviceAllows) {
    DDSFile file = DDSFile::dx10Of(61, 4096, 1, 13);  // R8_UNORM, 13 mips
    // 8192 bytes covers the 8191 that thirteen single-byte-texel mips from 4096 down to 1 need.
    file.data = patternBytes(8192);
    DDSLoad load;
    ASSERT_TRUE(load.load(file.bytes()));
    EXPECT_EQ(load.device.texturesCreated[0].width, 4096u);
    EXPECT_EQ(load.commands.copies.size(), 13u);
    EXPECT_TRUE(load.commands.faults.empty());
}

}  // namespace
