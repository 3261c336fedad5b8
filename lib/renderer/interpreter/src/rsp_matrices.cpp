/*
 * Keeps the RSP's matrix and viewport stacks and turns them into per-draw transform records.
 * matrix and matrixFloat read a matrix from RDRAM and pass it to applyMatrix, which loads or
 * multiplies it onto either the modelview stack or the projection stacks. A projection is kept
 * both merged and split into view and projection parts. Changes only raise flags; updateTransforms
 * later reads them, appends world and view-projection entries to the current workload's DrawData,
 * and registers projections with the current framebuffer pair. Split matrices from setSplitMatrix
 * are folded into every emitted transform.
 */
#include <cmath>

#include "lumora/interpreter/rsp.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

Matrix4 fromRows(const float values[16]) {
    Matrix4 m{};
    // Values are row-major, so index 6 lands in row 1, column 2.
    for (std::size_t i = 0; i < 16; ++i) m[i / 4][i % 4] = values[i];
    return m;
}

// Records outside RDRAM read as zero matrices.
Matrix4 readFixedMatrix(const RDRAMView& rdram, std::uint32_t address) {
    float values[16] = {};
    // When the record is out of range, readMatrix returns false without writing, and the
    // zero-filled values become a zero matrix.
    rdram.readMatrix(address, values);
    return fromRows(values);
}

Matrix4 readFloatMatrix(const RDRAMView& rdram, std::uint32_t address) {
    float values[16] = {};
    // Sixteen consecutive 4-byte floats in row order.
    for (std::uint32_t i = 0; i < 16; ++i) values[i] = rdram.readF32(address + 4 * i);
    return fromRows(values);
}

}  // namespace

void RSP::matrix(std::uint32_t address, std::uint8_t parameter) {
    // The raw segmented address is passed along too, so it can be stored with the resulting stack
    // entry.
    applyMatrix(readFixedMatrix(state.rdram(), fromSegmented(address)), address, parameter);
}

void RSP::matrixFloat(std::uint32_t address, std::uint8_t parameter) {
    applyMatrix(readFloatMatrix(state.rdram(), fromSegmented(address)), address, parameter);
}

void RSP::applyMatrix(const Matrix4& m, std::uint32_t address, std::uint8_t parameter) {
    const bool load = (parameter & matrixLoadBit) != 0;
    if ((parameter & matrixProjectionBit) != 0) {
        const std::uint32_t t = projectionTop();
        if (load) {
            mergedProjectionStack[t] = m;
            // A loaded matrix that isViewProjection accepts is split into view and projection
            // parts; any other matrix becomes the projection with an identity view.
            if (Math::isViewProjection(m)) {
                Math::decomposeViewProjection(m, viewStack[t], projectionStack[t]);
            } else {
                projectionStack[t] = m;
                viewStack[t] = Math::identityMatrix();
            }
        } else {
            // m multiplies on the left, so it applies before the existing top under the row-vector
            // convention.
            mergedProjectionStack[t] = Math::multiply(m, mergedProjectionStack[t]);
            // A translation or rotation moves the camera; anything else reshapes the projection.
            if (!Math::isAffine(m) || Math::isIdentity(m)) {
                projectionStack[t] = Math::multiply(m, projectionStack[t]);
            } else {
                viewStack[t] = Math::multiply(m, viewStack[t]);
            }
        }
        // Both address forms are kept so that updateTransforms can tie emitted transforms back to
        // their RDRAM source.
        projectionSegmentedAddresses[t] = address;
        projectionPhysicalAddresses[t] = fromSegmented(address);
        projectionChanged = 1;
        // Any projection change drops the cached inverse used for forced combined matrices.
        invertedProjectionValid = 0;
    } else {
        // A push copies the current top into a new slot. At capacity the push is skipped, and the
        // load or multiply lands on the current top.
        if ((parameter & matrixPushBit) != 0 && modelViewStackSize < static_cast<std::int32_t>(modelViewCapacity)) {
            modelViewStack[modelViewStackSize] = modelViewStack[modelViewTop()];
            ++modelViewStackSize;
        }
        const std::uint32_t t = modelViewTop();
        modelViewStack[t] = load ? m : Math::multiply(m, modelViewStack[t]);
        modelViewSegmentedAddresses[t] = address;
        modelViewPhysicalAddresses[t] = fromSegmented(address);
    }
    // Set for both stacks so that the next updateTransforms recomputes the combined matrix.
    modelViewProjectionChanged = 1;
}

