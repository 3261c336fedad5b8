/*
 * Translates the renderer's pipeline descriptions into Direct3D 12 pipeline state descriptions and
 * creates compute and graphics pipeline objects from them. Small helpers map each renderer enum
 * onto Direct3D 12 values and replace out-of-range values with a fixed default instead of
 * rejecting them. `buildGraphicsPipelineDesc` fills a D3D12GraphicsPipelineBuild whose input
 * layout points into its own vector, and the graphics constructor uses that record right away.
 * Both constructors leave `pipelineState_` null when creation fails, and `setName` does nothing in
 * that case. The graphics pipeline also keeps its input slots, draw topology and stencil reference
 * for the command lists.
 */
#include "d3d12_pipeline.hpp"

#include "d3d12_device.hpp"
#include "d3d12_pipeline_layout.hpp"
#include "d3d12_resources.hpp"

namespace tessel {
namespace {

ID3D12RootSignature* rootSignatureOf(const RenderPipelineLayout* layout) {
    // No layout means no root signature in the description.
    return layout != nullptr ? static_cast<const D3D12PipelineLayout*>(layout)->rootSignature() : nullptr;
}

D3D12_SHADER_BYTECODE bytecodeOf(const RenderShader* shader) {
    // A missing shader, or one with no bytes, gives an empty bytecode, which leaves that stage
    // unused.
    if (shader == nullptr) return {nullptr, 0};
    const std::vector<std::uint8_t>& bytes = static_cast<const D3D12Shader*>(shader)->bytecode();
    return {bytes.empty() ? nullptr : bytes.data(), bytes.size()};
}

// Values 2 to 8 of comparisons and stencil operations are Direct3D 12's own; 1 and anything
// outside that range become 1, which is NEVER and KEEP.
std::uint32_t keptFrom2To8(std::uint32_t value) { return value >= 2 && value <= 8 ? value : 1; }

// Our blend factors leave out the two gaps in Direct3D 12's list (after SRC_ALPHA_SAT).
D3D12_BLEND d3d12Blend(RenderBlend blend) {
    const auto value = static_cast<std::uint32_t>(blend);
    // Values 2 to 11 keep their number, and 12 to 17 skip the gap by adding 2, so 12 becomes 14.
    // The values 0, 1 and anything above 17 become D3D12_BLEND_ZERO.
    if (value >= 2 && value <= 11) return static_cast<D3D12_BLEND>(value);
    if (value >= 12 && value <= 17) return static_cast<D3D12_BLEND>(value + 2);
    return D3D12_BLEND_ZERO;
}

D3D12_BLEND_OP d3d12BlendOp(RenderBlendOperation operation) {
    const auto value = static_cast<std::uint32_t>(operation);
    // Values 2 to 5 pass through unchanged; any other value becomes ADD.
    return value >= 2 && value <= 5 ? static_cast<D3D12_BLEND_OP>(value) : D3D12_BLEND_OP_ADD;
}

D3D12_LOGIC_OP d3d12LogicOp(RenderLogicOperation operation) {
    const auto value = static_cast<std::uint32_t>(operation);
    // Our logic operations sit one above Direct3D 12's. Value 2 becomes 1, and anything outside 2
    // to 16 becomes CLEAR.
    return value >= 2 && value <= 16 ? static_cast<D3D12_LOGIC_OP>(value - 1) : D3D12_LOGIC_OP_CLEAR;
}

D3D12_DEPTH_STENCILOP_DESC d3d12StencilFace(const RenderStencilFaceDesc& face) {
    D3D12_DEPTH_STENCILOP_DESC result{};
    // All three stencil operations and the comparison use the same rule: values 2 to 8 are kept
    // and anything else becomes 1.
    result.StencilFailOp = static_cast<D3D12_STENCIL_OP>(keptFrom2To8(static_cast<std::uint32_t>(face.failOp)));
    result.StencilDepthFailOp =
        static_cast<D3D12_STENCIL_OP>(keptFrom2To8(static_cast<std::uint32_t>(face.depthFailOp)));
    result.StencilPassOp = static_cast<D3D12_STENCIL_OP>(keptFrom2To8(static_cast<std::uint32_t>(face.passOp)));
    result.StencilFunc =
        static_cast<D3D12_COMPARISON_FUNC>(keptFrom2To8(static_cast<std::uint32_t>(face.compareFunction)));
    return result;
}

void setTopology(RenderPrimitiveTopology topology, D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc) {
    switch (topology) {
        case RenderPrimitiveTopology::POINT_LIST:
            desc->PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT;
            break;
        case RenderPrimitiveTopology::LINE_LIST:
            desc->PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
            break;
        case RenderPrimitiveTopology::LINE_STRIP:
            desc->PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE;
            // Only strip topologies enable the 0xFFFF index cut. For lists the value keeps the
            // zero it gets when the description is reset, which means no cut.
            desc->IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF;
            break;
        case RenderPrimitiveTopology::TRIANGLE_LIST:
        // A fan is built as a triangle-type pipeline; the draw topology comes from `keptTopology`
        // instead.
        case RenderPrimitiveTopology::TRIANGLE_FAN:
            desc->PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
            break;
        case RenderPrimitiveTopology::TRIANGLE_STRIP:
            desc->PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
            desc->IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_0xFFFF;
            break;
        default:
            desc->PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_UNDEFINED;
            break;
    }
}

// Depth-stencil resources of 32-bit float depth with stencil are made typeless, so the view
// format is named here.
DXGI_FORMAT depthViewFormat(RenderFormat format) {
    // The view format is given here because D32_FLOAT_S8_UINT depth-stencil resources are
    // typeless; every other format goes through `toDXGI` unchanged.
    if (format == RenderFormat::D32_FLOAT_S8_UINT) return DXGI_FORMAT_D32_FLOAT_S8X24_UINT;
    return static_cast<DXGI_FORMAT>(toDXGI(format));
}

}  // namespace

D3D12_COMPUTE_PIPELINE_STATE_DESC d3d12ComputePipelineDesc(const RenderComputePipelineDesc& desc) {
    D3D12_COMPUTE_PIPELINE_STATE_DESC result{};
    result.pRootSignature = rootSignatureOf(desc.pipelineLayout);
    result.CS = bytecodeOf(desc.computeShader);
    result.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    return result;
}

RenderPrimitiveTopology keptTopology(RenderPrimitiveTopology topology) {
    const auto value = static_cast<std::uint32_t>(topology);
    // Values 1 to 5 are kept, and any other becomes UNKNOWN.
    return value >= 1 && value <= 5 ? topology : RenderPrimitiveTopology::UNKNOWN;
}

bool buildGraphicsPipelineDesc(const RenderGraphicsPipelineDesc& desc, D3D12GraphicsPipelineBuild* build) {
    const auto cullMode = static_cast<std::uint32_t>(desc.cullMode);
    // Values 1 to 3 are cast directly to D3D12_CULL_MODE below (NONE, FRONT, BACK). Any other
    // value stops the build before anything is written.
    if (cullMode < 1 || cullMode > 3) return false;
    // Callers give at most eight targets; more would overrun the formats and blends.
    const std::uint32_t targetCount = std::min(desc.renderTargetCount, RenderMaxRenderTargets);

    D3D12_GRAPHICS_PIPELINE_STATE_DESC& out = build->desc;
    // The description is reset first, so every field not set below, such as unused render target
    // slots and the strip cut of list topologies, is zero.
    out = {};
    out.pRootSignature = rootSignatureOf(desc.pipelineLayout);
    out.VS = bytecodeOf(desc.vertexShader);
    out.GS = bytecodeOf(desc.geometryShader);
    out.PS = bytecodeOf(desc.pixelShader);
    // Every sample is written; the sample quality below is always 0.
    out.SampleMask = 0xFFFFFFFFu;
    out.SampleDesc = {desc.multisampling.sampleCount, 0};
    setTopology(desc.primitiveTopology, &out);

    D3D12_RASTERIZER_DESC& raster = out.RasterizerState;
    raster.FillMode = D3D12_FILL_MODE_SOLID;
    raster.CullMode = static_cast<D3D12_CULL_MODE>(cullMode);
    raster.FrontCounterClockwise = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE;
    raster.DepthBias = desc.depthBias;
    raster.DepthBiasClamp = desc.depthBiasClamp;
    raster.SlopeScaledDepthBias = desc.slopeScaledDepthBias;
    raster.DepthClipEnable = desc.depthClipEnabled;

    D3D12_DEPTH_STENCIL_DESC& depth = out.DepthStencilState;
    depth.DepthEnable = desc.depthEnabled;
    depth.DepthWriteMask = desc.depthWriteEnabled ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    const auto depthFunction = static_cast<std::uint32_t>(desc.depthFunction);
    // This is the same rule as `keptFrom2To8`: depth comparisons outside 2 to 8 become 1.
    depth.DepthFunc = static_cast<D3D12_COMPARISON_FUNC>(depthFunction >= 2 && depthFunction <= 8 ? depthFunction : 1);
    depth.StencilEnable = desc.stencilEnabled;
    // Only the low eight bits of each mask are kept, so 0x1FF becomes 0xFF.
    depth.StencilReadMask = static_cast<UINT8>(desc.stencilReadMask & 0xFF);
    depth.StencilWriteMask = static_cast<UINT8>(desc.stencilWriteMask & 0xFF);
    depth.FrontFace = d3d12StencilFace(desc.stencilFrontFace);
    depth.BackFace = d3d12StencilFace(desc.stencilBackFace);

    // Without independent blending Direct3D 12 applies the first target's state to all.
    D3D12_BLEND_DESC& blend = out.BlendState;
    blend.AlphaToCoverageEnable = desc.alphaToCoverageEnabled;
    blend.IndependentBlendEnable = FALSE;
    // Blend states and formats are filled only for the first `targetCount` entries; the rest stay
    // zeroed.
    for (std::uint32_t i = 0; i < targetCount; i++) {
        const RenderBlendDesc& source = desc.renderTargetBlend[i];
        D3D12_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[i];
        target.BlendEnable = source.blendEnabled;
        // The logic operation and its enable come from the pipeline description, so every target
        // gets the same logic operation.
        target.LogicOpEnable = desc.logicOpEnabled;
        target.SrcBlend = d3d12Blend(source.srcBlend);
        target.DestBlend = d3d12Blend(source.dstBlend);
        target.BlendOp = d3d12BlendOp(source.blendOp);
        target.SrcBlendAlpha = d3d12Blend(source.srcBlendAlpha);
        target.DestBlendAlpha = d3d12Blend(source.dstBlendAlpha);
        target.BlendOpAlpha = d3d12BlendOp(source.blendOpAlpha);
        target.LogicOp = d3d12LogicOp(desc.logicOp);
        target.RenderTargetWriteMask = source.renderTargetWriteMask;
        out.RTVFormats[i] = static_cast<DXGI_FORMAT>(toDXGI(desc.renderTargetFormat[i]));
    }
    out.NumRenderTargets = targetCount;
    out.DSVFormat = depthViewFormat(desc.depthTargetFormat);

    // An element reads its slot's classification; one whose slot is not described is per vertex.
    build->inputElements.clear();
    // Each element looks for the first slot whose index matches its own. The search is linear, so
    // the cost is elements times slots.
    for (std::uint32_t i = 0; i < desc.inputElementsCount; i++) {
        const RenderInputElement& element = desc.inputElements[i];
        bool perInstance = false;
        for (std::uint32_t s = 0; s < desc.inputSlotsCount; s++) {
            if (desc.inputSlots[s].index == element.slotIndex) {
                perInstance = desc.inputSlots[s].classification == RenderInputSlotClassification::PER_INSTANCE_DATA;
                break;
            }
        }
        D3D12_INPUT_ELEMENT_DESC record{};
        record.SemanticName = element.semanticName;
        record.SemanticIndex = element.semanticIndex;
        record.Format = static_cast<DXGI_FORMAT>(toDXGI(element.format));
        record.InputSlot = element.slotIndex;
        record.AlignedByteOffset = element.alignedByteOffset;
        record.InputSlotClass =
            perInstance ? D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA : D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
        // Per-instance data always advances once per instance.
        record.InstanceDataStepRate = perInstance ? 1 : 0;
        build->inputElements.push_back(record);
    }
    // The layout points into `build->inputElements`, so that vector must not grow or move until
    // the state has been created.
    out.InputLayout = {build->inputElements.empty() ? nullptr : build->inputElements.data(),
                       static_cast<UINT>(build->inputElements.size())};
    return true;
}

D3D12ComputePipeline::D3D12ComputePipeline(D3D12Device* device, const RenderComputePipelineDesc& desc)
    : D3D12Pipeline(device, D3D12PipelineKind::COMPUTE) {
    const D3D12_COMPUTE_PIPELINE_STATE_DESC stateDesc = d3d12ComputePipelineDesc(desc);
    // A failed creation is not reported: the pipeline is left without a state.
    device->device()->CreateComputePipelineState(&stateDesc, IID_ID3D12PipelineState,
                                                 reinterpret_cast<void**>(&pipelineState_));
}

D3D12ComputePipeline::~D3D12ComputePipeline() {
    if (pipelineState_ != nullptr) pipelineState_->Release();
}

void D3D12ComputePipeline::setName(const std::string& name) {
    if (pipelineState_ != nullptr) pipelineState_->SetName(wideName(name).c_str());
}

D3D12GraphicsPipeline::D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc)
    : D3D12Pipeline(device, D3D12PipelineKind::GRAPHICS),
      inputSlots_(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount),
      topology_(keptTopology(desc.primitiveTopology)),
      stencilReference_(desc.stencilReference) {
    D3D12GraphicsPipelineBuild build;
    // An invalid cull mode leaves `pipelineState_` null without calling the device, though the
    // slots, topology and stencil reference are still kept.
    if (!buildGraphicsPipelineDesc(desc, &build)) return;
    // As with compute pipelines, a failed creation shows only as a null `pipelineState()`.
    device->device()->CreateGraphicsPipelineState(&build.desc, IID_ID3D12PipelineState,
                                                  reinterpret_cast<void**>(&pipelineState_));
}

D3D12GraphicsPipeline::~D3D12GraphicsPipeline() {
    if (pipelineState_ != nullptr) pipelineState_->Release();
}

void D3D12GraphicsPipeline::setName(const std::string& name) {
    if (pipelineState_ != nullptr) pipelineState_->SetName(wideName(name).c_str());
}

}  // namespace tessel
