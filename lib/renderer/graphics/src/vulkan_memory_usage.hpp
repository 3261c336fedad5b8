#pragma once

#include "memory/gpu_memory_allocator.hpp"
#include "tessel/render_resource_types.hpp"

namespace tessel {

// The memory properties a heap type asks for. Memory the CPU reaches is always coherent:
// nothing here flushes or invalidates mapped ranges.
GpuMemoryUsage memoryUsageOf(RenderHeapType heapType);

}  // namespace tessel