void RSP::popMatrix(std::uint32_t count) {
    // Pops at most count entries and never the last one; a count of 0 or a one-entry stack changes
    // nothing and sets no flag.
    for (std::uint32_t i = 0; i < count && modelViewStackSize > 1; ++i) {
        --modelViewStackSize;
        modelViewProjectionChanged = 1;
    }
}

void RSP::pushProjection() {
    if (projectionStackSize >= static_cast<std::int32_t>(stackCapacity)) return;
    const std::uint32_t t = projectionTop();
    // All four parallel stacks grow together and stay index-aligned. The new top equals the old
    // one, so no change flag is needed.
    for (auto* stack : {&viewStack, &projectionStack, &mergedProjectionStack, &invertedProjectionStack}) {
        (*stack)[t + 1] = (*stack)[t];
    }
    projectionSegmentedAddresses[t + 1] = projectionSegmentedAddresses[t];
    projectionPhysicalAddresses[t + 1] = projectionPhysicalAddresses[t];
    ++projectionStackSize;
}

void RSP::popProjection() {
    if (projectionStackSize <= 1) return;
    --projectionStackSize;
    modelViewProjectionChanged = 1;
    projectionChanged = 1;
    invertedProjectionValid = 0;
}

void RSP::insertMatrix(std::uint16_t offset, std::uint32_t value) {
    // offset acts as a signed 16-bit distance: adding 128 maps -128..63 to d 0..191, and anything
    // else is ignored. d 0–63 addresses the modelview top, 64–127 the merged projection top, and
    // 128–191 the combined matrix.
    std::uint32_t d = (offset + 128u) & 0xFFFF;
    if (d > 191) return;
    Matrix4* target = nullptr;
    if (d >= 128) {
        target = &modelViewProjection;
        modelViewProjectionForced = 1;
        d -= 128;
    } else if (d >= 64) {
        target = &mergedProjectionStack[projectionTop()];
        projectionChanged = 1;
        invertedProjectionValid = 0;
        d -= 64;
    } else {
        target = &modelViewStack[modelViewTop()];
    }
    // As in a fixed matrix record, the first 32 bytes hold the integer halves and the last 32 the
    // fractions, two bytes per element.
    const bool integerHalves = d < 32;
    const std::uint32_t e = integerHalves ? d : d - 32;
    // With eight bytes per row and two per element, the element index is e / 2. For example, e =
    // 12 gives row 1, column 2 (element 6), and the word's low half goes to element 7.
    const std::uint32_t first = (e >> 3) * 4 + ((e >> 1) & 3);
    const auto set = [&](std::uint32_t element, std::uint32_t half) {
        if (integerHalves) {
            // Integer halves are signed, so 0xFFFF sets an integer part of -1.
            Math::setMatrixInteger(*target, element / 4, element % 4, static_cast<std::int16_t>(half));
        } else {
            Math::setMatrixFraction(*target, element / 4, element % 4, half);
        }
    };
    set(first, value >> 16);
    // The last element of the matrix has no neighbour to take the second half.
    if (first + 1 < 16) set(first + 1, value & 0xFFFF);
}

void RSP::forceMatrix(std::uint32_t address) {
    // The combined matrix is taken as given and marked forced, so updateTransforms derives the
    // world transform from it instead of recomputing it.
    modelViewProjection = readFixedMatrix(state.rdram(), fromSegmented(address));
    modelViewProjectionChanged = 0;
    modelViewProjectionForced = 1;
}

void RSP::computeModelViewProjection() {
    // Both flags clear because the combined matrix now matches the stack tops.
    modelViewProjection = Math::multiply(modelViewStack[modelViewTop()], mergedProjectionStack[projectionTop()]);
    modelViewProjectionChanged = 0;
    modelViewProjectionForced = 0;
}

