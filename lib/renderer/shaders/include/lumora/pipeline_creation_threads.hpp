#pragma once
// The threads that create the eight ubershader pipelines: thread k works through creation
// list k. List 0 begins with pipeline 0, and every other thread waits until it exists, so
// that pipeline 0 is created first and alone and the rest in parallel.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lumora/raster_pipeline.hpp"

namespace Lumora {

using UberPipelines = std::array<std::unique_ptr<tessel::RenderPipeline>, 8>;
using CreationLists = std::vector<std::vector<PipelineCreation>>;

// Index of the pipeline with these depth and coverage states among the eight.
std::uint32_t uberPipelineIndex(bool depthTest, bool depthWrite, bool coverageWrap);

// min(requested, 8) lists (at least one) holding the eight records of `base` with the
// states of index 0 to 7, dealt out in turn; index 0 opens list 0.
CreationLists uberCreationLists(const PipelineCreation& base, std::uint32_t requested);

class PipelineCreationThreads {
public:
    using CreateFunction = std::function<std::unique_ptr<tessel::RenderPipeline>(const PipelineCreation&)>;

    // Starts one thread per list, each storing what it creates into `pipelines` at the
    // records' indices. A thread that cannot be started raises std::system_error once the
    // started ones are joined.
    PipelineCreationThreads(CreationLists lists, UberPipelines& pipelines, CreateFunction create);
    PipelineCreationThreads(const PipelineCreationThreads&) = delete;
    PipelineCreationThreads& operator=(const PipelineCreationThreads&) = delete;
    // Joins the threads in order.
    ~PipelineCreationThreads();

    // The threads create nothing more once their current pipeline is done: for a set that is
    // going away unused. Pipeline 0's attempt still counts as over, so no thread waits for it.
    void stop() { stopping_ = true; }

    std::size_t threadCount() const { return threads_.size(); }

private:
    void run(std::size_t listIndex);
    void joinAll();

    CreationLists lists_;
    UberPipelines& pipelines_;
    CreateFunction create_;
    std::mutex pipelinesMutex_;
    std::condition_variable pipelinesCondition_;
    // Set once the attempt at pipeline 0 is over, even if the device gave no pipeline.
    bool firstPipelineDone_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace Lumora
