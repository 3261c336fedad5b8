#pragma once
// The parts of ray tracing both back ends share: shader-binding-table layout and records,
// top-level instance records and the regions a ray dispatch addresses.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "tessel/render_raytracing_types.hpp"

namespace tessel {

// Record stride of a Vulkan table: the handle size aligned to the handle alignment, then to
// the base alignment (alignments are powers of two, or 0 for none).
std::uint32_t vulkanShaderRecordStride(std::uint32_t handleSize, std::uint32_t handleAlignment,
                                       std::uint32_t baseAlignment);
// Record stride of a Direct3D 12 table: a 32-byte identifier and 8 bytes of local root
// arguments per root parameter, aligned to 64.
std::uint32_t d3d12ShaderRecordStride(std::uint32_t rootCount);

// Lays out the four regions in order (an empty one all zero) and sizes the zero-filled table
// to the total aligned to 256.
void layoutShaderBindingTable(const RenderShaderBindingGroups& groups, std::uint32_t stride,
                              RenderShaderBindingTableInfo* info);

// Writes each record: the program's identifier of `identifierSize` bytes, then the root
// arguments (8 bytes each; none on Vulkan), the same in every record.
void writeShaderBindingRecords(const RenderShaderBindingGroups& groups,
                               const std::function<const void*(std::uint32_t program)>& identifier,
                               std::uint32_t identifierSize, const std::vector<std::uint64_t>& rootArguments,
                               RenderShaderBindingTableInfo* info);

// The 64-byte instance record of both APIs.
inline constexpr std::uint32_t RaytracingInstanceRecordSize = 64;
void writeInstanceRecord(const RenderTopLevelASInstance& instance, std::uint64_t bottomLevelAddress,
                         std::uint8_t* record);

// Triangles of a mesh: by its indices with an index buffer, else by its vertices.
std::uint32_t meshPrimitiveCount(const RenderBottomLevelASMesh& mesh);

// Sizes of acceleration structures and their scratch are raised to multiples of 256.
constexpr std::uint64_t alignTo256(std::uint64_t size) { return (size + 255) / 256 * 256; }

// One region of a dispatch: its start address (0 when empty), stride and size.
struct RaytracingRegion {
    std::uint64_t start = 0;
    std::uint64_t stride = 0;
    std::uint64_t size = 0;
};
// The four regions of a table at `tableAddress`, in the order ray generation, miss, hit
// group, callable. Vulkan gives the ray-generation region the size of one record.
std::array<RaytracingRegion, 4> traceRaysRegions(std::uint64_t tableAddress, const RenderShaderBindingGroupsInfo& info,
                                                 bool vulkan);

}  // namespace tessel
