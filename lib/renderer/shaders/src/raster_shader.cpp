#include "lumora/raster_pipeline.hpp"

#include <xxhash.h>

#include <cstdio>

#include "lumora/shader_compiler.hpp"

namespace Lumora {

using namespace tessel;

namespace {

constexpr std::uint32_t flagsDepthClipOff = 1u << 1;
constexpr std::uint32_t flagsCullFront = 1u << 2;
constexpr std::uint32_t flagsNoFlatColor = 1u << 3;
constexpr std::uint32_t flagsHighPrecision = 1u << 29;

constexpr std::uint32_t cycleOneCycle = 0;
constexpr std::uint32_t cycleTwoCycle = 1;
constexpr std::uint32_t cycleCopy = 2;
constexpr std::uint32_t cycleFill = 3;

constexpr std::uint32_t blenderMemoryColor = 1;
constexpr std::uint32_t blenderZeroFactor = 3;

// The 353 characters that open both entry-point texts.
constexpr const char* sourcePrelude =
    "uint select_uint(bool cond, uint val1, uint val2) {\r\n"
    "    return select(cond, val1, val2);\r\n"
    "}\r\n"
    "int select_int(bool cond, int val1, int val2) {\r\n"
    "    return select(cond, val1, val2);\r\n"
    "}\r\n"
    " typedef uint RenderFlags;\r\n"
    "    struct RenderParams {\r\n"
    "        uint ccL;\r\n"
    "        uint ccH;\r\n"
    "        uint omL;\r\n"
    "        uint omH;\r\n"
    "        RenderFlags flags;\r\n"
    "    };\r\n"
    "\r\n";

std::uint32_t bits(std::uint32_t word, std::uint32_t first, std::uint32_t count) {
    return (word >> first) & ((1u << count) - 1);
}

// The blender reads memory strictly: a memory colour with a non-zero factor.
bool strictlyReadsMemory(std::uint32_t omL, std::uint32_t pShift, std::uint32_t aShift, std::uint32_t mShift,
                         std::uint32_t bShift) {
    return (bits(omL, pShift, 2) == blenderMemoryColor && bits(omL, aShift, 2) != blenderZeroFactor) ||
           (bits(omL, mShift, 2) == blenderMemoryColor && bits(omL, bShift, 2) != blenderZeroFactor);
}

bool strictFirstCycle(std::uint32_t omL) { return strictlyReadsMemory(omL, 30, 26, 22, 18); }
bool strictSecondCycle(std::uint32_t omL) { return strictlyReadsMemory(omL, 28, 24, 20, 16); }

void reportFailure(const ShaderDescription& d, const char* reason) {
    std::fprintf(stderr,
                 "Raster shader ccL 0x%08X ccH 0x%08X omL 0x%08X omH 0x%08X flags 0x%08X not built: %s; its draws "
                 "keep the ubershader.\n",
                 d.ccL, d.ccH, d.omL, d.omH, d.flags, reason);
}

// The five constants in SpecId order, reused by every shader a compiler thread builds.
std::vector<SpecConstant>& threadSpecConstants() {
    thread_local std::vector<SpecConstant> constants = {{0, {0}}, {1, {0}}, {2, {0}}, {3, {0}}, {4, {0}}};
    return constants;
}

}  // namespace

std::uint64_t ShaderDescription::hash(const ShaderDescription& d) {
    const std::uint32_t words[5] = {d.ccL, d.ccH, d.omL, d.omH, d.flags};
    std::uint8_t bytes[sizeof(words)];
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
    }
    return XXH3_64bits(bytes, sizeof(bytes));
}

std::string ShaderDescription::toShaderText(const ShaderDescription& d) {
    std::string text = "RenderParams rp;";
    text += "rp.omL = " + std::to_string(d.omL) + "U;";
    text += "rp.omH = " + std::to_string(d.omH) + "U;";
    text += "rp.ccL = " + std::to_string(d.ccL) + "U;";
    text += "rp.ccH = " + std::to_string(d.ccH) + "U;";
    text += "rp.flags = " + std::to_string(d.flags) + ";";
    return text;
}

