// Images by id: the position in the sorted id table names the cartridge range, and the id
// chooses the cache flags and the completion routine of the request.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_data.hpp"
#include "vexo/native_args.hpp"

namespace {

// World address whose +0x9C, +0x60 and +0x30 words SetUp fills with the id table, the offset table
// and the cartridge base.
constexpr std::uint32_t images_world = 0x8013DC70;
// Layout: id count at +4, sorted ids from +8.
constexpr std::uint32_t id_table = 0x80300000;
// Layout: entry count at +0, then count + 1 offsets from +4, so entry i spans offset i to offset i
// + 1.
constexpr std::uint32_t offset_table = 0x80301000;
constexpr std::uint32_t cartridge_base = 0x00A00000;

// The eight words res_get received, four register arguments and then four stack arguments,
// compared as a whole so that an argument in the wrong place fails.
struct CacheRequest {
    std::uint32_t key, rom, size, flags, context, completion, tag, passed_on;
    bool operator==(const CacheRequest&) const = default;
};

class LevelImageTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Sorted, with 100 twice so the lookup must pick the first equal position; 6 falls between
        // two ids and 104 lies past the last.
        const std::vector<std::uint32_t> ids = {5, 7, 99, 100, 100, 101, 103};
        put_u32(images_world + 0x9C, id_table);
        put_u32(id_table + 4, static_cast<std::uint32_t>(ids.size()));
        for (std::uint32_t i = 0; i < ids.size(); ++i) put_u32(id_table + 8 + 4 * i, ids[i]);
        put_u32(images_world + 0x60, offset_table);
        put_u32(images_world + 0x30, cartridge_base);
        put_u32(offset_table, static_cast<std::uint32_t>(ids.size()));
        // Offsets are 0x100 * i * i, so range i is 0x100 * (2i + 1) bytes long; index 3 starts at
        // base + 0x900 and is 0x700 bytes.
        for (std::uint32_t i = 0; i <= ids.size(); ++i) put_u32(offset_table + 4 + 4 * i, 0x100 * i * i);
        // Records each request and returns 0x80500000, which the routine under test hands back in
        // v0.
        fake(game::res_get, [this](std::uint8_t* ram, MipsContext* c) {
            requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1),
                                vexo::stack_arg_u32(ram, c, 2), vexo::stack_arg_u32(ram, c, 3)});
            vexo::return_s32(c, 0x80500000);
        });
    }

    std::vector<CacheRequest> requests;
};

// Ids 5 and 7 each get their own completion routine, exercised in the remap tests below, and the
// others share one; ids 99 and 101 get flags 0x05 and the rest get 0x19.
TEST_F(LevelImageTest, TheIdChoosesFlagsAndCompletion) {
    struct Case {
        std::uint32_t id, index, flags, completion;
    };
    const Case cases[] = {
        {5, 0, 0x19, 0x00281688}, {7, 1, 0x19, 0x002817B4}, {99, 2, 0x05, 0x00276250},
        {100, 3, 0x19, 0x00276250},  // equal ids: the first position
        {101, 5, 0x05, 0x00276250}, {103, 6, 0x19, 0x00276250},
    };
    for (const Case& c : cases) {
        requests.clear();
        // The fourth argument, 0x77, reaches res_get unchanged as its last stack argument.
        call(game::scene_image_get, {images_world, c.id, 1, 0x77});
        EXPECT_EQ(v0(), 0x80500000u) << c.id;
        // The cartridge address is sent twice, as key and as rom, and the context is the world
        // itself.
        const std::uint32_t rom = cartridge_base + 0x100 * c.index * c.index;
        const std::uint32_t size = 0x100 * ((c.index + 1) * (c.index + 1) - c.index * c.index);
        EXPECT_EQ(requests, (std::vector<CacheRequest>{
                                {rom, rom, size, c.flags, images_world, c.completion, 0x800FADB8, 0x77}}))
            << c.id;
    }
}

// Id 0, an id between two table ids and an id past the last all return 0 without any request being
// made.
TEST_F(LevelImageTest, IdZeroAndUnknownIdsRequestNothing) {
    for (std::uint32_t id : {0u, 6u, 104u}) {
        call(game::scene_image_get, {images_world, id, 0, 1});
        EXPECT_EQ(v0(), 0u) << id;
    }
    EXPECT_TRUE(requests.empty());
}

// Key 8 appears at positions 1 and 2; the first of these, 40 bytes long, is the one requested.
TEST_F(LevelImageTest, ResourcesAreRequestedByTheirPosition) {
    testkit::LevelData data;
    data.levels.resize(1);
    data.resources = {{3, testkit::LevelBytes(16)}, {8, testkit::LevelBytes(40)}, {8, testkit::LevelBytes(4)}};
    const testkit::InstalledLevel level = testkit::install_level_data(rdram, data);
    call(game::scene_resource_get, {images_world, 8, 0x2, 0x33});
    EXPECT_EQ(v0(), 0x80500000u);
    // Skips the master entry's leading word and four offset words, then the 16 bytes of resource
    // 0, to reach resource 1.
    const std::uint32_t rom = level.master_entry_address(9) + 4 + 4 * 4 + 16;
    // Unlike images, resources pass context 0 and a different tag word.
    EXPECT_EQ(requests, (std::vector<CacheRequest>{{rom, rom, 40, 0x2, 0, 0x00276250, 0x800FADA8, 0x33}}));
    requests.clear();
    call(game::scene_resource_get, {images_world, 4, 0x2, 0x33});
    EXPECT_EQ(v0(), 0u);
    EXPECT_TRUE(requests.empty());
}

