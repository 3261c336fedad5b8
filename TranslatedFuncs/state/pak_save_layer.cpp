// The save layer between the save screens and the console library's controller-pak calls:
// what each port holds, a mirror of each pak's directory, the pak's character codes, and
// files created, verified, read and deleted under the input lock (pak access and the
// controller reader share the serial bus).

#include <cstdint>
#include <string>

#include "../core/controller_records.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "accessories.hpp"
#include "game/functions.hpp"
#include "pak_save_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = pak_save;
using abi::call;
using vexo::load_s32;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

constexpr std::uint32_t pfs_no_such_file = 5;
constexpr std::uint32_t wait_for_lock = 1;
constexpr std::uint8_t no_command_pending = 2;
constexpr std::uint32_t pak_read = 0;
constexpr std::uint32_t pak_write = 1;

std::int32_t state_of(const std::uint8_t* rdram, std::uint32_t port) { return load_s32(rdram, ps::port_state(port)); }
std::int32_t status_of(const std::uint8_t* rdram, std::uint32_t port) { return load_s32(rdram, ps::pak_status(port)); }
void set_state(std::uint8_t* rdram, std::uint32_t port, std::int32_t v) { store_u32(rdram, ps::port_state(port), static_cast<std::uint32_t>(v)); }
void set_status(std::uint8_t* rdram, std::uint32_t port, std::int32_t v) { store_u32(rdram, ps::pak_status(port), static_cast<std::uint32_t>(v)); }
bool has_pak(const std::uint8_t* rdram, std::uint32_t port) { return state_of(rdram, port) == ps::state_pak; }
std::uint32_t table(const std::uint8_t* rdram) { return load_u32(rdram, ps::directory_table); }

bool no_controller(const std::uint8_t* rdram, std::uint32_t port) {
    return load_u8(rdram, controller::statuses + 4 * port + 3) != 0;
}

std::uint32_t pages_for(std::uint32_t bytes) { return (bytes + ps::page_size - 1) & ~(ps::page_size - 1); }

// Takes the input lock, lets the controller reader finish its serial command and marks
// the bus idle for it.
void lock_bus(std::uint8_t* rdram, MipsContext* ctx) {
    call(rdram, ctx, input_queue_take, {wait_for_lock});
    call(rdram, ctx, input_read_pads, {});
    store_u8(rdram, controller::si_phase, no_command_pending);
}
void release_bus(std::uint8_t* rdram, MipsContext* ctx) { call(rdram, ctx, input_queue_give, {}); }

std::int32_t signed_call(std::uint8_t* rdram, MipsContext* ctx, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return static_cast<std::int32_t>(call(rdram, ctx, f, args));
}

// A heap block of `size` bytes for the layer; 0 when the heap has no room.
struct HeapBlock {
    std::uint32_t handle = 0;
    std::uint32_t data = 0;
};
HeapBlock allocate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t size, std::uint32_t owner) {
    HeapBlock b;
    b.handle = call(rdram, ctx, mem_alloc_block, {size, ps::heap_kind, owner});
    if (b.handle != 0) b.data = load_u32(rdram, b.handle);
    return b;
}
void release_block(std::uint8_t* rdram, MipsContext* ctx, const HeapBlock& b) {
    call(rdram, ctx, mem_purge_all, {});
    if (b.handle != 0) call(rdram, ctx, mem_free_block, {b.handle});
}

// The text character of a pak code by the game's table; codes beyond it have none.
std::string codes_as_text(const std::uint8_t* rdram, std::uint32_t codes, std::uint32_t n) {
    std::string text(n, '\0');
    bool from_table = false;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint8_t code = load_u8(rdram, codes + k);
        if (code >= ps::character_codes) {
            text[k] = '~';
        } else if (code == 0 && !from_table) {
            text[k] = ' ';
        } else {
            text[k] = static_cast<char>(load_u8(rdram, ps::character_table + code));
            from_table = true;
        }
    }
    for (std::uint32_t k = n; k-- > 0 && text[k] == ' ';) text[k] = '\0';
    return text;
}

