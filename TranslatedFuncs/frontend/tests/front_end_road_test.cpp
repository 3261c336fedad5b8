// The front end's road from boot to a stage request on the runtime with a synthetic cartridge
// image: boot, the save screen, the intro, the menu, a match started from the menu and a stage
// started from a screen. The image passes the runtime's stored-image check (byte order, digest)
// and is loaded as a game start loads it (the boot copy and the port's TLB-mapped sections), so
// the front end's constants and the templates of its own screens come from cartridge data. The
// flows, action routines, screen openers, steps, screen stack, object core and the model view,
// path and fade screens' creators and handlers are real. The game's other screens are fakes at
// their builders' addresses that log themselves; the test closes each one as its screen would,
// continuing the flow. The game services below the front end are quiet fakes.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>
#include <xxhash.h>

#include "flow_fixture.hpp"
#include "frontend/frontend_records.hpp"
#include "frontend/model_view_records.hpp"
#include "frontend/notice_records.hpp"
#include "frontend/path_screen_records.hpp"
#include "frontend/screen_opener_records.hpp"
#include "frontend/screen_stack_records.hpp"
#include "game/functions.hpp"
#include "game/tables.hpp"
#include "game_entry.hpp"
#include "game_sections.hpp"
#include "memory_mapping.hpp"
#include "support/abi.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/cartridge_writer.hpp"
#include "vexo/data_folder.hpp"
#include "vexo/games.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rom.hpp"

namespace front_end_road_test {
namespace {

using Log = std::vector<std::uint32_t>;

// The game's screen builders on the road, by game address.
constexpr std::uint32_t save_screen = 0x00441050;
constexpr std::uint32_t notice_screen = 0x00435FC8;
constexpr std::uint32_t memory_notice = 0x0043C748;
constexpr std::uint32_t menu_screen = 0x00437018;
constexpr std::uint32_t match_screen = 0x00437068;
constexpr std::uint32_t stage_screen = 0x00434FB0;
constexpr std::uint32_t builders[] = {save_screen, notice_screen, memory_notice, menu_screen, match_screen, stage_screen};

// Handlers the synthetic image's templates name: the scene path screen's and the timed image
// screen's, with the picture child the image screen looks for.
constexpr std::uint32_t scene_path_handler = 0x00415B80;
constexpr std::uint32_t image_handler = 0x0041599C;
constexpr std::uint32_t image_templates = 0x00414CD0;

// The boot copy: a megabyte of cartridge data from offset 0x1000 to the game's entry, the
// TLB code's data right after it; the image holds them and both code sections.
constexpr std::uint32_t boot_rom_offset = 0x1000;
constexpr std::uint32_t boot_size = 0x100000;
constexpr std::uint32_t image_size = 0x181000;

constexpr std::uint32_t stage_request = 0x8013D8C0 + 0x28820;

// One template per fake screen, its id the builder's address, above the cartridge data.
constexpr std::uint32_t fake_templates = 0x80400000;
constexpr std::uint32_t heap = 0x80500000;

// Logged when a path screen asks the scene for its path's entry, plus the path key.
constexpr std::uint32_t scene_path = 1000;

const char* const game_id = "front_end_road";
const char* const image_title = "FRONT END ROAD";

// Where a game address's bytes lie in the image.
std::uint32_t image_offset(std::uint32_t address) {
    const auto entry = static_cast<std::uint32_t>(varkon::game_entry_vram);
    if (address >= entry && address < entry + image_size - boot_rom_offset) return boot_rom_offset + (address - entry);
    for (const game::SectionLayout& s : game::section_layouts)
        if (address >= s.vram && address < s.vram + s.size) return s.rom_offset + (address - s.vram);
    ADD_FAILURE() << std::hex << address << " lies in no loaded range";
    return 0;
}

// Zeroed cartridge data (what the game's start-up would clear) with the front end's unit
// constant and the templates of the screens it builds itself.
std::vector<std::uint8_t> road_image() {
    std::vector<std::uint8_t> image = testkit::make_cartridge_image(image_size, image_title);
    testkit::CartridgeWriter out(image);
    out.clear(boot_rom_offset, image_size - boot_rom_offset);
    out.put_u32(image_offset(game::uiobj::unit_float), std::bit_cast<std::uint32_t>(1.0f));
    namespace tp = game::uitemplate;
    const std::uint32_t scene = image_offset(game::path_screen::scene_templates);
    out.put_u32(scene + tp::handler, scene_path_handler);
    const std::uint32_t timed = image_offset(image_templates);
    out.put_u32(timed + tp::handler, image_handler);
    out.put_u32(timed + tp::size + tp::id, game::path_screen::image_child_id);
    return image;
}

class FrontEndRoadTest : public flow_fixture::FlowTest {
protected:
    std::uint32_t next_block = heap;
    std::filesystem::path data_folder;

