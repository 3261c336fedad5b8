// The game's save layer on the port's pak images: a probed port, a verified save that the
// image keeps, its load, a second save of the same identity refused, and its delete.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "controller_pak_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace pak_save_layer_images_test {
namespace {

// The save layer's game data and results, as the game's data image and callers know them.
namespace ps {
constexpr std::uint32_t character_table = 0x8011498C;
constexpr std::uint32_t company_text = 0x800F4318;
constexpr std::int32_t state_nothing = 1;
constexpr std::int32_t state_pak = 3;
constexpr std::int32_t failed = -1;
constexpr std::int32_t status_absent = -2;
}  // namespace ps

constexpr std::uint32_t heap = 0x80400000;
constexpr std::uint32_t data = 0x80300000;
constexpr std::uint32_t loaded = 0x80310000;
constexpr std::uint32_t name_text = 0x80320000;
constexpr std::uint32_t ext_text = 0x80320020;
constexpr std::uint32_t game_text = 0x80320030;
constexpr std::uint32_t outs = 0x80320100;
constexpr std::uint32_t length = 2000;

class PakSaveLayerImagesTest : public pak_test::PakTest {
protected:
    void SetUp() override {
        PakTest::SetUp();
        put_u8(ps::character_table + 0x0F, ' ');
        for (int c = 0; c < 26; ++c) put_u8(ps::character_table + 0x1A + c, static_cast<std::uint8_t>('A' + c));
        put_text(ps::company_text, "01");
        put_text(game_text, "NVXE");
        // The serial bus is free in a test; the heap is a plain run of blocks.
        auto nothing = [](std::uint8_t*, MipsContext*) {};
        fake(game::input_queue_take, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        fake(game::input_queue_give, nothing);
        fake(game::input_read_pads, nothing);
        fake(game::mem_purge_all, nothing);
        fake(game::mem_free_block, nothing);
        fake(game::mem_alloc_block, [this](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t handle = next_block;
            vexo::store_u32(r, handle, handle + 16);
            next_block += (vexo::arg_u32(c, 0) + 16 + 15) & ~15u;
            vexo::return_s32(c, static_cast<std::int32_t>(handle));
        });
        call(game::pak_save_init);
    }
    void put_text(std::uint32_t addr, const std::string& text) {
        for (std::size_t k = 0; k <= text.size(); ++k)
            put_u8(addr + static_cast<std::uint32_t>(k), k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0);
    }
    std::int32_t store(const std::string& name) {
        put_text(name_text, name);
        put_text(ext_text, "A");
        put_u32(outs, 0xFFFFFFFF);
        call(game::pak_store_game, {0, length, data, name_text, ext_text, game_text, outs});
        return static_cast<std::int32_t>(v0());
    }
    std::uint32_t next_block = heap;
};

TEST_F(PakSaveLayerImagesTest, ASaveIsKeptLoadedRefusedTwiceAndDeleted) {
    call(game::pak_check_port, {0});
    ASSERT_EQ(v0(), static_cast<std::uint32_t>(ps::state_pak));
    for (std::uint32_t k = 0; k < length; ++k) put_u8(data + k, static_cast<std::uint8_t>(k * 13 + 5));
    EXPECT_EQ(store("progress"), 0);
    const std::uint32_t number = u32_at(outs);
    ASSERT_LT(number, 16u);

    // A fresh probe reads the directory from the image again.
    call(game::pak_save_release);
    call(game::pak_save_init);
    call(game::pak_check_port, {0});
    put_text(outs + 0x40, "PROGRESS");
    call(game::pak_find_name, {outs + 0x40, 0, outs + 0x60});
    ASSERT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(outs + 0x60), number);

    call(game::pak_load_game, {0, number, loaded, length});
    EXPECT_EQ(v0(), 0u);
    for (std::uint32_t k = 0; k < length; ++k) ASSERT_EQ(u8_at(loaded + k), u8_at(data + k)) << k;

    EXPECT_EQ(store("progress"), ps::failed);
    call(game::pak_delete_file, {0, number});
    EXPECT_EQ(v0(), 0u);
    call(game::pak_count_free_entries, {0, outs});
    EXPECT_EQ(u32_at(outs), 16u);
}

TEST_F(PakSaveLayerImagesTest, APortWithoutAPakHoldsNothing) {
    call(game::pak_check_port, {1});
    EXPECT_EQ(v0(), static_cast<std::uint32_t>(ps::state_nothing));
    call(game::pak_port_status, {1});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), ps::status_absent);
}

}  // namespace
}  // namespace pak_save_layer_images_test
