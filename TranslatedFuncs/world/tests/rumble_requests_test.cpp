// Rumble requests: taking and releasing requests between the free and busy lists under the
// critical sections, and summing their strengths at a listener.

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../core/list_records.hpp"
#include "../math/game_math.hpp"
#include "game/functions.hpp"
#include "rumble_records.hpp"
#include "sequence_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "world_records.hpp"

namespace {

using game::math::bits;

namespace rq = game::rumble;
namespace il = game::intrusive_list;

// Constants for the summed strength (fall-off, zero factor, thresholds and upper result) and for a
// single request's strength. The fixture fills them with plain numbers that the tests trace.
constexpr std::uint32_t fall_off = 0x800FAA90;     // f64
constexpr std::uint32_t zero_factor = 0x800FAA98;  // f32
constexpr std::uint32_t upper_threshold = 0x800FAAA0;
constexpr std::uint32_t lower_threshold = 0x800FAAA8;
constexpr std::uint32_t upper_result = 0x800FAAB0;
constexpr std::uint32_t single_zero_factor = 0x800FAAB4;
constexpr std::uint32_t single_fall_off = 0x800FAAB8;

class RumbleTest : public testkit::GameTest {
protected:
    // header holds the free and busy lists and the base level, and records holds the request
    // records. Pattern entry n is at patterns + 0x100 * n.
    static constexpr std::uint32_t header = 0x80300000;
    static constexpr std::uint32_t records = 0x80300100;
    static constexpr std::uint32_t patterns = 0x80310000;  // entry n at patterns + 0x100 * n
    static constexpr std::uint32_t pair = 0x80320000;
    static constexpr std::uint32_t sequence_record = 0x80330000;

    void SetUp() override {
        GameTest::SetUp();
        put_u32(game::sequence::current_record, sequence_record);
        put_f64(fall_off, 1.0);
        put_f32(zero_factor, 2.0f);
        put_f64(upper_threshold, 1000.0);
        put_f64(lower_threshold, 0.001);
        put_f32(upper_result, 1000.0f);
        put_f64(single_fall_off, 2.0);
        put_f32(single_zero_factor, 3.0f);
        // The fake checks that the lookup is made on the world record and answers entry n with
        // patterns + 0x100 * n. A negative n gives an address below patterns.
        fake(game::scene_indexed_elem, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]), game::world::record);
            const auto n = static_cast<std::int32_t>(c->gpr[vexo::reg::a1]);
            c->gpr[vexo::reg::v0] = vexo::sign_extend(patterns + 0x100 * static_cast<std::uint32_t>(n));
        });
        // Every envelope plays at full level unless a test says otherwise.
        fake(game::util_curve_value, [this](std::uint8_t*, MipsContext* c) {
            const auto player = static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]);
            vexo::set_fpr_f32(c, 0, levels.contains(player) ? levels[player] : 1.0f);
        });
        // pair holds entries 1 and -1, so a started request's envelopes point at patterns + 0x100
        // and patterns - 0x100.
        put_u16(pair, 1);
        put_u16(pair + 2, 0xFFFF);  // signed: entry -1
    }

    // set_up_lists hands header, records and count to req_list_a.
    void set_up_lists(std::uint32_t count) { call(game::req_list_a, {header, records, count}); }
    std::uint32_t record(std::uint32_t i) const { return records + rq::size * i; }

    // req_start with a position, radius, strength and holder slot.
    std::uint32_t start(float x, float y, float z, float radius, float strength, std::uint32_t slot = 0) {
        // Floats travel as their bit patterns in the argument words, and a slot of 0 means no
        // holder word.
        call(game::req_start, {header, pair, bits(x), bits(y), bits(z), bits(radius), bits(strength), slot});
        return v0();
    }
    float sum_at(float x, float y, float z) {
        call(game::req_float_update, {header, bits(x), bits(y), bits(z)});
        return f0();
    }
    // The nodes of a list from head to tail.
    std::vector<std::uint32_t> nodes(std::uint32_t list) const {
        std::vector<std::uint32_t> out;
        // The walk follows next_link from the head and stops after 16 nodes, so a looping list
        // ends the test instead of hanging it.
        for (std::uint32_t n = u32_at(list + il::head); n != 0 && out.size() < 16; n = u32_at(n + rq::next_link)) {
            out.push_back(n);
        }
        return out;
    }
    std::vector<std::uint32_t> free_nodes() const { return nodes(header + rq::free_list); }
    std::vector<std::uint32_t> busy_nodes() const { return nodes(header + rq::busy_list); }


    // Level per envelope address, returned by the util_curve_value fake; envelopes not in the map
    // play at 1.0.
    std::map<std::uint32_t, float> levels;
};