RasterShader::Sources RasterShader::generateSource(const ShaderDescription& d) {
    const bool noFlatColor = (d.flags & flagsNoFlatColor) != 0;
    const std::string renderParams =
        std::string(sourcePrelude) + "RenderParams getRenderParams() {" + ShaderDescription::toShaderText(d) + "; return rp; }";
    Sources sources;
    sources.vertex = renderParams +
                     "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out "
                     "float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in "
                     "float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out "
                     "float2 oUV : TEXCOORD,   out float4 oSmoothColor : COLOR0";
    sources.vertex += noFlatColor ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {";
    sources.vertex += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";

    sources.pixel = renderParams +
                    "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
                    "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 "
                    "vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    if (!noFlatColor) sources.pixel += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    sources.pixel += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    if (noFlatColor) sources.pixel += "float4 vertexFlatColor = vertexSmoothColor;";
    sources.pixel +=
        "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, vertexUV, "
        "vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   pixelColor = "
        "resultColor;   pixelAlpha = resultAlpha;}";
    return sources;
}

void RasterShader::fillPipelineCreation(const ShaderDescription& d, PipelineCreation& creation) {
    const std::uint32_t cycle = bits(d.omH, 20, 2);
    if (cycle == cycleCopy) {
        creation.alphaBlend = false;
        creation.culling = false;
        creation.depthTest = false;
        creation.depthWrite = false;
    } else {
        const bool forceBlend = (d.omL & (1u << 14)) != 0;
        switch (cycle) {
        case cycleOneCycle:
            creation.alphaBlend = forceBlend ? strictFirstCycle(d.omL) : bits(d.omL, 30, 2) == blenderMemoryColor;
            break;
        case cycleTwoCycle:
            creation.alphaBlend = (forceBlend ? strictSecondCycle(d.omL) : bits(d.omL, 28, 2) == blenderMemoryColor) ||
                                  strictFirstCycle(d.omL);
            break;
        case cycleFill:
        default: creation.alphaBlend = false; break;
        }
        creation.culling = (d.flags & flagsCullFront) != 0;
        // In depth mode 3 (decal) the pixel stage tests depth itself.
        creation.depthTest = (d.omL & (1u << 4)) != 0 && bits(d.omL, 10, 2) != 3;
        creation.depthWrite = (d.omL & (1u << 5)) != 0;
    }
    creation.coverageWrap = (d.omL & (1u << 8)) != 0;
    creation.depthClipDisabled = (d.flags & flagsDepthClipOff) != 0;
    creation.usesHDR = (d.flags & flagsHighPrecision) != 0;
}

std::uint32_t RasterShader::vertexProgramSlot(const ShaderDescription& d) {
    return (d.flags & flagsNoFlatColor) != 0 ? 0 : 1;
}

std::uint32_t RasterShader::pixelProgramSlot(const ShaderDescription& d, const RenderMultisampling& multisampling) {
    const bool multisampled = multisampling.sampleCount >= 2;
    if ((d.flags & flagsNoFlatColor) != 0) return multisampled ? 3 : 2;
    return multisampled ? 9 : 8;
}

RasterShader::RasterShader(RenderDevice* device, const ShaderDescription& description,
                           const RenderPipelineLayout* pipelineLayout, RenderShaderFormat shaderFormat,
                           const RenderMultisampling& multisampling, const ShaderCompiler& compiler,
                           const RasterPrograms& programs)
    : description(description), device(device) {
    switch (shaderFormat) {
    case RenderShaderFormat::DXIL: buildLibraryPath(pipelineLayout, multisampling, compiler); break;
    case RenderShaderFormat::SPIRV: buildSpirvPath(pipelineLayout, multisampling, programs); break;
    default: reportFailure(description, "the shader format has no raster programs"); return;
    }
}

bool RasterShader::buildLibraryPath(const RenderPipelineLayout* pipelineLayout, const RenderMultisampling& multisampling,
                                    const ShaderCompiler& compiler) {
    const Sources sources = generateSource(description);
    std::unique_ptr<ShaderBlob> vertexEntry;
    std::unique_ptr<ShaderBlob> pixelEntry;
    compiler.compile(sources.vertex, L"VSMain", L"lib_6_3", RenderShaderFormat::DXIL, vertexEntry);
    compiler.compile(sources.pixel, L"PSMain", L"lib_6_3", RenderShaderFormat::DXIL, pixelEntry);
    if (!vertexEntry || !pixelEntry) {
        reportFailure(description, "its entry points were not compiled");
        return false;
    }
    // The raster functions are linked from libraries compiled ahead of time; this build
    // carries them only as SPIR-V programs, so the DXIL libraries are empty.
    const ShaderBlob vertexLibrary;
    const ShaderBlob pixelLibrary;
    const ShaderBlob* vertexInputs[] = {vertexEntry.get(), &vertexLibrary};
    const ShaderBlob* pixelInputs[] = {pixelEntry.get(), &pixelLibrary};
    const wchar_t* vertexNames[] = {L"RasterVSEntry", L"RasterVSLibrary"};
    const wchar_t* pixelNames[] = {L"RasterPSEntry", L"RasterPSLibrary"};
    std::unique_ptr<ShaderBlob> vertexLinked;
    std::unique_ptr<ShaderBlob> pixelLinked;
    compiler.link(L"VSMain", L"vs_6_3", vertexInputs, vertexNames, 2, vertexLinked);
    compiler.link(L"PSMain", L"ps_6_3", pixelInputs, pixelNames, 2, pixelLinked);
    if (!vertexLinked || !pixelLinked) {
        reportFailure(description, "its stages were not linked");
        return false;
    }
    const std::unique_ptr<RenderShader> vertexShader = device->createShader(
        vertexLinked->bytes.data(), vertexLinked->bytes.size(), "VSMain", RenderShaderFormat::DXIL);
    const std::unique_ptr<RenderShader> pixelShader = device->createShader(
        pixelLinked->bytes.data(), pixelLinked->bytes.size(), "PSMain", RenderShaderFormat::DXIL);
    if (!vertexShader || !pixelShader) {
        reportFailure(description, "its shader modules were not created");
        return false;
    }
    createPipelines(pipelineLayout, vertexShader.get(), pixelShader.get(), {}, multisampling);
    if (!pipeline) reportFailure(description, "its pipeline was not created");
    return pipeline != nullptr;
}

bool RasterShader::buildSpirvPath(const RenderPipelineLayout* pipelineLayout, const RenderMultisampling& multisampling,
                                  const RasterPrograms& programs) {
    std::vector<SpecConstant>& constants = threadSpecConstants();
    constants[0].values[0] = description.omL;
    constants[1].values[0] = description.omH;
    constants[2].values[0] = description.ccL;
    constants[3].values[0] = description.ccH;
    constants[4].values[0] = description.flags;
    const SpirvProgram& vertexProgram = programs[vertexProgramSlot(description)];
    const SpirvProgram& pixelProgram = programs[pixelProgramSlot(description, multisampling)];
    if (vertexProgram.wordCount == 0 || pixelProgram.wordCount == 0) {
        reportFailure(description, "its raster programs are not loaded");
        return false;
    }
    thread_local std::vector<std::uint8_t> vertexWords;
    thread_local std::vector<std::uint8_t> pixelWords;
    const auto count = static_cast<std::uint32_t>(constants.size());
    if (!vertexProgram.specialize(constants.data(), count, vertexWords, true) ||
        !pixelProgram.specialize(constants.data(), count, pixelWords, true)) {
        reportFailure(description, "specialising its raster programs failed");
        return false;
    }
    const std::unique_ptr<RenderShader> vertexShader =
        device->createShader(vertexWords.data(), vertexWords.size(), "VSMain", RenderShaderFormat::SPIRV);
    const std::unique_ptr<RenderShader> pixelShader =
        device->createShader(pixelWords.data(), pixelWords.size(), "PSMain", RenderShaderFormat::SPIRV);
    if (!vertexShader || !pixelShader) {
        reportFailure(description, "its shader modules were not created");
        return false;
    }
    createPipelines(pipelineLayout, vertexShader.get(), pixelShader.get(), {}, multisampling);
    if (!pipeline) reportFailure(description, "its pipeline was not created");
    return pipeline != nullptr;
}

void RasterShader::createPipelines(const RenderPipelineLayout* pipelineLayout, const RenderShader* vertexShader,
                                   const RenderShader* pixelShader, const std::vector<SpecConstant>& specConstants,
                                   const RenderMultisampling& multisampling) {
    PipelineCreation creation;
    creation.device = device;
    creation.pipelineLayout = pipelineLayout;
    creation.vertexShader = vertexShader;
    creation.pixelShader = pixelShader;
    fillPipelineCreation(description, creation);
    for (const SpecConstant& constant : specConstants) {
        if (!constant.values.empty()) creation.specConstants.push_back({constant.specId, constant.values[0]});
    }
    creation.multisampling = multisampling;
    pipeline = createPipeline(creation);
}

}  // namespace Lumora
