// The debugger's panel: pause and view controls, the tint pass over every recorded call with
// the frame's statistics, the free camera, the VI registers, the warnings, the S2D commands,
// the RSP lists and the tree of framebuffer pairs (with their operations), projections (with
// their viewports and matrices) and calls. The workload is the renderer's own record, but its
// counts and indices come from game display lists: every index is checked against the lists
// it reaches.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <imgui.h>

#include "lumora/app/debugger_selection.hpp"
#include "lumora/app/draw_call_details.hpp"
#include "lumora/app/texture_replacement_panel.hpp"
#include "lumora/frame/workload.hpp"
#include "lumora/interpreter/renderer_math.hpp"
#include "lumora/interpreter/texel.hpp"
#include "lumora/interpreter/vi.hpp"
#include "lumora/textures/replacement_database.hpp"

namespace Lumora {
namespace {

// The recorded count and the vector size can differ, and taking the smaller lets callers index
// framebufferPairs without more checks. Comparing in 64 bits keeps a large size from being cut
// short first.
std::uint32_t pairsInUse(const Workload& workload) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(workload.framebufferPairCount, workload.framebufferPairs.size()));
}

std::uint32_t projectionsInUse(const FramebufferPair& pair) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pair.projectionCount, pair.projections.size()));
}

std::uint32_t callsInUse(const Projection& projection) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(projection.drawCallCount, projection.drawCalls.size()));
}

// Overwrites the tint of every call in use; tintPair does this across all of a pair's projections.
void tintProjection(Projection& projection, std::uint32_t color) {
    const std::uint32_t calls = callsInUse(projection);
    for (std::uint32_t c = 0; c < calls; ++c) projection.drawCalls[c].highlightColor = color;
}

void tintPair(FramebufferPair& pair, std::uint32_t color) {
    const std::uint32_t projections = projectionsInUse(pair);
    for (std::uint32_t j = 0; j < projections; ++j) tintProjection(pair.projections[j], color);
}

// The tint by how many of the call's texture tiles may use a native sampler.
std::uint32_t nativeSamplerTint(const Workload& workload, const DrawCall& call) {
    // A call with no tiles is neutral; without this, 0 == 0 below would mark it allNative.
    if (call.tileCount == 0) return DebuggerHighlight::neutral();
    const std::vector<RDPTile>& tiles = workload.drawData.rdpTiles;
    std::uint32_t native = 0;
    for (std::uint32_t t = 0; t < call.tileCount; ++t) {
        // Summed in 64 bits so tileIndex + t cannot wrap; tiles past the end of rdpTiles count as
        // not native. Example: 3 tiles with 2 native give someNative.
        const std::uint64_t index = std::uint64_t{call.tileIndex} + t;
        if (index < tiles.size() && tiles[index].nativeSampler != 0) ++native;
    }
    if (native == call.tileCount) return DebuggerHighlight::allNative();
    return native > 0 ? DebuggerHighlight::someNative() : DebuggerHighlight::noNative();
}

// The tint by the transform group of the call's first model matrix: groups the game named get a
// colour seeded by their identifier, the default group a fresh one per call.
std::uint32_t transformGroupTint(const Workload& workload, const DrawCall& call, std::int32_t& runningSeed) {
    const DrawData& data = workload.drawData;
    // The default group's id is kept when the call's matrix index or its group index is out of
    // range.
    std::uint32_t identifier = MatrixGroup::defaults().id;
    if (call.minWorldMatrix < data.worldGroupIndices.size()) {
        const std::uint32_t group = data.worldGroupIndices[call.minWorldMatrix];
        if (group < data.matrixGroups.size()) identifier = data.matrixGroups[group].id;
    }
    if (identifier == 0) return DebuggerHighlight::neutral();
    // This identifier draws from runningSeed, which the caller carries across the frame's calls.
    // The colour's weight sits in blue, while named groups below get theirs in red.
    if (identifier == 0xFFFFFFFFu) {
        const float r1 = Random::next(runningSeed);
        const float r2 = Random::next(runningSeed);
        return Texel::float4ToRGBA32({0.0f, 0.25f * r2, 0.25f + 0.75f * r1, 0.5f});
    }
    // Named groups use a local seed taken from the identifier and leave runningSeed untouched.
    auto seed = static_cast<std::int32_t>(identifier);
    const float r1 = Random::next(seed);
    const float r2 = Random::next(seed);
    return Texel::float4ToRGBA32({0.25f + 0.75f * r2, 0.25f * r1, 0.0f, 0.5f});
}

