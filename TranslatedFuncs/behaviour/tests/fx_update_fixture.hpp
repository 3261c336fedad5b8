/*
 * Prepares an element for fx_element_update tests. SetUp allocates it from the fixture's system
 * and gives it a definition, unit sizes, rate and size rates, gravity -1, an idle scratch pointer
 * and unit frame step and time scale. It then writes the update's tuning constants and installs
 * the fakes. Each logged fake appends its name and leading argument registers to calls in call
 * order, which call_names and called read back. The query, random, height and radius fakes read
 * fixture fields at call time, so a test sets them before calling update.
 */
#pragma once
// An element live on active list 0 with a definition entry of its own, the update's constants
// at plain values, and every routine the update hands work to faked with a call log.

#include <string>
#include <utility>
#include <vector>

#include "behaviour/fx_update_records.hpp"
#include "fx_fixture.hpp"
#include "world/large_records.hpp"
#include "world/object_records.hpp"
#include "world/type_records.hpp"

namespace behaviour_test {

namespace up = game::effect::update;

using FxCallArgs = std::vector<std::uint32_t>;
using FxCall = std::pair<std::string, FxCallArgs>;

class FxUpdateFixture : public FxFixture {
protected:
    static constexpr std::uint32_t definition = 0x80520000;
    static constexpr std::uint32_t contacts = up::contact::record;

    void SetUp() override {
        FxFixture::SetUp();
        // Runs after FxFixture::SetUp so the system exists. The new element's address comes back
        // in v0.
        call(game::fx_element_alloc, {system, 0});
        element = v0();
        put_u32(element + el::definition, definition);
        put_u16(element + el::effect_id, 77);
        put_f32(element + el::rate, 1.0f);
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(element + el::sizes + 4 * i, 1.0f);
        put_f32(element + el::size_rates, 1.0f);
        put_f32(element + el::size_rates + 4, 1.0f);
        put_f32(element + el::size_rates + 8, 1.0f);
        put_f32(element + el::gravity, -1.0f);
        put_u32(fxg::scratch_pointer, fxg::scratch_idle);
        put_f32(up::frame_step, 1.0f);
        put_f32(up::time_scale, 1.0f);
        put_constants();
        fake_callees();
    }

    // Logs the call with a0..a(registers-1); v0 = result.
    testkit::Fake logged(std::string name, unsigned registers = 1, std::int32_t result = 0) {
        // The lambda copies name, register count and result, so each fake keeps its own label
        // after logged returns.
        return [this, name, registers, result](std::uint8_t*, MipsContext* c) {
            FxCallArgs args;
            for (unsigned i = 0; i < registers; ++i) args.push_back(vexo::arg_u32(c, i));
            calls.emplace_back(name, args);
            vexo::return_s32(c, result);
        };
    }

    std::vector<std::string> call_names() const {
        std::vector<std::string> names;
        for (const auto& call : calls) names.push_back(call.first);
        return names;
    }
    // True if any logged call had this name, whatever its arguments or position.
    bool called(const std::string& name) const {
        for (const auto& call : calls)
            if (call.first == name) return true;
        return false;
    }

    void update() { call(game::fx_element_update, {element}); }

    std::uint32_t element = 0;
    // query_result is the v0 of the query fake, and random is what math_rand returns.
    std::uint32_t query_result = 0;
    std::uint32_t random = 0;
    // Returned in f0 by util_1361 and util_float_1362 respectively.
    float touch_height = 10.0f;
    float touch_radius = 2.0f;
    std::vector<FxCall> calls;

private:
    // Round values for the named constants in up, so expected results can be worked by hand.
    void put_constants() {
        put_f32(up::stuck_life_factor, 2.0f);
        put_f32(up::stuck_countdown_rate, 1.0f);
        put_f32(up::attached_life_factor, 3.0f);
        put_f32(up::angle_unit, 0.5f);
        put_f32(up::falling_gravity, -2.0f);
        put_f32(up::slide_speed, 4.0f);
        put_f32(up::drift_factor, 0.5f);
        put_f32(up::touch_height_margin, 1.0f);
        put_f32(up::touch_radius_margin, 1.0f);
        put_f32(up::animation_factor, 1.0f);
        put_f32(up::linear_growth, 1.0f);
        put_f32(up::linear_cap_wide, 100.0f);
        put_f32(up::linear_cap_third, 100.0f);
        put_f32(up::curve_cap_wide, 100.0f);
        put_f32(up::curve_cap_third, 100.0f);
        put_f32(up::rest_speed_sq, 0.01f);
        put_f32(up::direction_length, 1.0f);
    }

    void fake_callees() {
        // Builds a fresh logged fake on each call, so the query answers with query_result as it is
        // at that moment, not as it was at SetUp.
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            logged("query", 1, static_cast<std::int32_t>(query_result))(r, c);
        });
        fake(game::fx_element_impact, logged("tick"));
        fake(game::fx_element_steer, logged("steer"));
        fake(game::fx_element_link_hit, logged("link"));
        fake(game::fx_element_hit_surface, logged("surface"));
        fake(game::fx_element_hit_contact_c, logged("contact c"));
        fake(game::fx_element_hit_object, logged("object"));
        fake(game::fx_element_hit_object_plain, logged("object plain"));
        fake(game::fx_element_hit_contact_d1, logged("contact d1"));
        fake(game::fx_element_hit_contact_d2, logged("contact d2"));
        fake(game::fx_element_trail, logged("trail"));
        fake(game::fx_element_end, logged("end"));
        fake(game::fx_helper_a, logged("release sound"));
        // The free helper logs two argument registers; every other logged fake here logs only a0.
        fake(game::fx_helper_b, logged("free", 2));
        fake(game::fx_vortex_update, logged("vortex"));
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(random)); });
        fake(game::util_1361, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, touch_height); });
        fake(game::util_float_1362, [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, touch_radius); });
    }
};

}  // namespace behaviour_test
