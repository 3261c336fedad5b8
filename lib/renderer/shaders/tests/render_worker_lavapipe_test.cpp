// Render workers on lavapipe: a scope records, submits and waits for its work.

#include "lumora/render_worker.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lavapipe_fixture.hpp"

namespace Lumora {
namespace {

using namespace tessel;

class RenderWorkerTest : public tessel::test_support::LavapipeTest {
protected:
    std::unique_ptr<RenderBuffer> bufferWith(std::uint32_t value) {
        auto buffer = device->createBuffer({sizeof(value), RenderHeapType::UPLOAD});
        std::memcpy(buffer->map(), &value, sizeof(value));
        buffer->unmap();
        return buffer;
    }
    std::uint32_t valueOf(RenderBuffer& buffer) {
        std::uint32_t value = 0;
        std::memcpy(&value, buffer.map(), sizeof(value));
        buffer.unmap();
        return value;
    }
};

TEST_F(RenderWorkerTest, EmptyScopesSubmitAndWaitEachTime) {
    RenderWorker worker(device.get(), "Texture Copy", RenderCommandListType::COPY);
    EXPECT_EQ(worker.name, "Texture Copy");
    EXPECT_EQ(worker.device, device.get());
    // A scope that did not submit would leave the fence unsignalled and the next wait hanging.
    for (int i = 0; i < 3; ++i) RenderWorkerExecution empty(&worker);
    auto source = bufferWith(0x1234);
    auto target = device->createBuffer({4, RenderHeapType::READBACK});
    {
        RenderWorkerExecution execution(&worker);
        worker.commandList->copyBuffer(target.get(), source.get());
    }
    EXPECT_EQ(valueOf(*target), 0x1234u);
}

TEST_F(RenderWorkerTest, ScopesInARowRunOneAfterTheOther) {
    RenderWorker worker(device.get(), "Framebuffer Graphics", RenderCommandListType::DIRECT);
    auto first = bufferWith(0xCAFE);
    auto middle = device->createBuffer({4, RenderHeapType::DEFAULT});
    auto last = device->createBuffer({4, RenderHeapType::READBACK});
    {
        RenderWorkerExecution execution(&worker);
        worker.commandList->copyBuffer(middle.get(), first.get());
    }
    {
        // Only right when the first copy has completed before this list is begun again.
        RenderWorkerExecution execution(&worker);
        const RenderBufferBarrier barrier{middle.get(), RenderBufferAccess::READ};
        worker.commandList->barriers(RenderBarrierStage::COPY, &barrier, 1, nullptr, 0);
        worker.commandList->copyBuffer(last.get(), middle.get());
    }
    EXPECT_EQ(valueOf(*last), 0xCAFEu);
}

}  // namespace
}  // namespace Lumora
