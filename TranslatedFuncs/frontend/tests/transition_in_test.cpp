// The incoming screen transition, delivered through the real dispatch: the fade in and the
// ghost taken over, the default box without a saved state, the boxes glided onto the items
// with one chain per item, the collapse when there are no items, and the end.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"
#include "vexo/native_args.hpp"

namespace transition_in_test {
namespace {

namespace ob = game::uiobj;

// Parameter block sent with message 1. start clears its first 80 bytes and then fills only the
// fields the handler reads.
constexpr std::uint32_t block = 0x80380000;
// Word holding the elapsed time that is passed with message 5.
constexpr std::uint32_t elapsed = 0x80380100;
// Parameter word passed with message 13. The tests always store 7 in it.
constexpr std::uint32_t wrapped = 0x80380110;
// Word the incoming handler reads for a saved outgoing state. A value of 0 means there is none.
// After consuming a state, the handler frees the block and sets this word back to 0.
constexpr std::uint32_t saved_word = 0x801029B4;
// Where save builds the outgoing state. It uses the same 168-byte layout the outgoing test checks
// at its end.
constexpr std::uint32_t saved_block = 0x80390000;
// The incoming handler is called at its address with call_at rather than by name.
constexpr std::uint32_t in_handler = 0x0041E93C;
// Handler expected on every box that glides onto an item. The chain test also calls it directly.
constexpr std::uint32_t morph_handler = 0x0041DD70;
// Handler expected on the single default box when the transition has no items to glide to.
constexpr std::uint32_t collapse_handler = 0x0041EFE4;

// Four consecutive floats, read or written as one. The defaulted == makes every rectangle check an
// exact float comparison.
struct Rect {
    float x, y, w, h;
    bool operator==(const Rect&) const = default;
};

class TransitionInTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Set in the constructor so the flag is already on when the base SetUp runs. With it, messages
    // go through the real dispatch.
    TransitionInTest() { real_delivery = true; }

