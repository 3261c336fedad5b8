// A new brain's start values and the hit points and bytes it takes from its type.

#include <bit>
#include <initializer_list>

#include "../brain_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace br = game::brain;
namespace ob = game::object;
namespace tr = game::type_record;

// brain_stats_init reads this word as the difficulty setting. The cases use 0 for easy, 1 for as
// set, 2 for hard and 3 for harder, and any other value leaves the value unchanged.
constexpr std::uint32_t setting_word = 0x801659CC;
constexpr std::uint32_t default_hit_points = 0x800FCDD8;
constexpr std::uint32_t default_byte_cc = 0x800FCDDC;
constexpr std::uint32_t unsigned_bias_kind4 = 0x800FCDE0;
constexpr std::uint32_t unsigned_bias_kind1 = 0x800FCDE8;
constexpr std::uint32_t easy_scale = 0x800FCDF0;
constexpr std::uint32_t easy_floor = 0x800FCDF8;
constexpr std::uint32_t easy_minimum = 0x800FCE00;
constexpr std::uint32_t hard_scale = 0x800FCE08;
constexpr std::uint32_t harder_scale = 0x800FCE10;
constexpr std::uint32_t hard_byte_cc = 0x800FCE18;
constexpr std::uint32_t unit_speed = 0x800FCE1C;
constexpr std::uint32_t value_d0 = 0x800FCE20;
constexpr std::uint32_t floor_triangle = 0x80430000;
constexpr std::uint32_t marker = 0x80434000;
constexpr std::uint32_t init_routine = 0x00400300;
constexpr std::uint32_t init_record = 0x80435000;

class BrainInitTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        put_f32(default_hit_points, 5.0f);
        put_f32(default_byte_cc, 3.0f);
        // Both bias doubles hold 2^32.
        put_f64(unsigned_bias_kind4, 4294967296.0);
        put_f64(unsigned_bias_kind1, 4294967296.0);
        put_f64(easy_scale, 0.5);
        put_f64(easy_floor, 10.0);
        put_f32(easy_minimum, 10.0f);
        put_f64(hard_scale, 1.5);
        put_f64(harder_scale, 2.0);
        put_f32(hard_byte_cc, 6.0f);
        put_f32(unit_speed, 1.0f);
        put_f32(value_d0, 2.5f);
        put_u32(setting_word, 1);
    }
    struct Stats {
        std::int32_t hit_points;
        std::uint8_t byte_10;
        std::uint8_t byte_cc;
    };
    Stats stats(std::uint32_t obj, std::uint32_t type) {
        const std::uint32_t b = obj + ob::brain;
        // Stats are initialised for the brain at obj + ob::brain, and every call also checks that
        // the initial hit points match the current ones.
        call(game::brain_stats_init, {b, type, 0, 0, 0, obj});
        EXPECT_EQ(u32_at(b + br::hit_points), u32_at(b + br::initial_hit_points));
        return {static_cast<std::int32_t>(u32_at(b + br::hit_points)), u8_at(b + br::type_byte_10),
                u8_at(b + br::type_byte_cc)};
    }
};

TEST_F(BrainInitTest, HitPointsByKindAndSetting) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint32_t word;
        std::int32_t setting;
        std::int32_t hit_points;
        std::uint8_t byte_10;
        std::uint8_t byte_cc;
    };
    // Tracing kind 1 with 40 hit points: easy gives 40 × 0.5 = 20, and 12 × 0.5 = 6 is raised to
    // the floor of 10. Hard gives 60 and harder gives 80, each shifted left by 8. Easy also clears
    // byte_cc, and hard or harder sets it to 6.
    const Case cases[] = {
        {"kind 1 as set", 1, 40, 1, 40 << 8, 9, 7},
        {"kind 1 easy", 1, 40, 0, 20 << 8, 9, 0},
        {"kind 1 easy below the floor", 1, 12, 0, 10 << 8, 9, 0},
        {"kind 1 hard", 1, 40, 2, 60 << 8, 9, 6},
        {"kind 1 harder", 1, 40, 3, 80 << 8, 9, 6},
        {"kind 1 unknown setting", 1, 40, 7, 40 << 8, 9, 7},
        // 2147483904 doubled leaves the s32 range: truncation gives 0x80000000, shifted out.
        {"kind 4 past the integer range", 4, 0x80000100, 3, 0, 5, 6},
        {"kind 7 signed halfword", 7, 0xFFF60000, 2, -10 << 8, 5, 3},
        {"other kind keeps the defaults", 9, 40, 2, 5 << 8, 5, 3},
    };
    // Kind 1 takes byte_10 from brain_byte_45 and byte_cc from brain_byte_44. Kind 4 takes byte_cc
    // from the hard setting but keeps the default byte_10. Kind 7 reads the upper halfword 0xFFF6
    // as -10 and applies no scaling.
    const std::uint32_t obj = actor(0, 1);
    for (const Case& c : cases) {
        put_u32(setting_word, static_cast<std::uint32_t>(c.setting));
        put_u32(type_of(obj) + tr::kind, static_cast<std::uint32_t>(c.kind));
        put_u32(type_of(obj) + tr::hit_points, c.word);
        put_u8(type_of(obj) + tr::brain_byte_44, 7);
        put_u8(type_of(obj) + tr::brain_byte_45, 9);
        const Stats s = stats(obj, type_of(obj));
        EXPECT_EQ(s.hit_points, c.hit_points) << c.name;
        EXPECT_EQ(s.byte_10, c.byte_10) << c.name;
        EXPECT_EQ(s.byte_cc, c.byte_cc) << c.name;
    }
}

