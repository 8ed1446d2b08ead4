# Cross-compiling the 32-bit Windows executable with MinGW-w64 (i686), linked statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLET i686-w64-mingw32)
# The win32 thread model needs no winpthread: the program makes its threads with CreateThread.
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-win32)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# As options, not CMAKE_CXX_FLAGS_INIT: the presets set CMAKE_CXX_FLAGS, which would drop the init value.
# Doubles in SSE2 registers, never x87 80-bit ones, so this build rounds exactly like the native one.
add_compile_options(-msse2 -mfpmath=sse)
# C99 printf family instead of msvcrt's (which writes three exponent digits).
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
# One file to copy: no libstdc++, libgcc or winpthread DLL beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
