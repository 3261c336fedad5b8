// A camera's update once a frame: shakes, view scales, projections, the mirror, the
// LookAt record, the visibility mask and the port's camera hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "camera_hooks.hpp"
#include "camera_records.hpp"
#include "display_list_glue.hpp"
#include "game/functions.hpp"
#include "ostrel/renderer/renderer.hpp"
#include "testkit/game_test.hpp"
#include "widescreen.hpp"

namespace {

namespace cr = game::camera;

// Address of the camera record that every test builds in emulated memory and passes to the update
// and orient calls as their only argument.
constexpr std::uint32_t update_camera = 0x80400000;
// Floor triangle record used by the visibility test; its word at +0x1C is the mask that the update
// copies when the eye is close above the floor.
constexpr std::uint32_t update_triangle = 0x80410000;
// Setting this word to 1 makes the update write the second half of each double-buffered output;
// the first half is then expected to stay zero.
constexpr std::uint32_t frame_index_word = 0x80104E6C;
// Mask the update falls back to whenever the floor under the eye does not apply; 0xFFFF0000 is
// written here in put_camera_data.
constexpr std::uint32_t default_mask_word = 0x80104F50;

// Arguments of one guPerspectiveF call: the output matrix and norm pointer and fovy and aspect
// come from registers, while near, far and scale come from stack words 0 to 2.
struct PerspectiveCall {
    std::uint32_t out;
    std::uint32_t norm;
    float fovy;
    float aspect;
    float near;
    float far;
    float scale;
};

using Matrix = std::array<std::array<float, 4>, 4>;

// Bit pattern of a float, so float arguments can sit in the same uint32 vectors as addresses when
// calls are compared.
std::uint32_t word_of(float value) { return std::bit_cast<std::uint32_t>(value); }

class CameraUpdateTest : public testkit::GameTest {
protected:
    // The constants come first, then the faked routines, and the camera record last, so each test
    // starts from the same camera with its far distance, field of view, viewport and a recovery
    // counter already at its cap.
    void SetUp() override {
        GameTest::SetUp();
        put_math_data();
        put_camera_data();
        // The sine and cosine fakes read f12 and return the real value in f0, so the matrices
        // built from the camera angles are exact and can be checked against host math.
        fake(game::sinf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
        // The faked guLookAtF writes an identity matrix to the address in a0, so the view matrix
        // holds known values.
        fake(game::guLookAtF,
             [this](std::uint8_t*, MipsContext* c) { put_identity(static_cast<std::uint32_t>(c->gpr[4])); });
        // Each perspective call is recorded, and the fixed 1..16 matrix is written to its output,
        // so the tests can tell which element went where after the mirror and the products.
        fake(game::guPerspectiveF, [this](std::uint8_t* r, MipsContext* c) {
            const auto stack = [&](unsigned n) { return std::bit_cast<float>(vexo::stack_arg_u32(r, c, n)); };
            const PerspectiveCall p{vexo::arg_u32(c, 0),
                                    vexo::arg_u32(c, 1),
                                    std::bit_cast<float>(vexo::arg_u32(c, 2)),
                                    std::bit_cast<float>(vexo::arg_u32(c, 3)),
                                    stack(0),
                                    stack(1),
                                    stack(2)};
            perspectives.push_back(p);
            for (std::uint32_t i = 0; i < 16; ++i) put_f32(p.out + 4 * i, perspective[i / 4][i % 4]);
        });
        // Both routines report window_open, so one flag opens or closes the sequence window for
        // every branch that asks.
        fake(game::float_helper_1257,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, window_open ? 1 : 0); });
        fake(game::current_rec_field38,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, window_open ? 1 : 0); });
        fake(game::current_rec_value_a, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 50.0f); });
        fake(game::current_rec_value_b, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::current_rec_a0_scaled, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        fake(game::current_rec_fielde0, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // Returns the triangle address stored in floor_found, or 0 when no floor is found.
        fake(game::scene_helper_a,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(floor_found)); });
        // The next three fakes only record their arguments, so a test can check which passes ran
        // and for which camera.
        fake(game::current_rec_run_359,
             [this](std::uint8_t*, MipsContext* c) { sequence_runs.push_back(vexo::arg_u32(c, 0)); });
        fake(game::view_environment_update,
             [this](std::uint8_t*, MipsContext* c) { environment.push_back(vexo::arg_u32(c, 0)); });
        fake(game::view_model_pass, [this](std::uint8_t*, MipsContext* c) {
            model_passes.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
        });
        // Writes the three jitter values into the vector whose address is in a1.
        fake(game::view_zone_jitter, [this](std::uint8_t*, MipsContext* c) {
            for (std::uint32_t i = 0; i < 3; ++i) put_f32(vexo::arg_u32(c, 1) + 4 * i, jitter[i]);
        });
        // The height of the floor under the eye is whatever the current case put in floor_height.
        fake(game::coll_tri_point_query,
             [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, floor_height); });
        put_camera(update_camera);
    }
    // The hooks and the widescreen setting are global renderer state; both are reset here so they
    // do not carry over into the next test.
    void TearDown() override {
        varkon::set_camera_hooks(nullptr, nullptr);
        set_widescreen(false);
        GameTest::TearDown();
    }

    void put_identity(std::uint32_t at) {
        // Indices 0, 5, 10 and 15 are the only ones with i % 5 == 0, and they are exactly the
        // diagonal of a row-major 4×4 matrix.
        for (std::uint32_t i = 0; i < 16; ++i) put_f32(at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    }

    // The constants the real matrix routines read.
    void put_math_data() {
        for (const std::uint32_t one :
             {0x800FA360u, 0x800FA388u, 0x800FA38Cu, 0x800FA184u, 0x800FA3D8u, 0x800FA3A4u, 0x800FA130u, 0x800FA384u}) {
            put_f32(one, 1.0f);
        }
        // Sixteen pairs of words at a stride of 8: the first word of each pair gets 65536 and the
        // second gets 2^31.
        for (std::uint32_t k = 0; k < 16; ++k) {
            put_f32(0x800FA188 + 8 * k, 65536.0f);
            put_f32(0x800FA18C + 8 * k, 2147483648.0f);
        }
        put_f64(0x800FA368, 32767.0);
        put_f32(0x800FA370, 32767.0f);
        put_f64(0x800FA378, -32768.0);
        put_f32(0x800FA380, -32768.0f);
    }

    void put_camera_data() {
        put_f32(0x80104E78, 1.0f);   // frame-time factor
        put_f32(0x800FB494, 0.5f);   // half-angle scale
        put_f32(0x800FB49C, 1.0f);   // corner scale
        put_f64(0x800FB4A0, 0.5);    // eye box height
        put_f32(0x800FB518, 1.0f);   // still view scale
        put_f32(0x800FB51C, 0.01f);  // recovery step
        put_f32(0x800FB520, 3.0f);   // recovery rate
        put_f32(0x800FB524, 1.0f);   // recovery base
        put_f32(0x800FB528, 2147483648.0f);
        // Half a degree in radians, written as a float.
        put_f32(0x800FB534, 0.5f * 3.1415927f / 180.0f);
        put_f32(0x800FB538, 1.0f);
        put_f32(0x800FB53C, 1.0f);
        put_f32(0x800FB540, 2.0f);
        put_f32(0x800FB544, 0.25f);
        put_f32(0x800FB548, 8.0f);  // near
        put_f32(0x800FB560, 200.0f);
        put_f32(0x800FB564, 100.0f);
        put_f32(0x800FB568, 16.0f);  // fixed near, far, scale
        put_f32(0x800FB56C, 4000.0f);
        put_f32(0x800FB570, 1.0f);
        put_f32(0x800FB574, 1.0f);
        put_f32(0x800FB578, 100.0f);
        put_f32(0x800FB57C, 0.0f);
        put_u32(default_mask_word, 0xFFFF0000);
        // Screen width and height in words; the fixed projection test rewrites them to change the
        // whole-number aspect.
        put_u32(0x801149E0, 320);
        put_u32(0x801149E4, 240);
    }

    void put_camera(std::uint32_t cam) {
        // Sets the fourth component of the base orientation to 1 and leaves the other three at
        // zero.
        put_f32(cam + cr::base_orientation + 12, 1.0f);
        put_f32(cam + cr::far_distance, 1000.0f);
        put_f32(cam + cr::surface_fov, 60.0f);
        put_f32(cam + cr::viewport_width, 320.0f);
        put_f32(cam + cr::viewport_height, 240.0f);
        // 50 is the cap the recovery counter stops at, so by default an update makes no recovery
        // step and the y view scale stays 1.
        put_u16(cam + cr::recovery_counter, 50);
    }

    void update(std::uint32_t cam = update_camera) { call(game::view_camera_update, {cam}); }

    // Reads 16 floats in row-major order, so m[r][c] is the word at 4 × (4r + c).
    Matrix matrix_at(std::uint32_t at) const {
        Matrix m{};
        for (std::uint32_t i = 0; i < 16; ++i) m[i / 4][i % 4] = f32_at(at + 4 * i);
        return m;
    }
    // Element k of a fixed-point matrix (integer halves, then fraction halves).
    float fixed_element(std::uint32_t mtx, std::uint32_t k) const {
        // The integer half comes from the first 32 bytes and the fraction half from the next 32,
        // joined as a signed 16.16 value. For example, 0xFFFF with a fraction of 0 gives −65536 /
        // 65536 = −1.
        const std::int32_t value =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(u16_at(mtx + 2 * k)) << 16 | u16_at(mtx + 32 + 2 * k));
        return static_cast<float>(value) / 65536.0f;
    }

    // Sets only ar_option in a fresh GraphicsConfig; 1 turns widescreen on and 0 turns it off.
    static void set_widescreen(bool on) {
        ostrel::renderer::GraphicsConfig config;
        config.ar_option = on ? 1 : 0;
        ostrel::renderer::set_graphics_config(config);
    }

    // A single flag read by both sequence-window fakes.
    bool window_open = false;
    float floor_height = 0.0f;
    // Handed back by scene_helper_a; the visibility cases set it to the triangle itself, or to 0
    // for none.
    std::uint32_t floor_found = 0;
    float jitter[3] = {0.0f, 0.0f, 0.0f};  // what the floor search gives inside a sequence
    // Every element is distinct, so a moved, negated or copied element can be traced to its place.
    Matrix perspective{{{1.0f, 2.0f, 3.0f, 4.0f},
                        {5.0f, 6.0f, 7.0f, 8.0f},
                        {9.0f, 10.0f, 11.0f, 12.0f},
                        {13.0f, 14.0f, 15.0f, 16.0f}}};
    std::vector<PerspectiveCall> perspectives;
    std::vector<std::uint32_t> environment;
    std::vector<std::uint32_t> sequence_runs;
    std::vector<std::vector<std::uint32_t>> model_passes;
};

