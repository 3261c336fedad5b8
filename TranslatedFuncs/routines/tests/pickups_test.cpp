// Pickups: the table lookups, the feedback, the dispatch order with the counter pickup
// as the fall-back, the touch of a player's record and the test before a touch.

#include <bit>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../world/large_records.hpp"
#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace lr = game::bigrec;
using Calls = std::vector<std::vector<std::uint32_t>>;

// Describes one lookup table in guest memory: its base address, its entry count and the stride of
// each entry in bytes. The tests write an entry's 16-bit id at offset 4 and its handler address in
// its last word, at offset size - 4.
struct TableAt {
    std::uint32_t address;
    std::uint32_t entries;
    std::uint32_t size;
};
// The tables lie end to end. For example, table_a ends at 0x800FFE90 + 15 * 28 = 0x80100034, which
// is where table_c starts. In the same way c runs into b, b into d, d into e, e into g and g into
// f. So the slot just past one table is the first entry of the next.
constexpr TableAt table_a{0x800FFE90, 15, 28};
constexpr TableAt table_b{0x8010019C, 7, 20};
constexpr TableAt table_c{0x80100034, 15, 24};
constexpr TableAt table_d{0x80100228, 7, 24};
constexpr TableAt table_e{0x801002D0, 2, 20};
constexpr TableAt table_f{0x80100368, 6, 16};
constexpr TableAt table_g{0x801002F8, 7, 16};

// Stubs the HUD and sound routines that pickup code calls. Each fake stores its arguments in
// `calls` under a name, and most fakes also append that name to `order`, so tests can check both
// the arguments and the call sequence.
class PickupTest : public testkit::GameTest {
protected:
    // Fixed guest addresses for the taker's record, its HUD view, the line that the text post
    // returns, a pickup object and a type record. Handler fakes are installed from `handlers`
    // upward, at steps of 0x100.
    static constexpr std::uint32_t taker = 0x80500000;
    static constexpr std::uint32_t hud = 0x80510000;
    static constexpr std::uint32_t line = 0x80520000;
    static constexpr std::uint32_t pickup = 0x80530000;
    static constexpr std::uint32_t type = 0x80540000;
    static constexpr std::uint32_t handlers = 0x00700000;

    // Gives the taker class byte 1, flag 0x100000, the floats 1.5, 2.5 and 3.5 at offsets 0x08 to
    // 0x10, a value of 0x100 and a HUD view. The feedback test expects the three floats, as bit
    // patterns, among the sound's arguments.
    void SetUp() override {
        GameTest::SetUp();
        put_u8(taker, 1);
        put_u32(taker + game::object::flags, 0x100000);
        put_f32(taker + 0x08, 1.5f);
        put_f32(taker + 0x0C, 2.5f);
        put_f32(taker + 0x10, 3.5f);
        put_u32(taker + lr::value, 0x100);
        put_u32(taker + lr::view, hud);
        put_u32(0x800FFE00, 1);  // the second language
        // Every table's entries carry ids no test looks for.
        for (const TableAt& t : {table_a, table_b, table_c, table_d, table_e, table_f, table_g})
            for (std::uint32_t i = 0; i < t.entries; ++i) put_u16(t.address + i * t.size + 4, 0x7FFF);
        // The flash fake captures 4 register words and 4 stack words, giving the 8-word calls that
        // the feedback test expects.
        record(game::hud_helper_a, "flash", 4, 4);
        // Faked by hand so that it returns `line`, because the feedback writes a float at line +
        // 0xC that tests read back. It records into calls["text"] but never into `order`, so
        // dispatch orders list only "flash" and "sound".
        fake(game::hud_msg_post, [this](std::uint8_t*, MipsContext* c) {
            calls["text"].push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            vexo::return_s32(c, static_cast<std::int32_t>(line));
        });
        record(game::snd_req_server_a, "sound", 4, 2);
        record(game::snd_req_stream_start, "sound2", 3);
    }
    // Installs a fake that collects `registers` register arguments and then `stack` stack
    // arguments. It appends `name` to `order` and returns `result` in v0, which is 0 unless given.
    void record(MipsFunction function, const std::string& name, unsigned registers, unsigned stack = 0,
                std::int32_t result = 0) {
        fake(function, [this, name, registers, stack, result](std::uint8_t* r, MipsContext* c) {
            std::vector<std::uint32_t> args;
            for (unsigned i = 0; i < registers; ++i) args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < stack; ++i) args.push_back(vexo::stack_arg_u32(r, c, i));
            calls[name].push_back(args);
            order.push_back(name);
            vexo::return_s32(c, result);
        });
    }
    // Entry `index` of a table holds `id` and names a handler that returns `result`.
    std::uint32_t entry(const TableAt& t, std::uint32_t index, std::int16_t id, const std::string& name,
                        std::uint32_t result) {
        const std::uint32_t at = t.address + index * t.size;
        const std::uint32_t handler = handlers + 0x100 * static_cast<std::uint32_t>(handler_names.size());
        handler_names.push_back(name);
        put_u16(at + 4, static_cast<std::uint16_t>(id));
        put_u32(at + t.size - 4, handler);
        fake_at(handler, [this, name, result](std::uint8_t*, MipsContext* c) {
            calls[name].push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            order.push_back(name);
            vexo::return_s32(c, static_cast<std::int32_t>(result));
        });
        return at;
    }

    // std::map::operator[] creates an empty Calls for a name never seen, so checks such as
    // calls["x"].empty() hold when a fake was never hit.
    std::map<std::string, Calls> calls;
    std::vector<std::string> order;
    std::vector<std::string> handler_names;
};

