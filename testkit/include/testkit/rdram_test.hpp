#pragma once
// Fixture for tests that work on the console memory image: the runtime's own 4 GiB
// reservation, made once per process and reset before every test.

#include <cstdint>
#include <span>

#include <gtest/gtest.h>

namespace testkit {

class RdramTest : public ::testing::Test {
protected:
    // Every page reads zero again; everything beyond the first 512 MiB is back to no
    // access, so ranges a previous test mapped do not leak into this one.
    void SetUp() override;
    // Puts back the host rounding mode found at SetUp.
    void TearDown() override;

    // Values at game addresses, in the console's byte order (cartridge constants, records).
    void put_u8(std::uint32_t addr, std::uint8_t value);
    void put_u16(std::uint32_t addr, std::uint16_t value);
    void put_u32(std::uint32_t addr, std::uint32_t value);
    void put_f32(std::uint32_t addr, float value);
    void put_f64(std::uint32_t addr, double value);
    void put_bytes(std::uint32_t addr, std::span<const std::uint8_t> bytes);

    std::uint8_t u8_at(std::uint32_t addr) const;
    std::uint16_t u16_at(std::uint32_t addr) const;
    std::uint32_t u32_at(std::uint32_t addr) const;
    float f32_at(std::uint32_t addr) const;
    double f64_at(std::uint32_t addr) const;

    std::uint8_t* rdram = nullptr;

private:
    int host_rounding_ = 0;
};

}  // namespace testkit