void RSP::setSplitMatrix(std::uint32_t address, Matrix4& split, Matrix4& inverse) {
    // Rebuilds the split product, its rotation part and its inverse from viewSplit and
    // projectionSplit. It then marks projection, combined matrix, lights and look-at as changed.
    split = readFloatMatrix(state.rdram(), fromSegmented(address));
    inverse = Math::inverse(split);
    splitProduct = Math::multiply(viewSplit, projectionSplit);
    splitRotation = Math::upperLeft3x3(splitProduct);
    splitProductInverse = Math::inverse(splitProduct);
    projectionChanged = 1;
    modelViewProjectionChanged = 1;
    lightsChanged = 1;
    lookAtChanged = 1;
}

void RSP::setViewport(std::uint32_t address) {
    setViewportWithOrigin(address, viewportOrigin, viewportOffsetX, viewportOffsetY);
}

void RSP::setViewportWithOrigin(std::uint32_t address, std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY) {
    const RDRAMView& rdram = state.rdram();
    const std::uint32_t a = fromSegmented(address);
    RSPViewport& viewport = viewportStack[viewportTop()];
    // Scale and translate x and y carry two fraction bits, so a raw 640 reads as 160.0, and z is
    // divided by 1024. The halfwords at offsets 6 and 14 are not read.
    viewport.scale[0] = static_cast<float>(rdram.readS16(a)) * 0.25f;
    viewport.scale[1] = static_cast<float>(rdram.readS16(a + 2)) * 0.25f;
    viewport.scale[2] = static_cast<float>(rdram.readS16(a + 4)) / 1024.0f;
    // Only translate x goes through the RDP origin adjustment. Both offsets are added in raw units
    // before the 0.25 scale.
    viewport.translate[0] = static_cast<float>(state.rdp.applyOrigin(rdram.readS16(a + 8), origin) + offsetX) * 0.25f;
    viewport.translate[1] = static_cast<float>(rdram.readS16(a + 10) + offsetY) * 0.25f;
    viewport.translate[2] = static_cast<float>(rdram.readS16(a + 12)) / 1024.0f;
    viewportOrigins[viewportTop()] = origin;
    viewportChanged = 1;
}

void RSP::setViewportOrigin(std::uint16_t origin, std::int16_t offsetX, std::int16_t offsetY) {
    // Stored for later setViewport calls only; the current viewport is unchanged until one runs.
    // The origin keeps 12 bits.
    viewportOrigin = origin & 0xFFF;
    viewportOffsetX = offsetX;
    viewportOffsetY = offsetY;
}

void RSP::pushViewport() {
    if (viewportStackSize >= static_cast<std::int32_t>(stackCapacity)) return;
    // Copies the top viewport and its origin into the next slot; a full stack ignores the push.
    viewportStack[viewportTop() + 1] = viewportStack[viewportTop()];
    viewportOrigins[viewportTop() + 1] = viewportOrigins[viewportTop()];
    ++viewportStackSize;
}

void RSP::popViewport() {
    if (viewportStackSize <= 1) return;
    --viewportStackSize;
    viewportChanged = 1;
}

void RSP::setClipRatio(std::uint32_t index, std::int16_t value) {
    // Indices beyond the four ratios are ignored.
    if (index >= clipRatios.size()) return;
    clipRatios[index] = value;
    viewportChanged = 1;
}

void RSP::setClipRatios(std::int16_t ratio) {
    const auto negative = static_cast<std::int16_t>(-ratio);
    // The first two ratios take the value and the last two its negation.
    clipRatios = {ratio, ratio, negative, negative};
    viewportChanged = 1;
}

std::uint32_t RSP::projectionType() const {
    const Matrix4& p = projectionStack[projectionTop()];
    // A zero p[3][3] with a non-negligible p[1][1] counts as perspective; everything else is
    // orthographic.
    return p[3][3] == 0.0f && std::fabs(p[1][1]) > 1e-6f ? Projection::Perspective : Projection::Orthographic;
}

void RSP::commitGroup(MatrixGroupStack& groups) {
    // Only a changed group is appended, and only once. currentIndex then names its position in the
    // workload's matrixGroups until the next commit.
    if (groups.changed == 0) return;
    std::vector<MatrixGroup>& matrixGroups = state.currentWorkload().drawData.matrixGroups;
    groups.currentIndex = static_cast<std::uint32_t>(matrixGroups.size());
    matrixGroups.push_back(groups.entries[static_cast<std::size_t>(groups.size - 1)]);
    groups.changed = 0;
}

