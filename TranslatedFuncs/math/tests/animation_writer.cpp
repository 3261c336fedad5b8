/*
 * Builds an animation block in RDRAM through the game's chunk-table and bit-writer routines and
 * returns its bytes. The block is a seven-chunk table of yaws, joint map, default pose, a
 * one-record motion table, events, a track chunk with a header and the translation and rotation
 * streams, and an info record. Small chunks are composed in scratch space 0x200000 past the block,
 * and the streams follow that space.
 */
#include "animation_writer.hpp"

#include <algorithm>
#include <bit>

#include "../../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace anim_test {

namespace {

// Work space behind the block: small chunks, then the streams.
constexpr std::uint32_t scratch_offset = 0x200000;
constexpr std::uint32_t scratch_bytes = 0x1000;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Writes fields at a cursor kept in RDRAM, through the game's writers.
class FieldWriter {
public:
    // The cursor comes from anim_bit_cursor and is kept in the RDRAM word at cursor_at so the
    // game's writers can advance it; start_ records where the stream begins.
    FieldWriter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor_at, std::uint32_t stream)
        : rdram_(rdram), ctx_(ctx), cursor_at_(cursor_at) {
        vexo::store_u32(rdram, cursor_at, game::abi::call(rdram, ctx, game::anim_bit_cursor, {stream}));
        start_ = vexo::load_u32(rdram, cursor_at);
    }
    // The writers mask with 2^(n mod 32) − 1, so a 32-bit field goes in two halves.
    void field(std::uint32_t n, std::uint32_t value) {
        if (n == 32) {
            field(16, value & 0xFFFF);
            field(16, value >> 16);
            return;
        }
        game::abi::call(rdram_, ctx_, game::anim_bits_write, {cursor_at_, n, value});
    }
    // Writes `value` quantised to n bits over base..base + range, passing the floats as their bit
    // patterns.
    void level(std::uint32_t n, float base, float range, float value) {
        game::abi::call(rdram_, ctx_, game::anim_bits_write_quant, {cursor_at_, n, bits(base), bits(range), bits(value)});
    }
    // Bits written so far, rounded up to whole bytes: 37 bits give 5.
    std::uint32_t bytes() const { return (vexo::load_u32(rdram_, cursor_at_) - start_ + 7) / 8; }

private:
    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t cursor_at_;
    std::uint32_t start_ = 0;
};

// One component in the layout its decoder reads. Mode 2 stores every frame as a raw float, and
// mode 1 stores a range, a width and one level per frame. Any other mode stores a key count, range
// and width, then keys of a 6-bit duration and four levels each.
void write_component(FieldWriter& w, const Animation& a, const Ramp& ramp, bool rotation) {
    w.field(31, 0x2A2A2A2A);  // read and ignored by the decoder
    const float min = rotation ? rotation_lo : a.translation_min;
    const float max = rotation ? rotation_hi : a.translation_max;
    auto range_fields = [&] {
        // Rotations use the extreme 6-bit fractions 0 and 63 instead of raw float bounds, while
        // their levels are still quantised over rotation_lo..rotation_hi.
        if (rotation) {
            w.field(6, 0);
            w.field(6, 63);
        } else {
            w.field(32, bits(min));
            w.field(32, bits(max));
        }
    };
    if (a.mode == 2) {
        for (std::int32_t j = 0; j < a.frames; ++j) w.field(32, bits(ramp.at(j)));
    } else if (a.mode == 1) {
        range_fields();
        w.field(6, a.width);
        for (std::int32_t j = 0; j < a.frames; ++j) w.level(a.width, min, max - min, ramp.at(j));
    } else {
        std::vector<std::int32_t> durations;
        // Frames are split into keys of at most max_key_frames: 10 frames with a limit of 4 give
        // 4, 4 and 2.
        for (std::int32_t left = a.frames; left > 0; left -= static_cast<std::int32_t>(a.max_key_frames)) {
            durations.push_back(std::min<std::int32_t>(left, static_cast<std::int32_t>(a.max_key_frames)));
        }
        // With no frames, a single one-frame key is still written.
        if (durations.empty()) durations.push_back(1);
        w.field(6, static_cast<std::uint32_t>(durations.size()));
        range_fields();
        w.field(6, a.width);
        std::int32_t first = 0;
        for (std::int32_t d : durations) {
            w.field(6, static_cast<std::uint32_t>(d));
            // A key over frames first..first + d - 1 samples the ramp at its start, quarter, half
            // and end: first 4 and d 4 give frames 4, 4.75, 5.5 and 7.
            const float span = static_cast<float>(d - 1);
            for (float y : {0.0f, 0.25f, 0.5f, 1.0f}) {
                w.level(a.width, min, max - min, ramp.start + ramp.step * (static_cast<float>(first) + span * y));
            }
            first += d;
        }
    }
}

std::uint32_t append(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t source,
                     std::uint32_t size) {
    // With a source of 0, the caller fills in the returned entry address, as for the motion record
    // and the track header.
    return game::abi::call(rdram, ctx, game::chunk_table_append, {table, source, size});
}

}  // namespace

std::uint32_t write_stream(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at, const Animation& animation,
                           bool rotations) {
    game::abi::StackFrame frame(ctx, 8);
    FieldWriter w(rdram, ctx, frame.at(0), at);
    if (rotations) {
        for (const auto& track : animation.rotations)
            for (const Ramp& r : track) write_component(w, animation, r, true);
    } else {
        for (const auto& track : animation.translations)
            for (const Ramp& r : track) write_component(w, animation, r, false);
    }
    // Stream sizes are padded to 8 bytes so the next stream or table starts aligned: 13 bytes
    // become 16.
    return (w.bytes() + 7) & ~7u;
}