// Row-by-column product a·b; the mirror test uses it to compute view × perspective.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 4; ++k) m[r][c] += a[r][k] * b[k][c];
        }
    }
    return m;
}

TEST_F(CameraUpdateTest, OwnShakeChannelsStepTwiceOnlyWhileTheSequenceWindowIsClosed) {
    std::map<std::uint32_t, int> steps;
    // Counts the calls of view_helper_b per argument address, which identifies each shake channel.
    fake(game::view_helper_b, [&steps](std::uint8_t*, MipsContext* c) {
        ++steps[vexo::arg_u32(c, 0)];
        vexo::return_s32(c, 0);
    });
    const std::uint32_t first = update_camera + cr::shake_channels;
    update();
    // Three channels 20 bytes apart, and each is stepped twice in one update while the window is
    // closed.
    EXPECT_EQ(steps, (std::map<std::uint32_t, int>{{first, 2}, {first + 20, 2}, {first + 40, 2}}));
    steps.clear();
    window_open = true;
    update();
    EXPECT_TRUE(steps.empty());
}

TEST_F(CameraUpdateTest, ModeRoutineRunsThroughTheTableOnlyOutsideASequence) {
    // Mode 3 selects the second word of the fourth 8-byte entry in the mode table, which is the
    // routine that gets called.
    put_u16(update_camera + cr::mode, 3);
    put_u32(cr::mode_table + 8 * 3 + 4, 0x00401230);
    std::vector<std::uint32_t> calls;
    fake_at(0x00401230, [&calls](std::uint8_t*, MipsContext* c) { calls.push_back(vexo::arg_u32(c, 0)); });
    update();
    window_open = true;
    update();
    // The mode routine runs only in the first update, while the environment update and the model
    // pass run in both.
    EXPECT_EQ(calls, (std::vector<std::uint32_t>{update_camera}));
    EXPECT_EQ(environment, (std::vector<std::uint32_t>{update_camera, update_camera}));
    EXPECT_EQ(model_passes.back(), (std::vector<std::uint32_t>{update_camera + cr::layer_set, update_camera}));
    // Two updates with a frame-time factor of 1, starting from a zeroed clock, leave the clock at
    // 2.
    EXPECT_FLOAT_EQ(f32_at(update_camera + cr::clock), 2.0f);
}

