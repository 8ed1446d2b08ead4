// Entry point of the Windows executable.
#include "app/main_window.h"

int main() {
    // Not a return: that would tear down the program's records while the render thread may still use them.
    // ExitProcess ends every other thread first.
    win::ExitProcess(static_cast<win::UINT>(runProgram()));
}
