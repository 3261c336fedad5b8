// Specialised raster shaders without a device: the description as shader text, the entry
// points of the library path, the pipeline state of a description, the programs chosen, and
// the raster programs specialised for RDP states.

#include "lumora/raster_pipeline.hpp"
#include "lumora/raster_shader_uber.hpp"

#include <gtest/gtest.h>
#include <spirv/unified1/spirv.hpp>

#include "module_files.hpp"
#include "raster_function_cases.hpp"

namespace Lumora {
namespace {

using Testing::countInstructions;
using Testing::validationErrors;
namespace Modes = Testing::Modes;

// Flag bit that picks the smooth-colour-only programs when set. The tests below show that a
// description with it set gets no COLOR1 in its texts and uses slots 0, 2 and 3, while one with it
// clear uses slots 1, 8 and 9.
constexpr std::uint32_t noFlatColor = 1u << 3;

// The aggregate is built in field order ccL, ccH, omL, omH, flags, but the text lists omL and omH
// first. The four mode and combiner words carry a U suffix and flags does not. An empty
// description writes zeros.
TEST(ShaderDescriptionText, WritesOtherModesCombinerThenFlagsAsPlainDecimals) {
    EXPECT_EQ(ShaderDescription::toShaderText({}),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;");
    // All bits set shows each word printed as an unsigned decimal, 4294967295, with no sign and no
    // hex, including flags.
    const std::uint32_t all = 0xFFFFFFFF;
    EXPECT_EQ(ShaderDescription::toShaderText({all, all, all, all, all}),
              "RenderParams rp;rp.omL = 4294967295U;rp.omH = 4294967295U;rp.ccL = 4294967295U;"
              "rp.ccH = 4294967295U;rp.flags = 4294967295;");
    // Distinct values show the reordering: the third and fourth aggregate values (3, 4) come out
    // first as omL and omH.
    EXPECT_EQ(ShaderDescription::toShaderText({1, 2, 3, 4, 5}),
              "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;");
}

// Equal descriptions must hash equally, and flipping the top bit of any one of the five 32-bit
// words must change the hash.
TEST(ShaderDescriptionText, HashesTheTwentyBytesSoEveryWordCounts) {
    const ShaderDescription base{1, 2, 3, 4, 5};
    EXPECT_EQ(ShaderDescription::hash(base), ShaderDescription::hash(ShaderDescription{1, 2, 3, 4, 5}));
    using Word = std::uint32_t ShaderDescription::*;
    for (const Word word : {&ShaderDescription::ccL, &ShaderDescription::ccH, &ShaderDescription::omL,
                            &ShaderDescription::omH, &ShaderDescription::flags}) {
        ShaderDescription changed = base;
        // The top bit is flipped, so a hash that skipped any word, or any word's high bit, would
        // give an equal hash and fail.
        changed.*word ^= 0x80000000u;
        EXPECT_NE(ShaderDescription::hash(changed), ShaderDescription::hash(base));
    }
}

// The two descriptions differ only in the flat-colour flag, so every difference between their
// texts comes from that flag.
TEST(RasterShaderSource, EntryPointsFollowTheFlatColourFlag) {
    const ShaderDescription smooth{0x11, 0x22, 0x33, 0x44, noFlatColor};
    const ShaderDescription flat{0x11, 0x22, 0x33, 0x44, 0};
    const RasterShader::Sources smoothSources = RasterShader::generateSource(smooth);
    const RasterShader::Sources flatSources = RasterShader::generateSource(flat);

    // Both texts open with the same 353-character prelude and the description's function.
    const std::string prelude = smoothSources.vertex.substr(0, 353);
    // The first 53 characters are the select_uint helper's opening line, ending in CRLF.
    EXPECT_EQ(prelude.substr(0, 53), "uint select_uint(bool cond, uint val1, uint val2) {\r\n");
    // The prelude's last 18 characters close the RenderParams struct and add a blank line.
    EXPECT_EQ(prelude.substr(prelude.size() - 18), "flags;\r\n    };\r\n\r\n");
    const std::string function = "RenderParams getRenderParams() {" + ShaderDescription::toShaderText(flat) + "; return rp; }";
    // All four texts share the prelude byte for byte, and each one's getRenderParams starts
    // exactly at offset 353.
    for (const std::string* text : {&smoothSources.vertex, &smoothSources.pixel, &flatSources.vertex, &flatSources.pixel}) {
        EXPECT_EQ(text->substr(0, 353), prelude);
        EXPECT_EQ(text->find("RenderParams getRenderParams() {", 353), 353u);
    }
    // Only the flat vertex text is compared with the function built from `flat`, because the
    // smooth description's flags word differs.
    EXPECT_EQ(flatSources.vertex.substr(353, function.size()), function);
    EXPECT_NE(flatSources.vertex.find(";; return rp; }"), std::string::npos);

    // In the smooth vertex text the flat colour is a local that RasterVS fills, not a shader
    // output.
    EXPECT_NE(smoothSources.vertex.find("out float4 oSmoothColor : COLOR0) { float4 oFlatColor;   RasterVS("),
              std::string::npos);
    // COLOR1 must not appear anywhere in the smooth vertex text.
    EXPECT_EQ(smoothSources.vertex.find("COLOR1"), std::string::npos);
    // The flat vertex text writes both colours as outputs, COLOR0 and COLOR1.
    EXPECT_NE(flatSources.vertex.find("out float4 oSmoothColor : COLOR0, out float4 oFlatColor : COLOR1) {   RasterVS("),
              std::string::npos);
    EXPECT_NE(flatSources.vertex.find("[shader(\"vertex\")]void VSMain("), std::string::npos);

    EXPECT_EQ(smoothSources.pixel.find("COLOR1"), std::string::npos);
    // The smooth pixel stage has no flat input, so it sets vertexFlatColor from the smooth colour
    // before the shared body.
    EXPECT_NE(smoothSources.pixel.find("SV_TARGET1) {float4 vertexFlatColor = vertexSmoothColor;   float4 resultColor;"),
              std::string::npos);
    // The flat pixel stage reads COLOR1 without interpolation, so each primitive gets one flat
    // colour.
    EXPECT_NE(flatSources.pixel.find("in float4 vertexSmoothColor : COLOR0, nointerpolation in float4 vertexFlatColor : "
                                     "COLOR1, out float4 pixelColor : SV_TARGET0"),
              std::string::npos);
    // The flat pixel text has no such assignment, because the colour arrives as an input.
    EXPECT_EQ(flatSources.pixel.find("= vertexSmoothColor;"), std::string::npos);
    for (const std::string* text : {&smoothSources.pixel, &flatSources.pixel}) {
        EXPECT_NE(text->find("[shader(\"pixel\")]void PSMain("), std::string::npos);
        // Both pixel texts end the same way: after the discard, the result colour and alpha are
        // written to the outputs.
        EXPECT_TRUE(text->ends_with("discard;   pixelColor = resultColor;   pixelAlpha = resultAlpha;}"));
    }
}

// Checks each pipeline field that fillPipelineCreation sets from the cycle type in omH, the
// blender and depth bits in omL, and the flags.
TEST(RasterShaderPipelineState, FollowsCycleTypeBlenderDepthAndFlags) {
    struct Case {
        const char* name;
        ShaderDescription description;
        bool alphaBlend, culling, depthTest, depthWrite, coverageWrap, depthClipDisabled, usesHDR;
    };
    // Depth compare, depth update and coverage wrap are omL bits. Cull front, depth clip off and
    // high precision are flag bits, and the last one drives usesHDR.
    const std::uint32_t depthCompare = 1u << 4, depthUpdate = 1u << 5, coverageWrap = 1u << 8;
    const std::uint32_t cullFront = 1u << 2, depthClipOff = 1u << 1, highPrecision = 1u << 29;
    // Blender words come from the Testing helper. The cases below show which of them, with or
    // without force blend, lead to alphaBlend.
    const std::uint32_t memoryFirst = Testing::blenderWord(1, 0, 0, 0, 0, 0, 0, 0);
    const std::uint32_t memoryZeroFactor = Testing::blenderWord(1, 3, 0, 0, 0, 0, 0, 0);
    const std::uint32_t memorySecond = Testing::blenderWord(0, 0, 0, 0, 1, 0, 0, 0);
    const std::uint32_t memoryAsM = Testing::blenderWord(0, 0, 1, 0, 0, 0, 0, 0);
    const std::uint32_t allFlags = cullFront | depthClipOff | highPrecision;
    // The copy case sets every omL bit except 10 and 11 and all three flags. Only coverage wrap,
    // depth clip off and HDR come through, because copy drops blending, depth and culling.
    const Case cases[] = {
        {"copy ignores blender, depth and culling", {0, 0, 0xFFFFFFFF & ~(3u << 10), Modes::copy, allFlags},
         false, false, false, false, true, true, true},
        {"fill blends nothing but keeps depth and culling",
         {0, 0, memoryFirst | depthCompare | depthUpdate | Modes::forceBlend, Modes::fill, cullFront},
         false, true, true, true, false, false, false},
        {"depth mode 3 leaves the test to the pixel stage", {0, 0, depthCompare | depthUpdate | Modes::decal, 0, 0},
         false, false, false, true, false, false, false},
        {"one cycle, memory first, zero factor, no force blend", {0, 0, memoryZeroFactor | coverageWrap, 0, 0},
         true, false, false, false, true, false, false},
        {"one cycle, memory first, zero factor, force blend", {0, 0, memoryZeroFactor | Modes::forceBlend, 0, 0},
         false, false, false, false, false, false, false},
        {"one cycle, memory first, force blend", {0, 0, memoryFirst | Modes::forceBlend, 0, 0},
         true, false, false, false, false, false, false},
        {"one cycle, memory as M, force blend", {0, 0, memoryAsM | Modes::forceBlend, 0, 0},
         true, false, false, false, false, false, false},
        {"one cycle reads only its first cycle", {0, 0, memorySecond, Modes::oneCycle, 0},
         false, false, false, false, false, false, false},
        {"two cycles, memory in the second", {0, 0, memorySecond, Modes::twoCycle, 0},
         true, false, false, false, false, false, false},
        {"two cycles, strict memory in the first", {0, 0, memoryFirst | Modes::forceBlend, Modes::twoCycle, 0},
         true, false, false, false, false, false, false},
    };
    // Each case fills a fresh default PipelineCreation, so no field carries over from an earlier
    // case.
    for (const Case& c : cases) {
        PipelineCreation creation;
        RasterShader::fillPipelineCreation(c.description, creation);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(creation.alphaBlend, c.alphaBlend);
        EXPECT_EQ(creation.culling, c.culling);
        EXPECT_EQ(creation.depthTest, c.depthTest);
        EXPECT_EQ(creation.depthWrite, c.depthWrite);
        EXPECT_EQ(creation.coverageWrap, c.coverageWrap);
        EXPECT_EQ(creation.depthClipDisabled, c.depthClipDisabled);
        EXPECT_EQ(creation.usesHDR, c.usesHDR);
    }
}

// Two samples add one to the pixel slot. The flat description takes 1, 8 and 9, the smooth one 0,
// 2 and 3.
TEST(RasterShaderPrograms, TheFlatColourFlagAndSampleCountChooseTheSlots) {
    tessel::RenderMultisampling single, twoSamples;
    twoSamples.sampleCount = 2;
    const ShaderDescription flat{}, smooth{0, 0, 0, 0, noFlatColor};
    EXPECT_EQ(RasterShader::vertexProgramSlot(flat), 1u);
    EXPECT_EQ(RasterShader::pixelProgramSlot(flat, twoSamples), 9u);
    EXPECT_EQ(RasterShader::pixelProgramSlot(flat, single), 8u);
    EXPECT_EQ(RasterShader::vertexProgramSlot(smooth), 0u);
    EXPECT_EQ(RasterShader::pixelProgramSlot(smooth, twoSamples), 3u);
    EXPECT_EQ(RasterShader::pixelProgramSlot(smooth, single), 2u);
}

// The library must load with descriptor indexing both on and off, and both builds fill the same
// slots.
TEST(RasterShaderPrograms, LoadIntoTheirSlotsForEitherDescriptorBuild) {
    for (const bool indexing : {false, true}) {
        tessel::RenderDeviceCapabilities capabilities;
        capabilities.descriptorIndexing = indexing;
        RasterPrograms programs;
        EXPECT_TRUE(RasterShaderUber::loadSpirvLibrary(programs, capabilities));
        for (std::uint32_t slot = 0; slot < programs.size(); ++slot) {
            // Slots 0 to 3 and 8 onward hold programs, and slots 4 to 7 stay empty (a zero word
            // count).
            const bool filled = slot <= 3 || slot >= 8;
            EXPECT_EQ(programs[slot].wordCount != 0, filled) << slot;
        }
        // The smooth and flat single-sample pixel slots point at different words.
        EXPECT_NE(programs[2].words, programs[8].words);
        // The vertex programs read no texture set, the pixel builds differ by it.
        RasterPrograms other;
        capabilities.descriptorIndexing = !indexing;
        RasterShaderUber::loadSpirvLibrary(other, capabilities);
        // Words are compared by pointer, so the vertex program is the same data whatever the
        // capability, while the flat pixel program changes with it.
        EXPECT_EQ(programs[0].words, other[0].words);
        EXPECT_NE(programs[8].words, other[8].words);
    }
}

// The words of the module the program holds.
std::vector<std::uint32_t> wordsOf(const SpirvProgram& program) {
    // Copies the program's words so the tests can count instructions in them.
    return {program.words, program.words + program.wordCount};
}

// For each filled slot and each of four RDP states, specialising with all five constants must
// leave a module with no spec constants, fewer words and fewer conditional branches that still
// validates.
TEST(RasterShaderPrograms, SpecialisingFoldsTheBranchesOnTheStateIntoValidSmallerModules) {
    tessel::RenderDeviceCapabilities capabilities;
    RasterPrograms programs;
    ASSERT_TRUE(RasterShaderUber::loadSpirvLibrary(programs, capabilities));
    // combinerWords splits two combiner cycles into the ccL and ccH words.
    const auto [ccL, ccH] = Testing::combinerWords(Testing::Combiner::texel0TimesShade, Testing::Combiner::combined);
    const auto [ccL2, ccH2] = Testing::combinerWords(Testing::Combiner::texel0, Testing::Combiner::texel1);
    // The four states are all zero, textured one-cycle with depth, two-cycle bilinear with force
    // blend, and copy with high precision.
    const ShaderDescription states[] = {
        {},
        {ccL, ccH, Testing::blenderWord(0, 0, 1, 0, 0, 0, 1, 0) | (1u << 4) | (1u << 5), Modes::oneCycle,
         Testing::DrawFlags::texture0},
        {ccL2, ccH2, Modes::forceBlend | Modes::coverageTimesAlpha | 1u, Modes::twoCycle | Modes::bilinearFilter,
         Testing::DrawFlags::texture0 | Testing::DrawFlags::texture1 | noFlatColor},
        {0, 0, Modes::decal | 3u, Modes::copy, noFlatColor | Testing::DrawFlags::highPrecision},
    };
    for (const std::uint32_t slot : {0u, 1u, 2u, 3u, 8u, 9u}) {
        const std::vector<std::uint32_t> input = wordsOf(programs[slot]);
        // The input count adds switches to conditional branches, and that total is the ceiling the
        // specialised branch count must stay under.
        const int inputBranches = countInstructions(input, spv::OpBranchConditional) + countInstructions(input, spv::OpSwitch);
        // Precondition: the program must carry spec constants, or there would be nothing to fold.
        ASSERT_GT(countInstructions(input, spv::OpSpecConstant), 0) << slot;
        for (const ShaderDescription& d : states) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " omL " << d.omL << " omH " << d.omH);
            // Constant IDs 0 to 4 take omL, omH, ccL, ccH and flags, the same order the shader
            // text writes them.
            const std::vector<SpecConstant> constants = {
                {0, {d.omL}}, {1, {d.omH}}, {2, {d.ccL}}, {3, {d.ccH}}, {4, {d.flags}}};
            const auto outcome = Testing::specializeCapturingErrors(programs[slot], constants, true);
            ASSERT_TRUE(outcome.specialized) << outcome.message;
            EXPECT_EQ(countInstructions(outcome.words, spv::OpSpecConstant), 0);
            // Folding must shrink the module, and the validator must report no errors.
            EXPECT_LT(outcome.words.size(), input.size());
            const int branches = countInstructions(outcome.words, spv::OpBranchConditional);
            EXPECT_LT(branches, inputBranches);
            EXPECT_EQ(validationErrors(outcome.words, true), "");
        }
    }
}

}  // namespace
}  // namespace Lumora
