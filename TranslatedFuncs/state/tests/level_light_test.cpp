// Level passes: the environment's light into the shared record and the world's scaled
// direction, the published flag, objects bound to their nearest nodes in each mode, the
// special object's match flag, and a level's release in order with absent handles skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace level_light_test {
namespace {

// The world record's base address; every other world field in these tests is an offset from it.
constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t env = 0x80400000;
constexpr std::uint32_t light = 0x80103310;
constexpr std::uint32_t objects = 0x80410000;
constexpr std::uint32_t types = 0x80420000;  // 0x40 bytes each
constexpr std::uint32_t entries = 0x80430000;
// The path graph lies inside the world record; the nearest-node fake asserts it is the first
// argument.
constexpr std::uint32_t graph = world + 0x1CF60;
constexpr std::uint32_t state_mode = 0x801659C0;
constexpr std::uint32_t menu_choice = 0x801659CC;
constexpr std::uint32_t match_flag = 0x80124F22;

// Record strides: objects are 872 bytes apart and node entries 80. These must match the strides
// the code under test walks, or the tests read the wrong records.
std::uint32_t object_at(std::uint32_t i) { return objects + 872 * i; }
std::uint32_t type_at(std::uint32_t i) { return types + 0x40 * i; }
std::uint32_t entry_at(std::uint32_t k) { return entries + 80 * k; }

class LevelLightTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The world points at its environment record here, which put_env fills in.
        put_u32(world + 0x1CC70, env);
        // The scaled-direction expectations below assume this value: each component becomes 100 /
        // |d| times itself.
        put_f32(0x800FAC8C, 100.0f);
        // Masks: menu choice 2 of mode 0 and mode 5 enable bit 0; bit 1 is never enabled.
        put_u32(0x800FAC90 + 4 * 2, 1);
        put_u32(0x800FACA0 + 4 * 4, 1);
        // Choice 2 picks the mode-0 mask word that SetUp just enabled.
        put_u32(menu_choice, 2);
    }

    // Each colour byte gets a distinct value, 0x10 + i or 0x20 + i, so a test can tell which
    // colour landed in which slot. The direction is stored as three signed bytes after the flags
    // byte.
    void put_env(std::uint8_t flags, std::int8_t x, std::int8_t y, std::int8_t z) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            put_u8(env + 0xA + i, static_cast<std::uint8_t>(0x10 + i));  // light colour
            put_u8(env + 0xD + i, static_cast<std::uint8_t>(0x20 + i));  // ambient colour
        }
        put_u8(env + 0x10, flags);
        put_u8(env + 0x11, static_cast<std::uint8_t>(x));
        put_u8(env + 0x12, static_cast<std::uint8_t>(y));
        put_u8(env + 0x13, static_cast<std::uint8_t>(z));
    }

    // Object i of the world's array with type record t at x (its nearest node in the fake).
    void put_object(std::uint32_t i, std::uint32_t t, float x, std::uint16_t id = 0) {
        // The x at +8 is also the address the nearest-node fake receives. Both node fields start
        // at 0xAAAA so a test can see which one was written.
        put_u32(object_at(i) + 0x18, type_at(t));
        put_f32(object_at(i) + 8, x);
        put_u16(object_at(i) + 0xF8, id);
        put_u32(object_at(i) + 0x2EC, 0xAAAA);
        put_u32(object_at(i) + 0x2F0, 0xAAAA);
        // The array pointer and count are rewritten on each call. The count only grows to cover
        // index i, so objects may be placed in any order. For example, putting object 4 first sets
        // the count to 5.
        put_u32(world + 0x138, objects);
        put_u32(world + 0x140, std::max(u32_at(world + 0x140), i + 1));
    }
    // Word 0 is the kind and word 4 the mode mask, which is tested against the SetUp masks. Only
    // bit 0 is ever enabled.
    void put_type(std::uint32_t t, std::int32_t kind, std::uint32_t modes) {
        put_u32(type_at(t), static_cast<std::uint32_t>(kind));
        put_u32(type_at(t) + 4, modes);
    }

    // The world's scaled direction is three halfwords at +0x1CC74, read back as signed.
    std::vector<std::int16_t> world_direction() const {
        return {static_cast<std::int16_t>(u16_at(world + 0x1CC74)), static_cast<std::int16_t>(u16_at(world + 0x1CC76)),
                static_cast<std::int16_t>(u16_at(world + 0x1CC78))};
    }
};