const char* viTypeName(std::uint32_t type) {
    static const char* const names[] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    // Masked to two bits, so any value indexes the four-entry table.
    return names[type & 3];
}

const char* antialiasModeName(std::uint32_t mode) {
    static const char* const names[] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY", "Unknown"};
    return names[mode & 3];
}

const char* flushReasonText(std::uint32_t reason) {
    switch (reason) {
        case 1:
            return "The next framebuffer pair samples from this color image.";
        case 2:
            return "The next framebuffer pair samples from this depth image.";
        case 3:
            return "The color image was changed.";
        case 4:
            return "The depth image was changed.";
        case 5:
            return "All display lists were processed.";
        default:
            // Every reason outside 1 to 5, 0 included, gets this text.
            return "No valid reason provided.";
    }
}

// Extracts `count` bits starting at bit `first`; count must stay below 32, since 1u << 32 is
// undefined. Example: bits(0x00ABCD12, 8, 8) gives 0xCD.
std::uint32_t bits(std::uint32_t value, unsigned first, unsigned count) {
    return (value >> first) & ((1u << count) - 1u);
}

void drawBurst(std::uint32_t value) {
    ImGui::Indent();
    ImGui::Text("H Sync Width: %u", bits(value, 0, 8));
    ImGui::Text("Color Width: %u", bits(value, 8, 8));
    ImGui::Text("V Sync Width: %u", bits(value, 16, 4));
    ImGui::Text("Color Start: %u", bits(value, 20, 10));
    ImGui::Unindent();
}

// The start is bits 16 to 25 and the end bits 0 to 9. startLabel and endLabel are format strings
// that must take one unsigned value.
void drawRegion(const char* title, const char* startLabel, const char* endLabel, std::uint32_t value) {
    ImGui::Text("%s", title);
    ImGui::Indent();
    ImGui::Text(startLabel, bits(value, 16, 10));
    ImGui::Text(endLabel, bits(value, 0, 10));
    ImGui::Unindent();
}

void drawVI(const VI& vi) {
    if (!ImGui::CollapsingHeader("VI")) return;
    ImGui::Text("Status:");
    ImGui::Indent();
    ImGui::Text("Type:");
    ImGui::SameLine();
    // Given the whole status word, viTypeName reads only its two low bits.
    ImGui::Text("%s", viTypeName(vi.status));
    ImGui::Text("Gamma Dither Enable: %u", bits(vi.status, 2, 1));
    ImGui::Text("Gamma Correction Enable: %u", bits(vi.status, 3, 1));
    ImGui::Text("Divot Enable: %u", bits(vi.status, 4, 1));
    ImGui::Text("V Bus Clock Enable: %u", bits(vi.status, 5, 1));
    ImGui::Text("Serrate: %u", bits(vi.status, 6, 1));
    ImGui::Text("Test Mode: %u", bits(vi.status, 7, 1));
    ImGui::Text("Anti-Aliasing Mode:");
    ImGui::SameLine();
    ImGui::Text("%s", antialiasModeName(bits(vi.status, 8, 2)));
    ImGui::Text("Reserved: %u", bits(vi.status, 10, 1));
    ImGui::Text("Diagnostics: %u", bits(vi.status, 11, 1));
    ImGui::Text("Pixel Advance: %u", bits(vi.status, 12, 4));
    ImGui::Text("Dither Filter: %u", bits(vi.status, 16, 1));
    ImGui::Unindent();
    ImGui::Text("Origin: %u / 0x%X", vi.origin, vi.origin);
    ImGui::Text("Width: %u", vi.width);
    ImGui::Text("Intr: %u", vi.intr);
    ImGui::Text("V Current Line: %u", vi.currentLine);
    ImGui::Text("Burst:");
    drawBurst(vi.burst);
    ImGui::Text("V Sync: %u", vi.vSync);
    ImGui::Text("H Sync:");
    ImGui::Indent();
    ImGui::Text("H Sync: %u", bits(vi.hSync, 0, 12));
    ImGui::Text("Leap: %u", bits(vi.hSync, 16, 5));
    ImGui::Unindent();
    ImGui::Text("Leap:");
    ImGui::Indent();
    ImGui::Text("Leap A: %u", bits(vi.leap, 16, 12));
    ImGui::Text("Leap B: %u", bits(vi.leap, 0, 12));
    ImGui::Unindent();
    drawRegion("H Region:", "H Start: %u", "H End: %u", vi.hStart);
    drawRegion("V Region:", "V Start: %u", "V End: %u", vi.vStart);
    ImGui::Text("V Burst:");
    drawBurst(vi.vBurst);
    ImGui::Text("X Transform:");
    ImGui::Indent();
    ImGui::Text("X Scale: %f", vi.xScaleFactor());
    ImGui::Text("X Offset: %f", vi.xOffset());
    ImGui::Unindent();
    ImGui::Text("Y Transform:");
    ImGui::Indent();
    ImGui::Text("Y Scale: %f", vi.yScaleFactor());
    ImGui::Text("Y Offset: %f", vi.yOffset());
    ImGui::Unindent();
}

