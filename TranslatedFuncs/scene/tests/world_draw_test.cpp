// The per-camera world pass in its per-cell form, and the pass over cell objects alone,
// against the commands they leave in the frame's display list.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "world_pass_fixture.hpp"

namespace {

using Commands = std::vector<testkit::DisplayListCommand>;

class WorldDrawTest : public scene_test::WorldPassFixture {
protected:
    static constexpr std::uint32_t shown = 0x100;
    static constexpr std::uint32_t always_shown = 0x200;
    static constexpr std::uint32_t switchable = 0x1000;
    static constexpr std::uint32_t never_drawn = 0x2000000;

    void SetUp() override {
        WorldPassFixture::SetUp();
        fake_draw_routines();
        fake_world_updates();
        put_u32(0x80104E70, 1);  // keep model entries
    }

    Commands draw_world() {
        const testkit::DisplayListCapture capture = capture_display_list();
        call(game::scene_draw_world, {world, camera});
        return capture.commands();
    }

    // The commands after the opening sync, cycle mode and clip ratio, before the flush.
    static Commands body(const Commands& all) {
        EXPECT_GE(all.size(), 7u);
        if (all.size() < 7) return {};
        EXPECT_EQ(all.back(), (testkit::DisplayListCommand{flush, 0}));
        return Commands(all.begin() + 6, all.end() - 1);
    }

    static Commands opening(std::uint32_t ratio) {
        return {{0xE7000000, 0},          {0xE3000A01, 0x00100000}, {0xDB040004, ratio},
                {0xDB04000C, ratio},      {0xDB040014, 0x10000 - ratio}, {0xDB04001C, 0x10000 - ratio}};
    }

    static testkit::DisplayListCommand faded(std::uint32_t model) { return {faded_draw, model}; }
};

TEST_F(WorldDrawTest, ClipRatioIsOneOnlyForAnOwnerThatAsksForIt) {
    struct Case {
        std::uint32_t owner;
        std::uint32_t view_flags;
        std::uint32_t ratio;
    };
    for (const Case c : {Case{0, 0, 2}, Case{owner, 0, 2}, Case{owner, 0x100, 1}, Case{owner, 0xFEFF, 2}}) {
        SCOPED_TRACE(c.view_flags);
        owner_ = c.owner;
        put_u32(owner + 0xCE8, c.view_flags);
        const Commands all = draw_world();
        ASSERT_EQ(all.size(), 7u);
        EXPECT_EQ(Commands(all.begin(), all.begin() + 6), opening(c.ratio));
    }
}

// Without an owner the shown-ids word is 0: switch ids 60-74 lose every switch bit and are
// drawn only when always shown; ids around the range keep theirs.
TEST_F(WorldDrawTest, CameraWithoutOwnerClearsShownIds) {
    const Cell cell = load_cell(5, 0);
    const std::uint32_t id60 = type_record(piece | shown);
    const std::uint32_t id74 = type_record(piece | shown | always_shown);
    const std::uint32_t id59 = type_record(piece | shown);
    const std::uint32_t id75 = type_record(piece | shown);
    const std::uint32_t negative = type_record(piece | shown);
    put_model(cell.models[0], id60, 0, 60);
    put_model(cell.models[1], id74, 0, 74);
    put_model(cell.models[2], id59, 0, 59);
    put_model(cell.models[3], id75, 0, 75);
    put_model(cell.models[4], negative, 0, 0xFFC4);  // -60

    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[1]), faded(cell.models[2]), faded(cell.models[3]),
                                            faded(cell.models[4])}));
    EXPECT_EQ(u32_at(id60 + 4), piece);
    EXPECT_EQ(u32_at(id74 + 4), piece | always_shown);
    EXPECT_EQ(u32_at(id59 + 4), piece | shown);
}

TEST_F(WorldDrawTest, OwnerShowsItsSwitchIds) {
    const Cell cell = load_cell(3, 0);
    const std::uint32_t id61 = type_record(piece);
    const std::uint32_t id62 = type_record(piece | shown);
    const std::uint32_t id5033 = type_record(piece);
    put_model(cell.models[0], id61, 0, 61);
    put_model(cell.models[1], id62, 0, 62);
    put_model(cell.models[2], id5033, 0, 5033);
    owner_ = owner;
    put_u32(owner + 0xBD8, 1u << 1);       // id 61 shown, id 62 not
    put_u32(owner + 0xBDC + 4 * 5, 1u);    // id 5033 set
    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[0]), faded(cell.models[2])}));
    EXPECT_EQ(u32_at(id62 + 4), piece);
    EXPECT_EQ(u32_at(id5033 + 4), piece | shown);
}

