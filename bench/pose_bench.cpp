// Posing and composing one object with a 128-node model (the most the node pass takes),
// every node keyed in position and rotation by a two-key animation: the pose builder alone,
// and the display-list composition of the object's first view in a frame (pose, sub-list
// and its call), as poses per 16.7 ms frame of 60 Hz beside the limit of one per frame.
// The model and animation items are the routines tests' synthetic ones, handed out by a
// stand-in of the resource cache; the lighting, marker-point and trail routines the pose
// builder hands work to get stand-ins that change nothing; the object's draw routine is the
// default one, whose batched model draw is a stand-in that appends one command.

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "game_memory.hpp"
#include "pose_fixture.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "../TranslatedFuncs/world/object_records.hpp"

namespace {

namespace pf = routines_test::pose_fixture;
namespace ob = game::object;

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr double frame_limit_us = 1e6 / 60.0;
constexpr std::uint32_t node_count = 128;
constexpr int poses_per_round = 16;

constexpr std::uint32_t obj = 0x80410000;
constexpr std::uint32_t obj_type = 0x80411000;
constexpr std::uint32_t view = 0x80412000;
constexpr std::uint32_t pool = 0x8013DD98;
constexpr std::uint32_t pool_memory = 0x80600000;
constexpr std::uint32_t display_list = 0x80700000;
constexpr std::uint32_t pair_handle = 0x8041F000;
constexpr std::uint32_t pair_data = 0x80420000;
constexpr std::uint32_t model_key = 0x00A00000;
constexpr std::uint32_t table_key = 0x00B00000;
constexpr std::uint32_t draw_routine = 0x00238EF0;  // the default object draw routine


std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

// Every node below node 0 hangs on an earlier one (a tree four levels wide), keyed with
// two positions and two rotations.
pf::PoseAnimation keyed_animation(std::vector<pf::PoseNode>& nodes) {
    pf::PoseAnimation a;
    for (std::uint32_t n = 0; n < node_count; ++n) {
        nodes.push_back({static_cast<std::int8_t>(n == 0 ? -1 : static_cast<int>((n - 1) / 4)), 0, 1});
        a.rest.push_back({{0, 1, 0}, {0, 0, 0, 16384}});
        const float f = static_cast<float>(n % 7);
        a.keys.push_back({{{0, f, 0}, {1, f + 1, 0.5f}}, {{0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}}});
    }
    return a;
}

void put_constants(std::uint8_t* rdram) {
    const std::array<std::pair<std::uint32_t, float>, 10> constants{{{0x800F9004, 1.0f},
                                                                     {0x800F9008, 1.0f},
                                                                     {0x800F900C, 0.0f},
                                                                     {0x800F9010, 65536.0f},
                                                                     {0x800F9014, 1.0f / 16384},
                                                                     {0x800F9018, 0.0f},
                                                                     {0x800F901C, 2147483648.0f},
                                                                     {0x800F9020, 1.0f},
                                                                     {0x800F9038, 2.0f},
                                                                     {0x800FA184, 1.0f}}};
    for (const auto& [at, value] : constants) vexo::store_f32(rdram, at, value);
    vexo::store_f32(rdram, 0x800F9A98, 1.0f);
}

void put_object(std::uint8_t* rdram) {
    vexo::store_u32(rdram, obj + ob::type_record, obj_type);
    const float placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, -50, 1};
    for (std::uint32_t k = 0; k < 16; ++k) vexo::store_f32(rdram, obj + ob::matrix + 4 * k, placed[k]);
    vexo::store_u32(rdram, obj + ob::model_item, model_key);
    vexo::store_u32(rdram, obj + ob::model_item_size, 0x200);
    vexo::store_u32(rdram, obj + ob::anim_item, table_key);
    vexo::store_u8(rdram, obj + ob::anim_entry_count, 1);
    vexo::store_u32(rdram, obj + ob::flags, ob::flag_anim_table | ob::flag_class1_query | ob::flag_shown);
    vexo::store_f32(rdram, obj + ob::anim_time, 0.25f);
    vexo::store_u16(rdram, obj + ob::anim_index, 0);
    vexo::store_u16(rdram, obj + ob::anim_index + 2, 0);
    vexo::store_u32(rdram, obj + ob::routine, draw_routine);
    vexo::store_u8(rdram, obj + ob::type_byte_12, 0);
    vexo::store_u8(rdram, obj + ob::type_byte_14, 1);
    // World bounds well inside the view box; the view's clip planes are all zero.
    const float bounds[6] = {99, -1, -51, 101, 1, -49};
    for (std::uint32_t k = 0; k < 6; ++k) vexo::store_f32(rdram, obj + ob::box_min + 4 * k, bounds[k]);
    const float view_box[6] = {-1000, -1000, -1000, 1000, 1000, 1000};
    for (std::uint32_t k = 0; k < 6; ++k) vexo::store_f32(rdram, view + 0x350 + 4 * k, view_box[k]);
}

// The first view of a new frame: an empty matrix pool and display list, no pose, no sub-list.
void new_frame(std::uint8_t* rdram) {
    vexo::store_u32(rdram, pool + 8, node_count + 8);
    vexo::store_u32(rdram, pool + 0xC, pool_memory);
    vexo::store_u32(rdram, game::variables::display_list_pointer, display_list);
    vexo::store_u32(rdram, obj + ob::flags, vexo::load_u32(rdram, obj + ob::flags) & ~ob::flag_pose_built);
    vexo::store_u32(rdram, obj + ob::display_sub_list, 0);
    vexo::store_u32(rdram, obj + ob::matrix_word, 0);
}

