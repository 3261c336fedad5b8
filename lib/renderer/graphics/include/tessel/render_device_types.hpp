/*
 * Declares what back ends report about themselves and their GPUs: an interface's shader format, a
 * device's capability flags and description, and multisampling settings. Capability fields default
 * to false, zero or UNKNOWN, so a capability a back end never sets reports no support.
 */
#pragma once
// Enumerations and records that describe an interface, a device and its GPU.

#include <array>
#include <cstdint>
#include <string>

#include "tessel/render_format.hpp"

namespace tessel {

enum class RenderShaderFormat : std::uint32_t { UNKNOWN, DXIL, SPIRV };

enum class RenderCommandListType : std::uint32_t { UNKNOWN, DIRECT, COMPUTE, COPY };

// The bit values of VkSampleCountFlagBits.
namespace RenderSampleCount {
// Each bit's value equals its sample count, so a RenderSampleCounts of 0x1 | 0x4 | 0x8 = 13 means
// 1, 4 and 8 samples.
enum : std::uint32_t {
    COUNT_1 = 0x1,
    COUNT_2 = 0x2,
    COUNT_4 = 0x4,
    COUNT_8 = 0x8,
    COUNT_16 = 0x10,
    COUNT_32 = 0x20,
    COUNT_64 = 0x40,
};
}
using RenderSampleCounts = std::uint32_t;

enum class RenderDeviceType : std::uint32_t { UNKNOWN, INTEGRATED, DISCRETE, VIRTUAL, CPU };

// In sixteenths of a pixel from -8 to 7 about the pixel's centre.
struct RenderSampleLocation {
    // x = 4 lies a quarter pixel right of the centre, and -8 is the pixel's left edge.
    std::int8_t x = 0;
    std::int8_t y = 0;
};

struct RenderMultisampling {
    std::uint32_t sampleCount = 1;
    // Room for 16 locations, each starting at the pixel's centre (0, 0).
    std::array<RenderSampleLocation, 16> sampleLocations = {};
    bool sampleLocationsEnabled = false;
};

struct RenderInterfaceCapabilities {
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

struct RenderDeviceCapabilities {
    bool geometryShader = false;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool resolveModes = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool samplerMirrorClampToEdge = false;
    bool dualSourceBlending = false;
    bool presentWait = false;
    bool displayTiming = false;
    RenderFormat swapChainFormat = RenderFormat::UNKNOWN;
    bool specializedShaders = false;
    std::uint64_t maxTextureSize = 0;
    bool preferHDR = false;
    bool uma = false;
};

struct RenderDeviceDescription {
    std::string name = "Unknown";
    RenderDeviceType type = RenderDeviceType::UNKNOWN;
    std::uint32_t vendorId = 0;
    std::uint64_t driverVersion = 0;
    std::uint64_t dedicatedVideoMemory = 0;
};

}  // namespace tessel
