// The two top lines of the panel: the match clock with its phase word, and the time of day with advice.
#pragma once

#include <string>

#include "platform/windows_api.h"

void composeClockLine(); // from the clock float in the game's memory
void composeDayLine();   // from the local wall-clock time

// The texts themselves, from values already at hand.
std::string clockLineText(float clockSeconds);
std::string dayLineText(const win::SYSTEMTIME& now);
