// One refresh per frame, one variant per talent: game check, clock lines, statistics, figures, texts, panel.
#pragma once

#include "app/talent_choice.h"
#include "overlay/frame_routine.h"

void refreshMaxHealthBonus();
void refreshLowHealthBonus();
void refreshNoTalent();

FrameRoutine refreshRoutineFor(TalentChoice talent);

// Everything a refresh does before it draws the panel: the game check, the lines, statistics and figures.
void refreshWithoutDrawing(TalentChoice talent);
