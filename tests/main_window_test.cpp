// The main window: geometry, controls, the button, closing, and Esc before and after an attach.
#include "app/main_window.h"

#include <optional>

#include "app/attach.h"
#include "overlay/overlay_window.h"
#include "tests/test_support.h"

namespace {

// The tests find windows by caption, so they rely on no two windows sharing one. The fixture keeps
// no state of its own: everything checked lives in the fake system behind os() or in the program's
// globals, such as mainWindow and talentRadios.
class MainWindowTest : public ProgramTest {
  protected:
    // A missing caption is reported here, and the caller then compares against an empty record, so
    // a failed lookup shows up as failed expectations and not as a null dereference. The record is
    // static because the function returns a reference that must outlive the call.
    const fake::CreatedWindow& control(const char16_t* caption) {
        const fake::CreatedWindow* w = os().windowWithTitle(caption);
        EXPECT_NE(w, nullptr) << fake::utf8(caption);
        static fake::CreatedWindow none{};
        return w != nullptr ? *w : none;
    }
    // Value-initialising the record leaves every field not named here at zero, so a queued message
    // carries no stray lParam.
    win::MSG message(win::HWND window, win::UINT id, win::WPARAM wParam) {
        win::MSG m{};
        m.hwnd = window, m.message = id, m.wParam = wParam;
        return m;
    }
};

// The captions read roughly "talent choice", "cut down", "critical strike", "none of the talents
// above" and "initialise". They have to match the program's texts character for character, because
// they are the lookup keys; the record test also uses the group's caption to name the parent of
// the radio buttons.
const char16_t* const groupCaption = u"天赋选择";
const char16_t* const maxHealthCaption = u"砍倒";
const char16_t* const lowHealthCaption = u"致命一击";
const char16_t* const noTalentCaption = u"没带以上天赋";
const char16_t* const buttonCaption = u"初始化";

TEST_F(MainWindowTest, CentredFixedWindowWithItsControls) {
    // The screen size has to be set before the window is made, since the position is worked out
    // from it. The height leaves an odd remainder, (1024 - 253) / 2 = 771 / 2 = 385, so the
    // rounding down is checked too; the width gives 1140 / 2 = 570.
    os().screenWidth = 1281, os().screenHeight = 1024;
    win::HWND main = createMainWindow();
    ASSERT_NE(os().window(main), nullptr);
    const fake::CreatedWindow& w = *os().window(main);
    EXPECT_EQ(w.title, u"By：Tarvo");
    EXPECT_EQ(w.x, (1281 - 141) / 2);
    EXPECT_EQ(w.y, (1024 - 253) / 2);
    EXPECT_EQ(w.width, 141);
    EXPECT_EQ(w.height, 253);
    // The title bar style is made of two bits, so the masked value is compared with the whole
    // mask. A test for non-zero would also accept a window that has just a thin border.
    EXPECT_EQ(w.style & 0x00C00000u, 0x00C00000u) << "title bar";
    EXPECT_NE(w.style & win::WS_SYSMENU, 0u) << "close button";
    EXPECT_EQ(w.style & (0x00040000u | win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX), 0u)
        << "no sizing border, no minimise or maximise";
    EXPECT_EQ(w.exStyle & win::WS_EX_TOPMOST, 0u);
    EXPECT_EQ(w.parent, nullptr);
    EXPECT_EQ(w.menu, 0u);
    const win::WNDCLASSEXW* c = os().registeredClass(w.className);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->lpfnWndProc, mainWindowProc);
    EXPECT_EQ(c->lpszMenuName, nullptr);

