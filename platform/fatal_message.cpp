// Text of the fatal binding error, in the program's code page like every other text.
#include "platform/fatal_message.h"

std::string fatalBindingMessage(const char* library, const char* function) {
    std::string text = "运行时出错!\r\n无法找到指定DLL库文件“";
    text += library;
    text += "”中的输出命令“";
    text += function;
    text += "”";
    return text;
}
