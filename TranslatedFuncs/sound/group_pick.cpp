// Picking a definition entry from a sound id's group: the entries answering to one key lie
// together in the sorted key array and are chosen by weight.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "server_records.hpp"

namespace game::snd_server {

namespace {

namespace mgr = snd_manager;

constexpr std::uint32_t weight_scale = 10;

std::uint32_t weight(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t index) {
    return weight_scale * vexo::load_u32(rdram, vexo::load_u32(rdram, m + mgr::weights) + 4 * index);
}

}  // namespace

std::int32_t group_pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t m, std::int32_t id, bool no_repeat) {
    const std::uint32_t count = vexo::load_u32(rdram, m + mgr::entry_count);
    if (count == 0) return -1;

    abi::StackFrame frame(ctx, 8);
    const std::uint32_t first_addr = frame.at(0);
    const std::uint32_t last_addr = frame.at(4);
    const auto key = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(id)));
    if (abi::call(rdram, ctx, util_bsearch_int, {vexo::load_u32(rdram, m + mgr::keys), count, key, first_addr, last_addr}) == 0) {
        return -1;
    }
    const std::uint32_t first = vexo::load_u32(rdram, first_addr);
    const std::uint32_t last = vexo::load_u32(rdram, last_addr);
    if (first == last) return static_cast<std::int32_t>(first);

    std::uint32_t total = 0;
    for (std::uint32_t i = first; i <= last; ++i) total += weight(rdram, m, i);
    // The tables hold no group whose weights sum to 0; should one appear, the remainder is
    // what the console's divider leaves (the whole draw), never a trap.
    const auto draw = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    const std::int32_t r = abi::div_s32_unguarded(draw, static_cast<std::int32_t>(total)).remainder;
    // The running sum is the console's 32-bit sum: past the top of the signed range it
    // wraps, compared as signed.
    std::uint32_t k = first;
    std::uint32_t acc = weight(rdram, m, first);
    while (static_cast<std::int32_t>(acc) < r && k < last) {
        ++k;
        acc += weight(rdram, m, k);
    }
    if (no_repeat && k == vexo::load_u32(rdram, m + mgr::last_pick)) k = k == last ? k - 1 : k + 1;
    return static_cast<std::int32_t>(k);
}

}  // namespace game::snd_server
