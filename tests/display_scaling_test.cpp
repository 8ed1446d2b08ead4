// Display scaling: every pixel figure is a 96-DPI figure, scaled with Windows' rounding for the DPI of the
// monitor that shows its window; a move to a monitor of another DPI lays the main window out again; and a
// system without the newer DPI functions still gets its DPI, from the screen.
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "app/attach.h"
#include "app/main_window.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "platform/display_scaling.h"
#include "tests/test_support.h"

namespace {

TEST(MulDivTest, RoundsHalfAwayFromZeroAndGivesMinusOneWhereWindowsDoes) {
    constexpr int32_t max = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t value, numerator, denominator, result;
    } cases[] = {
        {141, 144, 96, 212}, {1, 144, 96, 2},  {13, 120, 96, 16},    {50, 120, 96, 63},
        {1, 120, 96, 1},     {-3, 1, 2, -2},   {3, -1, 2, -2},       {-3, -1, 2, 2},
        {-1, 1, 3, 0},       {7, 1, -2, -4},   {0, 5, 3, 0},         {5, 3, 0, -1},
        {max, 2, 1, -1},     {max, 2, 2, max}, {max, max, max, max}, {-max, 2, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mulDiv(c.value, c.numerator, c.denominator), c.result)
            << c.value << " * " << c.numerator << " / " << c.denominator;
}

class DisplayScalingTest : public ProgramTest {
  public:
    // The monitor, the system and so every window at `dpi`.
    void everythingAt(win::UINT dpi) {
        os().monitors[0].dpi = dpi;
        os().systemDpi = dpi;
    }
    const fake::CreatedWindow& window(const char16_t* title) {
        const fake::CreatedWindow* w = os().windowWithTitle(title);
        EXPECT_NE(w, nullptr) << fake::utf8(title);
        static const fake::CreatedWindow none{};
        return w != nullptr ? *w : none;
    }
    // The height of the font a window draws with; 0 for none.
    int fontHeight(const fake::CreatedWindow& w) {
        const fake::GdiFont* font = os().gdiFont(w.font);
        return font != nullptr ? font->log.lfHeight : 0;
    }
    // The main window up, the button pressed with the game running, and one panel drawn.
    void attachAndDraw() {
        createMainWindow();
        installGame(GameScenario{});
        queueQuit(); // leaves the overlay's message loop
        mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);
        openScene();
        drawTextPanel();
    }
};

struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}

Rect rectOf(const fake::CreatedWindow& w) {
    return Rect{w.x, w.y, w.width, w.height};
}

