#pragma once
// The GPU side of a workload's draw data: one upload destination per uploaded array, the two
// transform destinations, and the seven output buffers of the vertex passes with their fill
// marks (how many bytes of each already hold processed vertices).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumora/buffer_uploader.hpp"
#include "tessel/render_interface.hpp"

namespace Lumora {

class RenderWorker;
struct DrawData;

// A buffer the vertex passes write, grown by one and a half times when it is too small.
struct OutputBuffer {
    std::unique_ptr<tessel::RenderBuffer> buffer;
    std::uint64_t size = 0;
    std::uint64_t fillMark = 0;
};

struct DrawBuffers {
    // Positions in the upload list.
    enum Upload : std::size_t {
        SrcPos, SrcVel, SrcTc, SrcTcVel, SrcNormCol, SrcViewProjIndices, SrcWorldIndices, SrcFogIndices,
        SrcLightIndices, SrcLightCounts, SrcLookAtIndices, FaceIndices, ModifyPos, RDPParamsUpload,
        RenderParamsUpload, RDPTiles, ViewportVector, FogVector, LightVector, LookAtVector, TriPos, TriTc,
        TriColor, UploadCount
    };
    enum Output : std::size_t { DstPos, DstTc, DstCol, WorldPos, WorldNormal, WorldVelocity, GeneratedIndices, OutputCount };

    // Hands the pending ranges of the 23 uploaded arrays to `uploader`. The device's ray
    // tracing makes face indices an acceleration-structure input.
    void uploadDrawData(const DrawData& data, RenderWorker* worker, BufferUploader& uploader);
    // The pending ranges of the view-projection and world transforms, to the transform uploader.
    void uploadTransforms(const DrawData& data, RenderWorker* worker, BufferUploader& uploader);
    // Grows the vertex outputs to `vertexCount` vertices and the generated indices to
    // `indexCount` indices; a replaced buffer's fill mark is 0.
    void growOutputBuffers(tessel::RenderDevice& device, std::uint32_t vertexCount, std::uint32_t indexCount);
    void resetVertexFillMarks();
    void resetWorldFillMarks();

    std::array<BufferPair, UploadCount> destinations;
    BufferPair viewProjTransforms;
    BufferPair worldTransforms;
    // Filled only for output frames between game frames, with the world matrices of the
    // output frame before and the inverse-transposes of the current ones.
    BufferPair prevWorldTransforms;
    BufferPair invTWorldTransforms;
    std::array<OutputBuffer, OutputCount> outputs;
    // The lists last handed to the uploaders; kept so their storage is reused.
    std::vector<BufferUpload> drawDataUploads;
    std::vector<BufferUpload> transformUploads;
};

}  // namespace Lumora
