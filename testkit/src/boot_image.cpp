#include "testkit/boot_image.hpp"

#include <iterator>
#include <string_view>
#include <vector>

#include "boot_image_parts.hpp"
#include "testkit/cartridge.hpp"
#include "testkit/level_cells.hpp"
#include "testkit/level_data.hpp"
#include "testkit/level_scenes.hpp"
#include "testkit/sound_cartridge.hpp"

namespace testkit {

namespace {

using namespace boot_parts;

// Thread priorities: the boot thread, then idle; the main thread; the loader's jobs, their
// manager and the cartridge service ahead of it; the sound server and the scheduler above all.
constexpr std::uint32_t priorities[][2] = {
    {0x80104F20, 0},    // the boot thread once it idles
    {0x80104F24, 100},  // the boot thread
    {0x80104F2C, 12},   // a loader job
    {0x80104F34, 10},   // the main thread
    {0x80104F38, 20},   // a loader job raised
    {0x80104F3C, 15},   // the loader's manager
    {0x80104F40, 25},   // the sound server
    {0x80104F44, 18},   // the cartridge service
    {0x80104F48, 30},   // the scheduler
};

// The mode table: per mode its enter, update and draw routines. Mode 2, where the start-up
// leads, starts the front end and draws its frames; mode 3 is the transition between modes;
// mode 1 is play.
constexpr std::uint32_t mode_table = 0x80104EC0;
constexpr std::uint32_t mode_entry_size = 12;
constexpr std::uint32_t mode_enter_game = 0x00286610;
constexpr std::uint32_t mode_frame_plain = 0x00286520;
constexpr std::uint32_t mode_start_front_end = 0x00286574;
constexpr std::uint32_t mode_frame_clear = 0x002865C4;
constexpr std::uint32_t mode_switch_pending = 0x00286808;
constexpr std::uint32_t modes[][3] = {
    {0, 0, mode_frame_clear},
    {mode_enter_game, 0, mode_frame_plain},
    {0, mode_start_front_end, mode_frame_clear},
    {0, mode_switch_pending, mode_frame_clear},
};

// The frame timing and the fades: times in seconds, at 60 retraces a second (15 rate units a
// retrace); fades by two levels a second from 0 (black) to 1. The controller's stick within
// ±80.
constexpr FloatConstant start_up_floats[] = {
    {0x800FB0C0, 900.0f},   // rate of an NTSC television
    {0x800FB0C4, 750.0f},   // rate of a PAL television
    {0x800FB0CC, 2.0f},     // fade rate
    {0x800FB0D0, 4.0f},     // fast fade rate
    {0x800FB100, 1.0f},     // the level a fade-in ends at
    {0x800FB12C, 1.0f},     // the level of a skipped fade
    {0x800FB110, 1.0f},     // the fade shows below this level
    {0x800FB114, 255.0f},   // fade level to alpha
    {0x800FB124, 1.0f},
    {0x800FB128, 255.0f},
    {0x800FB11C, 1.0e-6f},  // microseconds to seconds
    {0x800FB120, 1.0f},
    {0x800FB118, 1.0e-9f},  // nanoseconds to seconds
    {0x800FB0BC, 1.0f},
    {0x800FB0C8, 4.0f},     // a frame's scissor in quarter pixels, open and when cleared
    {0x800FB090, 4.0f},
    {0x800F9C10, -80.0f},   // the stick's x and y bounds
    {0x800F9C20, 80.0f},
    {0x800F9C24, -80.0f},
    {0x800F9C28, 80.0f},
};
constexpr DoubleConstant start_up_doubles[] = {
    {0x800FB0D8, 0.1},     // a fade-out slows below this level
    {0x800FB0E0, 0.05},    // by this step a frame
    {0x800FB0E8, 0.01},    // and ends below this one
    {0x800FB0F0, 0.0},     // the least step of a fade-in
    {0x800FB0F8, 1.0},     // a fade-in ends at this level
    {0x800FB108, 1.0},     // the front end's time per second
    {0x800F9BF0, 1.0},     // the combined stick's scale
    {0x800F9BF8, 1000.0},  // no stick value is mapped
    {0x800F9C08, -80.0},   // the stick's bounds
    {0x800F9C18, 80.0},
};

// The library's sine and cosine: their reductions by pi and the sine's Taylor polynomial to
// the ninth power, for both.
constexpr double pi = 3.14159265358979323846;
constexpr DoubleConstant trig_doubles[] = {
    {0x800FE608, -1.0 / 6.0}, {0x800FE610, 1.0 / 120.0}, {0x800FE618, -1.0 / 5040.0}, {0x800FE620, 1.0 / 362880.0},
    {0x800FE628, 1.0 / pi},   {0x800FE630, pi},          {0x800FE638, 0.0},            {0x800FE648, 0.5},
    {0x800FE650, 0.0},        {0x800FE658, 0.5},
    {0x800FE668, -1.0 / 6.0}, {0x800FE670, 1.0 / 120.0}, {0x800FE678, -1.0 / 5040.0}, {0x800FE680, 1.0 / 362880.0},
    {0x800FE688, 1.0 / pi},   {0x800FE690, pi},          {0x800FE698, 0.0},
};
constexpr FloatConstant trig_floats[] = {{0x800FE6A4, 0.5f}, {0x800FE6A8, 0.5f}};

// The video modes the game sets (the start-up's, the reset screen's and those its video set-up
// picks): all one mode, a 320 x 240 16-bit picture, not interlaced, without gamma, with the
// NTSC timing of the video interface's registers (control, width, burst, vertical and
// horizontal sync, leap, horizontal start, x scale, the current line), then per field its
// origin offset, y scale, vertical start, vertical burst and interrupt line.
constexpr std::uint32_t video_modes = 0x8010BE20;
constexpr std::uint32_t video_mode_size = 80;
constexpr std::uint32_t video_mode_count = 16;
constexpr std::uint32_t video_mode_type = 2;
constexpr std::uint32_t video_registers[] = {0x00003116, 320,        0x03E52239, 0x0000020D, 0x00000C15,
                                             0x0C150C15, 0x006C02EC, 0x00000200, 0};
constexpr std::uint32_t video_field_registers[] = {0x00000280, 0x00000400, 0x002501FF, 0x000E0204, 2};

void write_video_modes(CartridgeWriter& out) {
    for (std::uint32_t m = 0; m < video_mode_count; ++m) {
        const std::uint32_t mode = at(video_modes + video_mode_size * m);
        out.put_u8(mode, static_cast<std::uint8_t>(video_mode_type));
        for (std::uint32_t i = 0; i < std::size(video_registers); ++i) out.put_u32(mode + 4 + 4 * i, video_registers[i]);
        for (std::uint32_t field = 0; field < 2; ++field)
            for (std::uint32_t i = 0; i < std::size(video_field_registers); ++i)
                out.put_u32(mode + 0x28 + 0x14 * field + 4 * i, video_field_registers[i]);
    }
}

// The two display lists every view calls first: empty, each its end command alone.
constexpr std::uint32_t view_static_lists[] = {0x80103340, 0x80103370};
constexpr std::uint32_t end_display_list = 0xDF000000;

// The controller reads run from the start.
constexpr std::uint32_t controllers_enabled = 0x80103280;

// The video set-up's frame-buffer count, screen size and 2D scale.
constexpr std::uint32_t frame_buffer_count = 0x801149D0;
constexpr std::uint32_t screen_width = 0x801149E0;
constexpr std::uint32_t screen_height = 0x801149E4;
constexpr std::uint32_t screen_scale_x = 0x801149E8;  // the 2D drawing's scale of that size
constexpr std::uint32_t screen_scale_y = 0x801149EC;

// The display list's sizes in 8-byte commands, each allotted twice (one for each half of the
// double-buffered list): A, the list of a frame, with room beyond a frame's own commands for
// the 3000 free ones a model draw asks for (an image draw asks for 1000); B, the buffer behind
// it, which only bounds the other half.
constexpr std::uint32_t list_capacity = 0x801149D4;
constexpr std::uint32_t second_list_capacity = 0x801149D8;
constexpr std::uint32_t list_commands = 0x2000;
constexpr std::uint32_t second_list_commands = 0x800;

// A view's header: its scissor in quarter pixels, and its viewport's translation, four times
// (its left or top edge plus a quarter of its scale), in quarter pixels.
constexpr FloatConstant view_floats[] = {{0x800FB598, 4.0f}};
constexpr DoubleConstant view_doubles[] = {{0x800FB588, 0.25}, {0x800FB590, 4.0}};

// The blend of a camera's fog, far distance and field of view toward the targets of the region
// under it: complete at once when the region asks for no blend time, eased by 3p^2 - 2p^3;
// colour bytes saturate above 255, the fog near value stays at most 995.
constexpr FloatConstant environment_floats[] = {
    {0x800FB3F8, 1.0f},           // the first surface applies at once
    {0x800FB3FC, 1.0f},           // a blend without time is done
    {0x800FB400, 1.0f},           // blend time in seconds
    {0x800FB404, 1.0f},           // the blend's end
    {0x800FB418, 255.0f},         // a colour byte saturates above this
    {0x800FB41C, 2147483648.0f},  // the unsigned conversion's threshold
    {0x800FB470, 995.0f},         // the fog near value's ceiling
};
constexpr DoubleConstant environment_doubles[] = {{0x800FB408, -2.0}, {0x800FB410, 3.0}};

// The word holding the current camera-sequence record's address, and the record, in a part
// of the region the boot clears that no other record of the game takes.
constexpr std::uint32_t sequence_record_word = 0x80114960;
constexpr std::uint32_t sequence_record = 0x80155000;

void write_start_up(CartridgeWriter& out) {
    for (const auto& [address, value] : priorities) out.put_u32(at(address), value);
    for (std::uint32_t i = 0; i < std::size(modes); ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) out.put_u32(at(mode_table + mode_entry_size * i + 4 * k), modes[i][k]);
    }
    put_constants(out, start_up_floats);
    put_constants(out, start_up_doubles);
    put_constants(out, trig_doubles);
    put_constants(out, trig_floats);
    put_constants(out, view_floats);
    put_constants(out, view_doubles);
    put_constants(out, environment_floats);
    put_constants(out, environment_doubles);
    out.put_u8(at(controllers_enabled), 1);
    out.put_u32(at(frame_buffer_count), 2);
    out.put_u32(at(list_capacity), list_commands);
    out.put_u32(at(second_list_capacity), second_list_commands);
    out.put_u32(at(screen_width), 320);
    out.put_u32(at(screen_height), 240);
    out.put_u32(at(screen_scale_x), std::bit_cast<std::uint32_t>(1.0f));
    out.put_u32(at(screen_scale_y), std::bit_cast<std::uint32_t>(1.0f));
    out.put_u32(at(sequence_record_word), sequence_record);
    for (const std::uint32_t list : view_static_lists) out.put_u32(at(list), end_display_list);
    write_video_modes(out);
}

// The microcode's text and data: patterns the renderer knows by their digests as the
// game's microcode (the program built for this image adds them to its database).
constexpr std::uint32_t microcode_text = 0x801108B0;
constexpr std::uint32_t microcode_data = 0x80113BF0;
constexpr std::uint32_t microcode_text_seed = 0x54455854;
constexpr std::uint32_t microcode_data_seed = 0x44415441;

std::vector<std::uint32_t> pattern(std::uint32_t seed, std::uint32_t bytes) {
    std::vector<std::uint32_t> words(bytes / 4);
    for (std::uint32_t i = 0; i < words.size(); ++i) words[i] = seed ^ (i * 0x9E3779B9u);
    return words;
}

void write_microcode(CartridgeWriter& out) {
    const auto put = [&](std::uint32_t address, const std::vector<std::uint32_t>& words) {
        for (std::uint32_t i = 0; i < words.size(); ++i) out.put_u32(at(address) + 4 * i, words[i]);
    };
    put(microcode_text, boot_image_microcode_text());
    put(microcode_data, boot_image_microcode_data());
}

// The sound data: one music instrument whose wave is a single silent frame, one piece of
// one note, and an effects bank without sounds.
void write_sound(std::vector<std::uint8_t>& image, std::uint32_t sound_bank_at) {
    static const sound::Predictor silent_book[] = {{}};
    static const std::uint8_t silent_frame[9] = {};
    static const std::vector<std::uint8_t> sequence = sound::one_note_sequence(60, 100, 0x60, 96);
    const sound::MusicInstrument instrument{.volume = 100, .pan = 64, .sound_volume = 100, .sound_pan = 64,
                                            .key_base = 60,
                                            .envelope = {.attack_us = 1000, .decay_us = 1000, .release_us = 1000,
                                                         .attack_volume = 127, .decay_volume = 100},
                                            .book = silent_book, .frames = silent_frame};
    const sound::MusicPiece piece{.key = 1, .base_level = 100, .fade_time = 0x3F80, .sequence = sequence};
    sound::write_sound_data(image, sound_bank_at, instrument, piece);
}

// The world: a master directory with one world entry, one type and a level index of one code,
// and one level of a single empty cell. The cartridge address of the master directory is the sound directory
// item's word +0x18.
constexpr std::uint32_t directory_item_world = 0x18;
constexpr std::uint32_t world_rom_offset = 0x240000;
constexpr std::uint32_t cartridge_bus = 0x10000000;
constexpr const char* scene_name = "kit#hall";

// The 27 type descriptors a player's record may own, and the word before the table that a
// record owning none reads: all one plain descriptor, which ends its chain and uses no count.
constexpr std::uint32_t type_descriptor_table = 0x8010BAC8;
constexpr std::uint32_t type_descriptor_count = 27;

void write_type_descriptors(CartridgeWriter& out) {
    for (std::uint32_t i = 0; i <= type_descriptor_count; ++i)
        out.put_u32(at(type_descriptor_table - 4 + 4 * i), kit_type_descriptor);
    out.put_u32(at(kit_type_descriptor + 0x04), 0xFFFFFFFF);  // no next type
    out.put_u32(at(kit_type_descriptor + 0x28), kit_type_info);
    out.put_u8(at(kit_type_info), 0xFF);  // no count kind
}

LevelDirectory kit_scene() {
    LevelDirectory dir;
    // The one region record, which a camera over no floor takes: its fog colour (the colour a
    // view fills with before it draws), fog near value, far distance and field of view, applied
    // without a blend.
    LevelBytes region(136);
    for (std::size_t i = 0; i < 3; ++i) region.u8(i, boot_sky_colour[i]);
    region.u32(0x08, 960).f32(0x10, 2000.0f).f32(0x14, 60.0f);
    dir.regions.push_back(region);
    dir.entries[0] = LevelBytes(0x40);
    // One placement, the start record the players spawn at: the middle of the cell, unscaled,
    // unturned, on no floor record and in no marker slot.
    LevelBytes start(40);
    start.f32(0x04, 50.0f).f32(0x0C, 50.0f).f32(0x10, 1.0f).f32(0x14, 1.0f).f32(0x18, 1.0f);
    start.u16(0x20, 0xFFFF).u16(0x22, 0).u8(0x27, 0xFF);
    const LevelBytes placements[] = {start};
    dir.entries[3] = byte_grid(40, placements);
    dir.entries[4] = cell_grid_block({1, 1, 0.0f, 0.0f, 100.0f});
    const std::vector<CellSources> cells(1);
    dir.entries[5] = cell_data_block(cells);
    dir.entries[6] = LevelBytes::words({0, 0});
    dir.entries[7] = LevelBytes::words({0});
    dir.entries[8] = scene_name_entry(kit_texts, scene_name);
    for (std::uint32_t counted : {9u, 10u, 11u}) dir.entries[counted] = LevelBytes::words({0, 0});
    ChunkedBlock camera_grid;
    camera_grid.add(LevelBytes(24));
    dir.entries[12] = camera_grid.bytes();
    dir.entries[13] = cell_extra_tables(cells);
    return dir;
}

// The world entry of the players' character (kind 11, id 0): no model, 100 hit points and falls
// that never hurt.
LevelBytes player_type() {
    LevelBytes type(0x1A0);
    type.u32(0x00, 11).u16(0x10, 0).u8(0x12, 0xFF).u8(0x13, 0xFF).u32(0x1C, 100).f32(0x20, 1.0f);
    type.f32(0xF8, 1.0f).f32(0x190, 1000.0f).f32(0x194, 2000.0f);
    return type;
}

// The level index (master entry 8): one code, 0, where a game starts, at the middle of the
// scene's cell, heading 0, in scene 0.
LevelBytes level_index() {
    ChunkedBlock index;
    index.add(LevelBytes::words({4, 1, 0}));
    LevelBytes entries(8 + 20);
    entries.u32(0, 20).u32(4, 1).f32(8, 50.0f).f32(16, 50.0f).u16(8 + 0x10, 0).u16(8 + 0x12, 0);
    index.add(entries);
    return index.bytes();
}

void write_world(std::vector<std::uint8_t>& image) {
    LevelData data;
    data.master_entries[8] = level_index();
    data.geometry_as_grids = true;  // rebuilt by the level's geometry builder, as the game's are
    data.type_data.push_back(LevelBytes(16));
    data.world_entries.push_back(LevelBytes::words({0, 0x101, 0x101, 0, 0, 0, 0, 0}));
    data.world_entries.push_back(player_type());
    data.levels.push_back(kit_scene());
    // The loaded copies land in a scratch memory; only the cartridge form is kept.
    std::vector<std::uint8_t> scratch(0x800000);
    LevelPlacement placement;
    placement.cartridge = cartridge_bus + world_rom_offset;
    const InstalledLevel level = install_level_data(scratch.data(), data, placement);
    const std::uint32_t end = level.master_entry_address(20);
    CartridgeWriter out(image);
    out.put_bytes(world_rom_offset, level.cartridge_bytes(placement.cartridge, end - placement.cartridge));
    out.put_u32(sound::directory_item + directory_item_world, placement.cartridge);
    const std::string_view name = scene_name;
    for (std::size_t i = 0; i <= name.size(); ++i)
        out.put_u8(at(kit_texts) + i, i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    write_type_descriptors(out);
}

}  // namespace

std::vector<std::uint32_t> boot_image_microcode_text() { return pattern(microcode_text_seed, boot_microcode_text_size); }

std::vector<std::uint32_t> boot_image_microcode_data() { return pattern(microcode_data_seed, boot_microcode_data_size); }

std::vector<std::uint8_t> boot_image(std::string_view internal_name, std::uint32_t sound_bank_at) {
    std::vector<std::uint8_t> image = make_cartridge_image(boot_image_size, internal_name);
    CartridgeWriter out(image);
    out.clear(data_rom_offset, boot_image_size - data_rom_offset);
    write_start_up(out);
    write_microcode(out);
    write_front_end(out);
    write_sound(image, sound_bank_at);
    write_world(image);
    return image;
}

}  // namespace testkit
