/*
 * Builds small workloads for the debugger tests by appending to the workload's lists while keeping
 * each count in step with its list. A test calls addPair first, then addProjection on that pair,
 * and only then addCall, because addCall always appends to the pair's last projection. The two
 * triangle helpers add vertices to the shared draw data and do not depend on any pair.
 */
#include "debugger_workload.hpp"

namespace lumora_test {

std::uint32_t addPair(Lumora::Workload& workload) {
    // The count, not the vector's size, marks the next slot, so entries past the count are reused
    // rather than appended after.
    const std::uint32_t index = workload.framebufferPairCount;
    if (workload.framebufferPairs.size() <= index) workload.framebufferPairs.resize(index + 1);
    // A reused slot is reset so it doesn't keep projections or counts from an earlier use.
    workload.framebufferPairs[index] = Lumora::FramebufferPair{};
    workload.framebufferPairCount = index + 1;
    return index;
}

Lumora::Projection& addProjection(Lumora::Workload& workload, std::uint32_t pair, std::uint32_t type) {
    Lumora::FramebufferPair& p = workload.framebufferPairs[pair];
    // The list is sized to exactly the count plus one, so any entries past the counted projections
    // are dropped.
    p.projections.resize(p.projectionCount + 1);
    Lumora::Projection& projection = p.projections[p.projectionCount++];
    projection.type = type;
    return projection;
}

Lumora::DrawCall& addCall(Lumora::Workload& workload, std::uint32_t pair) {
    Lumora::FramebufferPair& p = workload.framebufferPairs[pair];
    // Needs at least one projection on the pair, so addProjection must have run on it first.
    Lumora::Projection& projection = p.projections[p.projectionCount - 1];
    projection.drawCalls.resize(projection.drawCallCount + 1);
    // Three counts rise together: the pair's and the workload's here, and the projection's in the
    // return line.
    p.drawCallCount += 1;
    workload.drawCallCount += 1;
    return projection.drawCalls[projection.drawCallCount++];
}

std::uint32_t addScreenTriangle(Lumora::Workload& workload, const float (&xyz)[3][3]) {
    Lumora::DrawData& data = workload.drawData;
    const auto first = static_cast<std::uint32_t>(data.faceIndices.size());
    for (const auto& v : xyz) {
        // Each vertex gets its own new screen position and a face index that points at it. With 5
        // positions already stored, the indices are 5, 6 and 7.
        data.faceIndices.push_back(static_cast<std::uint32_t>(data.posScreen.size()));
        data.posScreen.push_back({v[0], v[1], v[2], 1.0f});
    }
    return first;
}

std::uint32_t addRawTriangle(Lumora::Workload& workload, const float (&xyz)[3][3]) {
    Lumora::DrawData& data = workload.drawData;
    // Four floats make one vertex, so this is a vertex index. With 8 floats stored, the first new
    // vertex is 2.
    const auto first = static_cast<std::uint32_t>(data.triPosFloats.size() / 4);
    for (const auto& v : xyz) data.triPosFloats.insert(data.triPosFloats.end(), {v[0], v[1], v[2], 1.0f});
    return first;
}

}  // namespace lumora_test