void put_text(std::uint8_t* rdram, std::uint32_t out, const std::string& text) {
    for (std::size_t k = 0; k < text.size(); ++k) store_u8(rdram, out + static_cast<std::uint32_t>(k), static_cast<std::uint8_t>(text[k]));
}

// Upper-cases the caller's text in place and stores each character's pak code; a
// character missing from the table gets code 0.
void text_to_codes(std::uint8_t* rdram, std::uint32_t text, std::uint32_t codes, std::uint32_t n) {
    for (std::uint32_t k = 0; k < n; ++k) {
        std::uint8_t ch = load_u8(rdram, text + k);
        if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
        store_u8(rdram, text + k, ch);
        std::uint8_t code = 0;
        for (std::uint32_t c = 0; c < ps::character_codes; ++c) {
            if (load_u8(rdram, ps::character_table + c) == ch) {
                code = static_cast<std::uint8_t>(c);
                break;
            }
        }
        store_u8(rdram, codes + k, code);
    }
}

void clear_entry(std::uint8_t* rdram, std::uint32_t entry) {
    store_u32(rdram, entry + ps::file_size, 0);
    store_u32(rdram, entry + ps::game_code, 0);
    vexo::store_u16(rdram, entry + ps::company_code, 0);
    store_u8(rdram, entry + ps::extension, 0);
    store_u8(rdram, entry + ps::name, 0);
}

std::int32_t init_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t port) {
    return signed_call(rdram, ctx, pak_init_port, {port});
}

// What the port holds after a motor probe and, without a rumble pak, a pak initialisation.
std::int32_t probe_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t port) {
    std::uint8_t rumble = 0;
    if (!no_controller(rdram, port)) {
        const std::uint32_t rec = ps::rumble_record(port);
        rumble = call(rdram, ctx, varkon::varkon_motor_init, {controller::si_queue, rec + ps::rumble_pfs, port}) == 0 ? 1 : 0;
    }
    store_u8(rdram, ps::rumble_record(port) + ps::rumble_flag, rumble);
    std::int32_t state = ps::state_rumble;
    if (rumble == 0) state = init_port(rdram, ctx, port) == 1 ? ps::state_pak : ps::state_nothing;
    set_state(rdram, port, state);
    return state;
}

std::int32_t repair(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t port) {
    const std::int32_t r = signed_call(rdram, ctx, varkon_pak_stub_ok, {ps::pak_handle(port)}) != 0 ? ps::failed : 0;
    init_port(rdram, ctx, port);
    return r;
}

}  // namespace

// a0 port: v0 the free-space query's result. Refreshes the port's section of the
// directory mirror; a file state that fails twice keeps what the call left.
GAME_FUNCTION(pak_query_files) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    const std::uint32_t pfs = ps::pak_handle(port);
    const std::uint32_t dir = table(rdram);
    if (dir != 0) {
        for (std::uint32_t i = 0; i < ps::entry_count; ++i) {
            const std::uint32_t entry = ps::entry_in(dir, port, i);
            std::uint32_t r = call(rdram, ctx, varkon_pak_file_state, {pfs, i, entry});
            if (r != 0 && r != pfs_no_such_file) r = call(rdram, ctx, varkon_pak_file_state, {pfs, i, entry});
            if (r == pfs_no_such_file) clear_entry(rdram, entry);
        }
    }
    abi::StackFrame frame(ctx, 8);
    const std::int32_t r = signed_call(rdram, ctx, varkon_pak_free_blocks, {pfs, frame.at(0)});
    const std::uint32_t dir_now = table(rdram);
    if (r == 0 && dir_now != 0) store_u32(rdram, dir_now + ps::section_size * port + ps::free_bytes, load_u32(rdram, frame.at(0)));
    vexo::return_s32(ctx, r);
}