TEST_F(CameraUpdateTest, RecoveryCounterStopsAtFifty) {
    struct Case {
        std::uint16_t before;
        std::uint16_t after;
        float y_scale;
    };
    // The counter grows by the recovery rate of 3 and is capped at 50. The y scale is taken from
    // the counter before the step: 1 + (50 − before) × 0.01. For example, 40 gives 1.1 and the
    // counter goes to 43; 49 gives 1.01 and the counter goes to 50.
    for (const Case& c : {Case{40, 43, 1.0f + 10 * 0.01f}, Case{49, 50, 1.0f + 0.01f}, Case{50, 50, 1.0f}}) {
        SCOPED_TRACE(c.before);
        put_u16(update_camera + cr::recovery_counter, c.before);
        update();
        EXPECT_EQ(u16_at(update_camera + cr::recovery_counter), c.after);
        EXPECT_FLOAT_EQ(f32_at(update_camera + cr::view_scale_y), c.y_scale);
    }
}

TEST_F(CameraUpdateTest, WobbleOfALargeRecordsCamera) {
    constexpr std::uint32_t large = 0x80440000;
    // Pointer to the large record; its word at +0x6DC names the camera under test, and its +0xCE8
    // and +0xD68 words are set alongside it.
    put_u32(0x801647A4, large);
    put_u32(large + 0x6DC, update_camera);
    put_u32(large + 0xCE8, 0x40);
    put_f32(large + 0xD68, 1.0f);
    put_f64(0x800FB4B0, 1.0);  // x: factor, offset, bias (the limit per case)
    put_f32(0x800FB4B8, 0.5f);
    put_f64(0x800FB4C0, 1.0);
    put_f64(0x800FB4D0, 1.0);
    put_f32(0x800FB4D8, 0.25f);
    put_f64(0x800FB4E0, 1.0);
    put_f64(0x800FB4E8, 10.0);
    put_f64(0x800FB4F0, 2.0);
    put_f32(0x800FB4F8, 1.5f);  // the rate weight's limit
    put_f32(0x800FA40C, 1.0f);  // fraction that sets the target at once
    put_f32(0x800FB4FC, 1.0f);
    put_f32(0x800FB50C, 1.0f);
    // Writes 1, 2, 3, 4 and 5 into the five words starting at 0x800FB500.
    for (std::uint32_t k = 0; k < 5; ++k) put_f32(0x800FB500 + 4 * k, static_cast<float>(k + 1));  // k500..k510
    put_f32(0x800FB514, 4.0f);

    struct Case {
        const char* what;
        double x_limit;
        std::uint32_t pose_word;
        float x_scale;
        float y_scale;
    };
    const std::vector<Case> cases{
        {"below the limit", 10.0, 0, 1.1f, 1.1f},
        {"above the limit: the offset itself", 1.0, 0, 0.5f, 1.1f},
        {"a posed camera keeps still", 10.0, 1, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the x limit changes between cases; over the limit, the x scale becomes the offset
        // itself.
        put_f64(0x800FB4C8, c.x_limit);
        put_u32(update_camera + cr::pose_word, c.pose_word);
        // Phase, amplitude and rate are reset for each case, because each update rewrites them.
        put_f32(update_camera + cr::wobble_amplitude, 0.2f);
        put_f32(update_camera + cr::wobble_amplitude + 4, 0.4f);
        for (std::uint32_t i = 0; i < 2; ++i) {
            put_f32(update_camera + cr::wobble_phase + 4 * i, 0.0f);
            put_f32(update_camera + cr::wobble_rate + 4 * i, 0.3f);
        }
        update();
        EXPECT_FLOAT_EQ(f32_at(update_camera + cr::view_scale_x), c.x_scale);
        EXPECT_FLOAT_EQ(f32_at(update_camera + cr::view_scale_y), c.y_scale);
        // A posed camera keeps still, so its phase, amplitude and rate are not checked.
        if (c.pose_word != 0) continue;
        EXPECT_FLOAT_EQ(f32_at(update_camera + cr::wobble_phase), 0.3f);
        EXPECT_EQ(f32_at(update_camera + cr::wobble_amplitude), 0.1f);
        EXPECT_EQ(f32_at(update_camera + cr::wobble_amplitude + 4), 0.05f);
        // Rate weight s = min(2 × 1, 1.5): x toward s × 1 + (2 − s) × 3, y toward (2 − s) × 4 + s × 5.
        EXPECT_FLOAT_EQ(f32_at(update_camera + cr::wobble_rate), 3.0f);
        EXPECT_FLOAT_EQ(f32_at(update_camera + cr::wobble_rate + 4), 9.5f);
    }
}

TEST_F(CameraUpdateTest, FixedProjectionTakesTheWholeNumberAspectOfTheScreen) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        float aspect;
    };
    // When this word is non-zero, the update makes a second perspective call for the fixed
    // projection; once it is cleared again, only one call is made.
    put_u32(0x801647F8, 1);
    // The aspect is width / height cut down to a whole number: 320/240 gives 1, 320/200 gives 1
    // and 640/240 gives 2.
    for (const Case& c : {Case{320, 240, 1.0f}, Case{320, 200, 1.0f}, Case{640, 240, 2.0f}}) {
        SCOPED_TRACE(c.width);
        put_u32(0x801149E0, c.width);
        put_u32(0x801149E4, c.height);
        perspectives.clear();
        update();
        ASSERT_EQ(perspectives.size(), 2u);
        const PerspectiveCall& fixed = perspectives[1];
        EXPECT_EQ(fixed.norm, update_camera + cr::fixed_persp_norm);
        EXPECT_EQ(fixed.fovy, 47.5f);
        EXPECT_EQ(fixed.aspect, c.aspect);
        EXPECT_EQ(fixed.near, 16.0f);
        EXPECT_EQ(fixed.far, 4000.0f);
        EXPECT_EQ(fixed.scale, 1.0f);
        for (const std::uint32_t slot : {cr::fixed_projection, cr::fixed_projection_copy}) {
            // Perspective element 0 is 1, so −1 in both fixed-point slots shows the mirror, while
            // element 5 (the value 6) is copied unchanged.
            EXPECT_FLOAT_EQ(fixed_element(update_camera + slot, 0), -1.0f) << "the mirrored first element";
            EXPECT_FLOAT_EQ(fixed_element(update_camera + slot, 5), 6.0f);
        }
    }
    put_u32(0x801647F8, 0);
    perspectives.clear();
    update();
    EXPECT_EQ(perspectives.size(), 1u);
}