// Models with the switchable or never-drawn bit stay undrawn even when the owner's switch
// bit shows them.
TEST_F(WorldDrawTest, SwitchableAndNeverDrawnModelsAreNotDrawnPerCell) {
    const Cell cell = load_cell(3, 0);
    put_model(cell.models[0], type_record(piece | shown | switchable), 0, 5001);
    put_model(cell.models[1], type_record(piece | always_shown | never_drawn), 0, 5001);
    put_model(cell.models[2], type_record(piece | always_shown));
    owner_ = owner;
    put_u32(owner + 0xBDC, 1u);
    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[2])}));
}

TEST_F(WorldDrawTest, KindMasksChooseTheModels) {
    const Cell cell = load_cell(3, 1);
    put_u32(0x801659CC, 1);
    put_u32(0x800FAC94, 0x6);  // first mask at index 1
    put_u32(0x800FACBC, 0xC);  // second mask at index 0
    put_model(cell.models[0], type_record(0x2 | always_shown));
    put_model(cell.models[1], type_record(0x4 | always_shown));
    put_model(cell.models[2], type_record(0x8 | always_shown));
    put_u32(cell.objects[0] + 0x18, type_record(0x8));
    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[1])}));
}

TEST_F(WorldDrawTest, CellsAndBoxesThatOnlyTouchTheFrustumBoxAreNotDrawn) {
    struct Case {
        float cell_min_x, model_min_y;
        bool drawn;
    };
    // The frustum box runs from -100 to 100 on every axis.
    for (const Case c : {Case{99.0f, 0.0f, true}, Case{100.0f, 0.0f, false}, Case{99.0f, 100.0f, false},
                         Case{99.0f, 99.5f, true}}) {
        SCOPED_TRACE(c.cell_min_x);
        SCOPED_TRACE(c.model_min_y);
        put_u32(world + 0x15C4, 0);
        const Cell cell = load_cell(1, 0);
        put_f32(cell.entry, c.cell_min_x);
        put_f32(cell.entry + 8, 200.0f);
        put_f32(cell.models[0] + 0x10C, c.model_min_y);
        put_f32(cell.models[0] + 0x118, 150.0f);
        put_model(cell.models[0], type_record(piece | always_shown));
        EXPECT_EQ(body(draw_world()).size(), c.drawn ? 1u : 0u);
    }
}

// A model passes a plane while its lowest n·p over the box equals d, and is culled once it
// lies beyond any of the six.
TEST_F(WorldDrawTest, PlaneSumEqualToDistancePasses) {
    struct Case {
        std::uint32_t plane;
        float d;
        bool drawn;
    };
    for (const Case c : {Case{0, -1.0f, true}, Case{0, -1.5f, false}, Case{5, -1.0f, true}, Case{5, -1.25f, false}}) {
        SCOPED_TRACE(c.plane);
        SCOPED_TRACE(c.d);
        for (std::uint32_t p = 0; p < 6; ++p)
            for (std::uint32_t w = 0; w < 4; ++w) put_u32(camera + 0x2F0 + 16 * p + 4 * w, 0);
        const std::uint32_t plane = camera + 0x2F0 + 16 * c.plane;
        put_f32(plane, 1.0f);   // x ≤ d: the box's x runs from -1 to 1
        put_f32(plane + 12, c.d);
        put_u32(world + 0x15C4, 0);
        const Cell cell = load_cell(1, 0);
        put_model(cell.models[0], type_record(piece | always_shown));
        EXPECT_EQ(body(draw_world()).size(), c.drawn ? 1u : 0u);
    }
}

// Sorted models and objects go to the model list, which the pass clears first; hidden or
// undrawable objects are skipped.
TEST_F(WorldDrawTest, SortedElementsJoinTheModelList) {
    const Cell cell = load_cell(2, 4);
    put_model(cell.models[0], type_record(piece | shown), 0x4);
    put_model(cell.models[1], type_record(piece | shown));
    const std::uint32_t object_type = type_record(piece);
    for (const std::uint32_t object : cell.objects) put_u32(object + 0x18, object_type);
    put_u16(cell.objects[0] + 0x1A4, 0x2 | 0x20);
    put_u16(cell.objects[1] + 0x1A4, 0x2 | 0x1);
    put_u16(cell.objects[2] + 0x1A4, 0x0);
    put_u32(world + 0x10BC, 5);
    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[1]), {object_draw, cell.objects[3]}}));
    EXPECT_EQ(model_list(), (std::vector<std::uint32_t>{cell.models[0], cell.objects[0]}));
    for (const std::uint32_t object : cell.objects) EXPECT_EQ(u32_at(object + 0x68), cell.handle);
    EXPECT_EQ(u32_at(cell.models[1] + 0x28), cell.handle);
}

