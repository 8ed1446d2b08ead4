// Display scaling: every pixel figure is a 96-DPI figure, scaled with Windows' rounding for the DPI of the
// monitor that shows its window; a move to a monitor of another DPI lays the main window out again; and a
// system without the newer DPI functions still gets its DPI, from the screen.
#include <array>
#include <limits>
#include <map>
#include <set>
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
// from zero as Windows' MulDiv does (so 1.25 gives 1, 62.5 gives 63 and 19.5 gives 20). The main window is
// its client area (135 x 228 at 96) so scaled, plus the fake's classic frame at that DPI, whose one-pixel
// border lines do not scale: 4 + 24 + 4 at 120, 4 + 28 + 4 at 144, 5 + 37 + 5 at 192.
const Layout layouts[] = {
    {96,
     {569, 385, 141, 253},
     {{{0, 0, 136, 88}, {8, 12, 96, 24}, {8, 32, 72, 32}, {8, 64, 112, 16}, {0, 176, 136, 48}}},
     -12,
     13,
     {{{1, 50, 500, 100}, {1, 100, 500, 100}, {1, 150, 500, 100}, {1, 200, 500, 100}}}},
    {120,
     {551, 353, 177, 317},
     {{{0, 0, 170, 110}, {10, 15, 120, 30}, {10, 40, 90, 40}, {10, 80, 140, 20}, {0, 220, 170, 60}}},
     -15,
     16,
     {{{1, 63, 625, 125}, {1, 125, 625, 125}, {1, 188, 625, 125}, {1, 250, 625, 125}}}},
    {144,
     {534, 323, 211, 378},
     {{{0, 0, 204, 132}, {12, 18, 144, 36}, {12, 48, 108, 48}, {12, 96, 168, 24}, {0, 264, 204, 72}}},
     -18,
     20,
     {{{2, 75, 750, 150}, {2, 150, 750, 150}, {2, 225, 750, 150}, {2, 300, 750, 150}}}},
    {192,
     {500, 260, 280, 503},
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
        EXPECT_EQ(rectOf(overlay), (Rect{200, 100, 1280, 720})) << row << ": the game's client area as read";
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

// Windows moves the window to a monitor of 144 DPI: it takes the suggested place with the size it gave for
// 144, its controls the 144 layout and a font made for 144; the 96 font is deleted once, when no control
// draws with it, and the last font goes with the window.
TEST_F(DisplayScalingTest, AMoveToAnotherDpiLaysTheWindowOutAgain) {
    createMainWindow();
    const win::HFONT first = window(u"初始化").font;
    ASSERT_NE(os().gdiFont(first), nullptr);
    os().changeDpi(mainWindow, 144, win::RECT{100, 120, 312, 500});
    Layout moved = layouts[2];
    moved.main = Rect{100, 120, 211, 378};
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
    // Windows 7 knows no per-monitor awareness: with one DPI for everything it draws the frame as v1 does.
    using enum fake::DpiAwareness;
    struct Case {
        const char* system;
        std::set<std::string> absent;
        fake::DpiAwareness awareness;
        win::UINT systemDpi, monitorDpi;
        const Layout& expected;
        Rect main; // the client area of the monitor's DPI in the frame of the system's
        int icon, smallIcon;
    } cases[] = {
        {"Windows 7 at 120", fake::WINDOWS_7, PerMonitorV1, 120, 120, layouts[1], layouts[1].main, 40, 20},
        {"Windows 8.1, a 144 monitor, 96 at log-on",
         fake::WINDOWS_8_1,
         PerMonitorV1,
         96,
         144,
         layouts[2],
         {535, 328, 203 + 6, 342 + 25},
         48,
         24},
        {"Windows 10 at 192", {}, PerMonitorV2, 192, 192, layouts[3], layouts[3].main, 64, 32},
    };
    for (const Case& c : cases) {
        resetProgramState();
        os().absentFunctions = c.absent;
        os().awareness = c.awareness;
        os().systemDpi = c.systemDpi;
        os().monitors[0].dpi = c.monitorDpi;
        EXPECT_NO_THROW(attachAndDraw()) << c.system;
        Layout expected = c.expected;
        expected.main = c.main;
        expectLayout(*this, expected, c.system);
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

// The main window's client area at each DPI: 135 x 228, what the given 141 x 253 window keeps inside the
// classic frame at 96, scaled.
struct ClientSize {
    win::UINT dpi;
    int width, height;
};
constexpr ClientSize clientSizes[] = {
    {96, 135, 228}, {120, 169, 285}, {144, 203, 342}, {168, 236, 399}, {192, 270, 456}};

// Whatever the frame Windows draws and however the window came to its DPI, the client area is the scaled one
// and every control lies inside its parent's client area. The given layout makes the group box and the button
// one pixel wider than the client area at 96; only that pixel, scaled, may stick out. Under per-monitor v2
// the frame scales with the window's DPI and Windows asks the window's size before a move; under v1 the frame
// stays drawn for the log-on DPI and Windows suggests the old outer size scaled whole.
TEST_F(DisplayScalingTest, EveryControlLiesInsideItsParentWhateverTheFrame) {
    struct Frame {
        const char* name;
        fake::FrameMetrics metrics;
    } frames[] = {{"19-pixel caption", fake::CLASSIC_FRAME}, {"23-pixel caption", fake::WINDOWS_10_FRAME}};
    struct Move {
        fake::DpiAwareness awareness;
        win::UINT from, to;
    } moves[] = {
        {fake::DpiAwareness::PerMonitorV2, 96, 192},  {fake::DpiAwareness::PerMonitorV2, 120, 96},
        {fake::DpiAwareness::PerMonitorV2, 144, 168}, {fake::DpiAwareness::PerMonitorV2, 168, 120},
        {fake::DpiAwareness::PerMonitorV2, 192, 144}, {fake::DpiAwareness::PerMonitorV1, 144, 96},
        {fake::DpiAwareness::PerMonitorV1, 96, 144},
    };
    auto expectInside = [&](win::UINT dpi, const std::string& row) {
        const win::RECT client = os().clientRect(mainWindow);
        const ClientSize* size = nullptr;
        for (const ClientSize& c : clientSizes)
            if (c.dpi == dpi) size = &c;
        ASSERT_NE(size, nullptr) << row;
        EXPECT_EQ(client.right - client.left, size->width) << row << ": the client area's width";
        EXPECT_EQ(client.bottom - client.top, size->height) << row << ": the client area's height";
        const int overhang = mulDiv(1, static_cast<int32_t>(dpi), 96);
        for (const char16_t* caption : controlCaptions) {
            const fake::CreatedWindow& c = window(caption);
            const win::RECT inner = os().clientRect(c.parent), r = os().screenRect(c.handle);
            EXPECT_TRUE(r.left >= inner.left && r.top >= inner.top && r.right <= inner.right + overhang &&
                        r.bottom <= inner.bottom)
                << row << ": " << fake::utf8(caption) << " at " << rectOf(r) << " in " << rectOf(inner);
        }
    };
    for (const Frame& f : frames) {
        for (const Move& m : moves) {
            resetProgramState();
            os().frameMetrics = f.metrics;
            os().awareness = m.awareness;
            everythingAt(m.from); // the system DPI stays the log-on one after the move
            createMainWindow();
            const std::string row = std::string(f.name) +
                                    (m.awareness == fake::DpiAwareness::PerMonitorV2 ? ", v2 " : ", v1 ") +
                                    std::to_string(m.from) + " -> " + std::to_string(m.to);
            const fake::CreatedWindow& w = window(u"By：Tarvo");
            EXPECT_EQ(w.x, (1280 - w.width) / 2) << row << ": centred from its outer size";
            EXPECT_EQ(w.y, (1024 - w.height) / 2) << row << ": centred from its outer size";
            expectInside(m.from, row + ", created");

            // Windows' own suggestion: the outer size scaled whole.
            const win::RECT suggested{100, 100, 100 + mulDiv(w.width, static_cast<int32_t>(m.to), m.from),
                                      100 + mulDiv(w.height, static_cast<int32_t>(m.to), m.from)};
            os().changeDpi(mainWindow, m.to, suggested);
            EXPECT_EQ(w.x, 100) << row << ": the suggested place";
            EXPECT_EQ(w.y, 100) << row << ": the suggested place";
            expectInside(m.to, row + ", moved");
            EXPECT_TRUE(os().gdiFaults.empty()) << row << ": " << os().gdiFaults.front();
            EXPECT_TRUE(os().iconFaults.empty()) << row << ": " << os().iconFaults.front();
        }
    }
}

// After each move the window shows a large and a small icon made for its new DPI. Each icon it set before is
// destroyed once, after its successor shows; the class's icons stay with the class; where no icon can be made
// the window keeps showing the one it has. When the window goes it destroys its own: no icon is left that
// nothing shows.
TEST_F(DisplayScalingTest, IconsFollowTheDpiAndNoneLeaks) {
    createMainWindow();
    const win::WNDCLASSEXW registered = *os().registeredClass(u"TalentChoiceWindow");
    struct Move {
        win::UINT dpi;
        bool loads; // LoadImageW succeeds
        int icon, smallIcon;
    } moves[] = {{144, true, 48, 24}, {192, true, 64, 32}, {120, false, 64, 32}, {96, true, 32, 16}};
    std::vector<win::HANDLE> replaced;
    const fake::CreatedWindow* w = os().window(mainWindow);
    for (const Move& m : moves) {
        const std::string row = "moved to " + std::to_string(m.dpi);
        const win::HICON before[] = {w->bigIcon, w->smallIcon};
        os().failures.clear();
        if (!m.loads) os().failures["LoadImageW"] = {0};
        os().changeDpi(mainWindow, m.dpi, win::RECT{100, 100, 300, 400});
        const fake::ImageLoad* big = os().image(w->bigIcon);
        const fake::ImageLoad* small = os().image(w->smallIcon);
        ASSERT_NE(big, nullptr) << row;
        ASSERT_NE(small, nullptr) << row;
        EXPECT_EQ(big->width, m.icon) << row;
        EXPECT_EQ(big->height, m.icon) << row;
        EXPECT_EQ(small->width, m.smallIcon) << row;
        EXPECT_EQ(small->height, m.smallIcon) << row;
        EXPECT_FALSE(big->destroyed || small->destroyed) << row;
        for (win::HICON icon : before)
            if (icon != nullptr && icon != w->bigIcon && icon != w->smallIcon) replaced.push_back(icon);
        for (win::HANDLE icon : replaced)
            EXPECT_TRUE(os().image(icon)->destroyed) << row << ": " << handleText(icon);
        EXPECT_TRUE(os().iconsLeft().empty()) << row << ": " << handleText(os().iconsLeft().front());
    }
    EXPECT_EQ(replaced.size(), 4u);
    EXPECT_EQ(os().countCalls("DestroyIcon"), replaced.size()) << "each replaced icon once";

    const win::HICON last[] = {w->bigIcon, w->smallIcon};
    EXPECT_EQ(exitCodeOf([] { win::DestroyWindow(mainWindow); }), std::optional<win::UINT>(0));
    for (win::HICON icon : last)
        EXPECT_TRUE(os().image(icon)->destroyed) << "the window's own icons go with it";
    EXPECT_FALSE(os().image(registered.hIcon)->destroyed) << "the class owns its icons";
    EXPECT_FALSE(os().image(registered.hIconSm)->destroyed) << "the class owns its icons";
    EXPECT_TRUE(os().iconsLeft().empty()) << handleText(os().iconsLeft().front());
    EXPECT_TRUE(os().iconFaults.empty()) << os().iconFaults.front();
}

// The frame comes from the newest function that answers: the one for the window's DPI, else the one for the
// system's; where neither does, the given outer size, scaled, stands.
TEST_F(DisplayScalingTest, TheFrameComesFromWhicheverFunctionAnswers) {
    struct Case {
        const char* what;
        std::map<std::string, std::set<size_t>> failures;
        Rect main;
    } cases[] = {
        {"both answer", {}, {534, 323, 211, 378}},
        {"only AdjustWindowRectEx, for the system's 96",
         {{"AdjustWindowRectExForDpi", {0}}},
         {535, 328, 209, 367}},
        {"neither", {{"AdjustWindowRectExForDpi", {0}}, {"AdjustWindowRectEx", {0}}}, {534, 322, 212, 380}},
    };
    for (const Case& c : cases) {
        resetProgramState();
        os().monitors[0].dpi = 144;
        os().failures = c.failures;
        createMainWindow();
        EXPECT_EQ(rectOf(window(u"By：Tarvo")), c.main) << c.what;
    }
}

} // namespace