    // Positions are relative to the parent, so the radio buttons are placed inside the group box
    // and not inside the main window. inGroup selects which of the two parents is expected.
    struct Expected {
        const char16_t* caption;
        win::DWORD kind;
        bool inGroup;
        int x, y, width, height;
    } controls[] = {
        {groupCaption, win::BS_GROUPBOX, false, 0, 0, 136, 88},
        {maxHealthCaption, win::BS_AUTORADIOBUTTON, true, 8, 12, 96, 24},
        {lowHealthCaption, win::BS_AUTORADIOBUTTON, true, 8, 32, 72, 32},
        {noTalentCaption, win::BS_AUTORADIOBUTTON, true, 8, 64, 112, 16},
        {buttonCaption, win::BS_PUSHBUTTON, false, 0, 176, 136, 48},
    };
    const win::HWND group = control(groupCaption).handle;
    for (const Expected& e : controls) {
        const fake::CreatedWindow& c = control(e.caption);
        EXPECT_EQ(c.className, u"Button");
        // The low four bits of a button's style hold its kind as one number, not as separate
        // flags, so they are masked out and compared as a whole.
        EXPECT_EQ(c.style & 0x0F, e.kind) << fake::utf8(e.caption);
        EXPECT_NE(c.style & win::WS_CHILD, 0u);
        EXPECT_NE(c.style & win::WS_VISIBLE, 0u);
        EXPECT_EQ(c.parent, e.inGroup ? group : main) << fake::utf8(e.caption);
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.width, e.width);
        EXPECT_EQ(c.height, e.height);
        EXPECT_TRUE(c.enabled);
    }
    // One radio group, "砍倒" checked; the push button is not a default button.
    EXPECT_NE(control(maxHealthCaption).style & win::WS_GROUP, 0u);
    // WS_GROUP marks the first control of a group, and the controls after it without the style
    // belong to the same group. If one of these two had it, the automatic radio buttons would no
    // longer clear each other.
    EXPECT_EQ(control(lowHealthCaption).style & win::WS_GROUP, 0u);
    EXPECT_EQ(control(noTalentCaption).style & win::WS_GROUP, 0u);
    EXPECT_EQ(control(maxHealthCaption).checkState, win::BST_CHECKED);
    EXPECT_EQ(control(lowHealthCaption).checkState, 0u);
    // The global record must hold the same handles that the captions lead to; the Esc test below
    // aims a key press at a control through it.
    EXPECT_EQ(talentRadios.maxHealthBonus, control(maxHealthCaption).handle);
    EXPECT_EQ(talentRadios.lowHealthBonus, control(lowHealthCaption).handle);
    EXPECT_EQ(talentRadios.noTalent, control(noTalentCaption).handle);
    // For a child window the menu argument carries the control's identifier. Windows puts that
    // number in the low word of WM_COMMAND, which is how the main window's procedure recognises
    // the button.
    EXPECT_EQ(control(buttonCaption).menu, ATTACH_BUTTON_ID);
}

TEST_F(MainWindowTest, ShownNormallyAndPaintedAtOnce) {
    const win::HWND main = createMainWindow();
    EXPECT_TRUE(os().isVisible(main));
    EXPECT_TRUE(os().isVisible(talentRadios.noTalent)) << "the controls show with their window";
    // One call is the complete list: the controls are created with WS_VISIBLE and appear with
    // their parent, so a ShowWindow for any of them would be a surplus entry here.
    EXPECT_EQ(os().callsStartingWith("ShowWindow"),
              std::vector<std::string>{"ShowWindow(" + handleText(main) + ", 1)"});
    EXPECT_EQ(os().activations, (std::vector<fake::Activation>{{main, "ShowWindow"}})) << "and so activated";
    // Painted before the creation returns, not when the message loop first runs dry.
    EXPECT_FALSE(os().window(main)->needsPaint);
}

