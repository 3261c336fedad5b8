/*
 * Moves multi-byte fields through the driver's single-byte receive and send, checking the time-out
 * flag after every byte so a field stops at its first failed byte.
 */
#include "host_link_fields.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "host_link_io.hpp"
#include "vexo/memory.hpp"

namespace game::link {

bool receive_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count, std::uint32_t& value) {
    abi::StackFrame frame(ctx, 8);
    value = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        abi::call(rdram, ctx, cartdev_recv_byte, {frame.at(0)});
        if (flag_set(rdram)) return false;
        // Shifting earlier bytes up puts the first byte received highest: 0x12 then 0x34 gives
        // 0x1234.
        value = (value << 8) | vexo::load_u8(rdram, frame.at(0));
    }
    return true;
}

bool send_field(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t count, std::uint32_t value) {
    // i runs from count-1 down to 0, so count 2 with 0x1234 sends 0x12, then 0x34.
    for (std::uint32_t i = count; i-- > 0;) {
        abi::call(rdram, ctx, cartdev_send_byte, {(value >> (8 * i)) & 0xFF});
        if (flag_set(rdram)) return false;
    }
    return true;
}

}  // namespace game::link
