// Images by id: the position in the sorted id table names the cartridge range, and the id
// chooses the cache flags and the completion routine of the request.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t images_world = 0x8013DC70;
constexpr std::uint32_t id_table = 0x80300000;
constexpr std::uint32_t offset_table = 0x80301000;
constexpr std::uint32_t cartridge_base = 0x00A00000;

struct CacheRequest {
    std::uint32_t key, rom, size, flags, context, completion, tag, passed_on;
    bool operator==(const CacheRequest&) const = default;
};

class LevelImageTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        const std::vector<std::uint32_t> ids = {5, 7, 99, 100, 100, 101, 103};
        put_u32(images_world + 0x9C, id_table);
        put_u32(id_table + 4, static_cast<std::uint32_t>(ids.size()));
        for (std::uint32_t i = 0; i < ids.size(); ++i) put_u32(id_table + 8 + 4 * i, ids[i]);
        put_u32(images_world + 0x60, offset_table);
        put_u32(images_world + 0x30, cartridge_base);
        put_u32(offset_table, static_cast<std::uint32_t>(ids.size()));
        for (std::uint32_t i = 0; i <= ids.size(); ++i) put_u32(offset_table + 4 + 4 * i, 0x100 * i * i);
        fake(game::res_get, [this](std::uint8_t* ram, MipsContext* c) {
            requests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                                vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1),
                                vexo::stack_arg_u32(ram, c, 2), vexo::stack_arg_u32(ram, c, 3)});
            vexo::return_s32(c, 0x80500000);
        });
    }

    std::vector<CacheRequest> requests;
};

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
        call(game::scene_image_get, {images_world, c.id, 1, 0x77});
        EXPECT_EQ(v0(), 0x80500000u) << c.id;
        const std::uint32_t rom = cartridge_base + 0x100 * c.index * c.index;
        const std::uint32_t size = 0x100 * ((c.index + 1) * (c.index + 1) - c.index * c.index);
        EXPECT_EQ(requests, (std::vector<CacheRequest>{
                                {rom, rom, size, c.flags, images_world, c.completion, 0x800FADB8, 0x77}}))
            << c.id;
    }
}

TEST_F(LevelImageTest, IdZeroAndUnknownIdsRequestNothing) {
    for (std::uint32_t id : {0u, 6u, 104u}) {
        call(game::scene_image_get, {images_world, id, 0, 1});
        EXPECT_EQ(v0(), 0u) << id;
    }
    EXPECT_TRUE(requests.empty());
}

}  // namespace
