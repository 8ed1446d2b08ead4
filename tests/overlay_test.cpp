// The overlay window, its Direct3D device and resources, the render loop and the text panel.
#include "app/refresh_cycle.h"
#include "figures/game_values.h"
#include "gameaccess/game_client.h"
#include "overlay/device_handoff.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/panel_images.h"
#include "overlay/renderer.h"
#include "overlay/text_panel.h"
#include "overlay/turn_pace.h"
#include "tests/test_support.h"

namespace {

// Lives outside the fixture because frame routines are plain functions without access to it.
int framesRun = 0;
// Draws nothing; for most tests it is simply a valid routine to hand to createOverlay, and the
// thread test looks for its address in the thread's parameter.
void countingFrame() {
    ++framesRun;
}

// A frame routine that draws the panel as every refresh does, and leaves the endless render loop after its
// third frame.
struct LeaveLoop {};
void panelFrame() {
    drawTextPanel();
    // The exception comes after the drawing, so the third frame's texts are recorded but its scene
    // is neither closed nor presented.
    if (++framesRun == 3) throw LeaveLoop{};
}

class OverlayTest : public ProgramTest {
  protected:
    // The base class prepares the program's state first; the counter belongs to this file, so it
    // has to be reset here or it would carry over from one test to the next.
    void SetUp() override {
        ProgramTest::SetUp();
        framesRun = 0;
    }
};

// The input has red in its lowest byte and the result has blue there, so the outer bytes trade
// places and green stays: 0x123456 becomes 0x563412. The last argument decides whether the given
// alpha is used; when it is false the alpha is 0xFF, even if 0x80 was passed.
TEST(ToOverlayColour, SwapsRedAndBlueAndSetsAlpha) {
    EXPECT_EQ(toOverlayColour(0x00123456, 0, false), 0xFF563412u);
    EXPECT_EQ(toOverlayColour(0x00123456, 0x80, true), 0x80563412u);
    EXPECT_EQ(toOverlayColour(0xAB123456, 0x80, false), 0xFF563412u); // the top byte never reaches the result
    EXPECT_EQ(toOverlayColour(0x0080E000, 0, false), 0xFF00E080u);
}

TEST_F(OverlayTest, TextPanelDrawsFourLinesInOrder) {
    openScene();
    // One distinct letter per value makes a swapped line visible. Attack and heal share the third
    // line, joined by fixed words, so five values give four lines.
    gameValues.dayLine = "a", gameValues.clockLine = "b", gameValues.attackText = "c";
    gameValues.healText = "d", gameValues.critLine = "e";
    drawTextPanel();
    // The boxes are 500 wide and 100 high but start just 50 apart, so neighbouring boxes overlap
    // and it is the top edge that sets the line spacing.
    struct Expected {
        std::u16string text;
        win::RECT box;
        uint32_t colour;
    } expected[] = {
        {u"a", {1, 50, 501, 150}, 0xFF00FF00},
        {u"b", {1, 100, 501, 200}, 0xFF0000FF},
        {u"c 可以回血 d 点", {1, 150, 501, 250}, 0xFFFF0000},
        {u"e", {1, 200, 501, 300}, 0xFF00E080},
    };
    // Asserted, not expected, because the loop below indexes four entries.
    ASSERT_EQ(os().textDraws.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const fake::TextDraw& draw = os().textDraws[i];
        EXPECT_EQ(draw.text, expected[i].text) << i;
        EXPECT_EQ(draw.box.left, expected[i].box.left) << i;
        EXPECT_EQ(draw.box.top, expected[i].box.top) << i;
        EXPECT_EQ(draw.box.right, expected[i].box.right) << i;
        EXPECT_EQ(draw.box.bottom, expected[i].box.bottom) << i;
        EXPECT_EQ(draw.colour, expected[i].colour) << i;
        // A count of -1 makes the font read the text up to its terminating null, so the string
        // passed has to be terminated.
        EXPECT_EQ(draw.count, -1);
        EXPECT_EQ(draw.format, 0u);
        EXPECT_FALSE(draw.withSprite);
    }
    EXPECT_EQ(os().callsStartingWith("DrawTextW").front(), "DrawTextW(0xF0)");
}

// A font that could not be created stays null; a call through it would crash.
TEST_F(OverlayTest, WithoutAFontNothingIsDrawn) {
    // Unlike the other panel tests, this one does not open a scene first, so the font is still
    // null when the panel is drawn.
    EXPECT_NO_THROW(drawTextPanel());
}

// Every frame starts from a cleared back buffer: a text that becomes empty is gone in the next frame.
TEST_F(OverlayTest, ATextThatBecomesEmptyDisappearsInTheNextFrame) {
    win::HWND created = nullptr;
    createOverlay(800, 600, countingFrame, &created);
    gameValues.dayLine = "a", gameValues.clockLine = "b", gameValues.critLine = "e";
    renderFrame(drawTextPanel);
    gameValues.dayLine.clear();
    // The second frame draws with the day line empty. If the back buffer were not cleared, the "a"
    // of the first frame would still be on the screen.
    renderFrame(drawTextPanel);
    std::vector<std::pair<std::u16string, int>> shown;
    // Empty texts are drawn too and so appear in the record; they are filtered out to leave what a
    // player would see. The third line remains because its fixed words are there even without an
    // attack or heal text.
    for (const fake::TextDraw& draw : os().device.screen)
        if (!draw.text.empty()) shown.emplace_back(draw.text, draw.box.top);
    EXPECT_EQ(shown, (std::vector<std::pair<std::u16string, int>>{
                         {u"b", 100}, {u" 可以回血  点", 150}, {u"e", 200}}));
}

// A broken pointer chain reads as zeros, and the four lines are drawn from them.
TEST_F(OverlayTest, ABrokenChainStillDrawsFourLinesFromZeros) {
    installGame(GameScenario{});
    // Sets the attachment directly, so that the refresh routine can read the fake game's memory
    // without a click on the button or a message loop.
    gameAttachment = installedGameAttachment();
    win::HWND created = nullptr;
    createOverlay(800, 600, refreshNoTalent, &created);
    renderFrame(refreshNoTalent);
    // A copy, because the next frame replaces the contents of the screen. The later reference can
    // point straight at the screen, since no further frame follows.
    const std::vector<fake::TextDraw> intact = os().device.screen;
    ASSERT_EQ(intact.size(), 4u);
    // Clears the pointer the chain starts from, so the reads behind it fail while the clock, at an
    // address of its own, stays readable.
    os().writeInt32(gamePid, gameBase + 0x22F3564, 0); // the player object is gone
    renderFrame(refreshNoTalent);
    const std::vector<fake::TextDraw>& shown = os().device.screen;
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, intact[0].text) << "the day line reads no game memory";
    EXPECT_EQ(shown[1].text, intact[1].text) << "the clock is read from its own address";
    EXPECT_EQ(shown[2].text, u"攻击一次可造成 0 点 可以回血 0 点");
    EXPECT_EQ(shown[3].text, u"有 0% 概率 暴击伤害：0 点");
}

