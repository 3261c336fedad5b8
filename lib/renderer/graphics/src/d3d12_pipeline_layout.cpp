/*
 * Turns a pipeline layout description into a Direct3D 12 root signature and creates it on the
 * device. buildRootSignature fills a D3D12RootSignatureBuild in a fixed order of root parameters:
 * one root-constant parameter per push-constant range, then for each descriptor set a resource
 * table and a sampler table, then one parameter per root descriptor. Immutable samplers become
 * static samplers instead of table ranges. The layout constructor runs that builder into a
 * thread-local build, copies out the root indices it keeps, serialises the parameters and creates
 * the root signature. The descriptor tables hold pointers into the build's range vectors, so those
 * vectors must not reallocate between filling and serialising.
 */
#include "d3d12_pipeline_layout.hpp"

#include <climits>
#include <cstdio>
#include <string>

#include "d3d12_check.hpp"
#include "d3d12_device.hpp"
#include "d3d12_sampler.hpp"

namespace tessel {

namespace {

// Range kinds with no case here fall through to SRV.
D3D12_DESCRIPTOR_RANGE_TYPE rangeTypeOf(RenderDescriptorRangeType type) {
    switch (type) {
        case RenderDescriptorRangeType::CONSTANT_BUFFER:
            return D3D12_DESCRIPTOR_RANGE_TYPE_CBV;
        case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
        case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
        case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
            return D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
        case RenderDescriptorRangeType::SAMPLER:
            return D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER;
        default:
            return D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
    }
}

// Static samplers take only these three fixed colors; any other border color becomes transparent
// black.
D3D12_STATIC_BORDER_COLOR staticBorderOf(RenderBorderColor color) {
    switch (color) {
        case RenderBorderColor::OPAQUE_BLACK:
            return D3D12_STATIC_BORDER_COLOR_OPAQUE_BLACK;
        case RenderBorderColor::OPAQUE_WHITE:
            return D3D12_STATIC_BORDER_COLOR_OPAQUE_WHITE;
        default:
            return D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
    }
}

// Stages with no case here get ALL.
D3D12_SHADER_VISIBILITY visibilityOf(RenderShaderVisibility visibility) {
    switch (visibility) {
        case RenderShaderVisibility::VERTEX:
            return D3D12_SHADER_VISIBILITY_VERTEX;
        case RenderShaderVisibility::GEOMETRY:
            return D3D12_SHADER_VISIBILITY_GEOMETRY;
        case RenderShaderVisibility::PIXEL:
            return D3D12_SHADER_VISIBILITY_PIXEL;
        default:
            return D3D12_SHADER_VISIBILITY_ALL;
    }
}

// The range pointer is stored, not copied, so the array it points into must stay in place until
// the root signature is serialised.
D3D12_ROOT_PARAMETER tableOf(const D3D12_DESCRIPTOR_RANGE* ranges, std::uint32_t count) {
    D3D12_ROOT_PARAMETER parameter{};
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.DescriptorTable = {count, ranges};
    parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    return parameter;
}

}  // namespace

// Resetting to {} matters when the build is reused, as the constructor's thread-local one is;
// leftover ranges would otherwise shift every offset and index.
void buildRootSignature(const RenderPipelineLayoutDesc& desc, D3D12RootSignatureBuild* build) {
    *build = {};
    for (std::uint32_t i = 0; i < desc.pushConstantRangesCount; ++i) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
        // The register is the range's binding and the space is its set; the byte size is rounded
        // up to whole 32-bit values, e.g. 10 bytes gives (10 + 3) / 4 = 3 constants.
        parameter.Constants = {range.binding, range.set, (range.size + 3) / 4};
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        build->parameters.push_back(parameter);
    }