TEST_F(RumbleTest, SetUpPutsEveryRecordOnTheFreeList) {
    put_f32(header + rq::base_level, 5.0f);
    // Setting up resets the base level to 0 and links all three records onto the free list in
    // address order. It also sets the list's link offset to next_link.
    set_up_lists(3);
    EXPECT_EQ(free_nodes(), (std::vector<std::uint32_t>{record(0), record(1), record(2)}));
    EXPECT_TRUE(busy_nodes().empty());
    EXPECT_EQ(u32_at(header + rq::free_list + il::next_offset), rq::next_link);
    EXPECT_EQ(f32_at(header + rq::base_level), 0.0f);
}

TEST_F(RumbleTest, StartFillsTheFirstFreeRequestAndItsEnvelopes) {
    constexpr std::uint32_t slot = 0x80340000;
    set_up_lists(2);
    // The first free record moves to busy and stores the pair address, position, radius, strength
    // and slot. It also writes its own address into the slot.
    const std::uint32_t r = start(1.0f, 2.0f, 3.0f, 50.0f, 0.75f, slot);
    EXPECT_EQ(r, record(0));
    EXPECT_EQ(busy_nodes(), std::vector<std::uint32_t>{record(0)});
    EXPECT_EQ(free_nodes(), std::vector<std::uint32_t>{record(1)});
    EXPECT_EQ(u32_at(r + rq::patterns), pair);
    EXPECT_EQ(f32_at(r + rq::position + 8), 3.0f);
    EXPECT_EQ(f32_at(r + rq::radius), 50.0f);
    EXPECT_EQ(f32_at(r + rq::strength), 0.75f);
    EXPECT_EQ(u32_at(r + rq::handle_slot), slot);
    EXPECT_EQ(u32_at(slot), r);
    EXPECT_EQ(u32_at(r + rq::player_1), patterns + 0x100);
    EXPECT_EQ(u32_at(r + rq::player_2), patterns - 0x100);
}

TEST_F(RumbleTest, StartWithEveryRecordBusyReturnsZeroAndChangesNoList) {
    set_up_lists(2);
    start(0, 0, 0, 0, 1);
    start(0, 0, 0, 0, 1);
    const auto busy = busy_nodes();
    const std::uint32_t busy_count = u32_at(header + rq::busy_list + il::count);
    // With both records busy, a third start returns 0 and leaves both lists and the busy count
    // unchanged. It also leaves the slot word at 0.
    EXPECT_EQ(start(0, 0, 0, 0, 1, 0x80340000), 0u);
    EXPECT_EQ(busy_nodes(), busy);
    EXPECT_TRUE(free_nodes().empty());
    EXPECT_EQ(u32_at(header + rq::busy_list + il::count), busy_count);
    EXPECT_EQ(u32_at(0x80340000), 0u);
}

