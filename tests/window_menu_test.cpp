// The window menu and the keyboard, as Windows' default procedure carries them out: the overlay keeps its
// place, size and device whatever the player picks, and the main window keeps its menu, Alt+F4 and Esc.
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
#include "overlay/turn_pace.h"
#include "tests/test_support.h"

namespace {

// What the user does: keys pressed (+), released (-) or tapped (no sign), in order.
using Keys = std::vector<int>;
constexpr int ALT = win::VK_MENU, SPACE = static_cast<int>(win::VK_SPACE);
constexpr int ESC = static_cast<int>(win::VK_ESCAPE), F4 = static_cast<int>(win::VK_F4);

void type(const Keys& keys) {
    for (int key : keys) {
        if (key > 0x1000)
            fake::os().pressKey(key - 0x1000);
        else if (key < 0)
            fake::os().releaseKey(-key);
        else
            fake::os().tapKey(key);
    }
}
constexpr int down(int key) {
    return key + 0x1000;
}
constexpr int up(int key) {
    return -key;
}
// Alt+Space as a player types it: Alt held, Space tapped, Alt released.
const Keys altSpace = {down(ALT), SPACE, up(ALT)};

Keys join(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class WindowMenuTest : public ProgramTest {
  protected:
    // The main window, then the attach from its button, whose message loop ends at once; the overlay is the
    // active window. One frame drawn since.
    void attach() {
        installGame(GameScenario{});
        createMainWindow();
        ASSERT_NO_FATAL_FAILURE(attachFromTheButton(frame));
        renderFrame(frame);
    }
    win::MSG command(win::WPARAM wParam) {
        win::MSG m{};
        m.hwnd = overlayWindow, m.message = win::WM_SYSCOMMAND, m.wParam = wParam;
        return m;
    }
    static std::string rect(const fake::CreatedWindow& w) {
        return std::to_string(w.x) + " " + std::to_string(w.y) + " " + std::to_string(w.width) + " " +
               std::to_string(w.height);
    }
    static std::vector<std::string> places(const std::vector<fake::ScreenText>& texts) {
        std::vector<std::string> out;
        for (const fake::ScreenText& t : texts)
            out.push_back(fake::utf8(t.text) + " at " + std::to_string(t.place.left) + "," +
                          std::to_string(t.place.top) + "-" + std::to_string(t.place.right) + "," +
                          std::to_string(t.place.bottom));
        return out;
    }
    FrameRoutine frame = nullptr;
};

// Each command reaches the overlay, the active window after the attach, posted as another program or the
// system would, or typed through the window menu. The overlay stays where it is, as large, shown and active,
// with its device as it was and its lines where they were; the main window does not change. Restore still
// reaches Windows: an overlay minimised some other way comes back.
TEST_F(WindowMenuTest, TheOverlayKeepsItsPlaceSizeAndDeviceWhateverTheWindowMenuAsks) {
    struct Row {
        const char* what;
        std::optional<win::WPARAM> posted; // a WM_SYSCOMMAND posted to the active window
        Keys keys;                         // or keys typed
        std::optional<win::WPARAM> chosen; // what the window menu gave the overlay, when it opened
        bool minimisedFirst = false;
    } rows[] = {
        {"SC_MINIMIZE", win::SC_MINIMIZE, {}, {}},
        {"SC_MAXIMIZE", win::SC_MAXIMIZE, {}, {}},
        {"SC_MAXIMIZE as a caption's double click", win::SC_MAXIMIZE | 2, {}, {}},
        {"SC_SIZE", win::SC_SIZE, {}, {}},
        {"SC_SIZE from the lower right corner", win::SC_SIZE | 8, {}, {}},
        {"SC_MOVE", win::SC_MOVE, {}, {}},
        {"SC_MOVE as a drag of the caption", win::SC_MOVE | 2, {}, {}},
        {"SC_RESTORE", win::SC_RESTORE, {}, {}},
        {"SC_RESTORE of an overlay minimised some other way", win::SC_RESTORE, {}, {}, true},
        {"Alt+Space, Minimize", {}, join(altSpace, {'N'}), win::SC_MINIMIZE},
        {"Alt+Space, Maximize", {}, join(altSpace, {'X'}), win::SC_MAXIMIZE},
        {"Alt+Space, Move", {}, join(altSpace, {'M'}), win::SC_MOVE},
        {"Alt+Space, Size (not offered), Esc", {}, join(altSpace, {'S', ESC}), {}},
        {"Alt+Space, Restore (not offered), Esc", {}, join(altSpace, {'R', ESC}), {}},
        {"Alt alone, Down, Minimize", {}, {ALT, fake::VK_DOWN, 'N'}, win::SC_MINIMIZE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        attach();
        const std::vector<std::string> linesBefore = places(os().screenTexts());
        ASSERT_EQ(linesBefore.size(), 4u);
        const fake::CreatedWindow* overlay = os().window(overlayWindow);
        const fake::CreatedWindow* main = os().window(mainWindow);
        const std::string overlayBefore = rect(*overlay), mainBefore = rect(*main);
        const win::DWORD exStyleBefore = overlay->exStyle;
        if (row.minimisedFirst) {
            win::ShowWindow(overlayWindow, fake::SW_MINIMIZE);
            ASSERT_EQ(overlay->shown, fake::Shown::Minimised);
        }

        if (row.posted) os().messageQueue.push_back(command(*row.posted));
        type(row.keys);
        queueQuit();
        runMessageLoop();
        renderFrame(frame);

        EXPECT_FALSE(overlay->destroyed);
        EXPECT_EQ(overlay->shown, fake::Shown::Normal);
        EXPECT_EQ(rect(*overlay), overlayBefore);
        EXPECT_EQ(overlay->exStyle, exStyleBefore);
        EXPECT_EQ(os().activeWindow, overlayWindow);
        EXPECT_TRUE(os().moveSizeLoops.empty()) << "a move or size loop was entered";
        EXPECT_EQ(places(os().screenTexts()), linesBefore);
        EXPECT_EQ(os().presentParameters.size(), 1u) << "one device";
        EXPECT_TRUE(os().device.resets.empty());
        EXPECT_EQ(os().device.window, overlayWindow);
        EXPECT_EQ(os().device.state, fake::DeviceState::Operational);
        EXPECT_FALSE(os().hasTaskbarButton(overlayWindow));

        EXPECT_FALSE(main->destroyed);
        EXPECT_EQ(main->shown, fake::Shown::Normal);
        EXPECT_EQ(rect(*main), mainBefore);
        EXPECT_TRUE(os().hasTaskbarButton(mainWindow));

        if (row.keys.empty()) {
            EXPECT_TRUE(os().windowMenus.empty());
        } else {
            ASSERT_EQ(os().windowMenus.size(), 1u) << "the window menu opened once";
            EXPECT_EQ(os().windowMenus[0].window, overlayWindow);
            EXPECT_EQ(
                os().windowMenus[0].enabled,
                (std::vector<win::WPARAM>{win::SC_MOVE, win::SC_MINIMIZE, win::SC_MAXIMIZE, win::SC_CLOSE}));
            EXPECT_EQ(os().windowMenus[0].chosen, row.chosen);
        }
    }
}

// Close keeps its effect on the overlay: it goes, its loop ends, and the program goes on with the main
// window.
TEST_F(WindowMenuTest, AltF4ClosesTheOverlayAndTheProgramGoesOn) {
    attach();
    type({down(ALT), F4, up(ALT)});
    queueQuit();
    EXPECT_EQ(exitCodeOf(runMessageLoop), std::nullopt);
    EXPECT_TRUE(os().window(overlayWindow)->destroyed);
    EXPECT_EQ(os().quitPosts, 1);
    EXPECT_FALSE(os().window(mainWindow)->destroyed);
    EXPECT_TRUE(os().isVisible(mainWindow));
}

// The keys reach the main window's own loop as Windows makes them: Alt+Space opens its window menu (Move and
// Close, as its style allows), from which Close ends the program; Alt+F4 ends it too.
TEST_F(WindowMenuTest, TheMainWindowsMenuAndAltF4ThroughItsLoop) {
    struct Row {
        const char* what;
        Keys keys;
        bool menuOpened;
        std::optional<win::WPARAM> chosen;
        bool ends;
    } rows[] = {
        {"Alt+Space, Esc", join(altSpace, {ESC}), true, {}, false},
        {"Alt+Space, Minimize (not offered), Esc", join(altSpace, {'N', ESC}), true, {}, false},
        {"Alt+Space, Close", join(altSpace, {'C'}), true, win::SC_CLOSE, true},
        {"Alt+F4", {down(ALT), F4, up(ALT)}, false, {}, true},
        {"Space alone", {SPACE}, false, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        resetProgramState();
        createMainWindow();
        type(row.keys);
        queueQuit();
        EXPECT_EQ(exitCodeOf(runMainLoop), row.ends ? std::optional<win::UINT>(0) : std::nullopt);
        ASSERT_EQ(os().windowMenus.size(), row.menuOpened ? 1u : 0u);
        if (row.menuOpened) {
            EXPECT_EQ(os().windowMenus[0].window, mainWindow);
            EXPECT_EQ(os().windowMenus[0].enabled, (std::vector<win::WPARAM>{win::SC_MOVE, win::SC_CLOSE}));
            EXPECT_EQ(os().windowMenus[0].chosen, row.chosen);
        }
        EXPECT_EQ(os().window(mainWindow)->shown, fake::Shown::Normal);
    }
}

// Esc alone ends the program before the attach. A modifier pressed and released an odd number of times
// leaves its toggle bit set, which is not "held"; one that is still down is. A lone Alt opens the menu bar
// (the window menu's icon, for a window without a menu bar), which takes the first Esc, as in Windows.
TEST_F(WindowMenuTest, EscapeEndsTheProgramAfterReleasedModifiersNotWhileOneIsHeld) {
    for (int modifier : {win::VK_CONTROL, win::VK_SHIFT, win::VK_MENU}) {
        for (int presses : {1, 3}) {
            SCOPED_TRACE(std::to_string(modifier) + " pressed " + std::to_string(presses) + " times");
            resetProgramState();
            createMainWindow();
            for (int i = 0; i < presses; ++i)
                os().tapKey(modifier);
            type(modifier == win::VK_MENU ? Keys{ESC, ESC} : Keys{ESC});
            queueQuit();
            EXPECT_EQ(exitCodeOf(runMainLoop), std::optional<win::UINT>(0));
            EXPECT_EQ(win::GetKeyState(modifier) & 1, 1) << "toggled";
            EXPECT_EQ(os().menuModes.size(), modifier == win::VK_MENU ? (presses + 1u) / 2 : 0u);
        }
        SCOPED_TRACE(std::to_string(modifier) + " held");
        resetProgramState();
        createMainWindow();
        type({down(modifier), ESC});
        queueQuit();
        EXPECT_EQ(exitCodeOf(runMainLoop), std::nullopt);
        EXPECT_FALSE(os().window(mainWindow)->destroyed);
    }
}

// The Shell gives the main window a taskbar button; the overlay, whose style becomes a tool window's before
// it is shown, gets none.
TEST_F(WindowMenuTest, OnlyTheMainWindowHasATaskbarButton) {
    attach();
    EXPECT_EQ(os().taskbarButtons, std::vector<win::HWND>{mainWindow});
}

} // namespace
