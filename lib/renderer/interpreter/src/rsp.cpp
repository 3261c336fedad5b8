/*
 * Sets up and resets the RSP state and turns segmented addresses into physical ones. The
 * constructor fills both matrix group stacks with defaults before calling reset(). reset() returns
 * every stack to one entry, clears vertex, light and matrix data, and sets the flags that make the
 * next transform update emit fresh data. setGBI caches the command constants that the matrix code
 * tests parameter bits against.
 */
#include "lumora/interpreter/rsp.hpp"

#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

constexpr std::uint32_t bit31 = 0x80000000u;

}  // namespace

RSP::RSP(State& owner) : state(owner) {
    // Every entry starts from defaults, because reset() only rewrites entry 0 of each group stack.
    worldGroups.entries.fill(MatrixGroup::defaults());
    viewProjGroups.entries.fill(MatrixGroup::defaults());
    reset();
}

void RSP::reset() {
    modelViewStackSize = 1;
    projectionStackSize = 1;
    viewportStackSize = 1;
    geometryModeStackSize = 1;
    otherModeStackSize = 1;

    usedVertexMask = {};
    modelViewStack = {};
    modelViewSegmentedAddresses = {};
    modelViewPhysicalAddresses = {};
    viewStack[0] = {};
    projectionStack[0] = {};
    mergedProjectionStack[0] = {};
    invertedProjectionStack[0] = {};
    vertexSlots = {};
    vertexIndices = {};
    vertexSlotGenerations = {};
    lights = {};
    lightCount = 0;
    fogVectorIndex = 0;
    lightVectorIndex = 0;
    lightVectorCount = 0;
    lookAtVectorIndex = 0;
    vertexColorBase = 0;
    segments = {};
    viewportStack[0] = {};
    // The same pattern setClipRatios(1) produces.
    clipRatios = {1, 1, -1, -1};

    textureTile = 0;
    textureLevels = 0;
    textureOn = 0;
    textureScaleS = 0;
    textureScaleT = 0;

    viewProjIndex = 0;
    worldIndex = 0;
    fogIndex = 0;
    lightIndex = 0;
    lookAtIndex = 0;
    vertexLightCount = 0;
    projectionChanged = 0;
    invertedProjectionValid = 0;
    viewportChanged = 0;
    // A negative index makes the next updateTransforms record a view projection even when no
    // change flag is set.
    projectionIndex = -1;
    modelViewProjection = {};
    modelViewProjectionChanged = 0;
    modelViewProjectionForced = 0;

    lightsChanged = 0;
    fog = {};
    lookAt = {};

    otherModeStack[0] = {0, 0x00080CFF};
    geometryModeStack[0] = 0x00800000;
    // Set so that fog and look-at data count as changed once after a reset.
    fogChanged = 1;
    lookAtChanged = 1;
    resetExtended();
}

void RSP::resetGroups(MatrixGroupStack& groups) {
    groups.size = 1;
    groups.entries[0] = MatrixGroup::defaults();
    groups.changed = 0;
    groups.currentIndex = 0;
}

void RSP::resetExtended() {
    vertexRectMode = 0;
    vertexRectIndex = 0;
    viewportOrigin = noOrigin;
    viewportOffsetX = 0;
    viewportOffsetY = 0;
    viewportOrigins[0] = noOrigin;
    resetGroups(worldGroups);
    resetGroups(viewProjGroups);

    const Matrix4 identity = Math::identityMatrix();
    // Identity split matrices leave the world and view-projection products unchanged until
    // setSplitMatrix loads others.
    viewSplit = identity;
    projectionSplit = identity;
    splitProduct = identity;
    viewSplitInverse = identity;
    projectionSplitInverse = identity;
    splitProductInverse = identity;
    splitRotation = Math::upperLeft3x3(identity);

    vertexOverrides = {};
    forceBranch = 0;
}

std::uint32_t RSP::fromSegmentedUnmasked(std::uint32_t address) const {
    // With extended addressing, an address with bit 31 set is taken as physical and skips the
    // segment lookup.
    if (state.extended.addressing && (address & bit31) != 0) return address;
    // Bits 24–27 pick a segment base that is added to the low 24 bits: 0x06001230 with segment 6
    // at 0x100000 gives 0x101230.
    return (address & 0x00FFFFFF) + segments[(address >> 24) & 0xF];
}

std::uint32_t RSP::fromSegmented(std::uint32_t address) const {
    const std::uint32_t resolved = fromSegmentedUnmasked(address);
    if (state.extended.addressing && (resolved & bit31) != 0) return resolved & 0x7FFFFFFF;
    // Plain addresses are kept to 24 bits and aligned down to 8 bytes, so 0x101234 becomes
    // 0x101230. Extended ones only lose bit 31.
    return resolved & 0x00FFFFF8;
}

void RSP::setGBI(const GBI& gbi) {
    noNearClipping = gbi.flags[GBI::noNearClippingFlag];
    pointLighting = gbi.pointLighting;
    cullBothMask = gbi.constant(GBIConstant::CullBoth);
    cullFrontValue = gbi.constant(GBIConstant::CullFront);
    matrixProjectionBit = gbi.constant(GBIConstant::MatrixProjection);
    matrixLoadBit = gbi.constant(GBIConstant::MatrixLoad);
    matrixPushBit = gbi.constant(GBIConstant::MatrixPush);
    shadingSmoothMask = gbi.constant(GBIConstant::ShadingSmooth);
}

}  // namespace Lumora
