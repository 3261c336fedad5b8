// Scene pools: the effect elements free in address order with the shared quad, the pooled
// objects' chain and draw templates, the run-time objects and light items on their free
// lists, the matrix pool's halves, and the main thread's ground quad and direction record.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace scene_pools_test {
namespace {

// Checks the scene pool set-up routines by seeding guest memory, calling each routine and reading
// back its lists, records and templates. Every pool address is an offset from one world base,
// except the matrix block, which sits at its own address. walk follows an intrusive list header
// whose five words hold the head, the tail, the offsets of the previous and next links inside a
// node, and the node count. This lets one call check a free list's order, back links, tail and
// count. expect_quad reads sixteen-byte vertices and compares them with the expected corners.
constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t fx_pool = world + 0x1BC8;
constexpr std::uint32_t chain = world + 0x12038;
constexpr std::uint32_t pool888 = world + 0x15D48;
constexpr std::uint32_t light_pool = world + 0x1CD0C;
constexpr std::uint32_t matrix_header = world + 0x128;
constexpr std::uint32_t matrix_block = 0x80400000;

class ScenePoolsTest : public testkit::GameTest {
protected:
    // The nodes of an intrusive list from its head along the next links it names, checking
    // every node's previous link on the way.
    std::vector<std::uint32_t> walk(std::uint32_t list) {
        std::vector<std::uint32_t> out;
        // The link offsets come from the header itself, so the same walk serves pools whose nodes
        // keep their links at different places, such as 0x1F4 in the effect elements or 4 in the
        // light items.
        const std::uint32_t prev_at = u32_at(list + 8);
        const std::uint32_t next_at = u32_at(list + 0xC);
        std::uint32_t prev = 0;
        // The 1000-node cap stops a list that loops back on itself from hanging the test.
        for (std::uint32_t n = u32_at(list); n != 0 && out.size() < 1000; n = u32_at(n + next_at)) {
            // The first node must have a previous link of 0, and each later node must point back
            // to the node walked before it.
            EXPECT_EQ(u32_at(n + prev_at), prev) << std::hex << n;
            out.push_back(n);
            prev = n;
        }
        // The tail word must name the last node walked, which is 0 for an empty list.
        EXPECT_EQ(u32_at(list + 4), prev);
        EXPECT_EQ(u32_at(list + 0x10), out.size());
        return out;
    }

    // Expected node order for a pool laid out contiguously: first, first + stride, and so on,
    // count addresses in all.
    static std::vector<std::uint32_t> spaced(std::uint32_t first, std::uint32_t stride, std::uint32_t count) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < count; ++i) out.push_back(first + stride * i);
        return out;
    }

    struct Vertex {
        std::int16_t x, y, z, s, t;
    };
    // Each vertex holds signed x, y, z at +0, +2 and +4, a zero halfword at +6, signed s and t at
    // +8 and +0xA, and an all-ones word at +0xC.
    void expect_quad(std::uint32_t at, const std::vector<Vertex>& want) {
        for (std::uint32_t i = 0; i < want.size(); ++i) {
            const std::uint32_t v = at + 16 * i;
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 0)), want[i].x) << i;
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 2)), want[i].y) << i;
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 4)), want[i].z) << i;
            EXPECT_EQ(u16_at(v + 6), 0) << i;
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 8)), want[i].s) << i;
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(v + 0xA)), want[i].t) << i;
            EXPECT_EQ(u32_at(v + 0xC), 0xFFFFFFFFu) << i;
        }
    }
};

