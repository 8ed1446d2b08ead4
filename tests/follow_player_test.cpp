// The overlay follows the player, and the render thread never spins: after a real attach, the render
// thread's turns run on a thread of their own, and the UI thread's loop takes what waits for it after each.
// A table of foreground sequences gives, for each, whether the overlay shows, the z-order, who is active,
// whether the last turn drew the lines, and what the render thread asked of the overlay's thread; then the
// turns that cannot present (a hidden or closed overlay, a Present that fails) are paced and present nothing.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/attach.h"
#include "app/main_window.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "tests/render_thread.h"
#include "tests/test_support.h"

namespace {

constexpr win::DWORD otherPid = 777;

// What the player (or the game) does between two turns of the render thread.
enum class Step {
    Game,         // brings the game forward: a click on it, Alt+Tab; restores it when minimised
    MainWindow,   // brings this program's main window forward
    OtherProgram, // brings another program's window forward
    NoWindow,     // no window in front, as for a moment during a switch
    MinimiseGame, // the game minimised; Windows activates the next window that can take it
    GameTopMost,  // the game makes itself top-most, without coming forward (some do in borderless mode)
    GamePopup,    // another window of the game's process, top-most, comes forward (a dialog of the game's)
    Stay,         // nothing changes: the player stays where they are
    // Windows refuses the next ShowWindowAsync, or the next SetWindowPos, as when the overlay's queue is
    // full.
    RefuseShowOrHide,
    RefuseReTop,
};

class FollowPlayerTest : public ProgramTest {
  protected:
    // The game, another program's window, the main window, then the attach from its button, whose message
    // loop ends at once: the overlay is active and shown. The render thread has set its render states.
    void attach() {
        turns = RenderTurns{};
        popup = nullptr;
        installGame(GameScenario{});
        game = os().topLevelWindows.front().handle;
        other =
            os().addTopLevelWindow("Chrome_WidgetWin_1", "A browser", win::RECT{0, 0, 1280, 1024}, otherPid);
        createMainWindow();
        ASSERT_NO_FATAL_FAILURE(attachFromTheButton(frame));
        render.run([] { renderLoop(nullptr); });
        attachedAt = os().calls.size();
        activationsAtAttach = os().activations.size();
    }

    void take(Step step) {
        switch (step) {
        case Step::Game:
            return os().bringForward(game);
        case Step::MainWindow:
            return os().bringForward(mainWindow);
        case Step::OtherProgram:
            return os().bringForward(other);
        case Step::NoWindow:
            return os().bringForward(nullptr);
        case Step::MinimiseGame:
            return os().minimise(game);
        case Step::GameTopMost:
            return os().makeTopMost(game);
        case Step::GamePopup:
            popup =
                os().addTopLevelWindow("#32770", "League of Legends", win::RECT{400, 300, 800, 500}, gamePid);
            os().makeTopMost(popup);
            return os().bringForward(popup);
        case Step::Stay:
            return;
        case Step::RefuseShowOrHide:
            return refuseNext("ShowWindowAsync");
        case Step::RefuseReTop:
            return refuseNext("SetWindowPos");
        }
    }
    void refuseNext(const char* function) { os().failures[function] = {os().functionCalls[function] + 1}; }

    // One turn of the render thread alone: the exit code when it ended the program.
    std::optional<win::UINT> renderTurnOnly() {
        return render.run([this] { renderTurn(frame, turns); });
    }
    // What the UI thread's loop does with what waits for it.
    void pumpMessages() {
        queueQuit();
        runMessageLoop();
    }
    // A turn of the render thread, then the UI thread's loop.
    std::optional<win::UINT> turn() {
        const std::optional<win::UINT> ended = renderTurnOnly();
        pumpMessages();
        return ended;
    }