class PoseScene {
public:
    explicit PoseScene(std::uint8_t* rdram) : rdram_(rdram) {
        std::vector<pf::PoseNode> nodes;
        const pf::PoseAnimation animation = keyed_animation(nodes);
        pf::pose_install_item(rdram, pair_handle, pair_data, pf::pose_pair_item(nodes));
        const std::uint32_t ids[] = {5};
        install(model_key, 0x80430000, 0x80430100, pf::pose_model_item({-1, -1, -1, 1, 1, 1}, ids));
        const pf::LevelBytes block = pf::pose_animation_block(animation);
        const pf::PoseArchive archive = pf::pose_archive(std::span<const pf::LevelBytes>(&block, 1));
        install(table_key, 0x80440000, 0x80440100, archive.table);
        install(archive.key_of(table_key, 0), 0x80450000, 0x80460000, block);
        put_constants(rdram);
        put_object(rdram);

        fakes_.replace(game::res_get, [this](std::uint8_t*, MipsContext* c) {
            const auto found = handles_.find(vexo::arg_u32(c, 0));
            vexo::return_s32(c, found == handles_.end() ? 0 : static_cast<std::int32_t>(found->second));
        });
        // The first pair is the model's; there is no second pair.
        fakes_.replace(game::res_load_1339, [](std::uint8_t* r, MipsContext* c) {
            const bool first = vexo::arg_u32(c, 1) == 0;
            if (first) {
                vexo::store_u32(r, vexo::arg_u32(c, 2), pair_handle);
                vexo::store_u32(r, vexo::arg_u32(c, 3), pair_handle);
            }
            vexo::return_s32(c, first ? 1 : 0);
        });
        const auto nothing = [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); };
        for (MipsFunction f : {game::float_helper_1257, game::scene_helper_c, game::obj_marker_points,
                               game::draw3d_trail_add_from_bones})
            fakes_.replace(f, nothing);
        fakes_.replace(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
        // The model draw the default draw routine queues: one call of the node block.
        fakes_.replace(game::gfx_batch_add, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t at = vexo::load_u32(r, game::variables::display_list_pointer);
            vexo::store_u32(r, at, 0xDE000000);
            vexo::store_u32(r, at + 4, vexo::arg_u32(c, 2));
            vexo::store_u32(r, game::variables::display_list_pointer, at + 8);
        });
    }

    std::uint8_t* rdram() const { return rdram_; }

private:
    void install(std::uint32_t key, std::uint32_t handle, std::uint32_t data, const pf::LevelBytes& bytes) {
        pf::pose_install_item(rdram_, handle, data, bytes);
        handles_[key] = handle;
    }

    std::uint8_t* rdram_;
    testkit::FakeSet fakes_;
    std::map<std::uint32_t, std::uint32_t> handles_;
};

std::uint32_t pose(std::uint8_t* rdram, MipsContext& ctx) {
    new_frame(rdram);
    ctx.gpr[vexo::reg::a0] = vexo::sign_extend(obj);
    ctx.gpr[vexo::reg::a1] = vexo::sign_extend(pair_data);
    ctx.gpr[vexo::reg::a2] = vexo::sign_extend(0x80430100u + 0x10);
    game::obj_pose_build(rdram, &ctx);
    return static_cast<std::uint32_t>(ctx.gpr[vexo::reg::v0]);
}

void compose(std::uint8_t* rdram, MipsContext& ctx) {
    new_frame(rdram);
    ctx.gpr[vexo::reg::a0] = vexo::sign_extend(obj);
    ctx.gpr[vexo::reg::a1] = vexo::sign_extend(view);
    game::dl_compose(rdram, &ctx);
}

void report(benchmark::State& state, double seconds_per_round) {
    const double us = seconds_per_round * 1e6 / poses_per_round;
    state.counters["us_per_pose"] = us;
    state.counters["frame_limit_us"] = frame_limit_us;
    state.counters["poses_per_frame"] = frame_limit_us / us;
    state.counters["poses_per_frame_limit"] = 1.0;
}

void BM_PoseBuild128Nodes(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    PoseScene scene(rdram);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    const auto round = [&] {
        for (int i = 0; i < poses_per_round; ++i) pose(rdram, ctx);
        benchmark::ClobberMemory();
    };
    if (pose(rdram, ctx) != 1 || vexo::load_u32(rdram, pool + 0xC) != pool_memory + 64 * node_count)
        return state.SkipWithError("the pose builder did not pose all 128 nodes");
    for (auto _ : state) round();
    report(state, fastest_round_seconds(10, round));
}

void BM_Compose128Nodes(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    PoseScene scene(rdram);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    const auto round = [&] {
        for (int i = 0; i < poses_per_round; ++i) compose(rdram, ctx);
        benchmark::ClobberMemory();
    };
    compose(rdram, ctx);
    // Branch, the draw routine's command, G_ENDDL and the call: 32 bytes, and 128 matrices.
    if (vexo::load_u32(rdram, game::variables::display_list_pointer) != display_list + 32 ||
        vexo::load_u32(rdram, obj + ob::matrix_word) != pool_memory)
        return state.SkipWithError("the composition did not pose and draw the object");
    for (auto _ : state) round();
    report(state, fastest_round_seconds(10, round));
}

}  // namespace

BENCHMARK(BM_PoseBuild128Nodes)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(false);
BENCHMARK(BM_Compose128Nodes)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(false);
