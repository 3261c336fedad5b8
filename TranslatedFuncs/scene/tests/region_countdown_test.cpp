// The region countdown: entering and leaving regions, the per-frame step and its sound cues.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t countdown_world = 0x8013DC70;
constexpr std::uint32_t countdown_word = countdown_world + 0x1D408;
constexpr std::uint32_t expiry_word = countdown_world + 0x1D40C;
constexpr std::uint32_t leave_word = countdown_world + 0x1D410;
constexpr std::uint32_t name_bits_word = countdown_world + 0x1D428;
constexpr std::uint32_t current_level = 0x8015AAA8;
constexpr std::uint32_t region = 0x80600000;
constexpr std::uint32_t large_record = 0x80610000;
constexpr std::uint32_t first_threshold = 0x800FAF08;

struct Event {
    std::string what;
    std::vector<std::uint32_t> args;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    out << e.what;
    for (std::uint32_t a : e.args) out << " " << std::hex << a;
    return out;
}

constexpr std::uint32_t volume_one = 0x3F800000;

Event stream(std::uint32_t id) { return {"stream", {id, volume_one, 0xFFFFFFFF}}; }
Event server(std::uint32_t id) { return {"server", {id}}; }

class RegionCountdownTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Thresholds 100, 110, ..., 290 in table order.
        for (std::uint32_t k = 0; k < 20; ++k) put_f32(first_threshold + 4 * k, 100.0f + 10.0f * static_cast<float>(k));
        record(game::snd_req_stream_start, "stream", 3);
        record(game::snd_req_server_a_ex, "server", 1);
        record(game::hud_msg_post, "post", 3);
        record(game::current_rec_select_entry, "select", 1);
        record(game::current_rec_start_entry, "start", 3);
        record(game::bigrec_hit_apply, "hit", 7);
        fake(game::obj_get_34, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x80164770u);
            vexo::return_s32(c, static_cast<std::int32_t>(large));
        });
    }

    void record(MipsFunction function, std::string what, unsigned count) {
        fake(function, [this, what, count](std::uint8_t* ram, MipsContext* c) {
            Event e{what, {}};
            for (unsigned i = 0; i < count; ++i) e.args.push_back(i < 4 ? vexo::arg_u32(c, i) : vexo::stack_arg_u32(ram, c, i - 4));
            events.push_back(e);
        });
    }

    std::vector<Event> cues(float now, float before) {
        events.clear();
        set_f12(now);
        set_f14(before);
        call(game::scene_countdown_cues);
        return events;
    }

    void put_text(std::uint32_t at, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i) put_u8(at + static_cast<std::uint32_t>(i), i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }

    std::vector<Event> events;
    std::uint32_t large = large_record;
};

// A cue fires for a threshold t when now <= t < before: stepping from 101 to 100 fires the cue at
// 100, while starting on 100 or rising past it fires nothing.
TEST_F(RegionCountdownTest, ACueFiresWhenItsThresholdIsReachedFromAbove) {
    EXPECT_EQ(cues(100.0f, 101.0f), std::vector<Event>{stream(0x23C)});
    EXPECT_TRUE(cues(99.0f, 100.0f).empty());  // started on it
    EXPECT_TRUE(cues(101.0f, 100.0f).empty()); // going up
    // Both 110 and 120 lie in [105, 125), and their cues come in table order: the one at 110
    // first.
    EXPECT_EQ(cues(105.0f, 125.0f), (std::vector<Event>{stream(0x23A), stream(0x238)}));
    EXPECT_EQ(cues(200.0f, 201.0f), std::vector<Event>{server(0x3E6B)});
}

// A threshold's cue here depends on the level word: 210 fires only on level 10, and 220 fires on
// levels 18 and 20 but not on 17 or 21.
TEST_F(RegionCountdownTest, SomeCuesBelongToCertainLevels) {
    struct Case {
        std::int32_t level;
        float threshold;
        std::vector<Event> fired;
    };
    const std::vector<Case> cases = {
        {10, 210, {stream(0x224)}}, {11, 210, {}},
        {18, 220, {server(0x20C)}}, {20, 220, {server(0x20C)}}, {21, 220, {}}, {17, 220, {}},
        {19, 250, {stream(0x20C)}}, {10, 270, {stream(0x224)}}, {3, 290, {stream(0x226)}},
    };
    for (const Case& c : cases) {
        put_u32(current_level, static_cast<std::uint32_t>(c.level));
        // Stepping from half a unit above the threshold down onto it brings only that one
        // threshold into range.
        EXPECT_EQ(cues(c.threshold, c.threshold + 0.5f), c.fired) << c.level << " " << c.threshold;
    }
}

// In these cases, expiry takes entry 22 only when the flags hold 0x10, leave takes entry 23 only
// when they hold 0x80, and the select call with entry 21 comes only in the case that also has
// 0x01; the countdown value differs with the mode word.
TEST_F(RegionCountdownTest, EnteringStartsTheCountdownWithTheRegionsEntries) {
    put_f32(0x800FAEFC, 2.0f);
    put_f32(0x800FAF00, 3.0f);
    put_f32(0x800FAF04, 5.0f);
    put_u32(region + 0x74, 4);
    put_u32(region + 0x78, 21);
    put_u32(region + 0x7C, 22);
    put_u32(region + 0x80, 23);
    struct Case {
        std::uint32_t mode;
        std::uint16_t flags;
        float countdown;
        std::int32_t expiry, leave;
        std::vector<Event> events;
    };
    const std::vector<Case> cases = {
        {1, 0x91, 24.0f, 22, 23, {{"select", {21}}}},
        {0, 0x10, 40.0f, 22, -1, {}},
        {2, 0x80, 8.0f, -1, 23, {}},
    };
    for (const Case& c : cases) {
        events.clear();
        // The mode word that scene_region_enter reads.
        put_u32(0x801659CC, c.mode);
        put_u16(region + 0x58, c.flags);
        // The words are not reset between cases, so each expected -1 also shows that enter writes
        // -1 rather than keeping the previous case's entry.
        call(game::scene_region_enter, {countdown_world, region});
        EXPECT_EQ(f32_at(countdown_word), c.countdown) << c.mode;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(expiry_word)), c.expiry) << c.mode;
        EXPECT_EQ(static_cast<std::int32_t>(u32_at(leave_word)), c.leave) << c.mode;
        EXPECT_EQ(events, c.events) << c.mode;
    }
}