// a0 port: v0 1 when the pak ends ready or damaged. At most four initialisations; the
// state becomes 3 only here, when one succeeds.
GAME_FUNCTION(pak_init_port) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (no_controller(rdram, port)) {
        set_status(rdram, port, ps::status_absent);
        vexo::return_s32(ctx, 0);
        return;
    }
    for (int attempts = 0;;) {
        const std::uint32_t r = call(rdram, ctx, varkon_pak_init, {controller::si_queue, ps::pak_handle(port), port});
        switch (r) {
            case 0: case 2: set_status(rdram, port, ps::status_pending); break;
            case 1: set_status(rdram, port, ps::status_absent); break;
            case 4: case 11: set_status(rdram, port, ps::status_failing); break;
            case 10: set_status(rdram, port, ps::status_damaged); break;
            default: break;
        }
        if (status_of(rdram, port) == ps::status_pending) {
            set_state(rdram, port, ps::state_pak);
            const std::int32_t q = signed_call(rdram, ctx, pak_query_files, {port});
            set_status(rdram, port, q == 0 ? ps::status_ready : ps::status_damaged);
            break;
        }
        ++attempts;
        if (status_of(rdram, port) == ps::status_absent || attempts > 3) break;
    }
    const std::int32_t s = status_of(rdram, port);
    vexo::return_s32(ctx, s == ps::status_ready || s == ps::status_damaged ? 1 : 0);
}

GAME_FUNCTION(pak_probe_all_ports) {
    lock_bus(rdram, ctx);
    for (std::uint32_t port = 0; port < ps::ports; ++port) probe_port(rdram, ctx, port);
    release_bus(rdram, ctx);
}

// a0 port: v0 the new state (1 nothing usable, 2 rumble pak, 3 controller pak).
GAME_FUNCTION(pak_check_port) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    lock_bus(rdram, ctx);
    const std::int32_t state = probe_port(rdram, ctx, port);
    release_bus(rdram, ctx);
    vexo::return_s32(ctx, state);
}

// a0 port: v0 the rumble flag; no lock and no state change.
GAME_FUNCTION(pak_probe_rumble) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    std::uint8_t rumble = 0;
    if (!no_controller(rdram, port)) {
        const std::uint32_t rec = ps::rumble_record(port);
        rumble = call(rdram, ctx, varkon::varkon_motor_init, {controller::si_queue, rec + ps::rumble_pfs, port}) == 0 ? 1 : 0;
    }
    store_u8(rdram, ps::rumble_record(port) + ps::rumble_flag, rumble);
    vexo::return_s32(ctx, rumble);
}

GAME_FUNCTION(pak_port_status) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, has_pak(rdram, port) ? status_of(rdram, port) : ps::status_absent);
}

GAME_FUNCTION(pak_port_is_damaged) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, has_pak(rdram, port) && status_of(rdram, port) == ps::status_damaged ? 1 : 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_port_has_rumble) {
    vexo::return_s32(ctx, state_of(rdram, vexo::arg_u32(ctx, 0)) == ps::state_rumble ? 1 : 0);
}

// a0 port, a1 count out: v0 the status; the count of free entries when the pak is ready.
// Without a directory mirror no entry is known to be free.
GAME_FUNCTION(pak_count_free_entries) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    std::uint32_t count = 0;
    const std::int32_t status = status_of(rdram, port);
    const std::uint32_t dir = table(rdram);
    if (status == ps::status_ready && dir != 0) {
        for (std::uint32_t i = 0; i < ps::entry_count; ++i)
            if (load_u32(rdram, ps::entry_in(dir, port, i) + ps::file_size) == 0) ++count;
    }
    store_u32(rdram, vexo::arg_u32(ctx, 1), count);
    vexo::return_s32(ctx, status);
}