Rect rectOf(const win::RECT& r) {
    return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

const char16_t* const controlCaptions[] = {u"天赋选择", u"砍倒", u"致命一击", u"没带以上天赋", u"初始化"};

struct Layout {
    win::UINT dpi;
    Rect main;                    // on a 1280 x 1024 screen
    std::array<Rect, 5> controls; // in the order of controlCaptions
    int controlFont;              // the message font's height
    int overlayFont;
    std::array<Rect, 4> lines; // the box of each panel line, top to bottom
};

// At 96 the figures are the program's own; every other row is each of them times dpi / 96, rounded half away
// from zero as Windows' MulDiv does (so 1.25 gives 1, 62.5 gives 63 and 19.5 gives 20).
const Layout layouts[] = {
    {96,
     {569, 385, 141, 253},
     {{{0, 0, 136, 88}, {8, 12, 96, 24}, {8, 32, 72, 32}, {8, 64, 112, 16}, {0, 176, 136, 48}}},
     -12,
     13,
     {{{1, 50, 500, 100}, {1, 100, 500, 100}, {1, 150, 500, 100}, {1, 200, 500, 100}}}},
    {120,
     {552, 354, 176, 316},
     {{{0, 0, 170, 110}, {10, 15, 120, 30}, {10, 40, 90, 40}, {10, 80, 140, 20}, {0, 220, 170, 60}}},
     -15,
     16,
     {{{1, 63, 625, 125}, {1, 125, 625, 125}, {1, 188, 625, 125}, {1, 250, 625, 125}}}},
    {144,
     {534, 322, 212, 380},
     {{{0, 0, 204, 132}, {12, 18, 144, 36}, {12, 48, 108, 48}, {12, 96, 168, 24}, {0, 264, 204, 72}}},
     -18,
     20,
     {{{2, 75, 750, 150}, {2, 150, 750, 150}, {2, 225, 750, 150}, {2, 300, 750, 150}}}},
    {192,
     {499, 259, 282, 506},
     {{{0, 0, 272, 176}, {16, 24, 192, 48}, {16, 64, 144, 64}, {16, 128, 224, 32}, {0, 352, 272, 96}}},
     -24,
     26,
     {{{2, 100, 1000, 200}, {2, 200, 1000, 200}, {2, 300, 1000, 200}, {2, 400, 1000, 200}}}},
};

void expectLayout(DisplayScalingTest& test, const Layout& e, const std::string& row) {
    EXPECT_EQ(rectOf(test.window(u"By：Tarvo")), e.main) << row << ": the main window";
    for (size_t i = 0; i < std::size(controlCaptions); ++i) {
        const fake::CreatedWindow& c = test.window(controlCaptions[i]);
        EXPECT_EQ(rectOf(c), e.controls[i]) << row << ": " << fake::utf8(controlCaptions[i]);
        EXPECT_EQ(test.fontHeight(c), e.controlFont) << row << ": " << fake::utf8(controlCaptions[i]);
    }
}

TEST_F(DisplayScalingTest, EveryFigureIsScaledForTheDpiOfItsWindow) {
    for (const Layout& e : layouts) {
        resetProgramState();
        everythingAt(e.dpi);
        attachAndDraw();
        const std::string row = std::to_string(e.dpi) + " DPI";
        expectLayout(*this, e, row);
        const fake::CreatedWindow& overlay = window(u"VORUZA");
        EXPECT_EQ(rectOf(overlay), (Rect{0, 0, 1280, 720})) << row << ": the game window's size as read";
        ASSERT_EQ(os().fonts.size(), 1u) << row;
        EXPECT_EQ(os().fonts[0].height, e.overlayFont) << row << ": the overlay's font";
        ASSERT_EQ(os().textDraws.size(), 4u) << row;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(rectOf(os().textDraws[i].box), e.lines[i]) << row << ": line " << i + 1;
        EXPECT_TRUE(os().gdiFaults.empty()) << row << ": " << os().gdiFaults.front();
    }
}

// The overlay takes the DPI of the monitor that shows it, the primary one at (0, 0), even when the main
// window has moved to a monitor of another DPI.
TEST_F(DisplayScalingTest, TheOverlayFollowsItsOwnMonitor) {
    os().monitors.push_back(fake::Monitor{win::RECT{1280, 0, 3200, 1080}, 144});
    createMainWindow();
    os().changeDpi(mainWindow, 144, win::RECT{1400, 100, 1612, 480});
    installGame(GameScenario{});
    queueQuit();
    mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);
    openScene();
    drawTextPanel();
    EXPECT_EQ(window(u"VORUZA").dpi, 96u);
    ASSERT_EQ(os().fonts.size(), 1u);
    EXPECT_EQ(os().fonts[0].height, 13);
    EXPECT_EQ(rectOf(os().textDraws.at(3).box), (Rect{1, 200, 500, 100}));
}

// A game window larger than the primary monitor, with most of it on a second monitor of another DPI: Windows
// gives the overlay that monitor's DPI, but its lines are drawn in its top-left corner, on the primary one,
// and their font and boxes are made for that.
TEST_F(DisplayScalingTest, TheOverlaysLinesFollowTheMonitorOfItsTopLeftCorner) {
    struct Case {
        const char* system;
        std::set<std::string> absent;
        win::UINT primaryDpi, secondDpi;
        const Layout& expected;
    } cases[] = {
        {"Windows 10, 96 on the primary, 144 beside it", {}, 96, 144, layouts[0]},
        {"Windows 10, 144 on the primary, 96 beside it", {}, 144, 96, layouts[2]},
        {"Windows 8.1, 96 on the primary, 192 beside it", fake::WINDOWS_8_1, 96, 192, layouts[0]},
    };
    for (const Case& c : cases) {
        resetProgramState();
        os().absentFunctions = c.absent;
        os().systemDpi = c.primaryDpi;
        os().monitors[0].dpi = c.primaryDpi;
        os().monitors.push_back(fake::Monitor{win::RECT{1280, 0, 3840, 1440}, c.secondDpi});
        installGame(GameScenario{});
        os().topLevelWindows.front().rect = win::RECT{0, 0, 3000, 1000}; // 1720 of its 3000 on the second
        createMainWindow();
        queueQuit();
        mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);
        openScene();
        drawTextPanel();
        EXPECT_EQ(rectOf(window(u"VORUZA")), (Rect{0, 0, 3000, 1000})) << c.system;
        EXPECT_EQ(window(u"VORUZA").dpi, c.secondDpi) << c.system << ": Windows' DPI for the overlay";
        ASSERT_EQ(os().fonts.size(), 1u) << c.system;
        EXPECT_EQ(os().fonts[0].height, c.expected.overlayFont) << c.system;
        ASSERT_EQ(os().textDraws.size(), 4u) << c.system;
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(rectOf(os().textDraws[i].box), c.expected.lines[i]) << c.system << ": line " << i + 1;
    }
}

