/*
 * Builds a fixed synthetic microcode-data image and writes it into the RSP's DMEM over a
 * pseudo-random background. It also lets tests queue command word pairs, run them as one audio
 * task read from RDRAM, and read DMEM back afterwards. Every DMEM access uses one byte rule: the
 * address is wrapped to 12 bits and XORed with 3, so big-endian byte addresses land inside
 * host-order 32-bit words. SetUp installs the image before a test body runs. words_ collects pairs
 * from add() until run() copies them to list_address and clears them.
 */
#include "audio_fixture.hpp"

#include <cstring>

#include "ucode/aspmain.hpp"
#include "vexo/rsp.hpp"

namespace audio_test {

// Indexed by opcode; install_microcode_data copies entry k to DMEM 0x010 + 2k, where the command
// loop's jump table sits.
const std::uint16_t handler_addresses[16] = {0x1118, 0x1470, 0x11DC, 0x1B38, 0x1214, 0x187C, 0x1254, 0x12D0,
                                             0x12EC, 0x1328, 0x140C, 0x1294, 0x1E24, 0x138C, 0x170C, 0x144C};

namespace {

// Linear congruential step with multiplier 1664525 and increment 1013904223, taken modulo 2^32 by
// unsigned wraparound. Dropping the low 8 bits leaves results in 0..0xFFFFFF. The caller's state
// advances on each call, so reusing one variable gives a stream of values.
std::uint32_t next_random(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Masking to 0..0xFFF makes addresses wrap at 4 KiB, and flipping the low two bits stores
// big-endian byte 0x103 at host offset 0x100 and byte 0x100 at 0x103.
void store_dmem_u8(std::uint32_t addr, std::uint8_t value) { vexo::rsp::dmem[(addr & 0xFFF) ^ 3] = value; }
// The high byte goes to addr, so the halfword is big-endian; at addr 0xFFF the low byte wraps
// round to 0x000.
void store_dmem_u16(std::uint32_t addr, std::uint16_t value) {
    store_dmem_u8(addr, static_cast<std::uint8_t>(value >> 8));
    store_dmem_u8(addr + 1, static_cast<std::uint8_t>(value));
}

MicrocodeData make_microcode_data() {
    MicrocodeData data{};
    // c[6] = 0x7FFF is the weight the mixer test expects on the destination samples.
    const std::int16_t c[8] = {0, 1, 2, -1, 0x0020, 0x0800, 0x7FFF, 0x4000};
    std::memcpy(data.c, c, sizeof c);
    const std::uint16_t masks[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    std::memcpy(data.masks, masks, sizeof masks);
    const std::int16_t factors[4] = {1, 16, 256, 4096};
    std::memcpy(data.factors, factors, sizeof factors);
    for (unsigned k = 0; k < 8; ++k) {
        data.start_weights[k] = 1;
        // The fractions step by 0x2000: 0, 0x2000, up to 0xE000 at k = 7, which still fits in 16
        // bits.
        data.start_fractions[k] = static_cast<std::uint16_t>(0x2000 * k);
    }
    // A fixed seed makes the coefficient table identical on every run.
    std::uint32_t state = 0xC0EF;
    for (auto& row : data.coefficients) {
        for (auto& coefficient : row) {
            // The modulo gives 0..0x8FFF, and subtracting 0x3000 shifts this to -0x3000..0x5FFF,
            // which fits in int16.
            coefficient = static_cast<std::int16_t>(static_cast<int>(next_random(state) % 0x9000) - 0x3000);
        }
    }
    return data;
}

}  // namespace

// Built on the first call as a function-local static, then shared by the installer and by tests
// that compute expected values.
const MicrocodeData& microcode_data() {
    static const MicrocodeData data = make_microcode_data();
    return data;
}

// The modulus 2*amplitude+1 yields 0..2*amplitude, and subtracting amplitude centres the result,
// so the default gives -32767..32767 and amplitude 0 gives all zeros. seed is a by-value copy used
// as the generator state.
std::vector<std::int16_t> noise(std::size_t count, std::uint32_t seed, int amplitude) {
    std::vector<std::int16_t> samples(count);
    for (auto& sample : samples) {
        sample = static_cast<std::int16_t>(static_cast<int>(next_random(seed) % (2 * amplitude + 1)) - amplitude);
    }
    return samples;
}

// Each byte keeps the low 8 bits of a 24-bit generator output.
std::vector<std::uint8_t> noise_bytes(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(next_random(seed));
    }
    return bytes;
}

void install_microcode_data() {
    // Everything the data does not define is noise, as the cartridge's data would be.
    const std::vector<std::uint8_t> fill = noise_bytes(vexo::rsp::dmem_size, 0xD3E3);
    // The background is written first so the defined fields below overwrite it.
    for (std::uint32_t a = 0; a < vexo::rsp::dmem_size; ++a) {
        store_dmem_u8(a, fill[a]);
    }
    const MicrocodeData& data = microcode_data();
    // Eight halfwords each: constants at 0x000..0x00F, start weights at 0x050..0x05F and start
    // fractions at 0x0B0..0x0BF.
    for (unsigned k = 0; k < 8; ++k) {
        store_dmem_u16(0x000 + 2 * k, static_cast<std::uint16_t>(data.c[k]));
        store_dmem_u16(0x050 + 2 * k, static_cast<std::uint16_t>(data.start_weights[k]));
        store_dmem_u16(0x0B0 + 2 * k, data.start_fractions[k]);
    }
    // The jump table occupies 0x010..0x02F, directly after the constant vector.
    for (unsigned k = 0; k < 16; ++k) {
        store_dmem_u16(0x010 + 2 * k, handler_addresses[k]);
    }
    for (unsigned k = 0; k < 4; ++k) {
        store_dmem_u16(0x030 + 2 * k, data.masks[k]);
        store_dmem_u16(0x038 + 2 * k, static_cast<std::uint16_t>(data.factors[k]));
    }
    // 64 rows of four halfwords, 8 bytes per row, fill 0x0C0..0x2BF.
    for (unsigned row = 0; row < 64; ++row) {
        for (unsigned j = 0; j < 4; ++j) {
            store_dmem_u16(0x0C0 + 8 * row + 2 * j, static_cast<std::uint16_t>(data.coefficients[row][j]));
        }
    }
}

void MicrocodeTest::SetUp() {
    // The base fixture is set up first, then DMEM is rewritten with the same image, so every test
    // starts from identical DMEM.
    RdramTest::SetUp();
    install_microcode_data();
}

void MicrocodeTest::add(std::uint32_t w0, std::uint32_t w1) {
    words_.push_back(w0);
    words_.push_back(w1);
}

// Queued words are copied one after another from list_address. The byte length passed to the task
// is 4 per word, or 8 per command. The queue is emptied before the task starts, so later add()
// calls begin a new list. The task's exit reason is returned.
std::int32_t MicrocodeTest::run() {
    for (std::size_t k = 0; k < words_.size(); ++k) {
        put_u32(list_address + 4 * static_cast<std::uint32_t>(k), words_[k]);
    }
    const auto length = static_cast<std::uint32_t>(4 * words_.size());
    words_.clear();
    return ucode::run_audio_task(rdram, list_address, length);
}

std::uint8_t* MicrocodeTest::dmem() { return vexo::rsp::dmem; }
// Applies the same wrap-and-XOR rule as store_dmem_u8, so reads see exactly what the put_ helpers
// wrote.
std::uint8_t MicrocodeTest::dmem_u8(std::uint32_t addr) { return vexo::rsp::dmem[(addr & 0xFFF) ^ 3]; }
// Joins two bytes big-endian: bytes 0x12 then 0x34 give 0x1234.
std::uint16_t MicrocodeTest::dmem_u16(std::uint32_t addr) {
    return static_cast<std::uint16_t>((dmem_u8(addr) << 8) | dmem_u8(addr + 1));
}
std::uint32_t MicrocodeTest::dmem_u32(std::uint32_t addr) {
    return (std::uint32_t{dmem_u16(addr)} << 16) | dmem_u16(addr + 2);
}
void MicrocodeTest::put_dmem_u8(std::uint32_t addr, std::uint8_t value) { store_dmem_u8(addr, value); }
void MicrocodeTest::put_dmem_u16(std::uint32_t addr, std::uint16_t value) { store_dmem_u16(addr, value); }
void MicrocodeTest::put_dmem_u32(std::uint32_t addr, std::uint32_t value) {
    put_dmem_u16(addr, static_cast<std::uint16_t>(value >> 16));
    put_dmem_u16(addr + 2, static_cast<std::uint16_t>(value));
}
// Sample k becomes a big-endian halfword at addr + 2k; the uint16 cast keeps the two's-complement
// bits.
void MicrocodeTest::put_dmem_samples(std::uint32_t addr, std::span<const std::int16_t> samples) {
    for (std::size_t k = 0; k < samples.size(); ++k) {
        put_dmem_u16(addr + 2 * static_cast<std::uint32_t>(k), static_cast<std::uint16_t>(samples[k]));
    }
}
std::vector<std::int16_t> MicrocodeTest::dmem_samples(std::uint32_t addr, std::size_t count) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t k = 0; k < count; ++k) {
        samples[k] = dmem_s16(addr + 2 * static_cast<std::uint32_t>(k));
    }
    return samples;
}

// RDRAM counterpart of put_dmem_samples, writing through the base fixture's put_u16.
void MicrocodeTest::put_samples(std::uint32_t addr, std::span<const std::int16_t> samples) {
    for (std::size_t k = 0; k < samples.size(); ++k) {
        put_u16(addr + 2 * static_cast<std::uint32_t>(k), static_cast<std::uint16_t>(samples[k]));
    }
}
std::vector<std::int16_t> MicrocodeTest::samples_at(std::uint32_t addr, std::size_t count) const {
    std::vector<std::int16_t> samples(count);
    for (std::size_t k = 0; k < count; ++k) {
        samples[k] = static_cast<std::int16_t>(u16_at(addr + 2 * static_cast<std::uint32_t>(k)));
    }
    return samples;
}

}  // namespace audio_test