// a0 port, a1 pages out: v0 the status; the free pages when the pak is ready, else 0.
GAME_FUNCTION(pak_free_pages) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::int32_t status = status_of(rdram, port);
    const std::uint32_t dir = table(rdram);
    std::int32_t pages = 0;
    if (status == ps::status_ready && dir != 0)
        pages = load_s32(rdram, dir + ps::section_size * port + ps::free_bytes) / static_cast<std::int32_t>(ps::page_size);
    store_u32(rdram, vexo::arg_u32(ctx, 1), static_cast<std::uint32_t>(pages));
    vexo::return_s32(ctx, status);
}

// a0 port, a1 entry, a2 pages out.
GAME_FUNCTION(pak_file_pages) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::uint32_t dir = table(rdram);
    const std::uint32_t size = dir != 0 ? load_u32(rdram, ps::entry_in(dir, port, vexo::arg_u32(ctx, 1)) + ps::file_size) : 0;
    store_u32(rdram, vexo::arg_u32(ctx, 2), pages_for(size) / ps::page_size);
    vexo::return_s32(ctx, 0);
}

namespace {
// a0 port, a1 entry, a2 address out: the address of one field of the entry, 0 without a
// directory mirror.
void entry_field_address(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::uint32_t dir = table(rdram);
    store_u32(rdram, vexo::arg_u32(ctx, 2), dir != 0 ? ps::entry_in(dir, port, vexo::arg_u32(ctx, 1)) + field : 0);
    vexo::return_s32(ctx, 0);
}
}  // namespace

GAME_FUNCTION(pak_entry_name_addr) { entry_field_address(rdram, ctx, ps::name); }
GAME_FUNCTION(pak_entry_ext_addr) { entry_field_address(rdram, ctx, ps::extension); }

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_bytes_to_pages) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(pages_for(vexo::arg_u32(ctx, 0)) / ps::page_size));
}

// a0 port, a1 entry, a2 used out, a3 name out (16 bytes); stack: extension out (4 bytes),
// pages out, company out (3 bytes), game code out (5 bytes). A free entry writes only used.
GAME_FUNCTION(pak_file_info) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::uint32_t dir = table(rdram);
    const std::uint32_t entry = dir != 0 ? ps::entry_in(dir, port, vexo::arg_u32(ctx, 1)) : 0;
    const std::uint32_t size = entry != 0 ? load_u32(rdram, entry + ps::file_size) : 0;
    store_u32(rdram, vexo::arg_u32(ctx, 2), size != 0 ? 1 : 0);
    if (size != 0) {
        store_u32(rdram, vexo::stack_arg_u32(rdram, ctx, 1), size / ps::page_size);
        const std::uint32_t company = vexo::stack_arg_u32(rdram, ctx, 2);
        for (std::uint32_t k = 0; k < 2; ++k) store_u8(rdram, company + k, load_u8(rdram, entry + ps::company_code + k));
        store_u8(rdram, company + 2, 0);
        const std::uint32_t game_code = vexo::stack_arg_u32(rdram, ctx, 3);
        for (std::uint32_t k = 0; k < 4; ++k) store_u8(rdram, game_code + k, load_u8(rdram, entry + ps::game_code + k));
        store_u8(rdram, game_code + 4, 0);
        put_text(rdram, vexo::arg_u32(ctx, 3), codes_as_text(rdram, entry + ps::name, ps::name_length));
        put_text(rdram, vexo::stack_arg_u32(rdram, ctx, 0), codes_as_text(rdram, entry + ps::extension, ps::extension_length));
    }
    vexo::return_s32(ctx, 0);
}