TEST_F(CameraUpdateTest, MirrorIsAppliedAfterTheProjection) {
    // Frame index 1 selects the second half, at +64, of the fixed view-projection buffer.
    put_u32(frame_index_word, 1);
    put_f32(update_camera + cr::fov_weight, 1.0f);
    put_f32(update_camera + cr::own_fov, 70.0f);
    update();
    ASSERT_EQ(perspectives.size(), 1u);
    const PerspectiveCall& p = perspectives[0];
    EXPECT_EQ(p.norm, update_camera + cr::persp_norm);
    EXPECT_EQ(p.near, 8.0f);
    EXPECT_EQ(p.far, 1000.0f);
    EXPECT_EQ(p.scale, 0.75f) << "1 - weight × 0.25";

    // The float matrix is view × perspective with column 0 negated afterwards, which shows that
    // the mirror comes after the product.
    const Matrix expected = product(matrix_at(update_camera + cr::view_matrix), perspective);
    const Matrix got = matrix_at(update_camera + cr::view_projection);
    const std::uint32_t fixed = update_camera + cr::fixed_view_projection + 64;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float want = c == 0 ? -expected[r][c] : expected[r][c];
            EXPECT_NEAR(got[r][c], want, 1e-4f) << r << c;
            EXPECT_NEAR(fixed_element(fixed, 4 * r + c), want, 1e-4f) << r << c;
        }
    }
    for (std::uint32_t k = 0; k < 16; ++k) EXPECT_EQ(fixed_element(fixed - 64, k), 0.0f) << "the other buffer half";
}