    void SetUp() override {
        ObjectTreeTest::SetUp();
        put_f32(0x800F5964, 1.0f);
        put_f32(0x800F5968, 1.0f);
        put_f32(0x800F596C, 1.0f);
        put_f32(0x800F5970, 0.5f);
        put_f32(0x800F5974, 1.0f);
        put_f32(0x800F5978, 0.4f);
        put_f32(0x800F5910, 0.0f);
        put_f32(0x800F5914, 1.0f);
        put_f32(0x800F5928, 50.0f);
        put_f32(0x800F592C, 20.0f);
        put_f32(0x800F5984, 0.5f);
        put_f32(0x800F5988, 0.0f);
        put_f32(0x800F5830, 0.5f);
        put_f32(0x801258A0, 2.0f);
        // Every image reports 4 from its header.
        fake(game::gfx2d_image_header_short, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 4); });
        // Records each drawn object in call order, so the chain test can compare the draw order
        // with the boxes.
        fake(game::obj_draw, [this](std::uint8_t*, MipsContext* c) { drawn.push_back(vexo::arg_u32(c, 0)); });
        // Records each freed address. The saved block must appear here exactly once after it is
        // consumed.
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
        root = make(1);
        // ORs in alive and visible, so any state bits make already set are kept.
        put_u32(root + ob::state, u32_at(root + ob::state) | ob::state_alive | ob::state_visible);
        t = make(0);
        attach(root, t);
        // Each test begins with no saved state. Only save supplies one.
        put_u32(saved_word, 0);
    }

    // The item hangs under root so the handler can find it by the id that start passes as
    // first_item.
    std::uint32_t item(std::uint32_t id, Rect r) {
        const std::uint32_t i = make(id);
        attach(root, i);
        put_rect(i + ob::x, r);
        return i;
    }
    // Writes x, y, w, h as four floats 4 bytes apart, the layout rect_at reads back.
    void put_rect(std::uint32_t a, Rect r) {
        put_f32(a, r.x);
        put_f32(a + 4, r.y);
        put_f32(a + 8, r.w);
        put_f32(a + 12, r.h);
    }
    Rect rect_at(std::uint32_t a) { return {f32_at(a), f32_at(a + 4), f32_at(a + 8), f32_at(a + 12)}; }

    // A saved outgoing state with these marker boxes and, when `ghost`, a ghost.
    void save(const std::vector<Rect>& markers, bool ghost) {
        // Clears all 42 words of the saved block, so any field a test leaves out reads as 0.
        for (std::uint32_t off = 0; off < 168; off += 4) put_u32(saved_block + off, 0);
        // Markers sit from 0x48 in 16-byte slots. The count word at 0x48 + 0x50 leaves room for
        // five of them.
        for (std::uint32_t i = 0; i < markers.size(); ++i) put_rect(saved_block + 0x48 + 16 * i, markers[i]);
        put_u32(saved_block + 0x48 + 0x50, static_cast<std::uint32_t>(markers.size()));
        // A nonzero word at 0x24 marks a ghost. Its image (0xA0), frame (0x44), rectangle (0x28)
        // and colour bytes (0xA4) are each read back from the new ghost in the first test.
        if (ghost) {
            put_u32(saved_block + 0x24, 0x1234);
            put_u32(saved_block + 0xA0, 3451);
            put_f32(saved_block + 0x44, 3.0f);
            put_rect(saved_block + 0x28, {1, 2, 30, 40});
            put_bytes(saved_block + 0xA4, std::vector<std::uint8_t>{4, 5, 6});
        }
        // The pointer is published last, once the block is complete.
        put_u32(saved_word, saved_block);
    }
    void start(std::uint32_t first_item, std::uint32_t items, std::uint32_t plain = 0) {
        for (std::uint32_t off = 0; off < 80; off += 4) put_u32(block + off, 0);
        // Duration 2.0. In the first test, 0.5 elapsed gives a fade-in opacity of 0.5 / 2.0 =
        // 0.25.
        put_f32(block, 2.0f);
        put_u32(block + 0x08, plain);
        put_u32(block + 0x2C, 0);
        // first_item is an item id, not an address. items is how many consecutive boxes to build
        // for.
        put_u32(block + 0x30, first_item);
        put_u32(block + 0x34, items);
        // Messages 1 (with the block) and 2 set the transition up. Its local data pointer is read
        // only after both.
        handle(1, block);
        handle(2);
        data = u32_at(t + ob::local_data);
    }
    void handle(std::uint32_t msg, std::uint32_t param = 0) {
        call_at(in_handler, {t, msg, param, 0});
        // Every message must return 0 to the caller.
        EXPECT_EQ(v0(), 0u);
    }
    // The boxes made, each activated as the tree activates a new child.
    void activate_boxes() {
        // Boxes made by message 6 are not yet activated. Each gets message 2 through its own
        // handler, as the tree would send it.
        for (std::uint32_t b : boxes()) call_at(u32_at(b + ob::handler), {b, 2, 0, 0});
    }
    std::vector<std::uint32_t> boxes() {
        std::vector<std::uint32_t> out;
        // Box pointers sit in five words from data + 0x38. Empty slots are 0 and skipped; slot
        // order is kept.
        for (std::uint32_t i = 0; i < 5; ++i)
            if (u32_at(data + 0x38 + 4 * i) != 0) out.push_back(u32_at(data + 0x38 + 4 * i));
        return out;
    }
    // A box's local data holds its start rectangle at +0 and its glide target at +0x20.
    Rect glide_target(std::uint32_t box) { return rect_at(u32_at(box + ob::local_data) + 0x20); }

    std::uint32_t root = 0, t = 0, data = 0;
    std::vector<std::uint32_t> drawn, freed;
};