TEST_F(ScenePoolsTest, EffectElementsAreFreeInAddressOrderWithTheSharedQuad) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> turns;
    // Records the two arguments of every rotation-matrix call, and writes nothing, so the test can
    // check that exactly one rotation is built and on which matrix.
    fake(game::math_mtx_rot_x,
         [&](std::uint8_t*, MipsContext* c) { turns.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)); });
    // Seeds all 128 elements, 520 bytes apart, with nonzero words at +0x5C, +0x1E4 and +0x1F0 so
    // the test can show that the set-up clears them.
    for (std::uint32_t i = 0; i < 128; ++i) {
        put_u32(fx_pool + 520 * i + 0x5C, 0xFFFF);
        put_u32(fx_pool + 520 * i + 0x1E4, 7);
        put_u32(fx_pool + 520 * i + 0x1F0, 9);
    }
    // A nonzero word here shows that the set-up zeroes +0x10468, while the second argument,
    // 0x80500000, is expected to land at +0x10464.
    put_u32(fx_pool + 0x10468, 0x80123456);
    call(game::scene_fx_pool_init, {fx_pool, 0x80500000});
    // The free list at +0x10400 must hold all 128 elements in ascending address order, with each
    // element's previous link at +0x1F4.
    EXPECT_EQ(walk(fx_pool + 0x10400), spaced(fx_pool, 520, 128));
    EXPECT_EQ(u32_at(fx_pool + 0x10400 + 8), 0x1F4u);
    // Four more list headers, 0x14 bytes apart, must start empty, while still naming their link
    // offsets.
    for (std::uint32_t list : {0x10414u, 0x10428u, 0x1043Cu, 0x10450u}) {
        EXPECT_TRUE(walk(fx_pool + list).empty()) << std::hex << list;
    }
    EXPECT_EQ(u32_at(fx_pool + 0x10414 + 8), 0x1FCu);
    EXPECT_EQ(u32_at(fx_pool + 0x10414 + 0xC), 0x200u);
    EXPECT_EQ(u32_at(fx_pool + 0x10450 + 0xC), 0x1F8u);
    // Only the first and last elements are checked: state byte 2, the pointer to the shared
    // template at 0x80138700, and the seeded words cleared.
    for (std::uint32_t i : {0u, 127u}) {
        const std::uint32_t r = fx_pool + 520 * i;
        EXPECT_EQ(u8_at(r), 2);
        EXPECT_EQ(u32_at(r + 0x18), 0x80138700u);
        EXPECT_EQ(u32_at(r + 0x5C), 0u);
        EXPECT_EQ(u32_at(r + 0x1E4), 0u);
        EXPECT_EQ(u32_at(r + 0x1F0), 0u);
    }
    EXPECT_EQ(u32_at(fx_pool + 0x10464), 0x80500000u);
    EXPECT_EQ(u32_at(fx_pool + 0x10468), 0u);
    EXPECT_EQ(u32_at(0x80138700 + 4), 1u);  // the template's own set-up ran
    // The shared quad is a square in the xy plane with corners at plus or minus 1, and texture
    // coordinates of either -32768 or 0.
    expect_quad(0x801388E0,
                {{-1, 1, 0, -32768, -32768}, {1, 1, 0, 0, -32768}, {1, -1, 0, 0, 0}, {-1, -1, 0, -32768, 0}});
    // Exactly one rotation call is expected, targeting the matrix at 0x801388A0.
    EXPECT_EQ(turns, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x801388A0, 0x3FC90FDB}}));
}