TEST_F(CameraUpdateTest, LookAtDirectionsHaveAnUpperLimitOnly) {
    put_f32(update_camera + cr::yaw, 1.2f);
    put_f32(update_camera + cr::pitch, 0.7f);
    put_u32(frame_index_word, 1);
    // With frame index 1, the second 32-byte half of the LookAt record is written.
    const std::uint32_t look_at = update_camera + cr::look_at + 32;
    // A marker placed in byte 11 of the first entry, right after the three direction bytes, to
    // show that the update writes no further.
    put_u8(look_at + 0x0B, 0xAA);
    update();
    const Matrix v = matrix_at(update_camera + cr::view_matrix);
    bool some_negative = false;
    for (std::uint32_t light = 0; light < 2; ++light) {
        const std::uint32_t at = look_at + 16 * light;
        // Colour bytes appear twice, at +0 and +4 of each 16-byte entry; only the second entry has
        // a green byte of 0x80.
        const std::uint8_t green = light == 0 ? 0 : 0x80;
        for (const std::uint32_t copy : {0u, 4u}) {
            EXPECT_EQ(u8_at(at + copy), 0);
            EXPECT_EQ(u8_at(at + copy + 1), green);
            EXPECT_EQ(u8_at(at + copy + 2), 0);
            EXPECT_EQ(u8_at(at + copy + 3), 0);
        }
        for (std::uint32_t row = 0; row < 3; ++row) {
            // Each direction byte is the view column scaled by 200 and capped at 100, truncated to
            // an integer; negatives have no lower limit and wrap into the byte.
            const float scaled = std::min(v[row][light] * 200.0f, 100.0f);
            some_negative = some_negative || scaled <= -1.0f;
            EXPECT_EQ(u8_at(at + 8 + row), static_cast<std::uint8_t>(static_cast<std::int32_t>(scaled)))
                << light << row;
        }
    }
    EXPECT_TRUE(some_negative) << "the pose gives the case without a lower limit";
    EXPECT_EQ(u8_at(look_at + 0x0B), 0xAA);
    EXPECT_EQ(u8_at(update_camera + cr::look_at + 8), 0) << "the other buffer half";
}