TEST_F(WorldDrawTest, AFullModelListTakesNoMore) {
    const Cell cell = load_cell(65, 0);
    const std::uint32_t sorted = type_record(piece | shown);
    for (const std::uint32_t model : cell.models) put_model(model, sorted, 0x4);
    draw_world();
    const std::vector<std::uint32_t> list = model_list();
    ASSERT_EQ(list.size(), 64u);
    EXPECT_EQ(list.back(), cell.models[63]);
}

// Emitter models of the type with id 51 join the emitter list only for an owned camera in
// mode 0; without id 51 in the level every emitter joins. Models whose type asks for it join
// even when out of view.
TEST_F(WorldDrawTest, EmitterListFollowsTheId51Rule) {
    struct Case {
        bool owned;
        bool level_has_51;
        bool type51_joins;
    };
    for (const Case c : {Case{false, true, false}, Case{true, true, true}, Case{false, false, true}}) {
        SCOPED_TRACE(c.owned);
        SCOPED_TRACE(c.level_has_51);
        put_u32(world + 0x15C4, 0);
        put_u32(world + 0xC4C, 0);
        put_u32(world + 0x94, type_ids(c.level_has_51 ? std::vector<std::uint16_t>{7, 51, 51}
                                                      : std::vector<std::uint16_t>{7, 52}));
        owner_ = c.owned ? owner : 0;
        const Cell cell = load_cell(3, 0);
        const std::uint32_t plain = type_record(piece);
        const std::uint32_t unseen = type_record(piece, 0, 0x4);
        put_model(cell.models[0], plain, 0x8);
        put_u16(cell.models[0] + 0x4, 1);
        put_model(cell.models[1], plain, 0x8);
        put_model(cell.models[2], unseen, 0x8);
        put_f32(cell.models[2] + 0x108, 500.0f);  // out of the frustum box
        put_f32(cell.models[2] + 0x114, 501.0f);
        const std::vector<std::uint32_t> expected =
            c.type51_joins ? std::vector<std::uint32_t>{cell.models[0], cell.models[1], cell.models[2]}
                           : std::vector<std::uint32_t>{cell.models[1], cell.models[2]};
        draw_world();
        EXPECT_EQ(emitters(), expected);
    }
}

// The id search reads only the ids the table's heap block holds: an id 51 just past them
// is not in the level, whatever the count word says, and the emitter of type index 4
// joins for a camera without owner.
TEST_F(WorldDrawTest, TypeIdSearchEndsAtTheIdsTheTableHolds) {
    struct Case {
        std::uint32_t count;
        std::uint16_t last_held_id;
        std::uint16_t model_type_index;
        bool joins;
    };
    for (const Case c : {Case{4, 52, 4, true}, Case{5, 52, 4, true}, Case{0x7FFFFFFF, 52, 4, true},
                         Case{0xFFFFFFFF, 52, 4, true}, Case{5, 51, 3, false}, Case{4, 51, 3, false}}) {
        SCOPED_TRACE(c.count);
        SCOPED_TRACE(c.last_held_id);
        put_u32(world + 0x15C4, 0);
        put_u32(world + 0xC4C, 0);
        const std::uint32_t table = type_ids({7, 8, 9, c.last_held_id});  // 16 bytes: the block holds 4 ids
        put_u16(table + 8 + 2 * 4, 51);
        put_u32(table + 4, c.count);
        put_u32(world + 0x94, table);
        const Cell cell = load_cell(1, 0);
        put_model(cell.models[0], type_record(piece), 0x8);
        put_u16(cell.models[0] + 0x4, c.model_type_index);
        draw_world();
        EXPECT_EQ(emitters().size(), c.joins ? 1u : 0u);
    }
}

