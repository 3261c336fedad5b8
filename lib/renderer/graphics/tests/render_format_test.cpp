/*
 * Checks, for every number of the RenderFormat enumeration and for values past its end, the byte
 * size from RenderFormatSize, the Vulkan format from toVk and the DXGI number from toDXGI. One
 * table drives a single loop. Two further tests pin a few names to fixed numbers and check the
 * fallback for a value far outside the enumeration.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tessel/render_format.hpp"
#include "tessel/vulkan_format.hpp"

namespace tessel {
namespace {

// One table row: the enumeration number, then the size, Vulkan format and DXGI number expected for
// it.
struct FormatCase {
    // Cast straight to RenderFormat, so the row one past the last member can be tested like any
    // other.
    std::uint32_t value;
    std::uint32_t size;
    VkFormat vulkan;
    std::uint32_t dxgi;  // DXGI_FORMAT number
};

// Every value of the enumeration and one past its end, written out by number so that a
// shifted enumeration or table shows up.
const std::vector<FormatCase> formatCases = {
    {0, 1, VK_FORMAT_UNDEFINED, 0},
    {1, 16, VK_FORMAT_R32G32B32A32_SFLOAT, 1},
    {2, 16, VK_FORMAT_R32G32B32A32_SFLOAT, 2},
    {3, 16, VK_FORMAT_R32G32B32A32_UINT, 3},
    {4, 16, VK_FORMAT_R32G32B32A32_SINT, 4},
    {5, 12, VK_FORMAT_R32G32B32_SFLOAT, 5},
    {6, 12, VK_FORMAT_R32G32B32_SFLOAT, 6},
    {7, 12, VK_FORMAT_R32G32B32_UINT, 7},
    {8, 12, VK_FORMAT_R32G32B32_SINT, 8},
    {9, 8, VK_FORMAT_R16G16B16A16_SFLOAT, 9},
    {10, 8, VK_FORMAT_R16G16B16A16_SFLOAT, 10},
    {11, 8, VK_FORMAT_R16G16B16A16_UNORM, 11},
    {12, 8, VK_FORMAT_R16G16B16A16_UINT, 12},
    {13, 8, VK_FORMAT_R16G16B16A16_SNORM, 13},
    {14, 8, VK_FORMAT_R16G16B16A16_SINT, 14},
    {15, 8, VK_FORMAT_R32G32_SFLOAT, 15},
    {16, 8, VK_FORMAT_R32G32_SFLOAT, 16},
    {17, 8, VK_FORMAT_R32G32_UINT, 17},
    {18, 8, VK_FORMAT_R32G32_SINT, 18},
    {19, 4, VK_FORMAT_R8G8B8A8_UNORM, 27},
    {20, 4, VK_FORMAT_R8G8B8A8_UNORM, 28},
    {21, 4, VK_FORMAT_R8G8B8A8_UINT, 30},
    {22, 4, VK_FORMAT_R8G8B8A8_SNORM, 31},
    {23, 4, VK_FORMAT_R8G8B8A8_SINT, 32},
    {24, 4, VK_FORMAT_B8G8R8A8_UNORM, 87},
    {25, 4, VK_FORMAT_R16G16_SFLOAT, 33},
    {26, 4, VK_FORMAT_R16G16_SFLOAT, 34},
    {27, 4, VK_FORMAT_R16G16_UNORM, 35},
    {28, 4, VK_FORMAT_R16G16_UINT, 36},
    {29, 4, VK_FORMAT_R16G16_SNORM, 37},
    {30, 4, VK_FORMAT_R16G16_SINT, 38},
    {31, 4, VK_FORMAT_R32_SFLOAT, 39},
    {32, 4, VK_FORMAT_D32_SFLOAT, 40},
    {33, 8, VK_FORMAT_D32_SFLOAT_S8_UINT, 19},  // R32G8X24_TYPELESS
    {34, 4, VK_FORMAT_R32_SFLOAT, 41},
    {35, 4, VK_FORMAT_R32_UINT, 42},
    {36, 4, VK_FORMAT_R32_SINT, 43},
    {37, 2, VK_FORMAT_R8G8_UNORM, 48},
    {38, 2, VK_FORMAT_R8G8_UNORM, 49},
    {39, 2, VK_FORMAT_R8G8_UINT, 50},
    {40, 2, VK_FORMAT_R8G8_SNORM, 51},
    {41, 2, VK_FORMAT_R8G8_SINT, 52},
    {42, 2, VK_FORMAT_R16_SFLOAT, 53},
    {43, 2, VK_FORMAT_R16_SFLOAT, 54},
    {44, 2, VK_FORMAT_D16_UNORM, 55},
    {45, 2, VK_FORMAT_R16_UNORM, 56},
    {46, 2, VK_FORMAT_R16_UINT, 57},
    {47, 2, VK_FORMAT_R16_SNORM, 58},
    {48, 2, VK_FORMAT_R16_SINT, 59},
    {49, 1, VK_FORMAT_R8_UNORM, 60},
    {50, 1, VK_FORMAT_R8_UNORM, 61},
    {51, 1, VK_FORMAT_R8_UINT, 62},
    {52, 1, VK_FORMAT_R8_SNORM, 63},
    {53, 1, VK_FORMAT_R8_SINT, 64},
    {54, 8, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 70},
    {55, 8, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 71},
    {56, 8, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 72},
    {57, 16, VK_FORMAT_BC2_UNORM_BLOCK, 73},
    {58, 16, VK_FORMAT_BC2_UNORM_BLOCK, 74},
    {59, 16, VK_FORMAT_BC2_SRGB_BLOCK, 75},
    {60, 16, VK_FORMAT_BC3_UNORM_BLOCK, 76},
    {61, 16, VK_FORMAT_BC3_UNORM_BLOCK, 77},
    {62, 16, VK_FORMAT_BC3_SRGB_BLOCK, 78},
    {63, 8, VK_FORMAT_BC4_UNORM_BLOCK, 79},
    {64, 8, VK_FORMAT_BC4_UNORM_BLOCK, 80},
    {65, 8, VK_FORMAT_BC4_SNORM_BLOCK, 81},
    {66, 16, VK_FORMAT_BC5_UNORM_BLOCK, 82},  // typeless BC blocks are 16 bytes, not 1
    {67, 16, VK_FORMAT_BC5_UNORM_BLOCK, 83},
    {68, 16, VK_FORMAT_BC5_SNORM_BLOCK, 84},
    {69, 16, VK_FORMAT_BC6H_UFLOAT_BLOCK, 94},
    {70, 16, VK_FORMAT_BC6H_UFLOAT_BLOCK, 95},
    {71, 16, VK_FORMAT_BC6H_SFLOAT_BLOCK, 96},
    {72, 16, VK_FORMAT_BC7_UNORM_BLOCK, 97},
    {73, 16, VK_FORMAT_BC7_UNORM_BLOCK, 98},
    {74, 16, VK_FORMAT_BC7_SRGB_BLOCK, 99},
    {75, 1, VK_FORMAT_UNDEFINED, 0},
};

// One loop covers all 76 rows, 0 through 75. SCOPED_TRACE tags each failure with the row's number,
// so a single shifted entry shows which values broke, not just that something did.
TEST(RenderFormat, SizeVulkanAndDxgiOfEveryValue) {
    for (const FormatCase& c : formatCases) {
        const auto format = static_cast<RenderFormat>(c.value);
        SCOPED_TRACE(c.value);
        // For the BC formats the expected size is that of one compressed block, 8 or 16 bytes, not
        // the size of a texel.
        EXPECT_EQ(RenderFormatSize(format), c.size);
        EXPECT_EQ(toVk(format), c.vulkan);
        // toDXGI returns a DxgiFormat, so it is compared as a number; that lets the table hold
        // plain DXGI_FORMAT values.
        EXPECT_EQ(static_cast<std::uint32_t>(toDXGI(format)), c.dxgi);
    }
}

// Pins names to numbers. A renamed or reordered member is caught here even where the table, which
// works only by number, would still pass.
TEST(RenderFormat, NamedValuesKeepTheirNumbers) {
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::R8G8B8A8_TYPELESS), 19u);
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::B8G8R8A8_UNORM), 24u);
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::D32_FLOAT_S8_UINT), 33u);
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::R32_UINT), 35u);
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::R16_UINT), 46u);
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::R8_UINT), 51u);
    EXPECT_EQ(static_cast<std::uint32_t>(RenderFormat::BC7_UNORM_SRGB), 74u);
}

// A value far beyond the last row takes the same fallback as row 75, one past the end: size 1,
// VK_FORMAT_UNDEFINED and DxgiFormat::UNKNOWN.
TEST(RenderFormat, FarOutOfRangeValuesFallBack) {
    const auto format = static_cast<RenderFormat>(0xFFFFFFFFu);
    EXPECT_EQ(RenderFormatSize(format), 1u);
    EXPECT_EQ(toVk(format), VK_FORMAT_UNDEFINED);
    EXPECT_EQ(toDXGI(format), DxgiFormat::UNKNOWN);
}

}  // namespace
}  // namespace tessel