// Windows sends WM_NCCREATE and WM_CREATE during the creation and creates nothing when the answer to
// WM_NCCREATE is 0: a procedure that does not pass on the default procedure's answer gets no window. After
// that, each row is a message whose default answer, or effect, only the default procedure gives.
TEST_F(MainWindowTest, BothWindowProceduresAnswerWhatTheDefaultProcedureAnswers) {
    // Each row brings its own creation function, so that both windows run through the same checks.
    // The lambdas capture nothing and therefore convert to plain function pointers.
    struct Case {
        const char* window;
        win::HWND (*create)();
        win::WNDPROC procedure;
    } cases[] = {
        {"main", [] { return createMainWindow(); }, mainWindowProc},
        {"overlay",
         [] {
             // createOverlay returns the device and hands the window back through its last
             // parameter, hence the local variable. No frame routine is needed, because this test
             // sends window messages and draws no frame.
             win::HWND created = nullptr;
             createOverlay(800, 600, nullptr, &created);
             return created;
         },
         overlayWindowProc},
    };
    for (const Case& c : cases) {
        // Each row needs an empty call record, because the two creation messages are looked for at
        // its very start.
        resetProgramState();
        const win::HWND window = c.create();
        ASSERT_NE(window, nullptr) << c.window;
        EXPECT_FALSE(os().window(window)->destroyed) << c.window;
        // The searched prefix stops after the window handle, so every message passed on for this
        // window is listed, with its number and wParam following in the text. The size is asserted
        // before the first two entries are indexed.
        const std::vector<std::string> passedOn =
            os().callsStartingWith("DefWindowProcW(" + handleText(window));
        ASSERT_GE(passedOn.size(), 2u) << c.window;
        EXPECT_NE(passedOn[0].find(", 0x81, 0x0, "), std::string::npos) << passedOn[0];
        EXPECT_NE(passedOn[1].find(", 0x1, 0x0, "), std::string::npos) << passedOn[1];

        const win::RECT outer = os().screenRect(window);
        const bool captioned = c.procedure == mainWindowProc;
        // Packs a point as mouse messages do, x in the low word and y in the high word: at(70, 20)
        // gives 20 * 65536 + 70 = 1310790. The mask keeps a negative x from spilling into y.
        auto at = [](int x, int y) { return static_cast<win::LPARAM>((y << 16) | (x & 0xFFFF)); };
        // Measured from the bottom edge, so the point lies clear of the caption and is in the
        // client area for both windows.
        const win::LPARAM client = at(outer.left + 20, outer.bottom - 20);
        struct Row {
            const char* what;
            win::UINT message;
            win::WPARAM wParam;
            win::LPARAM lParam;
            win::LRESULT answer;
        };
        std::vector<Row> rows = {
            {"hit test in the client area", fake::WM_NCHITTEST, 0, client, fake::HTCLIENT},
            {"deactivation may go on", fake::WM_NCACTIVATE, win::FALSE, 0, win::TRUE},
            {"background erased with the class brush", fake::WM_ERASEBKGND, 0, 0, 1},
        };
        // The overlay has no caption or close box to hit, so those rows apply to the main window
        // alone. The cursor row differs as well: the main window's class has a cursor for its
        // client area, while the overlay's class has none and gets the arrow just for other
        // hit-test codes.
        if (captioned) {
            // Half the caption's height below the top frame is the vertical middle of the title
            // bar, well away from the sizing of either edge.
            const int captionY = outer.top + fake::FRAME_WIDTH + fake::CAPTION_HEIGHT / 2;
            rows.push_back({"hit test on the caption", fake::WM_NCHITTEST, 0, at(outer.left + 70, captionY),
                            fake::HTCAPTION});
            rows.push_back({"hit test on the close box", fake::WM_NCHITTEST, 0,
                            at(outer.right - 10, captionY), fake::HTCLOSE});
            rows.push_back({"the class cursor over the client area", fake::WM_SETCURSOR,
                            reinterpret_cast<win::WPARAM>(window),
                            (win::LPARAM{fake::WM_MOUSEMOVE} << 16) | fake::HTCLIENT, win::TRUE});
        } else {
            rows.push_back({"the arrow over a hit-test code that is not the client area", fake::WM_SETCURSOR,
                            reinterpret_cast<win::WPARAM>(window),
                            (win::LPARAM{fake::WM_MOUSEMOVE} << 16) | fake::HTCAPTION, win::TRUE});
        }
        for (const Row& row : rows)
            EXPECT_EQ(c.procedure(window, row.message, row.wParam, row.lParam), row.answer)
                << c.window << ": " << row.what;
        // The answer to WM_SETCURSOR alone does not prove that a cursor was set. The last row of
        // both windows is such a message, so the arrow must be in place by now.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(os().cursor), fake::ARROW_CURSOR) << c.window;

        // WM_PAINT validates what there is to paint; a window that kept it would get WM_PAINT for ever.
        os().window(window)->needsPaint = true;
        EXPECT_EQ(c.procedure(window, fake::WM_PAINT, 0, 0), 0) << c.window;
        EXPECT_FALSE(os().window(window)->needsPaint) << c.window;
    }
}

