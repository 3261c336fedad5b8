#include "lumora/frame/game_frame.hpp"

#include <algorithm>

#include "lumora/frame/workload_queue.hpp"
#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {
namespace {

// Projections whose view and projection matrices differ by no more than this are one camera.
constexpr float sameMatrixDistance = 1e-6f;

bool usesDepthImage(const FramebufferPair& pair) { return pair.depthRead != 0 || pair.depthWrite == 1; }

}  // namespace

void GameFrame::build(WorkloadQueue& queue, const std::uint32_t* slots, std::uint32_t count) {
    valid = 0;
    groupsType1.clear();
    groupsType2.clear();
    workloadIndices.assign(slots, slots + count);

    for (const std::uint32_t slot : workloadIndices) {
        const Workload& workload = queue.workload(slot);
        const std::uint32_t pairCount = std::min<std::uint32_t>(
            workload.framebufferPairCount, static_cast<std::uint32_t>(workload.framebufferPairs.size()));
        for (std::uint32_t p = 0; p < pairCount; ++p) {
            const FramebufferPair& pair = workload.framebufferPairs[p];
            for (std::uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); ++j) {
                const std::uint32_t type = pair.projections[j].type;
                if (type != Projection::Perspective && type != Projection::Orthographic) continue;
                std::vector<ProjectionGroup>& groups = type == Projection::Perspective ? groupsType1 : groupsType2;
                const ProjectionReference reference{slot, p, j};
                bool placed = false;
                for (ProjectionGroup& group : groups) {
                    if (isSameProjectionGroup(queue, group, reference)) {
                        group.push_back(reference);
                        placed = true;
                        break;
                    }
                }
                if (!placed) groups.push_back(ProjectionGroup{reference});
            }
        }
    }

    scene = PresetScene();
    // Every perspective projection carries the preset lights of its workload's scene. A repeat
    // is a workload built before, whose projections already carry them.
    for (const ProjectionGroup& group : groupsType1) {
        for (const ProjectionReference& reference : group) {
            Workload& workload = queue.workload(reference.workload);
            if (workload.repeat != 0) continue;
            Projection& projection = workload.framebufferPairs[reference.pair].projections[reference.projection];
            for (const SceneLight& light : workload.sceneLights) projection.appendRecord(light);
        }
    }

    workloadMatches.assign(workloadSlots, WorkloadMatch{});
}

bool GameFrame::isSameProjectionGroup(WorkloadQueue& queue, const ProjectionGroup& group,
                                      const ProjectionReference& candidate) {
    const ProjectionReference& first = group.front();
    const Workload& firstWorkload = queue.workload(first.workload);
    const Workload& candidateWorkload = queue.workload(candidate.workload);
    const FramebufferPair& a = firstWorkload.framebufferPairs[first.pair];
    const FramebufferPair& b = candidateWorkload.framebufferPairs[candidate.pair];
    if (first.workload != candidate.workload || first.pair != candidate.pair) {
        if (usesDepthImage(a) && usesDepthImage(b) && a.depthAddress != b.depthAddress) return false;
        if (a.colorAddress != b.colorAddress || a.colorFmt != b.colorFmt || a.colorSiz != b.colorSiz ||
            a.colorWidth != b.colorWidth) {
            return false;
        }
    }
    // A transform index outside the arrays names no camera: it groups with nothing.
    const auto matrices = [](const Workload& workload, std::uint32_t index, const Matrix4*& view,
                             const Matrix4*& projection) {
        const DrawData& data = workload.drawData;
        if (index >= data.viewTransforms.size() || index >= data.projTransforms.size()) return false;
        view = &data.viewTransforms[index];
        projection = &data.projTransforms[index];
        return true;
    };
    const Matrix4* viewA = nullptr;
    const Matrix4* projA = nullptr;
    const Matrix4* viewB = nullptr;
    const Matrix4* projB = nullptr;
    if (!matrices(firstWorkload, a.projections[first.projection].transformIndex, viewA, projA) ||
        !matrices(candidateWorkload, b.projections[candidate.projection].transformIndex, viewB, projB)) {
        return false;
    }
    return Math::matrixDistance(*viewA, *viewB) <= sameMatrixDistance &&
           Math::matrixDistance(*projA, *projB) <= sameMatrixDistance;
}

}  // namespace Lumora
