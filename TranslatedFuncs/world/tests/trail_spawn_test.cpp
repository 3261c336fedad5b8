// A trail element started for an owner, as the model-part handler starts one.

#include <cstdint>
#include <vector>

#include "../gfx/trail_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace tr = game::trail;

class TrailSpawnTest : public ObjectTest {
protected:
    // The only pool element sits at this fixed offset in the trail system. Its definition record
    // is at def.
    static constexpr std::uint32_t element = tr::system + 0x6A94;
    static constexpr std::uint32_t def = 0x80600000;
    void SetUp() override {
        ObjectTest::SetUp();
        const std::uint32_t pool = tr::system + tr::element_pool;
        // The pool's first two words both point at the single element, and the word at +8 counts
        // one free element.
        put_u32(pool, element);
        put_u32(pool + 4, element);
        put_u32(pool + 8, 1);
        // The element is filled with 0xAAAAAAAA, so every zero checked later proves the spawn
        // wrote that field. Only the two link words are cleared first.
        for (std::uint32_t at = 0; at < 0x54; at += 4) put_u32(element + at, 0xAAAAAAAA);
        put_u32(element, 0);
        put_u32(element + 4, 0);
        put_f32(def + tr::def_life, 2.5f);
        // Each image fetch records its two arguments, the destination and the texture id.
        fake(game::tex_helper_a, [this](std::uint8_t*, MipsContext* c) {
            images.push_back(vexo::arg_u32(c, 0));
            images.push_back(vexo::arg_u32(c, 1));
        });
    }
    std::vector<std::uint32_t> images;
};

TEST_F(TrailSpawnTest, StartsAnElementAndCountsIt) {
    const std::uint32_t owner = object(0, 1, 1);
    put_u8(owner + tr::owner_spawned_count, 2);
    put_u16(def + tr::def_texture_id, 7);
    call(game::draw3d_trail_spawn, {tr::system, owner, def, 0x80610000});
    // The free count drops to 0, and the element is moved onto the used list at +12.
    EXPECT_EQ(u32_at(tr::system + tr::element_pool + 8), 0u);
    EXPECT_EQ(u32_at(tr::system + tr::element_pool + 12), element);  // on the used list
    EXPECT_EQ(u32_at(element + tr::flags), 1u);
    EXPECT_EQ(u32_at(element + tr::owner), owner);
    // Sub id and random frame start at 0xFFFFFFFF. The life is copied from the definition, and the
    // shapes come from the fourth argument, with the second slot set to 0.
    EXPECT_EQ(u32_at(element + tr::sub_id), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(element + tr::definition), def);
    EXPECT_EQ(u32_at(element + tr::first_shapes), 0x80610000u);
    EXPECT_EQ(u32_at(element + tr::second_shapes), 0u);
    EXPECT_EQ(f32_at(element + tr::life), 2.5f);
    for (std::uint32_t at : {tr::running_v, tr::total_length, tr::frames_since_node, tr::clock_enable, tr::clock,
                             tr::nodes, tr::nodes + 4, tr::nodes + 8})
        EXPECT_EQ(u32_at(element + at), 0u) << at;
    EXPECT_EQ(u32_at(element + tr::random_frame), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(element + tr::texture_id), 7u);
    EXPECT_EQ(images, (std::vector<std::uint32_t>{element + tr::image, 7}));
    // The owner's spawn count is raised by one, from 2 to 3.
    EXPECT_EQ(u8_at(owner + tr::owner_spawned_count), 3);

    // The pool is empty now: nothing more starts or counts.
    call(game::draw3d_trail_spawn, {tr::system, owner, def, 0x80610000});
    EXPECT_EQ(u8_at(owner + tr::owner_spawned_count), 3);
}

TEST_F(TrailSpawnTest, UntexturedDefinitionFetchesNoImage) {
    const std::uint32_t owner = object(0, 1, 1);
    put_u16(def + tr::def_texture_id, 0xFFFF);
    call(game::draw3d_trail_spawn, {tr::system, owner, def, 0});
    // A 0xFFFF texture id is widened to 0xFFFFFFFF, and no image is fetched. The element still
    // starts, and the count goes from 0 to 1.
    EXPECT_EQ(u32_at(element + tr::texture_id), 0xFFFFFFFFu);
    EXPECT_TRUE(images.empty());
    EXPECT_EQ(u8_at(owner + tr::owner_spawned_count), 1);
}

}  // namespace
}  // namespace object_test
