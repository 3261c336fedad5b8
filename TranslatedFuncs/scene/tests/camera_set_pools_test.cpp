// The camera set's heap blocks: the camera pool and the message nodes allocated cleared
// and released after a purge; a heap without room ends the game with a message.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// The same set base as in the listener test, so its main camera is at +0x40.
constexpr std::uint32_t pool_set = 0x801647C0;
// The fake allocator returns this handle, whose first word (pool_memory) the allocators read as
// the block's memory.
constexpr std::uint32_t pool_handle = 0x80430000;
constexpr std::uint32_t pool_memory = 0x80431000;

struct PoolCase {
    const char* name;
    MipsFunction alloc;
    MipsFunction release;
    std::uint32_t tag;
    std::uint32_t record_size;
    std::uint32_t handle_word;  // then the first record and the count
    const char* message;
};

// The camera pool uses 0xEC0-byte records with its handle words at +0x00. The message pool uses
// 64-byte records with its handle words at +0xF00.
const PoolCase pool_cases[] = {
    {"cameras", game::view_pool_alloc, game::view_pool_release, 0x800FB5AC, 0xEC0, 0x00,
     "view_pool_alloc: the game heap is exhausted; no room for the camera pool"},
    {"messages", game::hud_msg_pool_alloc, game::hud_msg_pool_release, 0x800FB5B4, 64, 0xF00,
     "hud_msg_pool_alloc: the game heap is exhausted; no room for the message node pool"},
};

class CameraSetPoolTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(pool_handle, pool_memory);
        // Each allocation is recorded as (bytes, 35, tag). It returns pool_handle, or 0 once
        // heap_has_room is false.
        fake(game::mem_alloc_block, [this](std::uint8_t*, MipsContext* c) {
            allocations.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
            vexo::return_s32(c, heap_has_room ? static_cast<std::int32_t>(pool_handle) : 0);
        });
        fake(game::mem_purge_all, [this](std::uint8_t*, MipsContext*) { events.push_back("purge"); });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) {
            events.push_back(vexo::arg_u32(c, 0) == pool_handle ? "free pool" : "free other");
        });
        // Records whether the listener was handed to the set's main camera.
        fake(game::snd_req_set_listener, [this](std::uint8_t*, MipsContext* c) {
            events.push_back(vexo::arg_u32(c, 0) == pool_set + 0x40 ? "listen to main" : "listen to other");
        });
    }

    bool heap_has_room = true;
    std::vector<std::vector<std::uint32_t>> allocations;
    std::vector<std::string> events;
};

TEST_F(CameraSetPoolTest, PoolIsAllocatedClearedAndReleased) {
    for (const PoolCase& c : pool_cases) {
        allocations.clear();
        events.clear();
        const std::uint32_t bytes = 3 * c.record_size;
        // One word past the pool is also filled, so an overrun of the clearing would show.
        for (std::uint32_t i = 0; i <= bytes; i += 4) put_u32(pool_memory + i, 0xDEADBEEF);
        call(c.alloc, {pool_set, 3});
        // There is exactly one request: record count × record size bytes, 35, and the pool's own
        // tag.
        EXPECT_EQ(allocations, (std::vector<std::vector<std::uint32_t>>{{bytes, 35, c.tag}})) << c.name;
        EXPECT_EQ(u32_at(pool_set + c.handle_word), pool_handle) << c.name;
        EXPECT_EQ(u32_at(pool_set + c.handle_word + 4), pool_memory) << c.name;
        EXPECT_EQ(u32_at(pool_set + c.handle_word + 8), 3u) << c.name;
        // The first and last words are zeroed and the word just past the pool is not.
        EXPECT_EQ(u32_at(pool_memory), 0u) << c.name;
        EXPECT_EQ(u32_at(pool_memory + bytes - 4), 0u) << c.name;
        EXPECT_EQ(u32_at(pool_memory + bytes), 0xDEADBEEFu) << c.name << ": nothing past the pool";

        call(c.release, {pool_set});
        // A second release must find the words already zeroed and free nothing.
        call(c.release, {pool_set});
        for (std::uint32_t w = 0; w < 12; w += 4) EXPECT_EQ(u32_at(pool_set + c.handle_word + w), 0u) << c.name;
    }
    // events is cleared per case, so only the message pool's run is checked. Its second release
    // still purges but does not free.
    EXPECT_EQ(events, (std::vector<std::string>{"purge", "free pool", "purge"})) << "messages";
}

TEST_F(CameraSetPoolTest, ReleasingTheCameraPoolMakesTheMainCameraTheListener) {
    call(game::view_pool_alloc, {pool_set, 2});
    events.clear();
    call(game::view_pool_release, {pool_set});
    // The camera release writes the same 1 at +0x11E8 that makes view_nearest_to_point fall back
    // to the main camera.
    EXPECT_EQ(u32_at(pool_set + 0x11E8), 1u);
    // The listener is handed to the main camera before the purge and the free.
    EXPECT_EQ(events, (std::vector<std::string>{"listen to main", "purge", "free pool"}));
}

TEST_F(CameraSetPoolTest, ExhaustedHeapEndsTheGameNamingIt) {
    heap_has_room = false;
    // EXPECT_EXIT runs the call in a child process, which must exit with code 1 and print text
    // matching the message.
    for (const PoolCase& c : pool_cases)
        EXPECT_EXIT(call(c.alloc, {pool_set, 4}), testing::ExitedWithCode(1), c.message) << c.name;
}

}  // namespace