TEST_F(BrainInitTest, KindFourReadsItsTopBitAsUnsigned) {
    put_f64(hard_scale, 0.0001);
    put_u32(setting_word, 2);
    const std::uint32_t obj = actor(0, 4);
    // 0x80000100 read as unsigned is 2147483904, and at a hard scale of 0.0001 it truncates to
    // 214748 before the shift.
    put_u32(type_of(obj) + tr::hit_points, 0x80000100);
    EXPECT_EQ(stats(obj, type_of(obj)).hit_points, 214748 << 8);
}

TEST_F(BrainInitTest, NoTypeRecordKeepsTheDefaultsAndClearsTheObjectBytes) {
    const std::uint32_t obj = actor(0, 1);
    for (std::uint32_t at : {ob::type_byte_12, ob::type_byte_14, ob::type_byte_16}) put_u8(obj + at, 0x77);
    // With a null type, hit points come from the 5.0 default shifted left by 8, and byte_cc comes
    // from the 3.0 default.
    const Stats s = stats(obj, 0);
    EXPECT_EQ(s.hit_points, 5 << 8);
    EXPECT_EQ(s.byte_10, 5u);
    EXPECT_EQ(s.byte_cc, 3u);
    for (std::uint32_t at : {ob::type_byte_12, ob::type_byte_14, ob::type_byte_16}) EXPECT_EQ(u8_at(obj + at), 0u);
}