// a0 name (text), a1 port, a2 entry out (may be 0): v0 1 for the first entry whose name
// reads as the text, else 0.
GAME_FUNCTION(pak_find_name) {
    const std::uint32_t port = vexo::arg_u32(ctx, 1);
    const std::uint32_t dir = table(rdram);
    if (!has_pak(rdram, port) || dir == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    std::string wanted;
    for (std::uint32_t k = 0; k <= ps::name_length; ++k) {
        const std::uint8_t ch = load_u8(rdram, vexo::arg_u32(ctx, 0) + k);
        if (ch == 0) break;
        wanted.push_back(static_cast<char>(ch));
    }
    for (std::uint32_t i = 0; i < ps::entry_count; ++i) {
        const std::string text = codes_as_text(rdram, ps::entry_in(dir, port, i) + ps::name, ps::name_length);
        if (std::string(text.c_str()) == wanted) {
            if (vexo::arg_u32(ctx, 2) != 0) store_u32(rdram, vexo::arg_u32(ctx, 2), i);
            vexo::return_s32(ctx, 1);
            return;
        }
    }
    vexo::return_s32(ctx, 0);
}

// a0 port, a1 extension out (4 bytes): the first letter A..P that no file on the pak
// starts its extension with; -1 when all sixteen are taken.
GAME_FUNCTION(pak_free_extension) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    std::uint32_t used = 0;
    if (const std::uint32_t dir = table(rdram); dir != 0) {
        for (std::uint32_t i = 0; i < ps::entry_count; ++i) {
            const std::uint32_t entry = ps::entry_in(dir, port, i);
            if (load_u32(rdram, entry + ps::file_size) == 0) continue;
            const auto first = static_cast<std::int8_t>(codes_as_text(rdram, entry + ps::extension, ps::extension_length)[0]);
            used |= 1u << ((first - 1) & 31);
        }
    }
    std::uint32_t k = 0;
    std::int32_t result = 0;
    while ((used >> k & 1) != 0) {
        if (++k > 15) {
            result = ps::failed;
            break;
        }
    }
    const std::uint32_t out = vexo::arg_u32(ctx, 1);
    store_u8(rdram, out, static_cast<std::uint8_t>('A' + k));
    for (std::uint32_t n = 1; n < 4; ++n) store_u8(rdram, out + n, 0);
    vexo::return_s32(ctx, result);
}

// a0 port, a1 length, a2 data, a3 name (16 characters); stack: file number out,
// extension (4 characters), company code (2), game code (4). Creates the file and writes
// it whole; a failed write deletes it again. The directory mirror follows either way.
GAME_FUNCTION(pak_write_file) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::uint32_t length = vexo::arg_u32(ctx, 1);
    const std::uint32_t data = vexo::arg_u32(ctx, 2);
    const std::uint32_t name = vexo::arg_u32(ctx, 3);
    const std::uint32_t number_out = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t ext = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t company_text = vexo::stack_arg_u32(rdram, ctx, 2);
    const std::uint32_t game_text = vexo::stack_arg_u32(rdram, ctx, 3);
    lock_bus(rdram, ctx);
    std::int32_t result = status_of(rdram, port);
    if (result == ps::status_ready) {
        abi::StackFrame codes(ctx, ps::extension_length + ps::name_length);
        const std::uint32_t ext_codes = codes.at(0);
        const std::uint32_t name_codes = codes.at(ps::extension_length);
        text_to_codes(rdram, ext, ext_codes, ps::extension_length);
        text_to_codes(rdram, name, name_codes, ps::name_length);
        const std::uint32_t size = pages_for(length);
        const std::uint32_t company = static_cast<std::uint32_t>(load_u8(rdram, company_text)) << 8 | load_u8(rdram, company_text + 1);
        std::uint32_t game_code = 0;
        for (std::uint32_t k = 0; k < 4; ++k) game_code = game_code << 8 | load_u8(rdram, game_text + k);
        const std::uint32_t pfs = ps::pak_handle(port);
        result = ps::failed;
        if (call(rdram, ctx, varkon_pak_allocate_file, {pfs, company, game_code, name_codes, ext_codes, size, number_out}) == 0) {
            if (call(rdram, ctx, varkon_pak_read_write_file, {pfs, load_u32(rdram, number_out), pak_write, 0, size, data}) == 0) {
                result = 0;
            } else {
                call(rdram, ctx, varkon_pak_delete_file, {pfs, company, game_code, name_codes, ext_codes});
            }
        }
        init_port(rdram, ctx, port);
    }
    release_bus(rdram, ctx);
    vexo::return_s32(ctx, result);
}