// The panel does not skip empty texts: four draws happen whatever the values hold, and each line
// keeps its own place instead of moving up.
TEST_F(OverlayTest, EmptyTextsStillDrawTheJoinedThirdLine) {
    openScene();
    drawTextPanel();
    ASSERT_EQ(os().textDraws.size(), 4u);
    EXPECT_EQ(os().textDraws[0].text, u"");
    EXPECT_EQ(os().textDraws[2].text, u" 可以回血  点");
}

TEST_F(OverlayTest, MeasuresTheGameWindowsClientAreaOnTheScreen) {
    // The rectangle is given by its edges, while the overlay needs a size: 1480 - 200 = 1280 wide
    // and 820 - 100 = 720 high.
    gameAttachment.gameWindow =
        os().addTopLevelWindow("RiotWindowClass", "t", win::RECT{200, 100, 1480, 820});
    EXPECT_TRUE(measureGameWindow());
    EXPECT_EQ(overlayLeft, 200);
    EXPECT_EQ(overlayTop, 100);
    EXPECT_EQ(overlayWidth, 1280);
    EXPECT_EQ(overlayHeight, 720);
    EXPECT_EQ(os().countCalls("GetClientRect"), 1u);
    EXPECT_EQ(os().countCalls("ClientToScreen"), 2u);

    // Not a window, and not minimised: no place, so nothing is measured (no overlay of 0 x 0).
    gameAttachment.gameWindow = nullptr;
    // A failed measurement has to leave the previous values alone, so the overlay can stay where
    // it was. The two checks below would read 0 if the globals were overwritten before the failure
    // was noticed.
    EXPECT_FALSE(measureGameWindow());
    EXPECT_EQ(overlayLeft, 200);
    EXPECT_EQ(overlayWidth, 1280);
}

