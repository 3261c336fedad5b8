/*
 * Keeps the RSP's mode state. Geometry-mode and other-mode words each live on a fixed-capacity
 * stack whose top entry, at size - 1, is the current value, and matrix groups live on two stacks
 * chosen by the projection flag. Changes to the geometry-mode top mark the GeometryMode attribute
 * on state, and changes to the other-mode top are sent whole to state.rdp; pushes only copy the
 * top, so they notify nothing. Pops never drop the last entry, which keeps the top index valid.
 * The image setters resolve addresses with fromSegmentedUnmasked before handing them to the RDP.
 */
#include "lumora/interpreter/draw_attribute.hpp"
#include "lumora/interpreter/rsp.hpp"
#include "lumora/interpreter/state.hpp"

namespace Lumora {
namespace {

// The bits [shift, shift + length) that lie inside a 32-bit word.
std::uint32_t fieldMask(std::uint32_t length, std::uint32_t shift) {
    if (shift >= 32 || length == 0) return 0;
    // Computed in 64 bits so lengths up to 63 shift without overflow, and 64 or more counts as all
    // ones. The shifted result is cut to 32 bits, so length 2 with shift 4 gives 0x30.
    const std::uint64_t ones = length >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
    return static_cast<std::uint32_t>(ones << shift);
}

// Clears the field in word and ORs bits in as given, so bits must already sit at the field's
// position. For example, word 0xFF with length 2, shift 4 and bits 0x10 gives 0xDF.
std::uint32_t replaceField(std::uint32_t word, std::uint32_t length, std::uint32_t shift, std::uint32_t bits) {
    return bits | (word & ~fieldMask(length, shift));
}

}  // namespace

void RSP::setGeometryMode(std::uint32_t bits) {
    // Each geometry-mode change writes the top entry at geometryModeStackSize - 1, so the stack
    // must hold at least one entry; the pop keeps it.
    geometryModeStack[static_cast<std::size_t>(geometryModeStackSize - 1)] |= bits;
    state.markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::clearGeometryMode(std::uint32_t bits) {
    geometryModeStack[static_cast<std::size_t>(geometryModeStackSize - 1)] &= ~bits;
    state.markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::modifyGeometryMode(std::uint32_t keep, std::uint32_t set) {
    std::uint32_t& top = geometryModeStack[static_cast<std::size_t>(geometryModeStackSize - 1)];
    // Bits outside keep are cleared before set is ORed in. For example, keep 0xFFFFFFFE with set 4
    // clears bit 0 and sets bit 2.
    top = set | (keep & top);
    state.markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::pushGeometryMode() {
    // A push onto a full stack is ignored.
    if (geometryModeStackSize >= static_cast<std::int32_t>(stackCapacity)) return;
    // The new top starts from geometryMode(), and no attribute is marked here.
    geometryModeStack[static_cast<std::size_t>(geometryModeStackSize)] = geometryMode();
    ++geometryModeStackSize;
}

void RSP::popGeometryMode() {
    // The bottom entry is never popped. The mark is needed because the new top may differ from the
    // old one.
    if (geometryModeStackSize < 2) return;
    --geometryModeStackSize;
    state.markAttributeChanged(DrawAttribute::GeometryMode);
}

void RSP::setOtherMode(std::uint32_t high, std::uint32_t low) {
    otherModeStack[static_cast<std::size_t>(otherModeStackSize - 1)] = {low, high};
    state.rdp.setOtherMode(high, low);
}

void RSP::setOtherModeL(std::uint32_t length, std::uint32_t shift, std::uint32_t bits) {
    OtherMode& top = otherModeStack[static_cast<std::size_t>(otherModeStackSize - 1)];
    // Only the chosen field of the low word changes, and the RDP then gets both words again.
    top.low = replaceField(top.low, length, shift, bits);
    state.rdp.setOtherMode(top.high, top.low);
}

void RSP::setOtherModeH(std::uint32_t length, std::uint32_t shift, std::uint32_t bits) {
    OtherMode& top = otherModeStack[static_cast<std::size_t>(otherModeStackSize - 1)];
    top.high = replaceField(top.high, length, shift, bits);
    state.rdp.setOtherMode(top.high, top.low);
}

void RSP::pushOtherMode() {
    if (otherModeStackSize >= static_cast<std::int32_t>(stackCapacity)) return;
    // The copy needs no RDP update because the current value does not change.
    otherModeStack[static_cast<std::size_t>(otherModeStackSize)] = otherModeStack[static_cast<std::size_t>(otherModeStackSize - 1)];
    ++otherModeStackSize;
}

void RSP::popOtherMode() {
    if (otherModeStackSize <= 1) return;
    --otherModeStackSize;
    // The entry below becomes current and is sent to the RDP again.
    const OtherMode& top = otherModeStack[static_cast<std::size_t>(otherModeStackSize - 1)];
    state.rdp.setOtherMode(top.high, top.low);
}

void RSP::setTexture(std::uint8_t tile, std::uint8_t level, std::uint8_t on, std::uint16_t scaleS, std::uint16_t scaleT) {
    // The tile number keeps 3 bits and the level count is level + 1, so level 0 gives one level
    // and level 7 gives eight.
    textureTile = tile & 7;
    textureLevels = static_cast<std::uint8_t>((level & 7) + 1);
    textureOn = on;
    textureScaleS = scaleS;
    textureScaleT = scaleT;
}

void RSP::setColorImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    state.rdp.setColorImage(fmt, siz, width, fromSegmentedUnmasked(address));
}

void RSP::setDepthImage(std::uint32_t address) { state.rdp.setDepthImage(fromSegmentedUnmasked(address)); }

void RSP::setTextureImage(std::uint8_t fmt, std::uint8_t siz, std::uint16_t width, std::uint32_t address) {
    state.rdp.setTextureImage(fmt, siz, width, fromSegmentedUnmasked(address));
}

void RSP::setObjRenderMode(std::uint32_t value) {
    objRenderMode = value;
    state.markAttributeChanged(DrawAttribute::MicrocodeWord);
}

void RSP::setNoNearClipping(bool value) {
    const std::uint8_t byte = value ? 1 : 0;
    // The flush runs only when the value really changes, and it runs before the new value is
    // stored.
    if (byte == noNearClipping) return;
    state.flush();
    noNearClipping = byte;
}

void RSP::setMatrixGroup(std::uint32_t id, bool push, bool projection, const MatrixGroup& settings, bool editExisting) {
    MatrixGroupStack& stack = projection ? viewProjGroups : worldGroups;
    if (!editExisting) {
        // With push set, the group goes into a new top entry unless the stack is full, in which
        // case the top is overwritten. Without push, the top entry is replaced.
        if (push && stack.size < static_cast<std::int32_t>(stack.entries.size())) ++stack.size;
        MatrixGroup group = settings;
        // The stored group takes its id from the argument, not from settings.
        group.id = id;
        stack.entries[static_cast<std::size_t>(stack.size - 1)] = group;
        stack.changed = 1;
        return;
    }
    Workload& workload = state.currentWorkload();
    DrawData& data = workload.drawData;
    // Editing rewrites the groups already recorded in this workload for the transform address,
    // matched through fromSegmented(id).
    const auto [first, last] = workload.transformAddressMap.equal_range(fromSegmented(id));
    for (auto entry = first; entry != last; ++entry) {
        const std::uint32_t k = entry->second;
        std::uint32_t groupIndex = 0;
        if (projection && k < data.viewProjGroupIndices.size()) {
            groupIndex = data.viewProjGroupIndices[k];
        } else if (k < data.worldGroupIndices.size()) {
            groupIndex = data.worldGroupIndices[k];
        } else {
            continue;
        }
        if (groupIndex >= data.matrixGroups.size()) continue;
        MatrixGroup& group = data.matrixGroups[groupIndex];
        // Only groups marked editable are rewritten, and each keeps its own id.
        if (group.editable != 1) continue;
        const std::uint32_t keptId = group.id;
        group = settings;
        group.id = keptId;
    }
}

void RSP::popMatrixGroup(std::uint32_t count, bool projection) {
    MatrixGroupStack& stack = projection ? viewProjGroups : worldGroups;
    // At most count & 0xFF entries are popped and the bottom one always remains, so count 3 on a
    // two-entry stack pops once.
    for (std::uint32_t i = 0; i < (count & 0xFF) && stack.size >= 2; ++i) {
        --stack.size;
        stack.changed = 1;
    }
}

}  // namespace Lumora
