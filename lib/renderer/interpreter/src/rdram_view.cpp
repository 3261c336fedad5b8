#include "lumora/interpreter/rdram_view.hpp"

#include <cstring>

#include <xxhash.h>

#include "lumora/interpreter/renderer_math.hpp"

namespace Lumora {

bool RDRAMView::readFixedMatrix(std::uint32_t address, FixedMatrix& out) const {
    if (!contains(address, fixedMatrixBytes)) return false;
    // A halfword at A is read at A xor 2: from an address of 2 or 3 mod 4 the last one lies
    // two bytes past the record (and the first two bytes before it, which stay inside).
    const std::uint64_t lastHalfword = std::uint64_t{address} + fixedMatrixBytes - 2;
    if (!contains(lastHalfword ^ 2u, 2)) return false;
    for (std::uint32_t i = 0; i < 16; ++i) {
        out.integer[i] = vexo::load_s16(base_, gameAddress(address + 2 * i));
        out.fraction[i] = vexo::load_u16(base_, gameAddress(address + 32 + 2 * i));
    }
    return true;
}

bool RDRAMView::readMatrix(std::uint32_t address, float out[16]) const {
    FixedMatrix fixed;
    if (!readFixedMatrix(address, fixed)) return false;
    Math::fixedToFloatMatrix(fixed, out);
    return true;
}

void RDRAMView::copyStoredBytes(std::uint32_t address, void* destination, std::uint64_t length) const {
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::uint64_t inside = insideLength(address, length);
    if (inside != 0) std::memcpy(out, base_ + address, inside);
    if (length > inside) std::memset(out + inside, 0, length - inside);
}

std::uint64_t RDRAMView::hashStoredBytes(std::uint32_t address, std::uint64_t length) const {
    const std::uint64_t inside = insideLength(address, length);
    if (inside == length) return XXH3_64bits(base_ + address, length);

    // A range reaching past the view hashes its inside bytes and then the count of the
    // missing ones: the same for the same RDRAM, and no time spent on bytes that are not there.
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    if (inside != 0) XXH3_64bits_update(state, base_ + address, inside);
    const std::uint64_t missing = length - inside;
    XXH3_64bits_update(state, &missing, sizeof(missing));
    const std::uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return hash;
}

void RDRAMView::writeStoredBytes(std::uint32_t address, const void* source, std::uint64_t length) const {
    const std::uint64_t inside = insideLength(address, length);
    if (inside != 0) std::memcpy(base_ + address, source, inside);
}

void RDRAMView::writeConsoleBytes(std::uint32_t address, const void* source, std::uint64_t length) const {
    const std::uint64_t inside = insideLength(address, length);
    if (inside != 0) vexo::copy_to_rdram(base_, gameAddress(address), source, inside);
}

}  // namespace Lumora
