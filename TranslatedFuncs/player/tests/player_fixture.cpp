/*
 * Builds the player fixture on GameTest. SetUp runs the base setup first and then place_record,
 * which writes one player record into memory as the list head and as the word at by_player + 4,
 * and points it at its selection, controller, type and computer-player records. stub_with replaces
 * a game function through fake with a closure that logs the call's name in calls and its argument
 * words in args, runs an optional effect and then answers from answers and float_answers. The
 * answer is looked up at call time, so a test may set answers[name] before or after stubbing, and
 * a name never set answers 0 and 0.0f. count and last read the logs back.
 */
#include "player_fixture.hpp"

#include <algorithm>

#include "../../world/large_records.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace player_test {

namespace big = game::bigrec;

void PlayerTest::SetUp() {
    GameTest::SetUp();
    place_record();
}

void PlayerTest::place_record() {
    put_u32(big::list_head, record);
    put_u32(big::by_player + 4, record);
    put_u32(record + big::sel, sel);
    put_u32(record + big::pad, pad);
    put_u32(record + big::type_rec, type);
    put_u32(record + big::ai, ai);
    // The living value is 100 << 8 = 25600.
    put_u32(record + big::value, 100 << 8);
    put_u32(record + big::player_state, 2);
    // 0xFFFFFFFF reads as -1, the no-kind value with which a draw shows no held model.
    put_u32(record + big::cur_kind, 0xFFFFFFFF);
    put_u8(record + big::obj_class, 1);
    put_f32(0x80104E78, 1.0f / 30.0f);
    put_f32(0x800FDC10, -1000.0f);  // the floor limit, far below the record
}

void PlayerTest::stub_with(const std::string& name, MipsFunction function, std::function<void()> effect,
                           unsigned registers, unsigned stack) {
    fake(function, [this, name, effect, registers, stack](std::uint8_t* rdram, MipsContext* c) {
        Args a;
        // Register words come first and stack words follow them, so stack word n sits at index
        // registers + n. For example, gfx_draw_model_a stubbed with 4 and 3 logs seven words.
        for (unsigned i = 0; i < registers; ++i) a.push_back(vexo::arg_u32(c, i));
        for (unsigned i = 0; i < stack; ++i) a.push_back(vexo::stack_arg_u32(rdram, c, i));
        calls.push_back(name);
        args[name].push_back(a);
        // The effect runs after the logging, so it can read the arguments through the context. It
        // runs before the return is written, so it cannot change v0 or f0.
        if (effect) effect();
        // operator[] inserts a zero answer for a name never set. The signed cast keeps the bits,
        // so 0xFFFFFFFF comes back as -1.
        vexo::return_s32(c, static_cast<std::int32_t>(answers[name]));
        vexo::set_fpr_f32(c, 0, float_answers[name]);
    });
}

void PlayerTest::stub(const std::string& name, MipsFunction function, unsigned registers, unsigned stack) {
    stub_with(name, function, nullptr, registers, stack);
}

void PlayerTest::stub_road_callees() {
    stub("ring_update", game::ring_update, 2);
    stub("bigrec_zoom_update", game::bigrec_zoom_update, 1);
    stub("current_rec_field38", game::current_rec_field38, 0);
    stub("obj_turn_step", game::obj_turn_step, 1);
    stub("snd_req_set_duck", game::snd_req_set_duck, 1);
    // Setting the answer before the stub works because the fake reads it only when called.
    answers["obj_next_enabled_id"] = 0xFFFFFFFF;
    stub("obj_next_enabled_id", game::obj_next_enabled_id, 2);
    stub("obj_ride_platform", game::obj_ride_platform, 2);
    stub("bigrec_update_speed_e98", game::bigrec_update_speed_e98, 3);
    stub("bigrec_smooth_e94", game::bigrec_smooth_e94, 2);
    stub("obj_surface_sound", game::obj_surface_sound, 1);
    stub("bigrec_flag_actions", game::bigrec_flag_actions, 3);
    stub("obj_update_state", game::obj_update_state, 4, 1);
    stub("snd_req_server_a", game::snd_req_server_a, 4, 2);
}

