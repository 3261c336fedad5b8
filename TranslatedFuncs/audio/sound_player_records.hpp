#pragma once
// The sound player's records: the player, its sound-state slots, its configuration and
// its events. The bank records it plays from are in sequence_records.hpp.

#include <cstdint>

namespace game::al {

// ALSndPlayer.
namespace snd_player {
inline constexpr std::uint32_t node = 0x00;       // ALPlayer
inline constexpr std::uint32_t evtq = 0x14;       // ALEventQueue
inline constexpr std::uint32_t nextEvent = 0x28;  // ALEvent
inline constexpr std::uint32_t drvr = 0x38;
inline constexpr std::uint32_t target = 0x3C;  // s32, -1 = none
inline constexpr std::uint32_t sndState = 0x40;
inline constexpr std::uint32_t maxSounds = 0x44;  // s32
inline constexpr std::uint32_t frameTime = 0x48;  // s32
inline constexpr std::uint32_t nextDelta = 0x4C;  // s32
inline constexpr std::uint32_t curTime = 0x50;    // s32
inline constexpr std::uint32_t size = 84;
// Game address of _sndpVoiceHandler, stored into the player's node.
inline constexpr std::uint32_t handler_address = 0x002E030C;
inline constexpr std::int32_t frame_time = 16000;
}  // namespace snd_player

// ALSoundState, one slot per sound.
namespace sound_state {
inline constexpr std::uint32_t voice = 0x00;  // ALVoice
inline constexpr std::uint32_t sound = 0x1C;  // 0 = slot free
inline constexpr std::uint32_t priority = 0x20;  // s16
inline constexpr std::uint32_t pitch = 0x24;     // f32
inline constexpr std::uint32_t state = 0x28;     // s32
inline constexpr std::uint32_t vol = 0x2C;       // s16
inline constexpr std::uint32_t pan = 0x2E;       // u8
inline constexpr std::uint32_t fxMix = 0x2F;     // u8
inline constexpr std::uint32_t size = 48;
// Values of `state`.
inline constexpr std::int32_t stopped = 0;
inline constexpr std::int32_t playing = 1;
inline constexpr std::int32_t stopping = 2;
// What alSndpAllocate gives a slot.
inline constexpr std::int16_t initial_priority = 5;
inline constexpr std::uint8_t centre_pan = 64;
}  // namespace sound_state

// ALSndpConfig.
namespace sndp_config {
inline constexpr std::uint32_t maxSounds = 0x00;  // s32
inline constexpr std::uint32_t maxEvents = 0x04;  // s32
inline constexpr std::uint32_t heap = 0x08;
}  // namespace sndp_config

// A sound player's event: the slot concerned and the new value.
namespace sndp_event {
inline constexpr std::uint32_t state = 0x04;
inline constexpr std::uint32_t value = 0x08;  // u8 pan or mix, s16 volume, f32 pitch
}  // namespace sndp_event

enum SndpEventKind : std::int16_t {
    AL_SNDP_PLAY_EVT = 0,
    AL_SNDP_STOP_EVT = 1,
    AL_SNDP_PAN_EVT = 2,
    AL_SNDP_VOL_EVT = 3,
    AL_SNDP_PITCH_EVT = 4,
    AL_SNDP_API_EVT = 5,
    AL_SNDP_DECAY_EVT = 6,
    AL_SNDP_END_EVT = 7,
    AL_SNDP_FX_EVT = 8,
};

// The sound player's data in the cartridge image, read at run time.
namespace sndp_data {
inline constexpr std::uint32_t min_pitch = 0x800FE8B4;      // f32
inline constexpr std::uint32_t division_limit = 0x800FE8D0;  // f64
inline constexpr std::uint32_t initial_pitch = 0x800FE8E0;  // f32
}  // namespace sndp_data

}  // namespace game::al