// A model without a type record is neither drawn, queued, listed nor switched; the models
// around it are.
TEST_F(WorldDrawTest, AModelWithoutATypeRecordIsLeftAlone) {
    const Cell cell = load_cell(4, 0);
    put_model(cell.models[0], type_record(piece | shown));
    put_model(cell.models[1], 0, 0x8, 60);
    put_model(cell.models[2], 0, 0x4, 5001);
    put_model(cell.models[3], type_record(piece | shown), 0x4);
    owner_ = owner;
    put_u32(owner + 0xBD8, 1u);
    put_u32(owner + 0xBDC, 1u);
    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[0])}));
    EXPECT_EQ(model_list(), std::vector<std::uint32_t>{cell.models[3]});
    EXPECT_TRUE(emitters().empty());
}

TEST_F(WorldDrawTest, CameraCellDecidesVisibilityWhenLoaded) {
    const Cell cell = load_cell(2, 0, 3, -4);
    put_model(cell.models[0], type_record(piece | shown));
    put_model(cell.models[1], type_record(piece | shown));
    put_u32(world + 0x1D400, 1);
    std::vector<std::vector<std::uint32_t>> asked;
    fake(game::cellgrid_test, [&asked](std::uint8_t*, MipsContext* c) {
        asked.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        vexo::return_s32(c, vexo::arg_u32(c, 3) == 1 ? 1 : 0);
    });
    EXPECT_EQ(body(draw_world()), (Commands{faded(cell.models[1])}));
    EXPECT_EQ(asked, (std::vector<std::vector<std::uint32_t>>{{world + 0x1D18C, 3, 0xFFFFFFFC, 0},
                                                               {world + 0x1D18C, 3, 0xFFFFFFFC, 1}}));
}

// The region countdown steps only for a camera whose owner does not hold it; a camera no
// large record owns skips the step instead of reading a record at address 0.
TEST_F(WorldDrawTest, CountdownStepsOnlyForAnOwnerThatDoesNotHoldIt) {
    struct Case {
        std::uint32_t owner;
        float countdown;
        float hold;
        bool steps;
    };
    for (const Case c : {Case{0, 5.0f, 0.0f, false}, Case{owner, 5.0f, 0.0f, true}, Case{owner, 5.0f, 0.5f, false},
                         Case{owner, 0.0f, 0.0f, false}, Case{owner, 5.0f, -2.0f, true}}) {
        SCOPED_TRACE(c.owner);
        SCOPED_TRACE(c.hold);
        calls.clear();
        owner_ = c.owner;
        put_f32(world + 0x1D408, c.countdown);
        put_f32(owner + 0xECC, c.hold);
        draw_world();
        const std::vector<std::string> expected =
            c.steps ? std::vector<std::string>{"weather", "water", "countdown"} : std::vector<std::string>{"weather", "water"};
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(WorldDrawTest, ModelsAreRefreshedUnlessEntriesAreKept) {
    const Cell cell = load_cell(1, 0);
    put_model(cell.models[0], type_record(piece));
    put_u32(0x80104E70, 0);
    std::vector<std::uint32_t> refreshed;
    fake(game::obj_reload_model, [&refreshed](std::uint8_t*, MipsContext* c) {
        refreshed.push_back(vexo::arg_u32(c, 0));
        EXPECT_EQ(vexo::arg_u32(c, 1), camera);
    });
    draw_world();
    EXPECT_EQ(refreshed, std::vector<std::uint32_t>{cell.models[0]});
}

// The pass over cell objects takes the first mask alone, writes no clip ratio and keeps
// what the model list holds.
TEST_F(WorldDrawTest, CellObjectsPassUsesTheFirstMaskAlone) {
    const Cell cell = load_cell(1, 3);
    put_model(cell.models[0], type_record(piece | always_shown));
    put_u32(0x800FACBC, 0x80);  // no object shares the second mask
    put_u32(cell.objects[0] + 0x18, type_record(piece));
    put_u32(cell.objects[1] + 0x18, type_record(0x2));
    put_u32(cell.objects[2] + 0x18, type_record(piece));
    put_u16(cell.objects[2] + 0x1A4, 0x22);
    put_u32(world + 0x10BC, 1);
    put_u32(world + 0x10C0, 0x80123450);
    const testkit::DisplayListCapture capture = capture_display_list();
    call(game::scene_draw_cell_objects, {world, camera});
    EXPECT_EQ(capture.commands(), (Commands{{0xE7000000, 0},
                                            {0xE3000A01, 0x00100000},
                                            {object_draw, cell.objects[0]},
                                            {flush, 0}}));
    EXPECT_EQ(model_list(), (std::vector<std::uint32_t>{0x80123450, cell.objects[2]}));
}

}  // namespace
