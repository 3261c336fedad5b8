// The element predicates and the small handlers that data tables name.

#include <gtest/gtest.h>

#include "fx_fixture.hpp"

namespace fx_queries_test {

namespace el = game::effect::element;

// Each test starts from one freshly allocated element whose definition and target pointers lead to
// the fixed scratch words below. The cases therefore only write those words and the element fields
// under test.
class FxQueries : public behaviour_test::FxFixture {
protected:
    static constexpr std::uint32_t definition = 0x80520000;
    static constexpr std::uint32_t record = 0x80530000;
    static constexpr std::uint32_t word = 0x80540000;

    // The base SetUp has to run before the allocation call, since the call goes through the
    // fixture's machine state; v0 then holds the new element's address.
    void SetUp() override {
        FxFixture::SetUp();
        call(game::fx_element_alloc, {system, 0});
        e = v0();
        put_u32(e + el::definition, definition);
        put_u32(e + el::target, record);
    }

    // The answer is read from v0 and narrowed to signed 32 bits, so a returned 0xFFFFFFF2 compares
    // equal to -14.
    std::int32_t answer(MipsFunction f, std::initializer_list<std::int64_t> args) {
        call(f, args);
        return static_cast<std::int32_t>(v0());
    }

    std::uint32_t e = 0;
};

TEST_F(FxQueries, DrawClassFollowsTheDefinitionTheElementAndTheModeByte) {
    struct Case {
        std::uint32_t def_flags, flags;
        std::uint8_t mode;
        std::int32_t cls;
        std::uint32_t bit;
    };
    // Class 0 follows whenever the definition lacks 0x2000000 or the mode byte is 1. With that bit
    // set, element flag 0x2 gives class 2 and bit 0x80000000; without it, mode 2 gives class 1 and
    // bit 0x40000000.
    const Case cases[] = {
        {0, 0x2, 2, 0, 0},          {0x2000000, 0x2, 0, 2, 0x80000000}, {0x2000000, 0, 2, 1, 0x40000000},
        {0x2000000, 0, 1, 0, 0},    {0x2000000, 0x2, 2, 2, 0x80000000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.def_flags << " " << k.flags << " " << int(k.mode));
        put_u32(definition, k.def_flags);
        put_u32(e + el::flags, k.flags);
        put_u8(game::effect::globals::mode_byte, k.mode);
        EXPECT_EQ(answer(game::fx_draw_class, {e}), k.cls);
        // The seed pattern shows that the class bit is ORed into the word and the low bits
        // survive.
        put_u32(word, 0x0000A5A5);
        call(game::fx_draw_class_bits, {e, word});
        EXPECT_EQ(u32_at(word), 0x0000A5A5u | k.bit);
        put_u32(word, 0xFFFFFFFFu);  // never clears a bit
        call(game::fx_draw_class_bits, {e, word});
        EXPECT_EQ(u32_at(word), 0xFFFFFFFFu);
    }
}

TEST_F(FxQueries, SignalsReachOnlyTheSignalledTypes) {
    struct Case {
        std::uint16_t type;
        std::uint32_t code;
        std::int32_t result;
        bool flagged;
    };
    // Types 5, 23 and 57 accept codes 2 and 5 and answer 23; with another code they answer 5, and
    // any other type answers 2 whatever the code.
    const Case cases[] = {{5, 2, 23, true},  {57, 5, 23, true}, {23, 5, 23, true}, {5, 3, 5, false},
                          {23, 0, 5, false}, {6, 2, 2, false},  {19, 5, 2, false}};
    // A marker in this global makes visible when a type-23 element copies it into its gravity
    // field.
    put_u32(0x800FAA48, 0xCAFEF00D);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.type << " " << k.code);
        put_u16(e + el::effect_id, k.type);
        // Flags start at 0x100 so an accepted signal shows as 0x4000000 added, not as the word
        // replaced.
        put_u32(e + el::flags, 0x100);
        put_u32(e + el::gravity, 0);
        EXPECT_EQ(answer(game::fx_element_on_signal, {e, k.code}), k.result);
        EXPECT_EQ(u32_at(e + el::flags), k.flagged ? 0x4000100u : 0x100u);
        EXPECT_EQ(u32_at(e + el::gravity), k.flagged && k.type == 23 ? 0xCAFEF00Du : 0u);
        EXPECT_EQ(answer(game::fx_type_is_signalled, {e}), k.type == 5 || k.type == 23 || k.type == 57 ? 1 : 0);
        EXPECT_EQ(answer(game::fx_type_is_19, {e}), k.type == 19 ? 1 : 0);
    }
}

