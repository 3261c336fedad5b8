// Services on objects: local data inline or in a heap block, the owned text buffer, walks and
// moves over a subtree, focus-path tests, the fade factor, the wrap among 17 positions and the
// tinted fade rectangle; and the end of the program when the heap cannot supply a block.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace object_local_data_test {
namespace {

namespace ob = game::uiobj;

constexpr std::uint32_t visit = 0x00FFE100;  // a routine given by game address
// Four floats, x, y, width and height, for ui_draw_fade_rect, written in FadeRectTest::SetUp.
constexpr std::uint32_t rect = 0x80400000;
constexpr std::uint32_t rgba = 0x80400010;
// obj_apply_fade multiplies an object's effective opacity by the float here.
constexpr std::uint32_t fade_factor = 0x80102A10;
// Bit 0 of the halfword here turns on the shake offset in ui_draw_fade_rect.
constexpr std::uint32_t flags_high = 0x801659C8;
// Each axis draws from 0 up to scale × amplitude (x 2 × 4 = 8, y 3 × 5 = 15), and the offset is
// that draw minus the amplitude.
constexpr std::uint32_t scale_x = 0x801149E8, scale_y = 0x801149EC;
constexpr std::uint32_t amplitude_x = 0x800F5C54, amplitude_y = 0x800F5C58;
// A constant the rectangle conversion reads; FadeRectTest writes it before any draw.
constexpr std::uint32_t unsigned_bias = 0x800F5C5C;

// Floats reach the routines as their raw bits in integer arguments.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class ObjectLocalDataTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // root{ a{ a1, a2 }, b }
    void build() {
        root = make(1);
        a = attach(root, make(2));
        a1 = attach(a, make(3));
        a2 = attach(a, make(4));
        b = attach(root, make(5));
    }
    void watch_visits() {
        // The routine is reached by its game address, so fake_at binds the recorder to that
        // address rather than to a named function.
        fake_at(visit, [this](std::uint8_t*, MipsContext* c) { visited.push_back(vexo::arg_u32(c, 0)); });
    }
    std::uint32_t root = 0, a = 0, a1 = 0, a2 = 0, b = 0;
    std::vector<std::uint32_t> visited;
};

TEST_F(ObjectLocalDataTest, LocalDataStaysInlineUpToFortyBytesThenMovesToOneHeapBlock) {
    const std::uint32_t obj = make(1);
    put_u32(obj + ob::inline_data, 0x1234);
    // 40 bytes still fit the inline area, whose contents stay as they were.
    EXPECT_EQ(ret(game::obj_local_data, {obj, 40}), obj + ob::inline_data);
    EXPECT_EQ(field(obj, ob::inline_data), 0x1234u) << "the inline area is not cleared";
    // The next heap block is pre-filled so that cleared bytes can be told from untouched ones.
    // Stored most significant byte first, byte 41 is the 0xAD of the word at 40.
    for (std::uint32_t i = 0; i < 64; i += 4) put_u32(next_block + i, 0xDEADBEEF);
    const std::uint32_t block = ret(game::obj_local_data, {obj, 41});
    EXPECT_NE(block, obj + ob::inline_data);
    EXPECT_EQ(field(obj, ob::local_data), block);
    for (std::uint32_t i = 0; i < 41; ++i) EXPECT_EQ(u8_at(block + i), 0u) << i;
    EXPECT_EQ(u8_at(block + 41), 0xAD) << "only the size asked for is cleared";
    // Once local_data holds a block, it is returned as is, even for a size that would fit inline
    // or one larger than was cleared.
    EXPECT_EQ(ret(game::obj_local_data, {obj, 4}), block) << "later calls keep the block whatever the size";
    EXPECT_EQ(ret(game::obj_local_data, {obj, 400}), block);
    EXPECT_EQ(ret(game::obj_local_data, {0, 4}), 0u);
}

