#pragma once
// Hand-built workloads for the debugger's tests: pairs, projections and calls appended in
// drawing order, keeping the counts that the debugger reads in step with the lists.

#include <cstdint>

#include "lumora/frame/workload.hpp"

namespace lumora_test {

// Appends a pair and returns its index; the workload starts with none in use.
std::uint32_t addPair(Lumora::Workload& workload);
// Appends a projection of the type to the pair.
Lumora::Projection& addProjection(Lumora::Workload& workload, std::uint32_t pair, std::uint32_t type);
// Appends a call to the last projection of the pair and counts it in the workload's total.
Lumora::DrawCall& addCall(Lumora::Workload& workload, std::uint32_t pair);

// A screen-space vertex of the workload and the face indices of one triangle over three of
// them; returns the first face index.
std::uint32_t addScreenTriangle(Lumora::Workload& workload, const float (&xyz)[3][3]);
// Three raw-triangle vertices; returns the first.
std::uint32_t addRawTriangle(Lumora::Workload& workload, const float (&xyz)[3][3]);

}  // namespace lumora_test
