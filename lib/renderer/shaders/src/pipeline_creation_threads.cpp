/*
 * Builds the eight uber-pipeline variants on worker threads. uberCreationLists deals the variants
 * over at most eight lists, and each list gets its own thread. Pipeline 0 is always handled first
 * by thread 0 while the other threads wait for it; after that the remaining variants are created
 * in parallel, each into its own slot.
 */
#include "lumora/pipeline_creation_threads.hpp"

#include <algorithm>

namespace Lumora {

std::uint32_t uberPipelineIndex(bool depthTest, bool depthWrite, bool coverageWrap) {
    // Each flag is one bit, giving indices 0 to 7: depth test with coverage wrap is 1 + 4 = 5.
    return (depthTest ? 1u : 0u) + (depthWrite ? 2u : 0u) + (coverageWrap ? 4u : 0u);
}

CreationLists uberCreationLists(const PipelineCreation& base, std::uint32_t requested) {
    // A request of 0 still gives one list, and a request above 8 gives 8 lists of one variant
    // each.
    const std::uint32_t listCount = std::clamp(requested, 1u, 8u);
    CreationLists lists(listCount);
    for (std::uint32_t index = 0; index < 8; ++index) {
        PipelineCreation creation = base;
        creation.depthTest = (index & 1u) != 0;
        creation.depthWrite = (index & 2u) != 0;
        creation.coverageWrap = (index & 4u) != 0;
        // Round-robin dealing: with 3 lists, list 0 gets variants 0, 3, 6, list 1 gets 1, 4, 7,
        // and list 2 gets 2, 5. Variant 0 is always first in list 0.
        lists[index % listCount].push_back(std::move(creation));
    }
    return lists;
}

PipelineCreationThreads::PipelineCreationThreads(CreationLists lists, UberPipelines& pipelines,
                                                 CreateFunction create)
    : lists_(std::move(lists)), pipelines_(pipelines), create_(std::move(create)) {
    threads_.reserve(lists_.size());
    try {
        for (std::size_t k = 0; k < lists_.size(); ++k) threads_.emplace_back(&PipelineCreationThreads::run, this, k);
    } catch (...) {
        // Thread 0 started first, so pipeline 0 comes to exist and no started thread waits forever.
        joinAll();
        throw;
    }
}

PipelineCreationThreads::~PipelineCreationThreads() { joinAll(); }

void PipelineCreationThreads::joinAll() {
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void PipelineCreationThreads::run(std::size_t listIndex) {
    if (listIndex != 0) {
        std::unique_lock lock(pipelinesMutex_);
        // Threads other than 0 start only after pipeline 0 exists or has been skipped.
        pipelinesCondition_.wait(lock, [this] { return firstPipelineDone_; });
    }
    for (const PipelineCreation& creation : lists_[listIndex]) {
        const std::uint32_t index = uberPipelineIndex(creation.depthTest, creation.depthWrite, creation.coverageWrap);
        if (index == 0) {
            {
                std::lock_guard lock(pipelinesMutex_);
                if (!stopping_) pipelines_[0] = create_(creation);
                // The flag is set even when stopping, so waiting threads are released.
                firstPipelineDone_ = true;
            }
            pipelinesCondition_.notify_all();
        } else if (!stopping_) {
            // Each index lies in exactly one list, so no other thread writes this slot.
            pipelines_[index] = create_(creation);
        }
    }
}

}  // namespace Lumora
