// The sweep against a box's six faces: which crossings reach the face commit, what a commit
// writes into the query, and what the hitting effect elements do.

#include <vector>

#include "../../behaviour/fx_element_records.hpp"
#include "../../world/large_records.hpp"
#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

namespace el = game::effect::element;

struct Contact {
    Vec vertex;
    Vec normal;
    std::uint32_t response;
    bool operator==(const Contact&) const = default;
};

class BoxFaceTest : public SweepTest {
protected:
    static constexpr std::uint32_t obj = 0x80410000;
    static constexpr std::uint32_t obj_type = 0x80411000;
    static constexpr std::uint32_t corners = 0x80412000;
    static constexpr std::uint32_t start_copy = 0x80412100;
    static constexpr std::uint32_t part = 0x80413000;
    static constexpr std::uint32_t mover = 0x80414000;
    static constexpr std::uint32_t owner = 0x80415000;
    static constexpr std::uint32_t big = 0x80416000;
    static constexpr std::uint32_t zone_a = big + game::bigrec::hit_zone;
    static constexpr std::uint32_t zone_b = big + game::bigrec::hit_zone_b;

    void SetUp() override {
        SweepTest::SetUp();
        put_u32(obj + game::object::type_record, obj_type);
        put_u8(filter + 4, 2);
        put_u8(filter + 5, 4);
        put_f32(filter + 0x10, 0.75f);
        fake(game::obj_kind_table_flag, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), obj);
            vexo::return_s32(c, kind_flagged);
        });
        fake(game::sweep_face, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t h = vexo::arg_u32(c, 1);
            EXPECT_EQ(vexo::arg_u32(c, 0), query);
            EXPECT_EQ(vexo::arg_u32(c, 2), 1u);
            EXPECT_EQ(u32_at(h + sh::kind), 8u);
            EXPECT_EQ(f32_at(h + sh::damping), 0.75f);
            EXPECT_EQ(u32_at(h + sh::vertex_count), 1u);
            EXPECT_EQ(u32_at(h + sh::material), 0u);
            EXPECT_EQ(u32_at(h + sh::surface_flags), 0u);
            contacts.push_back({vec_at(h + sh::vertex(0)), vec_at(h + sh::normal), u32_at(h + sh::response)});
            if (commits) put_f32(query + sq::best_fraction, f32_at(query + sq::best_fraction) * 0.5f);
            vexo::return_s32(c, commits ? 1 : 0);
        });
        fake(game::evt_dispatch, [this](std::uint8_t* r, MipsContext* c) {
            std::vector<std::uint32_t> args;
            for (unsigned i = 0; i < 4; ++i) args.push_back(vexo::arg_u32(c, i));
            for (unsigned i = 0; i < 5; ++i) args.push_back(vexo::stack_arg_u32(r, c, i));
            events.push_back(args);
        });
        box({0, 0, 0}, {2, 2, 2});
    }

    // The corners of an axis-aligned box, bottom face first, each face from (min x, min z)
    // round by (max x, min z).
    void box(Vec lo, Vec hi) {
        const Vec c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                          {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        for (std::uint32_t i = 0; i < 8; ++i) put_vec(corners + 12 * i, c[i]);
    }
    void sweep(Vec start, Vec end, float best = 2.0f, std::uint32_t entry = 0, std::int32_t index = -1) {
        put_vec(query + sq::start, start);
        put_vec(start_copy, start);
        put_vec(query + sq::end, end);
        put_vec(query + sq::delta, {end.x - start.x, end.y - start.y, end.z - start.z});
        put_f32(query + sq::best_fraction, best);
        contacts.clear();
        call(game::sweep_box_faces, {query, 0x12345678, obj, start_copy, corners, entry, index});
    }

    std::vector<Contact> contacts;
    std::vector<std::vector<std::uint32_t>> events;
    bool commits = false;
    std::int32_t kind_flagged = 0;
};

TEST_F(BoxFaceTest, FrontAndBackFacesCrossedInsideReachTheCommit) {
    sweep({-1, 1, 1}, {3, 1, 1});
    EXPECT_EQ(contacts, (std::vector<Contact>{{{0, 2, 2}, {-2, 0, 0}, 2}, {{2, 2, 0}, {2, 0, 0}, 2}}));
    EXPECT_EQ(v0(), 0u);
    // The back face lies at 0.75, not before a best fraction of 0.5.
    sweep({-1, 1, 1}, {3, 1, 1}, 0.5f);
    EXPECT_EQ(contacts.size(), 1u);
    // Along z and along y: the faces of those axes, in face order.
    sweep({1, 1, -1}, {1, 1, 3});
    EXPECT_EQ(contacts, (std::vector<Contact>{{{0, 2, 0}, {0, 0, -2}, 2}, {{2, 2, 2}, {0, 0, 2}, 2}}));
    sweep({1, 3, 1}, {1, -1, 1});
    EXPECT_EQ(contacts, (std::vector<Contact>{{{0, 2, 2}, {0, 2, 0}, 2}, {{0, 0, 0}, {0, -2, 0}, 2}}));
}

TEST_F(BoxFaceTest, ParallelSegmentsAndStartsOnAPlaneMissThatFace) {
    // Starting on the min x plane: only the max x face is crossed.
    sweep({0, 1, 1}, {3, 1, 1});
    EXPECT_EQ(contacts, (std::vector<Contact>{{{2, 2, 0}, {2, 0, 0}, 2}}));
    // From inside the box the face behind the start is crossed at a negative fraction and
    // goes to the commit as well as the exit face.
    sweep({1, 1, 1}, {3, 1, 1});
    EXPECT_EQ(contacts, (std::vector<Contact>{{{0, 2, 2}, {-2, 0, 0}, 2}, {{2, 2, 0}, {2, 0, 0}, 2}}));
    // Moving along a face's plane outside the box meets nothing.
    sweep({-1, 3, 1}, {3, 3, 1});
    EXPECT_TRUE(contacts.empty());
}