TEST_F(LevelLightTest, ColoursAndDirectionReachTheLightRecordAndTheWorldKeepsTheScaledDirection) {
    struct Case {
        std::int8_t x, y, z;
        std::vector<std::int16_t> scaled;
    };
    // 100 / |d| per component, truncated toward zero.
    for (const Case& c :
         {Case{-30, 40, 0, {-60, 80, 0}}, Case{1, 1, -1, {57, 57, -57}}, Case{0, 0, -128, {0, 0, -100}}}) {
        // The light record is prefilled with 0xEE, so the pad checks below show which bytes were
        // never written.
        for (std::uint32_t at = light; at < light + 0x14; at += 4) put_u32(at, 0xEEEEEEEE);
        put_env(0, c.x, c.y, c.z);
        call(game::world_light_setup, {world});
        for (std::uint32_t i = 0; i < 3; ++i) {
            // The ambient colour is written twice, at +0 and +4, and the light colour twice, at +8
            // and +0xC.
            EXPECT_EQ(u8_at(light + i), 0x20 + i);
            EXPECT_EQ(u8_at(light + 4 + i), 0x20 + i);
            EXPECT_EQ(u8_at(light + 8 + i), 0x10 + i);
            EXPECT_EQ(u8_at(light + 0xC + i), 0x10 + i);
        }
        // The record takes the raw signed bytes, unscaled.
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(light + 0x10)), c.x);
        EXPECT_EQ(static_cast<std::int8_t>(u8_at(light + 0x12)), c.z);
        // Only three bytes of each four-byte slot are written; the byte after each triple keeps
        // its fill.
        for (std::uint32_t pad : {3u, 7u, 0xBu, 0xFu, 0x13u}) EXPECT_EQ(u8_at(light + pad), 0xEE) << pad;
        // For (-30, 40, 0), |d| = 50 and 100 / 50 = 2, giving -60, 80, 0. For (1, 1, -1), |d| is
        // about 1.732 and 100 / 1.732 is about 57.7, truncated to 57.
        EXPECT_EQ(world_direction(), c.scaled) << int{c.x};
    }
}

// A zero vector has no length to divide by, so the world's direction keeps its earlier 5, 6, 7.
TEST_F(LevelLightTest, ZeroDirectionReachesTheRecordButLeavesTheWorldsDirection) {
    put_u16(world + 0x1CC74, 5);
    put_u16(world + 0x1CC76, 6);
    put_u16(world + 0x1CC78, 7);
    put_u32(light + 0x10, 0x01020300);
    put_env(0, 0, 0, 0);
    call(game::world_light_setup, {world});
    // The whole direction word is zeroed, including bytes that held 01 02 03.
    EXPECT_EQ(u32_at(light + 0x10), 0u);
    EXPECT_EQ(world_direction(), (std::vector<std::int16_t>{5, 6, 7}));
}

TEST_F(LevelLightTest, RefreshPublishesTheEnvironmentsFlag) {
    // Cases 0x04 → 1, 0xFB → 0 and 0xFF → 1 show that only bit 0x04 of the flags decides the
    // published value. The 0x55 prefill shows the word is overwritten with exactly 0 or 1.
    for (auto [flags, published] : {std::pair{0x04, 1u}, std::pair{0xFB, 0u}, std::pair{0xFF, 1u}}) {
        put_u32(0x80103A40, 0x55);
        put_env(static_cast<std::uint8_t>(flags), 0, 10, 0);
        call(game::world_light_refresh, {world});
        EXPECT_EQ(u32_at(0x80103A40), published) << flags;
        // Refresh also rescales the direction: (0, 10, 0) has length 10, so y becomes 100.
        EXPECT_EQ(world_direction(), (std::vector<std::int16_t>{0, 100, 0}));
    }
}

