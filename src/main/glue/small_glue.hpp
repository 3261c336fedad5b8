#pragma once
// Small native functions the translated game calls in place of console-library and game
// routines; those game code calls directly live below the game code, in game_natives.hpp
// and accessories.hpp.

#include "accessories.hpp"
#include "game_natives.hpp"
