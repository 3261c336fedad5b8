// The parallel host link's transfers: reset, the single-byte handshake in each direction
// and block transfers through the FIFO register with their checksum.

#include <bit>
#include <initializer_list>

#include "game/functions.hpp"
#include "host_link_io.hpp"
#include "host_link_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using namespace link;

// Passes mask 0xF8 with the mode value; every transfer below calls it with 0 before returning
// success.
void set_mode(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mode) {
    update(rdram, ctx, ctrl, 0xF8, mode);
}

// timed_wait reports a time-out through a shared flag that only clear_flag resets, so a flag left
// set by an earlier wait makes this return false as well.
bool wait_ack(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t level) {
    timed_wait(rdram, ctx, status, status_bits::ack, level, inner_polls);
    return !flag_set(rdram);
}

bool wait_fifo_ready(std::uint8_t* rdram, MipsContext* ctx) {
    timed_wait(rdram, ctx, status, status_bits::fifo_ready, status_bits::fifo_ready, inner_polls);
    return !flag_set(rdram);
}

bool wait_peer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t expected) {
    timed_wait(rdram, ctx, peer, peer_ready, expected, inner_polls);
    return !flag_set(rdram);
}

}  // namespace

GAME_FUNCTION(cartdev_init) {
    // The mirrors are zeroed before the registers are written, then every register is written 0
    // and cfg is enabled.
    vexo::store_u32(rdram, mirrors, 0);
    vexo::store_u8(rdram, peer_mirror, 0);
    for (const std::uint32_t reg : {data, aux, cfg, ctrl, peer}) write_reg(rdram, ctx, reg, 0);
    update(rdram, ctx, cfg, 0xFF, cfg_bits::enable);
    clear_flag(rdram);
}

// a0 destination byte; v0 = 1 received, 0 time-out.
GAME_FUNCTION(cartdev_recv_byte) {
    const std::uint32_t destination = vexo::arg_u32(ctx, 0);
    set_mode(rdram, ctx, ctrl_bits::byte_receive);
    // Handshake: raise the strobe, wait for ack high, take the data byte, drop the strobe with
    // mask 0xF7, wait for ack low.
    update(rdram, ctx, ctrl, 0xFF, ctrl_bits::strobe);
    clear_flag(rdram);
    if (!wait_ack(rdram, ctx, 1)) return vexo::return_s32(ctx, 0);
    vexo::store_u8(rdram, destination, read_reg(rdram, ctx, data));
    update(rdram, ctx, ctrl, 0xF7, 0);
    if (!wait_ack(rdram, ctx, 0)) return vexo::return_s32(ctx, 0);
    set_mode(rdram, ctx, 0);
    vexo::return_s32(ctx, 1);
}

// a0 byte; v0 = 1 sent, 0 time-out. The time-out flag is not cleared first.
GAME_FUNCTION(cartdev_send_byte) {
    const std::uint32_t byte = vexo::arg_u32(ctx, 0) & 0xFF;
    set_mode(rdram, ctx, ctrl_bits::byte_send);
    // Mask 0 with the byte as value makes the data register hold exactly that byte.
    update(rdram, ctx, data, 0, byte);
    update(rdram, ctx, aux, 0xFF, aux_bits::output);
    update(rdram, ctx, ctrl, 0xFF, ctrl_bits::strobe);
    if (!wait_ack(rdram, ctx, 1)) return vexo::return_s32(ctx, 0);
    update(rdram, ctx, ctrl, 0xF7, 0);
    if (!wait_ack(rdram, ctx, 0)) return vexo::return_s32(ctx, 0);
    update(rdram, ctx, aux, 0xFE, 0);
    set_mode(rdram, ctx, 0);
    vexo::return_s32(ctx, 1);
}

// a0 destination, a1 count, a2 checksum word; v0 = 1 / 0.
GAME_FUNCTION(cartdev_recv_block) {
    std::uint32_t destination = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    const std::uint32_t checksum = vexo::arg_u32(ctx, 2);
    update(rdram, ctx, aux, 0xFF, aux_bits::block_in);
    set_mode(rdram, ctx, 0);
    update(rdram, ctx, cfg, 0xFF, cfg_bits::burst);
    // Writing rx_start starts the incoming burst that the FIFO loop then drains.
    write_reg(rdram, ctx, rx_start, 0);
    std::int32_t result = 1;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!wait_fifo_ready(rdram, ctx)) {
            result = 0;
            break;
        }
        const std::uint8_t byte = read_reg(rdram, ctx, fifo);
        vexo::store_u8(rdram, destination++, byte);
        // Rotate left by one, then add the byte: bytes 1 and 2 give 0 to 1, then rotl(1) = 2 plus
        // 2 = 4.
        sum = std::rotl(sum, 1) + byte;
    }
    // The checksum word is written only when every byte arrived; on a time-out it is left
    // untouched.
    if (result == 1) vexo::store_u32(rdram, checksum, sum);
    // The teardown runs after both a full block and a time-out.
    update(rdram, ctx, cfg, 0xFD, 0);
    update(rdram, ctx, aux, 0xF7, 0);
    set_mode(rdram, ctx, 0);
    vexo::return_s32(ctx, result);
}

// a0 source, a1 count; v0 = 1 / 0. No checksum is computed on a send.
GAME_FUNCTION(cartdev_send_block) {
    std::uint32_t source = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    const auto send = [&] {
        // The peer must signal ready before the link is switched to block sending.
        if (!wait_peer(rdram, ctx, peer_ready)) return false;
        update(rdram, ctx, ctrl, 0xF8, ctrl_bits::block_send);
        update(rdram, ctx, cfg, 0xFF, cfg_bits::burst);
        update(rdram, ctx, aux, 0xFF, aux_bits::output);
        write_reg(rdram, ctx, status, 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!wait_fifo_ready(rdram, ctx)) return false;
            write_reg(rdram, ctx, fifo, vexo::load_u8(rdram, source++));
        }
        // After the last byte, both the FIFO and the peer's ready line dropping to 0 must be seen
        // before the send counts as done.
        return wait_fifo_ready(rdram, ctx) && wait_peer(rdram, ctx, 0);
    };
    const bool sent = send();
    // The output, burst and mode settings are undone whether or not the send succeeded.
    update(rdram, ctx, aux, 0xFE, 0);
    update(rdram, ctx, cfg, 0xFD, 0);
    set_mode(rdram, ctx, 0);
    vexo::return_s32(ctx, sent ? 1 : 0);
}

}  // namespace game
