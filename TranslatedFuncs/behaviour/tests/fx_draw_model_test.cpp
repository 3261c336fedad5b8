// A model element: its chunks located through the model's offset tables on first use, then the
// model handed to the draw batch; the resource routines are scripted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../fx_draw_records.hpp"
#include "fx_fixture.hpp"

namespace fx_draw_model_test {

namespace el = game::effect::element;
namespace fxg = game::effect::globals;
namespace md = game::effect::model_draw;
using Args = std::vector<std::uint32_t>;

// Tests the model element's draw routine against scripted resource routines that record each
// call's name and arguments into calls, in order. Setup allocates one element and points its
// definition at a model. res_get answers by key: the model gives the header handle, chunk key
// 0xC0000000 gives h0, and any other key gives h1. On the first draw the header is fetched, the
// offset table is located, loaded and freed around two chunk lookups, and then both chunks are
// fetched and the model is added to the batch. Setting a handle member to zero scripts the failure
// of that step.
struct Call {
    std::string name;
    Args args;
};

class FxDrawModel : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t definition = 0x80520000;
    static constexpr std::uint32_t model = 0xB0001000;
    static constexpr std::uint32_t view = 0x80570000;
    static constexpr std::uint32_t header = 0x80580000;   // handle record of the model's header
    static constexpr std::uint32_t table = 0x80581000;    // handle of the offset table
    static constexpr std::uint32_t data = 0x80582000;     // the loaded offset table
    // Matrix slot the frame pool returns; it replaces the element's own matrix when camera mode is
    // not 1.
    static constexpr std::uint32_t unit = 0x80590000;

    void SetUp() override {
        FxFixture::SetUp();
        call(game::fx_element_alloc, {system, 0});
        e = v0();
        put_u32(e + el::definition, definition);
        put_u32(definition + game::effect::draw_pass::def_model, model);
        // In camera mode 1 the batch gets the element's matrix at e + 0xA0. The mode-0 test shows
        // fx_update and a pool matrix used instead.
        put_u32(fxg::camera_mode, 1);
        put_u32(fxg::frame_buffer_index, 1);
        put_u32(header, 0x80583000);
        // The loaded table's first word is its entry count. With 2 the chunk lookups use indices 0
        // and 1, with 1 both use index 0, and with 0 no chunk is looked up.
        put_u32(data, 2);
        fake(game::res_get, [this](std::uint8_t* r, MipsContext* c) {
            Args a{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
            // Four register and four stack arguments are recorded, which is why each expected get
            // record has eight words.
            for (unsigned i = 0; i < 4; ++i) a.push_back(vexo::stack_arg_u32(r, c, i));
            calls.push_back({"get", a});
            // The answer depends on the first argument alone, so zeroing header_handle, h0 or h1
            // picks which fetch fails.
            const std::uint32_t key = a[0];
            vexo::return_s32(c, static_cast<std::int32_t>(key == model ? header_handle : key == 0xC0000000 ? h0 : h1));
        });
        fake(game::chunk_ptr_rebased, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"table address", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)}});
            vexo::return_s32(c, static_cast<std::int32_t>(0xB0002000));
        });
        fake(game::res_load_counted_b, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"load table", {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)}});
            put_u32(vexo::arg_u32(c, 0), data);
            vexo::return_s32(c, static_cast<std::int32_t>(table_handle));
        });
        fake(game::chunk_ptr_size_rebased, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t index = vexo::arg_u32(c, 2);
            calls.push_back({"chunk", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), index}});
            // The chunk size is written through the fourth argument as 0x40 + index, giving 0x40
            // and 0x41, which reappear as the third word of the two later get calls.
            put_u32(vexo::arg_u32(c, 3), 0x40 + index);
            // The chunk address is 0xC0000000 + 0x100 * index, so the first chunk's fetch returns
            // h0 and the second returns h1.
            vexo::return_s32(c, static_cast<std::int32_t>(0xC0000000 + 0x100 * index));
        });
        log(game::mem_free_block, "free", 1);
        log(game::fx_update, "update", 4);
        fake(game::gfx_batch_add, [this](std::uint8_t* r, MipsContext* c) {
            Args a{vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
            for (unsigned i = 0; i < 3; ++i) a.push_back(vexo::stack_arg_u32(r, c, i));
            calls.push_back({"batch", a});
        });
        fake(game::gfx_mtx_take, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(pool_unit)); });
        // Stores -3 as the transformed point's z. The mode-0 test then expects 3.0f passed to
        // fx_update, with the sign flipped.
        fake(game::math_mtx_xform_point, [this](std::uint8_t*, MipsContext* c) { put_f32(vexo::arg_u32(c, 2) + 8, -3.0f); });
    }

    // Records the first registers argument registers under name and returns nothing to the caller.
    void log(MipsFunction f, std::string name, unsigned registers) {
        fake(f, [this, name, registers](std::uint8_t*, MipsContext* c) {
            Args a;
            for (unsigned i = 0; i < registers; ++i) a.push_back(vexo::arg_u32(c, i));
            calls.push_back({name, a});
        });
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.name);
        return out;
    }

    // Element memory persists between draws, which is how a second draw sees chunks that an
    // earlier one located.
    void draw() { call(game::fx_draw_model, {e, view}); }

    std::uint32_t e = 0;
    // Handles the scripted routines return; a test sets one to zero to make that load fail.
    std::uint32_t header_handle = header;
    std::uint32_t table_handle = table;
    std::uint32_t h0 = 0x80584000;
    std::uint32_t h1 = 0x80585000;
    std::uint32_t pool_unit = unit;
    std::vector<Call> calls;
};

