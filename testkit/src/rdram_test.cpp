/*
 * Test fixture that gives every case the process's single RDRAM reservation. SetUp saves the
 * floating-point rounding mode, discards the whole range and makes the part past the committed
 * size inaccessible. TearDown restores the rounding mode, and the put and at helpers read and
 * write through vexo's accessors.
 */
#include "testkit/rdram_test.hpp"

#include <cfenv>

#include "platform/memory.hpp"
#include "vexo/memory.hpp"
#include "vexo/rdram.hpp"

namespace testkit {

namespace {

// One reservation per process, as the runtime makes it; never released.
std::uint8_t* shared_rdram() {
    // The static local is made once per process; a null reservation is kept too, so every later
    // SetUp fails the same assertion.
    static std::uint8_t* const rdram = vexo::reserve_rdram();
    return rdram;
}

}  // namespace

void RdramTest::SetUp() {
    // Saved before the case runs, so TearDown can undo any rounding change the case makes.
    host_rounding_ = std::fegetround();
    rdram = shared_rdram();
    ASSERT_NE(rdram, nullptr) << "could not reserve the RDRAM range";
    // The whole reserved range is discarded at each SetUp because every case in the process shares
    // it.
    ASSERT_TRUE(platform::discard(rdram, vexo::rdram_reserved_size));
    // No access is allowed past the committed size, so a case touching that part faults.
    ASSERT_TRUE(platform::protect(rdram + vexo::rdram_committed_size,
                                  vexo::rdram_reserved_size - vexo::rdram_committed_size,
                                  platform::Protection::None));
}

void RdramTest::TearDown() {
    std::fesetround(host_rounding_);
}

// addr is an RDRAM offset relative to rdram, passed unchanged to vexo.
void RdramTest::put_u8(std::uint32_t addr, std::uint8_t value) { vexo::store_u8(rdram, addr, value); }
void RdramTest::put_u16(std::uint32_t addr, std::uint16_t value) { vexo::store_u16(rdram, addr, value); }
void RdramTest::put_u32(std::uint32_t addr, std::uint32_t value) { vexo::store_u32(rdram, addr, value); }
void RdramTest::put_f32(std::uint32_t addr, float value) { vexo::store_f32(rdram, addr, value); }
void RdramTest::put_f64(std::uint32_t addr, double value) { vexo::store_f64(rdram, addr, value); }

// Copies bytes.size() bytes starting at addr.
void RdramTest::put_bytes(std::uint32_t addr, std::span<const std::uint8_t> bytes) {
    vexo::copy_to_rdram(rdram, addr, bytes.data(), bytes.size());
}

std::uint8_t RdramTest::u8_at(std::uint32_t addr) const { return vexo::load_u8(rdram, addr); }
std::uint16_t RdramTest::u16_at(std::uint32_t addr) const { return vexo::load_u16(rdram, addr); }
std::uint32_t RdramTest::u32_at(std::uint32_t addr) const { return vexo::load_u32(rdram, addr); }
float RdramTest::f32_at(std::uint32_t addr) const { return vexo::load_f32(rdram, addr); }
double RdramTest::f64_at(std::uint32_t addr) const { return vexo::load_f64(rdram, addr); }

}  // namespace testkit