TEST_F(ObjectLocalDataTest, TextBuffersAreOwnedAndReplaced) {
    const std::uint32_t obj = make(1);
    // Length 0 asks for the default, which text_lengths shows as 100; the text pointer sits 4
    // bytes into the buffer.
    const std::uint32_t first = ret(game::obj_alloc_text, {obj, 0});
    const std::uint32_t buffer = field(obj, ob::text_buf);
    EXPECT_EQ(text_lengths, (std::vector<std::uint32_t>{100}));
    EXPECT_EQ(first, buffer + 4);
    EXPECT_EQ(field(obj, ob::text), first);
    EXPECT_EQ(ret(game::obj_field_3c, {obj}), first);
    // The second call frees the first buffer before storing the new one, so the old buffer is not
    // left live.
    const std::uint32_t second = ret(game::obj_alloc_text, {obj, 12});
    EXPECT_EQ(text_lengths.back(), 12u);
    EXPECT_EQ(live_blocks.count(buffer), 0u) << "the earlier buffer is given back";
    EXPECT_EQ(field(obj, ob::text), second);
    EXPECT_EQ(ret(game::obj_alloc_text, {0, 12}), 0u);
    EXPECT_EQ(ret(game::obj_field_3c, {0}), 0u);
}

using ObjectLocalDataDeathTest = ObjectLocalDataTest;

// EXPECT_EXIT runs each call in a child process that must exit with code 1 and print the message.
// The DeathTest suffix makes gtest run these tests first.
TEST_F(ObjectLocalDataDeathTest, AnExhaustedHeapStopsWithAClearMessageInsteadOfWritingThroughZero) {
    const std::uint32_t obj = make(1);
    heap_full = true;
    EXPECT_EQ(ret(game::obj_local_data, {obj, 40}), obj + ob::inline_data) << "the inline area needs no heap";
    EXPECT_EXIT(call(game::obj_local_data, {obj, 41}), testing::ExitedWithCode(1),
                "obj_local_data: the game heap is exhausted");
    EXPECT_EXIT(call(game::obj_alloc_text, {obj, 0}), testing::ExitedWithCode(1),
                "obj_alloc_text: the game heap is exhausted");
}

TEST_F(ObjectLocalDataTest, WalksVisitInPreOrderAndStayInsideTheSubtree) {
    build();
    watch_visits();
    // for_each_child calls the routine on direct children only, in order.
    call(game::ui_obj_for_each_child, {a, visit});
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{a1, a2}));
    visited.clear();
    // Descendants are visited in pre-order, each parent before its children, and the starting
    // object is left out.
    call(game::ui_obj_for_each_descendant, {root, visit});
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{a, a1, a2, b}));
    visited.clear();
    call(game::ui_obj_for_each_in_tree, {a, visit});
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{a, a1, a2})) << "b, a's sibling, is outside a's subtree";
    visited.clear();
    call(game::ui_obj_for_each_descendant, {b, visit});
    EXPECT_TRUE(visited.empty()) << "a leaf has no descendants";
    call(game::ui_obj_for_each_in_tree, {b, visit});
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{b}));
    visited.clear();
    // A null routine or a null object makes the walks call nothing.
    call(game::ui_obj_for_each_in_tree, {b, 0});
    call(game::ui_obj_for_each_child, {0, visit});
    EXPECT_TRUE(visited.empty());

    struct Step {
        std::uint32_t root, cur, next;
    };
    // Each step gives the object after cur in a pre-order walk of root's subtree. cur 0 starts at
    // the first child. The last object of the subtree yields 0, as {a, a2} shows, where b would
    // follow in the whole tree.
    for (const Step s : {Step{root, 0, a}, {root, a, a1}, {root, a1, a2}, {root, a2, b}, {root, b, 0}, {a, a2, 0},
                         {a, 0, a1}, {0, a, 0}})
        EXPECT_EQ(ret(game::ui_obj_next_in_tree, {s.root, s.cur}), s.next) << std::hex << s.root << " " << s.cur;
}