class NodeLinkTest : public LevelLightTest {
protected:
    void SetUp() override {
        LevelLightTest::SetUp();
        // Three node entries chained through +0x10, each naming a stale object.
        put_u32(graph + 0x24, entry_at(0));
        for (std::uint32_t k = 0; k < 3; ++k) {
            // The last entry's link of 0 ends the chain.
            put_u32(entry_at(k) + 0x10, k < 2 ? entry_at(k + 1) : 0);
            // The stale object pointer lets a test see whether the link pass cleared each entry or
            // left it.
            put_u32(entry_at(k) + 0x34, 0x80DEAD00);
        }
        // The nearest node is the object's x; a negative x has none.
        fake(game::path_nearest_node, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), graph);
            // Records the queried address, which is the object's x, so tests can check which
            // objects were asked about and in what order.
            queried.push_back(vexo::arg_u32(c, 1));
            // Truncates the float at the queried address: x = 1.0 gives node 1, and x = -1.0 gives
            // -1.
            vexo::return_s32(c, static_cast<std::int32_t>(f32_at(vexo::arg_u32(c, 1))));
        });
        put_type(0, 3, 1);  // node-bound, enabled
        put_type(1, 3, 2);  // node-bound, not enabled in any mode here
        put_type(2, 5, 1);  // other kind, enabled
    }
    // The x addresses passed to the nearest-node fake, in call order.
    std::vector<std::uint32_t> queried;
};

TEST_F(NodeLinkTest, NodeBoundObjectsTakeTheirNearestNodeAndTheLaterOneWins) {
    put_object(0, 0, 1.0f);
    put_object(1, 1, 2.0f);
    put_object(2, 0, 1.0f);
    put_object(3, 0, -1.0f);
    put_object(4, 2, 2.0f, 0x64E);  // the guide, outside its mode
    call(game::world_link_nodes, {world});
    // Object 1's type is not enabled in mode 0 and object 4 is of another kind, so neither is
    // queried.
    EXPECT_EQ(queried, (std::vector<std::uint32_t>{object_at(0) + 8, object_at(2) + 8, object_at(3) + 8}));
    EXPECT_EQ(u32_at(object_at(0) + 0x2F0), 1u);
    EXPECT_EQ(u32_at(object_at(2) + 0x2F0), 1u);
    // A missing node (-1) is still stored, as 0xFFFFFFFF, but no entry links to it.
    EXPECT_EQ(u32_at(object_at(3) + 0x2F0), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(object_at(1) + 0x2F0), 0xAAAAu);
    EXPECT_EQ(u32_at(object_at(4) + 0x2EC), 0xAAAAu);
    // Entries that no object claimed are cleared to 0, not left stale.
    EXPECT_EQ(u32_at(entry_at(0) + 0x34), 0u);
    // Objects 0 and 2 both take node 1. Entry 1 ends up naming object 2, the one visited later.
    EXPECT_EQ(u32_at(entry_at(1) + 0x34), object_at(2));
    EXPECT_EQ(u32_at(entry_at(2) + 0x34), 0u);
}

TEST_F(NodeLinkTest, TheGuideObjectTakesItsNodeInItsMode) {
    // In mode 5 the SetUp mask enables the kind-5 type.
    put_u32(state_mode, 5);
    put_object(0, 2, 2.0f, 0x64E);
    put_object(1, 2, 1.0f, 0x64F);
    call(game::world_link_nodes, {world});
    // Id 0x64E takes its node in +0x2EC, not the +0x2F0 used by node-bound objects. Entry 2 then
    // names it.
    EXPECT_EQ(u32_at(object_at(0) + 0x2EC), 2u);
    EXPECT_EQ(u32_at(object_at(0) + 0x2F0), 0xAAAAu);
    // Id 0x64F shares the type but is left untouched; only id 0x64E is bound here.
    EXPECT_EQ(u32_at(object_at(1) + 0x2EC), 0xAAAAu);
    EXPECT_EQ(u32_at(entry_at(2) + 0x34), object_at(0));
}

