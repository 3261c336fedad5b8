// The host link monitor: on each poll tick it serves the host's commands (memory peeks
// and pokes, blocks, a checksummed download, running code, identification and queries)
// until the host stays silent for one receive time-out.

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

constexpr std::uint32_t interrupts_none = 1;
constexpr std::uint32_t icache_base = 0x80000000;
constexpr std::uint32_t icache_size = 0x00800000;

void finish(MipsContext* ctx, bool done) { vexo::return_s32(ctx, done ? 1 : 0); }

// Address and value fields, then the store; nothing is stored when a field timed out.
template <typename Store>
bool poke(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t width, Store store) {
    std::uint32_t address = 0;
    std::uint32_t value = 0;
    if (!receive_field(rdram, ctx, 4, address) || !receive_field(rdram, ctx, width, value)) return false;
    store(address, value);
    return true;
}

template <typename Load>
bool peek(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t width, Load load) {
    std::uint32_t address = 0;
    return receive_field(rdram, ctx, 4, address) && send_field(rdram, ctx, width, load(address));
}

// Address and length fields; false when either timed out.
bool block_fields(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t& address, std::uint32_t& length) {
    return receive_field(rdram, ctx, 4, address) && receive_field(rdram, ctx, 4, length);
}

// Takes a block the monitor refuses off the link in pieces, through a frame on the game
// stack, so that the link stays in step with the host.
void discard_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t length) {
    constexpr std::uint32_t piece = 0x100;
    abi::StackFrame frame(ctx, piece + 8);
    while (length > 0) {
        const std::uint32_t n = length < piece ? length : piece;
        if (call(rdram, ctx, cartdev_recv_block, {frame.at(8), n, frame.at(0)}) == 0) return;
        length -= n;
    }
}

MipsFunction command_function(std::uint8_t command) {
    switch (command) {
    case 0x18: return cartdev_cmd_download;
    case 0x20: return cartdev_cmd_ident;
    case 0x22: return cartdev_exec;
    case 0x23: return cartdev_cmd_query;
    case 0x40: return cartdev_poke8;
    case 0x41: return cartdev_cmd_poke16;
    case 0x42: return cartdev_cmd_poke32;
    case 0x43: return cartdev_cmd_write_block;
    case 0x44: return cartdev_peek8;
    case 0x45: return cartdev_cmd_peek16;
    case 0x46: return cartdev_cmd_peek32;
    case 0x47: return cartdev_cmd_read_block;
    default: return nullptr;
    }
}

}  // namespace

// Serves commands until a receive of its own (waiting for the sync byte) times out.
GAME_FUNCTION(cartdev_dispatch) {
    call(rdram, ctx, cartdev_init, {});
    update(rdram, ctx, cfg, 0xFF, cfg_bits::enable);
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t byte = frame.at(0);
    while (call(rdram, ctx, cartdev_recv_byte, {byte}) != 0) {
        if (vexo::load_u8(rdram, byte) != sync_request) continue;
        if (call(rdram, ctx, cartdev_send_byte, {sync_answer}) == 0) continue;
        if (call(rdram, ctx, cartdev_recv_byte, {byte}) == 0) continue;
        if (const MipsFunction command = command_function(vexo::load_u8(rdram, byte))) call(rdram, ctx, command, {});
    }
}

// Command 0x23: the query hook's answer to the host's value (0 without a hook).
GAME_FUNCTION(cartdev_cmd_query) {
    std::uint32_t value = 0;
    if (!receive_field(rdram, ctx, 4, value)) return finish(ctx, false);
    const std::uint32_t hook = vexo::load_u32(rdram, query_hook);
    const std::uint32_t answer = hook != 0 ? abi::call_at(rdram, ctx, hook, {value}) : 0;
    finish(ctx, send_field(rdram, ctx, 4, answer));
}

// Command 0x20: the identification string, cut to the host's maximum length.
GAME_FUNCTION(cartdev_cmd_ident) {
    std::uint32_t maximum = 0;
    if (!receive_field(rdram, ctx, 4, maximum)) return finish(ctx, false);
    std::uint32_t length = call(rdram, ctx, strlen, {ident_string});
    if (length > maximum) length = maximum;
    send_field(rdram, ctx, 4, length);
    call(rdram, ctx, cartdev_send_block, {ident_string, length});
    finish(ctx, !flag_set(rdram));
}