void RSP::updateTransforms() {
    commitGroup(worldGroups);
    Workload& workload = state.currentWorkload();
    DrawData& data = workload.drawData;
    const std::uint32_t mv = modelViewTop();
    const std::uint32_t t = projectionTop();
    bool pushWorld = false;
    Matrix4 world{};
    // A recomputed combined matrix gives the world transform as modelview times the split product.
    // A forced one may not match the modelview stack, so world is recovered as combined times the
    // inverse merged projection. That inverse stays cached until a projection change clears
    // invertedProjectionValid.
    if (modelViewProjectionChanged != 0) {
        computeModelViewProjection();
        world = Math::multiply(modelViewStack[mv], splitProduct);
        pushWorld = true;
    } else if (modelViewProjectionForced != 0) {
        modelViewProjectionForced = 0;
        if (invertedProjectionValid == 0) {
            invertedProjectionStack[t] = Math::inverse(mergedProjectionStack[t]);
            invertedProjectionValid = 1;
        }
        world = Math::multiply(Math::multiply(modelViewProjection, invertedProjectionStack[t]), splitProduct);
        pushWorld = true;
    }
    if (pushWorld) {
        // Each world array gets one entry per push so they stay index-aligned. The address map
        // records that index, and worldVertexStarts records the count of worldIndices so far.
        worldIndex = static_cast<std::uint16_t>(data.worldTransforms.size());
        data.worldTransforms.push_back(world);
        workload.transformAddressMap.emplace(modelViewPhysicalAddresses[mv],
                                             static_cast<std::uint32_t>(data.worldGroupIndices.size()));
        data.worldGroupIndices.push_back(worldGroups.currentIndex);
        data.worldSegmentedAddresses.push_back(modelViewSegmentedAddresses[mv]);
        data.worldPhysicalAddresses.push_back(modelViewPhysicalAddresses[mv]);
        data.worldVertexStarts.push_back(static_cast<std::uint32_t>(data.worldIndices.size()));
    }
    // The first call after reset, or any projection or viewport change, flushes state and records
    // a view projection.
    if (projectionIndex < 0 || projectionChanged != 0 || viewportChanged != 0) {
        state.flush();
        addViewProjection(projectionType());
    }
}

void RSP::addViewProjection(std::uint32_t type) {
    commitGroup(viewProjGroups);
    Workload& workload = state.currentWorkload();
    DrawData& data = workload.drawData;
    // When neither flag is set, as on the first update after reset(), nothing is appended and the
    // pair is given the existing viewProjIndex.
    if (projectionChanged != 0 || viewportChanged != 0) {
        const std::uint32_t t = projectionTop();
        const std::uint32_t u = viewportTop();
        viewProjIndex = static_cast<std::uint16_t>(data.viewProjTransforms.size());
        workload.transformAddressMap.emplace(projectionPhysicalAddresses[t],
                                             static_cast<std::uint32_t>(data.viewProjGroupIndices.size()));
        // Each stored transform is left-multiplied by the matching split inverse. The view,
        // projection, view-projection, group, viewport, origin and clip-ratio arrays all grow
        // together.
        data.viewTransforms.push_back(Math::multiply(viewSplitInverse, viewStack[t]));
        data.projTransforms.push_back(Math::multiply(projectionSplitInverse, projectionStack[t]));
        data.viewProjTransforms.push_back(Math::multiply(splitProductInverse, mergedProjectionStack[t]));
        data.viewProjGroupIndices.push_back(viewProjGroups.currentIndex);
        data.rspViewportVector.push_back(viewportStack[u]);
        data.viewportOrigins.push_back(viewportOrigins[u]);
        data.viewportClipRatios.push_back(clipRatios);
        projectionChanged = 0;
        viewportChanged = 0;
    }
    FramebufferPair& pair = workload.framebufferPairs[workload.currentFramebufferPairIndex()];
    // Runs whether or not anything was appended. The pair's returned index makes projectionIndex
    // non-negative, which stops updateTransforms from recording again until a flag changes.
    projectionIndex = static_cast<std::int32_t>(pair.addProjection(viewProjIndex, type));
}

}  // namespace Lumora
