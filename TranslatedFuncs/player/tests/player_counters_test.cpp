// Item counters of a player record: a class that is full or has no class, the five bands of
// id 1811 raising the class-2 counter, and pick-ups by id through the three tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "player_fixture.hpp"
#include "vexo/native_args.hpp"

namespace player_counters_test {
namespace {

using player_test::Args;

// Checks class fullness, the band counter of id 1811 and the pick-up table order on the player
// fixture's record. obj_type_info is faked to return the info address for types 0 to 26 except 7,
// and 0 for any other type. Each info record has a class byte, where 0xFF means no class, and a
// halfword limit at +2. Class 2's counter is the halfword at +0xB1C. The mode word switches the
// limit from the info records to a 12-byte-row table read through mode_scaled_int.
constexpr std::uint32_t infos = 0x80490000;  // type i's information record at infos + 8i
// This word is 0 unless a test writes another mode.
constexpr std::uint32_t mode = 0x801659C0;

class PlayerCountersTest : public player_test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // Types 0..26: type 3 counts in class 2 with limit 6, type 4 in class 2 with limit
        // 9 (the last of its class, so the class's limit), type 5 in no class, type 6 in
        // class 13; type 7 has no record.
        for (std::uint32_t t = 0; t < 27; ++t) put_u8(infos + 8 * t, 0xFF);
        put_u8(infos + 8 * 3, 2);
        put_u16(infos + 8 * 3 + 2, 6);
        put_u8(infos + 8 * 4, 2);
        put_u16(infos + 8 * 4 + 2, 9);
        put_u8(infos + 8 * 6, 13);
        fake(game::obj_type_info, [](std::uint8_t*, MipsContext* c) {
            const std::uint32_t t = vexo::arg_u32(c, 0);
            vexo::return_s32(c, t == 7 || t > 26 ? 0 : static_cast<std::int32_t>(infos + 8 * t));
        });
    }

    // Returns v0 of player_class_full: 1 when full or when no class applies, 0 when there is room.
    std::uint32_t full(std::uint32_t type) {
        call(game::player_class_full, {record, type});
        return v0();
    }
};

// In mode 0 class 2 uses 9, the limit of its last type record, even when asked about type 3 with
// limit 6: 8 has room and 9 is full. Type 6's class 13 never has room.
TEST_F(PlayerCountersTest, ClassFullByCounterAndLimit) {
    EXPECT_EQ(full(5), 1u) << "no class counts as full";
    EXPECT_EQ(full(7), 1u) << "no type record counts as full";
    put_u16(record + 0xB1C, 8);
    EXPECT_EQ(full(3), 0u) << "class 2's limit in mode 0 is the last record's, 9";
    put_u16(record + 0xB1C, 9);
    EXPECT_EQ(full(3), 1u);
    EXPECT_EQ(full(6), 1u) << "a class beyond 12 has no room";

    put_u32(mode, 2);
    // Mode 2's row is 0x800FE4DC + 12 * 2. Its word 12 is passed to mode_scaled_int, and the
    // answer 10 becomes the limit, so a counter of 9 is not full.
    put_u32(0x800FE4DC + 12 * 2, 12);
    stub("mode_scaled_int", game::mode_scaled_int, 1);
    answers["mode_scaled_int"] = 10;
    EXPECT_EQ(full(3), 0u) << "the scaled table limit holds in a multiplayer mode";
    EXPECT_EQ(args["mode_scaled_int"], (std::vector<Args>{{12}}));
}

