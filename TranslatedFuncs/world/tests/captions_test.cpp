// Caption lines of the current camera sequence.

#include <bit>
#include <string>
#include <vector>

#include "../sequence_records.hpp"
#include "call_log.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace cap = game::sequence;
using call_log::Args;

// Address of the caption record; SetUp stores it at cap::current_record, so caption_add,
// caption_clear and caption_draw in these tests all act on this block.
constexpr std::uint32_t caption_rec = 0x80600000;
constexpr std::uint32_t text_at = 0x80610000;

class CaptionTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_u32(cap::current_record, caption_rec);
    }
    void add(const std::string& text) {
        // Copies the text with its terminating zero byte (size() + 1), so caption_add sees a
        // complete C string at text_at.
        put_bytes(text_at, {reinterpret_cast<const std::uint8_t*>(text.c_str()), text.size() + 1});
        call(game::caption_add, {text_at});
    }
    std::string line(std::uint32_t i) const {
        std::string s;
        // Each line takes 40 bytes starting at cap::captions, and reading stops at the first zero
        // byte. A 39-character line therefore ends with its zero at byte 39 of its slot.
        for (std::uint32_t at = caption_rec + cap::captions + 40 * i; u8_at(at) != 0; ++at) s += static_cast<char>(u8_at(at));
        return s;
    }
    std::uint32_t count() const { return u32_at(caption_rec + cap::caption_count); }
};

TEST_F(CaptionTest, LinesAreAddedUntilFiveAndCutTo39Characters) {
    add("first");
    add(std::string(45, 'L'));
    EXPECT_EQ(line(0), "first");
    EXPECT_EQ(line(1), std::string(39, 'L'));
    EXPECT_EQ(u8_at(caption_rec + cap::captions + 80), 0u);  // the next line is untouched
    add("3");
    add("4");
    add("5");
    add("6");
    EXPECT_EQ(count(), 5u);
    EXPECT_EQ(line(4), "5");

    call(game::caption_clear);
    EXPECT_EQ(count(), 0u);
    add("again");
    EXPECT_EQ(line(0), "again");
    EXPECT_EQ(count(), 1u);
}

class CaptionDrawTest : public CaptionTest {
protected:
    void SetUp() override {
        CaptionTest::SetUp();
        // Each texture load records its first register, and each string draw records four
        // registers and four stack words.
        fake(game::gfx2d_load_texture, call_log::recorder(textures, 1));
        // Records the f12/f14 pair of every call, in call order.
        fake(game::gfx2d_set_pair_b8, [this](std::uint8_t*, MipsContext* c) {
            scales.emplace_back(vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14));
        });
        fake(game::gfx2d_draw_string, call_log::recorder(strings, 4, 4));
        // The expected positions and scales in the draw tests below come from these screen sizes
        // and float constants.
        put_u32(cap::screen_width, 641);
        put_u32(cap::screen_height, 240);
        put_f32(0x801149E8, 2.0f);
        put_f32(0x801149EC, 1.0f);
        put_f32(0x800F8D94, 0.5f);
        put_f32(0x800F8D98, 0.75f);
        put_f32(0x800F8D9C, 1.0f);
        put_f32(0x800F8DA0, 0.8f);
    }
    std::vector<Args> textures, strings;
    std::vector<std::pair<float, float>> scales;
};

// With a count of 0, caption_draw makes none of the three faked calls.
TEST_F(CaptionDrawTest, NoLineAppendsNothing) {
    call(game::caption_draw);
    EXPECT_TRUE(textures.empty());
    EXPECT_TRUE(scales.empty());
    EXPECT_TRUE(strings.empty());
}

TEST_F(CaptionDrawTest, LinesStandTwelveApartAtScaleOne) {
    add("a");
    add("b");
    add("c");
    call(game::caption_draw);
    // k is the bit pattern of 0.8f, the value put at 0x800F8DA0. It shows up as both of the last
    // two stack words of every string call and in the word checked after the draw.
    const std::uint32_t k = std::bit_cast<std::uint32_t>(0.8f);
    const std::uint32_t lines = caption_rec + cap::captions;
    EXPECT_EQ(textures, (std::vector<Args>{{2}}));
    // Each line's address steps by 40, and its y rises by 12 from 150.
    EXPECT_EQ(strings, (std::vector<Args>{{lines, 320, 150, 255, 1, 1, k, k},
                                          {lines + 40, 320, 162, 255, 1, 1, k, k},
                                          {lines + 80, 320, 174, 255, 1, 1, k, k}}));
    EXPECT_EQ(u32_at(0x8015B160), k);
}

TEST_F(CaptionDrawTest, ScaleFollowsTheScreenHeight) {
    add("a");
    add("b");
    put_f32(0x801149EC, 1.1f);
    // Each draw appends two string calls, so strings[1] is line "b" of the draw at height 222.
    for (std::int32_t height : {222, 223}) {
        put_u32(cap::screen_height, static_cast<std::uint32_t>(height));
        call(game::caption_draw);
    }
    EXPECT_EQ(scales, (std::vector<std::pair<float, float>>{{1.0f, 1.1f}, {1.5f, 1.1f}}));
    EXPECT_EQ(strings[1][2], 163u);  // 12 x 1.1 + 150 = 163.2, truncated
}

}  // namespace
}  // namespace object_test