// a0 port, a1 length, a2 data, a3 name; stack: extension, game code, file number out (may
// be 0). Writes, reads back and compares, up to four times; a mismatch deletes the file
// before the next try. Only a matching read-back stores the file number.
GAME_FUNCTION(pak_store_game) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::uint32_t length = vexo::arg_u32(ctx, 1);
    const std::uint32_t data = vexo::arg_u32(ctx, 2);
    const std::uint32_t name = vexo::arg_u32(ctx, 3);
    const std::uint32_t ext = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t game_text = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t number_out = vexo::stack_arg_u32(rdram, ctx, 2);
    const std::uint32_t size = pages_for(length);
    const HeapBlock copy = allocate(rdram, ctx, size, ps::verify_copy_owner);
    if (copy.data == 0) {
        release_block(rdram, ctx, copy);
        vexo::return_s32(ctx, ps::failed);
        return;
    }
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t local_number = frame.at(0);
    std::int32_t r = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::uint32_t company = call(rdram, ctx, ptr_or_default, {ps::company_text});
        r = signed_call(rdram, ctx, pak_write_file, {port, length, data, name, local_number, ext, company, game_text});
        if (r != 0) break;
        bool read_back = false;
        if (has_pak(rdram, port)) {
            if (call(rdram, ctx, res_get_sync_frames, {}) == 0) call(rdram, ctx, res_set_sync_frames, {1});
            const HeapBlock buffer = allocate(rdram, ctx, size, ps::read_buffer_owner);
            if (buffer.data == 0) {
                // Without room to read it back the file cannot be trusted: it goes again.
                release_block(rdram, ctx, buffer);
                call(rdram, ctx, pak_delete_file, {port, load_u32(rdram, local_number)});
                r = ps::failed;
                break;
            }
            lock_bus(rdram, ctx);
            if (status_of(rdram, port) == ps::status_ready &&
                call(rdram, ctx, varkon_pak_read_write_file,
                     {ps::pak_handle(port), load_u32(rdram, local_number), pak_read, 0, size, buffer.data}) == 0) {
                for (std::uint32_t k = 0; k < size; ++k) store_u8(rdram, copy.data + k, load_u8(rdram, buffer.data + k));
                read_back = true;
            }
            release_bus(rdram, ctx);
            release_block(rdram, ctx, buffer);
        }
        if (read_back && call(rdram, ctx, memcmp, {copy.data, data, length}) == 0) {
            if (number_out != 0) store_u32(rdram, number_out, load_u32(rdram, local_number));
            break;
        }
        if (call(rdram, ctx, pak_delete_file, {port, load_u32(rdram, local_number)}) != 0) break;
    }
    release_block(rdram, ctx, copy);
    vexo::return_s32(ctx, r);
}

// a0 port, a1 file number, a2 destination, a3 length.
GAME_FUNCTION(pak_load_game) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    const std::uint32_t number = vexo::arg_u32(ctx, 1);
    const std::uint32_t destination = vexo::arg_u32(ctx, 2);
    const std::uint32_t length = vexo::arg_u32(ctx, 3);
    if (call(rdram, ctx, res_get_sync_frames, {}) == 0) call(rdram, ctx, res_set_sync_frames, {1});
    const std::uint32_t size = pages_for(length);
    const HeapBlock buffer = allocate(rdram, ctx, size, ps::read_buffer_owner);
    if (buffer.data == 0) {
        release_block(rdram, ctx, buffer);
        vexo::return_s32(ctx, ps::failed);
        return;
    }
    lock_bus(rdram, ctx);
    std::int32_t result = status_of(rdram, port);
    if (result == ps::status_ready) {
        result = ps::failed;
        if (call(rdram, ctx, varkon_pak_read_write_file, {ps::pak_handle(port), number, pak_read, 0, size, buffer.data}) == 0) {
            for (std::uint32_t k = 0; k < length; ++k) store_u8(rdram, destination + k, load_u8(rdram, buffer.data + k));
            result = 0;
        }
    }
    release_bus(rdram, ctx);
    release_block(rdram, ctx, buffer);
    vexo::return_s32(ctx, result);
}