// The overlay as Windows then holds it: its class, where it is, its styles and the z-order band, its
// layered attributes, its glass, shown and painted.
TEST_F(OverlayTest, CreatesTheOverlayWindowAsTopMostLayeredGlass) {
    win::HWND created = nullptr;
    // The device is returned and the window comes back through the pointer. The two are checked
    // separately, because a window can exist without a device, as the test without a device shows.
    win::IDirect3DDevice9* device = createOverlay(1280, 720, countingFrame, &created);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created, os().windows.front().handle);
    EXPECT_NE(device, nullptr);

    ASSERT_EQ(os().registeredClasses.size(), 1u) << "registered: Windows refuses a record of another size";
    const win::WNDCLASSEXW& c = os().registeredClasses.front();
    EXPECT_EQ(c.style, 0x000Bu);
    EXPECT_EQ(c.lpfnWndProc, overlayWindowProc);
    EXPECT_EQ(c.cbClsExtra, 0);
    EXPECT_EQ(c.cbWndExtra, 0);
    EXPECT_EQ(c.hInstance, nullptr);
    EXPECT_EQ(c.hIcon, nullptr);
    EXPECT_EQ(c.hIconSm, nullptr);
    EXPECT_EQ(c.hCursor, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c.hbrBackground), 16u);
    EXPECT_EQ(c.lpszMenuName, nullptr);
    EXPECT_EQ(std::u16string(c.lpszClassName), u"VORUZA");

    // The extended style of the creation is replaced right after it, so only the call shows it.
    EXPECT_EQ(os().callsStartingWith("CreateWindowExW"),
              std::vector<std::string>{"CreateWindowExW(0x40080, \"VORUZA\", \"VORUZA\", 0x820B0000, 0, 0, "
                                       "1280, 720, null, null, null, null)"});
    const fake::CreatedWindow& overlay = os().windows.front();
    EXPECT_EQ(overlay.className, u"VORUZA");
    EXPECT_EQ(overlay.title, u"VORUZA");
    // The visible bit is not part of the style passed at creation, 0x820B0000; it is added when
    // the window is shown, which gives 0x920B0000.
    EXPECT_EQ(overlay.style, 0x820B0000u | win::WS_VISIBLE);
    EXPECT_EQ(overlay.exStyle, 0x000900A8u) << "layered, mouse-transparent, top-most, tool window";
    EXPECT_EQ(overlay.parent, nullptr);
    EXPECT_EQ(overlay.menu, 0u);
    // SetWindowPos only moved it into the top-most band.
    EXPECT_EQ(overlay.x, 0);
    EXPECT_EQ(overlay.y, 0);
    EXPECT_EQ(overlay.width, 1280);
    EXPECT_EQ(overlay.height, 720);
    ASSERT_TRUE(overlay.layered.has_value()) << "no layered attributes: the window never shows";
    EXPECT_EQ(overlay.layered->colourKey, 0u);
    EXPECT_EQ(overlay.layered->alpha, 255);
    // The flag selects the alpha value alone, so the colour key of 0 has no effect and black
    // pixels are not cut out. Alpha 255 adds no fading of the window as a whole.
    EXPECT_EQ(overlay.layered->flags, win::LWA_ALPHA);
    ASSERT_TRUE(overlay.glass.has_value());
    EXPECT_EQ(overlay.glass->cxLeftWidth, 0);
    EXPECT_EQ(overlay.glass->cxRightWidth, 0);
    EXPECT_EQ(overlay.glass->cyTopHeight, 1280);
    EXPECT_EQ(overlay.glass->cyBottomHeight, 720);
    EXPECT_TRUE(os().isVisible(created));
    EXPECT_FALSE(overlay.needsPaint) << "painted before the creation returns";
}