TEST_F(FxDrawModel, TheFirstDrawLocatesBothChunksAndDrawsTheModel) {
    draw();
    ASSERT_EQ(names(), (std::vector<std::string>{"get", "table address", "free", "load table", "chunk", "chunk", "free",
                                                 "get", "get", "batch"}));
    EXPECT_EQ(calls[0].args, (Args{model, model, md::header_size, 0, 0, 0, md::header_tag, 1}));
    EXPECT_EQ(calls[1].args, (Args{0x80583000, model, 1}));
    EXPECT_EQ(calls[2].args, Args{header});
    EXPECT_EQ(calls[3].args, (Args{0xB0002000, md::table_tag, 1}));
    EXPECT_EQ(calls[4].args, (Args{data, 0xB0002000, 0}));
    EXPECT_EQ(calls[5].args, (Args{data, 0xB0002000, 1}));
    EXPECT_EQ(calls[6].args, Args{table});
    EXPECT_EQ(calls[7].args, (Args{0xC0000000, 0xC0000000, 0x40, 0, 0, md::first_loader, md::first_tag, 0}));
    EXPECT_EQ(calls[8].args, (Args{0xC0000100, 0xC0000100, 0x41, 0, 0, md::second_loader, md::second_tag, 0}));
    // The batch gets both chunk handles, the element's matrix at e + 0xA0 and an address 24 bytes
    // into the element's block at 0xE0; its last stack word is all ones.
    EXPECT_EQ(calls[9].args, (Args{h0, h1, e + 0xA0, 0, e + 0xE0 + 24, 0, 0xFFFFFFFFu}));

    calls.clear();
    draw();  // located once
    EXPECT_EQ(names(), (std::vector<std::string>{"get", "get", "batch"}));
}

TEST_F(FxDrawModel, AHalfLocatedModelIsNeitherLoadedNorDrawn) {
    // With exactly one of the two chunk fields filled, the routine makes no call at all, for
    // either field.
    for (const std::uint32_t field : {md::first_chunk, md::second_chunk}) {
        calls.clear();
        put_u32(e + md::first_chunk, 0);
        put_u32(e + md::second_chunk, 0);
        put_u32(e + field, 0xC0000000);
        draw();
        EXPECT_TRUE(calls.empty()) << field;
    }
}

TEST_F(FxDrawModel, FailedLoadsStopQuietly) {
    // A zero header handle stops after the first get, with nothing freed or located.
    header_handle = 0;
    draw();
    EXPECT_EQ(names(), std::vector<std::string>{"get"});

    calls.clear();
    header_handle = header;
    // A failed table load stops before any chunk lookup and leaves the first chunk field zero.
    table_handle = 0;
    draw();
    EXPECT_EQ(names(), (std::vector<std::string>{"get", "table address", "free", "load table"}));
    EXPECT_EQ(u32_at(e + md::first_chunk), 0u);

    calls.clear();
    table_handle = table;
    h1 = 0;  // the first chunk's handle is given back
    draw();
    // Ten calls: the nine of a full first draw up to the second get, then a free of h0 in place of
    // the batch.
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[9].name, "free");
    EXPECT_EQ(calls[9].args, Args{h0});
}

TEST_F(FxDrawModel, TableSizesOfOneAndNone) {
    put_u32(data, 1);
    draw();
    EXPECT_EQ(calls[5].args, (Args{data, 0xB0002000, 0}));  // 1 mod 1

    calls.clear();
    put_u32(e + md::first_chunk, 0);
    put_u32(e + md::second_chunk, 0);
    // A count of zero locates no chunk: the table is loaded and freed, and both chunk fields stay
    // zero.
    put_u32(data, 0);
    draw();
    EXPECT_EQ(names(), (std::vector<std::string>{"get", "table address", "free", "load table", "free"}));
    EXPECT_EQ(u32_at(e + md::first_chunk), 0u);
    EXPECT_EQ(u32_at(e + md::second_chunk), 0u);
}

TEST_F(FxDrawModel, AnotherViewTakesAMatrixFromTheFramePool) {
    put_u32(fxg::camera_mode, 0);
    put_u32(e + md::first_chunk, 0xC0000000);
    put_u32(e + md::second_chunk, 0xC0000100);
    draw();
    ASSERT_EQ(names(), (std::vector<std::string>{"update", "get", "get", "batch"}));
    // fx_update gets the element, the pool matrix, the view and the depth negated from the
    // transform stub's -3.
    EXPECT_EQ(calls[0].args, (Args{e, unit, view, std::bit_cast<std::uint32_t>(3.0f)}));
    EXPECT_EQ(calls[3].args[2], unit);

    calls.clear();
    // When the pool gives no matrix, nothing is called, not even fx_update.
    pool_unit = 0;
    draw();
    EXPECT_TRUE(calls.empty());
}

TEST_F(FxDrawModel, AHeldType48IsNotDrawn) {
    // Effect id 48 with the hold flag skips drawing entirely. The same id without the flag draws.
    put_u16(e + el::effect_id, 48);
    put_u32(e + el::flags, el::flag_reactions | md::flag_hold);
    draw();
    EXPECT_TRUE(calls.empty());
    put_u32(e + el::flags, el::flag_reactions);
    draw();
    EXPECT_FALSE(calls.empty());
}

}  // namespace fx_draw_model_test