TEST_F(ObjectLocalDataTest, MovesShiftTheWholeSubtree) {
    build();
    put_f32(a + ob::x, 10.0f);
    put_f32(a + ob::y, 20.0f);
    put_f32(a1 + ob::x, 12.0f);
    put_f32(a1 + ob::y, 22.0f);
    // move_by adds (1.5, −2) to a and to every descendant: a2 starts at y 0 and ends at −2, while
    // b, outside a's subtree, stays at 0.
    call(game::ui_obj_move_by, {a, bits(1.5f), bits(-2.0f)});
    EXPECT_EQ(f32_at(a + ob::x), 11.5f);
    EXPECT_EQ(f32_at(a + ob::y), 18.0f);
    EXPECT_EQ(f32_at(a1 + ob::x), 13.5f);
    EXPECT_EQ(f32_at(a2 + ob::y), -2.0f);
    EXPECT_EQ(f32_at(b + ob::x), 0.0f);
    // move_to places a at (100, 18) and moves the subtree by the same step. From (11.5, 18) the
    // step is (88.5, 0), taking a1 from (13.5, 20) to (102, 20).
    call(game::ui_obj_move_to, {a, bits(100.0f), bits(18.0f)});
    EXPECT_EQ(f32_at(a + ob::x), 100.0f);
    EXPECT_EQ(f32_at(a + ob::y), 18.0f);
    EXPECT_EQ(f32_at(a1 + ob::x), 102.0f);
    EXPECT_EQ(f32_at(a1 + ob::y), 20.0f);
    call(game::ui_obj_move_to, {a, bits(100.0f), bits(18.0f)});
    EXPECT_EQ(f32_at(a1 + ob::x), 102.0f) << "moving to where it stands moves nothing";
    // A null object is accepted and moves nothing.
    call(game::ui_obj_move_by, {0, bits(1.0f), bits(1.0f)});
}

TEST_F(ObjectLocalDataTest, FocusPathTests) {
    build();
    EXPECT_EQ(ret(game::ui_obj_is_focused, {root}), 1u) << "every root";
    EXPECT_EQ(ret(game::ui_obj_is_focused, {a}), 0u);
    EXPECT_EQ(ret(game::ui_obj_is_focused, {0}), 0u);
    // An object counts as focused when its parent's focus points at it; a root, with no parent,
    // always counts.
    put_u32(a + ob::focus, a2);
    EXPECT_EQ(ret(game::ui_obj_is_focused, {a2}), 1u);

    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {root}), 0u) << "a root";
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a1}), 0u) << "not its parent's focus";
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a2}), 1u) << "the root tracks no focus";
    put_u32(root + ob::focus, b);
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a2}), 0u) << "the root points elsewhere";
    put_u32(root + ob::focus, a);
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a2}), 1u);
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a}), 1u);
    // Deeper: an ancestor with no focus ends the walk with 1 even if one above points away.
    const std::uint32_t top = make(9);
    attach(top, root);
    put_u32(top + ob::focus, make(10));
    put_u32(root + ob::focus, 0);
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a2}), 1u);
    put_u32(root + ob::focus, a);
    // With root pointing at a again, the walk goes on to top, whose focus is elsewhere, so the
    // answer is 0.
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {a2}), 0u);
    EXPECT_EQ(ret(game::ui_obj_on_focus_path, {0}), 0u);
}