TEST_F(OverlayTest, DeviceAndResourcesAreCreatedBeforeTheThread) {
    win::HWND created = nullptr;
    createOverlay(800, 600, countingFrame, &created);
    ASSERT_EQ(os().presentParameters.size(), 1u);
    // A back buffer size of 0 in windowed mode makes Direct3D take the size from the window. With
    // no device window given, the focus window passed to CreateDevice serves, so it has to be the
    // overlay.
    const win::D3DPRESENT_PARAMETERS& p = os().presentParameters.front();
    EXPECT_EQ(p.BackBufferWidth, 0u);
    EXPECT_EQ(p.BackBufferHeight, 0u);
    EXPECT_EQ(p.BackBufferFormat, 21u);
    EXPECT_EQ(p.BackBufferCount, 0u);
    EXPECT_EQ(p.MultiSampleType, 0u);
    EXPECT_EQ(p.MultiSampleQuality, 0u);
    EXPECT_EQ(p.SwapEffect, 1u);
    EXPECT_EQ(p.hDeviceWindow, nullptr);
    EXPECT_EQ(p.Windowed, 1);
    EXPECT_EQ(p.EnableAutoDepthStencil, 0);
    EXPECT_EQ(p.AutoDepthStencilFormat, 0u);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.PresentationInterval, 1u);

    std::vector<std::string> order;
    // The record also holds window calls. Each entry is cut at its opening bracket, and the
    // Direct3D and D3DX calls and the thread's creation are kept in the order they happened.
    for (const std::string& call : os().calls) {
        const std::string name = call.substr(0, call.find('('));
        if (name.rfind("D3D", 0) == 0 || name.rfind("IDirect3D", 0) == 0 || name == "Direct3DCreate9" ||
            name == "CreateThread")
            order.push_back(call);
    }
    const std::string focus = "0x1004";
    // The thread's creation contains addresses that differ between builds, so the list repeats its
    // own last entry and the next check looks at its beginning. The thread has to come last: the
    // render loop uses the device and the font from its first turn on, so they must exist before
    // it runs.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Direct3DCreate9(0x20)",
                         "IDirect3D9_CreateDevice(0xD3D9, 0x0, 0x1, " + focus + ", 0x20)",
                         "D3DXCreateLine(0xDE7)",
                         "D3DXCreateFontW(0xDE7)",
                         "D3DXCreateSprite(0xDE7)",
                         "D3DXCreateTextureFromFileInMemory(0xDE7, 0xD4D)",
                         "D3DXCreateTextureFromFileInMemory(0xDE7, 0xA43)",
                         order.back(),
                     }));
    EXPECT_EQ(order.back().rfind("CreateThread(null, 0x0, ", 0), 0u);

    ASSERT_EQ(os().fonts.size(), 1u);
    const fake::FontCreation& font = os().fonts.front();
    EXPECT_EQ(font.height, 13);
    EXPECT_EQ(font.width, 0u);
    EXPECT_EQ(font.weight, 9u);
    EXPECT_EQ(font.mipLevels, 0u);
    EXPECT_EQ(font.italic, 0);
    EXPECT_EQ(font.charSet, 5u);
    EXPECT_EQ(font.outputPrecision, 0u);
    EXPECT_EQ(font.quality, 4u);
    EXPECT_EQ(font.pitchAndFamily, 0u);
    EXPECT_EQ(font.faceName, u"Verdana");

    ASSERT_EQ(os().textures.size(), 2u);
    // Compares the whole byte range that was passed on, so a wrong length fails as well as wrong
    // contents. The order matches the two texture calls above, white panel first.
    EXPECT_EQ(os().textures[0], std::vector<uint8_t>(whitePanelImage.bytes, whitePanelImage.bytes + 3405));
    EXPECT_EQ(os().textures[1], std::vector<uint8_t>(darkPanelImage.bytes, darkPanelImage.bytes + 2627));

    ASSERT_EQ(os().threads.size(), 1u);
    // The frame routine's address travels as the thread's parameter and renderLoop casts it back.
    // With creation flags of 0 the thread starts at once and not suspended, which is one more
    // reason for creating the resources first.
    EXPECT_EQ(os().threads[0].start, renderLoop);
    EXPECT_EQ(os().threads[0].parameter, reinterpret_cast<void*>(&countingFrame));
    EXPECT_EQ(os().threads[0].creationFlags, 0u);
    EXPECT_FALSE(os().threads[0].withSecurity);
}

