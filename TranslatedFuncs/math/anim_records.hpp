#pragma once
// Records of the keyframe animations: the chunk-table block format, the decoded block and
// its track header, the decoder's context words, the cubic-key state, the bit-packed
// arrays and streams, the track record and the frame locator.

#include <cstdint>

namespace game::anim {

// Chunk table: word 0 the count n, then off[0] .. off[n]; unset offsets hold the marker.
namespace chunk_table {
inline constexpr std::uint32_t count = 0x00;
inline constexpr std::uint32_t offsets = 0x04;
inline constexpr std::uint32_t unset = 0xDEADBEEF;
}  // namespace chunk_table

// Chunks of an animation block.
namespace block {
inline constexpr std::uint32_t yaw_table = 0;
inline constexpr std::uint32_t joint_map = 1;
inline constexpr std::uint32_t default_pose = 2;
inline constexpr std::uint32_t motion_table = 3;
inline constexpr std::uint32_t event_list = 4;
inline constexpr std::uint32_t tracks = 5;
inline constexpr std::uint32_t info = 6;
inline constexpr std::uint32_t chunk_count = 7;
inline constexpr std::uint32_t info_bytes = 24;
// Sub-chunks of the track chunk.
inline constexpr std::uint32_t track_header = 0;
inline constexpr std::uint32_t translations = 1;
inline constexpr std::uint32_t rotations = 2;
inline constexpr std::uint32_t track_chunk_count = 3;
}  // namespace block

// anim_header, 32 bytes.
namespace header {
inline constexpr std::uint32_t radius = 0x00;
inline constexpr std::uint32_t frames = 0x04;
inline constexpr std::uint32_t mode = 0x08;
inline constexpr std::uint32_t extra = 0x0C;
inline constexpr std::uint32_t rotation_tracks = 0x10;
inline constexpr std::uint32_t translation_tracks = 0x14;
inline constexpr std::uint32_t frames_f = 0x18;
inline constexpr std::uint32_t rate = 0x1C;
inline constexpr std::uint32_t size = 0x20;
}  // namespace header

// A decoded frame: x, y, z (and w for rotations) floats.
inline constexpr std::uint32_t frame_bytes = 16;

// Decoder context words.
namespace context {
inline constexpr std::uint32_t frames = 0x80131BD0;
inline constexpr std::uint32_t raw_range = 0x80131BE0;
inline constexpr std::uint32_t frames_b = 0x80131BF0;
inline constexpr std::uint32_t kind = 0x80131C00;
inline constexpr std::uint32_t lo = 0x80131C10;
inline constexpr std::uint32_t hi = 0x80131C20;
inline constexpr std::uint32_t extra = 0x80131C30;
}  // namespace context

// Component decoders by stream mode, at their game addresses.
namespace decoder {
inline constexpr std::uint32_t cubic = 0x0024EAB0;
inline constexpr std::uint32_t quantised = 0x0024C824;
inline constexpr std::uint32_t raw = 0x0024EB68;
}  // namespace decoder

inline constexpr std::uint32_t stream_callback = 0x0024CE5C;

// anim_cubic, 0x30 bytes.
namespace cubic {
inline constexpr std::uint32_t width = 0x00;
inline constexpr std::uint32_t base = 0x04;
inline constexpr std::uint32_t range = 0x08;
inline constexpr std::uint32_t key0 = 0x0C;
inline constexpr std::uint32_t a = 0x10;
inline constexpr std::uint32_t b = 0x14;
inline constexpr std::uint32_t c = 0x18;
inline constexpr std::uint32_t d = 0x1C;
inline constexpr std::uint32_t duration = 0x20;
inline constexpr std::uint32_t start = 0x24;
inline constexpr std::uint32_t key = 0x28;
inline constexpr std::uint32_t key_count = 0x2C;
inline constexpr std::uint32_t size = 0x30;
}  // namespace cubic

// anim_qarray (0x14 bytes) and anim_qstream (0x10 bytes) share their first four words.
namespace qarray {
inline constexpr std::uint32_t cursor = 0x00;
inline constexpr std::uint32_t width = 0x04;
inline constexpr std::uint32_t base = 0x08;
inline constexpr std::uint32_t range = 0x0C;
inline constexpr std::uint32_t count = 0x10;
}  // namespace qarray

// anim_track, 0x14 bytes.
namespace track {
inline constexpr std::uint32_t time = 0x00;
inline constexpr std::uint32_t current = 0x04;    // s16
inline constexpr std::uint32_t requested = 0x06;  // s16
inline constexpr std::uint32_t yaw_frames = 0x08; // s16
inline constexpr std::uint32_t looped = 0x0A;     // byte
inline constexpr std::uint32_t active = 0x0B;     // byte
inline constexpr std::uint32_t loop_frame = 0x0C;
inline constexpr std::uint32_t handle = 0x10;
inline constexpr std::uint32_t size = 0x14;
inline constexpr std::uint32_t no_loop = 0xFFFF;
}  // namespace track

// anim_locator, 0x24 bytes.
namespace locator {
inline constexpr std::uint32_t joint_map = 0x00;
inline constexpr std::uint32_t pose = 0x04;
inline constexpr std::uint32_t translations = 0x08;
inline constexpr std::uint32_t rotations = 0x0C;
inline constexpr std::uint32_t rot_from = 0x10;
inline constexpr std::uint32_t rot_to = 0x14;
inline constexpr std::uint32_t pos_from = 0x18;
inline constexpr std::uint32_t pos_to = 0x1C;
inline constexpr std::uint32_t fraction = 0x20;
}  // namespace locator

}  // namespace game::anim