TEST_F(FxQueries, AttachSideFreeTestsTheSideTheBitsName) {
    struct Case {
        std::uint8_t bits;
        std::uint16_t taken;
        std::int32_t free;
    };
    // Only the low three bits of the hit byte choose a mask in the record's halfword: 1 gives
    // 0x100, 2 gives 0x0C, 3 gives 0xC0, 6 gives 0x03 and 7 gives 0x30, while 0 and 4 answer 0.
    // Any set bit under the mask means taken, so 0xF9 with 0x100 answers 0.
    const Case cases[] = {
        {0, 0, 0},       {0x4, 0, 0},       {1, 0xFEFF, 1},   {1, 0x100, 0},   {2, 0xFFF3, 1}, {2, 0x4, 0},
        {6, 0xFFFC, 1},  {6, 0x1, 0},       {3, 0xFF3F, 1},   {3, 0x80, 0},    {7, 0xFFCF, 1}, {7, 0x10, 0},
        {0xF9, 0x100, 0}, {0xF8, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.bits) << " " << k.taken);
        put_u8(e + el::hit_byte, k.bits);
        put_u16(record + 0x29A, k.taken);
        EXPECT_EQ(answer(game::fx_attach_side_free, {e}), k.free);
    }
}

TEST_F(FxQueries, SmallHandlers) {
    // Code 14 is turned into 0 and every other code shown comes back unchanged.
    for (const auto& [code, out] : {std::pair{14u, 0}, {13u, 13}, {15u, 15}, {0u, 0}, {0xFFFFFFF2u, -14}})
        EXPECT_EQ(answer(game::fx_code_filter_14, {code}), out) << code;
    // v0 is preset to 77 so a 0 answer proves the handler wrote it.
    ctx.gpr[2] = 77;
    EXPECT_EQ(answer(game::fx_return_zero_a, {}), 0);
    ctx.gpr[2] = 77;
    EXPECT_EQ(answer(game::fx_return_zero_b, {}), 0);
}

TEST_F(FxQueries, RandomUpToDrawsOnlyWhenThereIsARange) {
    int draws = 0;
    std::int32_t drawn = 0;
    fake(game::math_rand, [&](std::uint8_t*, MipsContext* c) {
        ++draws;
        vexo::return_s32(c, drawn);
    });
    // The answer is the draw modulo n + 1 with C's sign rule: n = 4 with draw 17 gives 17 % 5 = 2,
    // draw -17 gives -2, and n = -3 gives 7 % -2 = 1. For n of 0 or -1 no draw happens and the
    // answer is 0.
    for (const auto& [n, r, out] : {std::tuple{0, 99, 0}, {4, 17, 2}, {4, -17, -2}, {1, 7, 1}, {-1, 5, 0},
                                    {-3, 7, 1}, {0x7FFFFFFF, 12345, 12345}}) {
        SCOPED_TRACE(n);
        draws = 0;
        drawn = r;
        EXPECT_EQ(answer(game::fx_rand_upto, {static_cast<std::uint32_t>(n)}), out);
        EXPECT_EQ(draws, n == 0 || n == -1 ? 0 : 1);
    }
}

TEST_F(FxQueries, RandomFloatUpToDrawsOnlyForANonZeroBound) {
    int draws = 0;
    // The fake answers a quarter of f12, so the 2.0 for a bound of 8 shows the bound is passed to
    // the draw in f12.
    fake(game::math_rand_b, [&](std::uint8_t*, MipsContext* c) {
        ++draws;
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) * 0.25f);
    });
    for (const auto& [x, out, n] : {std::tuple{0.0f, 0.0f, 0}, {-0.0f, 0.0f, 0}, {8.0f, 2.0f, 1}}) {
        draws = 0;
        // f0 starts at 55 so the zero answers for 0 and -0 prove f0 is written without drawing.
        vexo::set_fpr_f32(&ctx, 0, 55.0f);
        vexo::set_fpr_f32(&ctx, 12, x);
        call(game::fx_rand_float_upto, {});
        EXPECT_FLOAT_EQ(vexo::fpr_f32(&ctx, 0), out) << x;
        EXPECT_EQ(draws, n) << x;
    }
}

}  // namespace fx_queries_test