TEST_F(OverlayTest, NoDeviceMeansNoResourcesAndNoThread) {
    // Two failures lead to the same result: either Direct3D itself is missing, or it is there and
    // refuses the device. The reset in between removes the first case's window and its settings.
    for (bool noRuntime : {true, false}) {
        resetProgramState();
        os().direct3dMissing = noRuntime;
        if (!noRuntime) os().failures["IDirect3D9_CreateDevice"] = {0};
        win::HWND created = nullptr;
        // The window is made before the device, so it exists even though null is returned. A
        // caller therefore has to look at the returned device, not at the window, to know whether
        // anything can be drawn.
        EXPECT_EQ(createOverlay(800, 600, countingFrame, &created), nullptr);
        EXPECT_NE(created, nullptr);
        EXPECT_EQ(os().countCalls("D3DX"), 0u);
        EXPECT_TRUE(os().threads.empty());
        // Without the runtime there is no object to ask for a device, so CreateDevice must not be
        // reached at all; in the other case it is tried once and not repeated.
        EXPECT_EQ(os().countCalls("IDirect3D9_CreateDevice"), noRuntime ? 0u : 1u);
    }
}

TEST_F(OverlayTest, RenderLoopSetsItsStatesAndEndsWithoutARoutine) {
    // The device is a made-up address that is passed to the fake and appears in its call texts; it
    // has to be set because no overlay was created here.
    overlayDevice = reinterpret_cast<win::IDirect3DDevice9*>(0xDE7);
    // The states are set before the routine is looked at, so they appear even though a null
    // routine ends the loop at once, with 0 as the thread's result.
    EXPECT_EQ(renderLoop(nullptr), 0u);
    EXPECT_EQ(os().calls,
              (std::vector<std::string>{"SetRenderState(0xDE7, 0x7, 0x0)", "SetRenderState(0xDE7, 0x89, 0x0)",
                                        "SetRenderState(0xDE7, 0x16, 0x1)"}));
    EXPECT_EQ(framesRun, 0);
}