TEST_F(NodeLinkTest, AnObjectWithoutATypeRecordIsPassedOver) {
    put_object(0, 0, 2.0f);
    put_object(1, 0, 1.0f);
    // With no type pointer, the object is neither queried nor written, and the pass moves on to
    // the next one.
    put_u32(object_at(0) + 0x18, 0);  // its type id named no entry
    call(game::world_link_nodes, {world});
    EXPECT_EQ(queried, std::vector<std::uint32_t>{object_at(1) + 8});
    EXPECT_EQ(u32_at(object_at(0) + 0x2F0), 0xAAAAu);
    EXPECT_EQ(u32_at(entry_at(1) + 0x34), object_at(1));
    put_u8(match_flag, 1);
    call(game::world_mark_special, {world});
    // The special-object check also passes over the typeless object, so the flag stays set.
    EXPECT_EQ(u8_at(match_flag), 1);
}

TEST_F(NodeLinkTest, AnEmptyObjectArrayOnlyClearsTheNodes) {
    // No object was placed, so the count stays 0. The chain is still walked and every entry
    // cleared.
    call(game::world_link_nodes, {world});
    EXPECT_TRUE(queried.empty());
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(u32_at(entry_at(k) + 0x34), 0u);
}

TEST_F(LevelLightTest, SpecialObjectClearsTheMatchFlagOnlyWhenEveryConditionHolds) {
    constexpr std::uint32_t helper_entries = 0x80440000;
    // Answers the helper entry for a non-negative id at 16 bytes per id. A negative id gets 0,
    // which stands for no entry.
    fake(game::scene_helper_d, [](std::uint8_t*, MipsContext* c) {
        const auto id = static_cast<std::int32_t>(vexo::arg_u32(c, 1));
        vexo::return_s32(c,
                         id < 0 ? 0 : static_cast<std::int32_t>(helper_entries + 16 * static_cast<std::uint32_t>(id)));
    });
    fake(game::scene_type_field,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) == 7 ? 0x83B : 0x83A); });
    // Entry 1's first word is 8, which the passing case needs; entry 2's is 7, which fails.
    put_u32(helper_entries + 16 * 1, 8);
    put_u32(helper_entries + 16 * 2, 7);
    struct Case {
        std::string name;
        std::uint32_t modes, coding;
        std::int16_t entry, index;
        bool cleared;
    };
    // Each case changes one input from the passing case: the mode mask, the coding word, the entry
    // id, or the value passed to the type lookup.
    const Case cases[] = {
        {"every condition", 1, 0, 1, 7, true}, {"not in this mode", 2, 0, 1, 7, false},
        {"coded type", 1, 2, 1, 7, false},     {"entry of another kind", 1, 0, 2, 7, false},
        {"no entry", 1, 0, -1, 7, false},      {"other type value", 1, 0, 1, 6, false},
    };
    for (const Case& c : cases) {
        put_type(0, 3, c.modes);
        put_u32(type_at(0) + 0x1C, c.coding);
        put_u16(type_at(0) + 0x2C, static_cast<std::uint16_t>(c.index));
        put_u16(type_at(0) + 0x2E, static_cast<std::uint16_t>(c.entry));
        // The object is placed again each case so it points at type record 0 as rewritten above.
        put_object(0, 0, 0.0f);
        // The flag is reset before each call, so a case that does not clear it reads 1.
        put_u8(match_flag, 1);
        call(game::world_mark_special, {world});
        EXPECT_EQ(u8_at(match_flag), c.cleared ? 0 : 1) << c.name;
    }
}

class ReleaseTest : public LevelLightTest {
protected:
    void SetUp() override {
        LevelLightTest::SetUp();
        // Builds a fake that logs its name, and the first argument when asked for. The log then
        // shows both call order and the handle freed.
        const auto log_call = [this](const char* name, bool with_arg) {
            return [this, name, with_arg](std::uint8_t*, MipsContext* c) {
                std::string line = name;
                if (with_arg) line += " " + std::to_string(vexo::arg_u32(c, 0));
                log.push_back(line);
            };
        };
        fake(game::rec_release_snd_nodes, log_call("sound nodes", true));
        fake(game::snd_list_stop_all, log_call("stop all", true));
        fake(game::snd_req_detach_all, log_call("detach", false));
        fake(game::snd_req_stop_flags, log_call("stop flags", true));
        fake(game::mem_free_block, log_call("free block", true));
        fake(game::scene_extra_release, log_call("extra", false));
        fake(game::mem_free, log_call("free", true));
    }