    void SetUp() override {
        FlowTest::SetUp();
        load_cartridge();
        if (HasFatalFailure()) return;
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t at = next_block;
            next_block += (vexo::arg_u32(c, 0) + 15) & ~15u;
            vexo::return_s32(c, static_cast<std::int32_t>(at));
        });
        fake(game::mem_free, [](std::uint8_t*, MipsContext*) {});
        call(game::ui_obj_pool_init);
        for (std::uint32_t i = 0; i < std::size(builders); ++i) {
            const std::uint32_t builder = builders[i];
            const std::uint32_t templ = fake_templates + game::uitemplate::size * i;
            put_u32(templ + game::uitemplate::id, builder);
            fake_at(builder, [this, builder, templ](std::uint8_t* ram, MipsContext* c) {
                log.push_back(builder);
                vexo::return_s32(c, static_cast<std::int32_t>(game::abi::call(ram, c, game::ui_obj_create, {templ, 1, 0})));
            });
        }
        quiet({game::game_reset_pools, game::scene_setup, game::viewset_init, game::tex_set_palette_mode,
               game::snd_req_music_set, game::snd_req_music_unduck, game::match_setup, game::state_enter_mode,
               game::input_rumble_req_a});
        fake(game::world_index_entries, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
        // The scene below a path screen: reset, and asked for the path's scene entry, which it
        // starts.
        quiet({game::scene_reset_current});
        fake(game::mode_enter_scene_entry, [this](std::uint8_t*, MipsContext* c) {
            log.push_back(scene_path + vexo::arg_u32(c, 1));
            vexo::return_s32(c, 1);
        });
    }

    void TearDown() override {
        FlowTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(data_folder, ignored);
    }

    // The image is chosen as the user chooses one (checked, normalised and stored), then loaded
    // as a game start loads it.
    void load_cartridge() {
        data_folder = std::filesystem::temp_directory_path() / ("front_end_road_" + std::to_string(::getpid()));
        std::filesystem::create_directories(data_folder);
        vexo::set_data_folder(data_folder);
        const std::vector<std::uint8_t> image = road_image();
        vexo::register_game({.rom_hash = XXH3_64bits(image.data(), image.size()),
                             .rom_title = image_title,
                             .display_name = "Front end road",
                             .game_id = game_id,
                             .mod_game_id = "",
                             .save_kind = vexo::SaveKind::none,
                             .thumbnail = {},
                             .is_enabled = true,
                             .entry_vram = varkon::game_entry_vram,
                             .entry = nullptr,
                             .thread_setup = nullptr,
                             .on_init = nullptr});
        const std::filesystem::path chosen = data_folder / "chosen.v64";
        {
            // Chosen in the byte-swapped order: the check normalises it.
            std::vector<std::uint8_t> swapped = image;
            for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
            std::ofstream file(chosen, std::ios::binary);
            file.write(reinterpret_cast<const char*>(swapped.data()), static_cast<std::streamsize>(swapped.size()));
        }
        ASSERT_EQ(vexo::select_rom(chosen, game_id), vexo::RomCheckResult::ok);
        ASSERT_TRUE(vexo::load_stored_rom(game_id));
        vexo::copy_rom_to_rdram(rdram, varkon::game_entry_vram, vexo::cartridge_bus_base + boot_rom_offset, boot_size);
        varkon::register_game_sections(game::sections());
        varkon::map_tlb_code(rdram);
    }

