/*
 * Builds the emulated-memory state that the sound server tests share, and records the calls made
 * to faked routines. SetUp empties the call log. set_up_manager writes the manager's start-up
 * words and then runs the request-list and channel-table init routines. put_definitions writes a
 * definition block and points the manager's block, entry-table, key and weight words at it.
 * layer_address and scale_bounds_address read the entry addresses that put_definitions saved, so
 * they work only after it runs and only for the indices it laid out. log_calls installs fakes that
 * append to calls, and call_names reduces that log to names.
 */
#include "server_fixture.hpp"

#include "vexo/memory.hpp"

namespace sound_test {

namespace {

constexpr std::uint32_t entry_header_size = 0x10;  // count, two offsets and the end offset
constexpr std::uint32_t scale_bounds_size = 4;
// Only the first 22 bytes of each 24-byte layer stride are zeroed before the fields are written;
// the last two bytes keep whatever memory held.
constexpr std::uint32_t layer_size = 22;
// Both bounds of an entry's random volume scale, in the scale's hundredths.
constexpr std::uint8_t full_scale = 100;

}  // namespace

// Prints the name and then each argument as 0x-prefixed hex, then switches the stream back to
// decimal so later numbers on the same stream are not printed in hex.
std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << call.name << std::hex;
    for (std::uint32_t arg : call.args) out << " 0x" << arg;
    return out << std::dec;
}

void ServerTest::SetUp() {
    GameTest::SetUp();
    // Empties the log after the base set-up, so each test sees only its own recorded calls.
    calls.clear();
}

void ServerTest::set_up_manager() {
    // The lock starts with a count of 0 and a one-message queue, built by the libultra call on the
    // lock's queue and slot.
    put_u32(m + mgr::lock + game::queue_lock::count, 0);
    call(game::osCreateMesgQueue, {m + mgr::lock + game::queue_lock::queue, m + mgr::lock + game::queue_lock::slot, 1});
    // Every channel's two-byte sound id slot becomes 0xFFFF, which the tests' signed reads see as
    // -1.
    for (std::uint32_t i = 0; i < mgr::channel_count; ++i) put_u16(m + mgr::sound_ids + 2 * i, 0xFFFF);
    put_u16(m + mgr::pending_channel, 0xFFFF);
    put_u16(m + mgr::current_id, 0xFFFF);
    put_u32(m + mgr::current_owner, word(-1));
    put_u8(m + mgr::request_pan, 0x40);
    put_f32(m + mgr::effects_level, 1.0f);
    put_f32(m + mgr::music_level, 1.0f);
    put_f32(m + mgr::stream_level, 1.0f);
    put_u32(m + mgr::ambient_enable, 1);
    put_f32(m + mgr::pitch_multiplier, 1.0f);
    put_u32(m + mgr::output_mode, 1);
    // The two init routines run last and receive the manager address; they must be real or faked
    // before this call.
    call(game::snd_reqlist_init, {request_list, m});
    call(game::snd_chan_table_init, {table, m});
}