// Each call with band 1 to 5 sets one bit at +0x6E4, and +0xB4A stays 0 until all five are in.
// Then the bits read 0x1F, +0xB4A becomes 1 and the counter rises by 2 up to 9: 5 becomes 7, and 8
// becomes 9.
TEST_F(PlayerCountersTest, FiveBandsRaiseTheClassTwoCounterUpToItsLimit) {
    stub("util_band_by_thousand", game::util_band_by_thousand, 1);
    for (const std::uint16_t before : {std::uint16_t{5}, std::uint16_t{8}}) {
        SCOPED_TRACE(before);
        put_u8(record + 0xB4A, 0);
        put_u8(record + 0x6E4, 0);
        put_u16(record + 0xB1C, before);
        for (std::uint32_t band = 1; band <= 5; ++band) {
            EXPECT_EQ(u8_at(record + 0xB4A), 0u);
            answers["util_band_by_thousand"] = band;
            call(game::bigrec_bump_counter, {record, 1811});
        }
        EXPECT_EQ(u8_at(record + 0x6E4), 0x1Fu);
        EXPECT_EQ(u8_at(record + 0xB4A), 1u);
        EXPECT_EQ(u16_at(record + 0xB1C), before == 5 ? 7u : 9u) << "raised by two, at most to the limit 9";
    }
}

// The three find routines are asked in order a, 24b, d. An id in none of them returns 1 after all
// three calls. A hit in d returns take_life's 5, called with the record, the entry and 1. A hit in
// 24b turns take_stock's 7 into 1. A hit in a returns take_kind's 0, and take_kind is the last
// call.
TEST_F(PlayerCountersTest, PickupThroughTheTablesInOrder) {
    stub("pickup_find_a", game::pickup_find_a, 1);
    stub("table24b_find", game::table24b_find, 1);
    stub("pickup_find_d", game::pickup_find_d, 1);
    stub("pickup_take_kind", game::pickup_take_kind, 3);
    stub("pickup_take_stock", game::pickup_take_stock, 3);
    stub("pickup_take_life", game::pickup_take_life, 3);
    auto pickup = [&](std::uint32_t id) {
        calls.clear();
        call(game::player_try_pickup, {record, id});
        return v0();
    };
    EXPECT_EQ(pickup(1900), 1u) << "an id in no table";
    EXPECT_EQ(calls, (std::vector<std::string>{"pickup_find_a", "table24b_find", "pickup_find_d"}));

    answers["pickup_find_d"] = 0x80400000;
    answers["pickup_take_life"] = 5;
    EXPECT_EQ(pickup(1900), 5u);
    EXPECT_EQ(args["pickup_take_life"].back(), (Args{record, 0x80400000, 1}));
    answers["table24b_find"] = 0x80400100;
    answers["pickup_take_stock"] = 7;
    EXPECT_EQ(pickup(1900), 1u) << "the second table's answer is taken as yes or no";
    answers["pickup_find_a"] = 0x80400200;
    answers["pickup_take_kind"] = 0;
    EXPECT_EQ(pickup(1900), 0u);
    EXPECT_EQ(calls.back(), "pickup_take_kind");

    struct Refusal {
        std::uint8_t type;
        std::uint32_t id;
        std::int32_t value;
        std::uint32_t link;
    };
    // Each refusal returns 0 before any table call: char type 2 with id 2024, type 1 with id 1807,
    // a value of 0, or a nonzero link at +0x15AC.
    for (const Refusal& r : {Refusal{2, 2024, 256, 0}, Refusal{1, 1807, 256, 0}, Refusal{0, 1900, 0, 0},
                             Refusal{0, 1900, 256, 0x80410000}}) {
        SCOPED_TRACE(r.id);
        put_u8(record + 0x6E0, r.type);
        put_u32(record + 0x6E8, static_cast<std::uint32_t>(r.value));
        put_u32(record + 0x15AC, r.link);
        EXPECT_EQ(pickup(r.id), 0u);
        EXPECT_TRUE(calls.empty());
    }
    // The same id 2024 that type 2 refused goes on to the tables for type 1.
    put_u8(record + 0x6E0, 1);
    put_u32(record + 0x6E8, 256);
    put_u32(record + 0x15AC, 0);
    pickup(2024);
    EXPECT_FALSE(calls.empty()) << "type 1 may take the id 2024";
}

}  // namespace
}  // namespace player_counters_test