    // Handle offset h holds the handle h itself, so the log names the word freed.
    void put_handles(const std::vector<std::uint32_t>& offsets) {
        // A handle word equal to its own offset is nonzero, so it counts as present.
        for (std::uint32_t h : offsets) put_u32(world + h, h);
    }

    std::vector<std::string> log;
};

// This is the order the release is expected to free these handles. It is not ascending: 0x100
// comes first, and 0xCC and 0xE8 come last.
const std::vector<std::uint32_t> always_handles = {0x100, 0xB8, 0xBC, 0xC0, 0xC4, 0xC8, 0xD0, 0xD4, 0xEC, 0xCC, 0xE8};

// Expected log lines for freeing the given handles, in order.
std::vector<std::string> frees(const std::vector<std::uint32_t>& offsets) {
    std::vector<std::string> out;
    for (std::uint32_t h : offsets) out.push_back("free block " + std::to_string(h));
    return out;
}

TEST_F(ReleaseTest, SoundsStopThenBlocksAreFreedInOrderThenTheLevelListIsEmptied) {
    constexpr std::uint32_t player = 0x80450000;
    constexpr std::uint32_t nodes = 0x80460000;
    // The player pointer the sound-node release receives. The second test leaves it zero, and that
    // call is then absent from the log.
    put_u32(0x80164770 + 0x34, player);
    put_handles(always_handles);
    put_handles({0xF0, 0xF4, 0xFC});
    // Sets up the level list in the world at +0x1CF84 and pushes three nodes 80 bytes apart.
    call(game::list_init, {world + 0x1CF84, 12, 16});
    for (std::uint32_t i = 0; i < 3; ++i) call(game::list_push_back, {world + 0x1CF84, nodes + 80 * i});
    call(game::world_release_level, {world});
    // The sound steps come first, then every present handle is freed, then the extra release runs,
    // and only then is the level list freed.
    std::vector<std::string> want = {"sound nodes " + std::to_string(player), "stop all " + std::to_string(0x80138A80),
                                     "detach", "stop flags " + std::to_string(0x1000)};
    for (const std::string& f : frees(always_handles)) want.push_back(f);
    for (const std::string& f : frees({0xF0, 0xF4, 0xFC})) want.push_back(f);
    want.push_back("extra");
    // Releasing the list shows up as a single free of the first pushed node's address.
    want.push_back("free " + std::to_string(nodes));
    EXPECT_EQ(log, want);
    // The list's head word and its word at +0x10 are both zeroed.
    EXPECT_EQ(u32_at(world + 0x1CF84), 0u);
    EXPECT_EQ(u32_at(world + 0x1CF84 + 0x10), 0u);

    // The freed handles are cleared: a second release frees nothing again.
    log.clear();
    call(game::world_release_level, {world});
    // The sound steps and the extra release run again, but no free happens: every handle and the
    // list were cleared.
    EXPECT_EQ(log, (std::vector<std::string>{"sound nodes " + std::to_string(player),
                                             "stop all " + std::to_string(0x80138A80), "detach",
                                             "stop flags " + std::to_string(0x1000), "extra"}));
}

TEST_F(ReleaseTest, AbsentHandlesAndAnEmptyLevelListAreSkipped) {
    // A level that never loaded entries 6 and 12 and none of the optional ones.
    std::vector<std::uint32_t> present;
    for (std::uint32_t h : always_handles)
        if (h != 0xCC && h != 0x100) present.push_back(h);
    put_handles(present);
    call(game::list_init, {world + 0x1CF84, 12, 16});
    call(game::world_release_level, {world});
    // With no player pointer, the sound-node release is skipped. With an empty list, no final free
    // appears.
    std::vector<std::string> want = {"stop all " + std::to_string(0x80138A80), "detach",
                                     "stop flags " + std::to_string(0x1000)};
    for (const std::string& f : frees(present)) want.push_back(f);
    want.push_back("extra");
    EXPECT_EQ(log, want);
}

}  // namespace
}  // namespace level_light_test
