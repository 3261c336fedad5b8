#pragma once
// Fixture for the sound server's play, control and request-list tests: the manager record
// set up as the audio start-up leaves it, a synthetic sound definition block, and a log of
// the calls that fakes record.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "../../core/queue_lock.hpp"
#include "../channel_records.hpp"
#include "../request_list_records.hpp"
#include "../sound_manager_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace sound_test {

namespace mgr = game::snd_manager;
namespace ch = game::snd_channel;

// One layer of a synthetic definition entry.
struct Layer {
    std::int16_t sound_number = 0;
    std::int16_t delay = 0;
    std::int8_t priority = 10;
    std::int8_t chance = 100;
    std::uint16_t curve_flags = 0;
    std::int8_t fx_mix = 0;
};

// One definition entry: the group key it answers to, its weight and its layers.
struct Entry {
    std::int32_t key = 0;
    std::int32_t weight = 1;
    std::vector<Layer> layers;
};

struct Call {
    std::string name;
    std::vector<std::uint32_t> args;
    bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Call& call);

class ServerTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t m = mgr::address;
    static constexpr std::uint32_t table = m + mgr::channel_table;
    static constexpr std::uint32_t request_list = m + mgr::request_list;
    static constexpr std::uint32_t definitions = 0x80400000;
    static constexpr std::uint32_t layer_stride = 24;

    void SetUp() override;

    // Sets the manager's words as the audio start-up does (the request list and the channel
    // table included; their routines must be real or faked by then).
    void set_up_manager();
    // Lays out the keys, weights and entries (keys ascending) as a definition block from
    // `definitions` to the last entry's end, and points the manager at them.
    void put_definitions(const std::vector<Entry>& entries);
    // Address of layer k of entry i as laid out by put_definitions.
    std::uint32_t layer_address(std::uint32_t entry, std::uint32_t k) const;
    // Address of entry i's two bounds of the random volume scale.
    std::uint32_t scale_bounds_address(std::uint32_t entry) const;

    static std::uint32_t channel(std::uint32_t i) { return table + game::snd_channel_table::records + ch::size * i; }
    static std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }
    std::int32_t s32_at(std::uint32_t addr) const { return static_cast<std::int32_t>(u32_at(addr)); }
    std::int16_t s16_at(std::uint32_t addr) const { return static_cast<std::int16_t>(u16_at(addr)); }

    // Fakes `function` with one that logs its name and its first `arg_count` arguments
    // (stack words after a0-a3) and returns `result` in v0.
    void log_calls(MipsFunction function, const std::string& name, unsigned arg_count, std::int32_t result = 0);
    std::vector<std::string> call_names() const;

    std::vector<Call> calls;

private:
    std::vector<std::uint32_t> entry_addresses_;
};

}  // namespace sound_test
