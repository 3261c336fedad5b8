#pragma once
// The audio driver's globals and records: the audio thread's queues and frame records,
// the sample DMA buffers and their state, and the codebook copies.

#include <cstdint>

namespace game::audio_driver {

inline constexpr std::uint32_t dma_buffers = 0x8012E5A0;  // 60 AudioDmaBuffer
inline constexpr std::uint32_t dma_message_slots = 0x8012EA50;
inline constexpr std::uint32_t command_lists = 0x8012EB40;  // 2 pointers
inline constexpr std::uint32_t frame_records = 0x8012EB48;  // 3 pointers
inline constexpr std::uint32_t synth_globals = 0x8012EB54;  // ALGlobals
inline constexpr std::uint32_t dma_state = 0x8012EBA0;      // AudioDmaState
inline constexpr std::uint32_t command_list_length = 0x8012EBB0;  // commands per list
inline constexpr std::uint32_t frame_message_slots = 0x8012EBC0;
inline constexpr std::uint32_t frame_samples = 0x8012EBF0;  // s32, a multiple of 16
inline constexpr std::uint32_t frame_queue = 0x8012EC00;
inline constexpr std::uint32_t sample_base = 0x8012EC20;  // cartridge offset of the sample data
inline constexpr std::uint32_t thread = 0x8012EC30;
inline constexpr std::uint32_t reply_queue = 0x8012EE60;
inline constexpr std::uint32_t dma_queue = 0x8012EE80;
inline constexpr std::uint32_t codebook_list = 0x8012EEA0;
inline constexpr std::uint32_t reply_message_slots = 0x8012EEB0;
inline constexpr std::uint32_t heap_pointer = 0x8012EEF0;
inline constexpr std::uint32_t stack = 0x8011FFE0;
inline constexpr std::uint32_t stack_size = 0x2800;
inline constexpr std::uint32_t frame_counter = 0x80102E70;
inline constexpr std::uint32_t dma_count = 0x80102E74;
inline constexpr std::uint32_t command_index = 0x80102E78;
inline constexpr std::uint32_t codebook_count = 0x80102E84;
inline constexpr std::uint32_t ready = 0x80102E90;
inline constexpr std::uint32_t heap_base = 0x80177600;
inline constexpr std::uint32_t heap_length = 0x80177670;

inline constexpr std::uint32_t thread_entry = 0x00243EC0;       // audio_thread
inline constexpr std::uint32_t dma_new_entry = 0x00244220;      // audio_dma_new
inline constexpr std::uint32_t dma_request_entry = 0x0024409C;  // audio_dma_request

inline constexpr std::uint32_t dma_buffer_count = 60;
inline constexpr std::uint32_t dma_buffer_bytes = 0x300;
inline constexpr std::uint32_t frame_record_count = 3;
inline constexpr std::uint32_t frame_queue_slots = 10;
inline constexpr std::uint32_t reply_queue_slots = 10;
inline constexpr std::uint32_t thread_id = 8;
inline constexpr std::uint32_t stack_fill = 0x08;

// The frame queue's message for an audio-interface event.
inline constexpr std::uint32_t ai_event_message = 7;
inline constexpr std::uint32_t ai_event = 6;  // OS_EVENT_AI
// The port's throttle answers with this bit set when the output needs no more frames.
inline constexpr std::uint32_t throttle_full = 0x80000000;

}  // namespace game::audio_driver

// AudioFrameRecord: one audio frame's sample buffer and its scheduler task.
namespace game::audio_frame_record {

inline constexpr std::uint32_t size = 0x70;
inline constexpr std::uint32_t buffer = 0x00;
inline constexpr std::uint32_t samples = 0x04;  // s16
inline constexpr std::uint32_t task = 0x08;     // sched_task
inline constexpr std::uint32_t task_type = 0x18;
inline constexpr std::uint32_t task_flags = 0x1C;
inline constexpr std::uint32_t boot_code = 0x20;
inline constexpr std::uint32_t boot_code_size = 0x24;
inline constexpr std::uint32_t code = 0x28;
inline constexpr std::uint32_t code_size = 0x2C;
inline constexpr std::uint32_t code_data = 0x30;
inline constexpr std::uint32_t code_data_size = 0x34;
inline constexpr std::uint32_t stack = 0x38;
inline constexpr std::uint32_t stack_size = 0x3C;
inline constexpr std::uint32_t output = 0x40;
inline constexpr std::uint32_t output_size = 0x44;
inline constexpr std::uint32_t commands = 0x48;
inline constexpr std::uint32_t commands_size = 0x4C;
inline constexpr std::uint32_t yield = 0x50;
inline constexpr std::uint32_t yield_size = 0x54;
inline constexpr std::uint32_t reply_queue = 0x58;
inline constexpr std::uint32_t reply_message = 0x5C;

inline constexpr std::uint32_t audio_task = 2;
inline constexpr std::uint32_t boot_microcode = 0x801107E0;
inline constexpr std::uint32_t boot_microcode_size = 0xD0;
inline constexpr std::uint32_t microcode = 0x80112DD0;
inline constexpr std::uint32_t microcode_size = 0x1000;
inline constexpr std::uint32_t microcode_data = 0x80114400;
inline constexpr std::uint32_t microcode_data_size = 0x800;

}  // namespace game::audio_frame_record

// AudioDmaBuffer: a 0x300-byte window on the cartridge's sample data.
namespace game::audio_dma_buffer {

inline constexpr std::uint32_t size = 20;
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t prev = 0x04;
inline constexpr std::uint32_t start = 0x08;  // cartridge address, even
inline constexpr std::uint32_t last_frame = 0x0C;
inline constexpr std::uint32_t data = 0x10;

}  // namespace game::audio_dma_buffer

// AudioDmaState: the used list (ascending cartridge address) and the free list.
namespace game::audio_dma_state {

inline constexpr std::uint32_t initialised = 0x00;  // byte
inline constexpr std::uint32_t first_used = 0x04;
inline constexpr std::uint32_t first_free = 0x08;

}  // namespace game::audio_dma_state

// AudioCodebookNode: an RDRAM copy of an ADPCM codebook.
namespace game::audio_codebook {

inline constexpr std::uint32_t size = 0x90;
inline constexpr std::uint32_t next = 0x00;
inline constexpr std::uint32_t source = 0x04;
inline constexpr std::uint32_t countdown = 0x08;  // u16; 0 = free for reuse
inline constexpr std::uint32_t bytes = 0x0A;      // u16
inline constexpr std::uint32_t copy = 0x10;       // up to 128 bytes

inline constexpr std::uint16_t fresh_countdown = 3;

}  // namespace game::audio_codebook