// Puts the id in each table's last entry and another id in the slot one entry past its end. This
// shows that each lookup scans exactly `entries` entries and returns 0 when nothing matches.
TEST_F(PickupTest, EachLookupSearchesItsOwnTable) {
    struct Case {
        MipsFunction find;
        TableAt table;
    };
    const Case cases[] = {
        {game::pickup_find_a, table_a}, {game::pickup_find_b, table_b}, {game::table24b_find, table_c},
        {game::pickup_find_d, table_d}, {game::pickup_find_e, table_e}, {game::pickup_find_f, table_f},
        {game::pickup_find_g, table_g},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table.address);
        // For table_e, last = 0x801002D0 + 1 * 20 = 0x801002E4.
        const std::uint32_t last = k.table.address + (k.table.entries - 1) * k.table.size;
        put_u16(last + 4, 1234);
        put_u16(k.table.address + k.table.entries * k.table.size + 4, 4321);  // just past the table
        call(k.find, {1234});
        EXPECT_EQ(v0(), last);
        call(k.find, {4321});
        EXPECT_EQ(v0(), 0u);
        // Restoring the sentinel matters because the tables are contiguous. The slot past this
        // table is the next table's entry 0, and a leftover 4321 or 1234 would be found by a later
        // case.
        put_u16(last + 4, 0x7FFF);
        put_u16(k.table.address + k.table.entries * k.table.size + 4, 0x7FFF);
    }
}

// Ids 77 at entries 2 and 5 resolve to entry 2, so a lookup returns the first match. The stored
// 0xFFFE matches the argument 0xFFFFFFFE but not 0xFFFE, and 0x10000 + 77 does not match 77, so
// the stored halfword is sign-extended and compared with all 32 bits of the argument. Id 0 is
// found at entry 8, which shows that a 0 result can only mean not found.
TEST_F(PickupTest, LookupTakesTheLowerDuplicateAndComparesSignExtendedIds) {
    put_u16(table_c.address + 2 * table_c.size + 4, 77);
    put_u16(table_c.address + 5 * table_c.size + 4, 77);
    put_u16(table_c.address + 7 * table_c.size + 4, 0xFFFE);  // -2
    put_u16(table_c.address + 8 * table_c.size + 4, 0);
    struct Case {
        std::uint32_t id;
        std::uint32_t entry;
    };
    for (const Case& k : {Case{77, table_c.address + 2 * table_c.size}, Case{0xFFFFFFFE, table_c.address + 7 * table_c.size},
                          Case{0xFFFE, 0}, Case{0x10000 + 77, 0}, Case{0, table_c.address + 8 * table_c.size}}) {
        call(game::table24b_find, {k.id});
        EXPECT_EQ(v0(), k.entry) << k.id;
    }
}

