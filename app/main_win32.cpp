// Entry point of the Windows executable.
#include "app/main_window.h"

int main() {
    return runProgram();
}
