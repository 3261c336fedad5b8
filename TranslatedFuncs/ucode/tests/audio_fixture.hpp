#pragma once
// Runs audio command lists through the microcode over a synthetic microcode-data image
// in the runner's DMEM, and reads and writes DMEM bytes by the RSP's byte rule.

#include <cstdint>
#include <span>
#include <vector>

#include "testkit/rdram_test.hpp"

namespace audio_test {

// Command opcodes and the handler addresses the synthetic jump table holds for them.
enum Opcode : std::uint32_t {
    A_SPNOOP,
    A_ADPCM,
    A_CLEARBUFF,
    A_ENVMIXER,
    A_LOADBUFF,
    A_RESAMPLE,
    A_SAVEBUFF,
    A_SEGMENT,
    A_SETBUFF,
    A_SETVOL,
    A_DMEMMOVE,
    A_LOADADPCM,
    A_MIXER,
    A_INTERLEAVE,
    A_POLEF,
    A_SETLOOP,
};
extern const std::uint16_t handler_addresses[16];

inline constexpr std::uint32_t A_INIT = 1;
inline constexpr std::uint32_t A_LOOP = 2;
inline constexpr std::uint32_t A_CONTINUE = 2;
inline constexpr std::uint32_t A_LEFT = 2;
inline constexpr std::uint32_t A_VOL = 4;
inline constexpr std::uint32_t A_AUX = 8;

constexpr std::uint32_t command(std::uint32_t opcode, std::uint32_t flags = 0, std::uint32_t low = 0) {
    return (opcode << 24) | ((flags & 0xFF) << 16) | (low & 0xFFFF);
}

// The synthetic microcode data.
struct MicrocodeData {
    std::int16_t c[8];                 // constant vector at 0x000
    std::uint16_t masks[4];            // 0x030
    std::int16_t factors[4];           // 0x038
    std::int16_t start_weights[8];     // W at 0x050
    std::uint16_t start_fractions[8];  // c at 0x0B0
    std::int16_t coefficients[64][4];  // 0x0C0
};
const MicrocodeData& microcode_data();

// Fills the runner's DMEM as a task start leaves it: the synthetic microcode data at its
// places and noise everywhere else.
void install_microcode_data();

class MicrocodeTest : public testkit::RdramTest {
protected:
    static constexpr std::uint32_t list_address = 0x80300000;
    static constexpr std::uint32_t buffer_base = 0x5C0;

    void SetUp() override;

    void add(std::uint32_t w0, std::uint32_t w1);
    // Runs the list built so far as one task and starts a new list.
    std::int32_t run();

    static std::uint8_t* dmem();
    static std::uint8_t dmem_u8(std::uint32_t addr);
    static std::uint16_t dmem_u16(std::uint32_t addr);
    static std::int16_t dmem_s16(std::uint32_t addr) { return static_cast<std::int16_t>(dmem_u16(addr)); }
    static std::uint32_t dmem_u32(std::uint32_t addr);
    static void put_dmem_u8(std::uint32_t addr, std::uint8_t value);
    static void put_dmem_u16(std::uint32_t addr, std::uint16_t value);
    static void put_dmem_u32(std::uint32_t addr, std::uint32_t value);
    static void put_dmem_samples(std::uint32_t addr, std::span<const std::int16_t> samples);
    static std::vector<std::int16_t> dmem_samples(std::uint32_t addr, std::size_t count);

    void put_samples(std::uint32_t addr, std::span<const std::int16_t> samples);
    std::vector<std::int16_t> samples_at(std::uint32_t addr, std::size_t count) const;

private:
    std::vector<std::uint32_t> words_;
};

// Deterministic pseudo-random samples and bytes.
std::vector<std::int16_t> noise(std::size_t count, std::uint32_t seed, int amplitude = 32767);
std::vector<std::uint8_t> noise_bytes(std::size_t count, std::uint32_t seed);

}  // namespace audio_test