    // The tables point into the range arrays, so these never grow once filling starts.
    std::size_t resourceTotal = 0;
    std::size_t samplerTotal = 0;
    // Counts the ranges the second pass will push, with the same skip for immutable samplers, so
    // the reserves below match exactly.
    for (std::uint32_t s = 0; s < desc.descriptorSetDescsCount; ++s) {
        const RenderDescriptorSetDesc& set = desc.descriptorSetDescs[s];
        for (std::uint32_t r = 0; r < set.descriptorRangesCount; ++r) {
            const RenderDescriptorRange& range = set.descriptorRanges[r];
            if (range.immutableSampler != nullptr) continue;
            (range.type == RenderDescriptorRangeType::SAMPLER ? samplerTotal : resourceTotal) += 1;
        }
    }
    // With capacity reserved for every range, push_back below never reallocates, so pointers
    // already stored in earlier tables remain valid.
    build->resourceRanges.reserve(resourceTotal);
    build->samplerRanges.reserve(samplerTotal);

    for (std::uint32_t s = 0; s < desc.descriptorSetDescsCount; ++s) {
        const RenderDescriptorSetDesc& set = desc.descriptorSetDescs[s];
        // Each set's table covers only the ranges it added, starting at these positions in the
        // shared vectors.
        const std::size_t firstResource = build->resourceRanges.size();
        const std::size_t firstSampler = build->samplerRanges.size();
        // Offsets restart at zero per set because each set gets its own tables; resource and
        // sampler ranges are counted separately.
        UINT resourceOffset = 0;
        UINT samplerOffset = 0;
        for (std::uint32_t r = 0; r < set.descriptorRangesCount; ++r) {
            const RenderDescriptorRange& range = set.descriptorRanges[r];
            // An immutable sampler becomes a static sampler in register space s, built from the
            // first sampler of the array only, and takes no slot in any table.
            if (range.immutableSampler != nullptr) {
                const auto* sampler = static_cast<const D3D12Sampler*>(range.immutableSampler[0]);
                const D3D12_SAMPLER_DESC& samplerDesc = sampler->samplerDesc();
                D3D12_STATIC_SAMPLER_DESC fixed{};
                fixed.Filter = samplerDesc.Filter;
                fixed.AddressU = samplerDesc.AddressU;
                fixed.AddressV = samplerDesc.AddressV;
                fixed.AddressW = samplerDesc.AddressW;
                fixed.MipLODBias = samplerDesc.MipLODBias;
                fixed.MaxAnisotropy = samplerDesc.MaxAnisotropy;
                fixed.ComparisonFunc = samplerDesc.ComparisonFunc;
                fixed.BorderColor = staticBorderOf(sampler->borderColor());
                fixed.MinLOD = samplerDesc.MinLOD;
                fixed.MaxLOD = samplerDesc.MaxLOD;
                fixed.ShaderRegister = range.binding;
                fixed.RegisterSpace = s;
                fixed.ShaderVisibility = visibilityOf(sampler->shaderVisibility());
                build->staticSamplers.push_back(fixed);
                continue;
            }
            // Only the last range of a set flagged boundless gets UINT_MAX descriptors, the
            // unbounded size in Direct3D 12.
            const bool unbounded = set.lastRangeIsBoundless && r + 1 == set.descriptorRangesCount;
            const bool isSampler = range.type == RenderDescriptorRangeType::SAMPLER;
            UINT& offset = isSampler ? samplerOffset : resourceOffset;
            D3D12_DESCRIPTOR_RANGE made{};
            made.RangeType = rangeTypeOf(range.type);
            made.NumDescriptors = unbounded ? UINT_MAX : range.count;
            made.BaseShaderRegister = range.binding;
            made.RegisterSpace = s;
            // E.g. resource ranges of counts 2 and 3 in one set get offsets 0 and 2; a sampler
            // range between them starts its own count at 0.
            made.OffsetInDescriptorsFromTableStart = offset;
            offset += range.count;
            (isSampler ? build->samplerRanges : build->resourceRanges).push_back(made);
        }
        // The index is recorded even when the set has no resource ranges and no table is pushed;
        // it then equals the index of whatever parameter comes next.
        build->setTableRootIndices.push_back(static_cast<std::uint32_t>(build->parameters.size()));
        if (build->resourceRanges.size() > firstResource) {
            build->parameters.push_back(
                tableOf(build->resourceRanges.data() + firstResource,
                        static_cast<std::uint32_t>(build->resourceRanges.size() - firstResource)));
        }
        // One entry per set here too, whether or not a sampler table follows.
        build->setSamplerTableRootIndices.push_back(static_cast<std::uint32_t>(build->parameters.size()));
        if (build->samplerRanges.size() > firstSampler) {
            build->parameters.push_back(
                tableOf(build->samplerRanges.data() + firstSampler,
                        static_cast<std::uint32_t>(build->samplerRanges.size() - firstSampler)));
        }
    }

