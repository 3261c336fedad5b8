/*
 * Checks the exports that mods call to read config options, report versions, paths and dependency
 * status, and switch save files. Each one is called through the overlay registry the way MIPS code
 * would call it: arguments go in ctx.gpr a0 to a2, strings are written into rdram, and results
 * come back in v0 or fpr[0]. Before each test the fixture loads two real mod packages from a
 * scratch data folder. The vexo::save functions below only record calls or raise failures, so
 * fake::save_path and fake::save_switches are the only state the save exports read and write.
 * String results are heap blocks that a test frees with vexo_free_config_string, and booked_for
 * measures what the heap charges for a request so that block sizes can be compared.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mod_packages.hpp"
#include "scratch_folder.hpp"
#include "testkit/rdram_test.hpp"
#include "vexo/config/value.hpp"
#include "vexo/config_exports.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/heap.hpp"
#include "vexo/memory.hpp"
#include "vexo/mod_management.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mod_strings.hpp"
#include "vexo/overlays.hpp"
#include "vexo/save.hpp"
#include "vexo/version.hpp"

namespace fs = std::filesystem;
using vexo::config::Value;

// Stand-in for the save file; the mods are real packages in the data folder.
namespace fake {
// Returned by get_save_file_path; tests set it to a relative, long or empty path to steer
// vexo_get_save_file_path.
fs::path save_path;
// Holds each (sub folder, save name) pair passed to change_save_file, in call order. Nothing in
// this file clears it, and only ASaveNameIsAcceptedOnlyAsOnePlainComponent adds to it, so that
// test's counts start from zero.
std::vector<std::pair<std::string, std::string>> save_switches;
}  // namespace fake

namespace vexo::save {
// Records the request and reports success, so the test sees exactly which sub folder and name the
// export passed on after its own checks.
bool change_save_file(const std::string& sub_folder, const std::string& save_name) {
    fake::save_switches.emplace_back(sub_folder, save_name);
    return true;
}
std::filesystem::path get_save_file_path() { return fake::save_path; }
// The UI's launcher in this program reaches the game start, which sets saving up, and the
// runtime's other objects reach the rest of the module: standing in for all of it keeps the whole
// save module out of this test, which starts no game.
void init_saving(std::uint8_t*) { ADD_FAILURE() << "no game starts in these tests"; }
void write_save_data(std::uint8_t*, std::int64_t, std::uint32_t, std::uint32_t) { ADD_FAILURE() << "no game runs"; }
void read_save_data(std::uint8_t*, std::int64_t, std::uint32_t, std::uint32_t) { ADD_FAILURE() << "no game runs"; }
void load_save_file() { ADD_FAILURE() << "no game starts in these tests"; }
bool write_save_file() {
    ADD_FAILURE() << "no game runs";
    return false;
}
// Does nothing, unlike its neighbours, so calling it raises no test failure.
void join_saving_thread() {}
}  // namespace vexo::save

namespace {

// Where call_with_text writes its NUL-terminated argument before passing the address in a0.
constexpr std::uint32_t text_address = 0x80200000;
// Heap base given both to the mod loader and to init_heap. Tests that need string results call
// init_heap first; without it the string exports return 0.
constexpr std::uint32_t heap_start = 0x81000000;

// The mods: "base_lib" 1.0.0, then "my_mod" 1.2.3-beta with one option of each kind,
// asking for base_lib 2.0.0 as an optional dependency (a required one would stop the load);
// both are loaded for the game.
class ConfigExports : public testkit::RdramTest {
protected:
    // Order matters here. rdram must exist before anything writes to it. Registrations are reset
    // and then made again, so each export name is registered once per test. The data folder is set
    // before load_mods writes and scans the mods under it.
    void SetUp() override {
        RdramTest::SetUp();
        vexo::overlays::reset_registrations();
        vexo::register_config_exports();
        vexo::set_data_folder(folder.path());
        vexo::reset_context(ctx);
        load_mods();
    }

    void load_mods() {
        vexo::mods::init_mod_folders();
        const vexo::GameRegistration game{.display_name = "Varkon 3", .game_id = "varkon3.n64.us",
                                          .mod_game_id = "varkon3"};
        vexo::register_game(game);
        const nlohmann::json options = nlohmann::json::parse(R"([
            {"id": "opt", "name": "Number", "type": "Number"},
            {"id": "name", "name": "Text", "type": "String"}])");
        write_folder(folder / "mods" / "a_base", {{"mod.json", manifest_text("base_lib")}});
        write_folder(folder / "mods" / "b_mine",
                     {{"mod.json", manifest_text("my_mod", {{"version", "1.2.3-beta"},
                                                            {"optional_dependencies", {"base_lib:2.0.0"}},
                                                            {"config_schema", {{"options", options}}}})}});
        vexo::mods::scan_mods();
        // The mod context is shared, so the lookups and the load below run under mods_mutex; the
        // lock lasts to the end of load_mods.
        std::lock_guard lock(vexo::mods::mods_mutex());
        auto& context = vexo::mods::mod_context();
        // The index of my_mod is read from the context rather than assumed, and the assert stops
        // the setup if slot 0 doesn't hold it either.
        mod_index = context.get_mod_id(1) == "my_mod" ? 1 : 0;
        ASSERT_EQ(context.get_mod_id(mod_index), "my_mod");
        std::uint32_t used = 0;
        // An empty result means the load reported no errors; the unmet optional dependency on
        // base_lib 2.0.0 doesn't produce one.
        ASSERT_TRUE(context.load_mods(game, "", rdram, heap_start, used).empty());
    }

    // Writes straight into my_mod's live config under the mod lock, so the next export call reads
    // the new value.
    void set_option(const std::string& option_id, const Value& value) {
        std::lock_guard lock(vexo::mods::mods_mutex());
        vexo::mods::mod_context().get_mod_config("my_mod")->set_option_value(option_id, value);
    }

    void init_heap() { vexo::init_heap(rdram, heap_start); }
    std::uint32_t heap_allocated() { return vexo::heap::stats(vexo::host_ptr(rdram, heap_start)).allocated; }

    // What the heap books for a request of `size` bytes.
    std::uint32_t booked_for(std::uint32_t size) {
        // The difference in allocated bytes includes whatever the heap adds per block, so tests
        // compare against this and not against the raw size. The block is freed so the count
        // returns to where it was.
        const std::uint32_t before = heap_allocated();
        std::uint8_t* block = vexo::heap_alloc(rdram, size);
        const std::uint32_t booked = heap_allocated() - before;
        vexo::heap_free(rdram, block);
        return booked;
    }

    void put_text(std::uint32_t address, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) put_u8(address + static_cast<std::uint32_t>(i), text[i]);
        put_u8(address + static_cast<std::uint32_t>(text.size()), 0);
    }

    // Calls a mod-bound export as my_mod with a0 pointing at `text`.
    void call_with_text(const char* name, std::string_view text) {
        put_text(text_address, text);
        // Registers are 64 bits wide, so the 32-bit KSEG0 address is held sign-extended.
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(text_address);
        const auto function = vexo::overlays::find_mod_bound_export(name);
        ASSERT_NE(function, nullptr) << name;
        // The mod index makes the export act for my_mod. ASSERT_NE above returns only from this
        // helper, so a missing export fails the test while the caller keeps running.
        function(rdram, &ctx, mod_index);
    }

    void call_plain(const char* name) {
        const MipsFunction function = vexo::overlays::find_base_export(name);
        ASSERT_NE(function, nullptr) << name;
        function(rdram, &ctx);
    }

    std::uint64_t v0() const { return ctx.gpr[vexo::reg::v0]; }
    // fpr[0] holds the raw 64-bit pattern of the double result, hence bit_cast rather than a
    // numeric conversion.
    double f0() const { return std::bit_cast<double>(ctx.fpr[0]); }
    // Only the low 32 bits of v0 are the address.
    std::string string_at_v0() const { return vexo::read_mod_string(rdram, static_cast<std::uint32_t>(v0())); }

    ScratchFolder folder;
    MipsContext ctx{};
    std::size_t mod_index = 0;
};

// Mod-bound exports receive the caller's mod index and base exports don't; each name must be found
// in exactly one of the two tables.
TEST_F(ConfigExports, EachExportIsRegisteredOnceWithItsKind) {
    for (const char* name : {"vexo_get_config_u32", "vexo_get_config_double", "vexo_get_config_string",
                             "vexo_get_mod_version", "vexo_change_save_file", "vexo_get_mod_file_path",
                             "vexo_is_dependency_met"}) {
        EXPECT_NE(vexo::overlays::find_mod_bound_export(name), nullptr) << name;
        EXPECT_EQ(vexo::overlays::find_base_export(name), nullptr) << name;
    }
    for (const char* name : {"vexo_free_config_string", "vexo_get_save_file_path", "vexo_get_mod_folder_path"}) {
        EXPECT_NE(vexo::overlays::find_base_export(name), nullptr) << name;
        EXPECT_EQ(vexo::overlays::find_mod_bound_export(name), nullptr) << name;
    }
}

// One option value and what the two getters must leave: the full 64-bit v0 from
// vexo_get_config_u32, and f0 from vexo_get_config_double.
struct Conversion {
    Value held;
    std::uint64_t v0;
    double f0;
};

TEST_F(ConfigExports, ValuesConvertToIntegerAndDouble) {
    // Doubles truncate toward zero: 2.9 gives 2, and -2.9 gives -2, held sign-extended as
    // 0xFFFFFFFFFFFFFFFE. The u32 0x80000000 also comes back sign-extended. 3e9 doesn't fit in 32
    // bits and gives 0x80000000 sign-extended, while its double stays exact. Bools give 1 and 0; a
    // string and an empty Value give 0 in both registers.
    const std::vector<Conversion> cases = {
        {Value(2.9), 2, 2.9},
        {Value(-2.9), 0xFFFFFFFFFFFFFFFEull, -2.9},
        {Value(0x80000000u), 0xFFFFFFFF80000000ull, 2147483648.0},
        {Value(7u), 7, 7.0},
        {Value(3e9), 0xFFFFFFFF80000000ull, 3e9},
        {Value(true), 1, 1.0},
        {Value(false), 0, 0.0},
        {Value("12"), 0, 0.0},
        {Value(), 0, 0.0},
    };
    for (const Conversion& c : cases) {
        set_option("opt", c.held);
        // v0 is preset to a nonzero value so that a zero result shows the export wrote the
        // register.
        ctx.gpr[vexo::reg::v0] = 0x1234;
        call_with_text("vexo_get_config_u32", "opt");
        // The tag is printed so a failure names the case that broke.
        EXPECT_EQ(v0(), c.v0) << static_cast<int>(c.held.tag());
        call_with_text("vexo_get_config_double", "opt");
        EXPECT_EQ(f0(), c.f0) << static_cast<int>(c.held.tag());
    }

    // NaN gives the same 0x80000000 result as the out-of-range 3e9.
    set_option("opt", Value(std::nan("")));
    call_with_text("vexo_get_config_u32", "opt");
    EXPECT_EQ(v0(), 0xFFFFFFFF80000000ull);
    call_with_text("vexo_get_config_double", "opt");
    EXPECT_TRUE(std::isnan(f0()));

    // An id that isn't an option of my_mod reads as 0.
    call_with_text("vexo_get_config_u32", "unknown");
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ConfigExports, AStringValueIsCopiedIntoABlockWithRoomForItsEnd) {
    init_heap();
    // The block-size checks below only mean something if 16- and 32-byte requests book different
    // amounts.
    ASSERT_NE(booked_for(16), booked_for(32));
    // Each copy needs its length plus a terminator. 0 and 15 bytes fit in 16, and 16 bytes need
    // 17, so they move to 32. The non-ASCII text counts as 13 bytes, not as characters, so it fits
    // in 16.
    for (const auto& [text, block_size] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"", 16}, {"fifteen bytes..", 16}, {"sixteen bytes...", 32}, {"caf\xC3\xA9 au lait", 16}}) {
        set_option("name", Value(text));
        const std::uint32_t before = heap_allocated();
        call_with_text("vexo_get_config_string", "name");
        ASSERT_NE(v0(), 0u);
        EXPECT_EQ(v0() >> 32, 0xFFFFFFFFu) << "a KSEG0 address is held sign-extended";
        EXPECT_EQ(string_at_v0(), text);
        // The byte right after the copied text must be the terminator.
        EXPECT_EQ(u8_at(static_cast<std::uint32_t>(v0()) + static_cast<std::uint32_t>(text.size())), 0);
        EXPECT_EQ(heap_allocated() - before, booked_for(block_size)) << text;

        // Passing the returned address back frees the block, and the heap count returning to its
        // earlier value confirms it.
        ctx.gpr[vexo::reg::a0] = v0();
        call_plain("vexo_free_config_string");
        EXPECT_EQ(heap_allocated(), before);
    }

    // Only String values are copied; a number option gives 0.
    set_option("name", Value(5u));
    call_with_text("vexo_get_config_string", "name");
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ConfigExports, StringExportsReturnZeroWhenTheHeapHasNoRoom) {
    set_option("name", Value("value"));
    // init_heap hasn't been called in this test, so with no heap the export returns 0.
    call_with_text("vexo_get_config_string", "name");
    EXPECT_EQ(v0(), 0u) << "no heap yet";

    // The heap starts 4096 bytes below 0xA0000000, where string reads stop in the next test, so
    // neither an 8192-byte string nor a 6000-byte path can fit.
    vexo::init_heap(rdram, 0xA0000000 - 4096);
    set_option("name", Value(std::string(8192, 'x')));
    ctx.gpr[vexo::reg::v0] = 0x1234;
    call_with_text("vexo_get_config_string", "name");
    EXPECT_EQ(v0(), 0u);
    fake::save_path = folder.path() / std::string(6000, 'p');
    ctx.gpr[vexo::reg::v0] = 0x1234;
    call_plain("vexo_get_save_file_path");
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ConfigExports, StringReadsStopAtTheEndOfCommittedMemory) {
    // Fills the last eight bytes before 0xA0000000 with no terminator, so every read must stop at
    // that boundary.
    for (std::uint32_t address = 0x9FFFFFF8; address != 0xA0000000; ++address) put_u8(address, 'a');
    EXPECT_EQ(vexo::read_mod_string(rdram, 0x9FFFFFF8), "aaaaaaaa");
    EXPECT_EQ(vexo::read_mod_string(rdram, 0x9FFFFFFF), "a");
    // Addresses at or past that end, and those below 0x80000000, read as empty.
    EXPECT_EQ(vexo::read_mod_string(rdram, 0xA0000000), "");
    EXPECT_EQ(vexo::read_mod_string(rdram, 0x00001000), "");
    EXPECT_EQ(vexo::read_mod_string(rdram, 0xFFFFFFF0), "");

    // An unaligned start reads like any other.
    put_text(0x80000001, "odd start");
    EXPECT_EQ(vexo::read_mod_string(rdram, 0x80000001), "odd start");
}

TEST_F(ConfigExports, TheModVersionIsStoredWithoutItsSuffix) {
    // a0, a1 and a2 point at the words that receive major, minor and patch. 1.2.3-beta fills them
    // with 1, 2 and 3, and the suffix has no slot.
    ctx.gpr[vexo::reg::a0] = vexo::sign_extend(0x80300000);
    ctx.gpr[vexo::reg::a1] = vexo::sign_extend(0x80300008);
    ctx.gpr[vexo::reg::a2] = vexo::sign_extend(0x80300010);
    // v0 is preset to check that the export leaves it alone.
    ctx.gpr[vexo::reg::v0] = 0xABCD;
    vexo::overlays::find_mod_bound_export("vexo_get_mod_version")(rdram, &ctx, mod_index);
    EXPECT_EQ(u32_at(0x80300000), 1u);
    EXPECT_EQ(u32_at(0x80300008), 2u);
    EXPECT_EQ(u32_at(0x80300010), 3u);
    EXPECT_EQ(v0(), 0xABCDu);
}

TEST_F(ConfigExports, ASaveNameIsAcceptedOnlyAsOnePlainComponent) {
    // The sub folder is the calling mod's id, not anything the mod passes.
    call_with_text("vexo_change_save_file", "slot_1.v2-b");
    ASSERT_EQ(fake::save_switches.size(), 1u);
    EXPECT_EQ(fake::save_switches[0], std::make_pair(std::string("my_mod"), std::string("slot_1.v2-b")));

    // Empty and dot names, separators of either kind, whitespace and non-ASCII bytes are each
    // refused. None of them reaches change_save_file, so the count stays at one.
    for (const char* refused : {"", ".", "..", "../other", "a/b", "/abs", "a\\b", "two words", "tab\tname",
                                "caf\xC3\xA9"}) {
        call_with_text("vexo_change_save_file", refused);
    }
    EXPECT_EQ(fake::save_switches.size(), 1u);
}

TEST_F(ConfigExports, PathsAreReturnedAbsolute) {
    init_heap();
    // A relative save path comes back resolved against the current directory.
    fake::save_path = "saves/game.bin";
    call_plain("vexo_get_save_file_path");
    EXPECT_EQ(string_at_v0(), (fs::current_path() / "saves/game.bin").string());

    call_plain("vexo_get_mod_folder_path");
    EXPECT_EQ(string_at_v0(), (folder.path() / "mods").string());

    // Called without setting a0; the result is the calling mod's own folder, b_mine under mods.
    vexo::overlays::find_mod_bound_export("vexo_get_mod_file_path")(rdram, &ctx, mod_index);
    EXPECT_EQ(string_at_v0(), (folder.path() / "mods" / "b_mine").string());

    // An empty save path gives 0 rather than the current directory.
    fake::save_path.clear();
    call_plain("vexo_get_save_file_path");
    EXPECT_EQ(v0(), 0u);
}

TEST_F(ConfigExports, DependencyStatusIsReturnedForTheNamedMod) {
    // v0 is preset. The codes checked are the ones returned for a mod loaded at a lower version
    // than asked for (3) and for a name that is neither loaded nor asked for (1).
    ctx.gpr[vexo::reg::v0] = 0x1234;
    call_with_text("vexo_is_dependency_met", "base_lib");
    EXPECT_EQ(v0(), 3u) << "base_lib 1.0.0 is loaded, 2.0.0 is asked for";
    call_with_text("vexo_is_dependency_met", "other");
    EXPECT_EQ(v0(), 1u);
}

}  // namespace