TEST_F(CameraUpdateTest, VisibilityMaskOfTheFloorUnderTheEye) {
    struct Case {
        const char* what;
        std::uint32_t triangle;
        float floor;
        float fov_weight;
        bool in_sequence;
        std::uint32_t mask;
    };
    // The triangle's mask word at +0x1C, and an eye placed at height 10 with an eye height of 5.
    put_u32(update_triangle + 0x1C, 0x00000F0F);
    put_f32(update_camera + cr::position + 4, 10.0f);
    put_f32(update_camera + cr::eye_height, 5.0f);
    // A floor at 0 puts the eye 10 above it, a floor at −100 puts it 110 above, and a floor at 20
    // puts it below. Only the first of these, with no field-of-view weight and no sequence, uses
    // the triangle's mask.
    const std::vector<Case> cases{
        {"no floor triangle", 0, 0.0f, 0.0f, false, 0xFFFF0000},
        {"eye close above the floor", update_triangle, 0.0f, 0.0f, false, 0x00000F0F},
        {"eye too high", update_triangle, -100.0f, 0.0f, false, 0xFFFF0000},
        {"eye below the floor", update_triangle, 20.0f, 0.0f, false, 0xFFFF0000},
        {"own field of view weighs in", update_triangle, 0.0f, 0.5f, false, 0xFFFF0000},
        {"inside a sequence", update_triangle, 0.0f, 0.0f, true, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put_u32(update_camera + cr::floor_triangle, c.triangle);
        floor_height = c.floor;
        put_f32(update_camera + cr::fov_weight, c.fov_weight);
        window_open = c.in_sequence;
        floor_found = c.triangle;
        update();
        EXPECT_EQ(u32_at(update_camera + cr::visibility_mask), c.mask);
    }
}

TEST_F(CameraUpdateTest, PortHooksNarrowTheMatrixAndWidenTheFrustum) {
    // Both hooks are installed before the plain update, so the two runs differ only in the
    // widescreen setting.
    varkon::set_camera_hooks(varkon::varkon_dl_track_camera, varkon::varkon_hud_stretch_x);
    update();
    const Matrix plain = matrix_at(update_camera + cr::view_projection);
    const float plain_corner_x = f32_at(update_camera + cr::frustum_points + 12);

    set_widescreen(true);
    update();
    const Matrix narrowed = matrix_at(update_camera + cr::view_projection);
    for (int r = 0; r < 4; ++r) {
        // Widescreen scales column 0 of the float view-projection by 0.5714286 and leaves column 1
        // untouched.
        EXPECT_FLOAT_EQ(narrowed[r][0], plain[r][0] * 0.5714286f) << r;
        EXPECT_EQ(narrowed[r][1], plain[r][1]) << r;
    }
    EXPECT_NEAR(fixed_element(update_camera + cr::fixed_view_projection, 0), plain[0][0], 1e-4f)
        << "the fixed-point copy is written before the port narrows the float matrix";
    // The far corner's x is widened by 1.7499999, while the eye point at index 0 keeps its x.
    EXPECT_FLOAT_EQ(f32_at(update_camera + cr::frustum_points + 12), plain_corner_x * 1.7499999f);
    EXPECT_EQ(f32_at(update_camera + cr::frustum_points), 0.0f) << "the eye stays where it is";
}

TEST_F(CameraUpdateTest, FrustumPointsAndBoxes) {
    // The faked coll_bbox_points checks that the five frustum points are handed on with the
    // frustum box as the output.
    fake(game::coll_bbox_points, [this](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), update_camera + cr::frustum_box);
        EXPECT_EQ(vexo::arg_u32(c, 1), 5u);
        EXPECT_EQ(vexo::arg_u32(c, 2), update_camera + cr::frustum_points);
    });
    put_f32(update_camera + cr::position, 100.0f);
    update();
    const float ex = f32_at(update_camera + cr::far_half_width);
    const float ey = f32_at(update_camera + cr::far_half_height);
    ASSERT_GT(ex, 0.0f);
    // The eye comes first, then the four far corners at ±half width and ±half height, at depth
    // 1000 (the camera's far distance).
    const float points[5][3] = {{100.0f, 0.0f, 0.0f},
                                {100.0f + ex, ey, 1000.0f},
                                {100.0f - ex, ey, 1000.0f},
                                {100.0f + ex, -ey, 1000.0f},
                                {100.0f - ex, -ey, 1000.0f}};
    for (std::uint32_t i = 0; i < 5; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(f32_at(update_camera + cr::frustum_points + 12 * i + 4 * k), points[i][k], 1e-2f) << i << k;
        }
    }
    // Reach is the distance from the eye to a far corner. The eye box spans ±reach in x and z and
    // ±0.5 × reach in y, the 0.5 being the eye box height from put_camera_data.
    const float reach = std::sqrt(ex * ex + ey * ey + 1000.0f * 1000.0f);
    const float eye_box[6] = {100.0f - reach, -0.5f * reach, -reach, 100.0f + reach, 0.5f * reach, reach};
    for (std::uint32_t k = 0; k < 6; ++k)
        EXPECT_NEAR(f32_at(update_camera + cr::eye_box + 4 * k), eye_box[k], 1e-2f) << k;
    EXPECT_EQ(f32_at(update_camera + cr::eye), 100.0f);
}

