// Picking the draw calls under a point of the game image, and the popup that lists them.

#include <algorithm>
#include <cmath>
#include <limits>

#include <imgui.h>

#include "lumora/app/debugger_selection.hpp"
#include "lumora/frame/workload.hpp"

namespace Lumora {
namespace {

// One call that covers the picked point, with the depth used to order it; smaller depths sort to
// the front of the popup's list.
struct PickHit {
    CallIndices call;
    float depth = 0.0f;
};

// The point in 10.2 fixed point, nearest with halves away from zero; out-of-range and NaN
// coordinates land on a value no rectangle reaches.
std::int32_t toFixedPoint(float value) {
    // Scaled by 4 for the two fraction bits: 1.3 gives 5.2 and rounds to 5 (1.25), and -0.375
    // gives -1.5 and rounds to -2.
    const double scaled = std::round(static_cast<double>(value) * 4.0);
    // Written as a negated range test so that a NaN, which fails both comparisons, also takes the
    // early return.
    if (!(scaled >= std::numeric_limits<std::int32_t>::min() && scaled <= std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(scaled);
}

struct PickVertex {
    float x, y, z;
};

// Where the point meets the triangle PQR, as its interpolated depth; none outside it or
// for a triangle without area.
bool triangleDepth(const PickVertex& p, const PickVertex& q, const PickVertex& r, float x, float y, float& depth) {
    // Solves point = P + s(Q - P) + u(R - P) by Cramer's rule, with the edges and the point taken
    // relative to P.
    const float qx = q.x - p.x, qy = q.y - p.y;
    const float rx = r.x - p.x, ry = r.y - p.y;
    const float px = x - p.x, py = y - p.y;
    // The determinant is twice the signed area, so zero means collinear points; either winding
    // passes, since s and u divide by the signed value.
    const float determinant = qx * ry - rx * qy;
    if (determinant == 0.0f) return false;
    // For P=(0,0), Q=(2,0), R=(0,2) and the point (0.5,0.5): determinant 4, s = (0.5*2 - 0*0.5)/4
    // = 0.25 and u = (2*0.5 - 0.5*0)/4 = 0.25.
    const float s = (px * ry - rx * py) / determinant;
    const float u = (qx * py - px * qy) / determinant;
    // Edges count as inside, so a point on an edge shared by two triangles hits both; the negated
    // test also rejects NaN weights.
    if (!(s >= 0.0f && u >= 0.0f && s + u <= 1.0f)) return false;
    // Depth is interpolated linearly in screen space with the same weights: above, P.z + 0.25(Q.z
    // - P.z) + 0.25(R.z - P.z).
    depth = p.z + s * (q.z - p.z) + u * (r.z - p.z);
    return true;
}

// The three vertices of triangle t of an indexed (screen positions) or raw call; false when
// the workload's arrays do not hold them.
bool triangleVertices(const DrawData& data, const DrawCall& call, bool indexed, std::uint32_t t, PickVertex (&out)[3]) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        if (indexed) {
            // Indexed calls keep three face indices per triangle from faceIndicesStart, each
            // naming a posScreen entry; 64-bit sums keep the bound tests from wrapping.
            const std::uint64_t position = std::uint64_t{call.faceIndicesStart} + 3ull * t + k;
            if (position >= data.faceIndices.size()) return false;
            const std::uint32_t vertex = data.faceIndices[position];
            if (vertex >= data.posScreen.size()) return false;
            const Vector4& screen = data.posScreen[vertex];
            out[k] = {screen[0], screen[1], screen[2]};
        } else {
            // Raw calls keep four floats per vertex and the first three are read: rawIndexStart
            // 10, t 2, k 1 gives (10 + 6 + 1) * 4 = 68, reading floats 68 to 70.
            const std::uint64_t first = (std::uint64_t{call.rawIndexStart} + 3ull * t + k) * 4;
            if (first + 3 > data.triPosFloats.size()) return false;
            out[k] = {data.triPosFloats[first], data.triPosFloats[first + 1], data.triPosFloats[first + 2]};
        }
    }
    return true;
}

// Takes the first triangle in the call's order that covers the point with a depth in 0 to 1, not
// the nearest one; a triangle whose vertices run past the arrays ends the search as a miss, even
// if later triangles would hit.
bool callHitDepth(const DrawData& data, const DrawCall& call, bool indexed, float x, float y, float& depth) {
    const std::uint32_t triangles = call.triangleCount > 0 ? static_cast<std::uint32_t>(call.triangleCount) : 0;
    for (std::uint32_t t = 0; t < triangles; ++t) {
        PickVertex vertices[3];
        if (!triangleVertices(data, call, indexed, t, vertices)) return false;
        float triangle = 0.0f;
        // Covering triangles whose depth lies outside 0 to 1 are passed over and the search goes
        // on.
        if (triangleDepth(vertices[0], vertices[1], vertices[2], x, y, triangle) && triangle >= 0.0f &&
            triangle <= 1.0f) {
            depth = triangle;
            return true;
        }
    }
    return false;
}

}  // namespace

// Visits every call of every pair and projection in workload order, testing rectangles in fixed
// point and triangles in floating point, then replaces the candidate list with the hits nearest
// first and opens the popup that drawCallPopup shows.
void DebuggerInspector::pickDrawCalls(const Workload& workload, float x, float y) {
    const DrawData& data = workload.drawData;
    const std::int32_t fixedX = toFixedPoint(x);
    const std::int32_t fixedY = toFixedPoint(y);
    const auto total = static_cast<float>(workload.drawCallCount);
    std::vector<PickHit> hits;
    std::uint32_t callNumber = 0;
    // Each level is bounded by both its declared count and its vector's size, so a count larger
    // than the stored vector never indexes past it.
    const std::uint32_t pairCount =
        std::min<std::uint64_t>(workload.framebufferPairCount, workload.framebufferPairs.size());
    for (std::uint32_t p = 0; p < pairCount; ++p) {
        const FramebufferPair& pair = workload.framebufferPairs[p];
        const std::uint32_t projectionCount = std::min<std::uint64_t>(pair.projectionCount, pair.projections.size());
        for (std::uint32_t j = 0; j < projectionCount; ++j) {
            const Projection& projection = pair.projections[j];
            const std::uint32_t callCount =
                std::min<std::uint64_t>(projection.drawCallCount, projection.drawCalls.size());
            // callNumber counts every call visited, hit or not and of any projection type, so it
            // is the call's position across the whole workload.
            for (std::uint32_t c = 0; c < callCount; ++c, ++callNumber) {
                const DrawCall& call = projection.drawCalls[c];
                if (projection.type == Projection::Rectangle) {
                    // Rectangles have no depth of their own: the one drawn last lies nearest.
                    // A workload whose total undercounts its calls puts them farthest.
                    if (call.rect.containsPoint(fixedX, fixedY)) {
                        // With total 4, call numbers 0 to 3 get depths 1.0, 0.75, 0.5 and 0.25, so
                        // the last rectangle sorts first.
                        const float depth = callNumber < total ? 1.0f - static_cast<float>(callNumber) / total : 1.0f;
                        hits.push_back({{p, j, c}, depth});
                    }
                    continue;
                }
                float depth = 0.0f;
                // 3D projections read indexed screen positions; the others read raw triangle
                // floats.
                if (callHitDepth(data, call, projection.is3D(), x, y, depth)) hits.push_back({{p, j, c}, depth});
            }
        }
    }
    // Without a hit the old candidates and the popup state stay as they were.
    if (hits.empty()) return;

    // The stable sort keeps workload order among equal depths.
    std::stable_sort(hits.begin(), hits.end(), [](const PickHit& a, const PickHit& b) { return a.depth < b.depth; });
    callCandidates.clear();
    for (const PickHit& hit : hits) {
        if (std::find(callCandidates.begin(), callCandidates.end(), hit.call) == callCandidates.end()) {
            callCandidates.push_back(hit.call);
        }
    }
    // ImGui resolves popup IDs against the current ID stack, so drawCallPopup's BeginPopup must
    // run in the same window scope to find this popup.
    ImGui::OpenPopup(callPopupId);
}

// Runs every frame; returns openSelection, which this method only ever sets to true.
bool DebuggerInspector::drawCallPopup(Workload& workload) {
    callHovered = false;
    // Hover state is cleared first so that it reports only a row hovered in this frame.
    hoveredPair = hoveredProjection = hoveredCall = 0;
    if (!ImGui::BeginPopup(callPopupId)) {
        // A closed popup drops its candidates, so showing it again needs a fresh pick.
        callCandidates.clear();
        return openSelection;
    }
    for (const CallIndices& candidate : callCandidates) {
        // A candidate of an earlier workload may name calls this one does not have.
        if (candidate.pair >= workload.framebufferPairCount || candidate.pair >= workload.framebufferPairs.size())
            continue;
        FramebufferPair& pair = workload.framebufferPairs[candidate.pair];
        if (candidate.projection >= pair.projectionCount || candidate.projection >= pair.projections.size()) continue;
        Projection& projection = pair.projections[candidate.projection];
        if (candidate.call >= projection.drawCallCount || candidate.call >= projection.drawCalls.size()) continue;

        // Rows read like "<pair label> - <projection label> - Call #5", in candidate order,
        // nearest first.
        const std::string label = framebufferPairLabel(candidate.pair) + " - " +
                                  projectionLabel(workload, candidate.pair, candidate.projection) + " - Call #" +
                                  std::to_string(candidate.call);
        const bool clicked = ImGui::Selectable(label.c_str());
        if (ImGui::IsItemHovered()) {
            // The highlight is written into the workload's own call, which is why the workload is
            // taken by non-const reference.
            projection.drawCalls[candidate.call].highlightColor = DebuggerHighlight::hover();
            callHovered = true;
            hoveredPair = candidate.pair;
            hoveredProjection = candidate.projection;
            hoveredCall = candidate.call;
        }
        if (clicked) {
            selectedPair = candidate.pair;
            selectedProjection = candidate.projection;
            selectedCall = candidate.call;
            // A new call selection clears the load-operation and texture-tile selections to -1.
            selectedLoadOperation = -1;
            selectedTextureTile = -1;
            openSelection = true;
            ImGui::CloseCurrentPopup();
            break;
        }
    }
    // Reached only when BeginPopup returned true, as ImGui requires for EndPopup.
    ImGui::EndPopup();
    return openSelection;
}

}  // namespace Lumora