// The text the feedback shows is read from timed_text + 4. The float at 0x800F27C4 is copied to
// line + 0xC, which is the timed part of the message.
TEST_F(PickupTest, FeedbackFlashesShowsTheTextAndPlaysBothSounds) {
    constexpr std::uint32_t timed_text = 0x80101E3C;
    put_u32(timed_text + 4, 0x80600000);  // the second language's text
    put_f32(0x800F27C4, 4.5f);
    call(game::pickup_feedback, {taker, timed_text, 0x12345, 0xFFFF});
    EXPECT_EQ(calls["flash"], (Calls{{hud, 128, 50, 50, 75, 0, 0, 2}}));
    EXPECT_EQ(calls["text"], (Calls{{0x801647C0, hud, 0x80600000}}));
    EXPECT_EQ(f32_at(line + 0xC), 4.5f);
    // Sound ids are the low halfwords, sign-extended.
    EXPECT_EQ(calls["sound"], (Calls{{0x2345, std::bit_cast<std::uint32_t>(1.5f), std::bit_cast<std::uint32_t>(2.5f),
                                      std::bit_cast<std::uint32_t>(3.5f), 0, 0xFFFFFFFF}}));
    // 0xFFFF sign-extends to 0xFFFFFFFF, and 0x3F800000 is the bit pattern of 1.0f.
    EXPECT_EQ(calls["sound2"], (Calls{{0xFFFFFFFF, 0x3F800000, 0xFFFFFFFF}}));
}

// Three runs. First, a text record that is not the timed one leaves line + 0xC alone, and zero
// sound ids play nothing. Second, a null text record skips the text but still flashes. Third, a
// taker whose view is 0 gets neither flash nor text, yet both sounds still play.
TEST_F(PickupTest, FeedbackWithoutHudTextOrSounds) {
    put_u32(0x80101E40 + 4, 0x80600000);
    put_f32(line + 0xC, 9.0f);
    call(game::pickup_feedback, {taker, 0x80101E40, 0, 0});
    EXPECT_EQ(calls["text"].size(), 1u);
    EXPECT_EQ(f32_at(line + 0xC), 9.0f);  // not a timed text
    EXPECT_TRUE(calls["sound"].empty());
    EXPECT_TRUE(calls["sound2"].empty());

    calls.clear();
    call(game::pickup_feedback, {taker, 0, 5, 0});
    EXPECT_EQ(calls["flash"].size(), 1u);
    EXPECT_TRUE(calls["text"].empty());

    calls.clear();
    put_u32(taker + lr::view, 0);
    call(game::pickup_feedback, {taker, 0x80101E40, 5, 6});
    EXPECT_TRUE(calls["flash"].empty());
    EXPECT_TRUE(calls["text"].empty());
    EXPECT_EQ(calls["sound"].size(), 1u);
    EXPECT_EQ(calls["sound2"].size(), 1u);
}