TEST_F(RumbleTest, ListsChangeOnlyBetweenTheCriticalSectionMarkers) {
    struct Snapshot {
        std::vector<std::uint32_t> free, busy;
        bool operator==(const Snapshot&) const = default;
    };
    std::vector<std::string> marks;
    std::vector<Snapshot> seen;
    fake(game::__osDisableInt, [&](std::uint8_t*, MipsContext* c) {
        marks.push_back("disable");
        seen.push_back({free_nodes(), busy_nodes()});
        // The disable fake returns 0x77 and the restore fake checks that it receives the same
        // value, so each section hands the saved state back.
        c->gpr[vexo::reg::v0] = 0x77;
    });
    fake(game::__osRestoreInt, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(c->gpr[vexo::reg::a0], 0x77u);
        marks.push_back("restore");
        seen.push_back({free_nodes(), busy_nodes()});
    });
    // A curve step returning 1 reports its envelope as ended, which ends the request.
    fake(game::util_curve_step, [](std::uint8_t*, MipsContext* c) { c->gpr[vexo::reg::v0] = 1; });

    set_up_lists(2);
    const Snapshot ready{free_nodes(), busy_nodes()};
    start(0, 0, 0, 0, 1);
    const Snapshot started{free_nodes(), busy_nodes()};
    call(game::req_list_b, {header});
    call(game::req_list_c, {header});

    // Setup, start, req_list_b and req_list_c each bracket their work in exactly one disable and
    // restore pair.
    EXPECT_EQ(marks, (std::vector<std::string>{"disable", "restore", "disable", "restore", "disable", "restore",
                                               "disable", "restore"}));
    ASSERT_EQ(seen.size(), 8u);
    // The lists match at the restore after setup and at the disable before start, so nothing
    // changed between sections. The same holds between start and req_list_b.
    EXPECT_EQ(seen[1], ready);
    EXPECT_EQ(seen[2], ready);
    EXPECT_EQ(seen[3], started);
    EXPECT_EQ(seen[4], started);
    EXPECT_EQ(seen[6], seen[5]);  // the envelope ended the only request; nothing left to release
    EXPECT_EQ(seen[5].busy, std::vector<std::uint32_t>{});
}

TEST_F(RumbleTest, FinishedRequestsClearTheirHolderAndGoToTheFreeTail) {
    constexpr std::uint32_t slot_a = 0x80340000;
    constexpr std::uint32_t slot_b = 0x80340004;
    set_up_lists(3);
    const std::uint32_t a = start(0, 0, 0, 0, 1, slot_a);
    const std::uint32_t b = start(0, 0, 0, 0, 1, slot_b);
    std::vector<std::uint32_t> stepped;
    fake(game::util_curve_step, [&](std::uint8_t*, MipsContext* c) {
        const auto player = static_cast<std::uint32_t>(c->gpr[vexo::reg::a0]);
        stepped.push_back(player);
        // Once a's first envelope ends, a's second is not stepped, while b's two are stepped in
        // order.
        c->gpr[vexo::reg::v0] = player == a + rq::player_1 ? 1 : 0;  // a's first envelope ends
    });
    call(game::req_list_b, {header});
    EXPECT_EQ(stepped, (std::vector<std::uint32_t>{a + rq::player_1, b + rq::player_1, b + rq::player_2}));
    EXPECT_EQ(busy_nodes(), std::vector<std::uint32_t>{b});
    // The finished request goes to the free tail after record(2), and its holder word is cleared.
    // b's holder still holds b.
    EXPECT_EQ(free_nodes(), (std::vector<std::uint32_t>{record(2), a}));
    EXPECT_EQ(u32_at(slot_a), 0u);
    EXPECT_EQ(u32_at(slot_b), b);
}

TEST_F(RumbleTest, ReleaseAllKeepsHolderWordsAndClearsTheBaseLevel) {
    constexpr std::uint32_t slot = 0x80340000;
    set_up_lists(3);
    put_f32(header + rq::base_level, 0.5f);
    // With nothing busy, req_list_c only zeroes the base level.
    call(game::req_list_c, {header});  // nothing busy: only the base level changes
    EXPECT_EQ(free_nodes().size(), 3u);
    EXPECT_EQ(f32_at(header + rq::base_level), 0.0f);

    const std::uint32_t a = start(0, 0, 0, 0, 1, slot);
    const std::uint32_t b = start(0, 0, 0, 0, 1);
    // Every busy request goes to the free tail in busy order. Unlike req_list_b, the holder word
    // still holds a.
    call(game::req_list_c, {header});
    EXPECT_TRUE(busy_nodes().empty());
    EXPECT_EQ(free_nodes(), (std::vector<std::uint32_t>{record(2), a, b}));
    EXPECT_EQ(u32_at(slot), a);
}

TEST_F(RumbleTest, StrengthFallsOffWithDistanceInsideTheRadius) {
    set_up_lists(3);
    const std::uint32_t r = start(0, 0, 0, 10.0f, 4.0f);
    // The second envelope plays at 0.5, so each contribution is strength times distance factor
    // times 1 times 0.5.
    levels[r + rq::player_2] = 0.5f;
    struct Case {
        float x;
        float expected;
    };
    // k = 1 - d / 10, times strength 4 and levels 1 and 0.5; the zero factor 2 at d = 0;
    // nothing at or beyond the radius.
    for (const Case c : {Case{0.0f, 4.0f}, Case{5.0f, 1.0f}, Case{10.0f, 0.0f}, Case{12.0f, 0.0f}}) {
        // At x = 5 the factor is 1 - 5 / 10 = 0.5, giving 4 * 0.5 * 0.5 = 1.
        EXPECT_FLOAT_EQ(sum_at(c.x, 0, 0), c.expected) << c.x;
    }
    EXPECT_FLOAT_EQ(sum_at(3.0f, 4.0f, 0.0f), 1.0f);  // a distance of 5 off the axis
}

