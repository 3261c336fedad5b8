#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;

enum class D3D12PipelineKind : std::uint32_t { UNKNOWN, COMPUTE, GRAPHICS, RAYTRACING };

// The owning device and the kind, which the command lists read to choose how to bind.
class D3D12Pipeline : public RenderPipeline {
public:
    D3D12Pipeline(D3D12Device* device, D3D12PipelineKind kind) : device_(device), kind_(kind) {}

    RenderPipelineProgram getProgram(const std::string&) const override { return {0}; }

    D3D12Device* device() const { return device_; }
    D3D12PipelineKind kind() const { return kind_; }

protected:
    D3D12Device* device_;
    D3D12PipelineKind kind_;
};

// The compute pipeline state's description: the layout's root signature and the shader's bytes.
D3D12_COMPUTE_PIPELINE_STATE_DESC d3d12ComputePipelineDesc(const RenderComputePipelineDesc& desc);

// A graphics description translated for CreateGraphicsPipelineState. The input layout points
// into `inputElements`, so the record must stay where it was filled while the state is made.
struct D3D12GraphicsPipelineBuild {
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    std::vector<D3D12_INPUT_ELEMENT_DESC> inputElements;
};

// False, with nothing to create, when the cull mode is none of NONE, FRONT and BACK: Direct3D 12
// has no state for other values.
bool buildGraphicsPipelineDesc(const RenderGraphicsPipelineDesc& desc, D3D12GraphicsPipelineBuild* build);

// The topology the command list sets for draws: Direct3D 12 has no triangle fan, so it and
// values outside the list give 0.
RenderPrimitiveTopology keptTopology(RenderPrimitiveTopology topology);

class D3D12ComputePipeline final : public D3D12Pipeline {
public:
    D3D12ComputePipeline(D3D12Device* device, const RenderComputePipelineDesc& desc);
    ~D3D12ComputePipeline() override;

    void setName(const std::string& name) override;
    ID3D12PipelineState* pipelineState() const { return pipelineState_; }

private:
    ID3D12PipelineState* pipelineState_ = nullptr;
};

class D3D12GraphicsPipeline final : public D3D12Pipeline {
public:
    D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc);
    ~D3D12GraphicsPipeline() override;

    void setName(const std::string& name) override;
    ID3D12PipelineState* pipelineState() const { return pipelineState_; }
    const std::vector<RenderInputSlot>& inputSlots() const { return inputSlots_; }
    RenderPrimitiveTopology topology() const { return topology_; }
    std::uint32_t stencilReference() const { return stencilReference_; }

private:
    ID3D12PipelineState* pipelineState_ = nullptr;
    std::vector<RenderInputSlot> inputSlots_;
    RenderPrimitiveTopology topology_ = RenderPrimitiveTopology::UNKNOWN;
    std::uint32_t stencilReference_ = 0;
};

}  // namespace tessel