TEST_F(TransitionInTest, TheNewScreenFadesInAndTakesOverTheGhost) {
    // A ghost but no markers, so nothing comes from old boxes.
    save({}, true);
    put_f32(root + ob::opacity, 1.0f);
    // Starting sets the root's opacity to 0 over the stored 1. It also points the root's forward
    // at the transition and blocks input.
    start(0, 0);
    EXPECT_FLOAT_EQ(f32_at(root + ob::opacity), 0.0f);
    EXPECT_EQ(u32_at(root + ob::forward), t);
    EXPECT_NE(u32_at(root + ob::state) & ob::state_input_blocked, 0u);
    // The ghost is a new object at data + 0x0C. It takes the image, frame and middle colour byte
    // from the saved block.
    const std::uint32_t ghost = u32_at(data + 0x0C);
    ASSERT_NE(ghost, 0u);
    EXPECT_EQ(u16_at(ghost + ob::image), 3451);
    EXPECT_FLOAT_EQ(f32_at(ghost + ob::image_frame), 3.0f);
    EXPECT_EQ(u8_at(ghost + ob::colour + 1), 5);
    put_f32(elapsed, 0.5f);
    handle(5, elapsed);
    EXPECT_FLOAT_EQ(f32_at(root + ob::opacity), 0.25f);
    // Message 7 places the ghost on the saved rectangle.
    handle(7);
    EXPECT_EQ(rect_at(ghost + ob::x), (Rect{1, 2, 30, 40}));
    put_u32(wrapped, 7);
    handle(13, wrapped);
    // The drawn opacity is 0.4 even though the fade has only reached 0.25.
    EXPECT_FLOAT_EQ(f32_at(root + ob::eff_opacity), 0.4f);
}

