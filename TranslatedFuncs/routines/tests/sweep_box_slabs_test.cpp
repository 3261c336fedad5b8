// Entries of a sweep's segment into an axis-aligned box and a horizontal rectangle, and the
// reset of a query's hit part.

#include "face_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;
namespace q = game::sweep::query;

constexpr std::uint32_t box = 0x80406000;

class SlabTest : public FaceTest {
protected:
    void SetUp() override {
        FaceTest::SetUp();
        const float unit_box[6] = {0, 0, 0, 1, 1, 1};
        for (std::uint32_t i = 0; i < 6; ++i) put_f32(box + 4 * i, unit_box[i]);
    }
};

TEST_F(SlabTest, BoxEntryTable) {
    struct Case {
        const char* what;
        Vec3 start, end;
        float best;
        std::uint32_t hit;
        float t;
    };
    const Case cases[] = {
        {"start on a face is inside", {0, 0.5f, 0.5f}, {-3, 0.5f, 0.5f}, 2, 1, 0.0f},
        {"through the x faces", {-1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, 2, 1, 0.5f},
        {"down through the top", {0.5f, 3, 0.25f}, {0.5f, -1, 0.25f}, 2, 1, 0.5f},
        {"through the z faces, backwards", {0.5f, 0.5f, 2}, {0.5f, 0.5f, 0}, 2, 1, 0.5f},
        {"onto an edge of the face", {-1, 1, 0.5f}, {1, 1, 0.5f}, 2, 1, 0.5f},
        {"past the box", {-1, 1.5f, 0.5f}, {1, 1.5f, 0.5f}, 2, 0, 0.0f},
        {"fraction equal to the best", {-1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, 0.5f, 0, 0.0f},
        {"zero length outside", {2, 2, 2}, {2, 2, 2}, 2, 0, 0.0f},
        {"parallel to x outside its slab: x is not tested", {5, 0.5f, -1}, {5, 0.5f, 2}, 2, 0, 0.0f},
        {"box behind the start: negative fraction", {2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, 2, 1, -2.0f},
        {"start in the x slab: backward entry", {0.5f, 1.2f, 0.5f}, {1.5f, 2.2f, 0.5f}, 2, 1, -0.5f},
    };
    for (const Case& c : cases) {
        make_segment(c.start, c.end);
        put_f32(query + q::best_fraction, c.best);
        put_f32(fraction_out, 99.0f);
        call(game::sweep_box_entry, {query, box, fraction_out});
        EXPECT_EQ(v0(), c.hit) << c.what;
        EXPECT_FLOAT_EQ(f32_at(fraction_out), c.hit ? c.t : 99.0f) << c.what;
    }
}

TEST_F(SlabTest, BoxEntryTakesTheFirstAxisThatPassesInTheOrderXYZ) {
    // Through the edge x = 0, y = 1: the x and y faces both pass at 0.5. The crossing point's
    // coordinates come from the delta words, so a delta that differs from end - start shows
    // which axis was taken.
    make_segment({-1, 2, 0.5f}, {1, 0, 0.5f});
    put_vec(query + q::delta, {2, -2, 0});
    call(game::sweep_box_entry, {query, box, fraction_out});
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(fraction_out), 0.5f);
    // With the y delta word spoiled, the x face's crossing lies off the face, and the y face,
    // whose crossing needs only the x and z words, is taken instead.
    put_f32(query + q::delta + 4, -8.0f);
    put_f32(query + q::delta, 2.0f);
    call(game::sweep_box_entry, {query, box, fraction_out});
    EXPECT_EQ(v0(), 1u);
    EXPECT_FLOAT_EQ(f32_at(fraction_out), 0.5f);
    // Spoiling the x word as well leaves no face.
    put_f32(query + q::delta, 8.0f);
    put_f32(fraction_out, 99.0f);
    call(game::sweep_box_entry, {query, box, fraction_out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_FLOAT_EQ(f32_at(fraction_out), 99.0f);
}

TEST_F(SlabTest, RectangleEntryIgnoresHeight) {
    const float rect[4] = {0, 0, 1, 1};  // min x, min z, max x, max z
    for (std::uint32_t i = 0; i < 4; ++i) put_f32(box + 4 * i, rect[i]);
    struct Case {
        const char* what;
        Vec3 start, end;
        std::uint32_t hit;
        float t;
    };
    const Case cases[] = {
        {"inside at any height", {0.5f, 100, 1}, {4, -50, 4}, 1, 0.0f},
        {"through x", {-3, 7, 0.5f}, {1, 7, 0.5f}, 1, 0.75f},
        {"through z", {0.5f, 7, 3}, {0.5f, 9, -1}, 1, 0.5f},
        {"beside it", {-3, 0.5f, 1.5f}, {3, 0.5f, 1.5f}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        make_segment(c.start, c.end);
        put_f32(fraction_out, 99.0f);
        call(game::sweep_rect_xz_entry, {query, box, fraction_out});
        EXPECT_EQ(v0(), c.hit) << c.what;
        EXPECT_FLOAT_EQ(f32_at(fraction_out), c.hit ? c.t : 99.0f) << c.what;
    }
}

TEST_F(SlabTest, HitResetClearsKindObjectElementAndFraction) {
    const std::uint32_t part = query + q::hit;
    for (std::uint32_t at = 0; at < h::size; at += 4) put_u32(part + at, 0x5A5A5A5A);
    call(game::sweep_hit_reset, {part});
    EXPECT_EQ(u32_at(part + h::kind), 0u);
    EXPECT_EQ(u32_at(part + h::object), 0u);
    EXPECT_EQ(u32_at(part + h::element), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(part + h::fraction), 2.0f);
    EXPECT_EQ(u32_at(part + h::response), 0x5A5A5A5Au);
    EXPECT_EQ(u32_at(part + h::contact), 0x5A5A5A5Au);
}

}  // namespace
}  // namespace face_test