class CameraOrientTest : public CameraUpdateTest {
protected:
    // The updated flag is set first, because the orient call does nothing on a camera that has not
    // yet been updated.
    void orient(std::uint32_t cam) {
        put_u32(cam + cr::updated, 1);
        call(game::view_camera_orient, {cam});
    }
};

TEST_F(CameraOrientTest, NothingBeforeTheFirstUpdate) {
    put_f32(update_camera + cr::camera_to_world, 7.0f);
    call(game::view_camera_orient, {update_camera});
    EXPECT_EQ(f32_at(update_camera + cr::camera_to_world), 7.0f);
    EXPECT_EQ(f32_at(update_camera + cr::orientation + 12), 0.0f);
}

TEST_F(CameraOrientTest, CameraSetSourcesShakeEveryCameraButTheMainOne) {
    constexpr std::uint32_t first = 0x80420000;
    constexpr std::uint32_t second = first + 84;
    // The camera set list starts at the word at 0x80165994, and each camera links to the next
    // through its word at +4.
    put_u32(0x80165994, first);
    put_u32(first + 4, second);
    std::vector<std::vector<std::uint32_t>> applied;
    fake(game::shake_source_apply, [&](std::uint8_t* r, MipsContext* c) {
        applied.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::stack_arg_u32(r, c, 0)});
    });
    for (const std::uint32_t cam : {update_camera, cr::main_camera}) {
        put_camera(cam);
        put_f32(cam + cr::position, 3.0f);
        put_f32(cam + cr::shake_position, 9.0f);
        applied.clear();
        orient(cam);
        ASSERT_FALSE(applied.empty());
        const std::uint32_t sum = applied[0][2];
        // The camera's own shake source comes first, with its shake position. Every set camera
        // then follows with its plain position, and all calls share the same sum pointer from
        // stack word 0.
        std::vector<std::vector<std::uint32_t>> expected{{cam + cr::shake_source, word_of(9.0f), sum}};
        if (cam != cr::main_camera) {
            expected.push_back({first, word_of(3.0f), sum});
            expected.push_back({second, word_of(3.0f), sum});
        }
        EXPECT_EQ(applied, expected) << std::hex << cam;
    }
}

