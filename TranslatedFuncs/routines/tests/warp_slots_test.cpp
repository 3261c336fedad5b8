// Warp slots: allocation of the lowest free slot, the reset, the per-frame run with a
// handler that frees its own slot, and the point chain through the slots' point handlers.

#include <functional>
#include <string>
#include <vector>

#include "../warp_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace wh = game::warp::handler;

class WarpSlotTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t handlers = 0x00710000;  // game addresses of fake handlers
    static constexpr std::uint32_t buffer = 0x80500000;
    static constexpr std::uint32_t colour_in = 0x80500010;
    static constexpr std::uint32_t colour_out = 0x80500020;

    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t i = 0; i < 4; ++i) set_type(i, -1);
    }
    void set_type(std::uint32_t index, std::int32_t type) {
        put_u32(game::warp::slot(index), static_cast<std::uint32_t>(type));
    }
    std::int32_t type_of(std::uint32_t index) const {
        return static_cast<std::int32_t>(u32_at(game::warp::slot(index)));
    }
    // Installs a fake handler at a fresh game address as handler `which` of `type`; it logs
    // its name and the slot index it was given (a0, or a3 for a point handler).
    void handle(std::int32_t type, std::uint32_t which, std::string name, std::function<void(MipsContext*)> more = {}) {
        const std::uint32_t addr = handlers + 0x100 * next_handler++;
        put_u32(wh::of(type, which), addr);
        const unsigned slot_arg = which == wh::point ? 3 : 0;
        fake_at(addr, [this, name, more, slot_arg](std::uint8_t*, MipsContext* c) {
            log.push_back(name + " " + std::to_string(vexo::arg_u32(c, slot_arg)));
            if (more) more(c);
        });
    }

    std::vector<std::string> log;
    std::uint32_t next_handler = 0;
};

TEST_F(WarpSlotTest, AllocationTakesTheLowestFreeSlotAndAFifthFails) {
    handle(2, wh::start, "start");
    const std::int32_t types[] = {2, 0, 2, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(game::warp_slot_alloc, {types[i]});
        EXPECT_EQ(v0(), i);
        EXPECT_EQ(type_of(i), types[i]);
    }
    // Type 0 has no start handler: only the two type-2 slots were started, with their index.
    EXPECT_EQ(log, (std::vector<std::string>{"start 0", "start 2"}));
    put_u32(game::warp::slot(3) + 4, 0x1234);
    call(game::warp_slot_alloc, {2});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    EXPECT_EQ(log.size(), 2u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(type_of(i), types[i]);

    set_type(1, -1);
    call(game::warp_slot_alloc, {2});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(log.back(), "start 1");
}

TEST_F(WarpSlotTest, ResetFreesEverySlotAndKeepsTheRest) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        set_type(i, 2);
        put_u32(game::warp::slot(i) + 0x28, 0x40000000 + i);
    }
    call(game::warp_slots_reset);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(type_of(i), -1);
        EXPECT_EQ(u32_at(game::warp::slot(i) + 0x28), 0x40000000 + i);
    }
}

TEST_F(WarpSlotTest, UpdateRunsEachSlotInUseOnceAndSkipsOneFreedByItsOwnHandler) {
    handle(0, wh::frame, "pull");
    // The ripple handler frees its slot; slot 1 stops being visited after that.
    handle(2, wh::frame, "ripple", [this](MipsContext* c) { set_type(vexo::arg_u32(c, 0), -1); });
    put_u32(wh::of(3, wh::frame), 0);
    set_type(0, 0);
    set_type(1, 2);
    set_type(2, 3);  // a type without a per-frame handler
    set_type(3, 0);
    call(game::warp_slots_update);
    EXPECT_EQ(log, (std::vector<std::string>{"pull 0", "ripple 1", "pull 3"}));
    log.clear();
    call(game::warp_slots_update);
    EXPECT_EQ(log, (std::vector<std::string>{"pull 0", "pull 3"}));
}

TEST_F(WarpSlotTest, PointChainRunsSlotZeroFirstWithTheSlotIndex) {
    // Each handler moves the point by its own step and logs the point it saw, so the
    // order of application shows in the result and in the log.
    auto mover = [this](float step, std::uint8_t tint) {
        return [this, step, tint](MipsContext* c) {
            const std::uint32_t w = vexo::arg_u32(c, 0);
            log.push_back("saw " + std::to_string(f32_at(w)));
            put_f32(w, f32_at(w) * 2.0f + step);
            EXPECT_EQ(vexo::arg_u32(c, 1), vexo::arg_u32(c, 2));
            put_u8(vexo::arg_u32(c, 2), static_cast<std::uint8_t>(u8_at(vexo::arg_u32(c, 1)) + tint));
        };
    };
    handle(5, wh::point, "five", mover(1.0f, 1));
    handle(7, wh::point, "seven", mover(10.0f, 2));
    put_u32(wh::of(6, wh::point), 0);
    // Slot 3 was claimed first, slot 0 last; slot 1 is free, slot 2 has no point handler.
    set_type(3, 7);
    set_type(2, 6);
    set_type(0, 5);
    put_u8(colour_in, 10);
    put_u8(colour_in + 1, 20);
    put_u8(colour_in + 2, 30);
    call(game::list_call_each_bytes, {buffer, bits(1.0f), bits(2.0f), bits(3.0f), colour_in, colour_out});
    EXPECT_EQ(v0(), buffer);
    EXPECT_EQ(log, (std::vector<std::string>{"five 0", "saw 1.000000", "seven 3", "saw 3.000000"}));
    EXPECT_EQ(f32_at(buffer), 16.0f);
    EXPECT_EQ(f32_at(buffer + 4), 2.0f);
    EXPECT_EQ(f32_at(buffer + 8), 3.0f);
    EXPECT_EQ(u8_at(colour_out), 13);
    EXPECT_EQ(u8_at(colour_out + 1), 20);
    EXPECT_EQ(u8_at(colour_out + 2), 30);

    // The entry point carries no colour; with every slot free the point comes back as it went.
    log.clear();
    call(game::list_call_each, {buffer, bits(4.0f), bits(5.0f), bits(6.0f)});
    EXPECT_EQ(v0(), buffer);
    EXPECT_EQ(f32_at(buffer), 28.0f);
    for (std::uint32_t i = 0; i < 4; ++i) set_type(i, -1);
    put_u8(colour_out, 0);
    call(game::list_call_each_bytes, {buffer, bits(4.0f), bits(5.0f), bits(6.0f), colour_in, colour_out});
    EXPECT_EQ(f32_at(buffer), 4.0f);
    EXPECT_EQ(f32_at(buffer + 4), 5.0f);
    EXPECT_EQ(f32_at(buffer + 8), 6.0f);
    EXPECT_EQ(u8_at(colour_out), 10);
}

}  // namespace
}  // namespace routines_test
