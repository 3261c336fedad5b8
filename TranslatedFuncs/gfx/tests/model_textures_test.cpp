// Walking a model's parts for their textures.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "model_fixture.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t model_handle = 0x80400000;
constexpr std::uint32_t model_at = 0x80410000;
constexpr std::uint32_t handles = 0x80420000;
constexpr std::uint32_t array = 0x80430000;

class ModelTexturesTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(model_handle, model_at);
        fake(game::tex_res_get_sync, [this](std::uint8_t*, MipsContext* c) {
            fetched.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            // The n-th fetch returns handles + 0x10 × n, except the second, which returns 0.
            const std::uint32_t h = fetched.size() == 2 ? 0 : handles + 0x10 * static_cast<std::uint32_t>(fetched.size());
            vexo::return_s32(c, static_cast<std::int32_t>(h));
        });
        fake(game::res_touch_key, [this](std::uint8_t*, MipsContext* c) { touched.push_back(vexo::arg_u32(c, 0)); });
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> fetched;
    std::vector<std::uint32_t> touched;
};

TEST_F(ModelTexturesTest, TexturedPartsAreFetchedCollectedAndTouchedInOrder) {
    // Four parts with texture keys; part 1 has key 0, and all three walks skip it.
    const auto m = gfx_test::write_model(rdram, model_at, {{0x1000}, {0}, {0x2000}, {0x3000}});
    call(game::tex_setup_table, {model_handle});
    // Each fetch gets the address 8 bytes into its part and, from tex_setup_table, 0xFFFFFFFF as
    // its second argument.
    EXPECT_EQ(fetched, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                           {m[0] + 8, 0xFFFFFFFF}, {m[2] + 8, 0xFFFFFFFF}, {m[3] + 8, 0xFFFFFFFF}}));

    fetched.clear();
    // The third handle's word at +8 goes from 0x100 to 0x103 during collection.
    put_u32(handles + 0x38, 0x100);
    call(game::tex_setup_table_collect, {model_handle, 4, array});
    EXPECT_EQ(fetched.size(), 3u);
    // The collect call passes its second argument, 4, on to the fetches.
    EXPECT_EQ(fetched[1].second, 4u);
    // The second fetch is not loaded yet: two handles stored.
    EXPECT_EQ(v0(), array + 8);
    EXPECT_EQ(u32_at(array), handles + 0x10);
    EXPECT_EQ(u32_at(array + 4), handles + 0x30);
    EXPECT_EQ(u32_at(handles + 0x38), 0x103u);

    call(game::tex_touch_table, {model_handle});
    // Touching passes the part keys themselves, in part order.
    EXPECT_EQ(touched, (std::vector<std::uint32_t>{0x1000, 0x2000, 0x3000}));
}

TEST_F(ModelTexturesTest, UntexturedAndEmptyModelsLeaveTheArrayAlone) {
    put_u32(array, 0xAAAAAAAA);
    gfx_test::write_model(rdram, model_at, {{0}, {0}});
    // With no textured part nothing is stored, and the array address itself comes back.
    call(game::tex_setup_table_collect, {model_handle, 0, array});
    EXPECT_EQ(v0(), array);
    gfx_test::write_model(rdram, model_at, {});
    call(game::tex_setup_table_collect, {model_handle, 0, array});
    call(game::tex_touch_table, {model_handle});
    EXPECT_EQ(v0(), array);
    EXPECT_TRUE(fetched.empty());
    EXPECT_TRUE(touched.empty());
    EXPECT_EQ(u32_at(array), 0xAAAAAAAAu);
}

}  // namespace