TEST_F(CameraOrientTest, JitterAndShakeMoveTheCamera) {
    jitter[0] = 0.1f;
    jitter[1] = 2.0f;
    jitter[2] = 0.3f;
    // Each shake adds 0.5 to the first component of the shared sum, which the camera then applies
    // as an offset.
    fake(game::shake_source_apply, [](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t sum = vexo::stack_arg_u32(r, c, 0);
        vexo::store_f32(r, sum, vexo::load_f32(r, sum) + 0.5f);
    });
    put_f32(update_camera + cr::pitch, 0.2f);
    put_f32(update_camera + cr::roll, 0.4f);
    put_f32(update_camera + cr::yaw, 0.25f);
    put_f32(update_camera + cr::yaw_extra, 1.0f);
    put_f32(update_camera + cr::position, 10.0f);
    put_f32(update_camera + cr::position + 4, 20.0f);
    orient(update_camera);
    // pitch_used is pitch plus jitter x (0.2 + 0.1 = 0.3), roll_used is roll plus jitter z (0.4 +
    // 0.3 = 0.7), and yaw_extra is left out of yaw_used.
    EXPECT_FLOAT_EQ(f32_at(update_camera + cr::pitch_used), 0.3f);
    EXPECT_FLOAT_EQ(f32_at(update_camera + cr::roll_used), 0.7f);
    EXPECT_EQ(f32_at(update_camera + cr::yaw_used), 0.25f) << "the first yaw part only";
    const Matrix m = matrix_at(update_camera + cr::camera_to_world);
    // The shake (0.5, 0, 0) turns with the camera (its first row); the jitter lifts it.
    EXPECT_NEAR(m[3][0], 10.0f + 0.5f * m[0][0], 1e-5f);
    EXPECT_NEAR(m[3][1], 20.0f + 2.0f + 0.5f * m[0][1], 1e-5f);
    EXPECT_NEAR(m[3][2], 0.5f * m[0][2], 1e-5f);
    EXPECT_NE(m[0][1], 0.0f);
}

TEST_F(CameraOrientTest, SequenceLeavesOutTheBaseOrientationAndTheShakes) {
    // The base orientation's second component is set to 0.6 and its fourth to 0.8, with a z jitter
    // of 0.5.
    put_f32(update_camera + cr::base_orientation + 4, 0.6f);
    put_f32(update_camera + cr::base_orientation + 12, 0.8f);
    jitter[2] = 0.5f;
    std::vector<std::uint32_t> applied;
    fake(game::shake_source_apply, [&](std::uint8_t*, MipsContext* c) { applied.push_back(vexo::arg_u32(c, 0)); });
    orient(update_camera);
    EXPECT_FLOAT_EQ(f32_at(update_camera + cr::orientation + 4), 0.6f) << "closed window: pitch x yaw x base";
    // With the window closed, only the camera's own shake source is applied, since no camera set
    // list is installed.
    EXPECT_EQ(applied.size(), 1u);

    window_open = true;
    applied.clear();
    orient(update_camera);
    // With the window open, the orientation falls back to 0 and 1 instead of the base, no roll
    // jitter is added and no shake source is applied.
    EXPECT_EQ(f32_at(update_camera + cr::orientation + 4), 0.0f);
    EXPECT_EQ(f32_at(update_camera + cr::orientation + 12), 1.0f);
    EXPECT_EQ(f32_at(update_camera + cr::roll_used), 0.0f) << "no jitter";
    EXPECT_TRUE(applied.empty());
}

}  // namespace