TEST_F(ScenePoolsTest, ChainRunsFromTheFirstRecordToTheLastWithBothTemplatesSet) {
    // These two floats become the scales at +0x1C and +0x20 of the first and second templates: 2.5
    // for the first and 0.75 for the second.
    put_f32(0x800FB020, 2.5f);
    put_f32(0x800FB024, 0.75f);
    // The first template is seeded at +4 and +0x18 so the test can show that its set-up overwrites
    // both words.
    put_u32(0x80138CE0 + 4, 0x10);
    put_u32(0x80138CE0 + 0x18, 0x55);
    // Both words after the head pointer are seeded so the test can show that the chain set-up
    // zeroes them.
    put_u32(chain + 0x3D04, 0x80111111);
    put_u32(chain + 0x3D08, 0x80222222);
    call(game::scene_chain_init, {chain});
    // The head pointer at +0x3D00 names the first record, which is the chain's base address.
    EXPECT_EQ(u32_at(chain + 0x3D00), chain);
    EXPECT_EQ(u32_at(chain + 0x3D04), 0u);
    EXPECT_EQ(u32_at(chain + 0x3D08), 0u);
    std::vector<std::uint32_t> forward;
    // Walks forward through the next link at +0x1E4, capped at 40 steps; the walk ends when a
    // record's next link is 0.
    for (std::uint32_t r = u32_at(chain + 0x3D00); r != 0 && forward.size() < 40; r = u32_at(r + 0x1E4)) {
        forward.push_back(r);
        EXPECT_EQ(u8_at(r), 3);  // each record given its fresh state
        EXPECT_EQ(u32_at(r + 0x18), 0x80138CE0u);
    }
    // Thirty-two records, 488 bytes apart, linked in address order.
    EXPECT_EQ(forward, spaced(chain, 488, 32));
    // The previous link at +0x1E0 is 0 in the first record, and record 31 points back to record
    // 30.
    EXPECT_EQ(u32_at(chain + 0x1E0), 0u);
    EXPECT_EQ(u32_at(chain + 488 * 31 + 0x1E0), chain + 488 * 30);
    // Both templates get the same header word and flags, and each gets its own scale in both float
    // fields.
    for (auto [t, scale] : {std::pair{0x80138CE0u, 2.5f}, std::pair{0x80138E80u, 0.75f}}) {
        EXPECT_EQ(u32_at(t), 8u);
        EXPECT_EQ(u32_at(t + 4), 0x1800005u);  // the set-up's 1 with the flags added
        EXPECT_EQ(u32_at(t + 0x18), 0u);
        EXPECT_EQ(u8_at(t + 0x16), 0);
        EXPECT_EQ(f32_at(t + 0x1C), scale);
        EXPECT_EQ(f32_at(t + 0x20), scale);
    }
}

TEST_F(ScenePoolsTest, RunTimeObjectsAndLightItemsStartFree) {
    // The light item set-up copies this float into +0xC and +0x18 of every item.
    put_f32(0x800F9E50, 1.25f);
    call(game::scene_pool888_init, {pool888});
    // Thirty-two run-time objects, 888 bytes apart, start on the free list at +0x6F00, with each
    // object's previous link at +0x368.
    EXPECT_EQ(walk(pool888 + 0x6F00), spaced(pool888, 888, 32));
    EXPECT_EQ(u32_at(pool888 + 0x6F00 + 8), 0x368u);
    // The second list at +0x6F14 starts empty, with its next link at +0x36C.
    EXPECT_TRUE(walk(pool888 + 0x6F14).empty());
    EXPECT_EQ(u32_at(pool888 + 0x6F14 + 0xC), 0x36Cu);

    // Eight light items, 32 bytes each, start at +0x28; they are seeded so the test can see which
    // fields the set-up writes and which it leaves.
    for (std::uint32_t i = 0; i < 8; ++i) {
        put_u32(light_pool + 0x28 + 32 * i + 8, 0x80999999);
        put_u32(light_pool + 0x28 + 32 * i + 0x14, 0xFFFFFFFF);
        put_u32(light_pool + 0x28 + 32 * i + 0x1C, 0xFFFFFFFF);
    }
    call(game::scene_node32_init, {light_pool});
    // The header at the pool's base stays empty, while all eight items go on the list at +0x14, in
    // address order.
    EXPECT_TRUE(walk(light_pool).empty());
    EXPECT_EQ(walk(light_pool + 0x14), spaced(light_pool + 0x28, 32, 8));
    EXPECT_EQ(u32_at(light_pool + 0x14 + 0xC), 4u);  // next link at +4: the light walks follow it
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t n = light_pool + 0x28 + 32 * i;
        // Per item: the word at +8 is cleared, both floats are set, only the halfword at +0x16 and
        // the byte at +0x1C are cleared, and their seeded neighbours keep the all-ones fill.
        EXPECT_EQ(u32_at(n + 8), 0u);
        EXPECT_EQ(f32_at(n + 0xC), 1.25f);
        EXPECT_EQ(u16_at(n + 0x16), 0);
        EXPECT_EQ(u16_at(n + 0x14), 0xFFFF);  // beside the cleared halfword, untouched
        EXPECT_EQ(f32_at(n + 0x18), 1.25f);
        EXPECT_EQ(u8_at(n + 0x1C), 0);
        EXPECT_EQ(u8_at(n + 0x1D), 0xFF);
    }
}

