// The fixed order of one refresh. The game check comes first so that no frame computes from a game that
// has gone; the talent step works on the base damage and both texts take the damage after it.
#include "app/refresh_cycle.h"

#include "figures/attack_figures.h"
#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "gameaccess/process_lookup.h"
#include "overlay/text_panel.h"

void refreshWithoutDrawing(TalentChoice talent) {
    // Only a snapshot that worked and lacks the game ends the program here; a failed one tells nothing, and
    // the frame goes on with whatever the reads find.
    if (processPresence(GAME_PROCESS_NAME) == ProcessPresence::Absent) endOwnProcess();
    composeClockLine();
    composeDayLine();
    readGameValues();
    classifyTarget();
    computeBaseDamage();
    if (talent == TalentChoice::MaxHealthBonus) applyMaxHealthBonus();
    if (talent == TalentChoice::LowHealthBonus) applyLowHealthBonus();
    composeAttackTexts();
    readCritChance();
    composeCritLine();
}

void refreshMaxHealthBonus() {
    refreshWithoutDrawing(TalentChoice::MaxHealthBonus);
    drawTextPanel();
}

void refreshLowHealthBonus() {
    refreshWithoutDrawing(TalentChoice::LowHealthBonus);
    drawTextPanel();
}

void refreshNoTalent() {
    refreshWithoutDrawing(TalentChoice::NoTalent);
    drawTextPanel();
}

FrameRoutine refreshRoutineFor(TalentChoice talent) {
    switch (talent) {
    case TalentChoice::MaxHealthBonus:
        return refreshMaxHealthBonus;
    case TalentChoice::LowHealthBonus:
        return refreshLowHealthBonus;
    case TalentChoice::NoTalent:
        break;
    }
    return refreshNoTalent;
}
