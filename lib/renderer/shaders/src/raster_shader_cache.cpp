#include "lumora/raster_shader_cache.hpp"

#include <atomic>
#include <cstdio>
#include <exception>
#include <thread>

#include "lumora/app/thread.hpp"
#include "lumora/shader_compiler.hpp"
#include "lumora/shader_library.hpp"

namespace Lumora {

struct RasterShaderCache::CompilerThread {
    std::atomic<bool> running{true};
    std::thread thread;
};

RasterShaderCache::RasterShaderCache(std::uint32_t threadCount, std::uint32_t ubershaderThreadCount)
    : threadCount_(threadCount),
      uberThreadCount_(ubershaderThreadCount),
      compiler_(std::make_unique<ShaderCompiler>()),
      activeWorkers_(static_cast<std::int32_t>(threadCount)) {
    for (std::uint32_t i = 0; i < threadCount; ++i) {
        auto& worker = *workers_.emplace_back(std::make_unique<CompilerThread>());
        worker.thread = std::thread([this, &worker] { compilerLoop(worker); });
    }
}

RasterShaderCache::~RasterShaderCache() {
    for (const std::unique_ptr<CompilerThread>& worker : workers_) {
        {
            // Taken so that a thread between its check and its wait cannot miss the wake-up.
            std::lock_guard lock(queueMutex_);
            worker->running = false;
        }
        queueCondition_.notify_all();
        worker->thread.join();
    }
    workers_.clear();
    compiler_.reset();
    shaders_.clear();
    submitted_.clear();
    queue_.clear();
    spirvPrograms = {};
    uber.reset();
}

void RasterShaderCache::setupUber(tessel::RenderDevice* device, tessel::RenderShaderFormat shaderFormat,
                                  const ShaderLibrary& shaderLibrary, const tessel::RenderMultisampling& multisampling) {
    device_ = device;
    shaderFormat_ = shaderFormat;
    multisampling_ = multisampling;
    uber.reset();
    uber = std::make_unique<RasterShaderUber>(device, shaderFormat, multisampling, shaderLibrary, uberThreadCount_);
    usesHDR_ = shaderLibrary.usesHDR != 0;
    specializationEnabled_ = device->getCapabilities().specializedShaders;
    if (shaderFormat == tessel::RenderShaderFormat::SPIRV) {
        RasterShaderUber::loadSpirvLibrary(spirvPrograms, device->getCapabilities());
    }
}

void RasterShaderCache::submit(const ShaderDescription& description) {
    if (!specializationEnabled_) return;
    {
        std::lock_guard lock(submittedMutex_);
        bool& queued = submitted_[ShaderDescription::hash(description)];
        if (queued) return;
        queued = true;
    }
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(description);
    }
    queueCondition_.notify_all();
}

bool RasterShaderCache::wasSubmitted(const ShaderDescription& description) {
    std::lock_guard lock(submittedMutex_);
    return submitted_.contains(ShaderDescription::hash(description));
}

std::shared_ptr<RasterShader> RasterShaderCache::getGPUShader(const ShaderDescription& description) {
    const std::uint64_t digest = ShaderDescription::hash(description);
    std::lock_guard lock(shadersMutex_);
    const auto found = shaders_.find(digest);
    return found != shaders_.end() ? found->second : nullptr;
}

void RasterShaderCache::destroyShaders() {
    std::unique_lock lock(queueMutex_);
    queue_.clear();
    idleCondition_.wait(lock, [this] { return activeWorkers_ <= 0; });
}

void RasterShaderCache::waitUntilIdle() {
    std::unique_lock lock(queueMutex_);
    idleCondition_.wait(lock, [this] { return queue_.empty() && activeWorkers_ <= 0; });
}

void RasterShaderCache::resetQueue() {
    {
        std::lock_guard lock(shadersMutex_);
        shaders_.clear();
    }
    std::lock_guard lock(submittedMutex_);
    submitted_.clear();
}

std::uint32_t RasterShaderCache::shaderCount() {
    std::lock_guard lock(shadersMutex_);
    return static_cast<std::uint32_t>(shaders_.size());
}

void RasterShaderCache::compilerLoop(CompilerThread& worker) {
    Thread::setCurrentThreadName("Lumora Shader");
    Thread::setCurrentThreadPriority(Thread::Idle);
    while (worker.running) {
        std::unique_lock lock(queueMutex_);
        if (--activeWorkers_ <= 0) idleCondition_.notify_all();
        queueCondition_.wait(lock, [&] { return !worker.running || !queue_.empty(); });
        ++activeWorkers_;
        if (queue_.empty()) continue;
        const ShaderDescription description = queue_.front();
        queue_.pop_front();
        lock.unlock();
        build(description);
    }
}

// A description that cannot be built stores nothing: its draws keep the ubershader set, and
// the thread goes on with the next one.
void RasterShaderCache::build(const ShaderDescription& description) {
    std::shared_ptr<RasterShader> shader;
    try {
        const tessel::RenderPipelineLayout* layout = uber ? uber->pipelineLayout.get() : nullptr;
        shader = std::make_shared<RasterShader>(device_, description, layout, shaderFormat_, multisampling_,
                                                *compiler_, spirvPrograms);
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "Raster shader ccL 0x%08X ccH 0x%08X omL 0x%08X omH 0x%08X flags 0x%08X not built: %s; its "
                     "draws keep the ubershader.\n",
                     description.ccL, description.ccH, description.omL, description.omH, description.flags,
                     error.what());
        return;
    }
    if (!shader->pipeline) return;
    std::lock_guard lock(shadersMutex_);
    shaders_[ShaderDescription::hash(description)] = std::move(shader);
}

}  // namespace Lumora
