/*
 * Moves a workload's draw data and transforms to the GPU and sizes the buffers that later passes
 * write per vertex. The two upload methods each rebuild a member list of BufferUpload entries and
 * submit it through the given BufferUploader. Each entry carries one CPU array, the range of its
 * own slot in uploadRanges, the byte stride of one element, buffer flags, view formats and a
 * destination pair. Clearing the member lists keeps their storage between calls. growOutputBuffers
 * only ever swaps a buffer for a larger one, and the two reset methods set fill marks back to 0
 * without touching any buffer.
 */
#include "lumora/frame/draw_buffers.hpp"

#include "lumora/frame/draw_data.hpp"
#include "lumora/render_worker.hpp"

namespace Lumora {
namespace {

using namespace tessel;

constexpr RenderBufferFlags formatted = RenderBufferFlag::FORMATTED;
constexpr RenderBufferFlags storage = RenderBufferFlag::STORAGE;
constexpr RenderBufferFlags unordered = RenderBufferFlag::UNORDERED_ACCESS;

// The upload keeps array.data() and the range's start and end, not a copy of the elements;
// `formats` is moved in, so each call builds its own list.
template <typename T>
BufferUpload uploadOf(const std::vector<T>& array, const UploadRange& range, std::uint64_t stride,
                      RenderBufferFlags flags, std::vector<RenderFormat> formats, BufferPair& destination) {
    BufferUpload upload;
    upload.data = array.data();
    upload.begin = range.start;
    upload.end = range.end;
    upload.stride = stride;
    upload.bufferFlags = flags;
    upload.formats = std::move(formats);
    upload.pair = &destination;
    return upload;
}

// Replaces `output` when it holds fewer than `needed` bytes, by one of 1.5 × needed rounded up to
// 256; nothing is made while nothing is needed.
void grow(RenderDevice& device, OutputBuffer& output, std::uint64_t needed, RenderBufferFlags flags) {
    if (output.size >= needed) return;
    // For 1000 bytes needed: 1000 * 3 / 2 = 1500, plus 255 is 1755, and masking off the low eight
    // bits gives 1536.
    const std::uint64_t size = (needed * 3 / 2 + 255) & ~std::uint64_t{255};
    // The old buffer is released before its replacement is made, and the new one starts empty, so
    // its fill mark restarts at 0.
    output.buffer.reset();
    output.buffer = device.createBuffer({size, RenderHeapType::DEFAULT, flags, false});
    output.size = size;
    output.fillMark = 0;
}

}  // namespace

void DrawBuffers::uploadDrawData(const DrawData& d, RenderWorker* worker, BufferUploader& uploader) {
    const auto& r = d.uploadRanges;
    // On devices with raytracing the face indices are also flagged as acceleration-structure
    // input, on top of index and storage use.
    const bool raytracing = worker->device->getCapabilities().raytracing;
    const RenderBufferFlags faceFlags = RenderBufferFlag::INDEX | storage |
                                        (raytracing ? RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT : 0u);
    auto& u = drawDataUploads;
    u.clear();
    // Float arrays use a stride of 4, 16-bit index arrays 2 and byte arrays 1. This list reads
    // slots 0 to 13, 15, 18 and 21 to 28 of uploadRanges, skipping 14, 16, 17, 19, 20 and 25;
    // slots 16 and 17 belong to uploadTransforms.
    u.push_back(uploadOf(d.posFloats, r[0], 4, formatted, {RenderFormat::R32_FLOAT}, destinations[SrcPos]));
    u.push_back(uploadOf(d.velFloats, r[1], 4, formatted, {RenderFormat::R32_FLOAT}, destinations[SrcVel]));
    u.push_back(uploadOf(d.tcFloats, r[2], 4, formatted, {RenderFormat::R32_FLOAT}, destinations[SrcTc]));
    u.push_back(uploadOf(d.tcVelFloats, r[3], 4, formatted, {RenderFormat::R32_FLOAT}, destinations[SrcTcVel]));
    // The normal and colour bytes get both an unsigned and a signed 8-bit view over the same data.
    u.push_back(uploadOf(d.normColBytes, r[4], 1, formatted | storage, {RenderFormat::R8_UINT, RenderFormat::R8_SINT},
                         destinations[SrcNormCol]));
    u.push_back(uploadOf(d.viewProjIndices, r[5], 2, formatted | storage, {RenderFormat::R16_UINT},
                         destinations[SrcViewProjIndices]));
    u.push_back(uploadOf(d.worldIndices, r[6], 2, formatted | storage, {RenderFormat::R16_UINT},
                         destinations[SrcWorldIndices]));
    u.push_back(uploadOf(d.fogIndices, r[7], 2, formatted | storage, {RenderFormat::R16_UINT},
                         destinations[SrcFogIndices]));
    u.push_back(uploadOf(d.lightIndices, r[8], 2, formatted | storage, {RenderFormat::R16_UINT},
                         destinations[SrcLightIndices]));
    u.push_back(uploadOf(d.lightCounts, r[9], 1, formatted | storage, {RenderFormat::R8_UINT},
                         destinations[SrcLightCounts]));
    u.push_back(uploadOf(d.lookAtIndices, r[10], 2, formatted | storage, {RenderFormat::R16_UINT},
                         destinations[SrcLookAtIndices]));
    // Face indices, the parameter records and the triangle streams are given no formats.
    u.push_back(uploadOf(d.faceIndices, r[11], 4, faceFlags, {}, destinations[FaceIndices]));
    u.push_back(uploadOf(d.modifyPosUints, r[12], 4, formatted, {RenderFormat::R32_UINT}, destinations[ModifyPos]));
    u.push_back(uploadOf(d.rdpParams, r[13], sizeof(RDPParams), storage, {}, destinations[RDPParamsUpload]));
    u.push_back(uploadOf(d.renderParams, r[15], sizeof(RenderParams), storage, {}, destinations[RenderParamsUpload]));
    u.push_back(uploadOf(d.rdpTiles, r[18], sizeof(RDPTile), storage, {}, destinations[RDPTiles]));
    u.push_back(uploadOf(d.rspViewportVector, r[21], sizeof(RSPViewport), storage, {}, destinations[ViewportVector]));
    u.push_back(uploadOf(d.rspFogVector, r[22], sizeof(RSPFog), storage, {}, destinations[FogVector]));
    u.push_back(uploadOf(d.rspLightVector, r[23], sizeof(RSPLight), storage, {}, destinations[LightVector]));
    u.push_back(uploadOf(d.rspLookAtVector, r[24], sizeof(RSPLookAt), storage, {}, destinations[LookAtVector]));
    u.push_back(uploadOf(d.triPosFloats, r[26], 4, RenderBufferFlag::VERTEX, {}, destinations[TriPos]));
    u.push_back(uploadOf(d.triTcFloats, r[27], 4, RenderBufferFlag::VERTEX, {}, destinations[TriTc]));
    u.push_back(uploadOf(d.triColorFloats, r[28], 4, RenderBufferFlag::VERTEX, {}, destinations[TriColor]));
    uploader.submit(worker, u);
}

void DrawBuffers::uploadTransforms(const DrawData& d, RenderWorker* worker, BufferUploader& uploader) {
    auto& u = transformUploads;
    u.clear();
    // The matrices go to their own buffer pairs rather than into `destinations`, with a stride of
    // one Matrix4.
    u.push_back(uploadOf(d.viewProjTransforms, d.uploadRanges[16], sizeof(Matrix4), storage, {}, viewProjTransforms));
    u.push_back(uploadOf(d.worldTransforms, d.uploadRanges[17], sizeof(Matrix4), storage, {}, worldTransforms));
    uploader.submit(worker, u);
}

void DrawBuffers::growOutputBuffers(RenderDevice& device, std::uint32_t vertexCount, std::uint32_t indexCount) {
    // Sizes are bytes per vertex: 16 for positions, colours and the three world outputs, 8 for
    // texture coordinates, and 4 per generated index. For 1000 vertices a position buffer needs
    // 16000 bytes and gets 24064.
    const std::uint64_t n = vertexCount;
    const RenderBufferFlags stream = RenderBufferFlag::VERTEX | storage | unordered;
    RenderBufferFlags worldFlags = storage | unordered;
    grow(device, outputs[DstPos], 16 * n, stream);
    grow(device, outputs[DstTc], 8 * n, stream);
    grow(device, outputs[DstCol], 16 * n, stream);
    // World positions also take acceleration-structure input on raytracing devices; normals and
    // velocities never do.
    if (device.getCapabilities().raytracing) worldFlags |= RenderBufferFlag::ACCELERATION_STRUCTURE_INPUT;
    grow(device, outputs[WorldPos], 16 * n, worldFlags);
    grow(device, outputs[WorldNormal], 16 * n, storage | unordered);
    grow(device, outputs[WorldVelocity], 16 * n, storage | unordered);
    grow(device, outputs[GeneratedIndices], 4 * std::uint64_t{indexCount}, RenderBufferFlag::INDEX | storage | unordered);
}

void DrawBuffers::resetVertexFillMarks() {
    for (std::size_t o : {DstPos, DstTc, DstCol}) outputs[o].fillMark = 0;
}

void DrawBuffers::resetWorldFillMarks() {
    for (std::size_t o : {WorldPos, WorldNormal, WorldVelocity}) outputs[o].fillMark = 0;
}

}  // namespace Lumora
