// The pull warp: the falloff on one point and on a vertex list, the unsigned colour
// conversion, the reach test, attaching, detaching and the per-frame growth and shrink.

#include <string>

#include "game/functions.hpp"
#include "vexo/native_args.hpp"
#include "warp_fixture.hpp"

namespace routines_test {
namespace {

// Fixture with k = 1 and 2^31 thresholds for all three channels, and the centre at (1, 2, 3). The
// expected numbers fit a falloff f = (1 - d²/r²)², a pull of f times the offset, and a channel
// scale of k - k² f.
class PullWarpTest : public WarpEffectTest {
protected:
    static constexpr std::uint32_t point = 0x80500000;
    static constexpr std::uint32_t centre = 0x80500010;
    static constexpr std::uint32_t colour_in = 0x80500020;
    static constexpr std::uint32_t colour_out = 0x80500030;
    static constexpr std::uint32_t owner = 0x80510000;

    void SetUp() override {
        WarpEffectTest::SetUp();
        // Per-channel k values at 0xA0, 0xA8 and 0xB0, thresholds at 0xA4, 0xAC and 0xB4.
        // colour_out is prefilled so a skipped write shows.
        for (std::uint32_t k : {0x800F47A0u, 0x800F47A8u, 0x800F47B0u, 0x800F478Cu}) put_f32(k, 1.0f);
        for (std::uint32_t t : {0x800F47A4u, 0x800F47ACu, 0x800F47B4u, 0x800F4790u}) put_f32(t, 2147483648.0f);
        put_vec(centre, 1.0f, 2.0f, 3.0f);
        put_u8(colour_in, 200);
        put_u8(colour_in + 1, 100);
        put_u8(colour_in + 2, 40);
        put_u32(colour_out, 0x11223344);
    }
    // Passes the point, the centre, the squared radius as float bits and both colour pointers.
    // Returns v0: 1 inside, 0 outside.
    std::uint32_t apply(float x, float y, float z, float r2) {
        put_vec(point, x, y, z);
        call(game::warp_pull_apply, {point, centre, fbits(r2), colour_in, colour_out});
        return v0();
    }
    std::vector<std::uint32_t> colour() const { return {u8_at(colour_out), u8_at(colour_out + 1), u8_at(colour_out + 2)}; }
};

TEST_F(PullWarpTest, TheCentreStaysAndItsColoursScaleByKLessKSquared) {
    // With k = 0.5 at the centre, f is 1 and the offset is zero, so each channel scales by 0.5 -
    // 0.25: 200 to 50, 100 to 25, 40 to 10.
    for (std::uint32_t k : {0x800F47A0u, 0x800F47A8u, 0x800F47B0u}) put_f32(k, 0.5f);
    EXPECT_EQ(apply(1.0f, 2.0f, 3.0f, 4.0f), 1u);
    EXPECT_EQ(f32_at(point), 1.0f);
    EXPECT_EQ(f32_at(point + 4), 2.0f);
    EXPECT_EQ(f32_at(point + 8), 3.0f);
    EXPECT_EQ(colour(), (std::vector<std::uint32_t>{50, 25, 10}));
}

TEST_F(PullWarpTest, APointInsideIsDrawnInAndAPointOnTheSphereIsOutside) {
    // d = (1, 0, 0), t = 1/4, f = (1 - 1/4)^2.
    EXPECT_EQ(apply(2.0f, 2.0f, 3.0f, 4.0f), 1u);
    EXPECT_EQ(f32_at(point), 2.0f - 0.5625f);
    EXPECT_EQ(f32_at(point + 4), 2.0f);
    // Scale 1 - 0.5625 = 0.4375 gives 87.5, 43.75 and 17.5, each truncated.
    EXPECT_EQ(colour(), (std::vector<std::uint32_t>{87, 43, 17}));

    put_u32(colour_out, 0x11223344);
    // Here d² = 4 equals r², so the inside test is strict: the routine returns 0 and leaves the
    // point and the colour untouched.
    EXPECT_EQ(apply(3.0f, 2.0f, 3.0f, 4.0f), 0u);
    EXPECT_EQ(f32_at(point), 3.0f);
    EXPECT_EQ(u32_at(colour_out), 0x11223344u);
}

TEST_F(PullWarpTest, ColoursGoThroughTheUnsignedConversion) {
    // Red at or above its threshold: less the threshold, bit 31 set, the low byte stored.
    // Blue far past the word's range: the conversion's out-of-range word, all ones.
    put_f32(0x800F47A4, 64.0f);
    // Red 87.5 is at least 64, so 23.5 is stored as 23. Green keeps 43 because its constants are
    // unchanged.
    put_f32(0x800F47B0, 3e9f);
    EXPECT_EQ(apply(2.0f, 2.0f, 3.0f, 4.0f), 1u);
    EXPECT_EQ(colour(), (std::vector<std::uint32_t>{23, 43, 0xFF}));
}

TEST_F(PullWarpTest, ThePointHandlerUsesItsSlotAndWritesTheColourInPlace) {
    // Slot 2, of type 0, supplies the centre at 0x10 and the squared radius at 0x2C. Passing
    // colour_in for both colours writes in place, and the numbers match the apply test.
    const std::uint32_t slot = game::warp::slot(2);
    put_u32(slot, 0);
    put_vec(slot + 0x10, 1.0f, 2.0f, 3.0f);
    put_f32(slot + 0x2C, 4.0f);
    put_vec(point, 2.0f, 2.0f, 3.0f);
    call(game::warp_pull_point, {point, colour_in, colour_in, 2});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(f32_at(point), 2.0f - 0.5625f);
    EXPECT_EQ(u8_at(colour_in), 87);
    EXPECT_EQ(u8_at(colour_in + 2), 17);
}

TEST_F(PullWarpTest, VerticesInsideArePulledAndDarkenedAndTheOthersCopied) {
    // Vertices enter the world at +100 in x, meet slot 1's centre at 100 with radius 20, and
    // return by -100. Vertex (10,0,0) becomes 110, with d = 10 and t = 1/4. It is pulled 5.625 to
    // 104.375, returns as 4.375 and is stored as 4. Vertex (-10,0,0) mirrors this to -4.
    put_matrix(model_object + 0x70, 1.0f, 100.0f, 0.0f, 0.0f);
    put_matrix(model_object + 0xB0, 1.0f, -100.0f, 0.0f, 0.0f);
    const std::uint32_t slot = game::warp::slot(1);
    put_u32(slot, 0);
    put_vec(slot + 0x10, 100.0f, 0.0f, 0.0f);
    put_f32(slot + 0x2C, 400.0f);
    const std::vector<WarpVertex> vertices{
        {10, 0, 0, 200, 100, 40},   // d = 10: t = 1/4
        {30, 0, 0, 1, 2, 3},        // outside
        {-10, 0, 0, 200, 100, 40},  // pulled toward zero from below
        {20, 0, 0, 9, 9, 9},        // on the sphere
        {5, 5, 5, 9, 9, 9},         // past the count
    };
    // The count sits at source + 4 and the vertices start at offset 8 in both lists, 16 bytes
    // apart. The fifth vertex lies past the count.
    put_lists(vertices, 4);
    call(game::warp_pull_vertices, {model_object, source, destination, 1});
    EXPECT_EQ(vertex_at(destination + 8), (WarpVertex{4, 0, 0, 87, 43, 17}));
    EXPECT_EQ(vertex_at(destination + 24), vertices[1]);
    EXPECT_EQ(vertex_at(destination + 40), (WarpVertex{-4, 0, 0, 87, 43, 17}));
    // The fourth vertex has d² = 400 = r², so it counts as outside and is copied unchanged.
    EXPECT_EQ(vertex_at(destination + 56), vertices[3]);
    // Bytes other than the position and the three colours are left alone, and so is
    // everything past the count.
    EXPECT_EQ(u16_at(destination + 8 + 6), 0xA5A5u);
    EXPECT_EQ(u8_at(destination + 8 + 0xF), 0xA5);
    for (std::uint32_t i = 8 + 64; i < 8 + 80; i += 4) EXPECT_EQ(u32_at(destination + i), 0xA5A5A5A5u);

    // A zero count leaves the destination exactly as filled.
    put_lists(vertices, 0);
    call(game::warp_pull_vertices, {model_object, source, destination, 1});
    for (std::uint32_t i = 8; i < 8 + 80; i += 4) EXPECT_EQ(u32_at(destination + i), 0xA5A5A5A5u);
}

TEST_F(PullWarpTest, TheReachTestWidensTheRadius) {
    const std::uint32_t slot = game::warp::slot(3);
    // Radius 6 times the factor 1.5 at 0x800F479C gives the 9.0 passed to the overlap test, along
    // with the slot's centre and model_object + 0x108. The routine returns the overlap result.
    put_f32(slot + 0x28, 6.0f);
    put_f32(0x800F479C, 1.5f);
    std::vector<std::uint32_t> args;
    fake(game::coll_sphere_box_overlap, [&args](std::uint8_t*, MipsContext* c) {
        args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        vexo::return_s32(c, 1);
    });
    call(game::warp_pull_reach, {model_object, 3});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(args, (std::vector<std::uint32_t>{slot + 0x10, fbits(9.0f), model_object + 0x108}));
}

TEST_F(PullWarpTest, AttachTakesAFreeSlotOnItsOwnerAndCreatesNothingWhenAllAreTaken) {
    // The second argument picks the radius: 8 for 1, 3 for 0. Slot 0 is taken, so the first attach
    // fills slot 1 with type 0, the owner at 0x38, the radius, its square, and the centre copied
    // from owner + 8.
    put_f32(0x800F4794, 8.0f);
    put_f32(0x800F4798, 3.0f);
    put_vec(owner + 8, 4.0f, 5.0f, 6.0f);
    put_u32(game::warp::slot(0), 2);
    call(game::warp_pull_attach, {owner, 1});
    const std::uint32_t slot = game::warp::slot(1);
    EXPECT_EQ(u32_at(slot), 0u);
    EXPECT_EQ(u32_at(slot + 0x38), owner);
    EXPECT_EQ(f32_at(slot + 0x28), 8.0f);
    EXPECT_EQ(f32_at(slot + 0x2C), 64.0f);
    EXPECT_EQ(f32_at(slot + 0x10), 4.0f);
    EXPECT_EQ(f32_at(slot + 0x18), 6.0f);
    call(game::warp_pull_attach, {owner, 0});
    EXPECT_EQ(f32_at(game::warp::slot(2) + 0x28), 3.0f);

    // Once slot 3 is taken no slot is free, and the third attach leaves the whole slot block byte
    // for byte.
    put_u32(game::warp::slot(3), 2);
    std::vector<std::uint32_t> before;
    for (std::uint32_t i = 0; i < 4 * 124; i += 4) before.push_back(u32_at(game::warp::slot(0) + i));
    call(game::warp_pull_attach, {owner + 0x1000, 1});
    for (std::uint32_t i = 0; i < 4 * 124; i += 4) EXPECT_EQ(u32_at(game::warp::slot(0) + i), before[i / 4]);
}

TEST_F(PullWarpTest, DetachReleasesTheLowestSlotTheObjectHolds) {
    for (std::uint32_t i : {1u, 3u}) {
        put_u32(game::warp::slot(i), 0);
        put_u32(game::warp::slot(i) + 0x38, owner);
        put_f32(game::warp::slot(i) + 0x28, 5.0f);
    }
    // Slot 0 is free, so its stale owner is not matched. A call for another object changes
    // nothing.
    put_u32(game::warp::slot(0) + 0x38, owner);  // a free slot's stale owner
    call(game::warp_pull_detach, {owner + 0x10, 1});
    EXPECT_EQ(u32_at(game::warp::slot(1) + 0x38), owner);

    // With flag 0, the owner of the lowest held slot (slot 1) is cleared but its radius 5 is kept.
    // Flag 1 on the next call also zeroes slot 3's radius.
    call(game::warp_pull_detach, {owner, 0});
    EXPECT_EQ(u32_at(game::warp::slot(0) + 0x38), owner);
    EXPECT_EQ(u32_at(game::warp::slot(1) + 0x38), 0u);
    EXPECT_EQ(f32_at(game::warp::slot(1) + 0x28), 5.0f);
    EXPECT_EQ(u32_at(game::warp::slot(3) + 0x38), owner);

    call(game::warp_pull_detach, {owner, 1});
    EXPECT_EQ(u32_at(game::warp::slot(3) + 0x38), 0u);
    EXPECT_EQ(f32_at(game::warp::slot(3) + 0x28), 0.0f);
}

TEST_F(PullWarpTest, HeldItGrowsUntilPastTheLargestRadiusReleasedItShrinksAndFreesItself) {
    // Largest radius 10, with growth 3 and shrink 4 per unit of the step at 0x80104E78 (here 2).
    // Each frame sets the squared radius, and while the slot is held it copies the owner's
    // position into the centre.
    put_f32(0x800F4780, 10.0f);
    put_f32(0x800F4784, 3.0f);
    put_f32(0x800F4788, 4.0f);
    put_f32(0x80104E78, 2.0f);
    put_vec(owner + 8, 7.0f, 8.0f, 9.0f);
    const std::uint32_t slot = game::warp::slot(0);
    put_u32(slot, 0);
    put_u32(slot + 0x38, owner);
    put_f32(slot + 0x28, 1.0f);
    std::vector<float> radii;
    for (int frame = 0; frame < 4; ++frame) {
        call(game::warp_pull_update, {0});
        radii.push_back(f32_at(slot + 0x28));
        EXPECT_EQ(f32_at(slot + 0x2C), radii.back() * radii.back());
    }
    // The radius goes 1 + 6 = 7, then 13. That passes 10, so growth stops and 13 holds.
    EXPECT_EQ(radii, (std::vector<float>{7.0f, 13.0f, 13.0f, 13.0f}));  // one step past the largest
    EXPECT_EQ(f32_at(slot + 0x10), 7.0f);
    EXPECT_EQ(f32_at(slot + 0x18), 9.0f);

    // With the owner cleared the radius shrinks 13 - 8 = 5, then -3. The frame after it goes
    // negative, the slot is freed without shrinking further, and the squared radius stays 9.
    put_u32(slot + 0x38, 0);
    radii.clear();
    std::vector<std::uint32_t> types;
    for (int frame = 0; frame < 3; ++frame) {
        call(game::warp_pull_update, {0});
        radii.push_back(f32_at(slot + 0x28));
        types.push_back(u32_at(slot));
    }
    EXPECT_EQ(radii, (std::vector<float>{5.0f, -3.0f, -3.0f}));
    EXPECT_EQ(types, (std::vector<std::uint32_t>{0, 0, 0xFFFFFFFF}));
    EXPECT_EQ(f32_at(slot + 0x2C), 9.0f);
}

}  // namespace
}  // namespace routines_test