// Windows moves the window to a monitor of 144 DPI: it takes the suggested rectangle, its controls the 144
// layout and a font made for 144; the 96 font is deleted once, when no control draws with it, and the last
// font goes with the window.
TEST_F(DisplayScalingTest, AMoveToAnotherDpiLaysTheWindowOutAgain) {
    createMainWindow();
    const win::HFONT first = window(u"初始化").font;
    ASSERT_NE(os().gdiFont(first), nullptr);
    os().changeDpi(mainWindow, 144, win::RECT{100, 120, 312, 500});
    Layout moved = layouts[2];
    moved.main = Rect{100, 120, 212, 380};
    expectLayout(*this, moved, "after the move");
    EXPECT_TRUE(os().gdiFont(first)->deleted);
    EXPECT_EQ(os().countCalls("DeleteObject(" + handleText(first) + ")"), 1u);
    EXPECT_EQ(os().gdiFonts.size(), 2u) << "one font for each DPI";
    EXPECT_FALSE(os().window(mainWindow)->destroyed);

    EXPECT_EQ(exitCodeOf([] { win::DestroyWindow(mainWindow); }), std::optional<win::UINT>(0));
    for (const fake::GdiFont& font : os().gdiFonts)
        EXPECT_TRUE(font.deleted) << handleText(font.handle);
    EXPECT_EQ(os().countCalls("DeleteObject"), 2u) << "each font once";
    EXPECT_TRUE(os().gdiFaults.empty()) << os().gdiFaults.front();
}

// Without the newer functions the DPI comes from the screen (Windows 7), or the monitor's through shcore
// (Windows 8.1); either way the layout is the one for that DPI, the fonts and icons are made for it, and
// nothing is fatal.
TEST_F(DisplayScalingTest, WithoutTheNewerFunctionsTheDpiComesFromTheScreen) {
    struct Case {
        const char* system;
        std::set<std::string> absent;
        win::UINT systemDpi, monitorDpi;
        const Layout& expected;
        int icon, smallIcon;
    } cases[] = {
        {"Windows 7 at 120", fake::WINDOWS_7, 120, 120, layouts[1], 40, 20},
        {"Windows 8.1, a 144 monitor, 96 at log-on", fake::WINDOWS_8_1, 96, 144, layouts[2], 48, 24},
        {"Windows 10 at 192", {}, 192, 192, layouts[3], 64, 32},
    };
    for (const Case& c : cases) {
        resetProgramState();
        os().absentFunctions = c.absent;
        os().systemDpi = c.systemDpi;
        os().monitors[0].dpi = c.monitorDpi;
        EXPECT_NO_THROW(attachAndDraw()) << c.system;
        expectLayout(*this, c.expected, c.system);
        EXPECT_EQ(os().fonts.at(0).height, c.expected.overlayFont) << c.system;
        EXPECT_EQ(rectOf(os().textDraws.at(2).box), c.expected.lines[2]) << c.system;
        const win::WNDCLASSEXW* main = os().registeredClass(u"TalentChoiceWindow");
        ASSERT_NE(main, nullptr);
        ASSERT_NE(os().image(main->hIcon), nullptr) << c.system;
        ASSERT_NE(os().image(main->hIconSm), nullptr) << c.system;
        EXPECT_EQ(os().image(main->hIcon)->width, c.icon) << c.system;
        EXPECT_EQ(os().image(main->hIconSm)->height, c.smallIcon) << c.system;
        EXPECT_FALSE(os().ending.has_value()) << c.system;
        EXPECT_TRUE(os().messageBoxes.empty()) << c.system;
        EXPECT_TRUE(os().openDCs.empty()) << c.system << ": every screen DC released";
        EXPECT_EQ(os().commonControlClasses, c.absent.count("InitCommonControlsEx") ? 0u : 0x4000u)
            << c.system;
    }
}

} // namespace
