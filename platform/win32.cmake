# The win32 binding of platform/windows_api.h and the Windows executable.

add_library(platform_win32 STATIC
    platform/win32_advapi32.cpp
    platform/win32_bind_by_name.cpp
    platform/win32_constants.cpp
    platform/win32_direct3d.cpp
    platform/win32_dwmapi.cpp
    platform/win32_gdi32.cpp
    platform/win32_kernel32.cpp
    platform/win32_newer_functions.cpp
    platform/win32_user32.cpp
)
# The headers declare the newer functions only for a newer target; the binding looks each up at run time.
target_compile_definitions(platform_win32 PRIVATE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00
    NTDDI_VERSION=0x0A000000)
# The binding uses the core's fatal message text, and the core calls the binding: CMake repeats a cycle of
# static libraries on the link line, so every program linking the core gets both resolved.
target_link_libraries(platform_win32 PRIVATE program_core)
target_link_libraries(program_core PUBLIC platform_win32)

add_executable(talent-overlay WIN32 app/main_win32.cpp)
target_link_libraries(talent-overlay PRIVATE program_core platform_win32)
target_link_options(talent-overlay PRIVATE -s) # one small file to hand out
# No link time in the PE header: the same sources give the same bytes, so a player can check a download.
target_link_options(talent-overlay PRIVATE -Wl,--no-insert-timestamp)
include(platform/win32_resources.cmake)
include(tests/wine/win32_tools.cmake)
add_subdirectory(gamesim)