void drawRSPLists(const DrawData& data) {
    if (!data.rspFogVector.empty() && ImGui::CollapsingHeader("Fog")) {
        ImGui::Indent();
        for (std::size_t i = 0; i < data.rspFogVector.size(); ++i) {
            const RSPFog& fog = data.rspFogVector[i];
            ImGui::Text("Fog #%zu: Mul %f Offset %f", i, fog.mul, fog.offset);
        }
        ImGui::Unindent();
    }
    if (!data.rspLightVector.empty() && ImGui::CollapsingHeader("Lights")) {
        ImGui::Indent();
        for (std::size_t i = 0; i < data.rspLightVector.size(); ++i) {
            const RSPLight& l = data.rspLightVector[i];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", i, l.posDir[0],
                        l.posDir[1], l.posDir[2], l.col[0], l.col[1], l.col[2], l.colc[0], l.colc[1], l.colc[2], l.kc,
                        l.kl, l.kq);
        }
        ImGui::Unindent();
    }
    if (!data.rspLookAtVector.empty() && ImGui::CollapsingHeader("LookAt")) {
        ImGui::Indent();
        for (std::size_t i = 0; i < data.rspLookAtVector.size(); ++i) {
            const RSPLookAt& l = data.rspLookAtVector[i];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", i, l.x[0], l.x[1], l.x[2], l.y[0], l.y[1], l.y[2]);
        }
        ImGui::Unindent();
    }
    if (!data.modifyPosUints.empty() && ImGui::CollapsingHeader("Modify")) {
        ImGui::Indent();
        // Entries come in pairs: a word with the kind in its low two bits and an index above, then
        // a raw value. A lone trailing word is skipped. Example: word 0x15 is kind 1, Modify Z,
        // for #5; kinds 0 and 3 both print Modify XY.
        for (std::size_t i = 0; i + 1 < data.modifyPosUints.size(); i += 2) {
            const std::uint32_t word = data.modifyPosUints[i];
            const std::uint32_t kind = word & 3;
            ImGui::Text("%s", kind == 1 ? "Modify Z" : (kind == 2 ? "Line corner" : "Modify XY"));
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", word >> 2, data.modifyPosUints[i + 1]);
        }
        ImGui::Unindent();
    }
}

// The tree opens at the selection for one frame and closes everything else.
void forceOpen(bool openSelection, bool selected) {
    // Must come right before the header it steers, and has no effect outside a frame that
    // requested the selection.
    if (openSelection) ImGui::SetNextItemOpen(selected);
}

// Tints the calls of an S2D command that the workload holds: the command's pair and
// projection, its run of calls cut at the end of the projection.
void tintCommand(Workload& workload, const HashGroup& command, std::uint32_t color) {
    // Skips commands with a negative pair or call index or no calls; the projection index is only
    // bounded below.
    if (command.framebufferPairIndex < 0 || command.callIndex < 0 || command.callCount <= 0) return;
    const auto p = static_cast<std::uint32_t>(command.framebufferPairIndex);
    if (p >= pairsInUse(workload)) return;
    FramebufferPair& pair = workload.framebufferPairs[p];
    if (command.projectionIndex >= projectionsInUse(pair)) return;
    Projection& projection = pair.projections[command.projectionIndex];
    const auto first = static_cast<std::uint32_t>(command.callIndex);
    // Example: callIndex 5 and callCount 10 in a projection of 8 calls tint calls 5 to 7.
    const std::uint64_t end = std::min<std::uint64_t>(
        std::uint64_t{first} + static_cast<std::uint32_t>(command.callCount), callsInUse(projection));
    for (std::uint64_t c = first; c < end; ++c) projection.drawCalls[c].highlightColor = color;
}