TEST_F(MainWindowTest, ButtonClickRunsTheAttach) {
    win::HWND main = createMainWindow();
    // WM_COMMAND carries the control's identifier in the low word of wParam and the notification
    // code in the high word. The procedure has to check both: the two later messages each change
    // one half, first the identifier to 2, then the code to 5, and neither may start a second
    // attach.
    const win::WPARAM clicked = ATTACH_BUTTON_ID | (win::WPARAM{win::BN_CLICKED} << 16);
    mainWindowProc(main, win::WM_COMMAND, clicked, 0);
    EXPECT_EQ(os().messageBoxes.size(), 1u) << "no game: the timed message";
    mainWindowProc(main, win::WM_COMMAND, 2 | (win::WPARAM{win::BN_CLICKED} << 16), 0);
    mainWindowProc(main, win::WM_COMMAND, ATTACH_BUTTON_ID | (win::WPARAM{5} << 16), 0);
    EXPECT_EQ(os().messageBoxes.size(), 1u) << "other commands do nothing";
}

// -1 ends the main window's loop as it ends the overlay's: the error leaves no message in the record, and
// nothing is dispatched; a message still to come stays where it is.
TEST_F(MainWindowTest, MainLoopEndsAtAnErrorWithoutDispatching) {
    createMainWindow();
    os().messageQueue.push_back(message(mainWindow, win::WM_CLOSE, 0));
    os().getMessageErrors = 1;
    // Creating the window has made calls of its own; clearing them leaves the counts below to the
    // loop alone.
    os().calls.clear();
    // An empty result means that the loop returned without ending the process. Had the queued
    // WM_CLOSE been taken, there would be an exit code.
    EXPECT_EQ(exitCodeOf(runMainLoop), std::nullopt) << "a message was taken after the error";
    EXPECT_EQ(os().countCalls("GetMessageW"), 1u);
    EXPECT_EQ(os().countCalls("TranslateMessage"), 0u);
    EXPECT_EQ(os().countCalls("DispatchMessageW"), 0u);
    EXPECT_FALSE(os().window(mainWindow)->destroyed);
    EXPECT_EQ(os().messageQueue.size(), 1u);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProcessWithZero) {
    createMainWindow();
    // Returning from the loop is not enough here. Closing the window has to end the process
    // itself, with 0 as its exit code.
    os().messageQueue.push_back(message(mainWindow, win::WM_CLOSE, 0));
    EXPECT_EQ(exitCodeOf(runMainLoop), std::optional<win::UINT>(0)) << "the loop ended without terminating";
}

TEST_F(MainWindowTest, ClosingAfterAnAttachEndsTheProcessEvenWhenTerminationIsRefused) {
    installGame(GameScenario{});
    createMainWindow();
    os().terminationRefused = true;
    // The close reaches the main window through the overlay's loop, inside the click handler.
    os().messageQueue.push_back(message(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID));
    // Queued behind the click, so it is still waiting when the click handler enters the overlay's
    // loop, and it is taken there, one loop deeper than runMainLoop.
    os().messageQueue.push_back(message(mainWindow, win::WM_CLOSE, 0));
    // A refused termination still ends the program.
    EXPECT_EQ(exitCodeOf(runMainLoop), std::optional<win::UINT>(0))
        << "the program stayed without any window";
    // Shows that the click was handled before the close, so the process did end from inside the
    // attach. The single TerminateProcess call below shows that a refusal is not answered with
    // another try.
    EXPECT_TRUE(attachedToGame);
    EXPECT_EQ(os().countCalls("TerminateProcess"), 1u);
}