// The image is reached through the pointer at `handle`: a frame count u16 at +0 and frame offsets
// every 8 bytes from +8; a frame starts with two u16s, and its first tile follows 8 bytes in.
class ImageRemapTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t handle = 0x80400000;
    static constexpr std::uint32_t image = 0x80400100;
    static constexpr std::uint32_t table = 0x80401000;

    // Frame 0: one column of two tiles (4 x 2 and 2 x 4); frame 1: one 1 x 3 tile, whose
    // one and a half bytes round down to one.
    void SetUp() override {
        GameTest::SetUp();
        put_u32(handle, image);
        put_u16(image, 2);
        put_u32(image + 8, 0x20);
        put_u32(image + 16, 0x40);
        put_u16(image + 0x20, 1);
        put_u16(image + 0x22, 2);
        put_tile(image + 0x28, 4, 2, {0x3A, 0xA3, 0x3A, 0x3A});
        put_tile(image + 0x34, 2, 4, {0x00, 0xFF, 0xFF, 0xFF});
        put_u16(image + 0x40, 1);
        put_u16(image + 0x42, 1);
        put_tile(image + 0x48, 1, 3, {0x33, 0x33});
    }

    // Width at +0, height at +4, pixels from +8, two pixels to a byte.
    void put_tile(std::uint32_t at, std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixels) {
        put_u32(at, w);
        put_u32(at + 4, h);
        for (std::uint32_t i = 0; i < pixels.size(); ++i) put_u8(at + 8 + i, pixels[i]);
    }

    // Starts from the identity mapping over all 16 nibble values, then applies the listed changes.
    void put_table(std::uint32_t at, std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> changes) {
        for (std::uint8_t i = 0; i < 16; ++i) put_u8(at + i, i);
        for (auto [from, to] : changes) put_u8(at + from, to);
    }

    // Bytes 0 and 1 of tile 0, the first and last byte of tile 1, and both bytes of frame 1's
    // tile; image + 0x51 lies past the rounded-down size and must stay 0x33.
    std::vector<std::uint8_t> pixels() {
        return {u8_at(image + 0x30), u8_at(image + 0x31), u8_at(image + 0x3C), u8_at(image + 0x3F),
                u8_at(image + 0x50), u8_at(image + 0x51)};
    }
};

TEST_F(ImageRemapTest, EveryTileOfEveryFrameIsRemapped) {
    put_table(table, {});
    call(game::image_remap_nibbles, {0, handle, table});
    EXPECT_EQ(pixels(), (std::vector<std::uint8_t>{0x3A, 0xA3, 0x00, 0xFF, 0x33, 0x33}));
    // Each nibble maps on its own: 0x3A gives 0x12 and 0xFF gives 0x00, while 0x00 stays because 0
    // keeps its value in this table.
    put_table(table, {{3, 1}, {0xA, 2}, {0xF, 0}});
    call(game::image_remap_nibbles, {0, handle, table});
    EXPECT_EQ(pixels(), (std::vector<std::uint8_t>{0x12, 0x21, 0x00, 0x00, 0x11, 0x33}));
}

// The 256 table indices go to the frames in turn, and each index remaps its frame once; under a
// swap, only an odd count leaves a visible change.
TEST_F(ImageRemapTest, FramesAreRemappedOncePerIndexThatWrapsToThem) {
    put_table(table, {{3, 5}, {5, 3}});  // a swap: undone by every second remap
    call(game::image_remap_nibbles, {0, handle, table});  // two frames, 128 indices each
    EXPECT_EQ(pixels(), (std::vector<std::uint8_t>{0x3A, 0xA3, 0x00, 0xFF, 0x33, 0x33}));
    put_u16(image, 3);  // a third frame, which is the data of the first again
    // Frame 0's data now gets 171 remaps, an odd count, so its 3s become 5s; frame 1 gets 85, also
    // odd, so 0x33 becomes 0x55.
    put_u32(image + 24, 0x20);
    call(game::image_remap_nibbles, {0, handle, table});  // 86 + 85 and 85 indices
    EXPECT_EQ(pixels(), (std::vector<std::uint8_t>{0x5A, 0xA5, 0x00, 0xFF, 0x55, 0x33}));
}

TEST_F(ImageRemapTest, CompletionRoutinesRemapOnceTheFetchSucceeds) {
    constexpr std::uint32_t entry = 0x80402000;
    // The entry's first word holds the image handle that the completion routine remaps.
    put_u32(entry, handle);
    put_table(0x80104DF4, {{3, 1}});
    put_table(0x80104E04, {{3, 2}});
    std::uint32_t fetched = 0;
    // Each completion routine first fetches the entry with a second argument of 0; a zero result
    // stops it before any remap.
    fake(game::res_fetch, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), entry);
        EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
        vexo::return_s32(c, static_cast<std::int32_t>(fetched));
    });
    call_at(0x00281688, {0, entry});
    EXPECT_EQ(u8_at(image + 0x30), 0x3Au);  // the fetch failed: untouched
    fetched = 1;
    call_at(0x002817B4, {0, entry});
    // The routine at 0x002817B4 remapped with the table at 0x80104E04, in which 3 becomes 2.
    EXPECT_EQ(u8_at(image + 0x30), 0x2Au);
    call_at(0x00281688, {0, entry});
    EXPECT_EQ(u8_at(image + 0x30), 0x2Au);  // table 5 leaves 2 alone
    // Frame 1's first byte went from 0x33 to 0x22 under that same table, so both frames were
    // remapped.
    EXPECT_EQ(u8_at(image + 0x50), 0x22u);
}

}  // namespace
