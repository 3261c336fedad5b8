// Requests the game starts over the host link: attention, sync, a request code and its
// fields, and for some of them data or a word from the host, with a bounded retry.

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

constexpr std::int32_t request_timeout_count = 100;
constexpr std::int32_t final_timeout_count = 1;

enum Code : std::uint32_t {
    open = 0x80,
    close = 0x81,
    read = 0x82,
    write = 0x83,
    seek = 0x84,
    tell = 0x85,
    notify = 0xC0,
    print = 0xC1,
};

bool send_string(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t string) {
    return call(rdram, ctx, cartdev_send_string, {string}) != 0;
}

// Up to 101 attempts, each with the flag cleared first, until one completes.
template <typename Attempt>
bool retry(std::uint8_t* rdram, Attempt attempt) {
    for (std::int32_t left = request_timeout_count; left >= 0; --left) {
        clear_flag(rdram);
        if (attempt()) return true;
    }
    return false;
}

bool receive_byte_retried(std::uint8_t* rdram, MipsContext* ctx) {
    abi::StackFrame frame(ctx, 8);
    return retry(rdram, [&] { return call(rdram, ctx, cartdev_recv_byte, {frame.at(0)}) != 0; });
}

// An attempt that times out drops the bytes it had: `word` changes only on success.
bool receive_word_retried(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t& word) {
    std::uint32_t received = 0;
    if (!retry(rdram, [&] { return receive_field(rdram, ctx, 4, received); })) return false;
    word = received;
    return true;
}

// The frame every request runs: attention, sync, the code, then `body`; the result is
// what `body` leaves in `result` (or `failed` when the request was abandoned earlier).
template <typename Body>
std::uint32_t run_request(std::uint8_t* rdram, MipsContext* ctx, Code code, std::uint32_t failed, Body body) {
    clear_flag(rdram);
    vexo::store_u32(rdram, timeout_count, request_timeout_count);
    update(rdram, ctx, aux, 0xFF, aux_bits::attention);
    std::uint32_t result = failed;
    const auto exchange = [&] {
        if (!timed_wait(rdram, ctx, status, status_bits::attention_seen, status_bits::attention_seen, inner_polls))
            return false;
        if (call(rdram, ctx, cartdev_send_byte, {sync_request}) == 0) return false;
        abi::StackFrame frame(ctx, 8);
        if (call(rdram, ctx, cartdev_recv_byte, {frame.at(0)}) == 0) return false;
        if (vexo::load_u8(rdram, frame.at(0)) != sync_answer) return false;
        if (call(rdram, ctx, cartdev_send_byte, {code}) == 0) return false;
        return body(result);
    };
    if (exchange()) {
        update(rdram, ctx, aux, 0xFB, 0);
        timed_wait(rdram, ctx, status, status_bits::attention_seen, 0, inner_polls);
    }
    update(rdram, ctx, aux, 0xFB, 0);
    vexo::store_u32(rdram, timeout_count, final_timeout_count);
    return result;
}

std::uint32_t transfer_size(MipsContext* ctx) { return vexo::arg_u32(ctx, 1) * vexo::arg_u32(ctx, 2); }

void return_word(MipsContext* ctx, std::uint32_t word) { vexo::return_s32(ctx, static_cast<std::int32_t>(word)); }

}  // namespace

// a0 name, a1 mode: v0 = the host's word, 0 when it did not arrive.
GAME_FUNCTION(cartdev_host_open) {
    const std::uint32_t name = vexo::arg_u32(ctx, 0);
    const std::uint32_t mode = vexo::arg_u32(ctx, 1);
    return_word(ctx, run_request(rdram, ctx, open, 0, [&](std::uint32_t& result) {
                    if (!send_string(rdram, ctx, name) || !send_string(rdram, ctx, mode)) return false;
                    std::uint32_t word = 0;
                    if (!receive_field(rdram, ctx, 4, word)) return false;
                    result = word;
                    return true;
                }));
}

GAME_FUNCTION(cartdev_host_close) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    run_request(rdram, ctx, close, 0, [&](std::uint32_t&) { return send_field(rdram, ctx, 4, handle); });
    vexo::return_s32(ctx, 0);
}

// a0 buffer, a1 element size, a2 count, a3 handle: v0 = a2 whatever happened.
GAME_FUNCTION(cartdev_host_read) {
    const std::uint32_t buffer = vexo::arg_u32(ctx, 0);
    const std::uint32_t size = transfer_size(ctx);
    const std::uint32_t handle = vexo::arg_u32(ctx, 3);
    const std::uint32_t count = vexo::arg_u32(ctx, 2);
    run_request(rdram, ctx, read, 0, [&](std::uint32_t&) {
        if (!send_field(rdram, ctx, 4, handle) || !send_field(rdram, ctx, 4, size)) return false;
        if (!receive_byte_retried(rdram, ctx)) return false;
        abi::StackFrame frame(ctx, 8);
        call(rdram, ctx, cartdev_recv_block, {buffer, size, frame.at(0)});
        return true;
    });
    return_word(ctx, count);
}

GAME_FUNCTION(cartdev_host_write) {
    const std::uint32_t buffer = vexo::arg_u32(ctx, 0);
    const std::uint32_t size = transfer_size(ctx);
    const std::uint32_t handle = vexo::arg_u32(ctx, 3);
    const std::uint32_t count = vexo::arg_u32(ctx, 2);
    run_request(rdram, ctx, write, 0, [&](std::uint32_t&) {
        if (!send_field(rdram, ctx, 4, handle) || !send_field(rdram, ctx, 4, size)) return false;
        call(rdram, ctx, cartdev_send_block, {buffer, size});
        return receive_byte_retried(rdram, ctx);
    });
    return_word(ctx, count);
}

// a0, a1, a2 words: v0 = the host's word, 0 when it did not arrive.
GAME_FUNCTION(cartdev_host_seek) {
    const std::uint32_t words[] = {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)};
    return_word(ctx, run_request(rdram, ctx, seek, 0, [&](std::uint32_t& result) {
                    for (const std::uint32_t word : words)
                        if (!send_field(rdram, ctx, 4, word)) return false;
                    return receive_word_retried(rdram, ctx, result);
                }));
}

GAME_FUNCTION(cartdev_host_tell) {
    const std::uint32_t handle = vexo::arg_u32(ctx, 0);
    return_word(ctx, run_request(rdram, ctx, tell, 0, [&](std::uint32_t& result) {
                    return send_field(rdram, ctx, 4, handle) && receive_word_retried(rdram, ctx, result);
                }));
}

GAME_FUNCTION(cartdev_host_notify) {
    const std::uint32_t word = vexo::arg_u32(ctx, 0);
    run_request(rdram, ctx, notify, 0, [&](std::uint32_t&) { return send_field(rdram, ctx, 4, word); });
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(cartdev_host_print) {
    const std::uint32_t text = vexo::arg_u32(ctx, 0);
    run_request(rdram, ctx, print, 0, [&](std::uint32_t&) { return send_string(rdram, ctx, text); });
    vexo::return_s32(ctx, 0);
}

}  // namespace game
