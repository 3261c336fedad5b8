#pragma once
// The raster shaders of draw calls: the ubershader set, which draws every RDP state, and a
// specialised pipeline for each RDP state submitted, built on "Lumora Shader" threads in the
// background. A draw uses its specialised shader once getGPUShader gives one, and the
// ubershader set until then, or for good when building it failed.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "lumora/raster_pipeline.hpp"
#include "lumora/raster_shader_uber.hpp"

namespace Lumora {

class ShaderLibrary;
class ShaderCompiler;

class RasterShaderCache {
public:
    // Starts `threadCount` compiler threads; the ubershader sets are created on
    // `ubershaderThreadCount` threads each.
    RasterShaderCache(std::uint32_t threadCount, std::uint32_t ubershaderThreadCount);
    ~RasterShaderCache();
    RasterShaderCache(const RasterShaderCache&) = delete;
    RasterShaderCache& operator=(const RasterShaderCache&) = delete;

    // Replaces the ubershader set with one for `multisampling`; on SPIR-V devices also loads
    // the raster programs. Called before anything else, and again after destroyShaders and
    // resetQueue when the multisampling changes.
    void setupUber(tessel::RenderDevice* device, tessel::RenderShaderFormat shaderFormat,
                   const ShaderLibrary& shaderLibrary, const tessel::RenderMultisampling& multisampling);

    // Queues the description for building unless it was queued before (since the last
    // resetQueue).
    void submit(const ShaderDescription& description);
    // The finished shader of the description, or none while it is queued, being built, or
    // when building it failed. Valid until resetQueue or destruction.
    std::shared_ptr<RasterShader> getGPUShader(const ShaderDescription& description);
    // Whether the description was submitted since the last resetQueue.
    bool wasSubmitted(const ShaderDescription& description);
    RasterShaderUber* getUber() const { return uber.get(); }
    // Drops the queued descriptions (they stay submitted) and returns once no compiler
    // thread is building one.
    void destroyShaders();
    // Returns once the queue is empty and no compiler thread is building a description.
    void waitUntilIdle();
    // Forgets every finished shader and every submitted description.
    void resetQueue();
    std::uint32_t shaderCount();

    std::uint32_t specializationThreadCount() const { return threadCount_; }
    std::uint32_t ubershaderThreadCount() const { return uberThreadCount_; }

    std::unique_ptr<RasterShaderUber> uber;
    // Filled by set-up on SPIR-V devices; read without a lock by the compiler threads.
    RasterPrograms spirvPrograms;

private:
    struct CompilerThread;
    void compilerLoop(CompilerThread& thread);
    void build(const ShaderDescription& description);

    tessel::RenderDevice* device_ = nullptr;
    tessel::RenderShaderFormat shaderFormat_ = tessel::RenderShaderFormat::UNKNOWN;
    tessel::RenderMultisampling multisampling_;
    bool usesHDR_ = false;
    bool specializationEnabled_ = true;
    std::uint32_t threadCount_;
    std::uint32_t uberThreadCount_;
    std::unique_ptr<ShaderCompiler> compiler_;

    std::mutex submittedMutex_;
    std::unordered_map<std::uint64_t, bool> submitted_;

    std::mutex queueMutex_;
    std::condition_variable queueCondition_;
    std::condition_variable idleCondition_;
    std::deque<ShaderDescription> queue_;
    std::int32_t activeWorkers_;

    std::mutex shadersMutex_;
    std::unordered_map<std::uint64_t, std::shared_ptr<RasterShader>> shaders_;

    std::list<std::unique_ptr<CompilerThread>> workers_;
};

}  // namespace Lumora