TEST_F(MainWindowTest, EscapeAloneClosesBeforeAnAttach) {
    // The key press goes to whichever window has the focus, so Esc has to work on a radio button
    // too, which is a grandchild of the main window through the group box. Any one of Ctrl, Shift
    // or Alt held down turns it into another key combination that must not close.
    struct Case {
        int modifier; // 0: none
        bool onControl;
        bool closes;
    } cases[] = {
        {0, false, true},
        {0, true, true},
        {win::VK_CONTROL, false, false},
        {win::VK_SHIFT, true, false},
        {win::VK_MENU, false, false},
    };
    for (const Case& c : cases) {
        resetProgramState();
        createMainWindow();
        if (c.modifier != 0) os().keysDown.insert(c.modifier);
        const win::HWND target = c.onControl ? talentRadios.lowHealthBonus : mainWindow;
        os().messageQueue.push_back(message(target, win::WM_KEYDOWN, win::VK_ESCAPE));
        // The quit waits behind the key press, so the rows that do not close can leave the loop as
        // well. They then give no exit code, which is what tells them from the rows that close.
        queueQuit();
        EXPECT_EQ(exitCodeOf(runMainLoop).has_value(), c.closes) << c.modifier << " " << c.onControl;
    }
}

// Every window the program makes, as Windows keeps it once the main window is up and an attach has made the
// overlay: its class record, styles, place, size, parent, how it was shown, and the colour its background
// was erased with.
TEST_F(MainWindowTest, EveryWindowRecordIsExact) {
    createMainWindow();
    installGame(GameScenario{});
    queueQuit(); // leaves the overlay's message loop
    // The call does not return until the overlay's loop has ended, so the quit had to be queued
    // beforehand. Afterwards both windows and all controls exist together.
    mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);

    constexpr win::DWORD visibleChild = win::WS_CHILD | win::WS_VISIBLE;
    constexpr win::DWORD radio = visibleChild | win::WS_TABSTOP | win::BS_AUTORADIOBUTTON;
    // The cursor and brush are kept as integers because Windows accepts small numbers in place of
    // brush handles. A class brush can be a system colour's index plus one, which is why brush 16
    // goes with a background erased in colour 15.
    struct ClassRecord {
        win::UINT style;
        uintptr_t cursor, brush;
        int icon, smallIcon; // the sizes of the program's icon, 0 for none
    };
    // An empty record stands for a class that the program did not register, such as Button. The
    // main window's x follows from a screen 1280 wide: (1280 - 141) / 2 = 1139 / 2 = 569. The
    // overlay's place and size are those of the game window's client area, not the values it was
    // created with.
    const struct Expected {
        const char16_t* title;
        const char16_t* className;
        win::DWORD style, exStyle;
        int x, y, width, height;
        const char16_t* parent;
        std::optional<ClassRecord> record; // the program's own classes
        std::optional<int> erasedWith;     // a system colour
    } windows[] = {
        {u"By：Tarvo", u"TalentChoiceWindow", 0x10C80000, 0, 569, 385, 141, 253, nullptr,
         ClassRecord{0, fake::ARROW_CURSOR, 16, 32, 16}, 15},
        {groupCaption, u"Button", visibleChild | win::BS_GROUPBOX, 0, 0, 0, 136, 88, u"By：Tarvo", {}, {}},
        {maxHealthCaption, u"Button", radio | win::WS_GROUP, 0, 8, 12, 96, 24, groupCaption, {}, {}},
        {lowHealthCaption, u"Button", radio, 0, 8, 32, 72, 32, groupCaption, {}, {}},
        {noTalentCaption, u"Button", radio, 0, 8, 64, 112, 16, groupCaption, {}, {}},
        {buttonCaption, u"Button", visibleChild | 0x00030F00, 0, 0, 176, 136, 48, u"By：Tarvo", {}, {}},
        // The class keeps its brush, but the overlay erases nothing: the game would show grey until a
        // Present.
        {u"VORUZA", u"VORUZA", 0x920B0000, 0x000900A8, 200, 100, 1280, 720, nullptr,
         ClassRecord{0x000B, 0, 16, 0, 0}, std::nullopt},
    };
    // Each row below finds its window by title, so equal counts also mean that no window exists
    // beyond those listed.
    ASSERT_EQ(os().windows.size(), std::size(windows)) << "no other window";
    for (const Expected& e : windows) {
        const std::string name = fake::utf8(e.title);
        const fake::CreatedWindow& w = control(e.title);
        EXPECT_EQ(w.className, e.className) << name;
        EXPECT_EQ(w.style, e.style) << name;
        EXPECT_EQ(w.exStyle, e.exStyle) << name;
        EXPECT_EQ(w.x, e.x) << name;
        EXPECT_EQ(w.y, e.y) << name;
        EXPECT_EQ(w.width, e.width) << name;
        EXPECT_EQ(w.height, e.height) << name;
        EXPECT_EQ(w.parent, e.parent != nullptr ? control(e.parent).handle : nullptr) << name;
        EXPECT_EQ(w.shown, fake::Shown::Normal) << name << ": shown in its place, and activated";
        EXPECT_EQ(w.erasedWithColour, e.erasedWith) << name << ": its background's system colour";
        const win::WNDCLASSEXW* c = os().registeredClass(w.className);
        // Checked in both directions: the program's classes must be registered, and a class
        // without an expected record must not be.
        ASSERT_EQ(c != nullptr, e.record.has_value()) << name;
        if (c == nullptr) continue;
        EXPECT_EQ(c->style, e.record->style) << name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c->hCursor), e.record->cursor) << name;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(c->hbrBackground), e.record->brush) << name;
        EXPECT_EQ(c->lpszMenuName, nullptr) << name;
        EXPECT_EQ(c->cbClsExtra | c->cbWndExtra, 0) << name;
        EXPECT_EQ(c->hInstance, nullptr) << name;
        // Both icon handles go through the same checks. Size 0 alone would also fit a handle that
        // no image was loaded for, so the last check requires a null handle exactly where no icon
        // is expected.
        for (const auto& [icon, size] :
             {std::pair{c->hIcon, e.record->icon}, {c->hIconSm, e.record->smallIcon}}) {
            const fake::ImageLoad* loaded = os().image(icon);
            EXPECT_EQ(loaded != nullptr ? loaded->width : 0, size) << name << ": the icon's width";
            EXPECT_EQ(loaded != nullptr ? loaded->height : 0, size) << name << ": the icon's height";
            EXPECT_EQ(icon == nullptr, size == 0) << name;
        }
    }
    EXPECT_EQ(os().registeredClasses.size(), 2u) << "both registrations accepted";
}