    for (std::uint32_t i = 0; i < desc.rootDescriptorDescsCount; ++i) {
        const RenderRootDescriptorDesc& root = desc.rootDescriptorDescs[i];
        D3D12_ROOT_PARAMETER parameter{};
        // Any type other than constant buffer or shader resource maps to a UAV root descriptor.
        parameter.ParameterType = root.type == RenderRootDescriptorType::CONSTANT_BUFFER ? D3D12_ROOT_PARAMETER_TYPE_CBV
                                  : root.type == RenderRootDescriptorType::SHADER_RESOURCE
                                      ? D3D12_ROOT_PARAMETER_TYPE_SRV
                                      : D3D12_ROOT_PARAMETER_TYPE_UAV;
        parameter.Descriptor = {root.shaderRegister, root.registerSpace};
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        // The index is taken before the push, so it is this parameter's own root index.
        build->rootDescriptors.emplace_back(static_cast<std::uint32_t>(build->parameters.size()), root.type);
        build->parameters.push_back(parameter);
    }

    UINT flags = D3D12_ROOT_SIGNATURE_FLAG_NONE;
    // A local root signature is the kind bound through shader records in ray tracing rather than
    // on the command list.
    if (desc.isLocal) flags |= D3D12_ROOT_SIGNATURE_FLAG_LOCAL_ROOT_SIGNATURE;
    if (desc.allowInputLayout) flags |= D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    build->flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(flags);
}

D3D12PipelineLayout::D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc) {
    // thread_local keeps the build's vector capacity across layouts made on one thread; the next
    // call overwrites the build, so everything needed later is copied out below.
    thread_local D3D12RootSignatureBuild build;
    buildRootSignature(desc, &build);
    // The description's arrays are not held after construction, so the ranges are copied.
    pushConstantRanges_.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
    setTableRootIndices_ = build.setTableRootIndices;
    setSamplerTableRootIndices_ = build.setSamplerTableRootIndices;
    rootDescriptors_ = build.rootDescriptors;
    rootCount_ = static_cast<std::uint32_t>(build.parameters.size());
    flags_ = build.flags;

    D3D12_ROOT_SIGNATURE_DESC rootDesc{};
    rootDesc.NumParameters = rootCount_;
    rootDesc.pParameters = build.parameters.data();
    rootDesc.NumStaticSamplers = static_cast<UINT>(build.staticSamplers.size());
    rootDesc.pStaticSamplers = build.staticSamplers.data();
    rootDesc.Flags = build.flags;
    ID3DBlob* blob = nullptr;
    ID3DBlob* errors = nullptr;
    // Serialised as root signature version 1. On failure the error blob's text is printed, copied
    // by its size rather than read up to a terminator, and the layout keeps a null root signature.
    if (FAILED(D3D12SerializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors))) {
        const std::string text = errors != nullptr ? std::string(static_cast<const char*>(errors->GetBufferPointer()),
                                                                 errors->GetBufferSize())
                                                   : std::string();
        std::fprintf(stderr, "%s\n", text.c_str());
        releaseCom(errors);
        releaseCom(blob);
        return;
    }
    releaseCom(errors);
    // Creation reads the serialised bytes from the blob, which is released straight after,
    // whatever the result.
    const HRESULT result =
        device->device()->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                              IID_ID3D12RootSignature, reinterpret_cast<void**>(&rootSignature_));
    releaseCom(blob);
    // A failed creation leaves rootSignature_ null.
    if (FAILED(result)) {
        reportD3D12Failure("CreateRootSignature", result);
        rootSignature_ = nullptr;
    }
}

D3D12PipelineLayout::~D3D12PipelineLayout() { releaseCom(rootSignature_); }

}  // namespace tessel