std::vector<std::uint8_t> write_animation(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t at,
                                          const Animation& a) {
    const std::uint32_t scratch = at + scratch_offset;
    const std::uint32_t streams = scratch + scratch_bytes;
    auto call = [&](MipsFunction f, std::initializer_list<std::uint32_t> args) {
        return game::abi::call(rdram, ctx, f, args);
    };
    vexo::fill_rdram(rdram, scratch, 0, scratch_bytes);
    call(game::chunk_table_init, {at, 7});

    // 0: yaw table.
    vexo::store_u16(rdram, scratch + 6, static_cast<std::uint16_t>(a.yaws.size()));
    for (std::size_t i = 0; i < a.yaws.size(); ++i) vexo::store_u16(rdram, scratch + 8 + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(a.yaws[i]));
    // Eight header bytes plus two per yaw, rounded up to 8: three yaws give 14, then 16.
    append(rdram, ctx, at, scratch, (8 + 2 * static_cast<std::uint32_t>(a.yaws.size()) + 7) & ~7u);
    // 1: joint map.
    const auto joints = static_cast<std::uint32_t>(a.joints.size());
    for (std::uint32_t j = 0; j < joints; ++j) {
        vexo::store_u16(rdram, scratch + 8 + 4 * j, static_cast<std::uint16_t>(a.joints[j].translation));
        vexo::store_u16(rdram, scratch + 10 + 4 * j, static_cast<std::uint16_t>(a.joints[j].rotation));
    }
    append(rdram, ctx, at, scratch, 8 + 4 * joints);
    // 2: default pose, 20-byte entries.
    vexo::store_u32(rdram, scratch, 20);
    for (std::uint32_t j = 0; j < joints; ++j) {
        const std::uint32_t e = scratch + 8 + 20 * j;
        // A joint without a listed position or rotation leaves those bytes of its 20-byte entry as
        // scratch holds them.
        for (std::uint32_t k = 0; k < 3 && j < a.pose_positions.size(); ++k) vexo::store_f32(rdram, e + 4 * k, a.pose_positions[j][k]);
        for (std::uint32_t k = 0; k < 4 && j < a.pose_rotations.size(); ++k)
            vexo::store_u16(rdram, e + 12 + 2 * k, static_cast<std::uint16_t>(a.pose_rotations[j][k]));
    }
    append(rdram, ctx, at, scratch, 8 + 20 * joints);
    // 3: motion table of one record.
    const std::uint32_t motion = scratch + 0x800;
    call(game::chunk_table_init, {motion, 1});
    const std::uint32_t record = append(rdram, ctx, motion, 0, 12);
    vexo::store_u16(rdram, record + 2, a.loop_frame);
    vexo::store_f32(rdram, record + 8, a.speed);
    // 16 here and 24 for the track table match a header of 4 + 4 * (n + 1) bytes for n chunks,
    // rounded up to 8.
    append(rdram, ctx, at, motion, 16 + 12);
    // 4: event list, 4 bytes per event (the frame in the first halfword).
    vexo::store_u32(rdram, scratch + 4, static_cast<std::uint32_t>(a.events.size()));
    for (std::size_t i = 0; i < a.events.size(); ++i) vexo::store_u16(rdram, scratch + 8 + 4 * static_cast<std::uint32_t>(i), a.events[i]);
    append(rdram, ctx, at, scratch, 8 + 4 * static_cast<std::uint32_t>(a.events.size()));
    // 5: the track chunk: header and both streams.
    const std::uint32_t translation_bytes = write_stream(rdram, ctx, streams, a, false);
    const std::uint32_t rotation_at = streams + translation_bytes;
    const std::uint32_t rotation_bytes = write_stream(rdram, ctx, rotation_at, a, true);
    const std::uint32_t tracks = rotation_at + rotation_bytes;
    call(game::chunk_table_init, {tracks, 3});
    const std::uint32_t header = append(rdram, ctx, tracks, 0, 32);
    vexo::store_u32(rdram, header + 0x00, static_cast<std::uint32_t>(a.radius));
    vexo::store_u32(rdram, header + 0x04, static_cast<std::uint32_t>(a.frames));
    vexo::store_u32(rdram, header + 0x08, static_cast<std::uint32_t>(a.mode));
    vexo::store_u32(rdram, header + 0x0C, 0x5EEDF00D);
    vexo::store_u32(rdram, header + 0x10, static_cast<std::uint32_t>(a.rotations.size()));
    vexo::store_u32(rdram, header + 0x14, static_cast<std::uint32_t>(a.translations.size()));
    append(rdram, ctx, tracks, streams, translation_bytes);
    append(rdram, ctx, tracks, rotation_at, rotation_bytes);
    append(rdram, ctx, at, tracks, 24 + 32 + translation_bytes + rotation_bytes);
    // 6: info record.
    for (std::uint32_t k = 0; k < 6; ++k) vexo::store_u32(rdram, scratch + 4 * k, a.info[k]);
    append(rdram, ctx, at, scratch, 24);

    // The table's last offset word, past its seventh chunk, is the block's total size.
    const std::uint32_t size = vexo::load_u32(rdram, at + 4 + 4 * 7);
    std::vector<std::uint8_t> bytes(size);
    vexo::copy_from_rdram(bytes.data(), rdram, at, size);
    return bytes;
}

}  // namespace anim_test
