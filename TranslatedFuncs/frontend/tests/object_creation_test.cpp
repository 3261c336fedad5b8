// Making front-end objects: the fields a record starts with, a template's copy into it, the
// creation messages, subtrees from template lists whose style bits open and close levels, and
// the end of the program when the pool cannot grow.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "object_tree_fixture.hpp"

namespace object_creation_test {
namespace {

namespace ob = game::uiobj;
namespace tp = game::uitemplate;
using object_tree_fixture::Message;

// Builds front-end objects through each creation entry point and checks the resulting records,
// creation messages and tree shapes, using the object-tree fixture's helpers. Templates lie one
// after another from the templates address, and templ fills only their id, style and handler.
// ui_obj_create turns a template list into a tree. The first entry is the root. An entry whose
// style opens a level becomes the parent of the entries after it. An entry whose style closes a
// level ends the current level after itself, but never climbs above the root. The fixture's
// messages, taken and live_blocks expose the creation messages, the records handed out and the
// pool's heap chunks.
constexpr std::uint32_t templates = 0x80400000;
// The template holds these addresses, and creation copies three colour bytes from each one into
// the record.
constexpr std::uint32_t box_rgb = 0x80401000;
constexpr std::uint32_t text_rgb = 0x80401010;
// A template or call that carries this handler makes creation send message 1, as the message
// checks show.
constexpr std::uint32_t handler = 0x80223000;

class ObjectCreationTest : public object_tree_fixture::ObjectTreeTest {
protected:
    // Template i with the given id and style, no handler.
    std::uint32_t templ(std::uint32_t i, std::uint32_t id, std::uint32_t style, std::uint32_t with_handler = 0) {
        // Template i starts tp::size bytes after template i - 1; for example, templ(2, ...) writes
        // at templates + 2 * tp::size.
        const std::uint32_t t = templates + tp::size * i;
        put_u32(t + tp::id, id);
        put_u32(t + tp::style, style);
        put_u32(t + tp::handler, with_handler);
        return t;
    }
    std::uint32_t id_of(std::uint32_t obj) { return field(obj, ob::id); }
    std::vector<std::uint32_t> child_ids(std::uint32_t obj) {
        std::vector<std::uint32_t> ids;
        // Ids come in the order that children returns, which the tree tests treat as the order of
        // the level's members.
        for (std::uint32_t c : children(obj)) ids.push_back(id_of(c));
        return ids;
    }
};

TEST_F(ObjectCreationTest, TemplateFieldsLandInTheRecordAndTheRestStartsCleared) {
    const std::uint32_t t = templ(0, 77, 0x401, 0);
    put_f32(t + tp::rel_x, 0.25f);
    put_f32(t + tp::rel_y, 0.5f);
    put_f32(t + tp::rel_w, 0.75f);
    put_f32(t + tp::rel_h, 0.125f);
    put_u8(t + tp::box_alpha, 0x80);
    put_u32(t + tp::box_colour, box_rgb);
    put_u32(t + tp::colour, text_rgb);
    put_bytes(box_rgb, std::vector<std::uint8_t>{1, 2, 3, 4});
    put_bytes(text_rgb, std::vector<std::uint8_t>{5, 6, 7, 8});
    put_u16(t + tp::image, 0xFFF6);
    put_f32(t + tp::image_frame, 2.0f);
    put_f32(t + tp::image_speed, 3.0f);
    put_f32(t + tp::text_scale_x, 1.5f);
    put_u32(t + tp::text2, 0x80300000);
    put_u32(t + tp::text, 0x80300100);
    put_u32(t + tp::text_style, 9);
    put_u32(t + tp::routine, 0x80224000);
    put_u32(t + tp::routine_arg, 42);
    put_u32(t + tp::handler2, 0x80225000);
    put_bytes(t + tp::nav_step, std::vector<std::uint8_t>{0xFF, 2, 3, 4});

    // A record that held an object before: creation clears what the template does not give.
    // The keeper holds the pool's chunk, which would otherwise go back to the heap.
    make(1000);
    const std::uint32_t obj = ret(game::ui_obj_create_template, {t});
    call(game::ui_obj_destroy, {obj});
    messages.clear();
    // Filling every word with 0xA5A5A5A5 shows that each field the template does not supply is
    // cleared by creation, not left over from the previous object.
    for (std::uint32_t o = 0; o < ob::size; o += 4) put_u32(obj + o, 0xA5A5A5A5);
    ASSERT_EQ(ret(game::ui_obj_create_template, {t}), obj) << "the pool hands the record out again";

    EXPECT_EQ(f32_at(obj + ob::rel_x), 0.25f);
    EXPECT_EQ(f32_at(obj + ob::rel_y), 0.5f);
    EXPECT_EQ(f32_at(obj + ob::rel_w), 0.75f);
    EXPECT_EQ(f32_at(obj + ob::rel_h), 0.125f);
    EXPECT_EQ(u8_at(obj + ob::box_alpha), 0x80);
    // Only three bytes of each colour are copied, so the source bytes 4 and 8 never appear in the
    // record.
    EXPECT_EQ((std::vector<std::uint8_t>{u8_at(obj + 0x64), u8_at(obj + 0x65), u8_at(obj + 0x66)}),
              (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ((std::vector<std::uint8_t>{u8_at(obj + 0x50), u8_at(obj + 0x51), u8_at(obj + 0x52), u8_at(obj + 0x53)}),
              (std::vector<std::uint8_t>{5, 6, 7, 0}))
        << "three colour bytes, the fourth stays cleared";
    EXPECT_EQ(u16_at(obj + ob::image), 0xFFF6);
    EXPECT_EQ(f32_at(obj + ob::image_frame), 2.0f);
    EXPECT_EQ(f32_at(obj + ob::image_speed), 3.0f);
    EXPECT_EQ(f32_at(obj + ob::text_scale_x), 1.5f);
    EXPECT_EQ(f32_at(obj + ob::text_scale_y), 0.0f);
    EXPECT_EQ(field(obj, ob::text2), 0x80300000u);
    EXPECT_EQ(field(obj, ob::text), 0x80300100u);
    EXPECT_EQ(field(obj, ob::text_style), 9u);
    EXPECT_EQ(field(obj, ob::style), 0x401u);
    EXPECT_EQ(field(obj, ob::id), 77u);
    EXPECT_EQ(field(obj, ob::routine), 0x80224000u);
    EXPECT_EQ(field(obj, ob::routine_arg), 42u);
    EXPECT_EQ(field(obj, ob::handler2), 0x80225000u);
    // The four nav_step bytes are copied as they are. The first and last are checked, at 0x24 and
    // 0x27.
    EXPECT_EQ(u8_at(obj + 0x24), 0xFF);
    EXPECT_EQ(u8_at(obj + 0x27), 4);

    // Creation sets the state to alive and visible and the four float fields to unit, whatever the
    // record held before.
    EXPECT_EQ(field(obj, ob::state), ob::state_alive | ob::state_visible);
    for (const std::uint32_t f : {ob::opacity, ob::scale_x, ob::scale_y, ob::brightness})
        EXPECT_EQ(f32_at(obj + f), unit);
    // local_data points into the record's own inline area, and the two child-link fields hold the
    // offsets of prev and next.
    EXPECT_EQ(field(obj, ob::local_data), obj + ob::inline_data);
    EXPECT_EQ(field(obj, ob::child_prev_link), ob::prev);
    EXPECT_EQ(field(obj, ob::child_next_link), ob::next);
    for (const std::uint32_t f : {ob::age, ob::timer, ob::image_frames, ob::forward, ob::link_a4, ob::cursor, ob::x,
                                  ob::eff_opacity, ob::focus, ob::next, ob::prev, ob::parent, ob::tree_flags,
                                  ob::first_child, ob::last_child, ob::child_count, ob::text_buf, ob::inline_data})
        EXPECT_EQ(field(obj, f), 0u) << std::hex << "offset 0x" << f;
    EXPECT_TRUE(messages.empty()) << "no handler, no creation message";
}

TEST_F(ObjectCreationTest, ZeroColourAddressesLeaveTheColoursCleared) {
    // The template has no colour addresses, so nothing is copied and both colour fields read 0.
    const std::uint32_t obj = ret(game::ui_obj_create_template, {templ(0, 1, 0)});
    EXPECT_EQ(field(obj, ob::colour), 0u);
    EXPECT_EQ(field(obj, ob::box_colour), 0u);
}

TEST_F(ObjectCreationTest, CreationMessagesCarryTheArgumentOnlyWithAHandler) {
    // ui_obj_create_id takes no handler and sends no message. The _handler form sends message 1
    // with its third argument, and the _handler0 form sends it with 0.
    const std::uint32_t bare = ret(game::ui_obj_create_id, {5});
    const std::uint32_t handled = ret(game::ui_obj_create_handler, {6, handler, 99});
    const std::uint32_t handled0 = ret(game::ui_obj_create_handler0, {7, handler});
    const std::uint32_t from_template = ret(game::ui_obj_create_template, {templ(0, 8, 0, handler)});
    // The full form: a template's id and handler give way to non-zero ones.
    const std::uint32_t full = ret(game::ui_obj_create_full, {11, 0, 55, templ(1, 9, 0, handler)});
    // An id of 0 keeps the template's id of 10. With no handler in either place, no message is
    // sent.
    const std::uint32_t full_plain = ret(game::ui_obj_create_full, {0, 0, 66, templ(2, 10, 0)});
    const std::uint32_t new_one = ret(game::ui_obj_new, {});

    EXPECT_EQ(field(bare, ob::id), 5u);
    EXPECT_EQ(field(handled, ob::handler), handler);
    EXPECT_EQ(field(full, ob::id), 11u);
    EXPECT_EQ(field(full, ob::handler), handler);
    EXPECT_EQ(field(full_plain, ob::id), 10u);
    EXPECT_NE(new_one, 0u);
    EXPECT_EQ(messages, (std::vector<Message>{
                            {handled, 1, 99, 0}, {handled0, 1, 0, 0}, {from_template, 1, 0, 0}, {full, 1, 55, 0}}));
    // There are seven creations here. With a first chunk of five records, the sixth and seventh
    // force a second chunk.
    EXPECT_EQ(taken(), 7u) << "every creation counts a record taken";
    EXPECT_EQ(live_blocks.size(), 2u) << "the first chunk of five and a later one of ten";
    // Releasing the pool gives every chunk back.
    call(game::ui_obj_pool_release);
    EXPECT_TRUE(live_blocks.empty());
}

TEST_F(ObjectCreationTest, TemplateListsOpenAndCloseLevelsByStyle) {
    // A closing object is the last member of the level it closes. Written as a flat list:
    // root{ a, b{ c, d{ e }, f }, g, h }: e closes d's level, f closes b's, g would climb past
    // the root and stays on it.
    templ(0, 1, 0, handler);
    templ(1, 2, 0);
    templ(2, 3, ob::style_opens_level);
    templ(3, 4, 0);
    templ(4, 5, ob::style_opens_level);
    templ(5, 6, ob::style_closes_level);
    templ(6, 7, ob::style_closes_level);
    templ(7, 8, ob::style_closes_level);
    templ(8, 9, 0);
    // Count 9 takes all nine templates, and 123 becomes the parameter of the creation message.
    const std::uint32_t root = ret(game::ui_obj_create, {templates, 9, 123});
    ASSERT_NE(root, 0u);
    EXPECT_EQ(field(root, ob::parent), 0u);
    EXPECT_EQ(child_ids(root), (std::vector<std::uint32_t>{2, 3, 8, 9}));
    // b is id 3, the root's second child. Its second child, id 5, holds id 6.
    const std::uint32_t b = children(root)[1];
    EXPECT_EQ(child_ids(b), (std::vector<std::uint32_t>{4, 5, 7}));
    EXPECT_EQ(child_ids(children(b)[1]), (std::vector<std::uint32_t>{6}));
    EXPECT_EQ(messages.front(), (Message{root, 1, 123, 0})) << "the creation argument goes to the first object only";
    EXPECT_EQ(taken(), 9u);
}

TEST_F(ObjectCreationTest, ALevelOpenedByAClosingObjectClosesTwoLevelsAtOnce) {
    // root{ b{ x{ y } }, z }: x both opens and closes, so y's close climbs from x past b.
    templ(0, 1, 0);
    templ(1, 2, ob::style_opens_level);
    templ(2, 3, ob::style_opens_level | ob::style_closes_level);
    templ(3, 4, ob::style_closes_level);
    templ(4, 5, 0);
    const std::uint32_t root = ret(game::ui_obj_create, {templates, 5, 0});
    EXPECT_EQ(child_ids(root), (std::vector<std::uint32_t>{2, 5}));
    const std::uint32_t b = children(root)[0];
    EXPECT_EQ(child_ids(b), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(child_ids(children(b)[0]), (std::vector<std::uint32_t>{4}));
}

TEST_F(ObjectCreationTest, CountOneAndUnclosedLevels) {
    templ(0, 1, 0);
    templ(1, 2, ob::style_opens_level);
    templ(2, 3, 0);
    templ(3, 4, 0);
    // Count 1 makes only the root, even though the next template opens a level.
    const std::uint32_t single = ret(game::ui_obj_create, {templates, 1, 0});
    EXPECT_NE(single, 0u);
    EXPECT_TRUE(children(single).empty());
    // Id 2 opens a level that is never closed, so ids 3 and 4 both stay inside it.
    const std::uint32_t root = ret(game::ui_obj_create, {templates, 4, 0});
    ASSERT_EQ(child_ids(root), (std::vector<std::uint32_t>{2}));
    EXPECT_EQ(child_ids(children(root)[0]), (std::vector<std::uint32_t>{3, 4})) << "an open level keeps what follows";
    // A zero template list, a zero count and a negative count each return 0.
    EXPECT_EQ(ret(game::ui_obj_create, {0, 4, 0}), 0u);
    EXPECT_EQ(ret(game::ui_obj_create, {templates, 0, 0}), 0u);
    EXPECT_EQ(ret(game::ui_obj_create, {templates, -1, 0}), 0u);
}

TEST_F(ObjectCreationTest, SettersWriteTheirFieldsAndIgnoreAZeroObject) {
    const std::uint32_t obj = make(1);
    // Floats are passed as their bit patterns in integer argument words.
    call(game::ui_obj_set_words_28, {obj, std::bit_cast<std::uint32_t>(0.5f), std::bit_cast<std::uint32_t>(0.25f)});
    call(game::ui_obj_set_words_30, {obj, std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(2.0f)});
    // Storing 7.0 first shows that the short form clears the image speed.
    put_f32(obj + ob::image_speed, 7.0f);
    call(game::ui_obj_set_words_54, {obj, 0x1234, std::bit_cast<std::uint32_t>(3.0f)});
    EXPECT_EQ(f32_at(obj + ob::rel_x), 0.5f);
    EXPECT_EQ(f32_at(obj + ob::rel_y), 0.25f);
    EXPECT_EQ(f32_at(obj + ob::rel_w), 1.0f);
    EXPECT_EQ(f32_at(obj + ob::rel_h), 2.0f);
    EXPECT_EQ(u16_at(obj + ob::image), 0x1234);
    EXPECT_EQ(f32_at(obj + ob::image_frame), 3.0f);
    EXPECT_EQ(f32_at(obj + ob::image_speed), 0.0f) << "the short form stops the animation";
    call(game::ui_obj_set_words_54_5c,
         {obj, 0x55, std::bit_cast<std::uint32_t>(4.0f), std::bit_cast<std::uint32_t>(0.5f)});
    EXPECT_EQ(u16_at(obj + ob::image), 0x55);
    EXPECT_EQ(f32_at(obj + ob::image_speed), 0.5f);
    call(game::ui_obj_set_word_38, {obj, 0x80300000});
    EXPECT_EQ(field(obj, ob::text2), 0x80300000u);

    put_u32(obj + ob::style, 0x10);
    // The flags argument is ORed into the style: 0x10 | 0x20000000 gives 0x20000010.
    call(game::ui_obj_set_flags_10, {obj, 0x80224000, 3, 0x20000000});
    EXPECT_EQ(field(obj, ob::routine), 0x80224000u);
    EXPECT_EQ(field(obj, ob::routine_arg), 3u);
    EXPECT_EQ(field(obj, ob::style), 0x20000010u);
    call(game::ui_obj_set_inactive, {obj, 1});
    EXPECT_EQ(field(obj, ob::style), 0x20000010u | ob::style_inactive);
    // Passing 0 clears the inactive bit and sets the focusable bit in its place.
    call(game::ui_obj_set_inactive, {obj, 0});
    EXPECT_EQ(field(obj, ob::style), 0x20000010u | ob::style_focusable);

    // Each setter and ui_obj_init is given a zero object, and the guest word at 0x80000000 is then
    // checked to still be zero.
    for (MipsFunction f :
         {game::ui_obj_set_words_28, game::ui_obj_set_words_30, game::ui_obj_set_words_54, game::ui_obj_set_words_54_5c,
          game::ui_obj_set_word_38, game::ui_obj_set_flags_10, game::ui_obj_set_inactive, game::ui_obj_init})
        call(f, {0, 1, 2, 3});
    EXPECT_EQ(u32_at(0x80000000), 0u);
    // ui_handler_none answers 0 to a message.
    EXPECT_EQ(ret(game::ui_handler_none, {obj, 5, 0, 0}), 0u);
}

using ObjectCreationDeathTest = ObjectCreationTest;

TEST_F(ObjectCreationDeathTest, APoolThatCannotGrowStopsWithTheHeapExhaustedMessage) {
    // heap_full makes any growth of the pool fail, so only the five records of the first chunk can
    // be made.
    heap_full = true;
    std::vector<std::uint32_t> made;
    for (int i = 0; i < 5; ++i) made.push_back(make(static_cast<std::uint32_t>(i + 1)));
    EXPECT_EQ(made.size(), 5u) << "the first chunk of five was taken at set-up";
    // The sixth creation needs a new chunk. The process exits with code 1, and the message names
    // ui_obj_create_handler.
    EXPECT_EXIT(make(6), testing::ExitedWithCode(1), "ui_obj_create_handler: the game heap is exhausted");
}

}  // namespace
}  // namespace object_creation_test
