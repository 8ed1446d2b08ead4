// Every text the user reads, as Windows receives it (UTF-16): the main window's captions, both message
// boxes, the overlay's title and the four panel lines, against the texts themselves. The program keeps its
// texts as code page 936 bytes; a text handed to Windows undecoded, or decoded with the system's code page,
// reads wrong on every system whose code page is another, so each row is read under several.
#include <functional>

#include "app/attach.h"
#include "app/main_window.h"
#include "overlay/device_handoff.h"
#include "overlay/frame_routine.h"
#include "overlay/overlay_device.h"
#include "overlay/overlay_messages.h"
#include "overlay/overlay_window.h"
#include "overlay/renderer.h"
#include "overlay/turn_pace.h"
#include "platform/fatal_message.h"
#include "platform/wide_text.h"
#include "tests/test_support.h"

namespace {

class VisibleTextsTest : public ProgramTest {
  public:
    // The program's own control with this id, as Windows holds it.
    const fake::CreatedWindow& control(uintptr_t id) {
        for (const fake::CreatedWindow& w : os().windows)
            if (w.menu == id && w.parent != nullptr) return w;
        ADD_FAILURE() << "no control " << id;
        static const fake::CreatedWindow none{};
        return none;
    }
    std::u16string line(size_t i) {
        return i < os().device.screen.size() ? os().device.screen[i].text : u"(not drawn)";
    }

    // Start-up, a press without the game, a press with it, and one frame of the overlay.
    void useTheProgram() {
        createMainWindow();
        mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);
        GameScenario target; // a class-1 target with twice the player's health: 砍倒 adds 15 %
        target.targetMaxHealth = 2000, target.targetHealth = 700;
        installGame(target);
        queueQuit(); // leaves the overlay's message loop
        mainWindowProc(mainWindow, win::WM_COMMAND, ATTACH_BUTTON_ID, 0);
        ASSERT_EQ(os().threads.size(), 1u);
        renderFrame(reinterpret_cast<FrameRoutine>(os().threads[0].parameter));
    }
};

TEST_F(VisibleTextsTest, EveryTextReadsAsWrittenWhateverTheSystemsCodePage) {
    const struct Row {
        const char* where;
        std::function<std::u16string(VisibleTextsTest&)> shown;
        std::u16string expected;
    } rows[] = {
        {"main window title", [](auto&) { return fake::os().window(mainWindow)->title; }, u"By：Tarvo"},
        {"group box", [](auto& t) { return t.control(0).title; }, u"天赋选择"},
        {"first radio box", [](auto& t) { return t.control(1).title; }, u"砍倒"},
        {"second radio box", [](auto& t) { return t.control(2).title; }, u"致命一击"},
        {"third radio box", [](auto& t) { return t.control(3).title; }, u"没带以上天赋"},
        {"button", [](auto& t) { return t.control(ATTACH_BUTTON_ID).title; }, u"初始化"},
        {"timed box text", [](auto&) { return fake::os().messageBoxes.at(0).text; }, u"请在泉水内启动！"},
        {"timed box title", [](auto&) { return fake::os().messageBoxes.at(0).caption; }, u"提示"},
        {"overlay title", [](auto&) { return fake::os().window(overlayWindow)->title; }, u"VORUZA"},
        {"day line", [](auto& t) { return t.line(0); },
         u"现在是 下午 2 点 5 分 9 秒 推荐：可以喝个下午茶什么的！"},
        {"clock line", [](auto& t) { return t.line(1); }, u"游戏时间：0 时 12 分 34 秒 前期"},
        {"attack line", [](auto& t) { return t.line(2); }, u"攻击一次可造成 75 点 可以回血 7.5 点"},
        {"critical line", [](auto& t) { return t.line(3); }, u"有 25% 概率 暴击伤害：150 点"},
        // The fatal box is shown by the Windows binding alone, with its texts decoded here.
        {"fatal box text",
         [](auto&) {
             return std::u16string(WideText(fatalBindingMessage("d3dx9_43.dll", "D3DXCreateFontW")));
         },
         u"运行时出错!\r\n无法找到指定DLL库文件“d3dx9_43.dll”中的输出命令“D3DXCreateFontW”"},
        {"fatal box title", [](auto&) { return std::u16string(WideText(FATAL_BINDING_CAPTION)); }, u"错误"},
    };
    // English, Traditional Chinese, Korean and Simplified Chinese Windows.
    for (win::UINT codePage : {1252u, 950u, 949u, 936u}) {
        resetProgramState();
        os().ansiCodePage = codePage;
        useTheProgram();
        ASSERT_EQ(os().messageBoxes.size(), 1u);
        ASSERT_NE(os().window(overlayWindow), nullptr);
        for (const Row& row : rows)
            EXPECT_EQ(fake::utf8(row.shown(*this)), fake::utf8(row.expected))
                << row.where << " under code page " << codePage;
    }
}

// A window made with the wide functions must be served by the wide default procedure: the ANSI one would
// hand its texts over in the system's code page.
TEST_F(VisibleTextsTest, EveryWindowOfTheProgramIsOfTheWideKind) {
    useTheProgram();
    ASSERT_GE(os().windows.size(), 7u);
    for (const fake::CreatedWindow& w : os().windows)
        EXPECT_THROW(win::DefWindowProcA(w.handle, fake::WM_PAINT, 0, 0), fake::MixedKinds)
            << fake::utf8(w.title);
}

TEST(WideTextTest, DecodesWholeTextsAndCutsOnlyWhatCannotFit) {
    fake::reset();
    const struct Case {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"", u""},
        {"VORUZA", u"VORUZA"},
        // The fake system's code page is 1252: only code page 936 itself reads these bytes so.
        {"\xC7\xEB\xD4\xDA\xC8\xAA\xCB\xAE\xC4\xDA\xC6\xF4\xB6\xAF\xA3\xA1", u"请在泉水内启动！"},
        {std::string(WideText::MAX_BYTES, 'a'), std::u16string(WideText::MAX_BYTES, u'a')},
        {std::string(WideText::MAX_BYTES + 90, 'b'), std::u16string(WideText::MAX_BYTES, u'b')},
        // Each double-byte character is one unit, so the longest text that fits in bytes fits in units.
        {std::string(WideText::MAX_BYTES - 2, 'c') + "\xB5\xE3",
         std::u16string(WideText::MAX_BYTES - 2, u'c') + u"点"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake::utf8(WideText(c.bytes).c_str()), fake::utf8(c.expected))
            << c.bytes.size() << " bytes";
}

} // namespace