// Each case clears all tables back to the sentinel, sets the word at 0x801659C8 and zeroes the
// counter bytes of ids 1850, 1930 and 1961 (offset = id - 1800). It then adds entries and
// dispatches. The cases show several things. A handler that returns 0 lets the dispatch go on. A
// nonzero return ends it and becomes the result, which is why d never runs in the first case. b,
// d, e, f and g are tried in that order before the counter fall-back. Frozen 0x8 skips the
// fall-back but not the handlers.
TEST_F(PickupTest, DispatchOrderAndFallBacks) {
    struct Case {
        const char* name;
        std::int16_t id;
        std::function<void()> tables;  // entries for the id
        std::uint32_t frozen;
        std::uint32_t result;
        std::vector<std::string> order;
        std::uint32_t sound;      // 0: none
        std::uint32_t text;       // 0: none
        std::uint8_t counter;     // the id's counter byte afterwards
    };
    const Case cases[] = {
        {"table a refuses, table c takes", 1200,
         [&] {
             entry(table_a, 3, 1200, "a", 0);
             entry(table_c, 4, 1200, "c", 5);
             entry(table_d, 0, 1200, "d", 1);
         },
         0, 5, {"a", "c"}, 0, 0, 0},
        {"every table refuses a counter pickup", 1850,
         [&] {
             for (auto [t, n] : {std::pair{table_b, "b"}, std::pair{table_d, "d"}, std::pair{table_e, "e"},
                                 std::pair{table_f, "f"}, std::pair{table_g, "g"}})
                 entry(t, 1, 1850, n, 0);
         },
         0, 1, {"b", "d", "e", "f", "g", "flash", "sound"}, 1, 0, 0x11},
        {"message pickup", 1930, [] {}, 0, 1, {"flash", "sound"}, 808, 0x80101E4C, 0x11},
        {"message pickup with its own text", 1961, [] {}, 0, 1, {"flash", "sound"}, 808, 0x80101E90, 0x11},
        {"beyond the counters", 2000, [] {}, 0, 0, {}, 0, 0, 0},
        {"frozen counters", 1850, [] {}, 0x8, 0, {}, 0, 0, 0},
        {"frozen counters, a handler takes", 1850, [&] { entry(table_g, 6, 1850, "g", 3); }, 0x8, 3, {"g"}, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        order.clear();
        for (const TableAt& t : {table_a, table_b, table_c, table_d, table_e, table_f, table_g})
            for (std::uint32_t i = 0; i < t.entries; ++i) put_u16(t.address + i * t.size + 4, 0x7FFF);
        put_u32(0x801659C8, k.frozen);
        // Offsets 50, 130 and 161 are the counter bytes of the ids 1850, 1930 and 1961 used by the
        // cases.
        put_u8(taker + lr::id_counters + 50, 0);
        put_u8(taker + lr::id_counters + 130, 0);
        put_u8(taker + lr::id_counters + 161, 0);
        k.tables();
        call(game::pickup_dispatch, {taker, pickup, static_cast<std::uint32_t>(k.id)});
        EXPECT_EQ(v0(), k.result);
        EXPECT_EQ(order, k.order);
        if (k.sound != 0) {
            ASSERT_EQ(calls["sound"].size(), 1u);
            EXPECT_EQ(calls["sound"][0][0], k.sound);
        }
        // No dispatch case reaches the second sound that the feedback plays.
        EXPECT_TRUE(calls["sound2"].empty());
        if (k.text != 0) {
            ASSERT_EQ(calls["text"].size(), 1u);
            EXPECT_EQ(calls["text"][0][2], u32_at(k.text + 4));
        } else {
            EXPECT_TRUE(calls["text"].empty());
        }
        // Only ids from 1800 to 1999 have a counter byte, so id 2000 is not checked.
        if (k.id >= 1800 && k.id < 2000) {
            EXPECT_EQ(u8_at(taker + lr::id_counters + static_cast<std::uint32_t>(k.id - 1800)), k.counter);
        }
    }
}

// The handlers of a, b and f return 0, so the dispatch goes on to g, which takes the pickup. The a
// handler gets (taker, its entry, 0), while f gets the pickup object as its third argument.
TEST_F(PickupTest, HandlersGetTheirTablesArguments) {
    const std::uint32_t a = entry(table_a, 0, 700, "a", 0);
    const std::uint32_t b = entry(table_b, 0, 700, "b", 0);
    const std::uint32_t f = entry(table_f, 0, 700, "f", 0);
    const std::uint32_t g = entry(table_g, 0, 700, "g", 1);
    call(game::pickup_dispatch, {taker, pickup, 700});
    EXPECT_EQ(calls["a"], (Calls{{taker, a, 0}}));
    EXPECT_EQ(calls["b"][0][1], b);
    EXPECT_EQ(calls["f"], (Calls{{taker, f, pickup}}));
    EXPECT_EQ(calls["g"][0][1], g);
}

// Replaces pickup_dispatch with a recording fake that returns 1, so the touch tests see only the
// calls pickup_touch makes. The id that pickup_touch passes on comes from obj_kind_halfword, faked
// here to 1234.
class PickupTouchTest : public PickupTest {
protected:
    void SetUp() override {
        PickupTest::SetUp();
        fake(game::obj_kind_halfword, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1234); });
        record(game::pickup_dispatch, "dispatch", 3, 0, 1);
        record(game::objpool2_free, "unlink", 1);
        record(game::scene_flag1_set_obj, "level_bit", 3);
        record(game::objlink_spawn_b, "links", 3);
        put_u32(pickup + game::object::floor_ref, 0x80550000);
    }
};