TEST_F(OverlayTest, EveryFrameDrawsInsideItsSceneAfterTheStatesWereSetOnce) {
    overlayDevice = reinterpret_cast<win::IDirect3DDevice9*>(0xDE7);
    // The panel draws nothing while the font is null, so without this line the four DrawTextW
    // calls of each frame would be missing.
    overlayFont = reinterpret_cast<win::ID3DXFont*>(0xF0);
    EXPECT_THROW(renderLoop(reinterpret_cast<void*>(&panelFrame)), LeaveLoop);
    const std::vector<std::string> states = {"SetRenderState(0xDE7, 0x7, 0x0)",
                                             "SetRenderState(0xDE7, 0x89, 0x0)",
                                             "SetRenderState(0xDE7, 0x16, 0x1)"};
    // Each turn reads where the game lies and looks where the player is before it draws; with no game window
    // and no foreground window, the overlay stays as it is.
    const std::vector<std::string> frame = {"IsIconic(null)",
                                            "GetClientRect(null)",
                                            "IsIconic(null)",
                                            "GetForegroundWindow()",
                                            "Clear(0xDE7, 0x0, null, 0x1, 0x0, 1, 0x0)",
                                            "BeginScene(0xDE7)",
                                            "DrawTextW(0xF0)",
                                            "DrawTextW(0xF0)",
                                            "DrawTextW(0xF0)",
                                            "DrawTextW(0xF0)",
                                            "EndScene(0xDE7)",
                                            "Present(0xDE7, null, null, null, null)"};
    // The states appear once in front and not in every frame. The ten entries taken from the third
    // frame run from IsIconic to the fourth DrawTextW, leaving out EndScene and Present.
    std::vector<std::string> expected = states;
    for (int i = 0; i < 2; ++i)
        expected.insert(expected.end(), frame.begin(), frame.end());
    // The third frame leaves the loop from inside its routine, before its scene is closed.
    expected.insert(expected.end(), frame.begin(), frame.begin() + 10);
    std::vector<std::string> deviceCalls = os().calls; // the texts' decoding aside
    std::erase_if(deviceCalls,
                  [](const std::string& call) { return call.starts_with("MultiByteToWideChar"); });
    EXPECT_EQ(deviceCalls, expected);
    // Three frames of four lines each; the third one counts fully because the routine throws after
    // its drawing.
    EXPECT_EQ(os().textDraws.size(), 12u);
}

// Composition switched off and on in mid-match, as Windows 7 does at a theme change: the glass it dropped is
// extended again, with the same margins, and nothing else changes. Where the query is missing, the extension
// is tried at each change and fails by itself while composition is off.
TEST_F(OverlayTest, TheGlassIsExtendedAgainWhenCompositionComesBack) {
    // Each line is reduced to its text and position, so a single comparison of two lists shows
    // whether the picture is the same before and after the change.
    const auto linesShown = [] {
        std::vector<std::string> shown;
        for (const fake::TextDraw& draw : fake::os().device.screen)
            shown.push_back(fake::utf8(draw.text) + " at " + std::to_string(draw.box.left) + ", " +
                            std::to_string(draw.box.top));
        return shown;
    };
    // The second round takes away the function that tells whether composition is on, so the
    // program has to manage with the change message alone.
    for (bool queryPresent : {true, false}) {
        const std::string row = queryPresent ? "with the query" : "without the query";
        resetProgramState();
        if (!queryPresent) os().absentFunctions = {"DwmIsCompositionEnabled"};
        gameValues.dayLine = "day", gameValues.clockLine = "clock", gameValues.attackText = "75";
        gameValues.healText = "7.5", gameValues.critLine = "crit";
        win::HWND created = nullptr;
        win::IDirect3DDevice9* device = createOverlay(1280, 720, drawTextPanel, &created);
        ASSERT_NE(device, nullptr) << row;
        renderFrame(drawTextPanel);
        const std::vector<std::string> before = linesShown();
        ASSERT_EQ(before.size(), 4u) << row;

        os().setComposition(false);
        EXPECT_FALSE(os().window(created)->glass.has_value()) << row;
        // A frame drawn while composition is off shows that the render path does not depend on the
        // glass; it is counted in the presents below.
        renderFrame(drawTextPanel);
        os().setComposition(true);
        const fake::CreatedWindow& overlay = *os().window(created);
        ASSERT_TRUE(overlay.glass.has_value()) << row << ": left opaque for the rest of the match";
        EXPECT_EQ(overlay.glass->cxLeftWidth, 0) << row;
        EXPECT_EQ(overlay.glass->cxRightWidth, 0) << row;
        EXPECT_EQ(overlay.glass->cyTopHeight, 1280) << row;
        EXPECT_EQ(overlay.glass->cyBottomHeight, 720) << row;
        // The creation extends the glass once. With the query, the switch to off causes no attempt
        // and the switch to on causes one, which makes 2; without it both changes cause an
        // attempt, which makes 3.
        EXPECT_EQ(os().countCalls("DwmExtendFrameIntoClientArea"), queryPresent ? 2u : 3u) << row;
        renderFrame(drawTextPanel);

        // Restoring the glass must not touch the device: it is the same object, was never reset
        // and still has its single font. The three presents are the frames before, during and
        // after the time without composition.
        EXPECT_EQ(overlayDevice, device) << row;
        EXPECT_EQ(os().device.state, fake::DeviceState::Operational) << row;
        EXPECT_TRUE(os().device.resets.empty()) << row;
        EXPECT_EQ(os().device.presents, 3u) << row;
        EXPECT_EQ(os().fonts.size(), 1u) << row;
        EXPECT_EQ(linesShown(), before) << row;
        EXPECT_EQ((std::vector<int>{overlay.x, overlay.y, overlay.width, overlay.height}),
                  (std::vector<int>{0, 0, 1280, 720}))
            << row;
        EXPECT_TRUE(os().isVisible(created)) << row;
    }
}

