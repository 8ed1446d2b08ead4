// The fixed order of one refresh. The game check comes first so that no frame computes from a game that
// has gone; the talent step works on the base damage and both texts take the damage after it.
#include "app/refresh_cycle.h"

#include "figures/attack_figures.h"
#include "figures/clock_lines.h"
#include "figures/game_values.h"
#include "gameaccess/process_lookup.h"
#include "overlay/text_panel.h"

namespace {

void refreshWith(void (*talentStep)()) {
    if (!isProcessRunning(GAME_PROCESS_NAME)) endOwnProcess(); // returns only if the termination was refused
    composeClockLine();
    composeDayLine();
    readGameValues();
    classifyTarget();
    computeBaseDamage();
    if (talentStep != nullptr) talentStep();
    composeAttackTexts();
    readCritChance();
    composeCritLine();
    drawTextPanel();
}

} // namespace

void refreshMaxHealthBonus() {
    refreshWith(applyMaxHealthBonus);
}
void refreshLowHealthBonus() {
    refreshWith(applyLowHealthBonus);
}
void refreshNoTalent() {
    refreshWith(nullptr);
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