void labelledFormat(const char* label, const std::string& name) {
    // Names are passed through "%s", so a % in a name is not read as a format.
    ImGui::Text("%s", label);
    ImGui::SameLine();
    ImGui::Text("%s", name.c_str());
}

// The lines of one framebuffer operation after its kind's name, which stands on the node's
// own line.
const char* operationName(std::uint32_t kind) {
    switch (kind) {
        case FramebufferOperation::WriteChanges:
            return "WriteChanges";
        case FramebufferOperation::CreateTileCopy:
            return "CreateTileCopy";
        case FramebufferOperation::ReinterpretTile:
            return "ReinterpretTile";
        default:
            return "Unknown";
    }
}

void operationDetails(const FramebufferOperation& operation) {
    // Each case reads only the field group for that kind; unknown kinds print nothing.
    switch (operation.kind) {
        case FramebufferOperation::WriteChanges: {
            const auto& f = operation.writeChangesFields;
            ImGui::Text("Address: 0x%08X", f.address);
            ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(f.textureId));
            break;
        }
        case FramebufferOperation::CreateTileCopy: {
            const auto& f = operation.createTileCopyFields;
            ImGui::Text("Address (Operation): 0x%08X", f.address);
            ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(f.tileCopyId));
            ImGui::Text("Address (Tile): 0x%08X", f.key.address);
            ImGui::Text("Left: %u", f.key.left);
            ImGui::Text("Top: %u", f.key.top);
            ImGui::Text("Right: %u", f.key.right);
            ImGui::Text("Bottom: %u", f.key.bottom);
            labelledFormat("Pixel Size:", GbiText::pixelSize(f.key.siz));
            labelledFormat("Pixel Format:", GbiText::imageFormat(f.key.fmt));
            break;
        }
        case FramebufferOperation::ReinterpretTile: {
            const auto& f = operation.reinterpretTileFields;
            ImGui::Text("Source Tile ID: %llu", static_cast<unsigned long long>(f.srcTileCopyId));
            labelledFormat("Source Pixel Size:", GbiText::pixelSize(f.srcSiz));
            labelledFormat("Source Pixel Format:", GbiText::imageFormat(f.srcFmt));
            ImGui::Text("Destination Tile ID: %llu", static_cast<unsigned long long>(f.dstTileCopyId));
            labelledFormat("Destination Pixel Size:", GbiText::pixelSize(f.dstSiz));
            labelledFormat("Destination Pixel Format:", GbiText::imageFormat(f.dstFmt));
            ImGui::Text("UL Scale S: %d", static_cast<int>(f.ulScaleS));
            ImGui::Text("UL Scale T: %d", static_cast<int>(f.ulScaleT));
            ImGui::Text("Texel Shift: %u %u", f.texelShift[0], f.texelShift[1]);
            ImGui::Text("Texel Mask: 0x%X 0x%X", f.texelMask[0], f.texelMask[1]);
            ImGui::Text("TLUT Hash: 0x%016llx", static_cast<unsigned long long>(f.tlutHash));
            break;
        }
        default:
            break;
    }
}

void drawOperations(const std::vector<FramebufferOperation>& operations, int scope, const char* label) {
    if (operations.empty()) return;
    // The scope ID keeps the start and end lists' widget IDs apart.
    ImGui::PushID(scope);
    if (ImGui::TreeNode(label)) {
        ImGui::Indent();
        for (std::size_t n = 0; n < operations.size(); ++n) {
            const FramebufferOperation& operation = operations[n];
            const bool open = ImGui::TreeNode(("Operation #" + std::to_string(n)).c_str());
            // The kind's name sits on the node's line whether or not it is open; TreePop runs only
            // for an open node, as ImGui requires.
            ImGui::SameLine();
            ImGui::Text("%s", operationName(operation.kind));
            if (open) {
                operationDetails(operation);
                ImGui::TreePop();
            }
        }
        ImGui::Unindent();
        ImGui::TreePop();
    }
    ImGui::PopID();
}

