// The fatal binding error's text, byte for byte as the message box receives it (code page 936).
#include "platform/fatal_message.h"

#include <gtest/gtest.h>

namespace {

TEST(FatalBindingMessage, NamesLibraryAndFunctionInCodePage936) {
    // 运行时出错! CR LF 无法找到指定DLL库文件“d3dx9_43.dll”中的输出命令“D3DXCreateLine”
    const std::string expected = "\xD4\xCB\xD0\xD0\xCA\xB1\xB3\xF6\xB4\xED!\r\n"
                                 "\xCE\xDE\xB7\xA8\xD5\xD2\xB5\xBD\xD6\xB8\xB6\xA8"
                                 "DLL"
                                 "\xBF\xE2\xCE\xC4\xBC\xFE\xA1\xB0"
                                 "d3dx9_43.dll"
                                 "\xA1\xB1\xD6\xD0\xB5\xC4\xCA\xE4\xB3\xF6\xC3\xFC\xC1\xEE\xA1\xB0"
                                 "D3DXCreateLine"
                                 "\xA1\xB1";
    EXPECT_EQ(fatalBindingMessage("d3dx9_43.dll", "D3DXCreateLine"), expected);
}

TEST(FatalBindingMessage, CaptionInCodePage936) {
    // 错误
    EXPECT_STREQ(FATAL_BINDING_CAPTION, "\xB4\xED\xCE\xF3");
}

} // namespace