    std::string nameOf(win::HWND window) const {
        if (window == nullptr) return "none";
        if (window == overlayWindow) return "overlay";
        if (window == mainWindow) return "main";
        if (window == game) return "game";
        if (window == other) return "other";
        if (window == popup) return "popup";
        return handleText(window);
    }
    // The top-level windows, the top first; a top-most one marked with ^.
    std::string zOrder() {
        std::string text;
        for (win::HWND window : os().zOrder)
            text += (text.empty() ? "" : " ") + nameOf(window) + (os().isTopMost(window) ? "^" : "");
        return text;
    }
    // The render thread's calls from `from` on, by their name.
    size_t renderCalls(size_t from, const std::string& prefix) {
        size_t n = 0;
        for (size_t i = from; i < os().calls.size(); ++i)
            n += os().callThreads[i] == render.id() && os().calls[i].rfind(prefix, 0) == 0;
        return n;
    }
    size_t renderWaits(size_t from) {
        size_t n = 0;
        for (size_t i = from; i < os().waits.size(); ++i)
            n += os().waits[i].thread == render.id() && os().waits[i].milliseconds == LOST_TURN_MS;
        return n;
    }
    // What the render thread asked of the overlay's own thread since the attach: "show", "hide", "top".
    std::string changesAsked() {
        std::string asked;
        const std::string show = "ShowWindowAsync(" + handleText(overlayWindow) + ", ";
        for (size_t i = attachedAt; i < os().calls.size(); ++i) {
            if (os().callThreads[i] != render.id()) continue;
            const std::string& call = os().calls[i];
            std::string word;
            if (call == show + "8)") word = "show";
            if (call == show + "0)") word = "hide";
            if (call == "SetWindowPos(" + handleText(overlayWindow) + ", " + handleText(win::HWND_TOPMOST) +
                            ", 0, 0, 0, 0, 0x4013)")
                word = "top";
            if (call.starts_with("ShowWindow") || call.starts_with("SetWindowPos")) {
                if (word.empty()) word = "[" + call + "]";
                asked += (asked.empty() ? "" : " ") + word;
            }
        }
        return asked;
    }
    // Whether the overlay became the active window since the attach.
    bool overlayActivatedSinceAttach() {
        for (size_t i = activationsAtAttach; i < os().activations.size(); ++i)
            if (os().activations[i].window == overlayWindow) return true;
        return false;
    }
    // The game goes: its process and its window.
    void endGame() {
        os().endProcess(gamePid);
        os().removeTopLevelWindow(game);
    }

