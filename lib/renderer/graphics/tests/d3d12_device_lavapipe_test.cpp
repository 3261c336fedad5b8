/*
 * Runs on the fixture's lavapipe device and checks several things: the Direct3D 12 interface
 * reports exactly one llvmpipe adapter, the device's description matches it, tearing is off, and
 * the four descriptor heaps, timestamp frequency and sample counts come out as expected.
 */
#include <gtest/gtest.h>

#include "d3d12_interface_impl.hpp"
#include "d3d12_lavapipe_fixture.hpp"

namespace tessel {
namespace {

using D3D12DeviceLavapipe = test_support::D3D12LavapipeTest;

TEST_F(D3D12DeviceLavapipe, MakesTheDeviceWithItsHeapsAndTimestampFrequency) {
    const std::vector<std::string>& names = renderInterface->getDeviceNames();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NE(names[0].find("llvmpipe"), std::string::npos) << names[0];
    EXPECT_EQ(device->getDescription().name, names[0]);
    EXPECT_EQ(device->getDescription().vendorId, 0x10005u);  // Mesa's
    EXPECT_GT(device->getDescription().dedicatedVideoMemory, 0u);
    EXPECT_FALSE(static_cast<D3D12Interface*>(renderInterface.get())->tearingSupported());

    struct Heap {
        D3D12DescriptorHeapAllocator& allocator;
        std::uint32_t capacity;
        bool shaderVisible;
    };
    // Only the view and sampler heaps are shader visible, and each heap must start with its whole
    // capacity free.
    for (const Heap& heap : {Heap{device->viewHeap(), 65536, true}, Heap{device->samplerHeap(), 1024, true},
                             Heap{device->targetHeap(), 16384, false}, Heap{device->depthTargetHeap(), 16384, false}}) {
        ASSERT_NE(heap.allocator.heap(), nullptr);
        const D3D12_DESCRIPTOR_HEAP_DESC desc = heap.allocator.heap()->GetDesc();
        EXPECT_EQ(desc.NumDescriptors, heap.capacity);
        EXPECT_EQ(desc.Flags == D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, heap.shaderVisible);
        EXPECT_EQ(heap.allocator.freeCount(), heap.capacity);
        // Distinct CPU handles for slots 0 and 1 show that the allocator advances by a nonzero
        // step per slot.
        EXPECT_NE(heap.allocator.getCPUHandleAt(1).ptr, heap.allocator.getCPUHandleAt(0).ptr);
    }
    // The frequency a DIRECT queue reports: more than the 1 it starts from.
    EXPECT_GT(device->timestampFrequency(), 1u);
    // COUNT_1 must be one of the bits in the returned mask for this format.
    EXPECT_NE(device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM) & RenderSampleCount::COUNT_1, 0u);
}

}  // namespace
}  // namespace tessel