TEST_F(ObjectLocalDataTest, FadeFactorWrapAndEmptyHandler) {
    const std::uint32_t obj = make(1);
    put_f32(obj + ob::eff_opacity, 0.8f);
    put_f32(fade_factor, 0.5f);
    call(game::obj_apply_fade, {obj});
    // 0.8 × 0.5 = 0.4, written back into the object.
    EXPECT_EQ(f32_at(obj + ob::eff_opacity), 0.4f);
    call(game::obj_apply_fade, {0});

    struct Case {
        std::int32_t value, step, result;
    };
    // Results stay within 1 to 17: the value moves by step and wraps by 17. For example, 16 + 3 =
    // 19 → 2, 1 − 18 = −17 → 17, 1 − 36 = −35 → 16, and 3 + 34 → 3.
    for (const Case c : {Case{17, 1, 1}, {1, -1, 17}, {5, 0, 5}, {1, -18, 17}, {3, 34, 3}, {16, 3, 2}, {1, -36, 16}})
        EXPECT_EQ(static_cast<std::int32_t>(ret(game::ui_wrap17, {c.value, c.step})), c.result) << c.value << " " << c.step;
    // The empty handler returns 0 for this message.
    EXPECT_EQ(ret(game::obj_handler_none, {obj, 3, 0, 0}), 0u);
}

class FadeRectTest : public ObjectLocalDataTest {
protected:
    void SetUp() override {
        ObjectLocalDataTest::SetUp();
        put_f32(unsigned_bias, 2147483648.0f);
        put_f32(rect, 10.5f);
        put_f32(rect + 4, 20.0f);
        put_f32(rect + 8, 100.25f);
        put_f32(rect + 12, 50.0f);
        put_bytes(rgba, std::vector<std::uint8_t>{10, 20, 30, 255});
        // Records the display-list argument, the four colour bytes read through the pointer, and
        // the rectangle from arguments 2 and 3 and two stack words.
        fake(game::frame_overlay_dl, [this](std::uint8_t* rdram, MipsContext* c) {
            const std::uint32_t colour = vexo::arg_u32(c, 1);
            drawn.push_back({vexo::arg_u32(c, 0), u8_at(colour), u8_at(colour + 1), u8_at(colour + 2), u8_at(colour + 3),
                             vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::stack_arg_u32(rdram, c, 0),
                             vexo::stack_arg_u32(rdram, c, 1)});
        });
    }
    std::vector<std::vector<std::uint32_t>> drawn;
};

TEST_F(FadeRectTest, TheRectangleIsTruncatedAndItsAlphaScaled) {
    call(game::ui_draw_fade_rect, {rect, rgba, bits(0.5f)});
    ASSERT_EQ(drawn.size(), 1u);
    // Alpha 255 × 0.5 = 127.5 → 127. The edges are 10.5 → 10 and 20, then 10.5 + 100.25 = 110.75 →
    // 110 and 20 + 50 = 70, so the last two floats of the rect are width and height.
    EXPECT_EQ(drawn[0], (std::vector<std::uint32_t>{0x8013D8C0, 10, 20, 30, 127, 10, 20, 110, 70}));
    EXPECT_EQ(u8_at(rgba + 3), 255) << "the caller's colour is left alone";
}

TEST_F(FadeRectTest, TheShakeFlagOffsetsTheRectangleByRandomDraws) {
    put_u16(flags_high, 0x1);
    put_f32(scale_x, 2.0f);
    put_f32(scale_y, 3.0f);
    put_f32(amplitude_x, 4.0f);
    put_f32(amplitude_y, 5.0f);
    std::vector<std::pair<float, float>> ranges;
    // The fake reads the range from f12 and f14 and answers with its top in f0, so each random
    // draw is the largest allowed.
    fake(game::util_float_helper, [&](std::uint8_t*, MipsContext* c) {
        ranges.emplace_back(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14));
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14));  // the top of the range
    });
    call(game::ui_draw_fade_rect, {rect, rgba, bits(1.0f)});
    EXPECT_EQ(ranges, (std::vector<std::pair<float, float>>{{0.0f, 15.0f}, {0.0f, 8.0f}})) << "y first, then x";
    ASSERT_EQ(drawn.size(), 1u);
    // dy = 15 - 5 = 10, dx = 8 - 4 = 4.
    EXPECT_EQ(drawn[0], (std::vector<std::uint32_t>{0x8013D8C0, 10, 20, 30, 255, 14, 30, 114, 80}));
}

}  // namespace
}  // namespace object_local_data_test