// a0 port, a1 directory entry.
GAME_FUNCTION(pak_delete_file) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry_number = vexo::arg_u32(ctx, 1);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    lock_bus(rdram, ctx);
    std::int32_t result = status_of(rdram, port);
    if (result == ps::status_ready) {
        result = ps::failed;
        if (const std::uint32_t dir = table(rdram); dir != 0) {
            const std::uint32_t entry = ps::entry_in(dir, port, entry_number);
            if (call(rdram, ctx, varkon_pak_delete_file,
                     {ps::pak_handle(port), vexo::load_u16(rdram, entry + ps::company_code), load_u32(rdram, entry + ps::game_code),
                      entry + ps::name, entry + ps::extension}) == 0)
                result = 0;
        }
        init_port(rdram, ctx, port);
    }
    release_bus(rdram, ctx);
    vexo::return_s32(ctx, result);
}

// a0 port: a damaged pak is repaired and initialised again (0, or -1 when the repair
// fails); any other status is the result.
GAME_FUNCTION(pak_repair_if_damaged) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    lock_bus(rdram, ctx);
    std::int32_t result = status_of(rdram, port);
    if (result == ps::status_damaged) result = repair(rdram, ctx, port);
    release_bus(rdram, ctx);
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(pak_repair) {
    const std::uint32_t port = vexo::arg_u32(ctx, 0);
    if (!has_pak(rdram, port)) {
        vexo::return_s32(ctx, ps::status_absent);
        return;
    }
    lock_bus(rdram, ctx);
    const std::int32_t result = repair(rdram, ctx, port);
    release_bus(rdram, ctx);
    vexo::return_s32(ctx, result);
}

// a0 codes, a1 text out, a2 n: zero codes before the first table character read as
// spaces, codes beyond the table as '~'; trailing spaces are dropped.
GAME_FUNCTION(pak_codes_to_text) {
    put_text(rdram, vexo::arg_u32(ctx, 1), codes_as_text(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 2)));
}

// a0 text (upper-cased in place), a1 codes out, a2 n.
GAME_FUNCTION(pak_text_to_codes) { text_to_codes(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2)); }

// a0 text, a1 n: looks at n + 1 characters, so a full name's terminator is seen too.
GAME_FUNCTION(pak_text_has_tilde) {
    const std::uint32_t text = vexo::arg_u32(ctx, 0);
    const std::uint32_t n = vexo::arg_u32(ctx, 1);
    std::int32_t found = 0;
    for (std::uint32_t k = 0; k <= n && found == 0; ++k) found = load_u8(rdram, text + k) == '~' ? 1 : 0;
    vexo::return_s32(ctx, found);
}

// The directory mirror for all four ports; start-up stops when the heap has no room.
GAME_FUNCTION(pak_save_init) {
    const HeapBlock dir = allocate(rdram, ctx, ps::table_size, ps::table_owner);
    if (dir.data == 0) heap_exhausted("pak_save_init", "controller-pak directory table", ps::ports, "ports", ps::table_size);
    store_u32(rdram, ps::directory_handle, dir.handle);
    store_u32(rdram, ps::directory_table, dir.data);
    vexo::fill_rdram(rdram, dir.data, 0, ps::table_size);
    store_u32(rdram, ps::ready_word, 1);
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(pak_save_release) {
    call(rdram, ctx, mem_purge_all, {});
    if (const std::uint32_t handle = load_u32(rdram, ps::directory_handle); handle != 0) call(rdram, ctx, mem_free_block, {handle});
    store_u32(rdram, ps::directory_table, 0);
    store_u32(rdram, ps::directory_handle, 0);
    store_u32(rdram, ps::ready_word, 0);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(pak_save_ready) {
    vexo::return_s32(ctx, load_s32(rdram, ps::ready_word));
}

}  // namespace game