void PlayerTest::stub_update_callees() {
    // Before and after the step.
    stub("float_helper_1257", game::float_helper_1257, 0);
    stub("path_nearest_node", game::path_nearest_node, 2);
    stub("objb_track_node", game::objb_track_node, 2);
    stub("snd_req_set_duck", game::snd_req_set_duck, 1);
    stub("res_set_sync_frames", game::res_set_sync_frames, 1);
    stub("obj_next_enabled_id", game::obj_next_enabled_id, 2);
    stub("obj_scaled_value", game::obj_scaled_value, 1);
    stub("obj_update_frame", game::obj_update_frame, 1);
    stub("obj_ride_platform", game::obj_ride_platform, 2);
    stub("snd_req_server_a_ex", game::snd_req_server_a_ex, 1);
    // This one is faked directly rather than through stub, so it logs only its name. It answers
    // the scene record mapped in areas for the floor-triangle word of the record in a0, or 0 when
    // that triangle is not mapped.
    fake(game::obj_rec136, [this](std::uint8_t*, MipsContext* c) {
        calls.push_back("obj_rec136");
        const auto found = areas.find(u32_at(vexo::arg_u32(c, 0) + big::floor_tri));
        vexo::return_s32(c, static_cast<std::int32_t>(found != areas.end() ? found->second : 0));
    });
    stub("obj_kind1_word_40", game::obj_kind1_word_40, 2);
    stub("bigrec_play_sound", game::bigrec_play_sound, 2);
    stub("find_record28", game::find_record28, 1);
    stub("scene_helper_b", game::scene_helper_b, 4);
    stub("obj_lookup_and_start", game::obj_lookup_and_start, 3);
    // 0xFFFFFFFF reaches the caller as -1 through the signed return.
    answers["obj_anim_pick"] = 0xFFFFFFFF;
    stub("obj_anim_pick", game::obj_anim_pick, 3);
    stub("math_rand_b", game::math_rand_b, 0);
    stub("obj_start_checked", game::obj_start_checked, 3);
    stub("obj_turn_step", game::obj_turn_step, 1);
    stub("obj_type_info", game::obj_type_info, 1);
    stub("ring_update", game::ring_update, 2);
    stub("bigrec_hit_apply", game::bigrec_hit_apply, 4, 3);
    // The step.
    stub("bigrec_update_speed_e98", game::bigrec_update_speed_e98, 3);
    stub("scene_rec136_get", game::scene_rec136_get, 2);
    stub("snd_req_set_fx_offset", game::snd_req_set_fx_offset, 0);
    stub("bigrec_smooth_e94", game::bigrec_smooth_e94, 2);
    stub("obj_kind1_low_bits", game::obj_kind1_low_bits, 1);
    stub("obj_surface_sound", game::obj_surface_sound, 1);
    stub("bigrec_sound_id", game::bigrec_sound_id, 2);
    stub("snd_req_stop_id", game::snd_req_stop_id, 1);
    stub("bigrec_hit_intake", game::bigrec_hit_intake, 3);
    stub("player_try_state32", game::player_try_state32, 2);
    stub("player_try_states_12_10", game::player_try_states_12_10, 2);
    stub("player_try_state13", game::player_try_state13, 2);
    stub("player_try_state15", game::player_try_state15, 2);
    stub("bigrec_zoom_update", game::bigrec_zoom_update, 1);
    stub("obj_area_drift", game::obj_area_drift, 4);
    stub("coll_tri_point_query", game::coll_tri_point_query, 3);
    stub("bigrec_flag_actions", game::bigrec_flag_actions, 3);
    stub("s0_float_1240", game::s0_float_1240, 4, 8);
    stub("s0_float_1237", game::s0_float_1237, 4, 1);
    stub("objlink_spawn_b", game::objlink_spawn_b, 3);
    stub("obj_update_state", game::obj_update_state, 4, 1);
    stub("player_bump_object", game::player_bump_object, 3);
    stub("bigrec_handler_zero", game::bigrec_handler_zero, 2);
    stub("obj_flag_15ac", game::obj_flag_15ac, 1);
}

// Counts how often name was logged since calls was last cleared.
std::size_t PlayerTest::count(const std::string& name) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

// Looking up args[name] adds an empty list for an unknown name, and an empty list yields the
// shared static empty Args. Otherwise the reference points into args, so a later call of the same
// fake can move the list and invalidate it.
const Args& PlayerTest::last(const std::string& name) {
    static const Args none;
    const auto& list = args[name];
    return list.empty() ? none : list.back();
}

}  // namespace player_test
