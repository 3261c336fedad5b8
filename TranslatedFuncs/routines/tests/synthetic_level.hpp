#pragma once
// A synthetic level block for whole moves: one loaded cell holding three level models, a
// floor, a low step and a wall, each as a collision mesh and as a display list, with the
// floor triangles of the level data, the cartridge constants the sweep passes read and a
// mover of type kind 1. The services below the passes (the resource cache, the floor
// query, the kind category of a model and the library's trigonometry) are stand-ins that
// answer from the laid-out data.

#include <cstdint>

#include "testkit/fakes.hpp"
#include "vexo/mips_context.hpp"

namespace routines_test::synthetic {

// World units: the floor spans x and z from -64 to 64 at y 0; the step rises 4 between
// x 16 and 32; the wall stands at x 48, 32 high, and stops walking (no step-up).
inline constexpr float step_x = 16.0f;
inline constexpr float step_end_x = 32.0f;
inline constexpr float step_height = 4.0f;
inline constexpr float wall_x = 48.0f;
inline constexpr float mover_radius = 2.0f;

// The model class codes; a hit's material is its model's class code.
inline constexpr std::uint32_t floor_class = 2;
inline constexpr std::uint32_t step_class = 3;
inline constexpr std::uint32_t wall_class = 4;

inline constexpr std::uint32_t mover = 0x80790000;
inline constexpr std::uint32_t move_filter = 0x807A0000;

// Filter bits of a walking move: level geometry, ground following and step-up, the ground
// probe; with keep_floor the floor triangle is kept too.
inline constexpr std::uint32_t ground_probe = 0x40000;
inline constexpr std::uint32_t walk_bits = 0x4000 | 0x200 | ground_probe;
inline constexpr std::uint32_t keep_floor = 0x80000;

enum class Geometry { collision_mesh, display_lists };

struct Installed {
    std::uint32_t floor_triangle = 0;
};

// Lays the level into RDRAM (zeroed before) and installs the stand-ins into `fakes`.
Installed install(std::uint8_t* rdram, testkit::FakeSet& fakes, Geometry geometry);

// Places the mover at rest at a point, standing nowhere, facing +x.
void place_mover(std::uint8_t* rdram, float x, float y, float z);

// One move of the mover toward a point with the filter bits given; v0.
std::uint32_t move(std::uint8_t* rdram, MipsContext& ctx, float x, float y, float z, std::uint32_t filter_bits);

}  // namespace routines_test::synthetic