// The word at region + 0x84 picks entry 2 of a table of 8-byte entries at 0x80102138: a text list
// at +16 and a sound id at +20. The word at 0x800FFE00 picks text 1, at texts + 4, to be posted.
TEST_F(RegionCountdownTest, ARegionTextIsPostedInTheLanguageWithItsSound) {
    constexpr std::uint32_t texts = 0x80620000;
    put_u32(region + 0x48, 0x200000);
    put_u32(region + 0x84, 2);
    put_u32(0x80102138 + 16, texts);
    put_u32(0x80102138 + 20, 0x77);
    put_u32(0x800FFE00, 1);
    put_u32(texts + 4, 0x80621000);
    call(game::scene_region_enter, {countdown_world, region});
    const std::vector<Event> shown = {{"post", {0x801647C0, 0x80164800, 0x80621000}}, stream(0x77)};
    EXPECT_EQ(events, shown);
    events.clear();
    // With sound id 0, leaving posts the same text but starts no stream.
    put_u32(0x80102138 + 20, 0);  // no sound
    put_f32(countdown_word, 9.0f);
    // A leave entry of -1 makes no select call.
    put_u32(leave_word, 0xFFFFFFFF);
    call(game::scene_region_leave, {countdown_world, region});
    EXPECT_EQ(events, std::vector<Event>{shown[0]});
    EXPECT_EQ(f32_at(countdown_word), 0.0f);
}

// The level name at countdown_world + 0x1CCBC is compared with the two strings. ALPHA ORs 0x20 and
// BETA ORs 0x40 into both the large record's word at +0xBD4 and name_bits_word. With no large
// record, or with any other name, neither word changes, and the leave entry 5 is selected in every
// case.
TEST_F(RegionCountdownTest, LeavingNamedLevelsMarksThePlayer) {
    put_text(0x800FAF58, "ALPHA");
    put_text(0x800FAF64, "BETA");
    struct Case {
        std::string name;
        bool has_large;
        std::uint32_t bits;
    };
    const Case cases[] = {{"ALPHA", true, 0x20}, {"BETA", true, 0x40}, {"GAMMA", true, 0}, {"BETA", false, 0}};
    for (const Case& c : cases) {
        put_text(countdown_world + 0x1CCBC, c.name);
        // Both words are reset in each case, so every expected value is only the bit that case
        // adds.
        put_u32(large_record + 0xBD4, 0x1);
        put_u32(name_bits_word, 0x100);
        put_u32(leave_word, 5);
        large = c.has_large ? large_record : 0;
        events.clear();
        call(game::scene_region_leave, {countdown_world, region});
        EXPECT_EQ(u32_at(large_record + 0xBD4), 0x1 | c.bits) << c.name;
        EXPECT_EQ(u32_at(name_bits_word), 0x100 | c.bits) << c.name;
        EXPECT_EQ(events, (std::vector<Event>{{"select", {5}}})) << c.name;
    }
}

// The countdown of 2.0 falls by the 1.0 at 0x80104E78 to 1.0. The first of the ten cues is the
// stream for threshold 100, the lowest one.
TEST_F(RegionCountdownTest, TheStepCuesAndActsWhenTheCountdownRunsOut) {
    put_f32(0x80104E78, 1.0f);
    put_f32(0x800FAFA8, 100.0f);
    put_f32(countdown_word, 2.0f);
    call(game::scene_countdown_step, {countdown_world});  // 200 -> 100: the cue at 100 and 110..190
    EXPECT_EQ(f32_at(countdown_word), 1.0f);
    EXPECT_EQ(events.size(), 10u);
    EXPECT_EQ(events.front(), stream(0x23C));

    // Each case starts at 0.5, so one step runs the countdown out. When the large record's word at
    // +0x6E8 is set, an expiry of -1 applies the hit and a server cue, while expiry entry 7 is
    // started instead; when the word is clear, nothing happens.
    struct Case {
        std::int32_t armed, expiry;
        std::vector<Event> events;
    };
    const std::vector<Case> cases = {
        {1, -1, {{"hit", {large_record, large_record, 0x3E700, 0, 0x13, 0, 0}}, server(0x1102)}},
        {1, 7, {{"start", {7, 0, 0x002D7330}}}},
        {0, -1, {}},
    };
    for (const Case& c : cases) {
        put_f32(countdown_word, 0.5f);
        put_u32(large_record + 0x6E8, static_cast<std::uint32_t>(c.armed));
        put_u32(expiry_word, static_cast<std::uint32_t>(c.expiry));
        events.clear();
        call(game::scene_countdown_step, {countdown_world});
        // The countdown stops at 0 instead of going to -0.5.
        EXPECT_EQ(f32_at(countdown_word), 0.0f);
        EXPECT_EQ(events, c.events) << c.armed << " " << c.expiry;
    }
}

}  // namespace