TEST_F(OverlayTest, WindowProcedurePostsQuitWithZeroOnDestroy) {
    // The handle belongs to no window; answering WM_DESTROY must not depend on looking one up.
    win::HWND w = reinterpret_cast<win::HWND>(0x99);
    EXPECT_EQ(overlayWindowProc(w, win::WM_DESTROY, 0, 0), 0);
    EXPECT_EQ(os().quitPosts, 1);
    ASSERT_EQ(os().messageQueue.size(), 1u);
    EXPECT_EQ(os().messageQueue.front().message, win::WM_QUIT);
    // WM_QUIT carries the exit code in wParam, so this is the 0 given when the quit was posted.
    EXPECT_EQ(os().messageQueue.front().wParam, 0u);
}

TEST_F(OverlayTest, MessageLoopPumpsUntilQuitAndCloseEndsIt) {
    win::HWND created = nullptr;
    createOverlay(100, 100, countingFrame, &created);
    // Drops the calls made during the creation, so that the counts below belong to the loop alone.
    os().calls.clear();
    win::MSG close{};
    close.hwnd = created;
    close.message = win::WM_CLOSE;
    os().messageQueue.push_back(close);
    runMessageLoop();
    // WM_CLOSE -> default procedure destroys -> WM_DESTROY posts WM_QUIT -> the loop returns.
    EXPECT_EQ(os().quitPosts, 1);
    EXPECT_TRUE(os().window(created)->destroyed);
    // WM_QUIT ends the loop before it is translated or dispatched, so of the two messages fetched
    // just the WM_CLOSE is translated.
    EXPECT_EQ(os().countCalls("TranslateMessage"), 1u);
    // No window and no message range is given, so the loop takes messages for every window of its
    // thread. The overlay's loop can therefore also serve the main window while the click handler
    // waits inside it.
    EXPECT_EQ(os().countCalls("GetMessageW(null, 0x0, 0x0)"), 2u);
    EXPECT_EQ(messageRecord.message, win::WM_QUIT);
}

// -1 ends the message loop.
TEST_F(OverlayTest, MessageLoopEndsAtAnErrorWithoutDispatching) {
    win::HWND created = nullptr;
    createOverlay(100, 100, countingFrame, &created);
    // What an earlier message left in the record, and a message that is still to come.
    messageRecord.hwnd = created;
    messageRecord.message = win::WM_CLOSE;
    // The stale record and the waiting message are the same WM_CLOSE, so dispatching either one
    // would destroy the overlay, and the checks below would notice.
    win::MSG close = messageRecord;
    os().messageQueue.push_back(close);
    // GetMessageW reports an error as -1, which is not zero. A loop that tested the result merely
    // for being non-zero would go on and dispatch whatever the record still held.
    os().getMessageErrors = 1;
    os().calls.clear();
    runMessageLoop();
    EXPECT_EQ(os().countCalls("GetMessageW"), 1u);
    EXPECT_EQ(os().countCalls("TranslateMessage"), 0u);
    EXPECT_EQ(os().countCalls("DispatchMessageW"), 0u);
    EXPECT_FALSE(os().window(created)->destroyed);
    EXPECT_EQ(os().messageQueue.size(), 1u);
}

} // namespace