GAME_FUNCTION(cartdev_poke8) {
    finish(ctx, poke(rdram, ctx, 1, [&](std::uint32_t a, std::uint32_t v) {
               vexo::store_u8(rdram, a, static_cast<std::uint8_t>(v));
           }));
}

GAME_FUNCTION(cartdev_cmd_poke16) {
    finish(ctx, poke(rdram, ctx, 2, [&](std::uint32_t a, std::uint32_t v) {
               vexo::store_u16(rdram, a, static_cast<std::uint16_t>(v));
           }));
}

GAME_FUNCTION(cartdev_cmd_poke32) {
    finish(ctx, poke(rdram, ctx, 4, [&](std::uint32_t a, std::uint32_t v) { vexo::store_u32(rdram, a, v); }));
}

GAME_FUNCTION(cartdev_peek8) {
    finish(ctx, peek(rdram, ctx, 1, [&](std::uint32_t a) -> std::uint32_t { return vexo::load_u8(rdram, a); }));
}

GAME_FUNCTION(cartdev_cmd_peek16) {
    finish(ctx, peek(rdram, ctx, 2, [&](std::uint32_t a) -> std::uint32_t { return vexo::load_u16(rdram, a); }));
}

GAME_FUNCTION(cartdev_cmd_peek32) {
    finish(ctx, peek(rdram, ctx, 4, [&](std::uint32_t a) { return vexo::load_u32(rdram, a); }));
}

// Command 0x43: a block into memory; its checksum is not compared.
GAME_FUNCTION(cartdev_cmd_write_block) {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    if (!block_fields(rdram, ctx, address, length)) return finish(ctx, false);
    abi::StackFrame frame(ctx, 8);
    finish(ctx, call(rdram, ctx, cartdev_recv_block, {address, length, frame.at(0)}) != 0);
}

// Command 0x47: a block of memory to the host.
GAME_FUNCTION(cartdev_cmd_read_block) {
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    if (!block_fields(rdram, ctx, address, length)) return finish(ctx, false);
    finish(ctx, call(rdram, ctx, cartdev_send_block, {address, length}) != 0);
}

// Command 0x18: a checksummed block into the download area. A block longer than the area
// (which ends where the download record begins) is taken off the link and dropped.
GAME_FUNCTION(cartdev_cmd_download) {
    std::uint32_t length = 0;
    std::uint32_t checksum = 0;
    if (!receive_field(rdram, ctx, 4, length) || !receive_field(rdram, ctx, 4, checksum)) return finish(ctx, false);
    if (length > download_capacity) {
        discard_block(rdram, ctx, length);
        return finish(ctx, false);
    }
    abi::StackFrame frame(ctx, 8);
    call(rdram, ctx, cartdev_recv_block, {download_area, length, frame.at(0)});
    if (flag_set(rdram) || vexo::load_u32(rdram, frame.at(0)) != checksum) return finish(ctx, false);
    vexo::store_u32(rdram, download_record + download::valid, 1);
    vexo::store_u32(rdram, download_record + download::address, download_area);
    vexo::store_u32(rdram, download_record + download::length, length);
    finish(ctx, true);
}

// Command 0x22: runs the code at the host's address (0: nothing).
GAME_FUNCTION(cartdev_exec) {
    std::uint32_t address = 0;
    if (!receive_field(rdram, ctx, 4, address)) return finish(ctx, false);
    if (address != 0) {
        call(rdram, ctx, osSetIntMask, {interrupts_none});
        call(rdram, ctx, osWritebackDCacheAll, {});
        call(rdram, ctx, osInvalICache, {icache_base, icache_size});
        abi::call_at(rdram, ctx, address, {});
    }
    finish(ctx, true);
}

GAME_FUNCTION(cartdev_set_query_hook) { vexo::store_u32(rdram, query_hook, vexo::arg_u32(ctx, 0)); }

}  // namespace game