TEST_F(RumbleTest, ZeroRadiusContributesEverywhereAndSumsAddToTheBase) {
    set_up_lists(3);
    start(0, 0, 0, 0.0f, 1.5f);
    start(100, 0, 0, 10.0f, 1.0f);
    put_f32(header + rq::base_level, 0.25f);
    // The radius-0 request adds strength times zero factor, 1.5 * 2 = 3, at any distance. The
    // request at x = 100 is out of range from x = 1000.
    EXPECT_FLOAT_EQ(sum_at(1000.0f, 0, 0), 0.25f + 1.5f * 2.0f);
    // At x = 95 the second request is 5 away, within radius 10, so it adds 1 * 0.5 to 0.25 + 3.
    EXPECT_FLOAT_EQ(sum_at(95.0f, 0, 0), 0.25f + 3.0f + 0.5f);
}

TEST_F(RumbleTest, SumIsClampedAndSilencedInsideASequenceWindow) {
    set_up_lists(3);
    start(0, 0, 0, 0.0f, 600.0f);
    // 600 * 2 = 1200 exceeds the upper threshold, so the sum returns upper_result, which the next
    // check changes to 9.
    EXPECT_EQ(sum_at(0, 0, 0), 1000.0f);  // 1200 is above the upper threshold
    put_f32(upper_result, 9.0f);
    EXPECT_EQ(sum_at(0, 0, 0), 9.0f);

    put_f64(lower_threshold, 2000.0);
    put_f64(upper_threshold, 5000.0);
    // With the lower threshold at 2000, 1200 falls below it and the sum is 0.
    EXPECT_EQ(sum_at(0, 0, 0), 0.0f);

    put_f64(lower_threshold, 0.0);
    put_f32(header + rq::base_level, 3.0f);
    // With the lower threshold at 0 and a base level of 3, an active sequence record with
    // window_end 1.0 still makes the sum 0.
    put_u32(sequence_record + game::sequence::active, 1);
    put_f32(sequence_record + game::sequence::window_end, 1.0f);
    EXPECT_EQ(sum_at(0, 0, 0), 0.0f);
}

TEST_F(RumbleTest, SingleRequestStrengthUsesItsOwnConstantsAndNoClamp) {
    set_up_lists(1);
    const std::uint32_t r = start(0, 0, 0, 10.0f, 600.0f);
    // At half the radius the factor is 1.5 with single_fall_off 2.0, where the summed path gives
    // 0.5 with fall_off 1.0. At distance 0 the factor is the single zero factor, 3. The 1800
    // result is returned even though it is past the upper threshold.
    call(game::req_strength_at, {r, bits(5.0f), 0, 0});
    EXPECT_FLOAT_EQ(f0(), 600.0f * 1.5f);
    call(game::req_strength_at, {r, 0, 0, 0});
    EXPECT_FLOAT_EQ(f0(), 600.0f * 3.0f);
}

TEST_F(RumbleTest, SlotRoutines) {
    constexpr std::uint32_t slot = 0x80340000;
    set_up_lists(1);
    // req_set_slot stores the holder address, and req_unlink_slot zeroes the word it points at.
    call(game::req_set_slot, {record(0), slot});
    EXPECT_EQ(u32_at(record(0) + rq::handle_slot), slot);
    put_u32(slot, record(0));
    call(game::req_unlink_slot, {record(0)});
    EXPECT_EQ(u32_at(slot), 0u);
    call(game::req_set_slot, {record(0), 0});
    // With no slot stored, unlink writes nothing; the word at 0x80000000 staying zero shows that
    // no write went through the zero address.
    call(game::req_unlink_slot, {record(0)});  // no slot: nothing to clear
    EXPECT_EQ(u32_at(0x80000000), 0u);
}

}  // namespace
