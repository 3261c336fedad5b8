// The contestant labels of a player panel: the lines composed into their templates for each
// control kind and handicap, the handicap's table text, the port label and the roster name.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frontend/frontend_records.hpp"
#include "game/functions.hpp"
#include "screens/setup_slot_records.hpp"
#include "screens/tests/setup_screen_fixture.hpp"
#include "vexo/native_args.hpp"

namespace setup_labels_test {
namespace {

using setup_screen_fixture::Contestant;
namespace ob = game::uiobj;
namespace rec = game::player_slot;

// Label objects are created under panel 2, refreshed with message 6, and their output is read
// through the text pointer or the text2 word. The fixture writes the line templates, the "%d"
// format and the level words into memory. It fills a 19-word handicap table with 0x1000 + i and a
// 4-word port table with 0x2000 + p, so each result names its table slot. The two record lookups
// are faked as 32-byte strides from sides and rosters, and side record 4 holds bytes 40, 41 and
// 42.
constexpr std::uint32_t port_label = 0x00429018;
constexpr std::uint32_t name_label = 0x00429164;
constexpr std::uint32_t handicap_text_label = 0x004292E4;
constexpr std::uint32_t control_label = 0x004293F4;
constexpr std::uint32_t handicap_label = 0x00426174;
constexpr std::uint32_t sides = 0x80331000;
constexpr std::uint32_t rosters = 0x80332000;

class SetupLabelsTest : public setup_screen_fixture::SetupScreenTest {
protected:
    void SetUp() override {
        SetupScreenTest::SetUp();
        // Judging by the expected lines, each tab run in a template is replaced by the text of one
        // field.
        put_text(0x004125D0, "L:\t\t\t\t\t\t N:\t\t\t\t M:\t\t\t\t");
        put_text(0x004125AC, "C:\t\t\t\t\t\t\t\t.");
        put_text(0x800F6018, "%d");
        put_text(0x800F6014, "YOU");  // four bytes before the format
        put_text(0x800F4198, "CPU");
        put_text(0x800F41A8, "LOW");
        put_text(0x800F41B4, "MID");
        put_text(0x800F41BC, "HIGH");
        // Handicap table slots 0 to 18 for the values -90 to 90 in tens.
        for (std::uint32_t i = 0; i < 19; ++i) put_u32(0x800F4330 + 4 * i, 0x1000 + i);
        for (std::uint32_t p = 0; p < 4; ++p) put_u32(0x800F5E10 + 4 * p, 0x2000 + p);
        put_u32(0x800F5E0C, 0xBAD);  // the word before the port table
        fake(game::find_record8, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(sides + 32 * vexo::arg_u32(c, 0)));
        });
        fake(game::find_record28, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(rosters + 32 * vexo::arg_u32(c, 0)));
        });
        put_u8(sides + 32 * 4, 40);
        put_u8(sides + 32 * 4 + 1, 41);
        put_u8(sides + 32 * 4 + 2, 42);
        root = panel(2, {});
    }

    void put_text(std::uint32_t addr, const std::string& s) {
        // The loop runs one step past the end so that the string's terminating zero is written
        // too.
        for (std::uint32_t i = 0; i <= s.size(); ++i)
            put_u8(addr + i, i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
    std::string text_at(std::uint32_t addr) {
        std::string s;
        // A null address or a zero byte ends the text, so a label with no text reads as "".
        for (; addr != 0 && u8_at(addr) != 0; ++addr) s += static_cast<char>(u8_at(addr));
        return s;
    }
    std::uint32_t label(std::uint32_t handler) {
        const std::uint32_t l = ret(game::ui_obj_create_handler, {0, handler, 0});
        attach(root, l);
        return l;
    }
    std::uint32_t refresh(std::uint32_t l) {
        call_at(u32_at(l + ob::handler), {l, 6, 0, 0});
        return v0();
    }
    std::string line(std::uint32_t l) { return text_at(u32_at(l + ob::text)); }
    void set_handicap(std::int32_t h) { put_u8(rec::record(2) + rec::percent_adjust, static_cast<std::uint8_t>(h)); }

    std::uint32_t root = 0;
};

TEST_F(SetupLabelsTest, TheHandicapLineNamesTheComputersLevelAndTheNumberTwice) {
    // The level comes from the handicap over ten, cut toward zero: -20 gives LOW, -19 and -10 give
    // MID, -9 and 0 give HIGH. A human contestant gets YOU in place of a level.
    const struct {
        bool computer;
        std::int32_t h;
        const char* shown;
    } cases[] = {
        {true, -10, "L:MID N:-10 M:-10"}, {true, -20, "L:LOW N:-20 M:-20"}, {true, 0, "L:HIGH N:0 M:0"},
        {true, -9, "L:HIGH N:-9 M:-9"},   {true, -19, "L:MID N:-19 M:-19"}, {false, -20, "L:YOU N:-20 M:-20"},
    };
    const std::uint32_t l = label(handicap_label);
    for (const auto& c : cases) {
        contestant(2, {.active = true, .computer = c.computer, .controlled = !c.computer});
        set_handicap(c.h);
        // The composing refresh returns 0.
        EXPECT_EQ(refresh(l), 0u);
        EXPECT_EQ(line(l), c.shown) << c.h;
    }
}

TEST_F(SetupLabelsTest, TheControlLineNamesTheControlKind) {
    const std::uint32_t l = label(control_label);
    contestant(2, {.active = true, .computer = true});
    refresh(l);
    EXPECT_EQ(line(l), "C:CPU.");
    contestant(2, {.active = true, .controlled = true, .port = 1});
    refresh(l);
    EXPECT_EQ(line(l), "C:YOU.");
}

TEST_F(SetupLabelsTest, TheHandicapTextComesFromTheTableByTens) {
    const std::uint32_t l = label(handicap_text_label);
    // Slot is h/10 cut toward zero, plus nine: -90 gives 0x1000, 90 gives 0x1012, -15 gives
    // 0x1008, and both 5 and 0 give 0x1009.
    const struct {
        std::int32_t h;
        std::uint32_t text;
    } cases[] = {{-90, 0x1000}, {90, 0x1012}, {5, 0x1009}, {-15, 0x1008}, {0, 0x1009}};
    for (const auto& c : cases) {
        set_handicap(c.h);
        refresh(l);
        EXPECT_EQ(u32_at(l + ob::text2), c.text) << c.h;
    }
}

TEST_F(SetupLabelsTest, ThePortLabelShowsTheRecordsPortInTheSideColour) {
    const std::uint32_t l = label(port_label);
    // A controlled, unready contestant on port 2 shows port table word 0x2002. A ready one, or one
    // with port -1, shows nothing. A computer contestant shows a fixed word. In every one of these
    // cases the third colour byte is set to 42, the third byte of side 4.
    const struct {
        Contestant record;
        bool ready;
        std::uint32_t text;
    } cases[] = {
        {{.active = true, .controlled = true, .port = 2}, false, 0x2002},
        {{.active = true, .controlled = true, .port = 2}, true, 0},
        {{.active = true, .computer = true}, false, 0x800F35B4},
        {{.active = true, .controlled = true, .port = -1}, false, 0},
    };
    for (const auto& c : cases) {
        contestant(2, c.record);
        put_u8(rec::record(2) + rec::second_group, 4);
        bind(2, c.record.port, c.ready);
        // text2 is seeded with 0x77 so that a result of 0 proves the handler cleared it.
        put_u32(l + ob::text2, 0x77);
        refresh(l);
        EXPECT_EQ(u32_at(l + ob::text2), c.text) << int{c.record.port} << (c.ready ? " ready" : "");
        EXPECT_EQ(u8_at(l + ob::colour + 2), 42u);
    }
    // A free record: no text, and the colour stays as it was.
    contestant(2, {});
    // The colour byte is seeded with 9 to show that a free record leaves it untouched.
    put_u8(l + ob::colour + 2, 9);
    refresh(l);
    EXPECT_EQ(u32_at(l + ob::text2), 0u);
    EXPECT_EQ(u8_at(l + ob::colour + 2), 9u);
}

TEST_F(SetupLabelsTest, TheNameLabelShowsTheRosterNameOrTheFreeText) {
    const std::uint32_t l = label(name_label);
    contestant(2, {.active = true, .computer = true});
    put_u8(rec::record(2) + rec::marker, 6);
    // The name label shows the word at offset 8 of the roster record chosen by the marker byte.
    put_u32(rosters + 32 * 6 + 8, 0x3006);
    refresh(l);
    EXPECT_EQ(u32_at(l + ob::text2), 0x3006u);
    contestant(2, {});
    refresh(l);
    EXPECT_EQ(u32_at(l + ob::text2), 0x800F35A0u);
}

TEST_F(SetupLabelsTest, ALabelOutsideAnyPanelIsLeftAlone) {
    // Labels that are never attached to a panel keep text2 unchanged on refresh.
    for (const std::uint32_t handler : {port_label, name_label, handicap_text_label}) {
        const std::uint32_t l = ret(game::ui_obj_create_handler, {0, handler, 0});
        put_u32(l + ob::text2, 0x55);
        refresh(l);
        EXPECT_EQ(u32_at(l + ob::text2), 0x55u) << std::hex << handler;
    }
}

}  // namespace
}  // namespace setup_labels_test