// State 0 dispatches, sets the level bit, spawns links and becomes 1. State 1 does nothing. With
// bit 8 set, the pickup_active word decides instead: 9 with active 1 dispatches and unlinks, while
// 8 with active 0 does nothing. A taker value of 0 blocks every touch.
TEST_F(PickupTouchTest, TakesAnObjectOnce) {
    struct Case {
        const char* name;
        std::uint16_t state;
        std::uint32_t active;
        std::int32_t life;
        std::vector<std::string> order;
        std::uint16_t state_after;
    };
    const Case cases[] = {
        {"in the level", 0, 0, 0x100, {"dispatch", "level_bit", "links"}, 1},
        {"already taken", 1, 1, 0x100, {}, 1},
        {"listed and active", 8 | 1, 1, 0x100, {"dispatch", "unlink"}, 9},
        {"listed, no longer active", 8, 0, 0x100, {}, 8},
        {"taker without life", 0, 0, 0, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        order.clear();
        put_u16(pickup + game::object::pickup_state, k.state);
        put_u32(pickup + game::object::pickup_active, k.active);
        put_u32(taker + lr::value, static_cast<std::uint32_t>(k.life));
        call(game::pickup_touch, {taker, pickup});
        EXPECT_EQ(order, k.order);
        EXPECT_EQ(u16_at(pickup + game::object::pickup_state), k.state_after);
    }
    // Checks the arguments on a fresh take. The dispatch gets the id from obj_kind_halfword. The
    // level bit gets a fixed address, the pickup and 1. The links get the pickup's floor_ref word,
    // 0x400 and the taker.
    calls.clear();
    put_u16(pickup + game::object::pickup_state, 0);
    put_u32(taker + lr::value, 0x100);
    call(game::pickup_touch, {taker, pickup});
    EXPECT_EQ(calls["dispatch"], (Calls{{taker, pickup, 1234}}));
    EXPECT_EQ(calls["level_bit"], (Calls{{0x8013DC70, pickup, 1}}));
    EXPECT_EQ(calls["links"], (Calls{{0x80550000, 0x400, taker}}));
}

// Recording again replaces the fixture's dispatch fake with one that returns 0. The touch then
// stops after the dispatch and leaves state 0, so the pickup can be touched again.
TEST_F(PickupTouchTest, ARefusedPickupStaysUntaken) {
    record(game::pickup_dispatch, "dispatch", 3, 0, 0);
    call(game::pickup_touch, {taker, pickup});
    EXPECT_EQ(order, (std::vector<std::string>{"dispatch"}));
    EXPECT_EQ(u16_at(pickup + game::object::pickup_state), 0u);
}

// pickup_can_take takes (pickup, taker). In mode 1, a class-1 taker with flag 0x200000 is passed
// to the query, whose value 6 comes back. Any other taker yields 1 without a query. In mode 0, the
// class-1 taker with mask 0x6 also goes to the query, while another class, or mask 0x3 in place of
// 0x6, yields 0.
TEST_F(PickupTouchTest, WhoMayTakeAPickup) {
    record(game::player_try_pickup, "query", 2, 0, 6);
    put_u32(pickup + game::object::type_record, type);
    put_u32(type + 4, 0x4);
    put_u8(0x80165B60, 3);
    put_u32(0x800F2630 + 8, 0x6);
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::uint8_t toucher_class;
        std::uint32_t flags;
        std::uint32_t mask;
        std::uint32_t result;
    };
    const Case cases[] = {
        {"match, a player's own record", 1, 1, 0x200000, 0x6, 6},
        {"match, another record", 1, 2, 0x300000, 0x6, 1},
        {"match, a record without the player bits", 1, 1, 0, 0x6, 1},
        {"mode 0, a player's own record", 0, 1, 0x100000, 0x6, 6},
        {"mode 0, another record", 0, 2, 0x100000, 0x6, 0},
        {"mode 0, a pickup of other modes", 0, 1, 0x100000, 0x3, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        calls.clear();
        put_u32(0x801659C0, k.mode);
        put_u8(taker, k.toucher_class);
        put_u32(taker + game::object::flags, k.flags);
        put_u32(0x800F2630 + 8, k.mask);
        call(game::pickup_can_take, {pickup, taker});
        EXPECT_EQ(v0(), k.result);
        // The query runs exactly when the result is 6, with arguments (taker, 1234).
        EXPECT_EQ(calls["query"], (k.result == 6 ? Calls{{taker, 1234}} : Calls{}));
    }
}

}  // namespace
}  // namespace routines_test