    RenderThread render;
    RenderTurns turns;
    FrameRoutine frame = nullptr;
    win::HWND game = nullptr, other = nullptr, popup = nullptr;
    size_t attachedAt = 0, activationsAtAttach = 0;
};

// Each row starts from the attach; one turn follows each step. After the last: whether the overlay shows,
// the z-order, the active window, whether that turn presented the four lines (else it waited about a
// frame), and every change the render thread asked of the overlay's thread in the whole sequence. The
// overlay never takes the activation, and the render thread never waits for the UI thread.
TEST_F(FollowPlayerTest, TheOverlayShowsOnlyWhileTheGameOrThisProgramIsInFrontAndAboveTheGame) {
    using enum Step;
    struct Row {
        const char* what;
        std::vector<Step> steps;
        bool visible;
        const char* zOrder;
        const char* active;
        bool drawn;
        const char* changes;
    } rows[] = {
        {"right after the attach", {}, true, "overlay^ main other game", "overlay", true, ""},
        {"the game", {Game}, true, "overlay^ game main other", "game", true, "top"},
        {"our main window", {MainWindow}, true, "overlay^ main other game", "main", true, ""},
        {"another program", {OtherProgram}, false, "overlay^ other main game", "other", false, "hide"},
        {"another program, then the game",
         {OtherProgram, Game},
         true,
         "overlay^ game other main",
         "game",
         true,
         "hide show top"},
        {"another program, then ours",
         {OtherProgram, MainWindow},
         true,
         "overlay^ main other game",
         "main",
         true,
         "hide show"},
        {"none after the game", {Game, NoWindow}, true, "overlay^ game main other", "none", true, "top"},
        {"none after another program",
         {OtherProgram, NoWindow},
         false,
         "overlay^ other main game",
         "none",
         false,
         "hide"},
        {"another program for three turns, none between",
         {OtherProgram, NoWindow, OtherProgram},
         false,
         "overlay^ other main game",
         "other",
         false,
         "hide"},
        {"the game, none, the game again",
         {Game, NoWindow, Game},
         true,
         "overlay^ game main other",
         "game",
         true,
         "top"},
        {"the game minimised",
         {Game, MinimiseGame},
         false,
         "overlay^ main game other",
         "main",
         false,
         "top hide"},
        {"the game minimised, our main window in front",
         {Game, MinimiseGame, MainWindow},
         false,
         "overlay^ main game other",
         "main",
         false,
         "top hide"},
        {"the game minimised and restored",
         {Game, MinimiseGame, Game},
         true,
         "overlay^ game main other",
         "game",
         true,
         "top hide show top"},
        {"a top-most game activated after the attach",
         {GameTopMost, Game},
         true,
         "overlay^ game^ main other",
         "game",
         true,
         "top"},
        {"the game makes itself top-most while the player is in it",
         {Game, GameTopMost},
         true,
         "overlay^ game^ main other",
         "game",
         true,
         "top top"},
        {"a top-most game activated after another program",
         {OtherProgram, GameTopMost, Game},
         true,
         "overlay^ game^ other main",
         "game",
         true,
         "hide show top"},
        // The walk up from the overlay finds nothing while the game lies below it: no re-top after the first.
        {"the game in front for three turns, below the overlay",
         {Game, Stay, Stay},
         true,
         "overlay^ game main other",
         "game",
         true,
         "top"},
        {"the game makes itself top-most while the player is in it, then stays",
         {Game, GameTopMost, Stay},
         true,
         "overlay^ game^ main other",
         "game",
         true,
         "top top"},
        // A change Windows refused is asked again in the next turn, until it is made.
        {"a hide that Windows refused",
         {RefuseShowOrHide, OtherProgram, Stay},
         false,
         "overlay^ other main game",
         "other",
         false,
         "hide hide"},
        {"a show that Windows refused",
         {OtherProgram, RefuseShowOrHide, Game, Stay},
         true,
         "overlay^ game other main",
         "game",
         true,
         "hide show top show"},
        {"a re-top over a top-most game that Windows refused",
         {GameTopMost, RefuseReTop, Game, Stay},
         true,
         "overlay^ game^ main other",
         "game",
         true,
         "top top"},
        // The walk looks for the game's main window only; the foreground's coming forward asks again.
        {"a re-top over the game's own top-most dialog that Windows refused",
         {RefuseReTop, GamePopup, Stay},
         true,
         "overlay^ popup^ main other game",
         "popup",
         true,
         "top top"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        attach();
        size_t presents = os().device.presents, draws = os().textDraws.size(), waits = os().waits.size();
        ASSERT_FALSE(turn());
        for (Step step : row.steps) {
            take(step);
            presents = os().device.presents, draws = os().textDraws.size(), waits = os().waits.size();
            ASSERT_FALSE(turn());
        }
        EXPECT_EQ(os().isVisible(overlayWindow), row.visible);
        EXPECT_EQ(zOrder(), row.zOrder);
        EXPECT_EQ(nameOf(os().activeWindow), row.active);
        EXPECT_EQ(os().device.presents - presents, row.drawn ? 1u : 0u);
        EXPECT_EQ(os().textDraws.size() - draws, row.drawn ? 4u : 0u);
        EXPECT_EQ(renderWaits(waits), row.drawn ? 0u : 1u) << "a turn that draws nothing waits a frame";
        EXPECT_EQ(os().screenTexts().size(), row.visible ? 4u : 0u) << "lines on the screen";
        EXPECT_EQ(changesAsked(), row.changes);
        EXPECT_FALSE(overlayActivatedSinceAttach());
        EXPECT_TRUE(os().crossThreadWaits.empty()) << "the render thread waited for the UI thread";
    }
}

// Minimising the game, the active window, activates the next window in the z-order that can take it: the
// overlay hides whoever that is, this program's main window, another program's, or the overlay itself when
// nothing else can. Each row starts from the attach, with a turn after each step and after the minimise.
TEST_F(FollowPlayerTest, TheGameMinimisedHidesTheOverlayWhicheverWindowWindowsActivatesNext) {
    using Script = std::function<void()>;
    const Script toGame = [this] { take(Step::Game); }, toOther = [this] { take(Step::OtherProgram); };
    const Script disableMain = [this] { os().window(mainWindow)->enabled = false; };
    const Script minimiseOther = [this] { os().minimise(other); };
    const struct Row {
        const char* what;
        std::vector<Script> before; // each followed by a turn
        const char* activatedNext;
        const char* changes;
    } rows[] = {
        {"the main window lies next below the game", {toGame}, "main", "top hide"},
        {"another program lies next below the game", {toOther, toGame}, "other", "hide show top hide"},
        {"the main window next below is disabled, as under a modal box",
         {toGame, disableMain},
         "other",
         "top hide"},
        {"nothing below can take it: the overlay itself is activated, at the top",
         {toOther, minimiseOther, disableMain, toGame},
         "overlay",
         "hide show top hide"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        attach();
        ASSERT_FALSE(turn());
        for (const Script& script : row.before) {
            script();
            ASSERT_FALSE(turn());
        }
        ASSERT_EQ(os().activeWindow, game);
        const size_t activations = os().activations.size();
        take(Step::MinimiseGame);
        ASSERT_GT(os().activations.size(), activations) << "nothing activated";
        EXPECT_EQ(nameOf(os().activations[activations].window), row.activatedNext);
        const size_t presents = os().device.presents, waits = os().waits.size();
        ASSERT_FALSE(turn());
        EXPECT_FALSE(os().isVisible(overlayWindow));
        EXPECT_EQ(os().device.presents, presents) << "nothing presented with the game minimised";
        EXPECT_EQ(renderWaits(waits), 1u);
        EXPECT_TRUE(os().screenTexts().empty());
        EXPECT_EQ(changesAsked(), row.changes);
        EXPECT_TRUE(os().crossThreadWaits.empty()) << "the render thread waited for the UI thread";
    }
}

// The render thread asks and goes on; the overlay's own thread makes the change when it next takes its
// messages, and not before.
TEST_F(FollowPlayerTest, TheOverlaysOwnThreadMakesTheChangeWhenItTakesItsMessages) {
    attach();
    os().bringForward(other);
    ASSERT_FALSE(renderTurnOnly());
    EXPECT_TRUE(os().isVisible(overlayWindow)) << "changed before the UI thread took its messages";
    ASSERT_EQ(os().queuedWindowChanges.size(), 1u);
    EXPECT_EQ(os().queuedWindowChanges[0].call, "ShowWindowAsync");
    pumpMessages();
    EXPECT_FALSE(os().isVisible(overlayWindow));
    EXPECT_TRUE(os().queuedWindowChanges.empty());

    os().makeTopMost(game);
    os().bringForward(game);
    ASSERT_EQ(zOrder(), "game^ overlay^ other main");
    ASSERT_FALSE(renderTurnOnly());
    EXPECT_FALSE(os().isVisible(overlayWindow));
    EXPECT_EQ(zOrder(), "game^ overlay^ other main");
    ASSERT_EQ(os().queuedWindowChanges.size(), 2u);
    pumpMessages();
    EXPECT_TRUE(os().isVisible(overlayWindow));
    EXPECT_EQ(zOrder(), "overlay^ game^ other main");
    EXPECT_EQ(os().activeWindow, game);

    // Asked on the render thread, each once, without waiting.
    const std::string overlay = handleText(overlayWindow);
    std::vector<std::string> asked;
    for (size_t i = attachedAt; i < os().calls.size(); ++i)
        if (os().callThreads[i] == render.id() &&
            (os().calls[i].starts_with("ShowWindow") || os().calls[i].starts_with("SetWindowPos")))
            asked.push_back(os().calls[i]);
    EXPECT_EQ(asked, (std::vector<std::string>{"ShowWindowAsync(" + overlay + ", 0)",
                                               "ShowWindowAsync(" + overlay + ", 8)",
                                               "SetWindowPos(" + overlay + ", " +
                                                   handleText(win::HWND_TOPMOST) + ", 0, 0, 0, 0, 0x4013)"}));
    EXPECT_TRUE(os().crossThreadWaits.empty());
    // Each turn looked where the player is before it drew anything.
    EXPECT_EQ(renderCalls(attachedAt, "GetForegroundWindow"), 2u);
}

// A turn that cannot present, because the overlay is hidden, the game minimised or the overlay closed,
// refreshes without drawing (the game check and the reads) and then waits about a frame; nothing reaches the
// device. The game going still ends the program, with 0.
TEST_F(FollowPlayerTest, AHiddenOrClosedOverlayGivesPacedTurnsWithoutPresent) {
    struct Row {
        const char* what;
        std::vector<Step> steps;
        bool closed;
    } rows[] = {
        {"another program in front", {Step::OtherProgram}, false},
        {"the game minimised", {Step::Game, Step::MinimiseGame}, false},
        {"the overlay closed with Alt+F4", {}, true},
        {"the overlay closed, then another program in front", {Step::OtherProgram}, true},
    };
    constexpr size_t pacedTurns = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        attach();
        ASSERT_FALSE(turn());
        if (row.closed) {
            // The overlay is the active window after the attach: Alt+F4 reaches it.
            os().pressKey(win::VK_MENU);
            os().tapKey(static_cast<int>(win::VK_F4));
            os().releaseKey(win::VK_MENU);
            pumpMessages();
            ASSERT_TRUE(os().window(overlayWindow)->destroyed);
        }
        for (Step step : row.steps) {
            take(step);
            ASSERT_FALSE(turn());
        }
        const size_t from = os().calls.size(), waits = os().waits.size(), reads = os().memoryReads;
        for (size_t i = 0; i < pacedTurns; ++i)
            ASSERT_FALSE(turn());
        for (const char* device : {"Clear", "BeginScene", "EndScene", "Present", "DrawTextW"})
            EXPECT_EQ(renderCalls(from, device), 0u) << device;
        EXPECT_EQ(renderWaits(waits), pacedTurns);
        EXPECT_EQ(renderCalls(from, "Sleep"), pacedTurns);
        EXPECT_EQ(renderCalls(from, "Process32First"), pacedTurns) << "the game checked every turn";
        EXPECT_GE(os().memoryReads - reads, 50 * pacedTurns) << "the statistics read every turn";
        if (row.closed) {
            EXPECT_EQ(renderCalls(from, "GetForegroundWindow"), 0u) << "nothing left to show or hide";
            EXPECT_EQ(renderCalls(from, "ShowWindowAsync"), 0u);
        }
        EXPECT_TRUE(os().screenTexts().empty());
        endGame();
        EXPECT_EQ(turn(), std::optional<win::UINT>(0)) << "the game's end ends the program";
    }
}

// A Present that fails otherwise than with a lost device, for whatever reason: that turn waits about a
// frame, the turns after it refresh without drawing and wait too, and only every PRESENT_RETRY_TURNS-th
// turn presents again, until one succeeds; drawing then goes on as before. The game going still ends the
// program, with 0.
TEST_F(FollowPlayerTest, AFailingPresentGivesPacedTurnsAndIsTriedAgainAQuarterSecondLater) {
    for (const win::HRESULT error :
         {fake::E_INVALID_WINDOW_HANDLE, fake::E_OUTOFMEMORY, win::D3DERR_INVALIDCALL}) {
        char name[16];
        std::snprintf(name, sizeof name, "0x%08X", static_cast<unsigned>(error));
        SCOPED_TRACE(name);
        resetProgramState();
        attach();
        ASSERT_FALSE(turn());
        os().device.presentError = error;
        size_t from = os().calls.size(), waits = os().waits.size();
        const size_t draws = os().textDraws.size();
        for (size_t i = 0; i < 2 * PRESENT_RETRY_TURNS; ++i)
            ASSERT_FALSE(turn());
        EXPECT_EQ(renderCalls(from, "Present"), 2u) << "tried at the failure and once more";
        EXPECT_EQ(os().textDraws.size() - draws, 8u) << "drawn only for the two Presents";
        EXPECT_EQ(renderWaits(waits), 2 * PRESENT_RETRY_TURNS) << "every turn waited";
        EXPECT_EQ(renderCalls(from, "Process32First"), 2 * PRESENT_RETRY_TURNS);
        EXPECT_FALSE(uiThreadHasDevice()) << "not a lost device: no repair is asked";
        EXPECT_EQ(renderCalls(from, "PostMessageW"), 0u);

        os().device.presentError = win::D3D_OK;
        from = os().calls.size(), waits = os().waits.size();
        const size_t presents = os().device.presents;
        ASSERT_FALSE(turn());
        ASSERT_FALSE(turn());
        EXPECT_EQ(os().device.presents, presents + 2) << "drawing again";
        EXPECT_EQ(renderWaits(waits), 0u);
        EXPECT_EQ(os().screenTexts().size(), 4u);

        os().device.presentError = error;
        ASSERT_FALSE(turn());
        endGame();
        EXPECT_EQ(turn(), std::optional<win::UINT>(0)) << "the game's end ends the program";
    }
}

// The overlay destroyed while the render thread draws a frame: that Present fails with an invalid window
// handle, as on Windows, and no later turn presents again, to a window that is gone for good.
TEST_F(FollowPlayerTest, AnOverlayClosedDuringAFrameIsNeverPresentedToAgain) {
    attach();
    ASSERT_FALSE(turn());
    os().worldChanges = {
        {"Present", os().callCounts["Present"] + 1, [](fake::Os&) { win::DestroyWindow(overlayWindow); }}};
    const size_t from = os().calls.size(), waits = os().waits.size();
    ASSERT_FALSE(turn());
    EXPECT_EQ(renderCalls(from, "Present"), 1u);
    EXPECT_EQ(renderWaits(waits), 1u) << "the failed Present's turn waits";
    for (size_t i = 0; i < 2 * PRESENT_RETRY_TURNS; ++i)
        ASSERT_FALSE(turn());
    EXPECT_EQ(renderCalls(from, "Present"), 1u);
    EXPECT_EQ(renderWaits(waits), 1 + 2 * PRESENT_RETRY_TURNS);
    EXPECT_EQ(renderCalls(from, "Process32First"), 1 + 2 * PRESENT_RETRY_TURNS);
    endGame();
    EXPECT_EQ(turn(), std::optional<win::UINT>(0));
}

} // namespace
