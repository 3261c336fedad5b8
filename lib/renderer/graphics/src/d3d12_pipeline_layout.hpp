/*
 * Declares the intermediate root-signature build and its builder, and the Direct3D 12 pipeline
 * layout. The layout owns the created root signature and keeps the root indices that binding code
 * needs for each set's tables and each root descriptor. The file also holds a shader object that
 * keeps its own copy of the code.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d12_headers.hpp"
#include "tessel/render_interface.hpp"

namespace tessel {

class D3D12Device;

// A layout's root signature as built before serialising: root constants for the push-constant
// ranges, then per set its resource table and its sampler table, then the root descriptors.
// The tables point into `resourceRanges` and `samplerRanges`, which are sized once.
struct D3D12RootSignatureBuild {
    std::vector<D3D12_ROOT_PARAMETER> parameters;
    std::vector<D3D12_DESCRIPTOR_RANGE> resourceRanges;
    std::vector<D3D12_DESCRIPTOR_RANGE> samplerRanges;
    std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;
    // One entry per descriptor set: the root index of its resource table, or of the next parameter
    // when the set has none.
    std::vector<std::uint32_t> setTableRootIndices;
    std::vector<std::uint32_t> setSamplerTableRootIndices;
    // Root parameter index and type of each root descriptor, in description order.
    std::vector<std::pair<std::uint32_t, RenderRootDescriptorType>> rootDescriptors;
    D3D12_ROOT_SIGNATURE_FLAGS flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
};

void buildRootSignature(const RenderPipelineLayoutDesc& desc, D3D12RootSignatureBuild* build);

class D3D12PipelineLayout final : public RenderPipelineLayout {
public:
    D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc);
    ~D3D12PipelineLayout() override;

    ID3D12RootSignature* rootSignature() const { return rootSignature_; }
    const std::vector<RenderPushConstantRange>& pushConstantRanges() const { return pushConstantRanges_; }
    const std::vector<std::uint32_t>& setTableRootIndices() const { return setTableRootIndices_; }
    const std::vector<std::uint32_t>& setSamplerTableRootIndices() const { return setSamplerTableRootIndices_; }
    const std::vector<std::pair<std::uint32_t, RenderRootDescriptorType>>& rootDescriptors() const {
        return rootDescriptors_;
    }
    std::uint32_t rootCount() const { return rootCount_; }
    D3D12_ROOT_SIGNATURE_FLAGS flags() const { return flags_; }

private:
    // Stays null when serialising or creating the root signature fails.
    ID3D12RootSignature* rootSignature_ = nullptr;
    std::vector<RenderPushConstantRange> pushConstantRanges_;
    std::vector<std::uint32_t> setTableRootIndices_;
    std::vector<std::uint32_t> setSamplerTableRootIndices_;
    std::vector<std::pair<std::uint32_t, RenderRootDescriptorType>> rootDescriptors_;
    // Total number of root parameters: constants, tables and root descriptors together.
    std::uint32_t rootCount_ = 0;
    D3D12_ROOT_SIGNATURE_FLAGS flags_ = D3D12_ROOT_SIGNATURE_FLAG_NONE;
};

// Shader code and its entry point; pipelines read the bytes when they are made.
class D3D12Shader final : public RenderShader {
public:
    // Copies the bytes, so the caller's buffer may be freed afterwards; a null entry point name is
    // kept as an empty string.
    D3D12Shader(const void* data, std::uint64_t size, const char* entryPointName, RenderShaderFormat format)
        : bytecode_(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size),
          entryPointName_(entryPointName != nullptr ? entryPointName : ""),
          format_(format) {}

    const std::vector<std::uint8_t>& bytecode() const { return bytecode_; }
    const std::string& entryPointName() const { return entryPointName_; }
    RenderShaderFormat format() const { return format_; }

private:
    std::vector<std::uint8_t> bytecode_;
    std::string entryPointName_;
    RenderShaderFormat format_;
};

}  // namespace tessel
