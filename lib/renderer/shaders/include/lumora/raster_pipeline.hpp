#pragma once
// Raster pipelines: the record that describes one to create, the graphics description built
// from it, the vertex input every raster pipeline reads and the fixed sample positions; and
// the specialised raster shader, a pipeline made for exactly one RDP state.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lumora/shader_description.hpp"
#include "lumora/spirv_program.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

struct PipelineCreation {
    tessel::RenderDevice* device = nullptr;
    const tessel::RenderPipelineLayout* pipelineLayout = nullptr;
    const tessel::RenderShader* vertexShader = nullptr;
    const tessel::RenderShader* pixelShader = nullptr;
    bool alphaBlend = false;
    // Culls front faces.
    bool culling = false;
    bool depthClipDisabled = false;
    bool depthTest = false;
    bool depthWrite = false;
    // The alpha channel accumulates coverage.
    bool coverageWrap = false;
    bool usesHDR = false;
    // Values for the pipeline's own specialisation; the first word of each constant.
    std::vector<tessel::RenderSpecConstant> specConstants;
    tessel::RenderMultisampling multisampling;
};

class ShaderCompiler;

// The raster programs of the SPIR-V path: slots 0 and 1 vertex (without and with the flat
// colour), 2 and 3 pixel without it (single-sample, multisample), 8 and 9 pixel with it.
using RasterPrograms = std::array<SpirvProgram, 10>;

class RasterShader {
public:
    struct Sources {
        std::string vertex;
        std::string pixel;
    };

    // Builds the pipeline of the description on the calling thread. When a step fails the
    // shader is left without a pipeline, after one line naming the description.
    RasterShader(tessel::RenderDevice* device, const ShaderDescription& description,
                 const tessel::RenderPipelineLayout* pipelineLayout, tessel::RenderShaderFormat shaderFormat,
                 const tessel::RenderMultisampling& multisampling, const ShaderCompiler& compiler,
                 const RasterPrograms& programs);
    RasterShader(const RasterShader&) = delete;
    RasterShader& operator=(const RasterShader&) = delete;

    // The entry points of the library path: the description as constants around the raster
    // functions of the vertex and pixel libraries.
    static Sources generateSource(const ShaderDescription& description);
    // Blending, culling, depth and coverage state of the description's pipeline.
    static void fillPipelineCreation(const ShaderDescription& description, PipelineCreation& creation);
    // Slots of the programs the SPIR-V path specialises for the description.
    static std::uint32_t vertexProgramSlot(const ShaderDescription& description);
    static std::uint32_t pixelProgramSlot(const ShaderDescription& description,
                                          const tessel::RenderMultisampling& multisampling);

    void createPipelines(const tessel::RenderPipelineLayout* pipelineLayout, const tessel::RenderShader* vertexShader,
                         const tessel::RenderShader* pixelShader, const std::vector<SpecConstant>& specConstants,
                         const tessel::RenderMultisampling& multisampling);

    ShaderDescription description;
    tessel::RenderDevice* device = nullptr;
    // None when building failed; such a shader is never handed to a draw.
    std::unique_ptr<tessel::RenderPipeline> pipeline;

    // Position, texture coordinate and colour, each in a vertex buffer of its own.
    static std::span<const tessel::RenderInputSlot> inputSlots();
    static std::span<const tessel::RenderInputElement> inputElements();

    // The graphics description of `creation` on a device with the given capabilities; it
    // points into `creation` (specialisation constants) and the static input tables.
    static tessel::RenderGraphicsPipelineDesc graphicsPipelineDesc(const PipelineCreation& creation,
                                                                   const tessel::RenderDeviceCapabilities& capabilities);
    static std::unique_ptr<tessel::RenderPipeline> createPipeline(const PipelineCreation& creation);

    // `sampleCount` samples at the fixed positions of 2, 4 and 8 samples; one sample where
    // custom positions are not supported, since multisampling is only used where they are.
    static tessel::RenderMultisampling generateMultisampling(std::uint32_t sampleCount, bool sampleLocationsSupported);

private:
    bool buildLibraryPath(const tessel::RenderPipelineLayout* pipelineLayout,
                          const tessel::RenderMultisampling& multisampling, const ShaderCompiler& compiler);
    bool buildSpirvPath(const tessel::RenderPipelineLayout* pipelineLayout,
                        const tessel::RenderMultisampling& multisampling, const RasterPrograms& programs);
};
}  // namespace Lumora
