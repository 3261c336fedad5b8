// Entry points of the host link built on its transfers: typed values and strings, the
// sync exchange, raw register access, the waits and the register bit setters.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "host_link_fields.hpp"
#include "host_link_io.hpp"
#include "host_link_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace link;
using abi::call;

// A wait for the host with the result decided by the time-out flag.
void wait_result(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, std::uint32_t mask,
                 std::uint32_t expected, std::uint32_t inner_count) {
    timed_wait(rdram, ctx, reg, mask, expected, inner_count);
    vexo::return_s32(ctx, flag_set(rdram) ? 0 : 1);
}

// mirror := (mirror AND NOT bit) OR (a0 << bit number), written to the register.
void set_bit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t reg, unsigned bit) {
    update(rdram, ctx, reg, ~(1u << bit) & 0xFF, vexo::arg_u32(ctx, 0) << bit);
}

}  // namespace

GAME_FUNCTION(cartdev_recv_u16) {
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    std::uint32_t value = 0;
    if (!receive_field(rdram, ctx, 2, value)) return vexo::return_s32(ctx, 0);
    vexo::store_u16(rdram, destination, static_cast<std::uint16_t>(value));
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(cartdev_recv_u32) {
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    std::uint32_t value = 0;
    if (!receive_field(rdram, ctx, 4, value)) return vexo::return_s32(ctx, 0);
    vexo::store_u32(rdram, destination, value);
    vexo::return_s32(ctx, 1);
}

// a0 buffer, a1 capacity: bytes up to and including a 0; those beyond the capacity are
// received and dropped.
GAME_FUNCTION(cartdev_recv_string) {
    const std::uint32_t buffer = vexo::arg_u32(ctx, 0);
    const std::int32_t capacity = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t byte = frame.at(0);
    if (call(rdram, ctx, cartdev_recv_byte, {byte}) == 0) return vexo::return_s32(ctx, 0);
    for (std::int32_t index = 0;; ++index) {
        const std::uint8_t value = vexo::load_u8(rdram, byte);
        if (index < capacity) vexo::store_u8(rdram, buffer + static_cast<std::uint32_t>(index), value);
        if (value == 0) return vexo::return_s32(ctx, 1);
        if (call(rdram, ctx, cartdev_recv_byte, {byte}) == 0) return vexo::return_s32(ctx, 0);
    }
}

GAME_FUNCTION(cartdev_send_u16) {
    const std::uint32_t value = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, send_field(rdram, ctx, 2, value) ? 1 : 0);
}

GAME_FUNCTION(cartdev_send_u32) {
    const std::uint32_t value = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, send_field(rdram, ctx, 4, value) ? 1 : 0);
}

// a0 string: every byte up to and including its 0.
GAME_FUNCTION(cartdev_send_string) {
    for (std::uint32_t at = vexo::arg_u32(ctx, 0);; ++at) {
        const std::uint8_t value = vexo::load_u8(rdram, at);
        call(rdram, ctx, cartdev_send_byte, {value});
        if (flag_set(rdram)) return vexo::return_s32(ctx, 0);
        if (value == 0) return vexo::return_s32(ctx, 1);
    }
}

// v0 = 1 when the host answers the sync byte with the sync answer.
GAME_FUNCTION(cartdev_sync) {
    if (call(rdram, ctx, cartdev_send_byte, {sync_request}) == 0) return vexo::return_s32(ctx, 0);
    abi::StackFrame frame(ctx, 8);
    if (call(rdram, ctx, cartdev_recv_byte, {frame.at(0)}) == 0) return vexo::return_s32(ctx, 0);
    vexo::return_s32(ctx, vexo::load_u8(rdram, frame.at(0)) == sync_answer ? 1 : 0);
}

GAME_FUNCTION(cartdev_reg_read) {
    const std::uint32_t reg = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, read_reg(rdram, ctx, reg));
}

GAME_FUNCTION(cartdev_reg_write) {
    const std::uint32_t reg = vexo::arg_u32(ctx, 0);
    const std::uint32_t value = vexo::arg_u32(ctx, 1);
    write_reg(rdram, ctx, reg, value);
}

// a0 register, a1 mask, a2 expected low byte, a3 inner count.
GAME_FUNCTION(cartdev_reg_wait) {
    wait_result(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2) & 0xFF,
                vexo::arg_u32(ctx, 3));
}

GAME_FUNCTION(cartdev_wait_ack) {
    wait_result(rdram, ctx, status, status_bits::ack, vexo::arg_u32(ctx, 0), inner_polls);
}

GAME_FUNCTION(cartdev_wait_ack_short) { wait_result(rdram, ctx, status, status_bits::ack, vexo::arg_u32(ctx, 0), 1); }

GAME_FUNCTION(cartdev_wait_fifo) {
    wait_result(rdram, ctx, status, status_bits::fifo_ready, vexo::arg_u32(ctx, 0) << 6, inner_polls);
}

GAME_FUNCTION(cartdev_wait_peer) { wait_result(rdram, ctx, peer, peer_ready, vexo::arg_u32(ctx, 0) << 6, inner_polls); }

GAME_FUNCTION(cartdev_wait_attention) {
    wait_result(rdram, ctx, status, status_bits::attention_seen, vexo::arg_u32(ctx, 0) << 1, inner_polls);
}

GAME_FUNCTION(cartdev_set_enable) { set_bit(rdram, ctx, cfg, 6); }
GAME_FUNCTION(cartdev_set_mode) {
    const std::uint32_t mode = vexo::arg_u32(ctx, 0) & ctrl_bits::mode_mask;
    update(rdram, ctx, ctrl, 0xF8, mode);
}
GAME_FUNCTION(cartdev_set_strobe) { set_bit(rdram, ctx, ctrl, 3); }
GAME_FUNCTION(cartdev_set_block_in) { set_bit(rdram, ctx, aux, 3); }
GAME_FUNCTION(cartdev_set_attention) { set_bit(rdram, ctx, aux, 2); }
GAME_FUNCTION(cartdev_set_aux1) { set_bit(rdram, ctx, aux, 1); }
GAME_FUNCTION(cartdev_set_output) { set_bit(rdram, ctx, aux, 0); }
GAME_FUNCTION(cartdev_set_burst) { set_bit(rdram, ctx, cfg, 1); }

GAME_FUNCTION(cartdev_write_data) {
    const std::uint32_t byte = vexo::arg_u32(ctx, 0) & 0xFF;
    update(rdram, ctx, data, 0, byte);
}

GAME_FUNCTION(cartdev_attention_acked) {
    vexo::return_s32(ctx, (read_reg(rdram, ctx, status) & status_bits::attention_seen) != 0 ? 1 : 0);
}

GAME_FUNCTION(cartdev_stub_empty) {}

GAME_FUNCTION(cartdev_stub_true) { vexo::return_s32(ctx, 1); }

}  // namespace game
