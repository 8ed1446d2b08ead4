// Finds the game, forms the read roots, and hands the chosen talent's refresh to a new overlay.
#include "app/attach.h"

#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "gameaccess/process_lookup.h"
#include "gameaccess/remote_memory_reader.h"
#include "overlay/overlay_window.h"

AttachState attachState;
TalentRadios& talentRadios = attachState.talentRadios;
bool& attachedToGame = attachState.attachedToGame;

namespace {

bool isChecked(win::HWND radio) {
    return win::SendMessageW(radio, win::BM_GETCHECK, 0, 0) == win::BST_CHECKED;
}

struct TalentBranch {
    win::HWND TalentRadios::*chosen;
    win::HWND TalentRadios::*disabledFirst;
    win::HWND TalentRadios::*disabledSecond;
    TalentChoice talent;
};

// Tested in this order; each row disables the other two in its own order.
constexpr TalentBranch talentBranches[] = {
    {&TalentRadios::maxHealthBonus, &TalentRadios::lowHealthBonus, &TalentRadios::noTalent,
     TalentChoice::MaxHealthBonus},
    {&TalentRadios::lowHealthBonus, &TalentRadios::maxHealthBonus, &TalentRadios::noTalent,
     TalentChoice::LowHealthBonus},
    {&TalentRadios::noTalent, &TalentRadios::lowHealthBonus, &TalentRadios::maxHealthBonus,
     TalentChoice::NoTalent},
};

} // namespace

void locateGame() {
    GameAttachment& a = gameAttachment;
    a.gameProcessId = findProcessId(GAME_PROCESS_NAME);
    a.gameWindow = findTopLevelWindow(GAME_WINDOW_CLASS, GAME_WINDOW_TITLE);
    a.gameModuleBase = findModuleBase(a.gameProcessId, GAME_MODULE_NAME);
    a.playerRoot = offsetAddress(a.gameModuleBase, parseHexOffset(PLAYER_ROOT_OFFSET));
    a.clockAddress = offsetAddress(a.gameModuleBase, parseHexOffset(CLOCK_OFFSET));
}

void attachToGame() {
    // One attachment, one overlay and one render thread: a second would share them without any lock.
    if (attachedToGame) return;
    // A snapshot that failed counts as no game here: the player is told, and presses again.
    if (!isProcessRunning(GAME_PROCESS_NAME)) {
        showTimedMessage("请在泉水内启动！", "提示", nullptr, win::MB_OK, 2000);
        return;
    }
    attachedToGame = true;
    locateGame();
    if (readingRefused(gameAttachment.gameProcessId)) {
        // Not an overlay of zeros that look like figures: the player can put this right, and press again.
        attachedToGame = false;
        showTimedMessage(READING_REFUSED_TEXT, "提示", nullptr, win::MB_OK, 2000);
        return;
    }

    for (const TalentBranch& branch : talentBranches) {
        if (!isChecked(talentRadios.*branch.chosen)) continue;
        win::EnableWindow(talentRadios.*branch.disabledFirst, win::FALSE);
        win::EnableWindow(talentRadios.*branch.disabledSecond, win::FALSE);
        measureGameWindow();
        createOverlay(overlayWidth, overlayHeight, refreshRoutineFor(branch.talent), &overlayWindow);
        runMessageLoop(); // keeps both windows working until a WM_QUIT
    }
}

[[noreturn]] void onMainWindowDestroyed() {
    endOwnProcess();
}
