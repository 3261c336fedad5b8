#pragma once
// The computer-player record: an 852-byte block from the game heap that drives a player record
// without a player. Its address is the player record's word +0x1470 (bigrec::ai), and it is
// driven while the player record's word +0x146C (bigrec::ai_driven) is non-zero. Its routines
// write the same input words of the player record that the controller reader writes for a
// player. State handlers reach it through their first argument: word (word (a0 + 0x1E8) +
// 0x1470). All fields are big-endian; s16 fields are halfwords, the rest words.

#include <cstdint>

namespace game::objb {

inline constexpr std::uint32_t size = 0x354;

// Owner, skill, nodes and the stuck check.
// ptr: the player record driven; also the mover of path searches
inline constexpr std::uint32_t owner = 0x000;
// f32: skill factor scaling the owner type's rates; the selection record's +0x1C, rescaled every
// 30 frames by standing
inline constexpr std::uint32_t skill = 0x004;
inline constexpr std::uint32_t cur_node = 0x008;   // s32: graph node the owner stands at; -1 none
inline constexpr std::uint32_t prev_node = 0x00C;  // s32: node before cur_node; -1 none
// f32[3]: owner position at the last stuck-check restart
inline constexpr std::uint32_t check_pos = 0x010;
// s16: stuck count at which the owner's button bit 0x10 is pressed
inline constexpr std::uint32_t stuck_jump_at = 0x01C;
// s16: stuck count at which cur_node is searched again
inline constexpr std::uint32_t stuck_renode_at = 0x01E;
inline constexpr std::uint32_t stuck_count = 0x020;      // s16: checks without movement
inline constexpr std::uint32_t check_countdown = 0x022;  // s16: frames to the next stuck check

// Goal, path and steering.
inline constexpr std::uint32_t goal_node = 0x024;  // s32: node the path leads to; -1 none
// s32: the target's node last compared with the sight table; -1 none
inline constexpr std::uint32_t target_node = 0x028;
inline constexpr std::uint32_t path = 0x02C;          // s32[4]: queue of the next nodes (+0x2C first); -1 empty
inline constexpr std::uint32_t planned_goal = 0x040;  // s32: goal_node for which path was last planned
inline constexpr std::uint32_t steer_point = 0x044;   // f32[3]: point the owner is steered toward
// f32[3]: point chosen by the kind-6 link choice; steer point for nodes with flag 0x2
inline constexpr std::uint32_t link6_point = 0x1B4;
// s32: 1: no usable goal, the movement output is skipped
inline constexpr std::uint32_t no_goal = 0x324;
inline constexpr std::uint32_t climb_link = 0x328;     // s32: 1: the next node has flag bits 0x30
inline constexpr std::uint32_t special_link8 = 0x32C;  // s32: 1: the next link is of kind 8
inline constexpr std::uint32_t special_link4 = 0x330;  // s32: 1: the next link is of kind 4
inline constexpr std::uint32_t hold = 0x334;           // s32: 1: strafe and forward inputs are forced to 0
inline constexpr std::uint32_t link_step = 0x338;      // s32: step of the kind-5/kind-8 link sequence
inline constexpr std::uint32_t link8_index = 0x350;    // s32: link for which link_step counts (kind 8)

// Candidates, target and goals.
inline constexpr std::uint32_t cand_count = 0x050;  // s32: number of filled candidate slots
// ptr[6]: candidate records (their +0x1E8 is a player record); 0 none
inline constexpr std::uint32_t cand = 0x054;
// ptr: current target record (its +0x1E8 is the target's player record); 0 none
inline constexpr std::uint32_t target = 0x06C;
// ptr: goal object of the planned path (an item record bound to the goal node); 0 none
inline constexpr std::uint32_t goal_obj = 0x070;
inline constexpr std::uint32_t cand_aware = 0x074;  // s32[6]: awareness flag per candidate
// s32[6]: squared distance per candidate (integer); -1 unset
inline constexpr std::uint32_t cand_dist = 0x08C;
inline constexpr std::uint32_t goal_locked = 0x0A4;   // s32: 1 after a goal decision by a mode rule
inline constexpr std::uint32_t idlist = 0x0A8;        // s32[30]: nodes to seek
inline constexpr std::uint32_t idlist_count = 0x120;  // s32: entries in idlist (0..30)
inline constexpr std::uint32_t picked_node = 0x230;   // s32: node chosen by the random pick
inline constexpr std::uint32_t goal_reached = 0x23C;  // s32: goal-reached mark of the goal steps
// ptr: record that becomes the target when nearer than the target (written by other game code); 0
// none
inline constexpr std::uint32_t provoker = 0x29C;
// s32: frames left for aggressor (set to 500 with it by the damage code of the player record)
inline constexpr std::uint32_t aggressor_timer = 0x348;
inline constexpr std::uint32_t aggressor = 0x34C;  // ptr: record that last hurt the owner

// Kind-6 link choice.
// 6 x 12 bytes: per kind-6 link: s32 node_b, s32 node_a, float score
inline constexpr std::uint32_t link6_slots = 0x124;
// 6 x 12 bytes: per candidate: unit direction (3 floats)
inline constexpr std::uint32_t dir_slots = 0x16C;
inline constexpr std::uint32_t link6_count = 0x1C0;  // s32: step of the choice
// s32: node whose kind-6 links are chosen among; -1 none
inline constexpr std::uint32_t link6_node = 0x1C4;
inline constexpr std::uint32_t link6_choice = 0x1C8;  // s32: node_b of the chosen link
// s32: kind-6 links leaving link6_node; 0 not counted
inline constexpr std::uint32_t link6_total = 0x1CC;

// Sector probes (preset by objb_sector_reset inside objb_record_init).
inline constexpr std::uint32_t sector_cursor = 0x1D0;  // s32: next sector 0..7
// f32[8]: straight-probe hit distance per sector
inline constexpr std::uint32_t sector_hit_dist = 0x1D4;
inline constexpr std::uint32_t sector_free_dist = 0x1F4;   // f32[8]: walkable distance per sector
inline constexpr std::uint32_t sector_probe_len = 0x214;   // f32: straight probe length
inline constexpr std::uint32_t sector_reset_done = 0x298;  // s32: 1 after the sector reset

// State machine.
inline constexpr std::uint32_t entry_table = 0x218;  // ptr: state-entry table
inline constexpr std::uint32_t cur_entry = 0x21C;    // ptr: current 32-byte state entry
// s32: state id last asked for; also the row of the step-list table
inline constexpr std::uint32_t state_id = 0x220;
inline constexpr std::uint32_t step_index = 0x224;  // s32: position in the state's step list
// s32: route of the route-following state (-1 choose, -2 none)
inline constexpr std::uint32_t route_index = 0x228;
inline constexpr std::uint32_t route_pos = 0x22C;     // s32: position on the route
inline constexpr std::uint32_t resume_state = 0x234;  // s32: state to return to (state 8, states 5/6)
// s32: path planning raises the cost of occupied nodes
inline constexpr std::uint32_t cost_occupied = 0x318;
inline constexpr std::uint32_t cost_weights = 0x31C;  // s32: path planning adds the random node weights
inline constexpr std::uint32_t cost_items = 0x320;    // s32: path planning adds the item-node cost

// Aim, trigger, strafing and timers.
inline constexpr std::uint32_t trigger = 0x240;         // s32: trigger request (0 released, 1 pressed, 5 held)
inline constexpr std::uint32_t burst_flag = 0x244;      // s32: burst counts left (objb_trigger_burst)
inline constexpr std::uint32_t drift = 0x248;           // f32: random drift (aim offset of the handlers)
inline constexpr std::uint32_t aim_elev = 0x24C;        // f32: elevation toward target_point
inline constexpr std::uint32_t aim_elev_copy = 0x250;   // f32: copy of aim_elev
inline constexpr std::uint32_t aim_pitch = 0x254;       // f32: ballistic pitch; 0 for direct kinds
inline constexpr std::uint32_t aim_pitch_copy = 0x258;  // f32: copy of aim_pitch
// f32: time since kind 21 was taken (positive) or left (negative)
inline constexpr std::uint32_t kind21_time = 0x25C;
inline constexpr std::uint32_t timer_a = 0x260;         // f32: first alternating random timer
inline constexpr std::uint32_t timer_b = 0x264;         // f32: second alternating random timer
inline constexpr std::uint32_t target_point = 0x268;    // f32[3]: last known target position
inline constexpr std::uint32_t target_dist = 0x274;     // f32: distance from the owner to target_point
inline constexpr std::uint32_t aim_fresh = 0x278;       // s32: 1 after a ballistic computation
inline constexpr std::uint32_t aim_kind = 0x27C;        // s32: weapon kind of the last aim update
inline constexpr std::uint32_t ballistic_busy = 0x280;  // s32: 1 while the ballistic pitch is computed
inline constexpr std::uint32_t aim_word_284 = 0x284;    // s32: 0 after every aim update
inline constexpr std::uint32_t shot_angle = 0x288;      // f32: launch angle of the trajectory check
inline constexpr std::uint32_t strafe_count = 0x2F8;    // s32: frames until the strafe side is drawn again
inline constexpr std::uint32_t strafe_side = 0x2FC;     // s32: 0, 1, or 2 (none)
inline constexpr std::uint32_t near_range_sq = 0x300;   // s32: squared near range of the weapon kind
inline constexpr std::uint32_t far_range_sq = 0x304;    // s32: squared far range of the weapon kind
// s32: frames to the next press; -2 not loaded, -1 burst running
inline constexpr std::uint32_t trigger_pause = 0x308;
inline constexpr std::uint32_t trigger_count = 0x30C;  // s32: presses left in the burst
// s32: start delay of objb_trigger_burst; -1 burst running
inline constexpr std::uint32_t trigger_delay = 0x310;
// s32: engage frame counter (line check every 4th frame)
inline constexpr std::uint32_t los_count = 0x33C;
inline constexpr std::uint32_t los_clear = 0x340;  // s32: last line-check result (1 clear)
// s32: countdown to a random press of button bit 0x10
inline constexpr std::uint32_t press_count = 0x344;

// State-entry tables (cartridge data; entry_table holds one): a 32-byte header whose first word
// links to the parent table searched next (0 none), then 32-byte entries keyed by a signed id,
// the list ending at the first id of -1. The enter and per-frame functions are game addresses
// (0 none), called with a0 = the owner and a1 = 0.
namespace state_table {
inline constexpr std::uint32_t parent = 0x00;
inline constexpr std::uint32_t entries = 0x20;
inline constexpr std::uint32_t entry_size = 0x20;
inline constexpr std::uint32_t entry_id = 0x00;         // s32
inline constexpr std::uint32_t entry_enter = 0x04;      // u32
inline constexpr std::uint32_t entry_per_frame = 0x08;  // u32
inline constexpr std::int32_t end_id = -1;
}  // namespace state_table

}  // namespace game::objb