TEST_F(MainWindowTest, EscapeOutsideTheMainWindowDoesNothing) {
    createMainWindow();
    // Created without a parent, this button is neither the main window nor one of its descendants,
    // although its messages pass through the same loop.
    win::HWND other =
        win::CreateWindowExW(0, u"Button", u"o", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    os().messageQueue.push_back(message(other, win::WM_KEYDOWN, win::VK_ESCAPE));
    queueQuit();
    EXPECT_NO_THROW(runMainLoop());
    EXPECT_EQ(os().countCalls("DestroyWindow"), 0u);
}

TEST_F(MainWindowTest, EscapeAfterAnAttachDoesNothing) {
    installGame(GameScenario{});
    createMainWindow();
    // Once attached the click handler sits in the overlay's message loop, which has no Esc handling.
    os().messageQueue.push_back(message(mainWindow, win::WM_KEYDOWN, win::VK_ESCAPE));
    queueQuit();
    // Called directly and not through the main loop, so the waiting Esc can be taken by the
    // overlay's loop alone. That loop goes on to the quit, and the call returns.
    mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);
    EXPECT_TRUE(attachedToGame);
    // Asserted first because the next line dereferences the result. The window has to survive: Esc
    // stops being a way to close once the attach has happened.
    ASSERT_NE(os().window(mainWindow), nullptr);
    EXPECT_FALSE(os().window(mainWindow)->destroyed);
    EXPECT_EQ(os().countCalls("DestroyWindow"), 0u);
}

} // namespace
