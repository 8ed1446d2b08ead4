// Finds the game, forms the read roots, and hands the chosen talent's refresh to a new overlay.
#include "app/attach.h"

#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "gameaccess/process_lookup.h"
#include "gameaccess/remote_memory_reader.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_window.h"
#include "overlay/unseen_lines.h"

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

// No device, so no render thread: nothing would be drawn or refreshed, and the program would no longer end
// with the game. Everything goes back to how it was before the press, and the player is told why.
void noDeviceForTheOverlay(const TalentBranch& branch) {
    giveUpOverlay();
    win::EnableWindow(talentRadios.*branch.disabledFirst, win::TRUE);
    win::EnableWindow(talentRadios.*branch.disabledSecond, win::TRUE);
    attachedToGame = false;
    showAdvice(noDeviceText(overlayDeviceState.deviceCreation));
}

} // namespace

GameLookup locateGame() {
    GameAttachment& a = gameAttachment;
    // Several processes may bear the game's name (the last match's client still exiting, a second client, a
    // launcher's helper): the game is the one whose window it is.
    a.gameWindow = findTopLevelWindow(GAME_WINDOW_CLASS, GAME_WINDOW_TITLE);
    a.gameProcessId = findWindowOwner(a.gameWindow, GAME_PROCESS_NAME);
    const ModuleLookup module = lookUpModule(a.gameProcessId, GAME_MODULE_NAME, BitnessQuery::OnPartialCopy);
    a.gameModuleBase = module.base;
    a.playerRoot = offsetAddress(a.gameModuleBase, parseHexOffset(PLAYER_ROOT_OFFSET));
    a.clockAddress = offsetAddress(a.gameModuleBase, parseHexOffset(CLOCK_OFFSET));
    return GameLookup{module.listingRefused, module.sixtyFourBit};
}

// Each lookup stores its result as it comes, 0 included; going on with a 0 would show an overlay of figures
// read from the bare offsets, or over a window of no size, as if real. So the overlay starts only on a game
// found whole and read once; otherwise the player is told what to do.
const char* whatStopsTheAttach(const GameLookup& lookup) {
    const GameAttachment& a = gameAttachment;
    // No window yet, one whose owner is not the game's process, a failed snapshot, or the game ended after
    // the check: nothing to open.
    if (a.gameProcessId == 0) return GAME_NOT_READY_TEXT;
    // Pressing again cannot help, and the open for reading would succeed: say so before it.
    if (lookup.sixtyFourBit) return SIXTY_FOUR_BIT_GAME_TEXT;
    switch (checkReading(a.gameProcessId, a.gameModuleBase)) {
    case ReadingCheck::Refused:
        // Elevation helps only a program that does not have it already.
        return ownProcessElevated() ? READING_PROTECTED_TEXT : READING_REFUSED_TEXT;
    case ReadingCheck::NotOpened:
        return GAME_NOT_READY_TEXT;
    case ReadingCheck::OpenedOnly:
        // Opened, yet its modules could not be listed: reading is blocked, not still to come.
        return lookup.moduleListingRefused ? READING_BLOCKED_TEXT : GAME_NOT_READY_TEXT;
    case ReadingCheck::Unreadable:
        return READING_BLOCKED_TEXT;
    case ReadingCheck::Readable:
        break;
    }
    return a.gameWindow != nullptr ? nullptr : GAME_NOT_READY_TEXT;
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
    const GameLookup lookup = locateGame();
    if (const char* stop = whatStopsTheAttach(lookup)) {
        // Not an overlay of figures from nothing: the player can put this right, and press again.
        attachedToGame = false;
        showTimedMessage(stop, "提示", nullptr, win::MB_OK, 2000);
        return;
    }

    // A window of no size gets no device: the game is not ready to lie over yet.
    if (!measureGameWindow()) {
        attachedToGame = false;
        showTimedMessage(GAME_NOT_READY_TEXT, "提示", nullptr, win::MB_OK, 2000);
        return;
    }

    for (const TalentBranch& branch : talentBranches) {
        if (!isChecked(talentRadios.*branch.chosen)) continue;
        win::EnableWindow(talentRadios.*branch.disabledFirst, win::FALSE);
        win::EnableWindow(talentRadios.*branch.disabledSecond, win::FALSE);
        if (createOverlay(overlayWidth, overlayHeight, refreshRoutineFor(branch.talent), &overlayWindow) ==
            nullptr)
            return noDeviceForTheOverlay(branch);
        runMessageLoop(); // keeps both windows working until a WM_QUIT
    }
}

[[noreturn]] void onMainWindowDestroyed() {
    endOwnProcess();
}