// Layout for two entries: keys at definitions, weights at +8, and the entry table at +16 holding
// the count and three offsets. The first entry then starts at entry_table + 16.
void ServerTest::put_definitions(const std::vector<Entry>& entries) {
    const auto count = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t keys = definitions;
    const std::uint32_t weights = keys + 4 * count;
    const std::uint32_t entry_table = weights + 4 * count;
    std::uint32_t entry = entry_table + 4 + 4 * (count + 1);
    put_u32(entry_table, count);
    entry_addresses_.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        put_u32(keys + 4 * i, word(e.key));
        put_u32(weights + 4 * i, word(e.weight));
        // Entry offsets are relative to the entry table, not to the block start.
        put_u32(entry_table + 4 + 4 * i, entry - entry_table);
        // The layer list begins after the four-word header and the four bytes kept for the scale
        // bounds, of which only two are written.
        const std::uint32_t layers = entry + entry_header_size + scale_bounds_size;
        // The list header is taken as 8 bytes here, so an entry with two layers ends at layers + 8
        // + 48.
        const std::uint32_t end = layers + 8 + layer_stride * static_cast<std::uint32_t>(e.layers.size());
        // Header words: 2, then the offsets of the scale bounds, the layer list and the entry's
        // end, each measured from the entry's start.
        put_u32(entry, 2);
        put_u32(entry + 4, entry_header_size);
        put_u32(entry + 8, layers - entry);
        put_u32(entry + 12, end - entry);
        put_u8(entry + entry_header_size, full_scale);
        put_u8(entry + entry_header_size + 1, full_scale);
        put_u32(layers + game::snd_definition::layer_stride, layer_stride);
        put_u32(layers + game::snd_definition::layer_count, static_cast<std::uint32_t>(e.layers.size()));
        for (std::uint32_t k = 0; k < e.layers.size(); ++k) {
            const Layer& l = e.layers[k];
            const std::uint32_t rec = layers + game::snd_definition::layer_records + layer_stride * k;
            for (std::uint32_t b = 0; b < layer_size; ++b) put_u8(rec + b, 0);
            put_u16(rec + game::snd_layer::sound_number, static_cast<std::uint16_t>(l.sound_number));
            put_u16(rec + game::snd_layer::delay, static_cast<std::uint16_t>(l.delay));
            put_u8(rec + game::snd_layer::priority, static_cast<std::uint8_t>(l.priority));
            put_u8(rec + game::snd_layer::chance, static_cast<std::uint8_t>(l.chance));
            put_u16(rec + game::snd_layer::curve_flags, l.curve_flags);
            put_u16(rec + game::snd_layer::volume_envelope, 0xFFFF);
            put_u16(rec + game::snd_layer::pitch_envelope, 0xFFFF);
            put_u16(rec + game::snd_layer::pan_envelope, 0xFFFF);
            put_u8(rec + game::snd_layer::fx_mix, static_cast<std::uint8_t>(l.fx_mix));
        }
        // Saved in entry order; these positions are the indices that layer_address and
        // scale_bounds_address accept.
        entry_addresses_.push_back(entry);
        entry = end;
    }
    // A final offset after the last entry marks the end of the block, giving count + 1 offsets in
    // all.
    put_u32(entry_table + 4 + 4 * count, entry - entry_table);
    put_u32(m + mgr::definition_block, definitions);
    put_u32(m + mgr::definition_block_size, entry - definitions);
    put_u32(m + mgr::entry_table, entry_table);
    put_u32(m + mgr::entry_count, count);
    put_u32(m + mgr::keys, keys);
    put_u32(m + mgr::weights, weights);
}

std::uint32_t ServerTest::layer_address(std::uint32_t entry, std::uint32_t k) const {
    // Retraces put_definitions: the scale bounds, four bytes on to the layer list, then its record
    // offset and k strides. An index past the laid-out entries throws from vector::at.
    return scale_bounds_address(entry) + scale_bounds_size + game::snd_definition::layer_records + layer_stride * k;
}

std::uint32_t ServerTest::scale_bounds_address(std::uint32_t entry) const {
    return entry_addresses_.at(entry) + entry_header_size;
}

void ServerTest::log_calls(MipsFunction function, const std::string& name, unsigned arg_count, std::int32_t result) {
    fake(function, [this, name, arg_count, result](std::uint8_t* r, MipsContext* c) {
        Call logged{name, {}};
        for (unsigned n = 0; n < arg_count; ++n) {
            // Arguments 0 to 3 come from a0-a3 and later ones from the stack words, so argument 4
            // is stack word 0.
            logged.args.push_back(n < 4 ? vexo::arg_u32(c, n) : vexo::stack_arg_u32(r, c, n - 4));
        }
        calls.push_back(logged);
        vexo::return_s32(c, result);
    });
}

std::vector<std::string> ServerTest::call_names() const {
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.name);
    return names;
}

}  // namespace sound_test