TEST_F(BrainInitTest, InitFillsTheBrainFromTheObjectAndItsType) {
    const std::uint32_t obj = actor(0, 1);
    const std::uint32_t b = obj + ob::brain;
    const std::uint32_t type = type_of(obj);
    // The brain is filled with 0xAB first, so each field checked below must have been written by
    // brain_init.
    for (std::uint32_t i = 0; i < br::size; i += 4) put_u32(b + i, 0xABABABAB);
    put_u32(b + br::linked_object, 0x80449999);
    put_u32(type + tr::hit_points, 40);
    // flag_floor_query makes init ask the floor triangle for a height at x 1 and z 3. The fake
    // answers 7.0, which becomes the y of the home point.
    put_u32(type + tr::flags, tr::flag_floor_query);
    put_u8(type + tr::model_near, 0x21);
    for (std::uint8_t i = 0; i < 5; ++i) put_u8(type + tr::image_choices + i, static_cast<std::uint8_t>(i + 1));
    put_f32(obj + ob::position, 1.0f);
    put_f32(obj + ob::position + 4, 2.0f);
    put_f32(obj + ob::position + 8, 3.0f);
    put_f32(obj + ob::heading, 0.5f);
    put_u32(obj + ob::floor_ref, floor_triangle);
    put_u32(obj + ob::flags, ob::flag_count_entries);
    put_u16(obj + ob::type_id, br::marker_type_id);
    fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), floor_triangle);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 1.0f);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 3.0f);
        vexo::set_fpr_f32(c, 0, 7.0f);
    });
    // The nearest-node lookup receives the home point after its y is set, and its result 12 is
    // stored as home_node.
    fake(game::path_nearest_node, [b](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8015ABD0u);
        EXPECT_EQ(vexo::arg_u32(c, 1), b + br::home_point);
        EXPECT_EQ(vexo::load_f32(r, b + br::home_point + 4), 7.0f);
        vexo::return_s32(c, 12);
    });
    fake(game::fx_element_start, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), br::marker_source);
        vexo::return_s32(c, static_cast<std::int32_t>(marker));
    });
    int inits = 0;
    // The init routine's code address is the first word of the init record. It is called with the
    // brain as its second argument.
    put_u32(init_record, init_routine);
    fake_at(init_routine, [&](std::uint8_t* r, MipsContext* c) {
        ++inits;
        EXPECT_EQ(vexo::arg_u32(c, 1), b);
        EXPECT_EQ(vexo::load_u16(r, b + br::home_node), 12u) << "the init routine runs last but one";
    });
    call(game::brain_init, {obj, b, init_record});

    EXPECT_EQ(inits, 1);
    EXPECT_EQ(u32_at(b + br::flags), br::flag_initial);
    // linked_object keeps its old value, so init leaves this field alone.
    EXPECT_EQ(u32_at(b + br::linked_object), 0x80449999u);
    EXPECT_EQ(u32_at(b + br::hit_points), 40u << 8);
    EXPECT_EQ(u8_at(obj + ob::type_byte_12), 0x21u);
    EXPECT_EQ(u32_at(b + br::word_0c), 0xFFFFFFFFu);
    EXPECT_EQ(u8_at(b + br::current_id), 0xFFu);
    EXPECT_EQ(u8_at(b + br::animated_id), 0xFFu);
    EXPECT_EQ(u32_at(b + br::current_entry), 0u);
    EXPECT_EQ(u32_at(b + br::behaviour_table), 0u);
    EXPECT_EQ(u32_at(b + br::run_routine), 0x00238B60u);
    EXPECT_EQ(u32_at(b + br::draw_routine), 0x00238EF0u);
    for (std::uint32_t at : {br::previous_position, br::frame_start_position, br::creation_position}) {
        EXPECT_EQ(f32_at(b + at), 1.0f);
        EXPECT_EQ(f32_at(b + at + 4), 2.0f);
        EXPECT_EQ(f32_at(b + at + 8), 3.0f);
    }
    EXPECT_EQ(f32_at(b + br::home_point + 4), 7.0f);
    // The goal height is taken from the object's position y, which is 2.0.
    EXPECT_EQ(f32_at(b + br::goal_height), 2.0f);
    for (std::uint32_t at : {br::previous_heading, br::goal_heading, br::creation_heading})
        EXPECT_EQ(f32_at(b + at), 0.5f);
    EXPECT_EQ(u32_at(b + br::creation_cell), floor_triangle);
    EXPECT_EQ(u32_at(b + br::home_cell), floor_triangle);
    EXPECT_EQ(u32_at(b + br::target), 0u);
    EXPECT_EQ(u8_at(b + br::world_ref), 0u);
    EXPECT_EQ(u8_at(b + br::world_ref + 1), 0xFFu);
    EXPECT_EQ(u16_at(b + br::world_ref + 2), 0xFFFFu);
    for (std::uint32_t at : {br::anim_id, br::part_bits, br::current_node, br::node_112, br::goal_node, br::next_node})
        EXPECT_EQ(u16_at(b + at), 0xFFFFu) << at;
    EXPECT_EQ(u8_at(b + br::anim_index), 0xFFu);
    EXPECT_EQ(u8_at(b + br::byte_13), 20u);
    EXPECT_EQ(u32_at(b + br::bytes_14), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(b + br::anim_speed), 1.0f);
    EXPECT_EQ(f32_at(b + br::anim_speed_factor), 1.0f);
    EXPECT_EQ(f32_at(b + br::float_18), 1.0f);
    EXPECT_EQ(f32_at(b + br::float_d0), 2.5f);
    EXPECT_EQ(u16_at(b + br::home_node), 12u);
    EXPECT_EQ(u32_at(b + br::sound_slot), 0u);
    EXPECT_EQ(u32_at(b + br::marker_element), marker);
    EXPECT_EQ(u8_at(b + br::finished_count), 1u);
    EXPECT_EQ(u32_at(b + br::word_13c), 0u);
    // The five image choices of the type, 1 to 5, are copied to the bytes at type_bytes_134.
    for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(u8_at(b + br::type_bytes_134 + i), i + 1);
}

TEST_F(BrainInitTest, OtherKindsGetNoPerTypeBytesNoFloorQueryAndNoMarker) {
    const std::uint32_t obj = actor(0, 4);
    const std::uint32_t b = obj + ob::brain;
    put_u8(type_of(obj) + tr::image_choices, 9);
    put_u32(obj + ob::floor_ref, floor_triangle);
    put_u32(b + br::marker_element, 0x80001234);
    // The type flags are left clear here, and the floor-query fake fails the test if it is ever
    // called.
    fake(game::coll_tri_point_query, [](std::uint8_t*, MipsContext*) { ADD_FAILURE() << "floor queried"; });
    fake(game::path_nearest_node, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, -1); });
    call(game::brain_init, {obj, b, 0});
    EXPECT_EQ(u8_at(b + br::type_bytes_134), 0u);
    EXPECT_EQ(u32_at(b + br::marker_element), 0u);
    EXPECT_EQ(u8_at(b + br::finished_count), 0u);
    // The nearest-node lookup returns -1, so home_node reads 0xFFFF.
    EXPECT_EQ(u16_at(b + br::home_node), 0xFFFFu);
}

}  // namespace
}  // namespace object_test
