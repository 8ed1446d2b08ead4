# Windows programs used by the tests under Wine: the figures table (compared with the native one) and the
# window driver that clicks, closes and inspects the real program's windows.
add_executable(figures_table ${PROJECT_SOURCE_DIR}/tests/wine/figures_table.cpp)
target_link_libraries(figures_table PRIVATE program_core platform_win32)

add_executable(window_driver ${PROJECT_SOURCE_DIR}/tests/wine/window_driver.cpp)
# wmain: the arguments arrive in UTF-16, not in the system's code page.
target_link_options(window_driver PRIVATE -municode)
# The hook library the driver sets on another process's control to measure it there; found beside the driver.
add_library(window_probe SHARED ${PROJECT_SOURCE_DIR}/tests/wine/window_probe.cpp
                                ${PROJECT_SOURCE_DIR}/tests/wine/window_probe.def)
set_target_properties(window_probe PROPERTIES PREFIX "")
add_dependencies(window_driver window_probe)

add_executable(refresh_check ${PROJECT_SOURCE_DIR}/tests/wine/refresh_check.cpp)
target_link_libraries(refresh_check PRIVATE program_core platform_win32)

add_executable(refresh_bench ${PROJECT_SOURCE_DIR}/tests/wine/refresh_bench.cpp)
target_link_libraries(refresh_bench PRIVATE program_core platform_win32 psapi)

# A d3d9.dll that loses the device, or saves its back buffer, on the test's command. The program loads
# libraries from the system folder only, so the check puts it there for its runs, and Wine loads it only when
# told to prefer a native d3d9.
set(DEVICE_LOSS_DIR ${CMAKE_BINARY_DIR}/device_loss)
add_library(d3d9_faults SHARED ${PROJECT_SOURCE_DIR}/tests/wine/d3d9_faults.cpp
                               ${PROJECT_SOURCE_DIR}/tests/wine/rgba_png.cpp
                               ${PROJECT_SOURCE_DIR}/tests/wine/d3d9_faults.def)
set_target_properties(d3d9_faults PROPERTIES OUTPUT_NAME d3d9 PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${DEVICE_LOSS_DIR})

# The marker library the search-order checks put under system libraries' names; it writes a trace if loaded.
add_library(dll_marker SHARED ${PROJECT_SOURCE_DIR}/tests/wine/dll_marker.cpp)
set_target_properties(dll_marker PROPERTIES PREFIX "")
