// The two top lines of the panel: the match clock with its phase word, and the time of day with advice.
#pragma once

void composeClockLine(); // from the clock float in the game's memory
void composeDayLine();   // from the local wall-clock time