TEST_F(TransitionInTest, WithoutASavedStateOneDefaultBoxGlidesOrCollapses) {
    // With no save call, saved_word stays 0 from SetUp.
    const std::uint32_t a = item(20, {0, 0, 10, 10});
    start(20, 1);
    // Message 6 builds the boxes.
    handle(6);
    activate_boxes();
    ASSERT_EQ(boxes().size(), 1u);
    const std::uint32_t box = boxes()[0];
    EXPECT_EQ(u32_at(box + ob::handler), morph_handler);
    EXPECT_EQ(rect_at(u32_at(box + ob::local_data)), (Rect{50, 50, 20, 10})) << "from the upper half of the default box, split once for the one item";
    // With one box per item, the target is the whole item rectangle.
    EXPECT_EQ(glide_target(box), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(u32_at(a + ob::forward), box) << "the item is hooked by its box";
    handle(6);
    EXPECT_EQ(boxes().size(), 1u) << "built once";

    // A fresh transition object with no items exercises the collapse. The first object stays
    // attached.
    t = make(0);
    attach(root, t);
    start(0, 0);
    handle(6);
    activate_boxes();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(u32_at(boxes()[0] + ob::handler), collapse_handler);
    // 60, 60 is the centre of the 50, 50, 20, 20 default box whose upper half the first box
    // started from.
    EXPECT_EQ(glide_target(boxes()[0]), (Rect{60, 60, 0, 0})) << "to a point inside the default box";
}

TEST_F(TransitionInTest, BoxesBoundForOneItemFormAChainDrawnByTheFirst) {
    // The three markers are deliberately out of order by y: 40, 0, 20.
    save({{0, 40, 10, 10}, {0, 0, 10, 10}, {0, 20, 10, 10}}, false);
    const std::uint32_t a = item(30, {100, 0, 30, 90});
    // The item's own box colour, which is held back while the boxes glide.
    put_u32(a + ob::box_colour, 0x01020364);
    start(30, 3);
    handle(6);
    activate_boxes();
    // Consuming the saved state frees it once and clears the word.
    EXPECT_EQ(freed, std::vector<std::uint32_t>{saved_block});
    EXPECT_EQ(u32_at(saved_word), 0u);
    const std::vector<std::uint32_t> made = boxes();
    ASSERT_EQ(made.size(), 3u);
    // The 90-high item is split into three 30-high targets at y 0, 30 and 60, one per box.
    EXPECT_EQ(glide_target(made[0]), (Rect{100, 0, 30, 30}));
    EXPECT_EQ(glide_target(made[2]), (Rect{100, 60, 30, 30}));
    // Sorted by y (0, 20, 40), the third box starts from the marker at y 40.
    EXPECT_EQ(rect_at(u32_at(made[2] + ob::local_data)), (Rect{0, 40, 10, 10})) << "old boxes sorted";
    // Boxes bound for one item are linked through link_a4 in slot order, ending in 0. The item
    // forwards to the head of the chain.
    EXPECT_EQ(u32_at(made[0] + ob::link_a4), made[1]);
    EXPECT_EQ(u32_at(made[1] + ob::link_a4), made[2]);
    EXPECT_EQ(u32_at(made[2] + ob::link_a4), 0u);
    EXPECT_EQ(u32_at(a + ob::forward), made[0]);
    EXPECT_EQ(u32_at(a + ob::box_colour), 0u) << "the item's own box waits for the first box to end";

    put_u32(wrapped, 7);
    // Message 13 to the head draws every box of the chain, in order.
    call_at(morph_handler, {made[0], 13, wrapped, 0});
    EXPECT_EQ(drawn, made) << "the whole chain draws just before the item";
    // A box that is not the head answers message 7 with 1.
    call_at(morph_handler, {made[1], 7, 0, 0});
    EXPECT_EQ(v0(), 1u) << "never drawn by the tree";

    // Message 12 ends the transition. It restores the colour, unhooks item and root, unblocks
    // input and brings the opacity back to 1.
    handle(12);
    EXPECT_EQ(u32_at(a + ob::box_colour), 0x01020364u);
    EXPECT_EQ(u32_at(a + ob::forward), 0u);
    EXPECT_EQ(u32_at(root + ob::forward), 0u);
    EXPECT_EQ(u32_at(root + ob::state) & ob::state_input_blocked, 0u);
    EXPECT_FLOAT_EQ(f32_at(root + ob::opacity), 1.0f);
}

TEST_F(TransitionInTest, OneOldBoxGlidesInPartsToThreeItemsAndAnEmptyTargetFades) {
    // One 80-high marker for three items.
    save({{0, 0, 10, 80}}, false);
    item(40, {100, 0, 10, 10});
    item(41, {100, 20, 10, 10});
    // Item 42 has zero width.
    item(42, {100, 40, 0, 10});
    start(40, 3);
    // Only the two boxes compared below are activated, by hand.
    handle(6);
    const std::vector<std::uint32_t> made = boxes();
    ASSERT_EQ(made.size(), 3u);
    // Both start heights fit height / (items + 1): 80 / 4 = 20 here, and 20 / 2 = 10 for the
    // default box with one item.
    EXPECT_EQ(rect_at(u32_at(made[0] + ob::local_data)), (Rect{0, 0, 10, 20})) << "the old box split three times";
    EXPECT_EQ(glide_target(made[2]), (Rect{100, 40, 0, 10}));
    // Both opacities are set to 1.0 before activation, so each fade starts from full.
    put_f32(made[2] + ob::opacity, 1.0f);
    put_f32(made[1] + ob::opacity, 1.0f);
    call_at(morph_handler, {made[2], 2, 0, 0});
    call_at(morph_handler, {made[1], 2, 0, 0});
    put_f32(elapsed, 1.0f);
    call_at(morph_handler, {made[2], 5, elapsed, 0});
    call_at(morph_handler, {made[1], 5, elapsed, 0});
    EXPECT_FLOAT_EQ(f32_at(made[2] + ob::opacity), 0.5f) << "no width: fades on its way";
    // The 10-wide target keeps its opacity; only the zero-width one was halved after 1.0 elapsed.
    EXPECT_FLOAT_EQ(f32_at(made[1] + ob::opacity), 1.0f);
}

}  // namespace
}  // namespace transition_in_test
