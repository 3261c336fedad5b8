#pragma once
// Descriptions of ray-tracing pipelines, acceleration structures and shader binding tables.

#include <cstdint>
#include <vector>

#include "tessel/render_format.hpp"
#include "tessel/render_pipeline_types.hpp"

namespace tessel {

class RenderBuffer;
class RenderShader;

enum class RenderRaytracingShaderType : std::uint32_t {
    UNKNOWN,
    RAYGEN,
    MISS,
    CLOSEST_HIT,
    ANY_HIT,
    INTERSECTION,
    CALLABLE,
};
enum class RenderAccelerationStructureType : std::uint32_t { UNKNOWN, TOP_LEVEL, BOTTOM_LEVEL };

// A symbol is found by its export name when it has one, else by its import name.
struct RenderRaytracingPipelineLibrarySymbol {
    const char* importName = nullptr;
    RenderRaytracingShaderType shaderType = RenderRaytracingShaderType::UNKNOWN;
    const char* exportName = nullptr;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

struct RenderRaytracingPipelineLibrary {
    const RenderShader* shader = nullptr;
    const RenderRaytracingPipelineLibrarySymbol* symbols = nullptr;
    std::uint32_t symbolsCount = 0;
};

struct RenderRaytracingPipelineHitGroup {
    const char* hitGroupName = nullptr;
    const char* closestHitName = nullptr;
    const char* anyHitName = nullptr;
    const char* intersectionName = nullptr;
};

struct RenderRaytracingPipelineDesc {
    const RenderRaytracingPipelineLibrary* libraries = nullptr;
    std::uint32_t librariesCount = 0;
    const RenderRaytracingPipelineHitGroup* hitGroups = nullptr;
    std::uint32_t hitGroupsCount = 0;
    const RenderPipelineLayout* pipelineLayout = nullptr;
    std::uint32_t maxPayloadSize = 0;
    std::uint32_t maxAttributeSize = 0;  // Direct3D 12 only
    std::uint32_t maxRecursionDepth = 0;
    bool stateUpdateEnabled = false;  // Direct3D 12 only: the pipeline may be extended later
};

struct RenderBottomLevelASMesh {
    const RenderBuffer* indexBuffer = nullptr;
    std::uint64_t indexBufferOffset = 0;
    const RenderBuffer* vertexBuffer = nullptr;
    std::uint64_t vertexBufferOffset = 0;
    RenderFormat indexFormat = RenderFormat::UNKNOWN;
    RenderFormat vertexFormat = RenderFormat::UNKNOWN;
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t vertexStride = 0;
    bool isOpaque = false;
};

struct RenderTopLevelASInstance {
    const RenderBuffer* bottomLevelAS = nullptr;
    std::uint64_t bottomLevelASOffset = 0;
    std::uint32_t instanceID = 0;                           // low 24 bits used
    std::uint32_t instanceMask = 0;                         // low 8 bits used
    std::uint32_t instanceContributionToHitGroupIndex = 0;  // low 24 bits used
    std::uint32_t flags = 0;                                // low 8 bits used
    float transform[3][4] = {};                             // row-major
};

// An acceleration structure placed in `buffer` at `offset`; the buffer must outlive it.
struct RenderAccelerationStructureDesc {
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
    const RenderBuffer* buffer = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// What a bottom-level build needs, filled by the device. Sizes are multiples of 256.
struct RenderBottomLevelASBuildInfo {
    std::uint32_t meshCount = 0;
    std::uint32_t primitiveCount = 0;  // Vulkan only
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    std::uint64_t scratchSize = 0;
    std::uint64_t accelerationStructureSize = 0;
    // The back end's geometry records for the build command, one per mesh; callers do not
    // read them.
    std::vector<std::uint8_t> buildData;
};

// What a top-level build needs: the API's instance records, which the caller uploads into
// the instances buffer it passes to the build. Sizes are multiples of 256.
struct RenderTopLevelASBuildInfo {
    std::vector<std::uint8_t> instancesBufferData;
    std::uint32_t instanceCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    std::uint64_t scratchSize = 0;
    std::uint64_t accelerationStructureSize = 0;
};

// Four lists of program indices: ray generation, miss, hit group, callable.
struct RenderShaderBindingGroups {
    const RenderPipelineProgram* rayGen = nullptr;
    std::uint32_t rayGenCount = 0;
    const RenderPipelineProgram* miss = nullptr;
    std::uint32_t missCount = 0;
    const RenderPipelineProgram* hitGroup = nullptr;
    std::uint32_t hitGroupCount = 0;
    const RenderPipelineProgram* callable = nullptr;
    std::uint32_t callableCount = 0;
};

struct RenderShaderBindingGroupInfo {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t stride = 0;
    std::uint32_t startIndex = 0;  // left 0 by the table's layout
};

// The four regions of a table, as a ray dispatch addresses them.
struct RenderShaderBindingGroupsInfo {
    RenderShaderBindingGroupInfo rayGen;
    RenderShaderBindingGroupInfo miss;
    RenderShaderBindingGroupInfo hitGroup;
    RenderShaderBindingGroupInfo callable;
};

// A table's bytes, which the caller uploads, and its regions.
struct RenderShaderBindingTableInfo : RenderShaderBindingGroupsInfo {
    std::vector<std::uint8_t> tableBufferData;
};

}  // namespace tessel
