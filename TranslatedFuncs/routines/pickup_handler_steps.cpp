// Steps the pickup handlers share: the feedback of an entry, the room left in a stock and
// the message that shows an amount with the name of what was taken.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "pickup_records.hpp"
#include "vexo/memory.hpp"

namespace game::pickup {

namespace {

constexpr std::uint32_t name_text = 0x10;      // word of a name-table entry
constexpr std::uint32_t message_bytes = 104;  // the buffer the message is built in, with its NUL
constexpr std::uint32_t widest_number = 11;   // "-2147483648", put in place of the TAB run

}  // namespace

void give_entry_feedback(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::uint32_t entry,
                         bool with_text, std::uint32_t line_value) {
    give_feedback(rdram, ctx, taker, with_text ? vexo::load_u32(rdram, entry + text) : 0,
                  vexo::load_s16(rdram, entry + sound), vexo::load_s16(rdram, entry + sound2), line_value);
}

bool stock_has_room(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::int32_t stock) {
    if (static_cast<std::uint32_t>(stock) >= type_desc::kinds) return false;
    const auto cap = static_cast<std::int32_t>(
        abi::call(rdram, ctx, rec_kind_cap, {taker, static_cast<std::uint32_t>(stock), 0}));
    return cap > vexo::load_s16(rdram, taker + bigrec::counts + 2 * static_cast<std::uint32_t>(stock));
}

void show_amount_name(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::uint32_t name_index,
                      std::int32_t amount) {
    const std::uint32_t entry = abi::call(rdram, ctx, table20_entry, {name_index});
    if (entry == 0) return;
    const std::uint32_t name = abi::call(rdram, ctx, ptr_or_default, {vexo::load_u32(rdram, entry + name_text)});
    // A name that might not fit the buffer with its number is game data gone wrong: no
    // message rather than a copy past the buffer.
    if (abi::call(rdram, ctx, strlen, {name}) + widest_number >= message_bytes) return;
    abi::StackFrame frame(ctx, message_bytes);
    const std::uint32_t buffer = frame.at(0);
    abi::call(rdram, ctx, strcpy, {buffer, name});
    abi::call(rdram, ctx, text_compose_fmt, {buffer, static_cast<std::uint32_t>(amount), 0});
    if (amount == 1) {
        // An empty text has no last character to cut.
        const std::uint32_t length = abi::call(rdram, ctx, strlen, {buffer});
        if (length != 0 && vexo::load_u8(rdram, buffer + length - 1) == 's') vexo::store_u8(rdram, buffer + length - 1, 0);
    }
    abi::call(rdram, ctx, hud_show_message, {taker, buffer, 0});
}

}  // namespace game::pickup