TEST_F(ScenePoolsTest, MatrixPoolHalvesTheCountAndStartsTheFramesHalf) {
    // count is the number of matrices passed in, parity is the word at 0x80104E6C, and half is the
    // expected count / 2, rounded down.
    struct Case {
        std::uint32_t count, parity, half;
    };
    put_f32(0x800FEA60, 1.0f);      // the identity's one
    put_f32(0x800FEA64, 65536.0f);  // and its fixed-point scale
    // Example: 801 with parity 1 gives half 400, and a current pointer of block + 64 * 400; parity
    // 0 leaves the pointer at the block's start; a count of 1 gives half 0.
    for (const Case c : {Case{801, 1, 400}, Case{800, 0, 400}, Case{1312, 1, 656}, Case{1, 1, 0}}) {
        // Fills count + 1 matrices so that the matrix just past the block can be checked as left
        // untouched.
        for (std::uint32_t i = 0; i <= c.count; ++i) put_u32(matrix_block + 64 * i, 0xDEADBEEF);
        put_u32(0x80104E6C, c.parity);
        call(game::scene_mtx_pool_init, {matrix_header, matrix_block, c.count});
        // The header holds the block address, then half twice, then the pointer to the half that
        // the parity selects.
        EXPECT_EQ(u32_at(matrix_header), matrix_block) << c.count;
        EXPECT_EQ(u32_at(matrix_header + 4), c.half) << c.count;
        EXPECT_EQ(u32_at(matrix_header + 8), c.half) << c.count;
        EXPECT_EQ(u32_at(matrix_header + 0xC), matrix_block + 64 * c.half * c.parity) << c.count;
        // Every matrix of the block is the fixed-point identity, and nothing past it.
        const std::uint32_t last = matrix_block + 64 * (c.count - 1);
        // Only two words of the last matrix are checked, to see whether the routine's identity
        // reached the end of the block.
        EXPECT_EQ(u32_at(last), 0x00010000u) << c.count;
        EXPECT_EQ(u32_at(last + 0x1C), 0x00000001u) << c.count;
        EXPECT_EQ(u32_at(last + 64), 0xDEADBEEFu) << c.count;
    }
}

TEST_F(ScenePoolsTest, MainQuadLiesFlatWithItsTextureCorners) {
    // Takes no arguments and writes a fixed quad at 0x8013D400.
    call(game::main_quad_init, {});
    // Unlike the effect quad, this one lies in the xz plane, with y equal to 0 and texture
    // coordinates of 0 or 0x400.
    expect_quad(0x8013D400, {{-1, 0, 1, 0, 0}, {1, 0, 1, 0x400, 0}, {1, 0, -1, 0x400, 0x400}, {-1, 0, -1, 0, 0x400}});
}

TEST_F(ScenePoolsTest, DirectionIsScaledToItsLengthAndAZeroVectorStaysZero) {
    constexpr std::uint32_t d = 0x801660A0;
    // The float at 0x800FB07C is the target length, and the next three set the vector.
    put_f32(0x800FB07C, 10.0f);
    put_f32(0x800FB070, 3.0f);
    put_f32(0x800FB074, 0.0f);
    put_f32(0x800FB078, -4.0f);
    call(game::main_dir_init, {d});
    // (3, 0, -4) has length 5, so scaling it to length 10 gives (6, 0, -8).
    EXPECT_EQ(f32_at(d + 0x14), 6.0f);
    EXPECT_EQ(f32_at(d + 0x18), 0.0f);
    EXPECT_EQ(f32_at(d + 0x1C), -8.0f);
    // The word at +0x20 is set to 1 after the direction is written.
    EXPECT_EQ(u32_at(d + 0x20), 1u);

    // A zero vector has no length to divide by; its components must come out as all-zero words,
    // and the flag must be set again.
    put_f32(0x800FB070, 0.0f);
    put_f32(0x800FB078, 0.0f);
    put_u32(d + 0x20, 0);
    call(game::main_dir_init, {d});
    for (std::uint32_t at : {0x14u, 0x18u, 0x1Cu}) EXPECT_EQ(u32_at(d + at), 0u) << at;
    EXPECT_EQ(u32_at(d + 0x20), 1u);
}

}  // namespace
}  // namespace scene_pools_test
