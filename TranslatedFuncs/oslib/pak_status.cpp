// The controller-pak library's presence test over the serial interface: status requests
// in the serial command buffer and the parsing of their replies. The public function is
// replaced by the port, and the serial transfer start is the port's stub that always
// fails (-1).

#include <algorithm>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_natives.hpp"
#include "ostrel/records/controllers.hpp"
#include "pak_serial.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using vexo::load_u8;
using vexo::store_u8;
namespace cont = ostrel::cont_status;

namespace {

constexpr std::uint8_t skip_byte = 0xFF;
// Transmit 1 byte (the status command 0), receive 3 (type high, type low, status).
constexpr std::uint8_t status_request[] = {0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF};
constexpr std::uint32_t request_receive_size = 1;
constexpr std::uint32_t request_reply = 3;
constexpr std::int32_t attempts = 3;
constexpr std::uint32_t block = 1;

// The library's controller count, at most the console's four ports.
std::uint32_t controllers(const std::uint8_t* rdram) {
    return std::min<std::uint32_t>(load_u8(rdram, pak::controller_count), ostrel::controller_ports);
}

// Parses one reply (its receive-size byte first) into an OSContStatus; true without error.
bool read_reply(std::uint8_t* rdram, std::uint32_t reply, std::uint32_t status) {
    const auto error =
        static_cast<std::uint8_t>((load_u8(rdram, reply + request_receive_size) & pak::reply_error_bits) >> pak::reply_error_shift);
    store_u8(rdram, status + cont::error, error);
    if (error != 0) return false;
    const std::uint32_t answer = reply + request_reply;
    vexo::store_u16(rdram, status + cont::type,
                    static_cast<std::uint16_t>(load_u8(rdram, answer) << 8 | load_u8(rdram, answer + 1)));
    store_u8(rdram, status + cont::status, load_u8(rdram, answer + 2));
    return true;
}

}  // namespace

// One 8-byte status request per controller (a skip byte, the request, a skip byte), then
// the end mark.
GAME_FUNCTION(__osPfsRequestData) {
    std::uint32_t at = pak::command_buffer;
    for (std::uint32_t channel = 0; channel < controllers(rdram); ++channel) {
        store_u8(rdram, at++, skip_byte);
        for (std::uint8_t byte : status_request) store_u8(rdram, at++, byte);
        store_u8(rdram, at++, skip_byte);
    }
    store_u8(rdram, at, pak::command_end);
}

// a0 address of the pattern byte, a1 OSContStatus array.
GAME_FUNCTION(__osPfsGetInitData) {
    const std::uint32_t pattern_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t statuses = vexo::arg_u32(ctx, 1);
    std::uint8_t pattern = 0;
    for (std::uint32_t channel = 0; channel < controllers(rdram); ++channel) {
        const std::uint32_t reply = pak::command_buffer + pak::status_request_size * channel + 1;
        if (read_reply(rdram, reply, statuses + cont::size * channel)) pattern |= static_cast<std::uint8_t>(1u << channel);
    }
    store_u8(rdram, pattern_addr, pattern);
}

// A status request for channel a0 alone: one zero byte per channel before it.
GAME_FUNCTION(func_00409118) {
    const std::uint32_t channel = vexo::arg_u32(ctx, 0);
    std::uint32_t at = pak::command_buffer;
    for (std::uint32_t i = 0; i < channel; ++i) store_u8(rdram, at++, 0);
    for (std::uint8_t byte : status_request) store_u8(rdram, at++, byte);
    store_u8(rdram, at, pak::command_end);
}

// a0 channel, a1 OSContStatus: the reply to the request of func_00409118.
GAME_FUNCTION(func_004091A4) {
    read_reply(rdram, pak::command_buffer + vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
}

// a0 the SI message queue, a1 address of the pattern byte. The serial transfer start is
// the port's failing stub: the test gives up at once with its result instead of waiting
// for a completion that no transfer will post.
GAME_FUNCTION(osPfsIsPlug) {
    const std::uint32_t queue = vexo::arg_u32(ctx, 0);
    const std::uint32_t pattern_addr = vexo::arg_u32(ctx, 1);
    constexpr std::uint32_t statuses_offset = 0x18;
    constexpr std::uint32_t pattern_offset = 0x28;
    constexpr std::uint32_t message_offset = 0x2C;
    abi::StackFrame frame(ctx, 0x30);
    abi::call(rdram, ctx, game::__osSiGetAccess, {});

    std::int32_t result = 0;
    for (std::int32_t attempt = 0; attempt < attempts; ++attempt) {
        abi::call(rdram, ctx, game::__osPfsRequestData, {0});
        bool transferred = true;
        for (int direction = 0; direction < 2 && transferred; ++direction) {
            result = static_cast<std::int32_t>(abi::call(rdram, ctx, varkon::varkon_stub_minus_one, {}));
            transferred = result == 0;
            if (transferred) abi::call(rdram, ctx, game::osRecvMesg, {queue, frame.at(message_offset), block});
        }
        if (!transferred) break;
        abi::call(rdram, ctx, game::__osPfsGetInitData, {frame.at(pattern_offset), frame.at(statuses_offset)});

        std::uint8_t plugged = 0;
        bool busy = false;
        for (std::uint32_t channel = 0; channel < controllers(rdram); ++channel) {
            const std::uint32_t status = frame.at(statuses_offset) + cont::size * channel;
            if (load_u8(rdram, status + cont::error) != 0) continue;
            const std::uint8_t bits = load_u8(rdram, status + cont::status);
            if (bits & ostrel::cont_status_pak_plugged) plugged |= static_cast<std::uint8_t>(1u << channel);
            if (bits & ostrel::cont_status_pak_address_error) busy = true;
        }
        store_u8(rdram, pattern_addr, plugged);
        if (!busy) break;
    }

    abi::call(rdram, ctx, game::__osSiRelAccess, {});
    vexo::return_s32(ctx, result);
}

}  // namespace game
