// Scene names from the level: always terminated within the buffer, the '#' prefix dropped
// unless kept, the default name for a scene outside the table.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

// Fixed places in emulated RAM for the world record, the scene offset table, the fake handles, the
// name text and the output buffer.
constexpr std::uint32_t names_world = 0x8013DC70;
constexpr std::uint32_t scene_offsets = 0x80300000;
constexpr std::uint32_t directory_handle = 0x80310000;
constexpr std::uint32_t entry_handle = 0x80320000;
constexpr std::uint32_t entry_data = 0x80320010;
constexpr std::uint32_t name_source = 0x80330000;
constexpr std::uint32_t name_buffer = 0x80340000;

class SceneNameTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(names_world + 0x50, scene_offsets);
        put_u32(names_world + 0x1C, 0x00B00000);
        // The table's first word, 3, bounds the scene number, so scenes 0 to 2 are read, and -1
        // and 3 get the default.
        put_u32(scene_offsets, 3);
        // Scene 0 counts as the current scene here, so its directory is not freed.
        put_u32(names_world + 0x1CE38, 0);
        // The default text a rejected scene leaves in the buffer.
        put_text(0x800FAF78, "?");
        // The entry handle leads to entry_data, whose first word points at the name text and whose
        // second word, set by set_name, holds its length.
        put_u32(entry_handle, entry_data);
        put_u32(entry_data, name_source);
        fake(game::res_load_counted, [](std::uint8_t* ram, MipsContext* c) {
            vexo::store_u32(ram, vexo::arg_u32(c, 0), 0x80350000);
            vexo::return_s32(c, static_cast<std::int32_t>(directory_handle));
        });
        fake(game::res_load_table_entry, [this](std::uint8_t*, MipsContext* c) {
            // Returns 0 instead of a handle once entry_loads is false, so a failed entry load can
            // be tested.
            vexo::return_s32(c, entry_loads ? static_cast<std::int32_t>(entry_handle) : 0);
        });
        // Keeps each freed handle in call order.
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
    }

    void put_text(std::uint32_t at, const std::string& text) {
        // Writes the text and one terminating zero byte.
        for (std::uint32_t i = 0; i <= text.size(); ++i) put_u8(at + i, i < text.size() ? text[i] : 0);
    }

    std::string text_at(std::uint32_t at) const {
        std::string s;
        // Reads until a zero byte, with no bound.
        for (std::uint8_t c; (c = u8_at(at + static_cast<std::uint32_t>(s.size()))) != 0;) s += static_cast<char>(c);
        return s;
    }

    void set_name(const std::string& name) {
        put_text(name_source, name);
        put_u32(entry_data + 4, static_cast<std::uint32_t>(name.size()));
    }

    bool entry_loads = true;
    std::vector<std::uint32_t> freed;
};

TEST_F(SceneNameTest, NameIsCutToLeaveItsTerminatingZero) {
    struct Case {
        std::string name;
        std::uint32_t capacity;
        int keep;
        std::string result;
    };
    // Capacity 8 holds at most 7 characters and the zero, so both "12345678" and "1234567890" come
    // out as "1234567". With keep 0 everything up to and including '#' is dropped; a name without
    // '#' is copied unchanged.
    const Case cases[] = {
        {"Harbour", 49, 1, "Harbour"},
        {"12345678", 8, 1, "1234567"},  // as long as the buffer: one byte short, terminated
        {"1234567890", 8, 1, "1234567"},
        {"A#Harbour", 49, 0, "Harbour"},
        {"A#Harbour", 49, 1, "A#Harbour"},
        {"Harbour", 49, 0, "Harbour"},
    };
    for (const Case& c : cases) {
        set_name(c.name);
        // The buffer is filled with 'x' first, so any byte written past capacity would show at
        // name_buffer + capacity.
        put_text(name_buffer, std::string(60, 'x'));
        call(game::scene_name_get, {names_world, 1, name_buffer, c.capacity, c.keep});
        EXPECT_EQ(text_at(name_buffer), c.result) << c.name << " in " << c.capacity;
        EXPECT_EQ(u8_at(name_buffer + c.capacity), 'x') << "nothing written past the buffer";
    }
}

TEST_F(SceneNameTest, DirectoryOfTheCurrentSceneStaysLoaded) {
    set_name("Harbour");
    call(game::scene_name_get, {names_world, 1, name_buffer, 49, 1});
    // For scene 1 the entry is freed, then the directory; for the current scene 0 only the entry
    // is freed.
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{entry_handle, directory_handle}));
    freed.clear();
    call(game::scene_name_get, {names_world, 0, name_buffer, 49, 1});
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{entry_handle}));
}

TEST_F(SceneNameTest, SceneOutsideTheTableOrWithoutItsEntryKeepsTheDefault) {
    set_name("Harbour");
    // Both numbers fall outside 0 to 2 and leave `freed` empty.
    for (std::int64_t n : {-1, 3}) {
        call(game::scene_name_get, {names_world, n, name_buffer, 49, 1});
        EXPECT_EQ(text_at(name_buffer), "?") << n;
    }
    EXPECT_TRUE(freed.empty());
    entry_loads = false;
    // When the entry load fails the default stays, yet scene 2's directory is still freed.
    call(game::scene_name_get, {names_world, 2, name_buffer, 49, 1});
    EXPECT_EQ(text_at(name_buffer), "?");
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{directory_handle}));
}

}  // namespace