    // Each screen bottom first: its root's handler, or for a fake screen its builder.
    Log screens() {
        namespace st = game::ui_stack;
        Log out;
        for (std::uint32_t i = 0; i < u32_at(st::screen_count); ++i) {
            const std::uint32_t root = u32_at(st::screens + st::screen::size * i + st::screen::object);
            const std::uint32_t handler = u32_at(root + game::uiobj::handler);
            out.push_back(handler != 0 ? handler : u32_at(root + game::uiobj::id));
        }
        return out;
    }
    // The last `n` screens of the stack, as `screens` names them.
    Log top(std::size_t n) {
        const Log all = screens();
        return all.size() < n ? all : Log(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
    }
    std::uint32_t top_root() {
        namespace st = game::ui_stack;
        return u32_at(st::screens + st::screen::size * (u32_at(st::screen_count) - 1) + st::screen::object);
    }
    // The path key a path screen was created for.
    std::uint32_t path_key(std::uint32_t root) { return u32_at(u32_at(root + game::uiobj::local_data) + game::path_screen::key); }

    std::uint32_t screens_tagged(std::uint32_t tag) {
        namespace st = game::ui_stack;
        std::uint32_t found = 0;
        for (std::uint32_t i = 0; i < u32_at(st::screen_count); ++i)
            found += u32_at(st::screens + st::screen::size * i + st::screen::tag) == tag ? 1 : 0;
        return found;
    }
};

TEST_F(FrontEndRoadTest, BootIntroMenuMatchAndStage) {
    namespace mv = game::model_view;
    namespace fb = game::fadebox;
    call(game::ui_flow_boot);
    EXPECT_EQ(take_log(), (Log{save_screen}));
    EXPECT_EQ(screens(), (Log{mv::handler, save_screen})) << "the model view beneath the save screen";

    close_screen();  // the save screen is done: the intro
    EXPECT_EQ(take_log(), (Log{notice_screen}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{memory_notice}));
    close_screen();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(top(1), (Log{fb::in_handler}));
    close_screen();  // the fade-in hands over: the model view goes, a fade-out runs beneath the path screen
    EXPECT_EQ(take_log(), (Log{scene_path + 110})) << "the path screen asks for its path when it is shown";
    EXPECT_EQ(top(2), (Log{fb::out_handler, scene_path_handler}));
    EXPECT_EQ(path_key(top_root()), 110u);
    const Log shown = screens();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), mv::handler), 0) << "the model view went";
    close_screen();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(top(3), (Log{fb::out_handler, mv::handler, image_handler}));
    EXPECT_EQ(screens_tagged(game::opener::model_view_tag), 1u) << "one model view, shown again for the menu";
    // The image screen found the picture its cartridge template names and shows the opener's image.
    const std::uint32_t picture = u32_at(top_root() + game::uiobj::first_child);
    ASSERT_NE(picture, 0u);
    EXPECT_EQ(u32_at(picture + game::uiobj::id), game::path_screen::image_child_id);
    EXPECT_EQ(u16_at(picture + game::uiobj::image), game::opener::template3_argument);
    close_screen();  // into the menu
    EXPECT_EQ(take_log(), (Log{menu_screen}));
    EXPECT_EQ(screens(), (Log{mv::handler, menu_screen}));

    // The menu starts a match: the match preparation's screens, then the stage request.
    call(game::ui_keep_player_block);
    EXPECT_EQ(top(1), (Log{fb::in_handler}));
    close_screen();
    EXPECT_EQ(take_log(), (Log{scene_path + 140}));
    EXPECT_EQ(top(2), (Log{fb::out_handler, scene_path_handler}));
    EXPECT_EQ(path_key(top_root()), 140u);
    close_screen();
    EXPECT_EQ(take_log(), (Log{match_screen}));
    close_screen();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(u32_at(stage_request), 1u) << "a stage is requested";
    EXPECT_EQ(stack(), (Log{0x00419B58, 0x00418E78})) << "the game continues the front end when the stage ends";

    // A screen starts the current stage and comes back to its own screen afterwards.
    put_u32(stage_request, 0);
    call(game::ui_flow_stage_go);
    EXPECT_EQ(u32_at(stage_request), 1u);
    close_screen();  // the game ends the stage and continues the front end
    EXPECT_EQ(take_log(), (Log{stage_screen}));
}

}  // namespace
}  // namespace front_end_road_test