// A 3D projection's viewport as the RSP saw it, its transform group and its three matrices;
// records the workload does not hold are left out.
void drawProjectionTransform(const DrawData& data, std::uint32_t transform) {
    // Shown only when both records exist for this transform.
    if (transform < data.rspViewportVector.size() && transform < data.viewportClipRatios.size()) {
        const RSPViewport& viewport = data.rspViewportVector[transform];
        const std::array<std::int16_t, 4>& clip = data.viewportClipRatios[transform];
        // One viewport edge: translate minus ratio × scale, times 4, rounded to nearest. Example:
        // translate 160, scale 160 and ratio −1 give 4 × 320 = 1280, and ratio 1 gives 0.
        const auto corner = [](float translate, std::int16_t ratio, float scale) {
            return static_cast<std::int32_t>(std::lround(4.0f * (translate - static_cast<float>(ratio) * scale)));
        };
        const std::int32_t x1 = corner(viewport.translate[0], clip[0], viewport.scale[0]);
        const std::int32_t y1 = corner(viewport.translate[1], clip[1], viewport.scale[1]);
        const std::int32_t x2 = corner(viewport.translate[0], clip[2], viewport.scale[0]);
        const std::int32_t y2 = corner(viewport.translate[1], clip[3], viewport.scale[1]);
        ImGui::Separator();
        ImGui::Text("Viewport Scale: %f %f %f", viewport.scale[0], viewport.scale[1], viewport.scale[2]);
        ImGui::Text("Viewport Translate: %f %f %f", viewport.translate[0], viewport.translate[1],
                    viewport.translate[2]);
        ImGui::Text("Viewport Clip Ratios: %d %d %d %d", clip[0], clip[1], clip[2], clip[3]);
        // min and max put the corners in order, since a negative ratio or scale can place the
        // first corner after the second.
        ImGui::Text("Viewport Rect: %d %d %d %d", std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                    std::max(y1, y2));
        ImGui::Separator();
    }
    ImGui::Text("Matrix group:");
    // The heading always prints, and the group line only when both indices are in range.
    if (transform < data.viewProjGroupIndices.size() &&
        data.viewProjGroupIndices[transform] < data.matrixGroups.size()) {
        ImGui::Indent();
        ImGui::Text("%s", transformGroupLine(data.matrixGroups[data.viewProjGroupIndices[transform]]).c_str());
        ImGui::Unindent();
    }
    const std::pair<const char*, const std::vector<Matrix4>*> matrices[] = {
        {"View (estimate):", &data.viewTransforms},
        {"Projection (estimate):", &data.projTransforms},
        {"Merged projection (RSP):", &data.viewProjTransforms},
    };
    for (std::size_t m = 0; m < 3; ++m) {
        if (m > 0) ImGui::Separator();
        ImGui::Text("%s", matrices[m].first);
        // A matrix whose vector lacks this transform shows just its heading.
        if (transform < matrices[m].second->size()) matrixRowLines((*matrices[m].second)[transform]);
    }
    ImGui::Separator();
    ImGui::Separator();
}

}  // namespace