TEST_F(BoxFaceTest, ACrossingOnAFaceEdgeIsInside) {
    // The max x face lies beyond the best fraction of 1.
    sweep({-1, 2, 1}, {1, 2, 1}, 1.0f);
    EXPECT_EQ(contacts, (std::vector<Contact>{{{0, 2, 2}, {-2, 0, 0}, 2}}));
    sweep({-1, 2.001f, 1}, {1, 2.001f, 1}, 1.0f);
    EXPECT_TRUE(contacts.empty());
    sweep({-1, 1, -0.001f}, {1, 1, -0.001f}, 1.0f);
    EXPECT_TRUE(contacts.empty());
}

TEST_F(BoxFaceTest, ACommitNamesTheObjectAndPart) {
    for (std::uint32_t i = 0; i < 0x70; i += 4) put_u32(part + i, 0xA0000000u + i);
    commits = true;
    // Every face is examined after a commit: the exit face follows the entry face, nearer
    // than the halved best fraction.
    sweep({-1, 1, 1}, {3, 1, 1}, 2.0f, part, 3);
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(contacts.size(), 2u);
    EXPECT_EQ(u32_at(query + sq::hit + sh::object), obj);
    EXPECT_EQ(u32_at(query + sq::hit + sh::element), 3u);
    for (std::uint32_t i = 0; i < 0x70; i += 4)
        EXPECT_EQ(u32_at(query + sq::hit + sh::element_data + i), 0xA0000000u + i);

    // Without a part entry only the object and index are written.
    put_u32(query + sq::hit + sh::element_data, sentinel);
    sweep({-1, 1, 1}, {3, 1, 1}, 2.0f, 0, -1);
    EXPECT_EQ(u32_at(query + sq::hit + sh::element), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(query + sq::hit + sh::element_data), sentinel);
}

TEST_F(BoxFaceTest, FlaggedKindsTakeTheSecondResponse) {
    kind_flagged = 1;
    sweep({-1, 1, 1}, {1, 1, 1}, 1.0f);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].response, 4u);
}

class BoxHitterTest : public BoxFaceTest {
protected:
    void SetUp() override {
        BoxFaceTest::SetUp();
        commits = true;
        put_u32(query + sq::mover, mover);
        put_u8(mover + el::kind, 2);
        put_u16(mover + el::effect_id, 60);
        put_vec(mover + el::position, {-1, 1, 1});
        put_vec(mover + el::velocity, {3.9f, -2.5f, 300.0f});
        put_u32(mover + el::owner, owner);
        put_u32(owner + game::object::linked_object, big);
        put_u32(obj_type, 1);
        put_u8(0x801659BA, 1);
        put_u32(zone_a, sentinel);
        put_u32(zone_b, sentinel);
    }
};

TEST_F(BoxHitterTest, TheFirstHitOfAnObjectSendsOneEvent) {
    sweep({-1, 1, 1}, {3, 1, 1}, 1.0f);
    EXPECT_EQ(u32_at(mover + el::target), obj);
    // The commit halves the best fraction to 0.5 (and leaves the exit face beyond it): the
    // event's point lies half way from the element's position to the end.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (std::vector<std::uint32_t>{obj, mover, 2, 0xFFFFFFFFu, bits(1.0f), bits(1.0f), bits(1.0f),
                                                     0x00056400u, 0x0503FE2Cu}));
    sweep({-1, 1, 1}, {3, 1, 1});
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(BoxHitterTest, ThePartsZoneIsKeptForTheOwner) {
    put_u8(part + 0x66, 10);
    struct Case {
        std::uint16_t id;
        std::uint8_t zone;
        std::uint8_t mode;
        std::uint32_t entry;
        std::uint32_t a;
        std::uint32_t b;
    };
    for (const Case& k :
         {Case{60, 10, 1, part, 2, sentinel}, Case{60, 4, 1, part, 1, sentinel}, Case{60, 4, 2, part, 2, sentinel},
          Case{60, 7, 2, part, 0, sentinel}, Case{60, 10, 0, part, 0, sentinel}, Case{53, 10, 1, part, sentinel, 2},
          Case{54, 4, 2, part, sentinel, 2}, Case{54, 10, 1, 0, 0, sentinel},
          Case{61, 10, 1, part, sentinel, sentinel}}) {
        SCOPED_TRACE(k.id * 1000 + k.zone * 10 + k.mode);
        put_u32(mover + el::target, 0);
        put_u16(mover + el::effect_id, k.id);
        put_u8(part + 0x66, k.zone);
        put_u8(0x801659BA, k.mode);
        put_u32(zone_a, sentinel);
        put_u32(zone_b, sentinel);
        sweep({-1, 1, 1}, {3, 1, 1}, 2.0f, k.entry, 0);
        EXPECT_EQ(u32_at(zone_a), k.a);
        EXPECT_EQ(u32_at(zone_b), k.b);
    }
    EXPECT_EQ(events.size(), 5u);  // only id 60 sends events

    // A hit object that is not an actor changes no zone.
    put_u32(obj_type, 4);
    put_u32(mover + el::target, 0);
    put_u16(mover + el::effect_id, 60);
    sweep({-1, 1, 1}, {3, 1, 1}, 2.0f, part, 0);
    EXPECT_EQ(u32_at(zone_a), sentinel);
}

}  // namespace
}  // namespace routines_test
