// The game's memory as the overlay reads it: three roots inside the main module's image (player, clock,
// marker chain) and the objects they lead to, kept up to date from the scenario.
#pragma once

#include <cstdint>
#include <string>

#include "gamesim/scenario.h"

namespace gamesim {

struct GameRoots {
    uint32_t moduleBase = 0, playerRoot = 0, clock = 0, markerRoot = 0;
};

// Finds the roots, checks that each lies inside the image's reserved area, allocates the objects and links
// every chain. Returns an empty string, or why the layout is impossible.
std::string layOutGameMemory();
const GameRoots& gameRoots();

// Writes every value of the scenario; the target pointer goes last, so a reader never follows it to a
// target that is still being filled in.
void writeScenario(const Scenario& scenario);

// The clock float runs in real time from `seconds`; advanceClock brings it up to now. clockValue is what
// the game's memory holds.
void restartClock(float seconds);
void advanceClock();
float clockValue();

} // namespace gamesim