void DebuggerInspector::draw(const VI& vi, Workload& workload, const FramebufferManager& framebufferManager,
                             TextureCache& textureCache, DrawCallKey& presetKey, bool& createMod) {
    // Cleared each frame; the call inspection receives it by reference and may set it.
    createMod = false;
    ImGui::BeginChild("##debugger", ImVec2(0.0f, 0.0f));

    const std::uint32_t pairCount = pairsInUse(workload);
    // The SDL back end indexes ImGui's key states by scancode.
    if (ImGui::Button(paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(SDL_SCANCODE_F4, true)) {
        paused = !paused;
    }
    // With no pairs this is −1, so the slider and the clamp pin viewFramebuffer to −1 and the
    // depth checkbox is disabled.
    const int lastPair = static_cast<int>(pairCount) - 1;
    ImGui::SliderInt("View Framebuffer", &viewFramebuffer, -1, lastPair, "%d");
    // The clamp catches a stored choice left past the end when the pair count drops, which the
    // slider does not correct by itself.
    viewFramebuffer = std::min(viewFramebuffer, lastPair);
    ImGui::SameLine();
    ImGui::BeginDisabled(viewFramebuffer < 0);
    ImGui::Checkbox("View Depth Buffer", &viewDepthBuffer);
    ImGui::EndDisabled();
    // Capped at INT32_MAX so the cast cannot go negative; the slider reaches the count itself as
    // well as −1.
    const int totalCalls = static_cast<int>(std::min<std::uint32_t>(workload.drawCallCount, INT32_MAX));
    ImGui::SliderInt("View Draw Call", &viewDrawCall, -1, totalCalls, "%d");
    viewDrawCall = std::min(viewDrawCall, totalCalls);
    ImGui::SliderFloat("Interpolation Weight", &interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &viewNativeSamplers);
    ImGui::Separator();

    // The tint and statistics pass.
    std::uint32_t drawCalls = 0;
    std::uint32_t triangles = 0;
    std::uint32_t synchronizations = 0;
    // Restarts each frame, so running-seed tints repeat from frame to frame as long as the calls
    // come in the same order.
    std::int32_t runningSeed = 0;
    for (std::uint32_t p = 0; p < pairCount; ++p) {
        FramebufferPair& pair = workload.framebufferPairs[p];
        if (static_cast<std::int32_t>(p) == viewFramebuffer) {
            // Only the viewed pair sets the address, so with viewFramebuffer at −1 the last
            // address stays.
            viewedFramebufferAddress = viewDepthBuffer ? pair.depthAddress : pair.colorAddress;
        }
        // The last pair counts, plus any pair needing a RAM copy. Example: three pairs where only
        // the first needs a copy give 2.
        if (p + 1 == pairCount || pair.needsRAMCopy != 0) ++synchronizations;
        const std::uint32_t projections = projectionsInUse(pair);
        for (std::uint32_t j = 0; j < projections; ++j) {
            Projection& projection = pair.projections[j];
            const std::uint32_t calls = callsInUse(projection);
            drawCalls += calls;
            for (std::uint32_t c = 0; c < calls; ++c) {
                DrawCall& call = projection.drawCalls[c];
                // Negative triangle counts add nothing.
                triangles += static_cast<std::uint32_t>(std::max(call.triangleCount, 0));
                // The call recorded as hovered is skipped, so it keeps the tint it already has.
                if (callHovered && p == hoveredPair && j == hoveredProjection && c == hoveredCall) continue;
                // The native-sampler view wins over transform groups. 2D calls, and any call when
                // both views are off, get 0.
                if (viewNativeSamplers) {
                    call.highlightColor = nativeSamplerTint(workload, call);
                } else if (viewTransformGroups && projection.is3D()) {
                    call.highlightColor = transformGroupTint(workload, call, runningSeed);
                } else {
                    call.highlightColor = 0;
                }
            }
        }
    }
    ImGui::Text("Frame stats");
    ImGui::Text("Draw calls: %u", drawCalls);
    ImGui::Text("Triangles: %u", triangles);
    ImGui::Text("Framebuffer Pairs: %u", pairCount);
    ImGui::Text("RDRAM Synchronizations: %u", synchronizations);
    ImGui::Separator();

    const bool cameraWasEnabled = camera.enabled;
    ImGui::Checkbox("Free Camera Enabled", &camera.enabled);
    if (camera.enabled && !cameraWasEnabled) {
        // Loading enables the camera; without any perspective projection it stays as it was.
        camera.enabled = false;
        for (std::uint32_t p = 0; p < pairCount; ++p) {
            const FramebufferPair& pair = workload.framebufferPairs[p];
            const std::uint32_t projections = projectionsInUse(pair);
            for (std::uint32_t j = 0; j < projections; ++j) {
                if (pair.projections[j].type != Projection::Perspective) continue;
                enableFreeCamera(camera, workload, p, j);
                // break leaves only the projection loop: each pair's first perspective projection
                // is tried, and the last one that loads wins.
                break;
            }
        }
    }

    drawVI(vi);
    drawWarnings(workload);
    drawS2DCommands(workload, textureCache);
    drawRSPLists(workload.drawData);

    ImGui::Separator();
    // Built once and shared by every call node; it refers to presetKey and createMod, so edits in
    // the call view reach the caller.
    const DrawCallInspection inspection{*this, workload, framebufferManager, textureCache, presetKey, createMod};
    for (std::uint32_t p = 0; p < pairCount; ++p) {
        FramebufferPair& pair = workload.framebufferPairs[p];
        // IDs are pushed per pair, projection and call, so identical labels in different branches
        // stay distinct.
        ImGui::PushID(static_cast<int>(p));
        forceOpen(openSelection, p == selectedPair);
        const bool pairOpen = ImGui::CollapsingHeader(framebufferPairLabel(p).c_str());
        const bool pairHovered = ImGui::IsItemHovered();
        // Hover tints come after the pass above and overwrite its tints for this frame.
        // pairHovered is passed down so every projection and call in the pair gets the same tint.
        if (pairHovered) tintPair(pair, DebuggerHighlight::hover());
        if (pairOpen) {
            ImGui::Indent();
            drawPairDetails(pair);
            drawProjections(workload, p, pairHovered, inspection);
            ImGui::Unindent();
        }
        ImGui::PopID();
    }

    ImGui::EndChild();
    // Cleared only after the whole tree is drawn, so every forceOpen this frame sees the request
    // and later frames leave nodes alone.
    openSelection = false;
}

void DebuggerInspector::drawWarnings(Workload& workload) {
    if (workload.messages.empty() || !ImGui::CollapsingHeader("Warnings")) return;
    ImGui::Indent();
    for (std::size_t m = 0; m < workload.messages.size(); ++m) {
        const WorkloadMessage& message = workload.messages[m];
        // The index is the ID because message texts can repeat.
        ImGui::PushID(static_cast<int>(m));
        if (ImGui::Selectable(message.text.c_str())) selectWarning(workload, message);
        ImGui::PopID();
    }
    ImGui::Unindent();
}

void DebuggerInspector::drawS2DCommands(Workload& workload, TextureCache& textureCache) {
    if (workload.hashGroups.empty()) return;
    const bool open = ImGui::CollapsingHeader("S2D Commands");
    // Checked before the early return, so hovering the collapsed header still tints every
    // command's calls.
    if (ImGui::IsItemHovered()) {
        for (const HashGroup& command : workload.hashGroups) tintCommand(workload, command, DebuggerHighlight::hover());
    }
    if (!open) return;
    ImGui::Indent();
    for (std::size_t i = 0; i < workload.hashGroups.size(); ++i) {
        const HashGroup& command = workload.hashGroups[i];
        ImGui::PushID(static_cast<int>(i));
        const bool commandOpen = ImGui::CollapsingHeader(("Command #" + std::to_string(i)).c_str());
        if (ImGui::IsItemHovered()) tintCommand(workload, command, DebuggerHighlight::hover());
        // A panel over the shared texture cache is made for each open command every frame.
        if (commandOpen) TextureReplacementPanel(textureCache).draw(command.hash, ReplacementShift::Auto);
        ImGui::PopID();
    }
    ImGui::Unindent();
}

void DebuggerInspector::selectWarning(const Workload& workload, const WorkloadMessage& message) {
    if (message.kind == WorkloadMessage::DrawCall) {
        // Pair, projection and call are taken as given, and an index with no node just matches no
        // header.
        selectedPair = message.values[0];
        selectedProjection = message.values[1];
        selectedCall = message.values[2];
        selectedLoadOperation = -1;
        selectedTextureTile = -1;
        openSelection = true;
        return;
    }
    // Other kinds change nothing.
    if (message.kind != WorkloadMessage::Tile && message.kind != WorkloadMessage::Load) return;
    const bool tile = message.kind == WorkloadMessage::Tile;
    const std::uint32_t index = message.values[0];
    bool found = false;
    const std::uint32_t pairCount = pairsInUse(workload);
    for (std::uint32_t p = 0; p < pairCount; ++p) {
        const FramebufferPair& pair = workload.framebufferPairs[p];
        const std::uint32_t projections = projectionsInUse(pair);
        for (std::uint32_t j = 0; j < projections; ++j) {
            const Projection& projection = pair.projections[j];
            const std::uint32_t calls = callsInUse(projection);
            for (std::uint32_t c = 0; c < calls; ++c) {
                const DrawCall& call = projection.drawCalls[c];
                // Tile warnings search tile ranges and load warnings search load ranges; 64 bits
                // keep first + count from wrapping.
                const std::uint64_t first = tile ? call.tileIndex : call.loadIndex;
                const std::uint64_t count = tile ? call.tileCount : call.loadCount;
                if (index < first || index >= first + count) continue;
                // There is no break, so when several calls cover the index, the last one in
                // traversal order is selected.
                selectedPair = p;
                selectedProjection = j;
                selectedCall = c;
                found = true;
            }
        }
    }
    // When no call covers the index, the earlier selection stays as it was.
    if (!found) return;
    (tile ? selectedTextureTile : selectedLoadOperation) = static_cast<std::int32_t>(index);
    openSelection = true;
}

void DebuggerInspector::drawPairDetails(const FramebufferPair& pair) const {
    ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
    ImGui::Text("Display List Counter: %llu", static_cast<unsigned long long>(pair.displayListCounter));
    ImGui::Text("Flush Reason:");
    ImGui::SameLine();
    ImGui::Text("%s", flushReasonText(pair.endReason));
    ImGui::Separator();
    ImGui::Text("Color:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.colorAddress, pair.colorAddress);
    ImGui::Text("Color format:");
    ImGui::SameLine();
    ImGui::Text("%s", GbiText::imageFormat(pair.colorFmt).c_str());
    ImGui::Text("Pixel size:");
    ImGui::SameLine();
    ImGui::Text("%s", GbiText::pixelSize(pair.colorSiz).c_str());
    ImGui::Text("Width: %u", static_cast<unsigned>(pair.colorWidth));
    ImGui::Unindent();
    ImGui::Text("Depth:");
    ImGui::Indent();
    ImGui::Text("Address: %u / 0x%X", pair.depthAddress, pair.depthAddress);
    ImGui::Text("Read: %d", static_cast<int>(pair.depthRead));
    ImGui::Text("Write: %d", static_cast<int>(pair.depthWrite));
    ImGui::Unindent();
    ImGui::Text("Draw Color Area: %d %d %d %d", pair.colorArea.ulx, pair.colorArea.uly, pair.colorArea.lrx,
                pair.colorArea.lry);
    ImGui::Text("Draw Depth Area: %d %d %d %d", pair.depthArea.ulx, pair.depthArea.uly, pair.depthArea.lrx,
                pair.depthArea.lry);
    ImGui::Separator();
    drawOperations(pair.startOperations, 0, "Framebuffer Operations(Start)");
    drawOperations(pair.endOperations, 1, "Framebuffer Operations(End)");
}

void DebuggerInspector::drawProjections(Workload& workload, std::uint32_t p, bool pairHovered,
                                        const DrawCallInspection& inspection) {
    FramebufferPair& pair = workload.framebufferPairs[p];
    const std::uint32_t projections = projectionsInUse(pair);
    for (std::uint32_t j = 0; j < projections; ++j) {
        Projection& projection = pair.projections[j];
        ImGui::PushID(static_cast<int>(j));
        forceOpen(openSelection, p == selectedPair && j == selectedProjection);
        const bool open = ImGui::CollapsingHeader(projectionLabel(workload, p, j).c_str());
        // A hovered pair counts as hovering every projection in it, so all their calls get the
        // hover tint.
        const bool headerHovered = pairHovered || ImGui::IsItemHovered();
        if (headerHovered) tintProjection(projection, DebuggerHighlight::hover());
        if (open) {
            ImGui::Indent();
            const FixedRect& scissor = projection.scissorRect;
            ImGui::Text("Scissor: %d %d %d %d", scissor.ulx, scissor.uly, scissor.lrx, scissor.lry);
            ImGui::Separator();
            // Only 3D projections have a transform to show.
            if (projection.is3D()) drawProjectionTransform(workload.drawData, projection.transformIndex);
            const std::uint32_t calls = callsInUse(projection);
            for (std::uint32_t c = 0; c < calls; ++c) {
                ImGui::PushID(static_cast<int>(c));
                const bool selected = p == selectedPair && j == selectedProjection && c == selectedCall;
                forceOpen(openSelection, selected);
                const bool callOpen = ImGui::CollapsingHeader(("Call #" + std::to_string(c)).c_str());
                // In the frame a selection is forced open, this scrolls the selected call's header
                // to the top.
                if (openSelection && selected) ImGui::SetScrollHereY(0.0f);
                // Set after the tint pass, so the hover tint shows this frame.
                if (headerHovered || ImGui::IsItemHovered()) {
                    projection.drawCalls[c].highlightColor = DebuggerHighlight::hover();
                }
                if (callOpen) {
                    ImGui::Indent();
                    inspection.draw({p, j, c});
                    ImGui::Unindent();
                }
                ImGui::PopID();
            }
            ImGui::Unindent();
        }
        ImGui::PopID();
    }
}

}  // namespace Lumora
